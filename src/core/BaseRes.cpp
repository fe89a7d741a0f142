#include "core/BaseRes.h"

#include "core/Session.h"
#include "platform/RegularFile.h"
#include "platform/TextFile.h"
#include "platformwidgets/Dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QTextEdit>
#include <sys/stat.h>

namespace core {

qint16 &gLanguage()
{
    return CurrentSession().texts.language;
}

QList<LanguageEntry> &gLanguages()
{
    return CurrentSession().texts.languages;
}

QStringList &gStrings()
{
    return CurrentSession().texts.strings;
}

QString &gInvalidText()
{
    return CurrentSession().texts.invalidText;
}

QString &gText12()
{
    return CurrentSession().texts.text12;
}

namespace {

constexpr int kMaxLanguages = 11;
constexpr int kLastLanguageNumber = 99;
constexpr int kNotFoundTableSize = 1501;

QString &FolderOverride()
{
    static QString folder;
    return folder;
}

QString NoStringFound()
{
    return QStringLiteral("No String found");
}

QString LanguageFilePath(int number)
{
    return LanguageFolder() + QStringLiteral("/Lang_%1.txt").arg(number, 2, 10, QChar('0'));
}

// The text of language file `number`; false when it cannot be opened. Numbers outside 0..99
// have no file: a setting such as 123 or -1 must not reach a differently named file. A named
// pipe, a socket or a device in a file's place is not waited on but refused.
bool ReadLanguageFile(int number, QString *text)
{
    if (number < 0 || number > kLastLanguageNumber)
        return false;
    const QString path = LanguageFilePath(number);
    const platform::FileRead read = platform::ReadRegularFile(path);
    if (read.ok()) {
        *text = LanguageFileText(read.bytes);
        return true;
    }
    if (read.type != 0 && !S_ISREG(read.type) && !S_ISDIR(read.type))
        throw LanguageFileError(QStringLiteral("%1: %2").arg(path, read.cause).toStdString());
    return false;
}

// Line 1 of a file: the language's name, and empty in a file that holds no language.
QStringView FirstLine(QStringView fileText)
{
    qsizetype end = 0;
    while (end < fileText.size() && fileText[end] != u'\r' && fileText[end] != u'\n')
        ++end;
    return fileText.first(end);
}

// The text of a line is what stands before the first "//"; a line without one holds none.
QString LineText(QStringView line)
{
    const qsizetype end = line.indexOf(u"//");
    return end < 0 ? QString() : line.first(end).toString();
}

} // namespace

QString LanguageFolder()
{
    const QString &folder = FolderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/Language")
                            : folder;
}

void SetLanguageFolder(const QString &folder)
{
    FolderOverride() = folder;
}

void LoadLanguage()
{
    gLanguages().clear();
    gStrings().clear();

    QString text;
    for (int n = 0; n <= kLastLanguageNumber && gLanguages().size() < kMaxLanguages; ++n) {
        if (ReadLanguageFile(n, &text))
            gLanguages().append({ LineText(FirstLine(text)), qint16(n) });
    }

    // The configured language, else the first file whose first line holds anything. The
    // setting itself stays as it is.
    const qint16 configured = gLanguage();
    bool found = ReadLanguageFile(configured, &text) && !FirstLine(text).isEmpty();
    for (int n = 0; !found && n <= kLastLanguageNumber; ++n) {
        found = ReadLanguageFile(n, &text) && !FirstLine(text).isEmpty();
        if (found)
            gLanguage() = qint16(n);
    }

    if (!found) {
        // Every caption then names the missing file, which makes the fault plain to see.
        gLanguage() = configured;
        const QString notFound = QStringLiteral("Languagefile No %1 not found").arg(configured);
        gStrings().fill(notFound, kNotFoundTableSize);
        gStrings().last().clear();
    } else {
        SetLanguageTexts(text);
    }
    // A box that names no title of its own carries the plug-in's name, as the others do.
    platformwidgets::SetDefaultDialogTitle(GetResString(850,
        { QStringLiteral("%1"), QStringLiteral("QTV52804"), QStringLiteral("%2"),
            QStringLiteral("9FFFB20C0A1B0401") }));
    platformwidgets::SetFileDialogTexts({ GetResString(1440), GetResString(1441) });
}

QString LanguageFileText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    return utf8.decode(bytes);
}

void SetLanguageTexts(QStringView fileText)
{
    // Lone LFs come from files edited on Linux. The lines are views: only texts are copied.
    const QList<QStringView> lines = platform::SplitLineViews(fileText, platform::LineEnds::Any);
    gStrings().clear();
    gStrings().reserve(lines.size() + 2);
    gStrings().append(QString());
    for (const QStringView line : lines)
        gStrings().append(LineText(line));
    gStrings().append(QString());
}

QString GetResString(int id, const QStringList &params)
{
    // Number 0 is never a text, whatever the table holds.
    if (id <= 0 || id >= gStrings().size())
        return NoStringFound();
    QString text = gStrings().at(id);
    for (qsizetype i = 0; i + 1 < params.size(); i += 2) {
        // An empty search text would insert the replacement between every character.
        if (!params.at(i).isEmpty())
            text.replace(params.at(i), params.at(i + 1), Qt::CaseSensitive);
    }
    return text.isEmpty() ? NoStringFound() : text;
}

void LocaliseForm(QWidget *frm)
{
    if (!frm)
        return;
    const QList<QWidget *> controls = frm->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        const QString tag = control->property("tag").toString();
        if (tag.isEmpty() || tag == QLatin1String("Visible"))
            continue;
        // Only a text number names a text; the busy cursor writes other tags later.
        bool ok = false;
        const int id = tag.toInt(&ok);
        if (!ok || id <= 0)
            continue;

        if (auto *edit = qobject_cast<QLineEdit *>(control))
            edit->setText(GetResString(id));
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
            plain->setPlainText(GetResString(id));
        else if (auto *rich = qobject_cast<QTextEdit *>(control))
            rich->setPlainText(GetResString(id));
        else if (auto *button = qobject_cast<QPushButton *>(control))
            button->setText(GetResString(id));
        else if (auto *check = qobject_cast<QCheckBox *>(control))
            check->setText(GetResString(id));
        else if (auto *option = qobject_cast<QRadioButton *>(control))
            option->setText(GetResString(id));
        else if (auto *frame = qobject_cast<QGroupBox *>(control))
            frame->setTitle(GetResString(id));
        else if (auto *label = qobject_cast<QLabel *>(control))
            label->setText(GetResString(id));
    }
}

} // namespace core
