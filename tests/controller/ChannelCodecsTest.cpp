// The controller channel page's conversions of the shared inputs and of the state answer.
#include "controller/ChannelCodecs.h"

#include "core/BaseRes.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace controller;

namespace {

// Pins the locale to C so that decimals use a point, and sets the invalid text to a known word.
// Both are restored afterwards so that later tests see their usual values.
class ChannelCodecsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        m_saved = core::gInvalidText();
        core::gInvalidText() = QStringLiteral("Invalid");
    }
    void TearDown() override
    {
        core::gInvalidText() = m_saved;
        QLocale::setDefault(QLocale::system());
    }
    QString m_saved;
};

TEST_F(ChannelCodecsTest, SpinPositionsAndTextsByTag)
{
    // Each case must convert both ways. The step sizes follow from the numbers: terminal load
    // 0.005 (-32768 gives -163.84), lux 0.002 (65534 gives 131.068), elevation and azimuth 0.02
    // (18000 gives 360). The invalid positions are -1, 32767 and 18001 for their tags.
    const struct
    {
        qint16 tag;
        qint32 position;
        const char *text;
    } cases[] = {
        { controller::TagWind0, 0, "0" },
        { controller::TagWind1, 200, "200" },
        { controller::TagWind0, -1, "Invalid" },
        { controller::TagOcc0, 0, "OCCUPIED" },
        { controller::TagOcc1, 3, "STANDBY" },
        { controller::TagOcc0, -1, "Invalid" },
        { controller::TagTermLoad0, -32768, "-163.84" },
        { controller::TagTermLoad1, 32766, "163.83" },
        { controller::TagTermLoad0, 32767, "Invalid" },
        { controller::TagLux0, 65534, "131.068" },
        { controller::TagLux1, 1, "0.002" },
        { controller::TagLux0, -1, "Invalid" },
        { controller::TagElev0, -17999, "-359.98" },
        { controller::TagAzi1, 18000, "360" },
        { controller::TagElev1, 18001, "Invalid" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(controller::ChannelSpinToText(c.tag, c.position, core::gInvalidText()), c.text)
            << c.tag << " " << c.position;
        EXPECT_EQ(controller::ChannelTextToSpin(c.tag, QLatin1String(c.text), core::gInvalidText()),
            c.position)
            << c.tag << " " << c.text;
    }
    // An occupancy of 4 has no name and shows as its number, while an unknown tag gives an empty
    // text.
    EXPECT_EQ(controller::ChannelSpinToText(controller::TagOcc0, 4, core::gInvalidText()), "4");
    EXPECT_EQ(controller::ChannelSpinToText(99, 4, core::gInvalidText()), "");
}

TEST_F(ChannelCodecsTest, TypedTextsOutsideTheRangesAreRefused)
{
    // A refused text gives a per-tag marker: -2 for wind, occupancy and lux, 32768 for the
    // terminal load, and 18002 for elevation and azimuth. 199.6 rounds to 200 and is kept, while
    // 200.4 is refused. 0.01 and 0.03 are half steps of 0.02 and give 0 and 2.
    const struct
    {
        qint16 tag;
        const char *text;
        qint32 position;
    } cases[] = {
        { controller::TagWind0, "199.6", 200 },
        { controller::TagWind0, "200.4", -2 },
        { controller::TagWind0, "201", -2 },
        { controller::TagWind0, "x", -2 },
        { controller::TagOcc0, "occupied", -2 },
        { controller::TagTermLoad0, "163.84", 32768 },
        { controller::TagTermLoad0, "abc", 32768 },
        { controller::TagLux0, "131.08", -2 },
        { controller::TagLux0, "-0.1", -2 },
        { controller::TagElev0, "-360", 18002 },
        { controller::TagAzi0, "x", 18002 },
        { controller::TagAzi0, "0.01", 0 },
        { controller::TagAzi0, "0.03", 2 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(controller::ChannelTextToSpin(c.tag, QLatin1String(c.text), core::gInvalidText()),
            c.position)
            << c.tag << " " << c.text;
}

TEST_F(ChannelCodecsTest, WindWrittenBackUneditedKeepsItsTenths)
{
    // Wind is stored in tenths, so 007D is 125 and shows as 12. Writing position 12 over that read
    // keeps 007D, whatever the case of its digits. Position 13 becomes 130 = 0082, and with
    // nothing read, 12 becomes 120 = 0078. -1 writes FFFF, and 201 is refused with an empty text.
    EXPECT_EQ(controller::EncodeWind(12, "007D"), "007D");
    EXPECT_EQ(controller::EncodeWind(12, "007d"), "007D");
    EXPECT_EQ(controller::EncodeWind(13, "007D"), "0082");
    EXPECT_EQ(controller::EncodeWind(12, ""), "0078");
    EXPECT_EQ(controller::EncodeWind(-1, "007D"), "FFFF");
    EXPECT_EQ(controller::EncodeWind(0, "FFFF"), "0000");
    EXPECT_EQ(controller::EncodeWind(201, ""), "");
}

TEST_F(ChannelCodecsTest, SharedInputEncoders)
{
    // Occupancy outside 0-3 writes FF, the same as -1. Terminal load positions pass through as
    // signed 16-bit values.
    EXPECT_EQ(controller::EncodeOccupancy(-1), "FF");
    EXPECT_EQ(controller::EncodeOccupancy(2), "02");
    EXPECT_EQ(controller::EncodeOccupancy(4), "FF");
    EXPECT_EQ(controller::EncodeTerminalLoad(-1), "FFFF");
    EXPECT_EQ(controller::EncodeTerminalLoad(-32768), "8000");
    EXPECT_EQ(controller::EncodeTerminalLoad(32767), "7FFF");
    // 1 / 0.002 = 500 = 01F4, 45 / 0.02 = 2250 = 08CA and -90 / 0.02 = -4500 = EE6C. The invalid
    // text writes FFFF, 7FFF, 7FFF.
    EXPECT_EQ(controller::EncodeLuxAstro("1", "45", "-90"), "01F408CAEE6C");
    EXPECT_EQ(controller::EncodeLuxAstro("Invalid", "Invalid", "Invalid"), "FFFF7FFF7FFF");
    EXPECT_EQ(
        controller::EncodeLuxAstro("131.07", "0", "0"), "FFFF00000000"); // the invalid code itself
    // Not a number and not the invalid text: a conversion error, not 0 klx.
    EXPECT_EQ(controller::EncodeLuxAstro("bright", "0", "0"), "");
    EXPECT_EQ(controller::EncodeLuxAstro("1", "-360", "0"), "");
}

TEST_F(ChannelCodecsTest, ScenesConvertOrGiveAConversionError)
{
    // The word sets the first byte (SC_RECALL 00, SC_LEARN 01, SC_NUL FF, in any letter case) and
    // the number from 0 to 255 sets the second. Anything else gives no value.
    EXPECT_EQ(controller::EncodeScene("sc_nul 3"), "FF03");
    EXPECT_EQ(controller::EncodeScene("SC_LEARN 7"), "0107");
    EXPECT_EQ(controller::EncodeScene("SC_RECALL 255"), "00FF");
    EXPECT_EQ(controller::EncodeScene("SCENE 3"), std::nullopt);
    EXPECT_EQ(controller::EncodeScene("SC_RECALL 256"),
        std::nullopt); // out of range: no throw to the channel
    EXPECT_EQ(controller::EncodeScene("SC_RECALL x"), std::nullopt);
    // SceneTail takes the number after the space, whatever word comes before it. A text without
    // both parts gives none.
    EXPECT_EQ(controller::SceneTail("SC_LEARN 7"), 7);
    EXPECT_EQ(controller::SceneTail("5 3"), 3);
    EXPECT_EQ(controller::SceneTail("123"), std::nullopt);
    EXPECT_EQ(controller::SceneTail("SC_NUL"), std::nullopt);
}

} // namespace
