/*
 * Tests how a controller description file, an INI text in Windows-1252, is read, checked and
 * encoded. ControllerDescription holds the file's bytes as read, and Value and Element look keys
 * up in them. CheckIniHeader and CheckIniFile test the header against a controller type number.
 * Each Check...Line function returns the 1-based position of the first bad field of one element,
 * or 0. ValidateDescription runs these checks over the whole file and compares its type with the
 * system's records, and EncodeDescriptionElement turns one element into the hex a block takes.
 * DescriptionText builds a valid file that each test changes one key at a time.
 */
#include "ControllerFixture.h"
#include "controllerfile/ControllerDescriptionFile.h"
#include "controllerfile/InputStateRecord.h"
#include "platform/TextFile.h"

#include <QMap>
#include <QTemporaryDir>

namespace {

using namespace controllerfile::descsection;
using platformwidgets::DialogScript;
using platformwidgets::vbOK;

QString Text(int id)
{
    return core::GetResString(id);
}

// Used for runs of equal fields, such as Repeat("0,", 25) for twenty-five zero tokens.
QString Repeat(const char *token, int count)
{
    return QString::fromLatin1(token).repeated(count);
}

// A complete, valid description file that tests change key by key.
struct DescriptionText
{
    // Section name to key to value; QMap sorts by key, so Bytes writes sections and keys in sorted
    // order, not in the order they were set.
    QMap<QString, QMap<QString, QString>> sections;

    DescriptionText()
    {
        Set(Global, "Filetype", "HELVOR controller description");
        Set(Global, "Fileformatversion", "1.0");
        Set(Interface, "ProgId", "9FFFB20C0A1B0401");
        Set(Interface, "Controllertype", "22003");
        Set(Information, "Controllername", "Sun");
        Set(Information, "Controllerrevision", "3");
        Set(Information, "Date", "2024-05-01");
        Set(Information, "Designer", "Planner");
        Set(Information, "Description", "Shades the facade");
        // Element counts and line shapes are the ones the checks accept: 24 inputs and 24 output
        // states with their names, 200 transit conditions and 4 heartbeat reactions. Number lines
        // have 13, 8, 26 and 2 tokens, and name lines have 5 and 7 fields.
        for (int e = 0; e < 24; ++e) {
            SetElement(InputState, e, "255,7,0,15,0,0,0,255,255,65535,0,0,0,");
            SetElement(InputStateName, e, QStringLiteral("In %1\\0\\0\\1\\1\\").arg(e));
            SetElement(OutputState, e, "255,255,0,0,0,0,0,255,");
            SetElement(OutputStateName, e, QStringLiteral("State %1\\0\\1\\1\\0\\0\\1\\").arg(e));
        }
        for (int e = 0; e < 200; ++e)
            SetElement(TransitCondition, e, QStringLiteral("255,") + Repeat("0,", 25));
        for (int e = 0; e < 4; ++e)
            SetElement(RecHeartbeat, e, "255,255,");
    }
    void Set(const QString &section, const char *key, const QString &value)
    {
        sections[section][QString::fromLatin1(key)] = value;
    }
    void SetElement(const QString &section, int e, const QString &value)
    {
        sections[section][QStringLiteral("I%1").arg(e)] = value;
    }
    void SetElement(const QString &section, int e, const char *value)
    {
        SetElement(section, e, QString::fromLatin1(value));
    }
    QByteArray Bytes() const
    {
        QString text;
        for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
            // Each line ends in CR LF here, though the reader also takes LF and CR alone.
            text += QLatin1Char('[') + s.key() + QStringLiteral("]\r\n");
            for (auto k = s->cbegin(); k != s->cend(); ++k)
                text += k.key() + QLatin1Char('=') + k.value() + QStringLiteral("\r\n");
        }
        // Encoded as Windows-1252, the encoding the reader decodes.
        return platform::EncodeWindows1252(text);
    }
    controllerfile::ControllerDescription File() const
    {
        // The bytes come from Bytes; the path only gives the file name that CheckIniFile reports.
        return controllerfile::ControllerDescription::FromBytes(
            Bytes(), QStringLiteral("/some/where/Sun.INI"));
    }
};

TEST(DescriptionFile, ReadsByItsOwnRules)
{
    // Section names and keys match regardless of case, and spaces around a key and its value are
    // dropped. Surrounding double or single quotes are removed, and CR LF, LF and CR all end a
    // line. Only the first key of a name counts, and byte E4 decodes from Windows-1252 as
    // a-umlaut.
    const QByteArray bytes = "[global]\r\n"
                             "  FILETYPE  =  \"HELVOR controller description\"  \r\n"
                             "Filetype=second\r\n"
                             "[Information]\n"
                             "Controllername='M\xe4rz, 1\\2'\n"
                             "[Global]\r"
                             "Fileformatversion=2.0\r"
                             "[INTERFACE]\r\n"
                             "ProgId="
        + QByteArray(200, 'A') + "\r\n";
    const controllerfile::ControllerDescription file
        = controllerfile::ControllerDescription::FromBytes(bytes);
    EXPECT_EQ(file.Value(Global, QStringLiteral("Filetype"), 60),
        QStringLiteral("HELVOR controller description"));
    // A second section of the same name is not searched.
    EXPECT_EQ(file.Value(Global, QStringLiteral("Fileformatversion"), 60), QString());
    EXPECT_EQ(file.Value(Information, QStringLiteral("controllerNAME"), 150),
        QStringLiteral("M\u00e4rz, 1\\2"));
    EXPECT_EQ(file.Value(Information, QStringLiteral("Missing"), 150), QString());
    // Value keeps at most one character fewer than the length it is given, so the 200 As come back
    // as 59 with 60 and as 149 with 150.
    EXPECT_EQ(file.Value(Interface, QStringLiteral("ProgId"), 60).size(), 59);
    EXPECT_EQ(file.Value(Interface, QStringLiteral("ProgId"), 150).size(), 149);
    // Identity joins ProgId, Controllertype, Controllername, Controllerrevision and
    // Fileformatversion, each followed by a backslash. ProgId is cut to 149 characters, and the
    // backslash inside the name stays as it is. The three fields not found leave empty places, the
    // version among them because only the first global section is read.
    EXPECT_EQ(file.Identity(),
        QString(149, QLatin1Char('A')) + QStringLiteral("\\\\M\u00e4rz, 1\\2\\\\\\"));
}

// Elements are found section by section in one pass: each must still be what a look-up of its
// key gives (first key and first section win, names fold, line ends of every kind).
TEST(DescriptionFile, ElementsAreReadAsTheirKeysAre)
{
    const QByteArray bytes = "[InputStateName]\r\n"
                             "I0=first\r\n"
                             "i0=second\n"
                             " i1 \t= one \r"
                             "I02=leading zero\r\n"
                             "I24=beyond the count\r\n"
                             "I\xcd"
                             "3=not ASCII\r\n"
                             "[RecHeartbeat]\n"
                             "I1=9,9,9,\n"
                             "I1=1,2,\n"
                             "[inputstatename]\r\n"
                             "I2=second section\r\n"
                             "I3=second section\r\n";
    const controllerfile::ControllerDescription file
        = controllerfile::ControllerDescription::FromBytes(bytes);
    // The cases trace one rule each: i0 does not replace I0, and the spaced i1 key matches element
    // 1. I02 is not element 2 and the non-ASCII key is not element 3. I24 is still found, a
    // negative number finds nothing, and I2 and I3 of the second inputstatename section are never
    // reached.
    const struct
    {
        QString section;
        int e;
        QString expected;
    } cases[] = {
        { InputStateName, 0, QStringLiteral("first") },
        { QStringLiteral("INPUTSTATENAME"), 0, QStringLiteral("first") },
        { InputStateName, 1, QStringLiteral("one") },
        { InputStateName, 2, QString() },
        { InputStateName, 3, QString() },
        { InputStateName, 24, QStringLiteral("beyond the count") },
        { InputStateName, -1, QString() },
        { RecHeartbeat, 1, QStringLiteral("9,9,9,") },
        { OutputStateName, 0, QString() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(file.Element(c.section, c.e), c.expected)
            << c.section.toStdString() << ' ' << c.e;
    // JoinedEntries leaves out I24 and the keys that match no element, so only first and one are
    // joined.
    EXPECT_EQ(file.JoinedEntries(InputStateName), QStringLiteral("firstone"));
    // Heartbeat element 1 is 9,9,9, with three tokens where two belong, and element 0 is missing;
    // both encode to an empty string, not a partial value.
    EXPECT_EQ(controllerfile::EncodeDescriptionElement(
                  file, controllerfile::HeartbeatReactionCp.TypeIndex, 1),
        QString());
    EXPECT_EQ(controllerfile::EncodeDescriptionElement(
                  file, controllerfile::HeartbeatReactionCp.TypeIndex, 0),
        QString());
}

TEST(DescriptionFile, TheSnapshotDoesNotFollowTheFile)
{
    QTemporaryDir dir;
    DescriptionText text;
    text.SetElement(RecHeartbeat, 0, "10,3,");
    const QString path = dir.filePath(QStringLiteral("Sun.INI"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.Bytes());
    f.close();
    const controllerfile::ControllerDescription file
        = controllerfile::ControllerDescription::Load(path);
    // Load keeps the bytes it read: after the file is overwritten, the heartbeat 10,3 written
    // before still encodes, as the bytes 0A and 03.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[RecHeartbeat]\r\nI0=1,1,\r\n");
    f.close();
    EXPECT_EQ(controllerfile::EncodeDescriptionElement(
                  file, controllerfile::HeartbeatReactionCp.TypeIndex, 0),
        QStringLiteral("0A03"));
    // An unreadable file reads as empty.
    EXPECT_EQ(controllerfile::CheckIniHeader(
                  controllerfile::ControllerDescription::Load(dir.filePath(QStringLiteral("none"))),
                  22003),
        controllerfile::TextWrongFileType);
}

class DescriptionHeader : public ControllerTest
{
};

TEST_F(DescriptionHeader, EachFaultGivesItsText)
{
    // Each case breaks one header field of an otherwise valid file. The file type and ProgId
    // compare with case, the version must be 1.0 exactly, and Controllertype must equal the number
    // passed in, 22003 here.
    struct Case
    {
        QString section;
        const char *key;
        const char *value;
        int text;
    };
    const Case cases[] = {
        { Global, "Filetype", "HELVOR Controller Description", controllerfile::TextWrongFileType },
        { Global, "Fileformatversion", "1.1", controllerfile::TextWrongFormatVersion },
        { Interface, "ProgId", "9fffb20c0a1b0401", controllerfile::TextWrongProgId },
        { Interface, "Controllertype", "22004", controllerfile::TextWrongControllerType },
    };
    for (const Case &c : cases) {
        DescriptionText text;
        text.Set(c.section, c.key, QString::fromLatin1(c.value));
        EXPECT_EQ(controllerfile::CheckIniHeader(text.File(), 22003), c.text) << c.key;
        // CheckIniFile shows the header text followed by text 22, returns false and leaves the
        // information string as the caller passed it.
        DialogScript::expectMsgBox(vbOK, Text(c.text) + QLatin1Char(' ') + Text(22));
        QString info = QStringLiteral("unchanged");
        EXPECT_FALSE(controllerfile::CheckIniFile(text.File(), 22003, &info));
        EXPECT_EQ(info, QStringLiteral("unchanged"));
    }
    // The unchanged file passes with 0, the value CheckIniHeader returns for no fault.
    EXPECT_EQ(controllerfile::CheckIniHeader(DescriptionText().File(), 22003), 0);
}

TEST_F(DescriptionHeader, FileInformation)
{
    QString info;
    ASSERT_TRUE(controllerfile::CheckIniFile(DescriptionText().File(), 22003, &info));
    // The file name appears without its folders, followed by name, revision, date and designer,
    // then the description, each after its label text and a colon. Blank lines follow the file
    // name and the designer.
    const QString expected = QStringLiteral(" %1 : Sun.INI\r\n\r\n"
                                            " %2 : Sun\r\n"
                                            " %3 : 3\r\n"
                                            " %4 : 2024-05-01\r\n"
                                            " %5 : Planner\r\n\r\n"
                                            " %6 : Shades the facade\r\n")
                                 .arg(Text(27), Text(28), Text(29), Text(1162), Text(30), Text(31));
    EXPECT_EQ(info, expected);
}

TEST(DescriptionLines, NumberListChecks)
{
    // Thirteen tokens, each ended by a comma; 1.5, -2 and 3e5 show that tokens 5 to 7 take
    // decimals, signs and exponents.
    const QString valid13 = QStringLiteral("1,2,0,3,1.5,-2,3e5,4,5,6,7,3,1,");
    struct Case
    {
        int (*check)(const QString &);
        QString line;
        int fault;
    };
    // A missing final comma fails the 13th token, and anything after the 13th comma counts as a
    // 14th. An empty line fails the first token, and a token that is no number or is too large for
    // a float, such as 1e39, fails at its own position.
    const Case cases[] = {
        { controllerfile::CheckInputStateLine, valid13, 0 },
        { controllerfile::CheckInputStateLine, valid13.chopped(1),
            13 }, // no comma after the last token
        { controllerfile::CheckInputStateLine, valid13 + QStringLiteral("x"), 14 },
        { controllerfile::CheckInputStateLine, valid13 + QStringLiteral("1,"), 14 },
        { controllerfile::CheckInputStateLine, QString(), 1 },
        { controllerfile::CheckInputStateLine, QStringLiteral("1,2,0,3,a,") + Repeat("0,", 8), 5 },
        { controllerfile::CheckInputStateLine, QStringLiteral("1,2,0,3,1e39,") + Repeat("0,", 8),
            5 },
        // Each token must fit the bits it goes into.
        { controllerfile::CheckInputStateLine, QStringLiteral("256,2,0,3,") + Repeat("0,", 9), 1 },
        // Whole bytes and the 16-bit field also take their two's complement; bit fields do not.
        { controllerfile::CheckInputStateLine, QStringLiteral("-1,2,0,3,") + Repeat("0,", 9), 0 },
        { controllerfile::CheckInputStateLine,
            QStringLiteral("-128,2,0,3,0,0,0,-128,-1,-32768,0,0,0,"), 0 },
        { controllerfile::CheckInputStateLine, QStringLiteral("-129,2,0,3,") + Repeat("0,", 9), 1 },
        { controllerfile::CheckInputStateLine, QStringLiteral("1,2,0,3,0,0,0,-129,0,0,0,0,0,"), 8 },
        { controllerfile::CheckInputStateLine, QStringLiteral("1,2,0,3,0,0,0,0,0,-32769,0,0,0,"),
            10 },
        { controllerfile::CheckInputStateLine, QStringLiteral("1,-1,0,3,") + Repeat("0,", 9), 2 },
        { controllerfile::CheckInputStateLine, QStringLiteral("1,2,0,3,0,0,0,0,0,0,-1,0,0,"), 11 },
        { controllerfile::CheckOutputStateLine, QStringLiteral("-1,-128,-2,-3,0,-1,-1,-1,"), 0 },
        { controllerfile::CheckOutputStateLine, QStringLiteral("0,0,0,-129,0,0,0,0,"), 4 },
        { controllerfile::CheckOutputStateLine, QStringLiteral("0,0,0,0,0,0,0,-129,"), 8 },
        { controllerfile::CheckTransitConditionLine, QStringLiteral("-1,") + Repeat("0,", 25), 1 },
        { controllerfile::CheckInputStateLine, QStringLiteral("1,8,0,3,") + Repeat("0,", 9), 2 },
        { controllerfile::CheckInputStateLine, QStringLiteral("1,2,2,3,") + Repeat("0,", 9), 3 },
        { controllerfile::CheckInputStateLine, QStringLiteral("1,2,0,16,") + Repeat("0,", 9), 4 },
        { controllerfile::CheckInputStateLine, QStringLiteral("1,2,0,15,0,0,0,0,0,65536,0,0,0,"),
            10 },
        { controllerfile::CheckInputStateLine, QStringLiteral("1,2,0,15,0,0,0,0,0,65535,16,0,0,"),
            11 },
        { controllerfile::CheckInputStateLine, QStringLiteral("1,2,0,15,0,0,0,0,0,65535,15,4,0,"),
            12 },
        { controllerfile::CheckInputStateLine, QStringLiteral("1,2,0,15,0,0,0,0,0,65535,15,3,3.5,"),
            13 },
        { controllerfile::CheckTransitConditionLine,
            QStringLiteral("5,") + Repeat("3,", 24) + QStringLiteral("23,"), 0 },
        { controllerfile::CheckTransitConditionLine,
            QStringLiteral("5,") + Repeat("0,", 23) + QStringLiteral("4,23,"), 25 },
        { controllerfile::CheckTransitConditionLine,
            QStringLiteral("5,") + Repeat("0,", 24) + QStringLiteral("256,"), 26 },
        { controllerfile::CheckOutputStateLine, QStringLiteral("0,0,3,100,-32768,1,0,3,"), 0 },
        { controllerfile::CheckOutputStateLine, QStringLiteral("0,0,3,100,32768,1,0,3,"), 5 },
        { controllerfile::CheckOutputStateLine, QStringLiteral("0,0,3,100,0,1,0,256,"), 8 },
        { controllerfile::CheckRecHeartbeatLine, QStringLiteral("255,23,"), 0 },
        { controllerfile::CheckRecHeartbeatLine, QStringLiteral("-1,23,"), 1 },
        { controllerfile::CheckRecHeartbeatLine, QStringLiteral("255,23"), 2 },
        { controllerfile::CheckRecHeartbeatLine, QStringLiteral(" 1 , 2 ,"), 0 },
    };
    // Input line ranges shown by the cases: token 2 takes 0 to 7, token 3 takes 0 and 1, tokens 4
    // and 11 take 0 to 15, token 12 takes 0 to 3, token 10 takes -32768 to 65535, and token 13
    // must be whole. Output token 8 takes -128 to 255, and token 5 takes -32768 to 32767. Transit
    // tokens 2 to 25 take 0 to 3 and token 26 up to 255. Heartbeat tokens may carry spaces.
    for (const Case &c : cases)
        EXPECT_EQ(c.check(c.line), c.fault) << c.line.toStdString();
}

TEST(DescriptionLines, EntryLineChecks)
{
    struct Case
    {
        int (*check)(const QString &);
        const char *line;
        int fault;
    };
    // Name lines are backslash-ended fields with the name first. The fault is the number of the
    // first bad field, or one past the last field when text follows the final backslash. Number
    // fields take plain decimal digits only: a sign, a space, a leading zero or an empty field
    // fails.
    const Case cases[] = {
        { controllerfile::CheckInputStateNameLine, "Wind\\12\\255\\16\\1\\", 0 },
        { controllerfile::CheckInputStateNameLine, "\\0\\0\\0\\0\\", 0 }, // an empty name passes
        { controllerfile::CheckInputStateNameLine, "Wind\\12\\255\\16\\1", 5 },
        { controllerfile::CheckInputStateNameLine, "Wind\\12\\255\\16\\1\\x", 6 },
        { controllerfile::CheckInputStateNameLine, "Wind\\256\\0\\0\\1\\", 2 },
        { controllerfile::CheckInputStateNameLine, "Wind\\0\\+1\\0\\1\\", 3 },
        { controllerfile::CheckInputStateNameLine, "Wind\\0\\0\\01\\1\\", 4 },
        { controllerfile::CheckInputStateNameLine, "Wind\\ 1\\0\\0\\1\\", 2 },
        { controllerfile::CheckInputStateNameLine, "Wind\\0\\\\0\\1\\", 3 },
        { controllerfile::CheckInputStateNameLine, "Wind\\0\\0\\0\\2\\", 5 },
        { controllerfile::CheckOutputStateNameLine, "Open\\6\\6\\2\\16777215\\1\\1\\", 0 },
        { controllerfile::CheckOutputStateNameLine, "Open\\7\\0\\2\\0\\1\\1\\", 2 },
        { controllerfile::CheckOutputStateNameLine, "255\\7\\200\\255\\0\\0\\0\\", 0 },
        { controllerfile::CheckOutputStateNameLine, "Open\\0\\0\\256\\0\\0\\0\\", 4 },
        { controllerfile::CheckOutputStateNameLine, "Open\\0\\0\\0\\16777216\\0\\0\\", 5 },
        { controllerfile::CheckOutputStateNameLine, "Open\\0\\0\\0\\-1\\0\\0\\", 5 },
        { controllerfile::CheckOutputStateNameLine, "Open\\0\\0\\0\\00000000001\\0\\0\\", 5 },
        { controllerfile::CheckOutputStateNameLine, "Open\\0\\0\\0\\1 \\0\\0\\", 5 },
        { controllerfile::CheckOutputStateNameLine, "Open\\0\\0\\0\\0\\2\\0\\", 6 },
        { controllerfile::CheckOutputStateNameLine, "Open\\0\\0\\0\\0\\0\\", 7 },
    };
    // Ranges shown: input name field 2 takes up to 255 and field 5 takes 0 or 1. Output name field
    // 2 takes up to 6, field 4 up to 255, field 5 up to 16777215 and field 6 0 or 1. A name may be
    // all digits, and six output fields fail the missing seventh.
    for (const Case &c : cases)
        EXPECT_EQ(c.check(QString::fromLatin1(c.line)), c.fault) << c.line;
}

TEST(DescriptionLines, Encoding)
{
    struct Case
    {
        qint16 type;
        const char *line;
        const char *hex;
    };
    // Hex is two digits per byte, high digit first. An input state packs into 19 bytes: token 1 as
    // a byte, and tokens 2 to 4 in one byte as 3, 1 and 4 bits (2, 1, 6 give 56; 7, 0, 15 give
    // EF). Tokens 5 to 7 are four-byte floats, high byte first (1.0 is 3F800000). Tokens 8 and 9
    // are bytes and token 10 is two bytes (4660 is 1234). Tokens 11 to 13 share one byte as 4, 2
    // and 2 bits (7, 1, 0 give 74).
    const Case cases[] = {
        // Selector, format 2/1/6, 1.0, -2.0, 0.5, delay, fade, heartbeat, mode 7, units 1 and 0.
        { 23, "30,2,1,6,1,-2,0.5,254,255,4660,7,1,0,", "1E563F800000C00000003F000000FEFF123474" },
        { 23, "255,7,0,15,0,0,0,255,255,65535,0,0,0,", "FFEF000000000000000000000000FFFFFFFF00" },
        // Halves to the even neighbour: 1.5 gives 2, 2.5 gives 2.
        { 23, "1.5,2.5,0,0,0,0,0,0,0,0,0,0,0,", "02400000000000000000000000000000000000" },
        { 22, "5,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,3,", "0540000000000003" },
        { 22, "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,3,7,", "0000000000000307" },
        { 26, "5,0,3,100,-500,1,0,3,", "05000364FE0C010003" },
        { 26, "0,0,0,0,20000,0,0,0,", "000000004650000000" },
        { 26, "0,0,0,0,32767,0,0,0,", "000000007FFF000000" },
        { 26, "0,0,0,0,-20000,0,0,0,", "00000000B9B1000000" },
        // Negative bytes and integers as two's complement.
        { 23, "-1,0,0,0,0,0,0,-128,-2,-1,0,0,0,", "FF0000000000000000000000000080FEFFFF00" },
        { 26, "-1,-128,-2,-3,0,-1,-127,-1,", "FF80FEFD0000FF81FF" },
        { 28, "255,3,", "FF03" },
        { 28, "0,23,", "0017" },
        { 28, "254,255,", "FEFF" },
    };
    // The type index minus 22 picks the section: 22 transit conditions, 23 input states, 26 output
    // states and 28 heartbeat reactions; the empty entries are indices no case uses.
    const QString sections[] = { TransitCondition, InputState, QString(), QString(), OutputState,
        QString(), RecHeartbeat };
    for (const Case &c : cases) {
        DescriptionText text;
        // A transit condition becomes eight bytes: its first and last tokens as bytes around the
        // 24 two-bit tokens, token 2 in the highest bits (1 gives 40). An output state becomes
        // nine bytes: four bytes, token 5 as two (-500 gives FE0C), then three bytes. A heartbeat
        // is two bytes.
        text.SetElement(sections[c.type - 22], 3, c.line);
        EXPECT_EQ(controllerfile::EncodeDescriptionElement(text.File(), c.type, 3),
            QString::fromLatin1(c.hex))
            << c.line;
    }
    const controllerfile::ControllerDescription file = DescriptionText().File();
    // Input element 24, heartbeat element 4 and type 16 have no line to encode and give an empty
    // string, while element 199, the last transit condition, still encodes its default.
    EXPECT_EQ(controllerfile::EncodeDescriptionElement(file, 23, 24), QString());
    EXPECT_EQ(controllerfile::EncodeDescriptionElement(file, 28, 4), QString());
    EXPECT_EQ(controllerfile::EncodeDescriptionElement(file, 16, 0), QString());
    EXPECT_EQ(controllerfile::EncodeDescriptionElement(file, 22, 199),
        QStringLiteral("FF00000000000000"));
}

class DescriptionValidationTest : public ControllerTest
{
};

TEST_F(DescriptionValidationTest, AGoodFileIsValid)
{
    // No record of this type is stored in the test system, so the file is valid with no equal
    // type; ValidateIniFile sets equal to false although it started true.
    const controllerfile::DescriptionValidation v
        = controllerfile::ValidateDescription(DescriptionText().File(), System());
    EXPECT_TRUE(v.Valid());
    EXPECT_FALSE(v.EqualTypeStored);
    bool equal = true;
    EXPECT_TRUE(controllerfile::ValidateIniFile(DescriptionText().File(), System(), &equal));
    EXPECT_FALSE(equal);
}

TEST_F(DescriptionValidationTest, EachFaultNamesItsSectionAndElement)
{
    struct Case
    {
        QString section;
        const char *key;
        const char *value;
        const char *element;
    };
    // Each case spoils one line: a token out of range, too few or too many tokens, text after a
    // name line's last field, an output name field out of range, or an Information field that is
    // empty or holds a backslash. The fault names the section and, for elements, the number
    // without its I.
    const Case cases[] = {
        { InputState, "I23", "0,8,0,0,0,0,0,0,0,0,0,0,0,", "23" },
        { InputState, "I0", "", "0" },
        { InputStateName, "I4", "In\\0\\0\\17\\1\\x", "4" },
        { TransitCondition, "I199", "0,", "199" },
        { OutputStateName, "I12", "S\\9\\0\\0\\0\\0\\1\\", "12" },
        { OutputState, "I3", "0,0,0,0,0,0,0,0,0,", "3" },
        { RecHeartbeat, "I2", "256,0,", "2" },
        { Information, "Controllername", "", "Controllername" },
        { Information, "Controllerrevision", "1\\2", "Controllerrevision" },
    };
    for (const Case &c : cases) {
        DescriptionText text;
        text.Set(c.section, c.key, QString::fromLatin1(c.value));
        const controllerfile::DescriptionValidation v
            = controllerfile::ValidateDescription(text.File(), System());
        ASSERT_TRUE(v.Fault) << c.key;
        EXPECT_EQ(v.Fault->Section, c.section);
        EXPECT_EQ(v.Fault->Element, QString::fromLatin1(c.element));
        // The box puts texts 35 to 37, the section and the element into one sentence, and
        // ValidateIniFile returns false after showing it.
        const QString message
            = QStringLiteral("%1 %2 %3. %4: %5.")
                  .arg(Text(35), Text(36), c.section, Text(37), QString::fromLatin1(c.element));
        DialogScript::expectMsgBox(vbOK, message);
        EXPECT_FALSE(controllerfile::ValidateIniFile(text.File(), System()));
    }
    // The first faulty line in the order of the checks wins.
    DescriptionText two;
    // Heartbeat 0 and output state name 20 are both bad, and the output state names are checked
    // first, so their section is reported; a null system is accepted for the line checks.
    two.SetElement(RecHeartbeat, 0, "x");
    two.SetElement(OutputStateName, 20, "x");
    EXPECT_EQ(
        controllerfile::ValidateDescription(two.File(), nullptr).Fault->Section, OutputStateName);
}

TEST_F(DescriptionValidationTest, TypeRecordsOfTheSystem)
{
    const controllerfile::ControllerDescription file = DescriptionText().File();
    // Identity comes from the header fields, and Inputs strings the 24 input state name lines
    // together, each kept with its backslashes.
    const controllerfile::ControllerTypeDescription type = file.TypeDescription();
    EXPECT_EQ(type.Identity, QStringLiteral("9FFFB20C0A1B0401\\22003\\Sun\\3\\1.0\\"));
    EXPECT_TRUE(type.Inputs.startsWith(QStringLiteral("In 0\\0\\0\\1\\1\\In 1\\")));

    // With an equal record stored, validation passes and reports equal, so storing the type again
    // would add nothing.
    AddTypeRecord(2, type.Identity, type.Inputs, type.States);
    bool equal = false;
    EXPECT_TRUE(controllerfile::ValidateIniFile(file, System(), &equal));
    EXPECT_TRUE(equal);

    // Another record with the same identity but other states makes the file invalid with text 40,
    // even while the equal record 2 is still stored.
    AddTypeRecord(9, type.Identity, type.Inputs, type.States + QStringLiteral("x\\"));
    DialogScript::expectMsgBox(vbOK, Text(40));
    EXPECT_FALSE(controllerfile::ValidateIniFile(file, System(), &equal));
    EXPECT_FALSE(equal);
}

} // namespace

#include "core/PlugInState.h"

namespace {

TEST_F(DescriptionValidationTest, TheSampleFileChecksValidatesAndStores)
{
    // The sample goes through each step a load takes, in order: header check, validation, storing
    // its type for Controller(0, 1), then encoding single elements.
    const controllerfile::ControllerDescription file = controllerfile::ControllerDescription::Load(
        QStringLiteral(CONTROLLER_TEST_DATA "/Sunshade.INI"));
    QString info;
    ASSERT_TRUE(controllerfile::CheckIniFile(file, 22003, &info));
    EXPECT_TRUE(info.contains(QStringLiteral(" : Sunshade.INI\r\n")));
    bool equal = true;
    ASSERT_TRUE(controllerfile::ValidateIniFile(file, System(), &equal));
    EXPECT_FALSE(equal);
    ASSERT_TRUE(controllerfile::StoreControllerDescription(
        System(), file.TypeDescription(), { Controller(0, 1) }));
    EXPECT_EQ(controllerfile::EncodeDescriptionElement(
                  file, controllerfile::HeartbeatReactionCp.TypeIndex, 1),
        QStringLiteral("F501"));
    EXPECT_EQ(controllerfile::EncodeDescriptionElement(
                  file, controllerfile::TransitConditionCp.TypeIndex, 0),
        QStringLiteral("0080000000000001"));

    // The datapoints look-ups read the global system, so it points at the test system for these
    // calls and is reset afterwards, so no later test sees it.
    core::gSystem() = System();
    // Storing gave Controller(0, 1) a record holding the sample's identity, and the look-ups below
    // find the stored input and output fields by that identity.
    const QString identity = datapoints::GetMatrixExtensionRecord(Controller(0, 1))->Value1();
    EXPECT_EQ(identity, QStringLiteral("9FFFB20C0A1B0401\\22003\\Sunshade\\1\\1.0\\"));
    EXPECT_EQ(datapoints::GetMatrixField7(1, identity), QStringLiteral("Wind alarm"));
    EXPECT_EQ(datapoints::GetMatrixInputKind(0, identity), 1);
    EXPECT_EQ(datapoints::GetMatrixOutputKind(1, identity), 1);
    core::gSystem().reset();

    // A second load of the same file finds its type stored and adds none.
    ASSERT_TRUE(controllerfile::ValidateIniFile(file, System(), &equal));
    EXPECT_TRUE(equal);
}

// What a sample stores in a field that an input's kind fixes is what the input state page writes
// there, so an edit of another field leaves those bytes as they are.
TEST(DescriptionFile, TheSamplesInputsHoldWhatTheirKindsFix)
{
    for (const QString &path : { QStringLiteral(VARDEK_DEVICES_DIR "/SunBlind.INI"),
             QStringLiteral(CONTROLLER_TEST_DATA "/Sunshade.INI") }) {
        const auto file = controllerfile::ControllerDescription::Load(path);
        // Inputs holds five backslash-ended fields per input, so field 5e + 3 is the kind and 5e +
        // 4 is the used flag. The split also leaves an empty string after the last backslash.
        const QStringList entries = file.TypeDescription().Inputs.split(QLatin1Char('\\'));
        ASSERT_GE(entries.size(), 5 * 24) << path.toStdString();
        for (int e = 0; e < 24; ++e) {
            const std::string what = path.toStdString() + " input " + std::to_string(e);
            const int kind = entries[5 * e + 3].toInt();
            if (entries[5 * e + 4] != QLatin1String("1") || kind == 0 || kind > 13)
                continue; // not used, or every field edited
            const auto element = controllerfile::InputStateElement::FromHex(
                controllerfile::EncodeDescriptionElement(
                    file, controllerfile::InputStateCp.TypeIndex, e));
            ASSERT_TRUE(element) << what;
            const auto kindOf = controllerfile::InputKind(kind);
            // A kind's fixed selector can shift with a parameter. The distance from its selector
            // for parameter 0 is used as the parameter when it lies in 0 to 3, and 0 is used
            // otherwise, before the fixed fields are looked up.
            const int shared = element->Selector
                - controllerfile::FixedFieldsOfKind(kindOf, 0).Selector.value_or(0);
            const controllerfile::InputKindFixedFields fixed = controllerfile::FixedFieldsOfKind(
                kindOf, shared >= 0 && shared <= 3 ? shared : 0);
            // value_or makes a field the kind leaves free compare equal to itself, so only the
            // fields the kind fixes are tested; a selector of SelectorNone also passes.
            EXPECT_TRUE(element->Selector == controllerfile::InputStateElement::SelectorNone
                || element->Selector == fixed.Selector.value_or(element->Selector))
                << what;
            EXPECT_EQ(element->ValueFormat, fixed.ValueFormat.value_or(element->ValueFormat))
                << what;
            EXPECT_EQ(element->ModeUnits, fixed.ModeUnits.value_or(element->ModeUnits)) << what;
        }
    }
}

} // namespace
