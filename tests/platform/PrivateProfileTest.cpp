/*
 * Tests reading INI-style profile files with GetPrivateProfileString and GetPrivateProfileInt. The
 * fixture writes kIni afresh into a temporary folder before each test. The cases pin down several
 * rules: matching of section and key names ignores case and surrounding blanks, the first match
 * wins, and quotes are stripped only in pairs. Anything absent, unreadable or misplaced gives the
 * caller's default. Further cases cover integer parsing, a missing file and a file changed between
 * calls.
 */
#include "platform/PrivateProfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Mixed line ends (CR LF, LF, lone CR) and Windows-1252 bytes, as files from the field come.
const char kIni[] = "Orphan=before any section\r\n"
                    "; a comment\r\n"
                    "[Global]\r\n"
                    "Filetype = HELVOR controller description \t\r\n"
                    "  fileformatversion=1.0\n"
                    ";Hidden=1\r"
                    "Quoted=\"  spaced  \"\r\n"
                    "Single='x'\r\n"
                    "Mismatch=\"x'\r\n"
                    "OneQuote=\"\r\n"
                    "Empty=\r\n"
                    "Dup=first\r\n"
                    "DUP=second\r\n"
                    "Umlaut=Gr\xfc\xdf"
                    "e\xa0\r\n"
                    "Gr\xd6\xdf"
                    "e=big\r\n"
                    "LongKeyxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx=long\r\n"
                    "Equals=a=b\r\n"
                    "NoEquals\r\n"
                    "Number= 42xyz\r\n"
                    "Negative=-7\r\n"
                    "NotNumber=abc\r\n"
                    "Huge=99999999999\r\n"
                    "  [ Interface ]  \r\n"
                    "ProgId=9FFFB20C0A1B0401\r\n"
                    "[global]\r\n"
                    "Later=in the second section of that name\r\n"
                    "Filetype=other\r\n";

class PrivateProfile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_dir.filePath("type.ini");
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes when SetUp returns, so every byte is on disk before a test reads it.
        file.write(kIni);
    }

    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace

TEST_F(PrivateProfile, ReadsStringsAsTheSystemDoes)
{
    // Values are trimmed unless enclosed in a matching pair of quotes, which are then removed. A
    // lone or mismatched quote stays literal. Only the first "Dup" counts, and a key in the second
    // [global] section is never reached, so "Later" is absent. Lines before any section, commented
    // lines and lines without '=' are not found either. An empty section or key name gives the
    // default.
    const struct
    {
        const char *section;
        const char *key;
        QString expected;
    } cases[] = {
        { "Global", "Filetype", "HELVOR controller description" },
        { "GLOBAL", "FILEFORMATVERSION", "1.0" },
        { " Global ", " Filetype\t", "HELVOR controller description" },
        { "Global", "Quoted", "  spaced  " },
        { "Global", "Single", "x" },
        { "Global", "Mismatch", "\"x'" },
        { "Global", "OneQuote", "\"" },
        { "Global", "Empty", "" },
        { "Global", "Dup", "first" },
        { "Global", "Umlaut", QStringLiteral("Grüße\u00a0") },
        { "Global", "Equals", "a=b" },
        // Names beyond plain ASCII or of any length fold the same way.
        { "Global", "GRÖßE", "big" },
        { "GLOBAL", " LONGKEYXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\t",
            "long" },
        { "Interface", "progid", "9FFFB20C0A1B0401" },
        // Absent: the default.
        { "Global", "Hidden", "<def>" },
        { "Global", ";Hidden", "<def>" },
        { "Global", "NoEquals", "<def>" },
        { "Global", "Later", "<def>" },
        { "Global", "Missing", "<def>" },
        { "Missing", "Filetype", "<def>" },
        { "", "Orphan", "<def>" },
        { "Global", "", "<def>" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "<def>", m_path), c.expected)
            << "[" << c.section << "] " << c.key;
    }
}

TEST_F(PrivateProfile, ReadsTheLeadingNumber)
{
    // Leading digits are read and the rest is ignored, so "42xyz" gives 42. "abc" gives 0 rather
    // than the default, while an empty or absent value gives the default 99. 99999999999 overflows
    // an int and clamps to its maximum.
    const struct
    {
        const char *key;
        int expected;
    } cases[] = {
        { "Number", 42 },
        { "Negative", -7 },
        { "NotNumber", 0 },
        { "Empty", 99 },
        { "Missing", 99 },
        { "Huge", std::numeric_limits<int>::max() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetPrivateProfileInt("Global", c.key, 99, m_path), c.expected) << c.key;
}

TEST_F(PrivateProfile, AMissingFileGivesTheDefault)
{
    const QString missing = m_dir.filePath("missing.ini");
    EXPECT_EQ(GetPrivateProfileString("Global", "Filetype", "def", missing), "def");
    EXPECT_EQ(GetPrivateProfileInt("Global", "Number", 5, missing), 5);
    // A folder given as the file path also yields the default.
    EXPECT_EQ(GetPrivateProfileString("Global", "Filetype", "def", m_dir.path()), "def");
}

TEST_F(PrivateProfile, EveryCallSeesTheFileAsItStandsNow)
{
    EXPECT_EQ(GetPrivateProfileString("Interface", "ProgId", "", m_path), "9FFFB20C0A1B0401");
    QFile file(m_path);
    // The file is rewritten between the two reads, and the second read must see the new value, so
    // nothing is kept from the first reading.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Interface]\r\nProgId=changed\r\n");
    file.close();
    EXPECT_EQ(GetPrivateProfileString("Interface", "ProgId", "", m_path), "changed");
}
