#include "shell/BaseRes.h"

#include <QApplication>
#include <QTextStream>

// Until the shell's start-up exists, the program loads its language texts and shows what it found.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    LoadLanguage();
    QTextStream out(stdout);
    out << "Languages:\n";
    for (const LanguageEntry &entry : gLanguages)
        out << "  " << entry.Number << " " << entry.Name << "\n";
    out << "Language in use: " << gLanguage << "\n";
    return 0;
}
