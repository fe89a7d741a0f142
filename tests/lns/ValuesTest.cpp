/*
 * Tests how the values of a device's network variables, configuration properties, object requests
 * and status, and its state are written, read back, refused and kept. Each test starts from a
 * fresh "Dev A" built by the fixture and checks results three ways: as text in the item's current
 * format, as counts in the channel's call log, and as rows in the network's SQLite file. Together
 * the tests show that a refused value changes nothing, that service requests are padded and handed
 * to a responder, and that a read gives what the file holds, even after another connection changed
 * it.
 */
#include "LnsFixture.h"

#include <functional>

using namespace lns;

namespace {

// Adds one device per test and keeps its NV collection and LonMark object collection, so each test
// can look items up by name or index.
class Values : public LnsTest
{
protected:
    void SetUp() override
    {
        LnsTest::SetUp();
        device = AddDevice("Dev A");
        nvs = device->Interface()->NetworkVariables();
        objects = device->Interface()->lonmarkObjects();
    }
    std::shared_ptr<NetworkVariable> Nv(const QString &n) { return nvs->Item(n); }
    // Counts the call-log entries whose operation equals the given name; the comparison adds 1 or
    // 0 for each entry. BadNvWritesWriteNothing expects 0 for "NvWrite" after six refused values.
    int Writes(const QString &operation)
    {
        int n = 0;
        for (const CallRecord &r : channel().CallLog())
            n += r.operation == operation;
        return n;
    }

    std::shared_ptr<AppDevice> device;
    std::shared_ptr<NvCollection> nvs;
    std::shared_ptr<LonMarkObjectCollection> objects;
};

} // namespace

// RawHex reads two upper-case hex digits per byte, separated by tabs, and takes lower case or
// single digits as input. RawHexPacked joins the bytes without tabs, and Raw gives decimals: bytes
// 01 C8 00 FF read "1\t200\t0\t255".
TEST_F(Values, NvReadsAndWritesInItsFormat)
{
    const auto nv = Nv("nvoSwitch_1");
    EXPECT_EQ(nv->Format(), Format::RawHex);
    EXPECT_EQ(nv->Value(), "00\tC8\t01\t00"); // the initial value of the interface file
    nv->SetValue("1\tc8\t0\tFF");
    EXPECT_EQ(nv->Value(), "01\tC8\t00\tFF");
    nv->SetFormat(Format::RawHexPacked);
    EXPECT_EQ(nv->Value(), "01C800FF");
    nv->SetFormat(Format::Raw);
    EXPECT_EQ(nv->Value(), "1\t200\t0\t255");
    nv->SetValue("2\t3\t4\t5");
    nv->SetFormat(Format::RawHex);
    EXPECT_EQ(nv->Value(), "02\t03\t04\t05");

    // A refused format leaves the NV in the format it had, here RawHex.
    EXPECT_LNS_ERROR(nv->SetFormat("HEX"), Err::InvalidFormat);
    EXPECT_LNS_ERROR(nv->SetFormat(Format::ObjRequest), Err::InvalidFormat); // 4 bytes
    EXPECT_EQ(nv->Format(), Format::RawHex);
    // NVs of the object request and status types start in those formats.
    EXPECT_EQ(Nv("nviRequest")->Format(), Format::ObjRequest);
    EXPECT_EQ(Nv("nvoStatus")->Format(), Format::ObjStatus);
}

TEST_F(Values, BadNvWritesWriteNothing)
{
    const auto nv = Nv("nvoSwitch_1");
    channel().ClearCallLog();
    // The texts are refused for having three fields, five fields, a non-hex field, spaces instead
    // of tabs, no text at all, and a field of hex 100 (256), which does not fit a byte.
    for (const char *text :
        { "1\t2\t3", "1\t2\t3\t4\t5", "1\t2\t3\tXY", "1 2 3 4", "", "1\t2\t3\t100" })
        EXPECT_LNS_ERROR(nv->SetValue(text), Err::InvalidValue);
    EXPECT_EQ(Writes("NvWrite"), 0); // refused before any transaction
    EXPECT_EQ(nv->Value(), "00\tC8\t01\t00");
}

TEST_F(Values, ServiceNvsTakeShorterValues)
{
    const auto service = Nv("nviService");
    service->SetValue("1\t2\t3");
    // Three given bytes are padded with 17 zero bytes to the 20 the service NV holds; 21 bytes are
    // refused.
    EXPECT_EQ(service->Value(), "01\t02\t03" + QString("\t00").repeated(17));
    EXPECT_LNS_ERROR(service->SetValue(QString("1\t").repeated(20) + "1"), Err::InvalidValue);
    EXPECT_EQ(service->Value(), "01\t02\t03" + QString("\t00").repeated(17));
    const auto answer = Nv("nvoService");
    answer->SetValue("1\t2");
    // nvoService pads the same way: 2 given bytes plus 18 zero bytes.
    EXPECT_EQ(answer->Value(), "01\t02" + QString("\t00").repeated(18));
    // Other NVs need every byte.
    EXPECT_LNS_ERROR(Nv("nvoSwitch_2")->SetValue("1\t2"), Err::InvalidValue);
}

TEST_F(Values, ServiceRequestsReachTheResponderOfTheirProtocol)
{
    const auto in = Nv("nviService");
    const auto out = Nv("nvoService");
    out->SetFormat(Format::RawHexPacked);
    in->SetFormat(Format::RawHexPacked);
    in->SetValue("7F0102"); // automaton, padded
    in->SetValue("20050607"); // SMI
    in->SetValue("000506");
    in->SetValue("FD0102");
    in->SetValue("500102"); // no protocol: stored, not answered
    in->SetValue("FE0102");
    // 500102 is stored but not answered, and FE0102 replaces it. Neither appears in the request
    // log checked below.
    EXPECT_EQ(in->Value(), "FE0102" + QString("00").repeated(17));
    // Fewer than 3 or more than 20 bytes are refused; the last request stays.
    for (const QString &bad : { QString("0506"), QString("7F"), QString("7F").repeated(21) })
        EXPECT_LNS_ERROR(in->SetValue(bad), Err::InvalidValue);
    // Each refused value leaves the last accepted request in place.
    EXPECT_EQ(in->Value(), "FE0102" + QString("00").repeated(17));

    // A second connection to the network's own file, used to read the logged requests.
    NetworkDb db(QDir(ObjectServer::DatabaseFolder()).filePath(name + ".sqlite"), false);
    EXPECT_EQ(ReceivedServiceRequests(db, device->Handle()),
        QStringList({ "automaton 7F0102" + QString("00").repeated(17),
            "SMI 20050607" + QString("00").repeated(16), "SMI 000506" + QString("00").repeated(17),
            "automaton FD0102" + QString("00").repeated(17) }));
    // The SMI lines answered the last SMI request: service 06 is not one the lines take.
    EXPECT_EQ(out->Value(), "0005FE00FFFFFFFF" + QString("00").repeated(12));
}

// Each Answering records the request it was handed and returns a preset answer. This lets the test
// see which responder DispatchServiceRequest picked.
TEST_F(Values, ServiceAnswersArePaddedAndMustFitNvoService)
{
    struct Answering : ServiceResponder
    {
        QByteArray answer;
        QByteArray seen;
        QByteArray Respond(SimDevice &, const QByteArray &request) override
        {
            seen = request;
            return answer;
        }
    } automaton, smi;
    const auto in = Nv("nviService");
    const auto out = Nv("nvoService");
    out->SetFormat(Format::RawHexPacked);
    NetworkDb db(QDir(ObjectServer::DatabaseFolder()).filePath(name + ".sqlite"), false);
    // The SimDevice works on the same file and device handle as the NVs read below, so what the
    // dispatch writes shows in out->Value().
    SimDevice sim(db, device->Handle());
    const int index = sim.NvIndex("nviService");

    automaton.answer = QByteArray::fromHex("A105");
    // 800102 reaches only the automaton responder, padded to 20 bytes. Its 2-byte answer A105
    // lands in nvoService padded with 18 zero bytes.
    DispatchServiceRequest(sim, index, QByteArray::fromHex("800102"), automaton, smi);
    EXPECT_EQ(automaton.seen.toHex().toUpper(), "800102" + QByteArray("00").repeated(17));
    EXPECT_TRUE(smi.seen.isEmpty());
    EXPECT_EQ(out->Value(), "A105" + QString("00").repeated(18));

    // An answer that does not fit fails the whole write: the request stays unwritten.
    smi.answer = QByteArray(21, '\1');
    // The automaton answer A105 still fits, so only smi's 21-byte answer, one byte more than
    // nvoService's 20, can cause this refusal. Neither NV changes.
    EXPECT_LNS_ERROR(
        DispatchServiceRequest(sim, index, QByteArray::fromHex("010203"), automaton, smi),
        Err::InvalidValue);
    in->SetFormat(Format::RawHexPacked);
    EXPECT_EQ(in->Value(), "800102" + QString("00").repeated(17));
    EXPECT_EQ(out->Value(), "A105" + QString("00").repeated(18));
}

TEST_F(Values, ObjectRequestsAndStatus)
{
    const auto request = objects->Item(1)->NetworkVariables()->Item(1);
    const auto status = objects->Item(1)->NetworkVariables()->Item(2);
    const auto block = objects->Item("Switch[1]");
    // Takes the third comma-separated field of the status: "2,0,1,0" gives "1".
    const auto thirdField = [&] { return status->Value().section(',', 2, 2); };

    // As the info window asks: request the status, read the third field.
    request->SetValue("2,RQ_UPDATE_STATUS");
    EXPECT_EQ(status->Value(), "2,0,0,0");
    block->Request(Request::Disabled);
    request->SetValue("2,RQ_UPDATE_STATUS");
    EXPECT_EQ(thirdField(), "1");
    EXPECT_EQ(block->Status(), "2,0,1,0");
    block->Request(Request::Enable);
    EXPECT_EQ(block->Status().section(',', 2, 2), "0");

    // Request number 1, sent as text through the NV, sets the third field to 1 again, as
    // Request::Disabled did.
    request->SetValue("2,1"); // a request by number, through the NV
    EXPECT_EQ(status->Value(), "2,0,1,0");
    request->SetValue("9,RQ_UPDATE_STATUS"); // no such object
    EXPECT_EQ(status->Value(), "9,1,0,0");
    EXPECT_LNS_ERROR(block->Request(3), Err::InvalidRequest); // self test is not offered
    // 3 fits in a byte but is not offered, so it gives InvalidRequest; 256 does not fit in a byte,
    // so it gives InvalidValue.
    EXPECT_LNS_ERROR(block->Request(256), Err::InvalidValue);
    EXPECT_EQ(block->Status(), "2,0,1,0"); // a refused request changes nothing
}

TEST_F(Values, CpValuesElementsAndRawWrites)
{
    // Table holds six bytes read as three 2-byte elements: ElementValue(1) is bytes 2 and 3,
    // "0304", and index 3 is refused.
    const auto cp = objects->Item("Switch[0]")->ConfigProperties()->Item("Table");
    EXPECT_EQ(cp->TypeIndex(), 11);
    EXPECT_EQ(cp->Flags(), 0x10);
    EXPECT_EQ(cp->Value(), "01\t02\t03\t04\t05\t06");
    cp->SetFormat(Format::RawHexPacked);
    EXPECT_EQ(cp->Value(), "010203040506");
    EXPECT_EQ(cp->ElementValue(1), "0304");

    cp->SetFormat(Format::Raw);
    // In Raw the element text is decimal: 10 and 11 become bytes 0a 0b at offset 4.
    cp->SetElementValue(2, "10\t11");
    EXPECT_EQ(cp->RawValue().toHex(), "010203040a0b");
    for (const char *text : { "10", "10\t11\t12", "10\t256", "a\tb" })
        EXPECT_LNS_ERROR(cp->SetElementValue(0, text), Err::InvalidValue);
    EXPECT_LNS_ERROR(cp->SetElementValue(3, "1\t2"), Err::InvalidValue);
    EXPECT_LNS_ERROR(cp->ElementValue(-1), Err::InvalidValue);
    EXPECT_LNS_ERROR(cp->SetFormat(Format::ObjRequest), Err::InvalidFormat);

    // SetRawValues(first, count, data) needs exactly count times 2 bytes. (0,3) rewrites all six
    // bytes, then (1,2) rewrites bytes 2 to 5, giving aabb11223344.
    cp->SetRawValues(0, 3, QByteArray::fromHex("AABBCCDDEEFF"));
    cp->SetRawValues(1, 2, QByteArray::fromHex("11223344"));
    EXPECT_EQ(cp->RawValue().toHex(), "aabb11223344");
    // The calls are refused for 5 bytes where 6 are needed, for elements 2 and 3 running past the
    // last element, and for a count of 0.
    EXPECT_LNS_ERROR(cp->SetRawValues(0, 3, QByteArray(5, '\0')), Err::InvalidValue);
    EXPECT_LNS_ERROR(cp->SetRawValues(2, 2, QByteArray(4, '\0')), Err::InvalidValue);
    EXPECT_LNS_ERROR(cp->SetRawValues(0, 0, QByteArray()), Err::InvalidValue);
    EXPECT_EQ(cp->RawValue().toHex(), "aabb11223344");
    // The other object's CP of the same name is another CP.
    EXPECT_EQ(objects->Item("Switch[1]")->ConfigProperties()->Item("Table")->RawValue().toHex(),
        "0a0b0c0d0e0f");
}

TEST_F(Values, StoringRawValuesNeedsNoDevice)
{
    const auto cp = device->ConfigProperties()->Item("DeviceSetting");
    // With the device offline, SetRawValues fails with NoResponse, but StoreRawValues only logs a
    // "CpRawStore" call with the bytes.
    channel().SetOffline(*device, true);
    EXPECT_LNS_ERROR(cp->SetRawValues(0, 1, QByteArray::fromHex("5678")), Err::NoResponse);
    cp->StoreRawValues(0, 1, QByteArray::fromHex("5678"));
    EXPECT_EQ(channel().CallLog().last().operation, "CpRawStore");
    EXPECT_EQ(channel().CallLog().last().value, "5678");
    channel().SetOffline(*device, false);
    // Back online, the device still reports its own value 1234, not the stored 5678.
    EXPECT_EQ(cp->RawValue().toHex(), "1234"); // the device itself still has its value
    EXPECT_LNS_ERROR(cp->StoreRawValues(0, 2, QByteArray(4, '\0')), Err::InvalidValue);
}

TEST_F(Values, ResetRestoresNvsAndKeepsConfiguration)
{
    const auto nv = Nv("nvoSwitch_1");
    const auto cp = device->ConfigProperties()->Item("DeviceSetting");
    const auto block = objects->Item("Switch[0]");
    nv->SetValue("9\t9\t9\t9");
    cp->SetRawValues(0, 1, QByteArray::fromHex("ABCD"));
    block->Request(Request::Disabled);
    device->SetState(12);

    device->Reset();
    // Reset brings the NV back to the interface file's initial value. The CP bytes and the device
    // state are kept, and the object's status third field returns to 0.
    EXPECT_EQ(nv->Value(), "00\tC8\t01\t00");
    EXPECT_EQ(cp->RawValue().toHex(), "abcd");
    EXPECT_EQ(block->Status(), "1,0,0,0");
    EXPECT_EQ(device->State(), 12);
}

TEST_F(Values, DeviceState)
{
    EXPECT_EQ(device->State(), 4);
    device->SetState(12);
    EXPECT_EQ(device->State(), 12);
    // 70000 is refused and the earlier state of 12 stays.
    EXPECT_LNS_ERROR(device->SetState(70000), Err::InvalidValue);
    EXPECT_EQ(device->State(), 12);
}

// After each step the NV reads what the file holds, as a connection of its own sees it: whatever
// changed it since, here or elsewhere, a write that failed, a reset or a rollback.
TEST_F(Values, AReadGivesWhatTheFileHoldsAfterWritesHereAndElsewhere)
{
    const auto nv = Nv("nvoSwitch_1");
    const auto other = Nv("nvoSwitch_2");
    nv->SetFormat(Format::RawHexPacked);
    other->SetFormat(Format::RawHexPacked);
    NetworkDb &db = device->Ref().ctx->Db();
    SimDevice sim(db, device->Handle());
    const QString path = QDir(ObjectServer::DatabaseFolder()).filePath(name + ".sqlite");
    {
        // A connection of its own on the same file, so its changes bypass the NetworkDb the NVs
        // use.
        RawDb raw(path);
        // The test relies on idx 3 being nvoSwitch_1's row: written() writes index 3, and each
        // case compares that row with nv.
        const QString row = QStringLiteral(" WHERE device_id=%1 AND idx=3").arg(device->Handle());
        const auto elsewhere = [&](const char *hex) {
            raw.Run(QStringLiteral("UPDATE nvs SET value=x'%1'").arg(hex) + row);
        };
        // Returns a closure rather than writing at once, so a case can call it inside db.Write,
        // where a throw rolls the write back.
        const auto written = [&](const char *hex) {
            return [&sim, hex] { sim.SetNvValue(3, QByteArray::fromHex(hex)); };
        };
        struct Case
        {
            const char *what;
            std::function<void()> steps;
        };
        const Case cases[] = {
            { "written here", [&] { nv->SetValue("11111111"); } },
            { "then elsewhere", [&] { elsewhere("22222222"); } },
            { "here, elsewhere, then another NV here",
                [&] {
                    nv->SetValue("33333333");
                    elsewhere("44444444");
                    other->SetValue("01020304");
                } },
            { "here, then a write of the wrong length",
                [&] {
                    nv->SetValue("55555555");
                    EXPECT_LNS_ERROR(nv->SetValue("5555"), Err::InvalidValue);
                } },
            { "here, then the device reset",
                [&] {
                    nv->SetValue("66666666");
                    sim.Reset();
                } },
            { "here in a transaction, then again in a part of it that was undone",
                [&] {
                    // The outer Write commits 77777777. The inner Write throws, which undoes only
                    // 88888888, so the file holds 77777777.
                    db.Write([&] {
                        written("77777777")();
                        EXPECT_THROW(db.Write([&] {
                            written("88888888")();
                            throw std::runtime_error("undone");
                        }),
                            std::runtime_error);
                    });
                } },
            { "here, then a transaction that failed as a whole",
                [&] {
                    // The whole transaction rolls back, so the file keeps 99999999 and not
                    // AAAAAAAA.
                    nv->SetValue("99999999");
                    EXPECT_THROW(db.Write([&] {
                        written("AAAAAAAA")();
                        throw std::runtime_error("undone");
                    }),
                        std::runtime_error);
                } },
            { "elsewhere, then here and read twice",
                [&] {
                    elsewhere("BBBBBBBB");
                    nv->SetValue("CCCCCCCC");
                    EXPECT_EQ(nv->Value(), "CCCCCCCC");
                } },
        };
        // The cases run in order on the same NV, so each comparison starts from the state every
        // earlier case left behind.
        for (const Case &c : cases) {
            c.steps();
            EXPECT_EQ(nv->Value().toStdString(),
                raw.Run("SELECT hex(value) FROM nvs" + row).toString().toStdString())
                << c.what;
        }
    }
}
