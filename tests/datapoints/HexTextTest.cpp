/*
 * Tests the datapoints text helpers that move values between byte arrays, upper-case hex strings
 * and tab-separated lists of lower-case hex or decimal fields. It also covers delimited-field
 * extraction, fixed-width hex numbers and status-bit checks on hex text. Each test walks a table
 * of inputs and expected outputs in a loop, with the input streamed into the failure message.
 * Failing conversions are checked through VbErrorNumber, which runs the call and gives the error
 * number it raised; 9, 13 and 6 are the numbers expected here.
 */
#include "datapoints/HexText.h"

#include "CodecTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct TextCase
{
    QString in;
    QString out;
};

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

// ByteArrayToHex leaves out the byte at index 0 and writes each later byte as two upper-case
// digits, so { 9, 3, 200, 0, 1 } gives 03 C8 00 01; a one-byte or empty array gives "".
TEST(HexText, ByteArrayToHexSkipsIndexZero)
{
    const struct
    {
        QByteArray in;
        QString out;
    } cases[] = {
        { Bytes({ 9, 3, 200, 0, 1 }), "03C80001" },
        { Bytes({ 0, 10, 255, 127 }), "0AFF7F" },
        { Bytes({ 9 }), "" },
        { QByteArray(), "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::ByteArrayToHex(c.in), c.out) << c.in.toHex().toStdString();
}

// A trailing odd digit is dropped: "0AF" yields only 0x0A.
TEST(HexText, HexToByteArrayReadsPairsInEitherCase)
{
    const struct
    {
        QString in;
        QByteArray out;
    } cases[] = {
        { "0AFF", Bytes({ 10, 255 }) },
        { "0aff", Bytes({ 10, 255 }) },
        { "0AF", Bytes({ 10 }) },
        { "00", Bytes({ 0 }) },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::HexToByteArray(c.in), c.out) << c.in.toStdString();
}

// Text with fewer than two digits fails with 9, and any character that is not a hex digit fails
// with 13, even after valid pairs as in "0AFF0x"; blanks and signs are not skipped.
TEST(HexText, HexToByteArrayFailsOnShortOrNonHexText)
{
    const struct
    {
        QString in;
        int error;
    } cases[] = {
        { "", 9 },
        { "A", 9 },
        { "0G", 13 },
        { "G0FF", 13 },
        { " 1", 13 },
        { "+1", 13 },
        { "0AFF0x", 13 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(VbErrorNumber([&] { datapoints::HexToByteArray(c.in); }), c.error)
            << c.in.toStdString();
}

// Every tab-separated field becomes exactly two upper-case digits: a short field is zero-padded,
// an empty field (one after a trailing tab, or the whole empty text) gives 00, and a longer field
// keeps its last two digits, so "123" gives 23.
TEST(HexText, TabListToHexPadsEveryField)
{
    const TextCase cases[] = {
        { "a\t1b\t\t7", "0A1B0007" },
        { "", "00" },
        { "ff\t", "FF00" },
        { "123", "23" },
        { "0A\tfF", "0AFF" },
        { QString(32768, u'0'), "Error" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::TabListToHex(c.in), c.out) << c.in.left(20).toStdString();
    // 32767 characters are still converted, while one more gives the text "Error" instead of hex.
    EXPECT_EQ(datapoints::TabListToHex(QString(32767, u'a')), "AA");
}

// Pairs become lower-case fields with a leading zero dropped, 00 becoming "0"; a trailing odd
// digit is dropped, except that a lone digit such as "A" comes back as "a".
TEST(HexText, HexToTabListWritesLowerCaseWithoutLeadingZero)
{
    const TextCase cases[] = {
        { "0AFF0000", "a\tff\t0\t0" },
        { "00", "0" },
        { "ABC", "ab" },
        { "0A0B", "a\tb" },
        { "0a1B00", "a\t1b\t0" },
        { "", "" },
        { "A", "a" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::HexToTabList(c.in), c.out) << c.in.toStdString();
}

// Unlike ByteArrayToHex, BytesToTabList keeps the byte at index 0: its result must equal the tab
// list of the hex of every byte, checked over all 256 byte values, a single zero byte and the
// empty array.
TEST(HexText, BytesGiveTheTabListOfTheirHex)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    for (const QByteArray &bytes : { QByteArray(), QByteArray(1, '\0'), all, all.right(3) })
        EXPECT_EQ(datapoints::BytesToTabList(bytes),
            datapoints::HexToTabList(QString::fromLatin1(bytes.toHex().toUpper())))
            << bytes.toHex().toStdString();
}

// Upper-casing is the only change on the way back; the empty text comes back as "00" because
// TabListToHex turns its single empty field into 00.
TEST(HexText, TabListRoundTripGivesUpperCaseHex)
{
    for (const QString hex : { "00", "0A", "FF00", "0aff7f", "0102030405060708090A0B0C0D0E0F10" })
        EXPECT_EQ(datapoints::TabListToHex(datapoints::HexToTabList(hex)), hex.toUpper())
            << hex.toStdString();
    EXPECT_EQ(datapoints::TabListToHex(datapoints::HexToTabList("")), "00");
}

// Each pair becomes its decimal value; "0aff0" drops the odd trailing digit, while a lone "F" is
// returned as "f" without conversion.
TEST(HexText, HexToDecimalTabList)
{
    const TextCase cases[] = {
        { "FF", "255" },
        { "0AFF00", "10\t255\t0" },
        { "0aff0", "10\t255" },
        { "F", "f" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::HexToDecimalTabList(c.in), c.out) << c.in.toStdString();
    // The empty text is a conversion error too, so an empty value is never written.
    for (const QString bad : { "", "GG", "0G", "FFZZ" })
        EXPECT_EQ(VbErrorNumber([&] { datapoints::HexToDecimalTabList(bad); }), 13)
            << bad.toStdString();
}

// Fields are comma-separated, and with fewer than three fields the last one is tested. A field
// that is not a plain number, is empty or has a leading blank fails with 13.
TEST(HexText, IsThirdFieldZero)
{
    EXPECT_TRUE(datapoints::IsThirdFieldZero("1,2,0,5"));
    EXPECT_FALSE(datapoints::IsThirdFieldZero("1,2,1"));
    EXPECT_FALSE(datapoints::IsThirdFieldZero("1,2,15"));
    EXPECT_TRUE(datapoints::IsThirdFieldZero("0")); // no comma: the text itself
    EXPECT_TRUE(datapoints::IsThirdFieldZero("1,0")); // one comma: the second field
    for (const QString bad : { "1,2,x", "1,2,", "", "1,2, 0" })
        EXPECT_EQ(VbErrorNumber([&] { datapoints::IsThirdFieldZero(bad); }), 13)
            << bad.toStdString();
}

// Fields are counted from 1, and a field counts only when a delimiter follows it, so the
// unterminated "b" in "a\b" is never returned. An empty field stops the scan, so field 4 behind
// "\\" is empty too; field numbers below 1 and an empty delimiter give "".
TEST(HexText, GetDelimitedField)
{
    const struct
    {
        QString text;
        qint16 field;
        QString delimiter;
        QString out;
    } cases[] = {
        { "a\\bc\\\\d\\", 1, "\\", "a" },
        { "a\\bc\\\\d\\", 2, "\\", "bc" },
        { "a\\bc\\\\d\\", 3, "\\", "" }, // empty field ends the scan
        { "a\\bc\\\\d\\", 4, "\\", "" },
        { "a\\b", 1, "\\", "a" },
        { "a\\b", 2, "\\", "" }, // no terminating delimiter
        { "a\\b\\", 0, "\\", "" },
        { "a\\b\\", -1, "\\", "" },
        { "Text//12", 1, "//", "Text" },
        { "Text//12", 2, "//", "" },
        { "aXbx", 1, "x", "aXb" }, // case matters
        { "", 1, "\\", "" },
        { "a\\", 1, "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::GetDelimitedField(c.text, c.field, c.delimiter), c.out)
            << c.text.toStdString() << " field " << c.field;
}

TEST(HexText, GetDelimitedFieldGivesEmptyBeyond32767Characters)
{
    // Positions are 16-bit: the scan fails once the next start lies beyond 32767.
    const QString longField = QString(32765, u'a');
    // With 32765 characters the delimiter sits at position 32766 and field 2 would start at 32767,
    // so field 1 is found; one character more moves that start to 32768 and even field 1 comes
    // back empty. A long text after a short first field does no harm.
    EXPECT_EQ(datapoints::GetDelimitedField(longField + "\\b\\", 1, "\\"), longField);
    EXPECT_EQ(datapoints::GetDelimitedField(longField + "a\\b\\", 1, "\\"), "");
    EXPECT_EQ(datapoints::GetDelimitedField("a\\" + longField + "\\", 1, "\\"), "a");
}

// Each helper keeps only its low digits: PadNumber3 keeps the last three decimal digits (1234
// gives 234), ToHex2 the low 8 bits (300 = 0x12C gives 2C), ToHex4 the low 16 bits (-2 gives FFFE,
// 65536 gives 0000) and ToHex8 all 32 bits of the two's complement (INT32_MIN gives 80000000).
TEST(HexText, FixedWidthNumbers)
{
    const struct
    {
        QString got;
        QString want;
    } cases[] = {
        { datapoints::PadNumber3(5), "005" },
        { datapoints::PadNumber3(7), "007" },
        { datapoints::PadNumber3(123), "123" },
        { datapoints::PadNumber3(1234), "234" },
        { datapoints::ToHex2(300), "2C" },
        { datapoints::ToHex2(-1), "FF" },
        { datapoints::ToHex2(256), "00" },
        { datapoints::ToHex2(10), "0A" },
        { datapoints::ToHex4(-2), "FFFE" },
        { datapoints::ToHex4(-1), "FFFF" },
        { datapoints::ToHex4(65536), "0000" },
        { datapoints::ToHex4(0x12AB), "12AB" },
        { datapoints::ToHex8(255), "000000FF" },
        { datapoints::ToHex8(-1), "FFFFFFFF" },
        { datapoints::ToHex8(INT32_MIN), "80000000" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want);
}

// Only the digits 0-9 and upper-case A-F pass, and the empty text passes too; lower case, blanks,
// signs and non-ASCII characters fail.
TEST(HexText, IsHexString)
{
    for (const QString yes : { "0A9F", "", "0123456789ABCDEF" })
        EXPECT_TRUE(datapoints::IsHexString(yes)) << yes.toStdString();
    for (const QString no : { "0a", "G", "0A 9F", "0A-", "AF\xd9\xa3" })
        EXPECT_FALSE(datapoints::IsHexString(no)) << no.toStdString();
}

// HasBits18 needs both 0x10 and 0x08 set, so 18 and FF pass but 10 and 08 do not. HasNoBitsFF18 is
// true only when the value shares no bit with 0xFF18: 07 and 0 pass, while 0100 and FFE7 fail
// (FFE7 & FF18 = FF00). Leading zeros are allowed, as "00018" shows.
TEST(HexText, StatusBitTests)
{
    const struct
    {
        QString hex;
        bool bits18;
        bool noBitsFF18;
    } cases[] = {
        { "18", true, false },
        { "FF", true, false },
        { "10", false, false },
        { "07", false, true },
        { "0100", false, false },
        { "08", false, false },
        { "0", false, true },
        { "FFE7", false, false },
        { "00018", true, false },
        { "ff", true, false },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(datapoints::HasBits18(c.hex), c.bits18) << c.hex.toStdString();
        EXPECT_EQ(datapoints::HasNoBitsFF18(c.hex), c.noBitsFF18) << c.hex.toStdString();
    }
    // Unreadable text fails with 13; a value above 16 bits, such as 10000 (65536), fails with 6
    // even though "00018" of the same length is accepted.
    const struct
    {
        QString hex;
        int error;
    } failures[] = { { "", 13 }, { "G", 13 }, { "1 8", 13 }, { "10000", 6 }, { "FFFFFFFFF", 6 } };
    for (const auto &f : failures) {
        EXPECT_EQ(VbErrorNumber([&] { datapoints::HasBits18(f.hex); }), f.error)
            << f.hex.toStdString();
        EXPECT_EQ(VbErrorNumber([&] { datapoints::HasNoBitsFF18(f.hex); }), f.error)
            << f.hex.toStdString();
    }
}

} // namespace
