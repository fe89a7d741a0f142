// A value's bytes as read: which bits a write gives back as read and which it encodes.
#include "pages/BytesAsRead.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Three fields of a 3-byte value: A the high nibble of byte 0, B byte 0 whole (sharing A's bits),
// C byte 2; byte 1 belongs to no field. Each shows "read" until the case changes it.
TEST(BytesAsRead, AnUnchangedFieldGivesItsBitsAsReadAChangedOneItsEncoding)
{
    const struct
    {
        const char *changed; // the fields whose texts changed
        const char *encoded;
        const char *written;
    } cases[] = {
        { "", "000000", "A5007E" }, // byte 1 follows its rules
        { "C", "000000", "A50000" },
        { "A", "F0FFFF", "F5FF7E" }, // B keeps only what A does not share
        { "B", "F0FFFF", "F0FF7E" },
        { "AB", "000000", "00007E" },
        { "ABC", "123456", "123456" },
        { "", "", "" }, // nothing encoded stays nothing
        { "", "0000", "0000" }, // a value of another length is not the one read
        { "", "00000G", "00000G" },
    };
    for (const auto &c : cases) {
        QString texts[3] = { "read", "read", "read" };
        pages::BytesAsRead read;
        QList<pages::BytesAsRead::Field> fields;
        const char *masks[] = { "F00000", "FF0000", "0000FF" };
        for (int f = 0; f < 3; ++f)
            fields.append({ QLatin1String(masks[f]), [&texts, f] { return texts[f]; } });
        read.Take(QStringLiteral("a51b7e"), fields);
        for (const char *f = c.changed; *f; ++f)
            texts[*f - 'A'] = QStringLiteral("typed");
        EXPECT_EQ(read.Keep(QLatin1String(c.encoded)).toStdString(), c.written)
            << c.changed << " " << c.encoded;
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(read.Untouched(f), !strchr(c.changed, 'A' + f)) << c.changed;
        // Nothing read: everything is encoded.
        read.Clear();
        EXPECT_EQ(read.Keep(QLatin1String(c.encoded)).toStdString(), c.encoded);
    }
}

// A field the encoding does not use now gives its bits to the encoding, changed or not.
TEST(BytesAsRead, AnUnusedFieldFollowsTheEncoding)
{
    bool used = true;
    pages::BytesAsRead read;
    read.Take(QStringLiteral("A51B"),
        { { QStringLiteral("FF00"), [] { return QStringLiteral("read"); }, QStringLiteral("read"),
              [&used] { return used; } },
            { QStringLiteral("00FF"), [] { return QStringLiteral("read"); } } });
    EXPECT_EQ(read.Keep(QStringLiteral("0000")), "A51B");
    used = false;
    EXPECT_EQ(read.Keep(QStringLiteral("0000")), "001B");
}

// The text shown for the bytes is the decoder's: a box that still holds the user's entry when
// the value is taken (a monitored update) holds an edit, written as typed.
TEST(BytesAsRead, TheTextShownIsTheDecodersNotTheBoxs)
{
    QString box = QStringLiteral("typed");
    pages::BytesAsRead read;
    read.Take(QStringLiteral("A51B"),
        { { QStringLiteral("FF00"), [&box] { return box; }, QStringLiteral("read") },
            { QStringLiteral("00FF"), [] { return QStringLiteral("read"); },
                QStringLiteral("read") } });
    EXPECT_FALSE(read.Untouched(0));
    EXPECT_TRUE(read.Untouched(1));
    EXPECT_EQ(read.Keep(QStringLiteral("0300")), "031B");
    // The entry put back to the decoder's text is no edit.
    box = QStringLiteral("read");
    EXPECT_EQ(read.Keep(QStringLiteral("0300")), "A51B");
}

TEST(BytesAsRead, MasksCoverTheirBytes)
{
    EXPECT_EQ(pages::BytesAsRead::Mask(4, 1, 2), "00ffff00");
    EXPECT_EQ(pages::BytesAsRead::Mask(3, 2, 1, 0x0C), "00000c");
    EXPECT_EQ(pages::BytesAsRead::Mask(2, 1, 3), "00ff");
}

} // namespace
