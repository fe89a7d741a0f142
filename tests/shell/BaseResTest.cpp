/*
 * Checks how the language texts are loaded and used. LoadLanguage reads the Lang_NN.txt files of
 * the language folder, lists them in gLanguages, settles gLanguage on a usable file and fills
 * gStrings. From gStrings, GetResString returns line n's text with replacement pairs applied.
 * LocaliseForm puts these texts on controls by their numeric "tag", and message and input boxes
 * without a title take one built from a language line. Each test writes its files, sets gLanguage,
 * calls LoadLanguage and only then reads texts or the list.
 */
#include "core/BaseRes.h"

#include "platformwidgets/Dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

// What GetResString returns whenever a number yields no text: outside the table, an empty text, or
// a line without "//".
const QString kNone = QStringLiteral("No String found");

// Each test gets a language folder of its own; the process-wide tables are put back afterwards
// so that other tests see the shipped texts.
class LanguageTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        core::SetLanguageFolder(m_dir.path());
        // Language 0 unless a test configures another one before LoadLanguage.
        core::gLanguage() = 0;
    }
    void TearDown() override
    {
        core::SetLanguageFolder(QString());
        core::gLanguage() = m_language;
        core::gLanguages() = m_languages;
        core::gStrings() = m_strings;
        platformwidgets::SetDefaultDialogTitle(m_dialogTitle);
    }

    void Write(int number, const QByteArray &content)
    {
        // Numbers are zero-padded to two digits: 5 becomes Lang_05.txt and 11 becomes Lang_11.txt.
        QFile file(m_dir.filePath(QStringLiteral("Lang_%1.txt").arg(number, 2, 10, QChar('0'))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A file whose first line names the language and whose line n holds "<prefix>n".
    void WriteNumbered(int number, const QByteArray &name, const QByteArray &prefix, int lines)
    {
        QByteArray content = name + "//1\r\n";
        for (int n = 2; n <= lines; ++n)
            content += prefix + QByteArray::number(n) + "//" + QByteArray::number(n) + "\r\n";
        Write(number, content);
    }

    QTemporaryDir m_dir;
    // Member initialisers run when the fixture is constructed, before SetUp changes anything, so
    // these hold the state that TearDown restores.
    qint16 m_language = core::gLanguage();
    QList<core::LanguageEntry> m_languages = core::gLanguages();
    QStringList m_strings = core::gStrings();
    // Called with an empty string at construction, so the tests run with an empty default title;
    // what it returns is handed back in TearDown.
    QString m_dialogTitle = platformwidgets::SetDefaultDialogTitle(QString());
};

// The numbers of the listed languages, in list order.
QList<qint16> Numbers()
{
    QList<qint16> numbers;
    for (const core::LanguageEntry &entry : std::as_const(core::gLanguages()))
        numbers.append(entry.Number);
    return numbers;
}

TEST_F(LanguageTexts, MissingConfiguredLanguageFallsBackToFirstUsableFile)
{
    WriteNumbered(0, "English", "en", 3);
    WriteNumbered(5, "Fünf", "five", 3);
    // Language 3 has no file, so loading falls back to the first listed file, 0. Configuring 5 and
    // loading again then switches to that file's texts.
    core::gLanguage() = 3;
    core::LoadLanguage();
    EXPECT_EQ(Numbers(), QList<qint16>({ 0, 5 }));
    EXPECT_EQ(core::gLanguages().at(1).Name, QStringLiteral("Fünf"));
    EXPECT_EQ(core::gLanguage(), 0);
    EXPECT_EQ(core::GetResString(2), QStringLiteral("en2"));

    core::gLanguage() = 5;
    core::LoadLanguage();
    EXPECT_EQ(core::gLanguage(), 5);
    EXPECT_EQ(core::GetResString(2), QStringLiteral("five2"));
}

TEST_F(LanguageTexts, FileWithEmptyFirstLineIsListedButNotUsed)
{
    // Language 1's first line is empty, so it is listed with no name but skipped. The configured 1
    // ends up at 2, whose first line "//1" is not empty even though its name is.
    Write(1, "\r\nleer//2\r\n");
    Write(2, "//1\r\nzwei//2\r\n"); // first line holds something, though no name
    core::gLanguage() = 1;
    core::LoadLanguage();
    EXPECT_EQ(Numbers(), QList<qint16>({ 1, 2 }));
    EXPECT_EQ(core::gLanguages().at(0).Name, QString());
    EXPECT_EQ(core::gLanguages().at(1).Name, QString());
    EXPECT_EQ(core::gLanguage(), 2);
    EXPECT_EQ(core::GetResString(2), QStringLiteral("zwei"));
}

// Something else than a file in a language file's place: a named pipe, which would hold the start
// for good as it waits for a writer, ends the loading at once, naming it; a folder passes for a
// missing file, as before.
TEST_F(LanguageTexts, ALanguageFileThatIsAPipeIsRefusedAtOnce)
{
    WriteNumbered(0, "English", "en", 2);
    const QString path = m_dir.filePath("Lang_03.txt");
    // The same path is tried as a pipe and then as a folder. Each round runs once with language 0
    // and once with the file's own number 3 configured.
    for (const bool pipe : { true, false }) {
        SCOPED_TRACE(pipe ? "a named pipe" : "a folder");
        ASSERT_TRUE(
            pipe ? ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 : QDir().mkdir(path));
        for (const qint16 configured : { qint16(0), qint16(3) }) {
            core::gLanguage() = configured;
            // Run apart, so that a loading waiting on the pipe fails this case, not the run.
            struct Outcome
            {
                std::atomic<bool> done = false;
                QString refusal;
            };
            // Shared ownership keeps the outcome alive for the detached thread, even if that
            // thread is still blocked after this test has returned.
            const auto outcome = std::make_shared<Outcome>();
            std::thread([outcome] {
                try {
                    core::LoadLanguage();
                } catch (const core::LanguageFileError &e) {
                    outcome->refusal = QString::fromUtf8(e.what());
                }
                outcome->done = true;
            }).detach();
            // Polls at most 500 times at 10 ms, about five seconds in all.
            for (int i = 0; i < 500 && !outcome->done; ++i)
                QThread::msleep(10);
            ASSERT_TRUE(outcome->done) << "the loading waits on the pipe";
            // The refusal is the exception's message: the path followed by the reason. A folder
            // raises nothing and is not listed, and a configured 3 falls back to 0.
            if (pipe) {
                EXPECT_EQ(
                    outcome->refusal, path + ": it is a named pipe (FIFO), not a regular file");
            } else {
                EXPECT_EQ(outcome->refusal, QString());
                EXPECT_EQ(Numbers(), QList<qint16>({ 0 }));
                EXPECT_EQ(core::gLanguage(), 0);
                EXPECT_EQ(core::GetResString(2), QStringLiteral("en2"));
            }
        }
        // Removing the pipe frees the path, so the folder round can create a folder there.
        ASSERT_TRUE(pipe ? QFile::remove(path) : QDir().rmdir(path));
    }
}

TEST_F(LanguageTexts, LanguageNumberOutsideFileRangeFallsBack)
{
    WriteNumbered(0, "English", "en", 2);
    // None of these numbers has a file, so each falls back to language 0.
    for (qint16 configured : { qint16(-1), qint16(100), qint16(123) }) {
        core::gLanguage() = configured;
        core::LoadLanguage();
        EXPECT_EQ(core::gLanguage(), 0) << configured;
    }
}

TEST_F(LanguageTexts, AtMostElevenLanguagesAreListed)
{
    // Twelve files, numbered 0 to 11. The list stops after eleven entries, at 10.
    for (int n = 0; n <= 11; ++n)
        WriteNumbered(n, "L" + QByteArray::number(n), "t", 2);
    core::LoadLanguage();
    ASSERT_EQ(core::gLanguages().size(), 11);
    EXPECT_EQ(core::gLanguages().first().Number, 0);
    EXPECT_EQ(core::gLanguages().last().Number, 10);
    EXPECT_EQ(core::gLanguages().last().Name, QStringLiteral("L10"));

    // Language 11 has a file but no menu entry; it is still used when configured.
    core::gLanguage() = 11;
    core::LoadLanguage();
    EXPECT_EQ(core::gLanguage(), 11);
    EXPECT_EQ(core::gLanguages().size(), 11);
}

TEST_F(LanguageTexts, NoFileMakesEveryTextNameTheMissingFile)
{
    // With no file at all, the configured number is kept and the list is empty. gStrings holds
    // 1501 entries: numbers 1 to 1499 carry the not-found message, while entry 1500 and entry 0
    // yield kNone.
    for (qint16 configured : { qint16(0), qint16(7) }) {
        core::gLanguage() = configured;
        core::LoadLanguage();
        const QString notFound = QStringLiteral("Languagefile No %1 not found").arg(configured);
        EXPECT_EQ(core::gLanguage(), configured);
        EXPECT_TRUE(core::gLanguages().isEmpty());
        EXPECT_EQ(core::gStrings().size(), 1501);
        EXPECT_EQ(core::GetResString(1), notFound);
        EXPECT_EQ(core::GetResString(992), notFound);
        // The pair finds no "%1" in the already numbered message, so the message comes back
        // unchanged.
        EXPECT_EQ(core::GetResString(1499, { "%1", "x" }), notFound);
        EXPECT_EQ(core::GetResString(0), kNone);
        EXPECT_EQ(core::GetResString(1500), kNone);
        EXPECT_EQ(core::GetResString(2000), kNone);
    }
}

TEST_F(LanguageTexts, TextIsWhatStandsBeforeTheFirstSlashes)
{
    struct Case
    {
        QByteArray line;
        QString text;
    } cases[] = {
        { "Ready//2", "Ready" },
        { "Ready", kNone }, // no "//": no text
        { "//2", kNone },
        { "", kNone },
        { "a//b//2", "a" },
        { "  spaced  //2", "  spaced  " },
        { "ftp://host//2", "ftp:" },
        { "Ready//", "Ready" }, // the number after "//" is never used
        { "Ready//999", "Ready" },
    };
    for (const Case &c : cases) {
        Write(0, "English//1\r\n" + c.line + "\r\nLast//3\r\n");
        core::LoadLanguage();
        EXPECT_EQ(core::GetResString(2), c.text) << c.line.constData();
        EXPECT_EQ(core::GetResString(3), QStringLiteral("Last")) << c.line.constData();
    }
}

TEST_F(LanguageTexts, LinesEndAtCrCrLfAndLf)
{
    // LF CR is two line ends; only CR LF is one.
    Write(0,
        "\xEF\xBB\xBF"
        "Deutsch//1\rCR//2\r\nCRLF//3\nLF//4\n\r//6\r\n\r\nSchließen//8\r\n");
    // Lines in order: Deutsch (ended by CR), CR (CR LF), CRLF (LF), LF (LF), an empty line ended
    // by the lone CR, "//6", an empty line, then Schließen. Numbers 5 to 7 and the nonexistent 9
    // give kNone.
    core::LoadLanguage();
    ASSERT_EQ(core::gLanguages().size(), 1);
    EXPECT_EQ(
        core::gLanguages().first().Name, QStringLiteral("Deutsch")); // byte order mark dropped
    EXPECT_EQ(core::gStrings().size(), 1 + 8 + 1); // the final CR LF opens no ninth line
    const QStringList expected = { "Deutsch", "CR", "CRLF", "LF", kNone, kNone, kNone,
        QStringLiteral("Schließen"), kNone };
    for (int id = 1; id <= 9; ++id)
        EXPECT_EQ(core::GetResString(id), expected.at(id - 1)) << id;

    // A last line with no line end is still read.
    Write(0, "Deutsch//1\rohne Ende//2");
    core::LoadLanguage();
    EXPECT_EQ(core::GetResString(2), QStringLiteral("ohne Ende"));
}

TEST_F(LanguageTexts, BrokenBytesSpoilOnlyTheirOwnText)
{
    const char raw[] = "English//1\r\nbad \xFF\xFE byte//2\r\nnul\0here//3\r\nfine//4\r\n";
    // sizeof raw - 1 keeps the embedded NUL, which a C-string constructor would cut off, and drops
    // only the terminating one.
    Write(0, QByteArray(raw, sizeof raw - 1));
    core::LoadLanguage();
    EXPECT_EQ(core::gLanguage(), 0);
    // Each byte that is not valid UTF-8 turns into U+FFFD, the NUL stays inside its text, and the
    // following line is not affected.
    EXPECT_EQ(core::GetResString(2), QStringLiteral("bad \uFFFD\uFFFD byte"));
    EXPECT_EQ(core::GetResString(3), QString::fromUtf8("nul\0here", 8));
    EXPECT_EQ(core::GetResString(4), QStringLiteral("fine"));
}

TEST_F(LanguageTexts, ReplacementPairsApplyInOrder)
{
    // Pairs are (search, replacement), applied one after another to the running result. With {
    // "%1", "%2", "%2", "x" } the text first becomes "Value %2 of %2, again %2" and then "Value x
    // of x, again x".
    Write(0, "English//1\r\nValue %1 of %2, again %1//2\r\n%1//3\r\nAb ab//4\r\n");
    core::LoadLanguage();
    struct Case
    {
        int id;
        QStringList params;
        QString result;
    } cases[] = {
        { 2, {}, "Value %1 of %2, again %1" }, { 2, { "%1", "abc" }, "Value abc of %2, again abc" },
        { 2, { "%1", "abc", "%2" }, "Value abc of %2, again abc" }, // unpaired element ignored
        { 2, { "%1", "7", "%2", "9" }, "Value 7 of 9, again 7" },
        { 2, { "%1", "%2", "%2", "x" }, "Value x of x, again x" }, // works on the previous result
        { 2, { "%2", "x", "%1", "%2" }, "Value %2 of x, again %2" },
        { 2, { "", "x" }, "Value %1 of %2, again %1" }, // empty search text finds nothing
        { 3, { "%1", "" }, kNone }, // emptied text
        { 4, { "ab", "X" }, "Ab X" }, // case-sensitive
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::GetResString(c.id, c.params), c.result) << c.params.join(',').toStdString();
}

TEST_F(LanguageTexts, NumbersOutsideTheTableGiveNoString)
{
    WriteNumbered(0, "English", "t", 5);
    core::LoadLanguage();
    // Five lines give seven entries. Number 6, the trailing empty entry, and 7, past the end, both
    // yield kNone, as do 0 and negative numbers.
    EXPECT_EQ(core::gStrings().size(), 7); // entry 0, lines 1 to 5, one empty entry after them
    EXPECT_EQ(core::GetResString(5), QStringLiteral("t5"));
    for (int id : { 0, -1, 6, 7, 32767, 1 << 30 })
        EXPECT_EQ(core::GetResString(id), kNone) << id;
}

TEST_F(LanguageTexts, BoxesWithoutTitleCarryThePlugInsNameOfTheLanguage)
{
    QByteArray content = "English//1\r\n";
    for (int n = 2; n < 850; ++n)
        content += "//" + QByteArray::number(n) + "\r\n";
    Write(0, content + "Plug-in %1 (%2)//850\r\n");
    core::LoadLanguage();
    QStringList titles;
    // The notifier records the title of every box that opens. The earlier notifier it returns is
    // put back once the boxes are done.
    const auto notifier = platformwidgets::SetDialogNotifier(
        [&titles](const QString &title, const QString &, bool open) {
            if (open)
                titles << title;
        });
    // Two message boxes answered OK and one input box answered "x" are scripted, in the order the
    // boxes are opened.
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbOK);
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbOK);
    platformwidgets::DialogScript::expectInputBox("x");
    platformwidgets::MsgBox("no title");
    platformwidgets::MsgBox("own title", platformwidgets::vbOKOnly, "Own");
    platformwidgets::InputBox("no title");
    platformwidgets::SetDialogNotifier(notifier);
    EXPECT_EQ(titles,
        QStringList({ "Plug-in QTV52804 (9FFFB20C0A1B0401)", "Own",
            "Plug-in QTV52804 (9FFFB20C0A1B0401)" }));
    EXPECT_TRUE(platformwidgets::DialogScript::finish().isEmpty());
}

TEST_F(LanguageTexts, LocaliseFormSetsTextsOfTaggedControls)
{
    Write(0, "English//1\r\n&Register//2\r\nCaption//3\r\n//4\r\n");
    core::LoadLanguage();

    QWidget window;
    window.setWindowTitle("Design");
    window.setProperty("tag", "3");
    auto *layout = new QVBoxLayout(&window);
    auto add = [&](QWidget *control, const QString &tag) {
        control->setProperty("tag", tag);
        layout->addWidget(control);
        return control;
    };
    auto *button = static_cast<QPushButton *>(add(new QPushButton("design"), "2"));
    auto *check = static_cast<QCheckBox *>(add(new QCheckBox("design"), "3"));
    auto *option = static_cast<QRadioButton *>(add(new QRadioButton("design"), "3"));
    auto *frame = static_cast<QGroupBox *>(add(new QGroupBox("design"), "3"));
    auto *label = static_cast<QLabel *>(add(new QLabel("design"), "3"));
    // The tags "Visible", "visible", "Enabled", "0" and an empty tag all leave the design text in
    // place.
    auto *visible = static_cast<QLabel *>(add(new QLabel("design"), "Visible"));
    auto *lower = static_cast<QLabel *>(add(new QLabel("design"), "visible"));
    auto *enabled = static_cast<QPushButton *>(add(new QPushButton("design"), "Enabled"));
    auto *zero = static_cast<QPushButton *>(add(new QPushButton("design"), "0"));
    auto *untagged = static_cast<QPushButton *>(add(new QPushButton("design"), ""));
    auto *empty = static_cast<QPushButton *>(add(new QPushButton("design"), "4"));
    auto *missing = static_cast<QPushButton *>(add(new QPushButton("design"), "999"));
    auto *edit = static_cast<QLineEdit *>(add(new QLineEdit("design"), "3"));
    auto *plain = static_cast<QPlainTextEdit *>(add(new QPlainTextEdit("design"), "3"));
    // A list widget's items keep their design text even though the widget is tagged 3.
    auto *list = static_cast<QListWidget *>(add(new QListWidget, "3"));
    list->addItem("design");
    auto *inner = new QLabel("design", frame); // controls inside frames count too
    inner->setProperty("tag", "2");

    core::LocaliseForm(&window);

    EXPECT_EQ(button->text(), QStringLiteral("&Register"));
    EXPECT_EQ(check->text(), QStringLiteral("Caption"));
    EXPECT_EQ(option->text(), QStringLiteral("Caption"));
    EXPECT_EQ(frame->title(), QStringLiteral("Caption"));
    EXPECT_EQ(label->text(), QStringLiteral("Caption"));
    EXPECT_EQ(inner->text(), QStringLiteral("&Register"));
    EXPECT_EQ(edit->text(), QStringLiteral("Caption"));
    EXPECT_EQ(plain->toPlainText(), QStringLiteral("Caption"));
    EXPECT_EQ(empty->text(), kNone);
    EXPECT_EQ(missing->text(), kNone);
    for (QLabel *kept : { visible, lower })
        EXPECT_EQ(kept->text(), QStringLiteral("design"));
    for (QPushButton *kept : { enabled, zero, untagged })
        EXPECT_EQ(kept->text(), QStringLiteral("design"));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("design"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Design")); // the window's own caption stays
}

} // namespace
