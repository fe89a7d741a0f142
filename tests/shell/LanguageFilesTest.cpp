/*
 * Checks the language files shipped with the program through the core's language loader. The
 * fixture loads English (0) and German (1) into string lists indexed by text number, and
 * afterwards puts back the global language, language list and strings. The tests compare chosen
 * texts by number and read the raw files to check CRLF endings and the "//n" numbering of each
 * line. They also check that both languages give the same texts with the same placeholders, and
 * that every literal text number found in the source tree exists, non-empty, in both.
 */
#include "core/BaseRes.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The language files shipped beside the program: their texts, their numbering and that the two
// languages agree with each other.
class ShippedLanguageFiles : public ::testing::Test
{
protected:
    // Loading English and then German leaves gLanguage at 1 and gStrings holding German. TearDown
    // undoes this with the values the member initialisers captured, which ran before SetUp.
    void SetUp() override
    {
        core::SetLanguageFolder(QString());
        m_english = Load(0);
        m_german = Load(1);
    }
    // All three globals are restored, so tests that run later see the language state from before
    // this fixture.
    void TearDown() override
    {
        core::gLanguage() = m_language;
        core::gLanguages() = m_languages;
        core::gStrings() = m_strings;
    }

    // The check expects LoadLanguage to keep the requested number. The returned list is a copy of
    // gStrings, so the next Load does not change it.
    static QStringList Load(qint16 language)
    {
        core::gLanguage() = language;
        core::LoadLanguage();
        EXPECT_EQ(core::gLanguage(), language)
            << "Lang_0" << language << ".txt missing in " << core::LanguageFolder().toStdString();
        return core::gStrings();
    }

    // Reads the bytes directly, bypassing the loader, so the line endings and numbering are seen
    // as stored. Because the file must end in CRLF, the split gives a trailing empty element,
    // which is dropped. For example, "a//1\r\nb//2\r\n" splits into "a//1", "b//2" and "", leaving
    // two lines.
    static QStringList RawLines(const QString &name)
    {
        QFile file(core::LanguageFolder() + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n")) << name.toStdString();
        QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        lines.removeLast(); // after the final line end
        return lines;
    }

    // Collects the distinct markers %1 to %9 as a set, so their order and repetition do not
    // matter: "%2 of %1, %1" gives {"%1", "%2"}. "%10" also matches, as "%1".
    static QSet<QString> Placeholders(const QString &text)
    {
        static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
        QSet<QString> found;
        for (const QRegularExpressionMatch &m : placeholder.globalMatch(text))
            found.insert(m.captured());
        return found;
    }

    // These initialisers run when the fixture is constructed, before SetUp changes the globals.
    qint16 m_language = core::gLanguage();
    QList<core::LanguageEntry> m_languages = core::gLanguages();
    QStringList m_strings = core::gStrings();
    QStringList m_english;
    QStringList m_german;
};

TEST_F(ShippedLanguageFiles, OfferEnglishAndGerman)
{
    // The list checked here is the one left by the loads in SetUp, and each entry's Number equals
    // its position.
    ASSERT_EQ(core::gLanguages().size(), 2);
    EXPECT_EQ(core::gLanguages().at(0).Name, QStringLiteral("English"));
    EXPECT_EQ(core::gLanguages().at(0).Number, 0);
    EXPECT_EQ(core::gLanguages().at(1).Name, QStringLiteral("Deutsch"));
    EXPECT_EQ(core::gLanguages().at(1).Number, 1);
}

TEST_F(ShippedLanguageFiles, HoldTheTextsShownToUsers)
{
    struct Case
    {
        int id;
        QString english;
        QString german;
    } cases[] = {
        { 12, "-", "-" },
        { 623, "Object not found.", "Objekt nicht gefunden." },
        { 850, "HELVOR %1 for program ID %2", "HELVOR %1 für Programm-Id %2" },
        { 851, "&Register plug-in", "Plug-in &registrieren" },
        { 903, "Ready", "Bereit" },
        { 904, "Object", "Objekt" },
        { 905, "Device", "Gerät" },
        { 992, "Invalid", "Ungültig" },
        { 931, "Convert error", "Konvertierungsfehler" },
        { 1007, "Reading device data . . . ", "Lese Gerätedaten . . . " },
        { 1021, "Could not import interface file %1. ", // its trailing blank counts
            "Die Schnittstellendatei %1 konnte nicht importiert werden. " },
        { 1100, "&File", "&Datei" },
        { 1207, "Please select either devices or objects.",
            "Bitte wählen Sie entweder Geräte oder Objekte aus." },
        { 1229, "Loading device %1 . . .", "Gerät %1 wird geladen . . ." },
        { 1252, "Do you want to reset the device?",
            "Wollen Sie einen Reset des Gerätes durchführen?" },
        { 1261, "&Remove", "&Entfernen" },
        { 1324, "Select configuration file", "Konfigurationsdatei auswählen" },
        { 1401, "Search &motors", "&Motoren suchen" },
        { 1402, "&Enable object", "&Objekt freigeben" },
        { 1410, "State", "Zustand" },
    };
    // value() gives an empty string for a number past the end, so a shortened file fails the
    // comparison instead of reading out of range.
    for (const Case &c : cases) {
        EXPECT_EQ(m_english.value(c.id), c.english) << c.id;
        EXPECT_EQ(m_german.value(c.id), c.german) << c.id;
    }
}

TEST_F(ShippedLanguageFiles, NumberEveryLineAndMatchEachOther)
{
    const QStringList english = RawLines("Lang_00.txt");
    const QStringList german = RawLines("Lang_01.txt");
    EXPECT_EQ(english.size(), german.size());
    // Line n is expected to be numbered n, so the file holds texts 1 to 1442.
    EXPECT_EQ(english.size(), 1442); // numbered up to the last text kept for coming pages
    for (const QStringList *lines : { &english, &german }) {
        // The text after the first "//" must be exactly the line number. A line such as "-//12"
        // passes at n = 12, but a text that itself contains "//" would fail.
        for (int n = 1; n <= lines->size(); ++n) {
            const QString &line = lines->at(n - 1);
            const qsizetype slashes = line.indexOf(QLatin1String("//"));
            ASSERT_GE(slashes, 0) << n;
            EXPECT_EQ(line.mid(slashes + 2), QString::number(n)) << line.toStdString();
            // fromUtf8 puts the replacement character where it met invalid bytes, for example in a
            // file saved in another encoding.
            EXPECT_FALSE(line.contains(QChar::ReplacementCharacter)) << n;
        }
    }

    // A text given in one language is given in the other, with the same placeholders.
    ASSERT_EQ(m_english.size(), m_german.size());
    // Index 0 is skipped, matching the raw files, whose numbering starts at 1.
    for (int n = 1; n < m_english.size(); ++n) {
        EXPECT_EQ(m_english.at(n).isEmpty(), m_german.at(n).isEmpty()) << n;
        EXPECT_EQ(Placeholders(m_english.at(n)), Placeholders(m_german.at(n))) << n;
    }
}

// Every text number the program asks for, by GetResString or as a control's "tag", is in both
// language files.
TEST_F(ShippedLanguageFiles, HoldEveryTextTheProgramAsksFor)
{
    // The first alternative captures the number in GetResString(123) into group 1. The second
    // captures "tag", QStringLiteral("123 or "tag", QString::number(123 into group 2. Only literal
    // digits are found, not computed numbers.
    static const QRegularExpression asked(
        QStringLiteral(R"(GetResString\(\s*(\d+)|"tag",\s*QString(?:Literal\("|::number\()(\d+))"));
    // QMap keeps the numbers sorted, so failures are reported in number order, and only the first
    // file seen for each number is kept.
    QMap<int, QString> used; // text number, first file that asks for it
    // Walks every .cpp and .h file below the source folder, including subfolders.
    QDirIterator files(QStringLiteral(VARDEK_SOURCE_DIR), { "*.cpp", "*.h" }, QDir::Files,
        QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch &m : asked.globalMatch(text)) {
            // Each match fills exactly one of the two groups, so the other one is empty.
            const int n = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toInt();
            if (!used.contains(n))
                used.insert(n, file.fileName());
        }
    }
    // Guards against the pattern or the folder finding almost nothing, which would otherwise let
    // the loop below pass trivially.
    EXPECT_GT(used.size(), 50);
    for (auto it = used.cbegin(); it != used.cend(); ++it) {
        // Number 0 is rejected, and the number must lie inside both loaded lists before the texts
        // are checked for emptiness.
        EXPECT_TRUE(it.key() >= 1 && it.key() < m_english.size() && it.key() < m_german.size())
            << it.key() << " asked in " << it.value().toStdString();
        EXPECT_FALSE(m_english.value(it.key()).isEmpty() || m_german.value(it.key()).isEmpty())
            << it.key() << " asked in " << it.value().toStdString();
    }
}

} // namespace
