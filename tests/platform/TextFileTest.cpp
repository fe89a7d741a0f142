/*
 * Checks the Windows-1252 conversion both ways, the line splitter under each line-end choice, and
 * the ANSI file helpers that pair the two on disk. Files are made in a temporary folder that is
 * removed when each test ends.
 */
#include "platform/TextFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

// The bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) must decode to the same
// code point, while 0x80, 0x8A, 0x96 and 0x9F map elsewhere. The full round trip below depends on
// this. A zero byte still gives one character, not an empty string.
TEST(Windows1252, DecodesTheHighControlRangeAndTheUndefinedBytes)
{
    const struct
    {
        uchar byte;
        char16_t expected;
    } cases[] = {
        { 0x41, u'A' },
        { 0x80, 0x20AC },
        { 0x81, 0x0081 },
        { 0x8A, 0x0160 },
        { 0x8D, 0x008D },
        { 0x8F, 0x008F },
        { 0x90, 0x0090 },
        { 0x96, 0x2013 },
        { 0x9D, 0x009D },
        { 0x9F, 0x0178 },
        { 0xA0, 0x00A0 },
        { 0xE4, u'ä' },
        { 0xFF, 0x00FF },
        { 0x00, 0x0000 },
    };
    for (const auto &c : cases) {
        const QString text = DecodeWindows1252(QByteArray(1, char(c.byte)));
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text.at(0).unicode(), c.expected) << "byte " << int(c.byte);
    }
}

TEST(Windows1252, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Starts false so the test proves the encoder sets the flag on success.
    bool lossless = false;
    EXPECT_EQ(EncodeWindows1252(DecodeWindows1252(all), &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(Windows1252, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach)
{
    bool lossless = true;
    // The emoji is a surrogate pair of two UTF-16 units, yet it becomes a single '?', as Ω does.
    const QString text = QStringLiteral("a€Ωb\U0001F600c");
    EXPECT_EQ(EncodeWindows1252(text, &lossless), QByteArray("a\x80?b?c"));
    EXPECT_FALSE(lossless);
}

// A terminator at the very end adds no empty line, but each earlier break does. In Any mode "\n\r"
// is two breaks, and a line end the mode does not name stays inside the line text.
TEST(SplitLines, FollowsTheChosenLineEnds)
{
    const struct
    {
        const char *text;
        LineEnds ends;
        QStringList expected;
    } cases[] = {
        { "", LineEnds::Any, {} },
        { "a", LineEnds::Any, { "a" } },
        { "a\r\nb", LineEnds::Any, { "a", "b" } },
        { "a\r\n", LineEnds::Any, { "a" } },
        { "\r\n", LineEnds::Any, { "" } },
        { "\r\n\r\n", LineEnds::Any, { "", "" } },
        { "a\rb\nc\r\nd", LineEnds::Any, { "a", "b", "c", "d" } },
        { "a\n\rb", LineEnds::Any, { "a", "", "b" } },
        { "a\nb\r\nc\rd", LineEnds::CrOrCrLf, { "a\nb", "c", "d" } },
        { "a\r\r\n", LineEnds::CrOrCrLf, { "a", "" } },
        { "a\rb\r\nc\n", LineEnds::LfOrCrLf, { "a\rb", "c" } },
        { "a\r\nb", LineEnds::Cr, { "a", "\nb" } },
        { "a\r\nb", LineEnds::Lf, { "a\r", "b" } },
        { "a\rb\nc\r\n", LineEnds::CrLf, { "a\rb\nc" } },
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        QStringList viewed;
        for (const QStringView line : SplitLineViews(text, c.ends))
            viewed.append(line.toString());
        // The copying split and the view split must agree on every case.
        for (const QStringList &lines : { SplitLines(text, c.ends), viewed })
            EXPECT_EQ(lines, c.expected) << "text " << text.toUtf8().toPercentEncoding().constData()
                                         << " ends " << int(c.ends);
    }
}

TEST(AnsiTextFile, WritesAndReadsWindows1252Bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.kdc");
    const QString text = QStringLiteral("Grüße [Gerät]\r\n€ 5\r\n");
    QString error;
    ASSERT_TRUE(WriteAnsiTextFile(path, text, &error)) << error.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The literal is split after \xdf because a following 'e' would otherwise be read as part of
    // the hex escape.
    EXPECT_EQ(file.readAll(),
        QByteArray("Gr\xfc\xdf"
                   "e [Ger\xe4t]\r\n\x80 5\r\n"));

    QString read;
    ASSERT_TRUE(ReadAnsiTextFile(path, &read, &error));
    EXPECT_EQ(read, text);
}

TEST(AnsiTextFile, FailuresNameTheFileAndLeaveTheOutputUntouched)
{
    QTemporaryDir dir;
    QString text = QStringLiteral("unchanged");
    QString error;
    EXPECT_FALSE(ReadAnsiTextFile(dir.filePath("missing.ini"), &text, &error));
    EXPECT_TRUE(error.contains("missing.ini")) << error.toStdString();
    EXPECT_EQ(text, "unchanged");

    error.clear();
    // Fails because the folders in the path do not exist; the writer does not create them.
    EXPECT_FALSE(WriteAnsiTextFile(dir.filePath("no/such/folder/x.kdc"), text, &error));
    EXPECT_TRUE(error.contains("x.kdc")) << error.toStdString();
}
