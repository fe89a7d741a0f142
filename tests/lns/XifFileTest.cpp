#include "lns/XifFile.h"

#include "LnsFixture.h"

namespace {

// A valid file; the broken cases change one line of it.
QStringList BaseLines()
{
    return {
        "header 1", // 1
        "header 2", // 2
        "header 3", // 3
        "80:00:01:02:03:04:05:06", // 4
        "OBJECT 0 0 Node", // 5
        "OBJECT 1 20010 Switch[0]", // 6
        "NV 0 nviRequest 3 0 1 in 92 -", // 7
        "NV 1 nvoValue 2 1 1 out 0 ABCD", // 8
        "CP object:1 11 2 2 0x10 01020304 My Table", // 9
        "CP nv:1 12 1 1 0x00 - Heartbeat", // 10
    };
}

QByteArray Join(const QStringList &lines)
{
    return lines.join("\r\n").toLatin1() + "\r\n";
}

} // namespace

TEST(XifFile, ParsesRecords)
{
    const lns::XifFile xif = lns::XifFile::Parse(Join(BaseLines()), "base.xif");
    EXPECT_EQ(xif.programId, "8000010203040506");
    ASSERT_EQ(xif.objects.size(), 2);
    EXPECT_EQ(xif.objects[1].programmaticName, "Switch[0]");
    EXPECT_EQ(xif.objects[1].lonMarkType, 20010);
    ASSERT_EQ(xif.nvs.size(), 2);
    EXPECT_EQ(xif.nvs[0].snvtIndex, 92);
    EXPECT_TRUE(xif.nvs[0].input);
    EXPECT_EQ(xif.nvs[0].initialValue, QByteArray(3, '\0'));
    EXPECT_EQ(xif.nvs[1].initialValue.toHex(), "abcd");
    EXPECT_EQ(xif.nvs[1].objectIndex, 1);
    ASSERT_EQ(xif.cps.size(), 2);
    EXPECT_EQ(xif.cps[0].owner, lns::XifCp::Object);
    EXPECT_EQ(xif.cps[0].name, "My Table"); // the name runs to the end of the line
    EXPECT_EQ(xif.cps[0].flags, 0x10);
    EXPECT_EQ(xif.cps[0].defaultValue.toHex(), "01020304");
    EXPECT_EQ(xif.cps[1].owner, lns::XifCp::Nv);
    EXPECT_EQ(xif.cps[1].defaultValue, QByteArray(1, '\0'));
}

TEST(XifFile, ProgramIdOnLineFiveWhenLineFourIsBlank)
{
    QStringList lines = BaseLines();
    lines.insert(3, "   ");
    lines[4] = "9f-ff-b2-0c-0a-1b-04-01";
    EXPECT_EQ(lns::XifFile::Parse(Join(lines), "x").programId, "9FFFB20C0A1B0401");
}

TEST(XifFile, ReportsTheLineOfBrokenInput)
{
    struct Case
    {
        int line; // the line replaced (1-based); 0 appends
        QString text;
        int reportedLine;
    };
    const Case cases[] = {
        { 4, "80:00:01:02:03:04:05", 4 }, // short program ID
        { 4, "8000010203040506", 4 }, // no separators
        { 4, "80:00:01:02:03:04:05:0G", 4 }, // not hex
        { 5, "OBJECT 1 0 Node", 5 }, // index out of order
        { 6, "OBJECT 1 20010", 6 }, // missing name
        { 6, "OBJECT 1 20010 Node", 6 }, // name given twice
        { 6, "OBJECT 1 type Switch[0]", 6 }, // type not a number
        { 7, "NV 0 nviRequest 0 0 1 in 92 -", 7 }, // zero length
        { 7, "NV 0 nviRequest 3 5 1 in 92 -", 7 }, // unknown object
        { 7, "NV 0 nviRequest 3 0 1 inout 92 -", 7 }, // direction
        { 7, "NV 0 nviRequest 3 0 1 in 92 0102", 7 }, // initial value too short
        { 7, "NV 0 nviRequest 3 0 1 in 92 ZZZZZZ", 7 }, // not hex
        { 7, "NV 1 nviRequest 3 0 1 in 92 -", 7 }, // index out of order
        { 7, "NV 0 nviRequest 3 0 1 in 92", 7 }, // field missing
        { 8, "NV 1 nvoValue 2 0 1 out 0 ABCD", 8 }, // member index taken in object 0
        { 8, "NV 1 nviRequest 2 1 1 out 0 ABCD", 8 }, // NV name given twice
        { 9, "CP object:7 11 2 2 0x10 01020304 T", 9 }, // unknown owner object
        { 9, "CP nv:x 11 2 2 0x10 01020304 T", 9 }, { 9, "CP block:1 11 2 2 0x10 01020304 T", 9 },
        { 9, "CP object:1 11 0 2 0x10 - T", 9 }, // dimension 0
        { 9, "CP object:1 11 2 2 4 01020304 T", 9 }, // flags without 0x
        { 9, "CP object:1 11 2 2 0x100 01020304 T", 9 },
        { 9, "CP object:1 11 2 2 0x10 010203 T", 9 }, // default too short
        { 9, "CP object:1 11 2 2 0x10 01020304", 9 }, // no name
        { 0, "CP nv:1 13 1 1 0x00 - Heartbeat", 11 }, // line 10 has this name for nv:1
        { 0, "NVX 2 x", 11 }, // unknown record
    };
    for (const Case &c : cases) {
        QStringList lines = BaseLines();
        if (c.line == 0)
            lines << c.text;
        else
            lines[c.line - 1] = c.text;
        try {
            lns::XifFile::Parse(Join(lines), "broken.xif");
            ADD_FAILURE() << "accepted: " << c.text.toStdString();
        } catch (const lns::LnsError &e) {
            EXPECT_EQ(e.number(), lns::Err::XifError);
            EXPECT_TRUE(e.description().startsWith(
                QStringLiteral("broken.xif line %1:").arg(c.reportedLine)))
                << c.text.toStdString() << " -> " << e.description().toStdString();
        }
    }
    EXPECT_LNS_ERROR(lns::XifFile::Parse("", "empty.xif"), lns::Err::XifError);
}

// A file cut anywhere in its last line, or with other line ends, names the line and gives nothing.
TEST(XifFile, EveryLineEndsWithCrLf)
{
    const QByteArray whole = Join(BaseLines());
    const struct
    {
        QByteArray data;
        int line;
    } cases[] = {
        { whole.chopped(1), 10 }, // CR without LF
        { whole.chopped(2), 10 }, // "Heartbeat" without its line end
        { whole.chopped(7), 10 }, // "Heartb"
        { QByteArray(whole).replace("Node\r\n", "Node\n"), 5 },
        { QByteArray(whole).replace("Node\r\n", "Node\r"), 5 },
        { QByteArray(whole).replace("\r\n", "\n"), 1 },
    };
    for (const auto &c : cases) {
        try {
            lns::XifFile::Parse(c.data, "cut.xif");
            ADD_FAILURE() << "accepted: " << c.data.right(20).toStdString();
        } catch (const lns::LnsError &e) {
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("cut.xif line %1:").arg(c.line)))
                << e.description().toStdString();
        }
    }
    EXPECT_LNS_ERROR(lns::XifFile::Load("/nonexistent/file.xif"), lns::Err::XifError);
}

TEST(XifFile, ReadsTheVardekDeviceFile)
{
    // The build copies it beside the programs: without it the build is broken.
    ASSERT_TRUE(QFile::exists(VardekXif())) << VardekXif().toStdString() << " is missing";
    const lns::XifFile xif = lns::XifFile::Load(VardekXif());
    EXPECT_EQ(xif.programId, "9FFFB20C0A1B0401");
    ASSERT_EQ(xif.objects.size(), 20);
    EXPECT_EQ(xif.objects[13].lonMarkType, 20016);
    ASSERT_GE(xif.nvs.size(), 40);
    EXPECT_EQ(xif.nvs[38].programmaticName, "nviService");
    EXPECT_EQ(xif.nvs[38].byteLength, 20);
    EXPECT_EQ(xif.nvs[39].programmaticName, "nvoService");
}
