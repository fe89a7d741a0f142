#include "sensor/ShadingCodecs.h"
#include "sensor/ShadingFile.h"

#include <QByteArray>
#include <cstdlib>

// Any bytes as an annual shading file: an error or a whole table, never a crash or a part.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &window : { QStringLiteral("Office_0"), QStringLiteral("B\u00FCro_5") }) {
        const sensor::ShadingFileResult r = sensor::ParseShadingFile(bytes, window);
        if (r.ok() != (r.hex.size() == sensor::AnnualShadingTable::kHexLength))
            std::abort();
        if (r.ok() && !sensor::AnnualShadingTable::FromHex(r.hex))
            std::abort();
    }
    return 0;
}
