#include "core/BaseRes.h"

#include <QByteArray>

// Any bytes as a language file, from memory: splitting, the text table and the look-ups with
// replacements must neither crash nor hang.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = LanguageFileLines(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    SetLanguageTexts(lines);
    for (int id : { 0, 1, 2, 992, 1500 })
        (void)GetResString(id, { QStringLiteral("%1"), QStringLiteral("x") });
    // The table is global: freeing it here leaves no allocation behind, so the fuzzer does not
    // take a larger table for a leak and run the input a second time.
    SetLanguageTexts({});
    return 0;
}
