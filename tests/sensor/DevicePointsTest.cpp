/*
 * Loads the device's XIF description and checks that the variables and configuration properties
 * read and written by the clock, key function and shading codecs exist with the expected shapes
 * and defaults. FindCp scans the CP list in order and returns the first entry matching all five
 * keys, or null, so each ASSERT_TRUE guards the dereference after it.
 */
#include "lns/XifFile.h"
#include "sensor/ClockCodecs.h"
#include "sensor/KeyFunctionCodec.h"
#include "sensor/ShadingCodecs.h"
#include "support/PlugInTestSupport.h"

#include <gtest/gtest.h>

namespace {

const lns::XifCp *FindCp(const lns::XifFile &xif, lns::XifCp::Owner owner, int ownerIndex,
    int typeIndex, int dimension, int elementLength)
{
    for (const lns::XifCp &cp : xif.cps) {
        if (cp.owner == owner && cp.ownerIndex == ownerIndex && cp.typeIndex == typeIndex
            && cp.dimension == dimension && cp.elementLength == elementLength)
            return &cp;
    }
    return nullptr;
}

} // namespace

// The simulated device carries what the clock, key function and shading pages read and write,
// with defaults the codecs read.
TEST(DevicePoints, ClockKeyFunctionAndShadingPoints)
{
    const lns::XifFile xif = lns::XifFile::Load(VardekXifPath());
    ASSERT_GT(xif.nvs.size(), 9);
    EXPECT_EQ(xif.nvs[1].programmaticName, "nviTimeSet");
    EXPECT_EQ(xif.nvs[1].byteLength, 7);
    EXPECT_EQ(xif.nvs[1].objectIndex, 0);

    const lns::XifCp *rule = FindCp(xif, lns::XifCp::Object, 13, 154, 1, 15);
    ASSERT_TRUE(rule);
    // The 15-byte daylight-saving default must survive a decode and re-encode as 30 hex digits,
    // two per byte.
    EXPECT_EQ(sensor::DaylightSavingRule::Decode(rule->defaultValue.toHex())->Encode(),
        QString(30, u'0'));

    for (int nv = 4; nv <= 9; ++nv) {
        const lns::XifCp *keys = FindCp(xif, lns::XifCp::Nv, nv, 1, 3, 4);
        ASSERT_TRUE(keys) << nv;
        // Each of the six NVs carries three 4-byte key rows, all defaulting to FFFF7FFF, for 12
        // bytes in all.
        EXPECT_EQ(keys->defaultValue.toHex().toUpper(), QByteArray("FFFF7FFF").repeated(3));
        // Only the first row is decoded; the other two are covered by the byte comparison above.
        EXPECT_TRUE(sensor::KeyFunctionRow::Decode(keys->defaultValue.first(4).toHex()));
    }
    for (int table = 18; table <= 21; ++table) {
        const lns::XifCp *slats = FindCp(xif, lns::XifCp::Object, 13, table, 10, 4);
        ASSERT_TRUE(slats) << table;
        EXPECT_EQ(slats->defaultValue.toHex().toUpper(), QByteArray("7F7F7F7F").repeated(10));
    }
    for (int controller = 7; controller <= 12; ++controller) {
        const lns::XifCp *shading = FindCp(xif, lns::XifCp::Object, controller, 16, 1, 144);
        ASSERT_TRUE(shading) << controller;
        const auto table = sensor::AnnualShadingTable::FromHex(shading->defaultValue.toHex());
        ASSERT_TRUE(table);
        // The default shading table is probed at pairs that must read as sunlit and pairs that
        // must not.
        EXPECT_TRUE(table->sunlit(0, 14) && table->sunlit(23, 85));
        EXPECT_FALSE(table->sunlit(5, 13) || table->sunlit(18, 86));
    }
}
