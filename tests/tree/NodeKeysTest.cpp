/*
 * Table-driven tests of the node-key helpers: formatting an index as three digits, replacing the &
 * placeholders in key and text templates, trimming a key and reading its number and index, and
 * mapping a block key to its position in a device's object list.
 */
#include "tree/NodeKeys.h"

#include "platform/VbError.h"

#include <gtest/gtest.h>

TEST(NodeKeys, FormatIndex3)
{
    const struct
    {
        qint16 n;
        const char *expected;
    } cases[] = { { 0, "000" }, { 7, "007" }, { 999, "999" }, { 1000, "" }, { -1, "" } };
    for (const auto &c : cases)
        EXPECT_EQ(tree::FormatIndex3(c.n), QString(c.expected)) << c.n;
}

TEST(NodeKeys, ReplaceIndexPlaceholder)
{
    const struct
    {
        const char *tmpl;
        qint16 n;
        const char *expected;
    } cases[] = {
        { "BSe&&", 3, "BSe03" },
        { "Sensor &", 3, "Sensor 3" },
        { "Controller &", 5, "Controller 5" },
        { "BSe&&", 123, "BSe23" },
        { "X&&&", 7, "X007" },
        { "Y&&&&&", 12345, "Y&2345" }, // at most four are replaced
        { "Dev00", 4, "Dev00" },
        { "Nod00", 2, "Nod00" },
        { "", 1, "" },
    };
    // A run of & takes the last digits of the number, as many as the run is long, padded with
    // zeros: 123 in "&&" gives 23, and 7 in "&&&" gives 007.
    for (const auto &c : cases)
        EXPECT_EQ(tree::ReplaceIndexPlaceholder(c.tmpl, c.n), QString(c.expected)) << c.tmpl;
}

TEST(NodeKeys, KeyReadings)
{
    EXPECT_EQ(tree::TrimNodeKey("BSeInOut03000"), "BSe03000");
    EXPECT_EQ(tree::TrimNodeKey("BSe03000"), "BSe03000");
    // The number is the two digits before the final three, and the index is those final three:
    // "Nod00001" reads as number 00 and index 001.
    EXPECT_EQ(tree::GetNodeKeyNumber("BCoTypeInput00100502000"), 2);
    EXPECT_EQ(tree::GetNodeKeyNumber("Nod00001"), 0);
    EXPECT_EQ(tree::GetNodeKeyIndex("Nod00001"), 1);
    // A key whose number places hold letters, or one too short to have them, throws VbError.
    EXPECT_THROW(tree::GetNodeKeyNumber("BSeXY000"), platform::VbError);
    EXPECT_THROW(tree::GetNodeKeyNumber("ab"), platform::VbError);
}

TEST(NodeKeys, BlockPositionOfKey)
{
    const struct
    {
        const char *key;
        int position;
    } cases[] = {
        { "Nod00", 1 },
        { "BSe00", 2 },
        { "BSe05", 7 },
        { "BCo00", 8 },
        { "BCo05", 13 },
        { "Met00", 14 },
        { "BAc00", 15 },
        { "BAc05", 20 },
        { "BSe06", 0 },
        { "Nod01", 0 },
        { "BCoType00102", 0 },
        { "DevLNF00", 0 },
        { "Dev00", 0 },
        { "BSeInOut00", 0 },
    };
    // Sensors 0 to 5 map to positions 2 to 7, controllers to 8 to 13, "Met00" to 14, and actuators
    // to 15 to 20. Any other number, a sub-node key or a device key gives 0.
    for (const auto &c : cases)
        EXPECT_EQ(tree::BlockPositionOfKey(c.key), c.position) << c.key;
}
