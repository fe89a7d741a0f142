// The controller channel page's conversions of the shared inputs and of the state answer.
#include "controller/ChannelCodecs.h"

#include "core/BaseRes.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace controller;

namespace {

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
    const struct
    {
        qint16 tag;
        qint32 position;
        const char *text;
    } cases[] = {
        { TagWind0, 0, "0" },
        { TagWind1, 200, "200" },
        { TagWind0, -1, "Invalid" },
        { TagOcc0, 0, "OCCUPIED" },
        { TagOcc1, 3, "STANDBY" },
        { TagOcc0, -1, "Invalid" },
        { TagTermLoad0, -32768, "-163.84" },
        { TagTermLoad1, 32766, "163.83" },
        { TagTermLoad0, 32767, "Invalid" },
        { TagLux0, 65534, "131.068" },
        { TagLux1, 1, "0.002" },
        { TagLux0, -1, "Invalid" },
        { TagElev0, -17999, "-359.98" },
        { TagAzi1, 18000, "360" },
        { TagElev1, 18001, "Invalid" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ChannelSpinToText(c.tag, c.position, core::gInvalidText()), c.text)
            << c.tag << " " << c.position;
        EXPECT_EQ(ChannelTextToSpin(c.tag, QLatin1String(c.text), core::gInvalidText()), c.position)
            << c.tag << " " << c.text;
    }
    EXPECT_EQ(ChannelSpinToText(TagOcc0, 4, core::gInvalidText()), "4");
    EXPECT_EQ(ChannelSpinToText(99, 4, core::gInvalidText()), "");
}

TEST_F(ChannelCodecsTest, TypedTextsOutsideTheRangesAreRefused)
{
    const struct
    {
        qint16 tag;
        const char *text;
        qint32 position;
    } cases[] = {
        { TagWind0, "199.6", 200 },
        { TagWind0, "200.4", -2 },
        { TagWind0, "201", -2 },
        { TagWind0, "x", -2 },
        { TagOcc0, "occupied", -2 },
        { TagTermLoad0, "163.84", 32768 },
        { TagTermLoad0, "abc", 32768 },
        { TagLux0, "131.08", -2 },
        { TagLux0, "-0.1", -2 },
        { TagElev0, "-360", 18002 },
        { TagAzi0, "x", 18002 },
        { TagAzi0, "0.01", 0 },
        { TagAzi0, "0.03", 2 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChannelTextToSpin(c.tag, QLatin1String(c.text), core::gInvalidText()), c.position)
            << c.tag << " " << c.text;
}

TEST_F(ChannelCodecsTest, WindWrittenBackUneditedKeepsItsTenths)
{
    EXPECT_EQ(EncodeWind(12, "007D"), "007D");
    EXPECT_EQ(EncodeWind(12, "007d"), "007D");
    EXPECT_EQ(EncodeWind(13, "007D"), "0082");
    EXPECT_EQ(EncodeWind(12, ""), "0078");
    EXPECT_EQ(EncodeWind(-1, "007D"), "FFFF");
    EXPECT_EQ(EncodeWind(0, "FFFF"), "0000");
    EXPECT_EQ(EncodeWind(201, ""), "");
}

TEST_F(ChannelCodecsTest, SharedInputEncoders)
{
    EXPECT_EQ(EncodeOccupancy(-1), "FF");
    EXPECT_EQ(EncodeOccupancy(2), "02");
    EXPECT_EQ(EncodeOccupancy(4), "FF");
    EXPECT_EQ(EncodeTerminalLoad(-1), "FFFF");
    EXPECT_EQ(EncodeTerminalLoad(-32768), "8000");
    EXPECT_EQ(EncodeTerminalLoad(32767), "7FFF");
    EXPECT_EQ(EncodeLuxAstro("1", "45", "-90"), "01F408CAEE6C");
    EXPECT_EQ(EncodeLuxAstro("Invalid", "Invalid", "Invalid"), "FFFF7FFF7FFF");
    EXPECT_EQ(EncodeLuxAstro("131.07", "0", "0"), "FFFF00000000"); // the invalid code itself
    // Not a number and not the invalid text: a conversion error, not 0 klx.
    EXPECT_EQ(EncodeLuxAstro("bright", "0", "0"), "");
    EXPECT_EQ(EncodeLuxAstro("1", "-360", "0"), "");
}

TEST_F(ChannelCodecsTest, ScenesConvertOrGiveAConversionError)
{
    EXPECT_EQ(EncodeScene("sc_nul 3"), "FF03");
    EXPECT_EQ(EncodeScene("SC_LEARN 7"), "0107");
    EXPECT_EQ(EncodeScene("SC_RECALL 255"), "00FF");
    EXPECT_EQ(EncodeScene("SCENE 3"), std::nullopt);
    EXPECT_EQ(EncodeScene("SC_RECALL 256"), std::nullopt); // out of range: no throw to the channel
    EXPECT_EQ(EncodeScene("SC_RECALL x"), std::nullopt);
    EXPECT_EQ(SceneTail("SC_LEARN 7"), 7);
    EXPECT_EQ(SceneTail("5 3"), 3);
    EXPECT_EQ(SceneTail("123"), std::nullopt);
    EXPECT_EQ(SceneTail("SC_NUL"), std::nullopt);
}

} // namespace
