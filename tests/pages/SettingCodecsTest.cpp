// The SNVT_setting trio's conversions: positions, texts and the 8-digit value.
#include "pages/SettingCodecs.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace pages;

namespace {

// Marker text used both to show and to recognise invalid values; every "Invalid" in the tables
// below relies on it.
const QString kInvalid = QStringLiteral("Invalid");

class SettingCodecsTest : public ::testing::Test
{
protected:
    // Fixes '.' as the decimal separator for each test; the German test changes it again inside
    // its own body.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// Each row must convert both ways: Setting counts half-percent steps (101 → "50.5"), Rotation
// counts hundredths of a degree (-625 → "-12.5"), and -1, or 18001 for Rotation, round-trips
// through "Invalid".
TEST_F(SettingCodecsTest, PositionsAndTextsMeetBothWays)
{
    const struct
    {
        pages::SettingField field;
        qint32 position;
        const char *text;
    } cases[] = {
        { pages::SettingField::Function, 0, "SET_OFF" },
        { pages::SettingField::Function, 5, "SET_STATE" },
        { pages::SettingField::Function, -1, "Invalid" },
        { pages::SettingField::Setting, 0, "0" },
        { pages::SettingField::Setting, 101, "50.5" },
        { pages::SettingField::Setting, 200, "100" },
        { pages::SettingField::Setting, -1, "Invalid" },
        { pages::SettingField::Rotation, -17999, "-359.98" },
        { pages::SettingField::Rotation, 18000, "360" },
        { pages::SettingField::Rotation, -625, "-12.5" },
        { pages::SettingField::Rotation, 18001, "Invalid" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(pages::SettingPositionToText(c.field, c.position, kInvalid), c.text)
            << c.position;
        EXPECT_EQ(
            pages::SettingTextToPosition(c.field, QLatin1String(c.text), kInvalid), c.position)
            << c.text;
    }
}

TEST_F(SettingCodecsTest, TextsThatDoNotConvertAreRefused)
{
    const struct
    {
        pages::SettingField field;
        const char *text;
        qint32 position;
    } cases[] = {
        { pages::SettingField::Function, "SET_NUL", -1 },
        { pages::SettingField::Function, "set_up", -2 }, // exact names only
        { pages::SettingField::Function, "3", -2 },
        { pages::SettingField::Setting, "100.5", -2 },
        { pages::SettingField::Setting, "-0.5", -2 },
        { pages::SettingField::Setting, "x", -2 },
        { pages::SettingField::Setting, "0.25", 0 }, // half to even
        { pages::SettingField::Setting, "0.75", 2 },
        { pages::SettingField::Rotation, "360.02", 18002 },
        { pages::SettingField::Rotation, "-360", 18002 },
        { pages::SettingField::Rotation, "", 18002 },
        { pages::SettingField::Rotation, "126", 6300 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            pages::SettingTextToPosition(c.field, QLatin1String(c.text), kInvalid), c.position)
            << c.text;
}

// Decodes eight hex digits into a function byte, a setting byte and a signed 16-bit rotation:
// 0xB9B1 is 47537 − 65536 = −17999 → "-359.98" and 0x4650 is 18000 → "360". 0xFF and 0x7FFF show
// as "Invalid" yet keep valid true, while out-of-range codes such as setting 0xC9 = 201 clear
// valid and show as numbers unless strict is set.
TEST_F(SettingCodecsTest, DecodeShowsOutOfRangeCodesAsNumbersOrStrictlyInvalid)
{
    const struct
    {
        const char *hex;
        bool strict;
        const char *function, *setting, *rotation;
        bool valid;
    } cases[] = {
        { "03FF7FFF", false, "SET_UP", "Invalid", "Invalid", true },
        { "01C80000", false, "SET_ON", "100", "0", true },
        { "00C90000", false, "SET_OFF", "201", "0", false },
        { "00C90000", true, "SET_OFF", "Invalid", "0", false },
        { "0000B9B1", false, "SET_OFF", "0", "-359.98", true },
        { "00004650", false, "SET_OFF", "0", "360", true },
        { "00004651", false, "SET_OFF", "0", "18001", false },
        { "00004651", true, "SET_OFF", "0", "Invalid", false },
        { "06000000", false, "6", "0", "0", false },
        { "FF000000", false, "Invalid", "0", "0", true },
    };
    for (const auto &c : cases) {
        const auto t = pages::DecodeSetting(QLatin1String(c.hex), c.strict, kInvalid);
        ASSERT_TRUE(t) << c.hex;
        EXPECT_EQ(t->function, c.function) << c.hex;
        EXPECT_EQ(t->setting, c.setting) << c.hex;
        EXPECT_EQ(t->rotation, c.rotation) << c.hex;
        EXPECT_EQ(t->valid, c.valid) << c.hex;
    }
    // Empty input, six or ten digits and non-hex characters all yield no result.
    for (const char *bad : { "", "03FF7F", "03FF7FFF00", "0XFF7FFF", "03FF-7FF" })
        EXPECT_FALSE(pages::DecodeSetting(QLatin1String(bad), false, kInvalid)) << bad;
}

// Invalid positions become 0xFF or 0x7FFF (setting 201 → FF, rotation 18002 → 7FFF), and negative
// rotations wrap as two's complement: −6300 → 65536 − 6300 = 59236 = 0xE764.
TEST_F(SettingCodecsTest, EncodeGivesTheInvalidCodesForInvalidPositions)
{
    EXPECT_EQ(pages::EncodeSetting(2, -1, 18001), "02FF7FFF");
    EXPECT_EQ(pages::EncodeSetting(5, -1, 6300), "05FF189C");
    EXPECT_EQ(pages::EncodeSetting(5, -1, -6300), "05FFE764");
    EXPECT_EQ(pages::EncodeSetting(0, 200, -17999), "00C8B9B1");
    EXPECT_EQ(pages::EncodeSetting(-1, 201, 18002), "FFFF7FFF");
}

// Under German rules "50,5" and "-12,5" use a comma in both directions.
TEST_F(SettingCodecsTest, NumbersFollowTheUsersDecimalSeparator)
{
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(pages::SettingPositionToText(pages::SettingField::Setting, 101, kInvalid), "50,5");
    EXPECT_EQ(pages::SettingTextToPosition(pages::SettingField::Rotation, "-12,5", kInvalid), -625);
}

} // namespace
