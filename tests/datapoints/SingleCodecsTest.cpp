/*
 * Tests conversion between single-precision floats and their IEEE 754 bit pattern as eight hex
 * digits, and the encoding of daily time ranges into a 96-bit quarter-hour mask. The float tests
 * check exact patterns, a round trip over every normal exponent, and the error numbers for text
 * that cannot convert. The time-range tests run under the German locale held by LocaleScope,
 * except one that switches to Finnish to test the time separator.
 */
#include "datapoints/SingleCodecs.h"

#include "CodecTestSupport.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Digits are upper case and the sign bit comes first; -0.0f is written as 00000000, so the sign of
// zero is lost.
TEST(SingleCodecs, SingleToHexGivesTheBitPattern)
{
    const struct
    {
        float value;
        QString hex;
    } cases[] = {
        { 1.0f, "3F800000" },
        { -2.5f, "C0200000" },
        { 65535.0f, "477FFF00" },
        { 0.1f, "3DCCCCCD" },
        { 0.0f, "00000000" },
        { -0.0f, "00000000" },
        { FLT_MIN, "00800000" },
        { FLT_MAX, "7F7FFFFF" },
        { -0.5f, "BF000000" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::SingleToHex(c.value), c.hex) << c.value;
}

TEST(SingleCodecs, HexToSingleReadsEitherCase)
{
    const struct
    {
        QString hex;
        float value;
    } cases[] = {
        { "3F800000", 1.0f },
        { "c0200000", -2.5f },
        { "477fff00", 65535.0f },
        { "3DCCCCCD", 0.1f },
        { "00000000", 0.0f },
        { "00800000", FLT_MIN },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::HexToSingle(c.hex), c.value) << c.hex.toStdString();
}

// Covers each normal exponent from -126 to 127 with both signs, comparing bit patterns so that
// every value must come back exactly.
TEST(SingleCodecs, HexToSingleReversesSingleToHex)
{
    for (int exponent = -126; exponent <= 127; ++exponent) {
        for (float mantissa : { 1.0f, 1.1f, 1.5f, 1.9999999f }) {
            for (float sign : { 1.0f, -1.0f }) {
                const float value = sign * std::ldexp(mantissa, exponent);
                const float back = datapoints::HexToSingle(datapoints::SingleToHex(value));
                EXPECT_EQ(std::bit_cast<quint32>(back), std::bit_cast<quint32>(value)) << value;
            }
        }
    }
}

// The infinity and NaN patterns fail with 6; text that is not exactly eight hex digits, or that
// carries a sign, fails with 13.
TEST(SingleCodecs, HexToSingleFailures)
{
    const struct
    {
        QString hex;
        int error;
    } cases[] = {
        { "7F800000", 6 },
        { "FF800000", 6 },
        { "7FC00000", 6 },
        { "7FFFFFFF", 6 },
        { "3F80000G", 13 },
        { "3F80", 13 },
        { "", 13 },
        { "-1000000", 13 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(VbErrorNumber([&] { datapoints::HexToSingle(c.hex); }), c.error)
            << c.hex.toStdString();
}

class EncodeZbTest : public ::testing::Test
{
protected:
    LocaleScope m_locale { kGerman };
};

// The 24 digits hold 96 bits, one per quarter hour from 00:00, most significant first, and a
// quarter starting at q is cleared when start <= q < end. So 08:10-09:00 leaves the 08:00 quarter
// set (digit 8 is 8 = 1000), and 08:00-09:14 also clears the 09:00 quarter (digit 9 is 7 = 0111).
// Overlapping ranges add up, and a range ending before its start clears nothing.
TEST_F(EncodeZbTest, MarksQuartersInsideRanges)
{
    const struct
    {
        QString ranges;
        QString mask;
    } cases[] = {
        { "", "FFFFFFFFFFFFFFFFFFFFFFFF" },
        { "08:00-09:00;", "FFFFFFFF0FFFFFFFFFFFFFFF" },
        { "8:00-9:00;", "FFFFFFFF0FFFFFFFFFFFFFFF" },
        { "08:00:30-09:00;", "FFFFFFFF0FFFFFFFFFFFFFFF" }, // seconds of a start are dropped
        { "08:00-09:14;", "FFFFFFFF07FFFFFFFFFFFFFF" },
        { "08:10-09:00;", "FFFFFFFF8FFFFFFFFFFFFFFF" },
        { "00:00-24:00;", "000000000000000000000000" },
        { "22:00-02:00;", "FFFFFFFFFFFFFFFFFFFFFFFF" }, // over midnight marks nothing
        { "00:00-00:05;", "7FFFFFFFFFFFFFFFFFFFFFFF" },
        { "08:00-09:00;08:30-10:00;", "FFFFFFFF00FFFFFFFFFFFFFF" },
        { "00:00-00:14;23:45-24:00;", "7FFFFFFFFFFFFFFFFFFFFFFE" },
        { "07:00-09:30;12:15-13:00;", "FFFFFFF003FF8FFFFFFFFFFF" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::EncodeZb(c.ranges), c.mask) << c.ranges.toStdString();
}

// Each range needs the form start-end; with no text after the last one. 24:00 is allowed only as
// an end and without seconds, and any unreadable range gives "" for the whole text.
TEST_F(EncodeZbTest, UnreadableRangesGiveEmptyText)
{
    for (const QString bad : {
             "08:00-09:00", // no semicolon
             "08:00 09:00;", // no dash
             "08:00-09:00; ", // trailing blank
             "08:00-09:00;x", //
             "24:00-24:00;", // a start of 24:00
             "08:00-09:00:30;", // an end with seconds
             "aa-09:00;", //
             "08:00-25:00;", //
             "08:00-;", //
             "-09:00;", //
             "08:00-24:00:00;", //
         })
        EXPECT_EQ(datapoints::EncodeZb(bad), "") << bad.toStdString();
}

// Both the locale's separator and ":" are accepted, even mixed within one range.
TEST(EncodeZbLocale, TimesFollowTheLocaleSeparator)
{
    const LocaleScope finnish(QLocale(QLocale::Finnish, QLocale::Finland));
    EXPECT_EQ(datapoints::EncodeZb("8.00-9.00;"), "FFFFFFFF0FFFFFFFFFFFFFFF");
    EXPECT_EQ(datapoints::EncodeZb("00.00-24:00;"), "000000000000000000000000");
    // Files write hours and minutes with ":" whatever the locale.
    EXPECT_EQ(datapoints::EncodeZb("08:00-09:00;"), "FFFFFFFF0FFFFFFFFFFFFFFF");
}

// ReadZbRanges keeps a range that crosses midnight as read, stores 24:00 as minute 1439 and drops
// the seconds of a start; ZbRangesToHex of these two ranges clears only hours 06 to 23. On failure
// it returns no value and sets bad to the first unreadable range with its semicolon, or to the
// trailing text.
TEST_F(EncodeZbTest, RangesInMinutesForChecks)
{
    QString bad;
    const auto ranges = datapoints::ReadZbRanges("22:00-02:00;06:00:30-24:00;", &bad);
    ASSERT_TRUE(ranges);
    ASSERT_EQ(ranges->size(), 2);
    EXPECT_EQ(ranges->at(0).start, 22 * 60);
    EXPECT_EQ(ranges->at(0).end, 2 * 60);
    EXPECT_EQ(ranges->at(0).text, "22:00-02:00;");
    EXPECT_EQ(ranges->at(1).start, 6 * 60);
    EXPECT_EQ(ranges->at(1).end, 24 * 60 - 1);
    EXPECT_EQ(datapoints::ZbRangesToHex(*ranges), "FFFFFF000000000000000000");
    EXPECT_FALSE(datapoints::ReadZbRanges("06:00-07:00;07:00-0800;", &bad));
    EXPECT_EQ(bad, "07:00-0800;");
    EXPECT_FALSE(datapoints::ReadZbRanges("06:00-07:00;x", &bad));
    EXPECT_EQ(bad, "x");
}

} // namespace
