/*
 * Defines the language globals; loading and localising do nothing, and every text lookup returns
 * "No String found".
 */
#include "shell/BaseRes.h"

qint16 gLanguage = 0;
QList<LanguageEntry> gLanguages;
QStringList gStrings;
QString gInvalidText;
QString gText12;

void LoadLanguage() {}
QString GetResString(int, const QStringList &) { return QStringLiteral("No String found"); }
void LocaliseForm(QWidget *) {}
