#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

class QWidget;

namespace core {

// Language texts: every message, caption and label is looked up by number in the
// language files "Language/Lang_NN.txt" beside the program.

struct LanguageEntry
{
    QString Name; // text of line 1 of the file
    qint16 Number = 0; // language number of the file
};

qint16 &gLanguage(); // language in use; set from the setting "Language" at start
QList<LanguageEntry> &gLanguages(); // at most 11 entries, ascending number
QStringList &gStrings(); // text table, indexed by text number

// Texts of the session loaded at start: text 992 ("Invalid") and text 12.
QString &gInvalidText();
QString &gText12();

// Folder of the language files; defaults to "Language" beside the program. An empty folder
// restores the default.
QString LanguageFolder();
void SetLanguageFolder(const QString &folder);

// A language file that the start cannot read past: something else than a file or a folder in its
// place, as a named pipe, which would hold the start for good. The text names it.
class LanguageFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Throws LanguageFileError for such a file; a missing, unreadable or empty one, or a folder, is
// passed over as a missing language.
void LoadLanguage();
// A language file's bytes as its text: UTF-8, a line ends at CR, CR LF or a lone LF.
QString LanguageFileText(const QByteArray &bytes);
// The text table from the text of the chosen language file (line n holds text n).
void SetLanguageTexts(QStringView fileText);
QString GetResString(int id, const QStringList &params = {});
void LocaliseForm(QWidget *frm);

} // namespace core
