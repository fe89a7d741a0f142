#include "lns/LnsError.h"
#include "lns/XifFile.h"

#include <QByteArray>

// A device interface file either parses or throws LnsError; nothing else may happen.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        (void)lns::XifFile::Parse(
            QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)),
            QStringLiteral("fuzz.xif"));
    } catch (const lns::LnsError &) {
    }
    return 0;
}
