#include "controllerfile/AutomatonCp.h"
#include "controllerfile/ControllerDescriptionFile.h"

#include <cstdlib>
#include <utility>

// Any bytes as a controller description file: reading, the header check, the validation and the
// encoders must neither crash nor hang, and a file that validates must encode every element.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const controllerfile::ControllerDescription file
        = controllerfile::ControllerDescription::FromBytes(
            QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    (void)controllerfile::CheckIniHeader(file, 22003);
    (void)controllerfile::FileInformationText(file);
    const controllerfile::DescriptionValidation validation
        = controllerfile::ValidateDescription(file, nullptr);
    // A refused file has had every line up to its fault read by the validation: encoding the
    // first element of each record and the faulty section's elements reaches the same parsers
    // without reading the whole file a second time for every input.
    const QString faultSection = validation.Fault ? validation.Fault->Section : QString();
    for (const auto &[cp, section] :
        { std::pair { controllerfile::InputStateCp, &controllerfile::descsection::InputState },
            std::pair { controllerfile::TransitConditionCp,
                &controllerfile::descsection::TransitCondition },
            std::pair { controllerfile::OutputStateCp, &controllerfile::descsection::OutputState },
            std::pair { controllerfile::HeartbeatReactionCp,
                &controllerfile::descsection::RecHeartbeat } }) {
        const bool all = validation.Valid() || faultSection == *section;
        for (int e = 0; e < (all ? cp.Dimension : 1); ++e) {
            const QString hex = controllerfile::EncodeDescriptionElement(file, cp.TypeIndex, e);
            if (validation.Valid() && hex.size() != 2 * cp.ByteLength)
                std::abort();
        }
    }
    (void)file.TypeDescription();
    return 0;
}
