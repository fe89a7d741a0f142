#include "core/BaseRes.h"

#include <QByteArray>

// Any bytes as a language file, from memory: splitting, the text table and the look-ups with
// replacements must neither crash nor hang.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QStringList params { QStringLiteral("%1"), QStringLiteral("x") };
    core::SetLanguageTexts(core::LanguageFileText(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))));
    for (int id : { 0, 1, 2, 992, 1500 })
        (void)core::GetResString(id, params);
    // The table is global: freeing it here leaves no allocation behind, so the fuzzer does not
    // take a larger table for a leak and run the input a second time.
    core::SetLanguageTexts({});
    return 0;
}
