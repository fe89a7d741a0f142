/*
 * Tests the codecs between the text shown for a data point and its hex encoding: scaled numbers,
 * records holding a brightness and two angles, settings with function, value and rotation, scenes
 * and occupancy names. Encoders return "" (or no value) for text they cannot convert, while
 * decoders of unreadable hex raise error 13 through VbErrorNumber. The fixture runs in the English
 * locale with LanguageTextsScope, and the last test switches to German to check the decimal comma.
 */
#include "datapoints/ValueCodecs.h"

#include "CodecTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct TextCase
{
    QString in;
    QString out;
};

struct ErrorCase
{
    QString in;
    int error;
};

class ValueCodecs : public ::testing::Test
{
protected:
    LocaleScope m_locale { kEnglish };
    LanguageTextsScope m_texts;
};

// Rounding to a whole number, half to even, happens before scaling by 10. 12.6 gives 13 and then
// 130 (0082), 12.5 gives 12 (0078), and 13.5 gives 14 (008C); 200.4 rounds to 200 and stays in
// range.
TEST_F(ValueCodecs, EncodeTenthsRoundsHalfToEven)
{
    const TextCase cases[] = {
        { "0", "0000" },
        { "200", "07D0" },
        { "12.6", "0082" },
        { "12.5", "0078" },
        { "13.5", "008C" },
        { "200.4", "07D0" },
        { "-0.4", "0000" },
        { "Invalid", "FFFF" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::EncodeTenths(c.in), c.out) << c.in.toStdString();
}

// Values up to 2009 are divided by 10 without remainder (07D9 = 2009 gives 200), while from 2010
// on the raw number is shown. Only upper-case FFFF is taken as Invalid; ffff decodes to 65535.
TEST_F(ValueCodecs, DecodeTenths)
{
    const TextCase cases[] = {
        { "07D0", "200" },
        { "07D9", "200" },
        { "07DA", "2010" },
        { "0005", "0" },
        { "0BB8", "3000" },
        { "FFFF", "Invalid" },
        { "ffff", "65535" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::DecodeTenths(c.in), c.out) << c.in.toStdString();
    for (const QString bad : { "", "00G0", "-001" })
        EXPECT_EQ(VbErrorNumber([&] { datapoints::DecodeTenths(bad); }), 13) << bad.toStdString();
}

// The value is divided by 0.002, so 131.07 gives 65535 (FFFF), the same hex as Invalid, and 100
// gives 50000 (C350); -0 is accepted as zero.
TEST_F(ValueCodecs, EncodeBrightnessInSinglePrecision)
{
    const TextCase cases[] = {
        { "131.07", "FFFF" },
        { "0.002", "0001" },
        { "0", "0000" },
        { "100", "C350" },
        { "-0", "0000" },
        { "Invalid", "FFFF" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::EncodeBrightness(c.in), c.out) << c.in.toStdString();
}

// The value is multiplied by 50 and written as signed 16 bits: -359.98 gives -17999 (B9B1), 360
// gives 18000 (4650) and -1 gives -50 (FFCE).
TEST_F(ValueCodecs, EncodeAngleAsSigned16Bits)
{
    const TextCase cases[] = {
        { "-359.98", "B9B1" },
        { "360", "4650" },
        { "-1", "FFCE" },
        { "0.02", "0001" },
        { "0", "0000" },
        { "Invalid", "7FFF" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::EncodeAngle(c.in), c.out) << c.in.toStdString();
}

// An encoder gives "" (nothing is written) for text that is neither the invalid text nor a number
// in its range, never a silent 0000.
TEST_F(ValueCodecs, EncodersRefuseTextTheyCannotConvert)
{
    // Ranges are checked on the converted value: EncodeTenths refuses 200.6 and -0.6 because they
    // round to 201 and -1, EncodeBrightness refuses every negative value except -0, even -0.001,
    // and EncodeAngle refuses -360. The invalid text must match exactly, so lower case or a
    // trailing blank is refused, as are inf and nan.
    const struct
    {
        QString (*encode)(const QString &);
        const char *name;
        QStringList refused;
    } encoders[] = {
        { datapoints::EncodeTenths, "EncodeTenths", { "201", "-1", "-0.6", "200.6", "1e300" } },
        { datapoints::EncodeBrightness, "EncodeBrightness",
            { "131.08", "-0.5", "-0.001", "1e300" } },
        { datapoints::EncodeAngle, "EncodeAngle", { "-360", "360.01", "-1000", "1e300" } },
    };
    const QStringList neverNumbers = { "", "abc", "invalid", "Invalid ", "12abc", "inf", "nan" };
    for (const auto &e : encoders) {
        for (const QString &text : e.refused + neverNumbers)
            EXPECT_EQ(e.encode(text), "") << e.name << " " << text.toStdString();
    }
}

// The first four of exactly twelve digits are read and multiplied by 0.002 (FFFE gives 131.068).
// The other eight digits are not checked, so ZZZZZZZZ is accepted. FFFF in either case, and any
// other length, gives Invalid; a non-hex first field fails with 13.
TEST_F(ValueCodecs, DecodeRecordBrightness)
{
    const TextCase cases[] = {
        { "FFFE00000000", "131.068" },
        { "000100000000", "0.002" },
        { "0000FFFFFFFF", "0" },
        { "C350ZZZZZZZZ", "100" },
        { "FFFF00000000", "Invalid" },
        { "ffff00000000", "Invalid" },
        { "FFFE0000000", "Invalid" },
        { "FFFE000000000", "Invalid" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::DecodeRecordBrightness(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(VbErrorNumber([] { datapoints::DecodeRecordBrightness("G00000000000"); }), 13);
}

// Angle1 reads digits 5 to 8 and Angle2 digits 9 to 12, as signed 16 bits times 0.02. Values from
// -17999 to 18000 are shown as angles, and outside that range the unsigned raw number is shown, so
// B9B0 gives 47536 and 4651 gives 18001. 7FFF means Invalid in either case.
TEST_F(ValueCodecs, DecodeRecordAngles)
{
    const TextCase first[] = {
        { "0000B9B10000", "-359.98" },
        { "0000B9B00000", "47536" },
        { "00004650FFFF", "360" },
        { "00004651FFFF", "18001" },
        { "0000FFCE0000", "-1" },
        { "000000010000", "0.02" },
        { "00007fff0000", "Invalid" },
        { "0000B9B1000", "Invalid" },
        { "0000B9B100000", "Invalid" },
    };
    for (const auto &c : first)
        EXPECT_EQ(datapoints::DecodeRecordAngle1(c.in), c.out) << c.in.toStdString();
    const TextCase second[] = {
        { "00000000FFCE", "-1" },
        { "0000FFCE4650", "360" },
        { "FFFF7FFF7FFF", "Invalid" },
        { "00000000b9b1", "-359.98" },
    };
    for (const auto &c : second)
        EXPECT_EQ(datapoints::DecodeRecordAngle2(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(VbErrorNumber([] { datapoints::DecodeRecordAngle1("0000ZZZZ0000"); }), 13);
    EXPECT_EQ(VbErrorNumber([] { datapoints::DecodeRecordAngle2("00000000-001"); }), 13);
}

// ClampAngleToHex pulls values into -17999 to 18000 but keeps 32767 as 7FFF; AngleToHexOrInvalid
// writes 7FFF for anything outside that range, -18000 included.
TEST_F(ValueCodecs, RawAngleLimits)
{
    const struct
    {
        qint32 raw;
        QString clamped;
        QString orInvalid;
    } cases[] = {
        { -20000, "B9B1", "7FFF" },
        { -18000, "B9B1", "7FFF" },
        { -17999, "B9B1", "B9B1" },
        { 18000, "4650", "4650" },
        { 18001, "4650", "7FFF" },
        { 20000, "4650", "7FFF" },
        { 32767, "7FFF", "7FFF" },
        { 0, "0000", "0000" },
        { -50, "FFCE", "FFCE" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(datapoints::ClampAngleToHex(c.raw), c.clamped) << c.raw;
        EXPECT_EQ(datapoints::AngleToHexOrInvalid(c.raw), c.orInvalid) << c.raw;
    }
}

// Byte 1 is the function, byte 2 the value in halves (C8 = 200 gives 100.0), and the last 16 bits
// the signed rotation in steps of 0.02 (FFCE = -50 gives -1.00, 8000 gives -655.36). Codes beyond
// 5, such as 06 and 0A, are shown as SET_NUL, and text that is not eight hex digits fails with 13.
TEST_F(ValueCodecs, MapHexToSNVTsetting)
{
    const TextCase cases[] = {
        { "03C80000", "SET_UP 100.0 0.00" },
        { "FFFF7FFF", "SET_NUL 127.5 655.34" },
        { "05C8FFCE", "SET_STATE 100.0 -1.00" },
        { "0A0000FF", "SET_NUL 0.0 5.10" },
        { "06000000", "SET_NUL 0.0 0.00" },
        { "00018000", "SET_OFF 0.5 -655.36" },
        { "04c8b9b1", "SET_STOP 100.0 -359.98" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::MapHexToSNVTsetting(c.in), c.out) << c.in.toStdString();
    for (const QString bad : { "", "03C8", "XX000000", "03C8000G" })
        EXPECT_EQ(VbErrorNumber([&] { datapoints::MapHexToSNVTsetting(bad); }), 13)
            << bad.toStdString();
}

// 255 is Invalid; codes with no name are given as their number, negative ones included.
TEST_F(ValueCodecs, GetSettingFunctionName)
{
    const struct
    {
        qint16 code;
        QString name;
    } cases[] = { { 0, "SET_OFF" }, { 1, "SET_ON" }, { 2, "SET_DOWN" }, { 3, "SET_UP" },
        { 4, "SET_STOP" }, { 5, "SET_STATE" }, { 255, "Invalid" }, { 6, "6" }, { -1, "-1" } };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::GetSettingFunctionName(c.code), c.name) << c.code;
}

// The function name is matched ignoring case, and the separator is the character right after it,
// which must appear again before the rotation. The value is doubled: 201 is clamped to 200 and
// negatives go to 0, while 255 is kept. The rotation is divided by 0.02 and must fit in signed 16
// bits, so 655.34 gives 7FFF and 655.4 is refused.
TEST_F(ValueCodecs, MapSNVTsettingToHex)
{
    const TextCase cases[] = {
        { "SET_UP 100.0 0.00", "03C80000" },
        { "set_down 50 -1", "0264FFCE" },
        { "SET_ON 100.5 0", "01C80000" }, // 201 clamped to 200
        { "SET_ON 127.5 0", "01FF0000" }, // 255 stays
        { "SET_ON -3 0", "01000000" },
        { "SET_NUL 0 0", "FF000000" },
        { "SET_STATE/50/1", "05640032" },
        { "SET_ONx50X0", "01640000" }, // the separator is matched ignoring case
        { "SET_ON 0 655.34", "01007FFF" },
        { "SET_ON 50", "" }, // no second separator
        { "SET_ON x 0", "" },
        { "SET_ON 0 655.4", "" }, // rotation beyond 16 bits
        { "SET_ON 1e39 0", "" }, // beyond single precision
        { "SET_ON", "" },
        { "SET_MAX 1 2", "" },
        { "", "" },
    };
    // "" in the table: the text does not convert.
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::MapSNVTsettingToHex(c.in),
            c.out.isEmpty() ? std::nullopt : std::optional<QString>(c.out))
            << c.in.toStdString();
}

// Decoding and re-encoding these five settings gives back the same hex, including SET_NUL with FF
// and the extreme rotation 7FFF.
TEST_F(ValueCodecs, SNVTsettingRoundTrip)
{
    for (const QString hex : { "03C80000", "05C8FFCE", "0064B9B1", "04014650", "FFFF7FFF" })
        EXPECT_EQ(datapoints::MapSNVTsettingToHex(datapoints::MapHexToSNVTsetting(hex)),
            std::optional<QString>(hex))
            << hex.toStdString();
}

// The number is rounded half to even, so SC_LEARN 2.5 gives 02, while 255.5 rounds to 256 and
// fails with 6. An unknown name gives "", and a missing or non-numeric number fails with 13; any
// separator is accepted, as SC_RECALL:7 shows. When decoding, only 00, 01 and upper-case FF get
// names, and other codes, ff included, are shown as numbers.
TEST_F(ValueCodecs, Scenes)
{
    const TextCase toHex[] = {
        { "SC_NUL 3", "FF03" },
        { "sc_recall 12", "000C" },
        { "SC_LEARN 255", "01FF" },
        { "SC_LEARN 2.5", "0102" },
        { "Scene 1", "" },
        { "", "" },
    };
    for (const auto &c : toHex)
        EXPECT_EQ(datapoints::MapSNVTsceneToHex(c.in), c.out) << c.in.toStdString();
    const ErrorCase failures[] = {
        { "SC_LEARN 256", 6 },
        { "SC_LEARN -1", 6 },
        { "SC_LEARN 255.5", 6 },
        { "SC_LEARN x", 13 },
        { "SC_LEARN", 13 },
    };
    for (const auto &f : failures)
        EXPECT_EQ(VbErrorNumber([&] { datapoints::MapSNVTsceneToHex(f.in); }), f.error)
            << f.in.toStdString();

    for (const QString valid : { "SC_LEARN 255", "sc_nul 0", "SC_RECALL 2.4", "SC_RECALL:7" })
        EXPECT_TRUE(datapoints::IsValidSceneText(valid)) << valid.toStdString();
    for (const QString invalid :
        { "SC_LEARN 256", "SC_LEARN", "SC_LEARN ", "SC_LEARN -1", "Scene 1", "" })
        EXPECT_FALSE(datapoints::IsValidSceneText(invalid)) << invalid.toStdString();

    const TextCase fromHex[] = {
        { "0107", "SC_LEARN 7" },
        { "02FF", "2 255" },
        { "0000", "SC_RECALL 0" },
        { "FF10", "SC_NUL 16" },
        { "ff10", "255 16" },
    };
    for (const auto &c : fromHex)
        EXPECT_EQ(datapoints::MapHexToSNVTscene(c.in), c.out) << c.in.toStdString();
    for (const QString bad : { "", "GG01", "01GG" })
        EXPECT_EQ(VbErrorNumber([&] { datapoints::MapHexToSNVTscene(bad); }), 13)
            << bad.toStdString();
}

// Unknown codes are shown as their number and 255 as Invalid. The reverse lookup is case-sensitive
// and gives -1 for Invalid and -2 for any other text, the empty text included.
TEST_F(ValueCodecs, Occupancy)
{
    const struct
    {
        qint16 code;
        QString name;
    } cases[] = { { 0, "OCCUPIED" }, { 1, "UNOCCUPIED" }, { 2, "BYPASS" }, { 3, "STANDBY" } };
    for (const auto &c : cases) {
        EXPECT_EQ(datapoints::GetOccupancyName(c.code), c.name);
        EXPECT_EQ(datapoints::GetOccupancyCode(c.name), c.code);
    }
    EXPECT_EQ(datapoints::GetOccupancyName(255), "Invalid");
    EXPECT_EQ(datapoints::GetOccupancyName(4), "4");
    EXPECT_EQ(datapoints::GetOccupancyCode("Invalid"), -1);
    EXPECT_EQ(datapoints::GetOccupancyCode("occupied"), -2);
    EXPECT_EQ(datapoints::GetOccupancyCode(""), -2);
}

// Numbers are read and written with the user's decimal separator.
TEST_F(ValueCodecs, GermanDecimalComma)
{
    // This locale replaces the fixture's English one for the test, so encoders take only the comma
    // and refuse the dot forms, and decoders write commas.
    const LocaleScope german(kGerman);
    const TextCase encoded[] = {
        { datapoints::EncodeTenths("12,6"), "0082" },
        { datapoints::EncodeBrightness("131,07"), "FFFF" },
        { datapoints::EncodeBrightness("0,002"), "0001" },
        { datapoints::EncodeAngle("-359,98"), "B9B1" },
        { datapoints::MapSNVTsettingToHex("SET_ON 100,5 -1,00").value_or("none"), "01C8FFCE" },
        // The English form is no number here: it is refused, not misread.
        { datapoints::EncodeBrightness("131.07"), "" },
        { datapoints::EncodeAngle("0.02"), "" },
    };
    for (const auto &c : encoded)
        EXPECT_EQ(c.in, c.out);
    EXPECT_TRUE(datapoints::IsValidSceneText("SC_LEARN 2,4"));
    EXPECT_EQ(datapoints::DecodeRecordBrightness("FFFE00000000"), "131,068");
    EXPECT_EQ(datapoints::DecodeRecordAngle1("0000B9B10000"), "-359,98");
    EXPECT_EQ(datapoints::MapHexToSNVTsetting("0A0000FF"), "SET_NUL 0,0 5,10");
    // Whole numbers never get group separators.
    EXPECT_EQ(datapoints::DecodeTenths("ffff"), "65535");
    EXPECT_EQ(datapoints::DecodeRecordAngle1("0000B9B00000"), "47536");
}

} // namespace
