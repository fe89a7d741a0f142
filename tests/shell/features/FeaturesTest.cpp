/*
 * Tests shell::InitFeatures, which rebuilds the global feature list that CurrentFeatures returns:
 * 33 fixed rows plus the rows for each qualifying controller type record read through the
 * fixture's object server. Tests also cover the keyed collection shell::CFeatures directly:
 * 1-based positions, collection keys looked up without regard to case, and VbError numbers 5, 9
 * and 457 for bad lookups and keys already taken. EXPECT_VB_ERROR fails a test when no VbError is
 * thrown, and otherwise compares the error's number.
 */
#include "shell/Features.h"

#include "TypeRecordsFixture.h"
#include "core/PlugInState.h"
#include "platform/VbError.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Expects `statement` to throw a VbError with `expected`.
#define EXPECT_VB_ERROR(statement, expected)                                                       \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
            ADD_FAILURE() << "no VbError from " #statement;                                        \
        } catch (const platform::VbError &e) {                                                     \
            EXPECT_EQ(e.number(), expected);                                                       \
        }                                                                                          \
    } while (false)

// Collects each row's Key() in list order.
QStringList Keys(const shell::CFeatures &list)
{
    QStringList keys;
    for (const shell::CFeaturePtr &row : list)
        keys << row->Key();
    return keys;
}

using FeatureListTest = TypeRecordsTest;

TEST_F(FeatureListTest, FixedRowsWithoutTypeRecords)
{
    // A key selected before the rebuild is reset to "-1" by InitFeatures.
    core::gLastSelectedKey() = QStringLiteral("BSe00001");
    shell::InitFeatures(server.get());

    const auto list = shell::CurrentFeatures();
    ASSERT_EQ(list->Count(), 33);
    EXPECT_EQ(core::gLastSelectedKey(), QStringLiteral("-1"));

    struct Row
    {
        int position;
        const char *key;
        QString text;
        int pict, selPict, count;
        const char *parent;
    };
    // Positions are 1-based, as Item takes them; the key of a row is not the collection key that
    // Item looks up.
    const Row rows[] = {
        { 1, "Dev00", core::GetResString(969), 2, 1, 1, "Root" },
        { 2, "DevLNFimport", core::GetResString(1290), 4, 3, 0, "Dev00" },
        { 7, "DevTurnAssi", core::GetResString(454), 6, 5, 0, "Dev00" },
        { 8, "DevContactSet&&", core::GetResString(440), 6, 5, 1, "Dev00" },
        { 11, "DevLNF2&&", core::GetResString(983) + " 2", 6, 5, 1, "DevLNF&&" },
        { 14, "Nod00", "NodeObject", 4, 3, 1, "Dev00" },
        { 16, "NodUhrzeit00", core::GetResString(972), 6, 5, 1, "Nod00" },
        { 17, "BSe&&", "Sensor &", 4, 3, 6, "Dev00" },
        { 21, "BSeTastenfunktion&&", core::GetResString(976), 6, 5, 6, "BSeEinstellen&&" },
        { 22, "BCo&&", "Controller &", 4, 3, 6, "Dev00" },
        { 26, "BCoEinstellungenFassade&&", core::GetResString(1322), 6, 5, 6, "BCoEinstellen&&" },
        { 27, "BCoTypeFile&&", core::GetResString(1325), 6, 5, 6, "BCo&&" },
        { 28, "BAc&&", "Aktor &", 4, 3, 6, "Dev00" },
        { 30, "BAcConfig&&", core::GetResString(974), 4, 3, 6, "BAc&&" },
        { 33, "BAcDelta&&", core::GetResString(439), 6, 5, 6, "BAcConfig&&" },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.key);
        const shell::CFeaturePtr row = list->Item(r.position);
        EXPECT_EQ(row->Key(), QString::fromUtf8(r.key));
        EXPECT_EQ(row->FeatureText(), r.text);
        EXPECT_EQ(row->Bild(), r.pict);
        EXPECT_EQ(row->SelectedPicture(), r.selPict);
        EXPECT_EQ(row->Anzahl(), r.count);
        EXPECT_EQ(row->relative(), QString::fromUtf8(r.parent));
    }
    EXPECT_EQ(list->Item(1)->FeatureText(), QStringLiteral("Device name"));

    // A freshly built list grants read and write on every row and has no profile name.
    for (const shell::CFeaturePtr &row : *list) {
        EXPECT_EQ(row->Berechtigung(), shell::READ_AND_WRITE_PERMISSION);
        EXPECT_EQ(row->ProfileName(), QString());
    }
    // No row has a collection key.
    EXPECT_VB_ERROR(list->Item(QStringLiteral("Dev00")), 5);
}

TEST_F(FeatureListTest, ControllerTypeRowsFromTypeRecords)
{
    const QString otherProgId = QStringLiteral("9FFFB20C0A1B0402\\22003\\Alien\\1\\1.0\\");
    const QString unused = QStringLiteral("9FFFB20C0A1B0401\\22003\\Idle\\3\\1.0\\");
    AddNetwork(QStringLiteral("N1"),
        {
            { "HELVOR_Matrix_1", kIdentity, InputEntries(24), StateEntries(24) },
            { "HELVOR_Matrix_2", otherProgId, InputEntries(), StateEntries() },
            { "HELVOR_Matrix_3", unused, InputEntries(0), StateEntries(0) },
            { "HELVOR_Matrix_4", "9FFFB20C0A1B0401\\20010\\Sensor\\1\\1.0\\", InputEntries(),
                StateEntries() },
        });
    shell::InitFeatures(server.get());

    const auto list = shell::CurrentFeatures();
    // Record 0 adds 53 rows: a type row, an input row and its 24 inputs, a matrix row, an output
    // row and its 24 outputs, and a RecHB row; record 2 adds only its five fixed rows.
    ASSERT_EQ(list->Count(), 33 + 53 + 5);
    const QStringList keys = Keys(*list);

    // Record 0 sits between the controller rows and the actuator rows, in this order.
    QStringList expected = { "BCoType000&&", "BCoTypeInput000&&" };
    for (int j = 0; j < 24; ++j)
        expected << QStringLiteral("BCoTypeInput000%1&&").arg(j, 3, 10, QLatin1Char('0'));
    expected << "BCoTypeMatrix000&&"
             << "BCoTypeOutput000&&";
    for (int k = 0; k < 24; ++k)
        expected << QStringLiteral("BCoTypeOutput000%1&&").arg(k, 3, 10, QLatin1Char('0'));
    expected << "BCoTypeRecHB000&&";
    // Record 1 and record 3 are of other types; record 2 has no element in use.
    expected << "BCoType002&&"
             << "BCoTypeInput002&&"
             << "BCoTypeMatrix002&&"
             << "BCoTypeOutput002&&"
             << "BCoTypeRecHB002&&";
    // Index 27 is position 28, the row just after BCoTypeFile&&.
    EXPECT_EQ(keys.mid(27, expected.size()), expected);
    EXPECT_EQ(keys.at(27 + expected.size()), QStringLiteral("BAc&&"));
    // Record 1 contributes no rows of any kind.
    EXPECT_TRUE(keys.filter(QRegularExpression("^BCoType[A-Za-z]*001")).isEmpty());

    struct Row
    {
        int position;
        QString text;
        int pict, selPict;
        QString parent;
    };
    // Position 58 is the third output, after St0 at 56 and St1 at 57; position 80 is record 0's
    // RecHB row.
    const Row rows[] = {
        { 28, "Standard Rev.2", 4, 3, "BCo&&" },
        { 29, core::GetResString(1326), 4, 3, "BCoType000&&" },
        { 30, "In0", 0, 1, "BCoTypeInput000&&" },
        { 53, "In23", 23, 24, "BCoTypeInput000&&" },
        { 54, core::GetResString(1327), 6, 5, "BCoType000&&" },
        { 55, core::GetResString(1328), 4, 3, "BCoType000&&" },
        { 58, "St2", 2, 3, "BCoTypeOutput000&&" },
        { 80, core::GetResString(92), 6, 5, "BCoType000&&" },
        { 81, "Idle Rev.3", 4, 3, "BCo&&" },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.position);
        const shell::CFeaturePtr row = list->Item(r.position);
        EXPECT_EQ(row->FeatureText(), r.text);
        EXPECT_EQ(row->Bild(), r.pict);
        EXPECT_EQ(row->SelectedPicture(), r.selPict);
        EXPECT_EQ(row->relative(), r.parent);
        EXPECT_EQ(row->Anzahl(), 6);
        // Rows before position 81 come from record 0 and carry its identity; rows from 81 on come
        // from record 2.
        EXPECT_EQ(row->ProfileName(), r.position < 81 ? kIdentity : unused);
    }
}

TEST_F(FeatureListTest, OnlyUsedElementsBecomeRows)
{
    // Inputs 0 to 4 and states 0 to 1 in use.
    AddNetwork(QStringLiteral("N1"),
        { { "HELVOR_Matrix_1", kIdentity, InputEntries(5), StateEntries(2) } });
    shell::InitFeatures(server.get());

    const QStringList keys = Keys(*shell::CurrentFeatures());
    // Traced: five fixed type rows plus five inputs and two outputs give 33 + 5 + 5 + 2 = 45 rows.
    EXPECT_EQ(keys.size(), 33 + 5 + 5 + 2);
    EXPECT_TRUE(keys.contains("BCoTypeInput000004&&"));
    EXPECT_FALSE(keys.contains("BCoTypeInput000005&&"));
    EXPECT_TRUE(keys.contains("BCoTypeOutput000001&&"));
    EXPECT_FALSE(keys.contains("BCoTypeOutput000002&&"));
}

TEST_F(FeatureListTest, HostListReplacesTheListUntilTheNextRebuild)
{
    shell::gFeatures().reset();
    // A reader that finds no list creates an empty one and keeps it.
    const auto empty = shell::CurrentFeatures();
    EXPECT_EQ(empty->Count(), 0);
    // A second read returns the same list object that the first read created.
    EXPECT_EQ(shell::CurrentFeatures(), empty);

    shell::InitFeatures(server.get());
    // The host restricts a row of the built list, then hands over a list of its own.
    shell::CurrentFeatures()->Item(17)->SetBerechtigung(shell::NO_PERMISSION);
    // CurrentFeatures and gFeatures share one list, so a change made through one is seen through
    // the other; position 17 is BSe&&.
    EXPECT_EQ(shell::gFeatures()->Item(17)->Berechtigung(), shell::NO_PERMISSION);

    auto host = std::make_shared<shell::CFeatures>();
    host->Add("Dev00", "Mine", shell::QUAD_PASSIVE, shell::QUAD_ACTIVE, 1, "", "Root")
        ->SetBerechtigung(shell::READ_ONLY_PERMISSION);
    shell::gFeatures() = host;
    // A list assigned to gFeatures is what CurrentFeatures returns until the next InitFeatures.
    EXPECT_EQ(shell::CurrentFeatures()->Count(), 1);
    EXPECT_EQ(shell::CurrentFeatures()->Item(1)->Berechtigung(), shell::READ_ONLY_PERMISSION);

    // A rebuild drops the host's list and every permission is 0 again.
    shell::InitFeatures(server.get());
    EXPECT_NE(shell::gFeatures(), host);
    EXPECT_EQ(shell::gFeatures()->Count(), 33);
    for (const shell::CFeaturePtr &row : *shell::gFeatures())
        EXPECT_EQ(row->Berechtigung(), shell::READ_AND_WRITE_PERMISSION);
    // The host's list is left as it was: one row, still read-only.
    EXPECT_EQ(host->Count(), 1);
    EXPECT_EQ(host->Item(1)->Berechtigung(), shell::READ_ONLY_PERMISSION);
}

TEST(CFeaturesTest, KeyedCollection)
{
    shell::CFeatures list;
    // The arguments are the key, text, picture, selected picture, count, profile name, parent and
    // an optional collection key.
    const shell::CFeaturePtr a = list.Add("A", "a", 2, 1, 1, "", "Root", "ka");
    list.Add("B", "b", 4, 3, 6, "P", "A");
    list.Add("C", "c", 6, 5, 0, "", "A", "kc");
    EXPECT_EQ(a->Berechtigung(), shell::READ_AND_WRITE_PERMISSION);
    EXPECT_EQ(list.Item(2)->ProfileName(), QStringLiteral("P"));
    // "KC" finds the row added with "kc", so collection keys are compared without regard to case.
    EXPECT_EQ(list.Item(QStringLiteral("KC"))->Key(), QStringLiteral("C"));
    // A number held in a QVariant, even a double such as 2.0, is taken as a position.
    EXPECT_EQ(list.Item(QVariant(2.0))->Key(), QStringLiteral("B"));

    // A key already taken fails and leaves the list unchanged.
    EXPECT_VB_ERROR(list.Add("D", "d", 6, 5, 1, "", "A", "kA"), 457);
    // "kA" collides with "ka", so Add throws 457 and adds nothing.
    EXPECT_EQ(Keys(list), QStringList({ "A", "B", "C" }));

    const struct
    {
        QVariant index;
        int error;
    } bad[] = { { 0, 9 }, { 4, 9 }, { -1, 9 }, { QStringLiteral("kb"), 5 },
        { QStringLiteral(""), 5 }, { QVariant(), 5 } };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.index.toString().toStdString());
        EXPECT_VB_ERROR(list.Item(b.index), b.error);
        EXPECT_VB_ERROR(list.Remove(b.index), b.error);
    }
    EXPECT_EQ(list.Count(), 3);

    list.Remove(QStringLiteral("ka"));
    // After "A" is removed the list is B, C, so position 2 removes C.
    list.Remove(2);
    EXPECT_EQ(Keys(list), QStringList({ "B" }));
    // The removed key is free again.
    list.Add("E", "e", 6, 5, 1, "", "B", "ka");
    EXPECT_EQ(list.Item(QStringLiteral("ka"))->Key(), QStringLiteral("E"));
}

} // namespace

namespace {

// Node keys hold the record number in three digits: a thousandth record would collide with the
// first, so it gets no rows.
TEST_F(FeatureListTest, RecordsPastThreeDigitsGetNoRows)
{
    QList<QStringList> records;
    // Each record has empty Value2 and Value3, so a record that qualifies adds only its five fixed
    // rows.
    for (int k = 0; k <= 1000; ++k)
        records.append({ QStringLiteral("HELVOR_Matrix_%1").arg(k),
            QStringLiteral("9FFFB20C0A1B0401\\22003\\T%1\\1\\1.0\\").arg(k), "", "" });
    AddNetwork(QStringLiteral("N1"), records);

    // The plug-in's own server.
    core::gObjectServer() = server.get();
    shell::InitFeatures();
    // Cleared again because the fixture's server is destroyed in TearDown.
    core::gObjectServer() = nullptr;

    // All 1001 records are read; only the rows of the last one, number 1000, are left out.
    ASSERT_EQ(shell::gTypeRecords().size(), 1001);
    const QStringList keys = Keys(*shell::CurrentFeatures());
    // Traced: 1000 records with five rows each, on top of the 33 fixed rows.
    EXPECT_EQ(keys.size(), 33 + 1000 * 5);
    EXPECT_EQ(keys.count(QStringLiteral("BCoType000&&")), 1);
    EXPECT_TRUE(keys.contains(QStringLiteral("BCoType999&&")));
}

} // namespace
