#include "core/BaseRes.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

// Any bytes as language file 0: loading and looking up texts must neither crash nor hang.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static const bool ready = [] {
        SetLanguageFolder(dir.path());
        return true;
    }();
    (void)ready;
    QFile file(dir.filePath(QStringLiteral("Lang_00.txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    gLanguage = 0;
    LoadLanguage();
    for (int id : { 0, 1, 2, 992, 1500 })
        (void)GetResString(id, { QStringLiteral("%1"), QStringLiteral("x") });
    return 0;
}
