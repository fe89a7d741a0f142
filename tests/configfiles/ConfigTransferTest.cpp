/*
 * Tests the export of a device's configuration through DeviceConfigWriter and its import through
 * DeviceConfigFile::Parse followed by ApplyDeviceConfig. Both run on the data-point fixture's
 * network, with a SystemRecordStore over the system's "HELVOR_Matrix_<k>" extensions holding the
 * controller type records. Fixture helpers reach object and NV CPs, add records and object
 * identities, build files by hand between the writer's header, device line and footer, and read
 * the device writes back from the channel's call log. The tests cover these cases: round trips,
 * display-limited exports, reports of problems by kind, the extension block rule, flagged CPs,
 * failed reads, imports cut off after any commit, a byte-exact reference export, and silent
 * logging.
 */
#include "configfiles/ConfigTransfer.h"

#include "core/BaseRes.h"
#include "datapoints/DataPointFixture.h"
#include "datapoints/DisplayedCpItems.h"
#include "lns/Lns.h"
#include "lns/NetworkDb.h"
#include "platform/Settings.h"
#include "platform/TextFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

using namespace configfiles;
using Kind = configfiles::TransferProblem::Kind;

namespace configfiles {
// Lets gtest print a TransferProblem as {kind number, owner, line} in failure messages; it is
// found by argument-dependent lookup because it sits in the problem's namespace.
void PrintTo(const configfiles::TransferProblem &p, std::ostream *os)
{
    *os << '{' << int(p.kind) << ", " << p.owner.toStdString() << ", " << p.line << '}';
}
} // namespace configfiles

namespace {

// A controller type identity; its parts are separated by backslashes, as the inputs and states
// values also are.
const QString kIdentity = QStringLiteral("9FFFB20C0A1B0401\\3\\Sonnenschutz\\2\\1.0\\");

// The data-point fixture's network ("Dev A" to "Dev C") with the record store of its system.
class ConfigTransferTest : public DataPointTest
{
protected:
    void SetUp() override
    {
        DataPointTest::SetUp();
        // System 1 of the network named by the base fixture's `name`, where the record store keeps
        // its records.
        system = server->Networks()->Item(name)->Systems()->Item(1);
        subsystem = system->Subsystems()->Item(QStringLiteral("Sub"));
        // The store is built over this system, so records added through system->Extensions() are
        // the ones Find sees.
        store = std::make_unique<configfiles::SystemRecordStore>(system);
    }
    void TearDown() override
    {
        // Released in reverse order of SetUp, all before the base fixture tears its network down.
        store.reset();
        subsystem.reset();
        system.reset();
        DataPointTest::TearDown();
    }
    static QString XifPath()
    {
        // The interface file is looked up in "devices" next to the test executable.
        return QCoreApplication::applicationDirPath() + QStringLiteral("/devices/VARDEK.xif");
    }

    std::shared_ptr<lns::ConfigProperty> ObjectCp(int device, const char *object, const char *cp)
    {
        return Object(device, object)->ConfigProperties()->Item(QLatin1String(cp));
    }
    std::shared_ptr<lns::ConfigProperty> NvCp(int device, const char *nv, const char *cp)
    {
        return devices[device]
            ->Interface()
            ->NetworkVariables()
            ->Item(QLatin1String(nv))
            ->ConfigProperties()
            ->Item(QLatin1String(cp));
    }
    // Every object and NV CP of the device: "owner/cp" -> value.
    QMap<QString, QByteArray> AllValues(int device) const
    {
        QMap<QString, QByteArray> values;
        const auto itf = devices[device]->Interface();
        for (const auto &object : *itf->lonmarkObjects())
            for (const auto &cp : *object->ConfigProperties())
                values.insert(object->ProgrammaticName() + u'/' + cp->Name(), cp->RawValue());
        for (const auto &nv : *itf->NetworkVariables())
            for (const auto &cp : *nv->ConfigProperties())
                values.insert(nv->ProgrammaticName() + u'/' + cp->Name(), cp->RawValue());
        return values;
    }
    // Counts distinct "owner/cp" keys.
    int CpCount(int device) const { return int(AllValues(device).size()); }

    void AddRecord(int k, const datapoints::ControllerMatrixRecord &record)
    {
        // Record k is stored under "HELVOR_Matrix_<k>". Value 1 holds the identity, value 2 the
        // inputs and value 3 the states.
        const auto added = system->Extensions()->Add(QStringLiteral("HELVOR_Matrix_%1").arg(k));
        added->SetValue1(record.identity);
        added->SetValue2(record.inputs);
        added->SetValue3(record.states);
    }
    QStringList RecordKeys() const
    {
        QStringList keys;
        const auto records = system->Extensions();
        for (const auto &r : *records)
            keys << r->Key();
        return keys;
    }
    static void SetIdentity(const std::shared_ptr<lns::LonMarkObject> &object, const QString &id)
    {
        // Sets only value 1 of the object's "HELVOR_Matrix" extension, which is all the claim
        // needs.
        object->Extensions()->Add(QStringLiteral("HELVOR_Matrix"))->SetValue1(id);
    }
    static QString IdentityOf(const std::shared_ptr<lns::LonMarkObject> &object)
    {
        try {
            return object->Extensions()->Item(QStringLiteral("HELVOR_Matrix"))->Value1();
        } catch (const lns::LnsError &) {
            return QStringLiteral("<none>");
        }
    }

    QByteArray ExportDevice(int device, configfiles::TransferReport *report, int *objects = nullptr)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // The callback runs once for each object written; with no counter given it does nothing.
        configfiles::DeviceConfigWriter out(buffer);
        *report = configfiles::WriteDeviceConfig(out, devices[device], *store, [objects] {
            if (objects)
                ++*objects;
        });
        // The writer must still report ok after the whole device was written.
        EXPECT_TRUE(out.ok());
        return buffer.data();
    }
    configfiles::TransferReport Import(const QByteArray &bytes, int device)
    {
        // The device is given by its SharedInputs object. The same store is used for both export
        // and import, so the import sees every record change the test made.
        return configfiles::ApplyDeviceConfig(
            configfiles::DeviceConfigFile::Parse(bytes), Object(device, "SharedInputs"), *store);
    }
    // A file of header, device line, the given lines and the end marker.
    static QByteArray Hand(const QStringList &body)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        configfiles::DeviceConfigWriter out(buffer);
        out.WriteHeader();
        out.WriteDeviceLine(QStringLiteral("Dev A"));
        for (const QString &line : body)
            buffer.write(platform::EncodeWindows1252(line) + "\r\n");
        out.WriteFooter();
        return buffer.data();
    }
    // The device writes of the call log, "; " between them.
    std::string Writes() const
    {
        QStringList writes;
        // Only CpRawWrite calls count. Each one reads as "device target value", for example "Dev A
        // ReferenceMotor 0A".
        for (const lns::CallRecord &r : server->Channel().CallLog())
            if (r.operation == QLatin1String("CpRawWrite"))
                writes << r.device + u' ' + r.target + u' ' + r.value;
        return writes.join(QLatin1String("; ")).toStdString();
    }

    std::shared_ptr<lns::System> system;
    std::shared_ptr<lns::Subsystem> subsystem;
    std::unique_ptr<configfiles::SystemRecordStore> store;
};

} // namespace

// Export, change, import: every CP and the controller type record come back; a second device
// takes the first one's configuration, and a record removed meanwhile is added again under the
// lowest free number.
TEST_F(ConfigTransferTest, ARoundTripRestoresEveryCpAndTheRecords)
{
    const datapoints::ControllerMatrixRecord record { kIdentity, "in\\1\\", "st\\2\\" };
    // Records 1 and 3 hold other types, so number 2 is the only gap once record 2 is removed.
    AddRecord(1, { "other 1", "a", "b" });
    AddRecord(2, record);
    AddRecord(3, { "other 3", "a", "b" });
    SetIdentity(Object(0, "BlindsController[0]"), kIdentity);
    // An identity with no record behind it, so no extension block is exported for this controller.
    SetIdentity(Object(0, "BlindsController[1]"), "no record has this");
    ObjectCp(0, "BlindsController[2]", "TransitConditionRecord")
        ->SetRawValues(7, 2, QByteArray::fromHex("01020304050607080910111213141516"));
    ObjectCp(0, "BlindsActrSMI[3]", "TurnPulses")->SetRawValues(0, 1, "\x12\x34");
    NvCp(0, "nvoSwitch_2", "KeyFunctions")->SetRawValues(1, 1, "\xAA\xBB\xCC\xDD");
    ObjectCp(0, "SharedInputs", "DaylightSavingRule")->SetRawValues(0, 1, QByteArray(15, '\x5A'));
    // The reference values for every later comparison, taken before anything is exported.
    const auto before = AllValues(0);

    configfiles::TransferReport exported;
    int objects = 0;
    const QByteArray file = ExportDevice(0, &exported, &objects);
    EXPECT_TRUE(exported.complete());
    // The callback counted 20 objects for this device.
    EXPECT_EQ(objects, 20);
    const QStringList lines
        = platform::SplitLines(platform::DecodeWindows1252(file), platform::LineEnds::CrLf);
    // An object line names the object twice in brackets. It must come after the header, hence the
    // check that it is past index 0.
    const qsizetype c0 = lines.indexOf(
        QStringLiteral("Lonmark object [BlindsController[0]] [BlindsController[0]]"));
    ASSERT_GT(c0, 0);
    // The four lines after the object line are the extension block, holding record 2's three
    // values.
    EXPECT_EQ(lines.mid(c0 + 1, 4),
        (QStringList {
            "Extension [HELVOR_Matrix]", "[1] " + kIdentity, "[2] in\\1\\", "[3] st\\2\\" }));
    const qsizetype c1 = lines.indexOf(
        QStringLiteral("Lonmark object [BlindsController[1]] [BlindsController[1]]"));
    // BlindsController[1] has no stored record, so its first CP line follows at once. Its key is
    // [type index, count, byte length].
    EXPECT_TRUE(lines.at(c1 + 1).startsWith("[16 1 144] ")) << lines.at(c1 + 1).toStdString();
    // 6 CPs of 200 elements each, 8 bytes per element, give one line per element. The two elements
    // changed in BlindsController[2] are missing from the count: 6 × 200 − 2 = 1198 lines.
    EXPECT_EQ(lines.count(QStringLiteral("[22 200 8] FF00000000000000")), 6 * 200 - 2);
    // An NV gets its own line, even where this test does not look at its CPs.
    EXPECT_TRUE(lines.contains(QStringLiteral("NV [nvoSetPoint_1] [nvoSetPoint_1]")));

    // Into the second device, with the record gone from the system meanwhile.
    system->Extensions()->Remove(QStringLiteral("HELVOR_Matrix_2"));
    // Record 2 was removed before this line, so the import has to add it back from the file's
    // block.
    const configfiles::TransferReport intoB = Import(file, 1);
    EXPECT_TRUE(intoB.complete()) << intoB.problems.size();
    // Every CP of the second device was written, so cpsWritten equals its whole CP count.
    EXPECT_EQ(intoB.cpsWritten, CpCount(1));
    EXPECT_EQ(AllValues(1), before);
    EXPECT_EQ(IdentityOf(Object(1, "BlindsController[0]")), kIdentity);
    // The file had no block for BlindsController[1], so the second device gets no identity for it.
    EXPECT_EQ(IdentityOf(Object(1, "BlindsController[1]")), "<none>");
    EXPECT_EQ(store->Find(kIdentity), record);
    // The record comes back under 2, the lowest number not taken by records 1 and 3.
    EXPECT_TRUE(RecordKeys().contains("HELVOR_Matrix_2"));

    // Back into the first device after changes.
    ObjectCp(0, "BlindsController[2]", "TransitConditionRecord")
        ->SetRawValues(8, 1, QByteArray(8, '\0'));
    // Values that differ from the file, so the import back must write them again.
    ObjectCp(0, "BlindsActrSMI[3]", "TurnPulses")->SetRawValues(0, 1, QByteArray(2, '\0'));
    NvCp(0, "nvoSwitch_2", "KeyFunctions")->SetRawValues(1, 1, QByteArray(4, '\0'));
    Object(0, "BlindsController[0]")->Extensions()->Remove(QStringLiteral("HELVOR_Matrix"));
    const QStringList keys = RecordKeys();
    const configfiles::TransferReport back = Import(file, 0);
    EXPECT_TRUE(back.complete());
    EXPECT_EQ(AllValues(0), before);
    EXPECT_EQ(IdentityOf(Object(0, "BlindsController[0]")), kIdentity);
    // The record already exists, so importing into the first device adds none.
    EXPECT_EQ(RecordKeys(), keys);
}

TEST_F(ConfigTransferTest, TheCurrentViewFileHoldsWhatThePageShows)
{
    ObjectCp(0, "BlindsActrSMI[2]", "TimingDelay")->SetRawValues(0, 1, "\x07");
    SetIdentity(Object(0, "BlindsActrSMI[2]"), kIdentity);
    AddRecord(1, { kIdentity, "i", "s" });
    datapoints::DisplayedCpItems page;
    // A page showing one object CP, the one the file writes as "[36 1 1]".
    page.Add("1", 1, 1, 36, {}, {}, datapoints::DisplayedCpItem::OwnerObject);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    configfiles::DeviceConfigWriter out(buffer);
    const configfiles::TransferReport report
        = configfiles::WriteDisplayedConfig(out, Object(0, "BlindsActrSMI[2]"), &page);
    EXPECT_TRUE(report.complete());
    // Four header lines are skipped. The object's two NV lines follow even though the page shows
    // none of their CPs.
    EXPECT_EQ(
        platform::SplitLines(platform::DecodeWindows1252(buffer.data()), platform::LineEnds::CrLf)
            .mid(4),
        (QStringList { "Device [Dev A]", "Lonmark object [BlindsActrSMI[2]] [BlindsActrSMI[2]]",
            "[36 1 1] 07", "NV [nviSetpointPos_3] [nviSetpointPos_3]",
            "NV [nvoSetpointFb_3] [nvoSetpointFb_3]", "<Dateiende>" }));

    // Imported into the other device it writes that one CP and counts everything else missing.
    server->Channel().ClearCallLog();
    // Only the one CP in the file is written to the second device.
    const configfiles::TransferReport imported = Import(buffer.data(), 1);
    EXPECT_EQ(Writes(), "Dev B TimingDelay 07");
    EXPECT_EQ(imported.cpsWritten, 1);
    EXPECT_FALSE(imported.complete());
    // The file holds one of the device's 20 objects, so 19 are reported missing.
    EXPECT_EQ(imported.count(Kind::ObjectMissing), 19);
    // Every CP of the object except TimingDelay had no line in the file.
    EXPECT_EQ(imported.count(Kind::CpMissing),
        Object(1, "BlindsActrSMI[2]")->ConfigProperties()->Count() - 1);

    // A null page collection shows every CP.
    QBuffer all;
    all.open(QIODevice::WriteOnly);
    configfiles::DeviceConfigWriter allOut(all);
    // A null page means every CP of the object is written.
    EXPECT_TRUE(configfiles::WriteDisplayedConfig(allOut, Object(0, "BlindsActrSMI[2]"), nullptr)
                    .complete());
    const auto file = configfiles::DeviceConfigFile::Parse(all.data());
    const auto owner = file.FindObject("BlindsActrSMI[2]");
    ASSERT_TRUE(owner);
    EXPECT_EQ(
        owner->cpEnd - owner->cpBegin, Object(0, "BlindsActrSMI[2]")->ConfigProperties()->Count());
}

TEST_F(ConfigTransferTest, BadValuesAreSkippedAndReported)
{
    const QByteArray file
        = Hand({ "Lonmark object [BlindsActrSMI[0]] [x]", "[4 1 2] 123", "[29 1 2] 12G4",
            "[30 1 1] 0A", "[31 1 2] 1234", "[17 1 2] 0000", "[31 1 2] 5678", "[41 1 2]  BEEF  " });
    server->Channel().ClearCallLog();
    const configfiles::TransferReport report = Import(file, 0);
    EXPECT_EQ(Writes(), "Dev A ReferenceMotor 0A; Dev A MaxDownAngle 1234; Dev A TurnPulses BEEF");
    EXPECT_FALSE(report.complete());
    const QList<configfiles::TransferProblem> malformed = [&] {
        QList<configfiles::TransferProblem> list;
        for (const configfiles::TransferProblem &p : report.problems)
            if (p.kind == Kind::ValueMalformed)
                list << p;
        return list;
    }();
    // Only the two bad hex values count as malformed. The "[17 1 2]" line and the repeated key
    // produce neither a write nor a malformed problem.
    EXPECT_EQ(malformed,
        (QList<configfiles::TransferProblem> { { Kind::ValueMalformed, "SendOnDelta", 7 },
            { Kind::ValueMalformed, "MotorMask", 8 } }));
    // The skipped CP keeps its two zero bytes.
    EXPECT_EQ(ObjectCp(0, "BlindsActrSMI[0]", "SendOnDelta")->RawValue(), QByteArray(2, '\0'));
}

TEST_F(ConfigTransferTest, WriteErrorsMakeTheImportIncomplete)
{
    const QByteArray file = Hand(
        { "Lonmark object [BlindsActrSMI[0]] [x]", "[30 1 1] 0A", "[36 1 1] 01", "[37 1 1] 02" });
    // The first two writes fail and the third, TimingHold with type 37, goes through, so
    // cpsWritten is 1.
    server->Channel().FailNext(2);
    const configfiles::TransferReport report = Import(file, 0);
    EXPECT_FALSE(report.complete());
    EXPECT_EQ(report.count(Kind::ServerError), 2);
    EXPECT_EQ(report.cpsWritten, 1);
    EXPECT_EQ(ObjectCp(0, "BlindsActrSMI[0]", "TimingHold")->RawValue(), "\x02");

    // A device that does not answer gets nothing counted as written.
    server->Channel().SetOffline(*devices[0], true);
    // Once the device is offline with no transaction time, all three writes fail as server errors
    // and none is counted.
    server->Channel().SetTransactionTimeout(0);
    const configfiles::TransferReport offline = Import(file, 0);
    EXPECT_EQ(offline.cpsWritten, 0);
    EXPECT_EQ(offline.count(Kind::ServerError), 3);
}

TEST_F(ConfigTransferTest, AFileThatDidNotLoadWritesNothing)
{
    // Without its end marker the file does not load: the report is marked aborted, and the call
    // log stays empty because nothing is written.
    QByteArray file = Hand({ "Lonmark object [BlindsActrSMI[0]] [x]", "[30 1 1] 0A" });
    file.chop(QByteArray("<Dateiende>\r\n").size());
    server->Channel().ClearCallLog();
    const configfiles::TransferReport report = Import(file, 0);
    EXPECT_TRUE(report.aborted);
    EXPECT_FALSE(report.complete());
    EXPECT_TRUE(server->Channel().CallLog().isEmpty());
}

TEST_F(ConfigTransferTest, TheExtensionBlockIsAppliedOnlyWhole)
{
    const QString block = "Lonmark object [BlindsController[0]] [x]";
    const QStringList whole { block, "Extension [HELVOR_Matrix]", "[1] " + kIdentity, "[2] in",
        "[3] st" };
    auto run = [&](const QStringList &body) {
        const configfiles::TransferReport r = Import(Hand(body), 0);
        return r;
    };

    // Cut off: nothing changes.
    SetIdentity(Object(0, "BlindsController[0]"), "old");
    // Cut after the inputs line, the block lacks its states, so it is reported once as malformed.
    // The old identity and the empty record list stay as they were.
    configfiles::TransferReport r = run(whole.mid(0, 4));
    EXPECT_EQ(r.count(Kind::MatrixMalformed), 1);
    EXPECT_EQ(IdentityOf(Object(0, "BlindsController[0]")), "old");
    EXPECT_TRUE(RecordKeys().isEmpty());

    // Records 1 to 4 taken by other types: the new one is number 5.
    for (int k = 1; k <= 4; ++k)
        AddRecord(k, { QStringLiteral("type %1").arg(k), "a", "b" });
    // Records 1 to 4 are taken, so the file's type is stored as record 5 and the controller claims
    // it.
    r = run(whole);
    EXPECT_EQ(r.count(Kind::MatrixMalformed) + r.count(Kind::RecordDiffers), 0);
    EXPECT_EQ(IdentityOf(Object(0, "BlindsController[0]")), kIdentity);
    EXPECT_EQ(RecordKeys().last(), "HELVOR_Matrix_5");
    EXPECT_EQ(
        store->Find(kIdentity), (datapoints::ControllerMatrixRecord { kIdentity, "in", "st" }));

    // The same identity with other states: the record stays, the import is incomplete.
    QStringList other = whole;
    // The same identity with other states is reported as RecordDiffers, and the stored states stay
    // "st".
    other[4] = "[3] changed";
    r = run(other);
    EXPECT_EQ(r.count(Kind::RecordDiffers), 1);
    EXPECT_EQ(store->Find(kIdentity)->states, "st");

    // No free number.
    for (int k = 6; k <= 100; ++k)
        AddRecord(k, { QStringLiteral("type %1").arg(k), "a", "b" });
    // With keys 1 to 100 all taken, a new identity has no number to go to, and nothing is stored.
    other[2] = "[1] a type never stored";
    r = run(other);
    EXPECT_EQ(r.count(Kind::NoFreeRecord), 1);
    EXPECT_FALSE(store->Find("a type never stored"));
}

TEST_F(ConfigTransferTest, ANvWithoutItsLineKeepsItsCps)
{
    const QByteArray file = Hand({ "Lonmark object [BlindsSwitch[0]] [x]", "NV [nvoSwitch_2] [x]",
        "[11 1 1] 05", "Lonmark object [BlindsSwitch[1]] [x]", "NV [nvoSwitch_2] [x]",
        "[11 1 1] 06", "[1 3 4] 00000001", "[1 3 4] 00000002", "[1 3 4] 00000003" });
    server->Channel().ClearCallLog();
    const configfiles::TransferReport report = Import(file, 0);
    // nvoSwitch_2 belongs to BlindsSwitch[1]; under BlindsSwitch[0] its line does not count.
    EXPECT_EQ(Writes(), "Dev A KeyFunctions 000000010000000200000003; Dev A SendHeartbeat 06");
    EXPECT_EQ(report.count(Kind::NvMissing), 1);
    EXPECT_TRUE(report.problems.contains(
        configfiles::TransferProblem { Kind::NvMissing, "nvoSwitch_1", 6 }));
}

TEST_F(ConfigTransferTest, FlaggedCpsAreLeftAlone)
{
    // A device whose SendOnDelta carries the flag 0x10.
    QFile xif(XifPath());
    ASSERT_TRUE(xif.open(QIODevice::ReadOnly));
    // Latin-1 in and out keeps every byte of the interface file unchanged outside the replaced
    // field.
    QString text = QString::fromLatin1(xif.readAll());
    const auto match = QRegularExpression("CP object:14 +4 +1 +2 +(0x00)").match(text);
    ASSERT_TRUE(match.hasMatch());
    // Only the captured "0x00", four characters long, becomes "0x10"; the rest of the line stays
    // as it was.
    text.replace(match.capturedStart(1), 4, "0x10");
    QTemporaryDir dir;
    const QString flagged = dir.filePath("VARDEK.xif");
    QFile out(flagged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.toLatin1());
    out.close();
    const auto device = subsystem->AppDevices()->Add("Dev F", flagged);
    const auto actuator = device->Interface()->lonmarkObjects()->Item("BlindsActrSMI[0]");
    // The device built from the changed file carries the flag on SendOnDelta.
    ASSERT_EQ(actuator->ConfigProperties()->Item("SendOnDelta")->Flags(), 0x10);

    server->Channel().ClearCallLog();
    const configfiles::TransferReport report = configfiles::ApplyDeviceConfig(
        configfiles::DeviceConfigFile::Parse(
            Hand({ "Lonmark object [BlindsActrSMI[0]] [x]", "[4 1 2] 1234", "[30 1 1] 0A" })),
        actuator, *store);
    // The flagged CP's line is skipped without a write, and no problem names it.
    EXPECT_EQ(Writes(), "Dev F ReferenceMotor 0A");
    for (const configfiles::TransferProblem &p : report.problems)
        EXPECT_NE(p.owner, "SendOnDelta");
}

TEST_F(ConfigTransferTest, AFailedReadLeavesItsSetOutAndIsReported)
{
    // The first channel call fails, and that call is the read of NodeObject's CPs.
    server->Channel().FailNext(1);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    configfiles::DeviceConfigWriter out(buffer);
    const configfiles::TransferReport report
        = configfiles::WriteDisplayedConfig(out, Object(0, "NodeObject"), nullptr);
    EXPECT_EQ(report.problems,
        (QList<configfiles::TransferProblem> { { Kind::ReadFailed, "NodeObject" } }));
    const auto file = configfiles::DeviceConfigFile::Parse(buffer.data());
    ASSERT_TRUE(file.IsValid());
    const auto node = file.FindObject("NodeObject");
    ASSERT_TRUE(node);
    // The file stays valid and keeps the object line, but no CP lines follow it.
    EXPECT_EQ(node->cpBegin, node->cpEnd);
}

// An import ended after each single transaction, as a killed process ends it: each controller
// block is left as it was or claiming no type, never naming a type whose CPs it does not hold.
TEST_F(ConfigTransferTest, AnImportEndedAfterAnyStepLeavesNoFalseClaim)
{
    const QStringList blocks { "BlindsController[0]", "BlindsController[1]" };
    const datapoints::ControllerMatrixRecord oldType { "old type\\", "in\\", "st\\" };
    const datapoints::ControllerMatrixRecord newType { kIdentity, "in\\1\\", "st\\2\\" };
    // The CPs the import writes, in their order.
    const auto held = [this](int device, const QString &block) {
        QList<QByteArray> values;
        for (const auto &cp : *Object(device, block.toLatin1().constData())->ConfigProperties())
            if (!(cp->Flags() & (0x04 | 0x10 | 0x80)))
                values << cp->RawValue();
        return values;
    };
    // The file: both blocks of the first device run the new type, every CP a value of its own.
    AddRecord(1, newType);
    for (const QString &block : blocks) {
        SetIdentity(Object(0, block.toLatin1().constData()), kIdentity);
        // Each CP gets its own fill byte, starting at 0x21, so no two CPs of a block hold the same
        // values.
        char fill = 0x21;
        for (const auto &cp : *Object(0, block.toLatin1().constData())->ConfigProperties())
            cp->SetRawValues(
                0, cp->Dimension(), QByteArray(cp->Dimension() * cp->ByteLength(), fill++));
    }
    configfiles::TransferReport exported;
    QStringList body;
    bool inBlock = false;
    for (const QString &line : platform::SplitLines(
             platform::DecodeWindows1252(ExportDevice(0, &exported)), platform::LineEnds::CrLf)) {
        // An object line or the end marker starts a new stretch. Only the two controller blocks'
        // lines are kept, from their object lines up to the next object line or marker.
        if (line.startsWith("Lonmark object [") || line.startsWith("<"))
            inBlock = line.startsWith("Lonmark object [BlindsController[0]]")
                || line.startsWith("Lonmark object [BlindsController[1]]");
        if (inBlock)
            body << line;
    }
    const QByteArray file = Hand(body);
    // With record 1 removed, the import has to store the new type itself.
    system->Extensions()->Remove(QStringLiteral("HELVOR_Matrix_1"));

    // The second device's blocks run the old type; each round starts from there.
    QMap<QString, QList<QByteArray>> oldValues, newValues;
    for (const QString &block : blocks) {
        oldValues[block] = held(1, block);
        newValues[block] = held(0, block);
        // Without different values, a cut-off import could not be told from a finished one.
        ASSERT_NE(oldValues[block], newValues[block]);
    }
    // Sets the second device back to the old type each round: only record 1 with the old type, the
    // claim withdrawn, the old values written back and the old identity set.
    const auto restore = [&] {
        for (const QString &key : RecordKeys())
            system->Extensions()->Remove(key);
        AddRecord(1, oldType);
        for (const QString &block : blocks) {
            const auto object = Object(1, block.toLatin1().constData());
            datapoints::WithdrawMatrixClaim(object);
            int i = 0;
            for (const auto &cp : *object->ConfigProperties())
                if (!(cp->Flags() & (0x04 | 0x10 | 0x80)))
                    cp->SetRawValues(0, cp->Dimension(), oldValues[block].at(i++));
            SetIdentity(object, oldType.identity);
        }
    };
    const auto importEndedAfter = [&](int steps) {
        restore();
        const qint64 start = lns::NetworkDb::Commits();
        // The database stops taking changes after this many commits; -1 means no limit.
        lns::NetworkDb::EndChangesAfter(steps);
        Import(file, 1);
        lns::NetworkDb::EndChangesAfter(-1);
        // The number of commits the import made since the start of this round.
        return lns::NetworkDb::Commits() - start;
    };

    const qint64 all = importEndedAfter(-1);
    // The full import needs more than four commits, so the loop below cuts it at several different
    // points.
    ASSERT_GT(all, 4);
    int stepsEnded = 0, blocksChecked = 0, falseClaims = 0;
    for (int steps = 0; steps < all; ++steps) {
        // Cut after `steps` commits, the import has made exactly that many.
        EXPECT_EQ(importEndedAfter(steps), steps);
        ++stepsEnded;
        for (const QString &block : blocks) {
            ++blocksChecked;
            const QString claim = IdentityOf(Object(1, block.toLatin1().constData()));
            // A block is consistent when it claims nothing, or when it claims a type whose stored
            // record and held values both belong to that same type.
            const bool holds = claim == "<none>" || claim.isEmpty()
                || (claim == oldType.identity && store->Find(claim) == oldType
                    && held(1, block) == oldValues[block])
                || (claim == kIdentity && store->Find(claim) == newType
                    && held(1, block) == newValues[block]);
            if (!holds) {
                ++falseClaims;
                ADD_FAILURE() << "ended after " << steps << " steps, " << block.toStdString()
                              << " claims " << claim.toStdString();
            }
        }
    }
    EXPECT_EQ(falseClaims, 0);
    // Prints how many cut-off points and blocks were checked.
    std::cout << "import: " << stepsEnded << " steps interrupted, " << blocksChecked
              << " blocks checked, " << falseClaims << " false claims\n";

    // Uninterrupted, both blocks run the new type.
    importEndedAfter(-1);
    for (const QString &block : blocks) {
        // After a full import both blocks claim the new type and hold its values.
        EXPECT_EQ(IdentityOf(Object(1, block.toLatin1().constData())), kIdentity);
        EXPECT_EQ(held(1, block), newValues[block]);
    }
}

// A device whose every CP holds bytes of its own (no two elements of an array alike) and whose
// first controller runs a stored type, exported: the file is the reference file byte for byte,
// and each CP was read from the device once.
TEST_F(ConfigTransferTest, TheExportOfAFilledDeviceIsTheReferenceFile)
{
    int next = 0;
    const auto fill = [&next](const std::shared_ptr<lns::CpCollection> &cps) {
        for (const auto &cp : *cps) {
            QByteArray bytes(cp->Dimension() * cp->ByteLength(), '\0');
            for (qsizetype i = 0; i < bytes.size(); ++i)
                bytes[i] = char((next * 37 + i * 11 + 5) & 0xFF);
            ++next;
            cp->SetRawValues(0, cp->Dimension(), bytes);
        }
    };
    const auto itf = devices[0]->Interface();
    fill(devices[0]->ConfigProperties());
    for (const auto &object : *itf->lonmarkObjects())
        fill(object->ConfigProperties());
    for (const auto &nv : *itf->NetworkVariables())
        fill(nv->ConfigProperties());
    AddRecord(1, { kIdentity, "in\\1\\", "st\\2\\" });
    SetIdentity(Object(0, "BlindsController[0]"), kIdentity);

    server->Channel().ClearCallLog();
    configfiles::TransferReport report;
    const QByteArray file = ExportDevice(0, &report);
    EXPECT_TRUE(report.complete());
    int reads = 0;
    for (const lns::CallRecord &r : server->Channel().CallLog())
        reads += r.operation == QLatin1String("CpRead");
    // One read per filled CP: the device's own, its objects' and its NVs' CPs, `next` of them in
    // all.
    EXPECT_EQ(reads, next);

    // The reference file sits in the test data folder given by CONFIGFILES_TEST_DATA.
    QFile reference(QStringLiteral(CONFIGFILES_TEST_DATA "/FilledDevice.KDC"));
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
    const QByteArray expected = reference.readAll();
    EXPECT_EQ(file.size(), expected.size());
    // On a mismatch, std::mismatch gives the offset of the first differing byte.
    EXPECT_TRUE(file == expected)
        << "first difference at byte "
        << std::mismatch(file.cbegin(), file.cend(), expected.cbegin(), expected.cend()).first
            - file.cbegin();
}

// How a controller block ends after its CPs were imported: the file's identity when the file has
// an extension block (also when the system holds it with other entries or has no room for it,
// which makes the import incomplete), else the record the block had, all three values of it.
TEST_F(ConfigTransferTest, TheObjectEndsWithTheFilesIdentityOrItsOwnRecord)
{
    const datapoints::ControllerMatrixRecord own { "old type\\", "own in\\", "own st\\" };
    const datapoints::ControllerMatrixRecord file { kIdentity, "in\\1\\", "st\\2\\" };
    const QStringList block { "Extension [HELVOR_Matrix]", "[1] " + file.identity,
        "[2] " + file.inputs, "[3] " + file.states };
    struct Case
    {
        const char *name;
        bool ownRecord; // the block carries `own` before the import
        QStringList extension; // the file's lines between the object line and its CP line
        QList<datapoints::ControllerMatrixRecord> stored; // the system's records 1, 2, ...
        // The block's record afterwards ("<none>": no record).
        QString identity;
        QString inputs;
        QString states;
        // Problems counted here leave out the missing-object, CP and NV kinds, since a one-CP file
        // misses almost everything.
        QList<Kind> problems; // of the kinds below
        std::optional<datapoints::ControllerMatrixRecord> storedAfter; // the identity's record
    };
    QList<datapoints::ControllerMatrixRecord> full;
    for (int k = 1; k <= 100; ++k)
        full << datapoints::ControllerMatrixRecord { QStringLiteral("type %1").arg(k), "a", "b" };
    const datapoints::ControllerMatrixRecord other { "other", "a", "b" };
    const datapoints::ControllerMatrixRecord changed { kIdentity, file.inputs, "changed\\" };
    const QList<Case> cases {
        { "no block: the own record stays", true, {}, {}, own.identity, own.inputs, own.states, {},
            std::nullopt },
        { "no block and no record: none", false, {}, {}, "<none>", {}, {}, {}, std::nullopt },
        { "a cut-off block: the own record stays", true, block.mid(0, 3), {}, own.identity,
            own.inputs, own.states, { Kind::MatrixMalformed }, std::nullopt },
        { "stored alike in record 3: no new record", true, block, { other, other, file },
            file.identity, own.inputs, own.states, {}, file },
        { "stored with other states: identity set, record left", true, block, { other, changed },
            file.identity, own.inputs, own.states, { Kind::RecordDiffers }, changed },
        { "no free record: identity set", true, block, full, file.identity, own.inputs, own.states,
            { Kind::NoFreeRecord }, std::nullopt },
        { "not yet stored, no own record: added", false, block, { other }, file.identity, {}, {},
            {}, file },
    };

    const auto object = Object(0, "BlindsController[0]");
    std::shared_ptr<lns::ConfigProperty> cp;
    // The first CP with a single element and none of the flags 0x04, 0x10 or 0x80, which the
    // import always writes.
    for (const auto &c : *object->ConfigProperties())
        if (!cp && c->Dimension() == 1 && !(c->Flags() & (0x04 | 0x10 | 0x80)))
            cp = c;
    ASSERT_TRUE(cp);
    // Each case writes a fresh fill byte, 0x31, 0x32 and so on, so a CP left over from an earlier
    // case would show.
    char fill = 0x31;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &key : RecordKeys())
            system->Extensions()->Remove(key);
        for (qsizetype k = 0; k < c.stored.size(); ++k)
            AddRecord(int(k + 1), c.stored.at(k));
        // Every case starts with no claim; cases marked ownRecord then get all three values of
        // `own`.
        datapoints::WithdrawMatrixClaim(object);
        if (c.ownRecord) {
            const auto record = object->Extensions()->Add(QStringLiteral("HELVOR_Matrix"));
            record->SetValue1(own.identity);
            record->SetValue2(own.inputs);
            record->SetValue3(own.states);
        }
        const QByteArray value(cp->ByteLength(), fill++);
        const QStringList lines = QStringList { "Lonmark object [BlindsController[0]] [x]" }
            + c.extension
            + QStringList { configfiles::CpKey(cp->TypeIndex(), 1, cp->ByteLength()) + u' '
                  + QString::fromLatin1(value.toHex().toUpper()) };

        const configfiles::TransferReport report = Import(Hand(lines), 0);
        // The CP is written in every case, whatever happens to the extension block.
        EXPECT_EQ(cp->RawValue(), value);
        const auto record = datapoints::GetMatrixExtensionRecord(object);
        EXPECT_EQ(record ? record->Value1() : QStringLiteral("<none>"), c.identity);
        EXPECT_EQ(record ? record->Value2() : QString(), c.inputs);
        EXPECT_EQ(record ? record->Value3() : QString(), c.states);
        QList<Kind> problems;
        for (const configfiles::TransferProblem &p : report.problems)
            if (p.kind != Kind::ObjectMissing && p.kind != Kind::CpMissing
                && p.kind != Kind::NvMissing)
                problems << p.kind;
        EXPECT_EQ(problems, c.problems);
        EXPECT_EQ(store->Find(file.identity), c.storedAfter);
        // The record count grows by one only when the file's record ended up stored and was not
        // already among the seeded ones. With {other} it ends at 2; with record 3 alike it stays
        // 3; with 100 taken it stays 100.
        EXPECT_EQ(RecordKeys().size(),
            c.stored.size() + (c.storedAfter && !c.stored.contains(*c.storedAfter)));
    }
}

// Every object without a controller type is normal: a full export says nothing about it.
TEST_F(ConfigTransferTest, AFullExportLogsNothingForObjectsWithoutAType)
{
    AddRecord(1, { kIdentity, "in\\", "st\\" });
    SetIdentity(Object(0, "BlindsController[0]"), kIdentity);
    // Static, because the handler has to be a captureless lambda to convert to a QtMessageHandler.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &context, const QString &message) {
            logged << QString::fromLatin1(context.category) + u' ' + message;
        });
    configfiles::TransferReport report;
    ExportDevice(0, &report);
    // The earlier handler is restored before the checks, so a failing assertion here does not
    // leave the capture in place.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(report.complete());
    // No message of any category was logged during the whole export.
    EXPECT_EQ(logged, QStringList());
}
