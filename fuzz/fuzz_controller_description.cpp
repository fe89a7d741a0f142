#include "controller/AutomatonCp.h"
#include "controller/ControllerDescriptionFile.h"

#include <cstdlib>

// Any bytes as a controller description file: reading, the header check, the validation and the
// encoders must neither crash nor hang, and a file that validates must encode every element.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ControllerDescription file = ControllerDescription::FromBytes(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    (void)CheckIniHeader(file, 22003);
    (void)FileInformationText(file);
    const DescriptionValidation validation = ValidateDescription(file, nullptr);
    for (const AutomatonCp &cp :
        { InputStateCp, TransitConditionCp, OutputStateCp, HeartbeatReactionCp })
        for (int e = 0; e < cp.Dimension; ++e) {
            const QString hex = EncodeDescriptionElement(file, cp.TypeIndex, e);
            if (validation.Valid() && hex.size() != 2 * cp.ByteLength)
                std::abort();
        }
    (void)file.TypeDescription();
    return 0;
}
