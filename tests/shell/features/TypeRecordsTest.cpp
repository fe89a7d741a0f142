/*
 * Tests shell::ReadTypeRecords, which fills shell::gTypeRecords from the extension records whose
 * keys start with "HELVOR_Matrix" in a server's networks. Value1 is an identity whose
 * backslash-separated fields give ProgId, controller type, caption and revision, while Value2 and
 * Value3 hold the entries for the 24 inputs and the 24 states. When nothing qualifies, the result
 * is one blank record, which is also what the fixture's TearDown restores. The tests cover which
 * keys qualify, the first-wins rule for repeated identities, malformed and oversized values, and
 * which networks are read and left open.
 */
#include "TypeRecordsFixture.h"

#include <QFile>

namespace {

// Lists the identities in the order of gTypeRecords, which follows the order in which the records
// were read.
QStringList Identities()
{
    QStringList ids;
    for (const shell::ControllerTypeRecord &r : shell::gTypeRecords())
        ids << r.Identity;
    return ids;
}

void ExpectOneBlankRecord()
{
    ASSERT_EQ(shell::gTypeRecords().size(), 1);
    const shell::ControllerTypeRecord &r = shell::gTypeRecords()[0];
    EXPECT_TRUE(r.Identity.isEmpty() && r.ProfileName.isEmpty() && r.Caption.isEmpty());
    EXPECT_EQ(r.Revision, 0);
    // A blank record's input kind is 0, not kUnusedKind.
    EXPECT_EQ(r.Inputs[0].Kind, 0);
}

TEST_F(TypeRecordsTest, NothingToReadLeavesOneBlankRecord)
{
    // A null server reads nothing, and the result is still one blank record.
    shell::ReadTypeRecords(nullptr);
    ExpectOneBlankRecord();

    shell::ReadTypeRecords(server.get()); // no networks
    ExpectOneBlankRecord();

    AddNetwork("N1", { { "Other", kIdentity, InputEntries(), StateEntries() } });
    // The key "Other" does not start with "HELVOR_Matrix", so the record is skipped.
    shell::ReadTypeRecords(server.get());
    ExpectOneBlankRecord();
}

TEST_F(TypeRecordsTest, IdentityFields)
{
    const struct
    {
        QString identity;
        bool accepted;
        QString caption;
        qint16 revision;
    } cases[] = {
        { kIdentity, true, "Standard Rev.2", 2 },
        { "9FFFB20C0A1B0401\\22003\\Standard\\2a\\1.0\\", true, "Standard Rev.2a", 0 },
        { "9FFFB20C0A1B0401\\22003\\Standard\\99999\\1.0\\", true, "Standard Rev.99999", 0 },
        { "9FFFB20C0A1B0401\\22003\\Standard\\2\\1.1\\", false, "", 0 },
        { "9FFFB20C0A1B0401\\22003\\Standard\\2\\1.0", false, "", 0 }, // field 5 not terminated
        { "9FFFB20C0A1B0401\\22003\\\\2\\1.0\\", false, "", 0 }, // an empty field hides field 5
        { "", false, "", 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.identity.toStdString());
        // TearDown and SetUp are run again so that each case starts with an empty Db folder and a
        // new server.
        TearDown();
        SetUp();
        AddNetwork("N1", { { "HELVOR_Matrix_1", c.identity, InputEntries(), StateEntries() } });
        shell::ReadTypeRecords(server.get());
        if (!c.accepted) {
            ExpectOneBlankRecord();
            continue;
        }
        ASSERT_EQ(shell::gTypeRecords().size(), 1);
        const shell::ControllerTypeRecord &r = shell::gTypeRecords()[0];
        EXPECT_EQ(r.Identity, c.identity);
        // The profile name is the whole identity string.
        EXPECT_EQ(r.ProfileName, c.identity);
        EXPECT_EQ(r.ProgId, QStringLiteral("9FFFB20C0A1B0401"));
        EXPECT_EQ(r.Controllertype, QStringLiteral("22003"));
        EXPECT_EQ(r.Caption, c.caption);
        EXPECT_EQ(r.Revision, c.revision);
    }
}

TEST_F(TypeRecordsTest, QualifyingKeysAndDuplicateIdentities)
{
    auto id = [](const char *name) {
        return QStringLiteral("9FFFB20C0A1B0401\\22003\\%1\\1\\1.0\\").arg(name);
    };
    AddNetwork("N1",
        {
            { "HELVOR_Matrix", id("Plain"), "", "" },
            { "HELVOR_Matrix_7", id("Numbered"), "", "" },
            { "HELVOR_MatrixOld", id("Old"), "", "" },
            { "helvor_matrix_1", id("LowerCase"), "", "" },
            { "HELVOR_Matri", id("Short"), "", "" },
            { "xHELVOR_Matrix_2", id("Prefixed"), "", "" },
            // The first record of an identity wins.
            { "HELVOR_Matrix_8", id("Numbered"), InputEntries(), StateEntries() },
        });
    shell::ReadTypeRecords(server.get());
    // Only keys that start with exactly "HELVOR_Matrix" qualify, case included; text after the
    // prefix is ignored.
    EXPECT_EQ(Identities(), QStringList({ id("Plain"), id("Numbered"), id("Old") }));
    // The record for "Numbered" comes from HELVOR_Matrix_7, whose empty Value2 leaves every input
    // unused; the later duplicate with entries is dropped.
    EXPECT_EQ(shell::gTypeRecords()[1].Inputs[0].Kind, shell::kUnusedKind);
}

TEST_F(TypeRecordsTest, ElementsFromEntries)
{
    QString inputs = InputEntries();
    // Input 3 gets an empty name: it and every later input read as missing.
    inputs.replace(QStringLiteral("In3\\"), QStringLiteral("\\"));
    QString states = StateEntries();
    // State 2: used 0 keeps colour and text flag; state 4: numbers that do not convert.
    states.replace(
        QStringLiteral("St2\\2\\3\\2\\1002\\0\\1\\"), QStringLiteral("Up\\3\\4\\1\\255\\1\\0\\"));
    states.replace(QStringLiteral("St4\\4\\5\\1\\1004\\0\\1\\"),
        QStringLiteral("Odd\\x\\70000\\-1\\4294967296\\9\\1.0\\"));
    AddNetwork("N1", { { "HELVOR_Matrix_1", kIdentity, inputs, states } });
    shell::ReadTypeRecords(server.get());
    ASSERT_EQ(shell::gTypeRecords().size(), 1);
    const shell::ControllerTypeRecord &r = shell::gTypeRecords()[0];

    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(r.Inputs[j].Name, QStringLiteral("In%1").arg(j));
        EXPECT_EQ(r.Inputs[j].Pict, j);
        EXPECT_EQ(r.Inputs[j].SelPict, j + 1);
        EXPECT_EQ(r.Inputs[j].Kind, j);
        // Input entries carry no colour, so BackColour stays 0.
        EXPECT_EQ(r.Inputs[j].BackColour, 0);
    }
    for (int j = 3; j < 24; ++j) {
        EXPECT_EQ(r.Inputs[j].Name, QString());
        EXPECT_EQ(r.Inputs[j].Pict, 0);
        EXPECT_EQ(r.Inputs[j].Kind, shell::kUnusedKind);
    }

    EXPECT_EQ(r.States[1].Name, QStringLiteral("St1"));
    EXPECT_EQ(r.States[1].Kind, 1);
    EXPECT_EQ(r.States[1].BackColour, 1001);
    EXPECT_EQ(r.States[1].WhiteText, 1);

    EXPECT_EQ(r.States[2].Name, QStringLiteral("Up"));
    EXPECT_EQ(r.States[2].Pict, 3);
    EXPECT_EQ(r.States[2].SelPict, 4);
    // A used flag of 0 marks the state unused but still keeps its colour and its white-text flag.
    EXPECT_EQ(r.States[2].Kind, shell::kUnusedKind);
    EXPECT_EQ(r.States[2].BackColour, 255);
    EXPECT_EQ(r.States[2].WhiteText, 1);

    // Fields out of range or not numbers stay 0; the used flag must be a whole 1.
    EXPECT_EQ(r.States[4].Name, QStringLiteral("Odd"));
    // "x" is not a number and 70000 does not fit in a qint16, so both pictures stay 0.
    EXPECT_EQ(r.States[4].Pict, 0);
    EXPECT_EQ(r.States[4].SelPict, 0);
    EXPECT_EQ(r.States[4].Kind, shell::kUnusedKind);
    // 4294967296 is one more than the largest 32-bit unsigned value, so the colour stays 0.
    EXPECT_EQ(r.States[4].BackColour, 0);
    // The white-text flag 9 is kept as it was read, with no range check.
    EXPECT_EQ(r.States[4].WhiteText, 9);

    EXPECT_EQ(r.States[23].Name, QStringLiteral("St23"));
    EXPECT_EQ(r.States[23].Kind, 2);
}

TEST_F(TypeRecordsTest, ShortAndMissingValues)
{
    AddNetwork("N1",
        {
            { "HELVOR_Matrix_1", kIdentity, InputEntries().left(3 * 12 + 2), "" },
            // Garbage without any delimiter, and a value far larger than any real one.
            { "HELVOR_Matrix_2", "9FFFB20C0A1B0401\\22003\\Big\\1\\1.0\\", QString(100000, 'x'),
                QString(20000, '\\') },
        });
    shell::ReadTypeRecords(server.get());
    ASSERT_EQ(shell::gTypeRecords().size(), 2);
    // Value2 ends inside the name of input 3.
    const shell::ControllerTypeRecord &r = shell::gTypeRecords()[0];
    // Inputs 0 to 2 are complete and keep their kinds; every later input reads as unused.
    for (int j = 0; j < 24; ++j)
        EXPECT_EQ(r.Inputs[j].Kind, j < 3 ? j : shell::kUnusedKind) << j;
    for (const shell::TypeElement &e : r.States) {
        EXPECT_EQ(e.Name, QString());
        EXPECT_EQ(e.Kind, shell::kUnusedKind);
    }
    // A Value2 with no delimiter at all leaves every input unused.
    for (const shell::TypeElement &e : shell::gTypeRecords()[1].Inputs)
        EXPECT_EQ(e.Kind, shell::kUnusedKind);
}

TEST_F(TypeRecordsTest, EveryNetworkWhenNoneIsOpen)
{
    auto id = [](const char *name) {
        return QStringLiteral("9FFFB20C0A1B0401\\22003\\%1\\1\\1.0\\").arg(name);
    };
    AddNetwork("Alpha", { { "HELVOR_Matrix_1", id("A"), InputEntries(1), "" } });
    AddNetwork("Beta",
        {
            { "HELVOR_Matrix_1", id("A"), InputEntries(2), "" },
            { "HELVOR_Matrix_2", id("B"), "", "" },
        });
    // A network file that is no database: it adds nothing, the others still count.
    QFile broken(QDir(lns::ObjectServer::DatabaseFolder()).filePath("Broken.sqlite"));
    // A file in the Db folder that is not a database is skipped, and the other networks are still
    // read.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a database");
    broken.close();

    ASSERT_FALSE(server->IsOpen());
    shell::ReadTypeRecords(server.get());
    EXPECT_EQ(Identities(), QStringList({ id("A"), id("B") }));
    // The identity A comes from the network at the lower position.
    EXPECT_EQ(shell::gTypeRecords()[0].Inputs[1].Kind, shell::kUnusedKind);
    // A server that was closed is closed again once the networks have been read.
    EXPECT_FALSE(server->IsOpen());

    // With the server open it stays open, and the networks are closed again.
    server->Open();
    shell::ReadTypeRecords(server.get());
    EXPECT_EQ(shell::gTypeRecords().size(), 2);
    EXPECT_TRUE(server->IsOpen());
    // An open server stays open, and each network that was opened for reading is closed again.
    for (const auto &network : server->Networks()->Items())
        EXPECT_FALSE(network->IsOpen()) << network->Name().toStdString();
}

TEST_F(TypeRecordsTest, OnlyTheOpenNetwork)
{
    const QString other = QStringLiteral("9FFFB20C0A1B0401\\22003\\Other\\1\\1.0\\");
    AddNetwork("Alpha", { { "HELVOR_Matrix_1", other, "", "" } });
    AddNetwork("Beta", { { "HELVOR_Matrix_1", kIdentity, "", "" } });
    server->Open();
    auto beta = server->Networks()->Item(QStringLiteral("Beta"));
    beta->Open();

    // With a network open, only that network is read, so Alpha's identity is missing from the
    // result.
    shell::ReadTypeRecords(server.get());
    EXPECT_EQ(Identities(), QStringList({ kIdentity }));
    EXPECT_TRUE(server->IsOpen());
    EXPECT_TRUE(beta->IsOpen());
    // Alpha was never opened and Beta stays open.
    EXPECT_FALSE(server->Networks()->Item(QStringLiteral("Alpha"))->IsOpen());
}

} // namespace
