#include "lns/SmiBus.h"

#include "LnsFixture.h"
#include "lns/Context.h"
#include "lns/LnsError.h"
#include "lns/SimDevice.h"
#include "support/TiedProcess.h"

#include <QProcess>
#include <functional>

using namespace lns;

namespace {

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex).leftJustified(20, '\0');
}

// The first eight reply bytes as hex, or "" for no reply.
QByteArray Answer(SmiBus &bus, const char *request)
{
    return AnswerSmiRequest(bus, Hex(request)).left(8).toHex().toUpper();
}

// Line 1: maker 2 motors 00001000 (unaddressed) and 00003000 (address 4, at the lower end);
// line 2: maker 2 motor 00002000; line 3 is not connected and holds maker 7 motor 00000001.
SmiBus TestBus()
{
    SmiBus bus;
    bus.motors = { { 0x1000, 2, 1 }, { 0x3000, 2, 1, 4, 100 }, { 0x2000, 2, 2 }, { 0x1, 7, 3 } };
    bus.lines = 3;
    return bus;
}

TEST(SmiBusAnswers, EveryRequestKind)
{
    const struct
    {
        const char *request, *reply;
    } cases[] = {
        // line probes: connected, connected, not connected
        { "0111034000", "01110318FFFFFFFF" },
        { "0222034000", "02220318FFFFFFFF" },
        { "0344034000", "03440300FFFFFFFF" },
        // manufacturer probes: maker 2 on lines 1 and 2; maker 7 only on the dead line 3
        { "10330442 3C", "10330418FFFFFFFF" },
        { "11770447 3C", "11770400FFFFFFFF" },
        // ID comparisons of maker 2 on lines 1 and 2: lower / higher among the unaddressed
        // (00001000, 00002000), equal among all
        { "12330722 7D 00001800", "12330718E0E0FFFF" },
        { "13330722 7D 00001000", "13330718FFE0E0FF" },
        { "14330722 7D 00003000", "14330718E0FFE0FF" }, // addressed: found only by its ID
        { "15330722 7D 80000000", "15330718E0FFFFFF" }, // the unknown-motor probe
        { "16330723 7D 80000000", "16330700FFFFFFFF" }, // no motor of maker 3
        { "17110722 7D 00002000", "17110718E0FFFFFF" }, // motor 00002000 is not on line 1
        // motor information: address 4 at the lower end with its ends set; no address 5
        { "10110334 00", "10110318FFE0FFE0" },
        { "10110335 00", "1011FE00FFFFFFFF" },
        // not understood, also a known command without its marker byte or with a low nibble
        // it does not take
        { "18110606 00", "1811FE00FFFFFFFF" },
        { "19330722 7C 00001000", "1933FE00FFFFFFFF" },
        { "1A330942 FC 00001000 3C07", "1A33FE00FFFFFFFF" },
        { "1B110341 00", "1B11FE00FFFFFFFF" },
        { "1C3306 41 C0000A02", "1C33FE00FFFFFFFF" },
    };
    for (const auto &c : cases) {
        SmiBus bus = TestBus();
        EXPECT_EQ(
            Answer(bus, QByteArray(c.request).replace(' ', "").constData()), QByteArray(c.reply))
            << c.request;
    }
}

TEST(SmiBusAnswers, AddressAssignmentAndJogChangeTheMotors)
{
    SmiBus bus = TestBus();
    // 05 33 09 42 FD 00001000 3C 07: motor 00001000 of maker 2 takes address 7.
    EXPECT_EQ(Answer(bus, "0533094 2FD000010003C07"), QByteArray("05330918FFFFFFFF"));
    EXPECT_EQ(bus.motors[0].address, 7);
    // Now it is out of the lower/higher comparisons, still found by its ID.
    EXPECT_EQ(Answer(bus, "10330722 7D 00001800"), QByteArray("10330718FFE0FFFF"));
    EXPECT_EQ(Answer(bus, "11330722 7D 00001000"), QByteArray("11330718FFE0E0FF"));
    // An ID nobody has: not acknowledged, nothing changes.
    EXPECT_EQ(Answer(bus, "01330942FD000055553C08"), QByteArray("01330900FFFFFFFF"));
    // Jog down, up and stop of address 7 on line 1.
    EXPECT_EQ(Answer(bus, "0211035702").mid(6, 2), QByteArray("18"));
    EXPECT_EQ(bus.motors[0].position, 100);
    Answer(bus, "0211035701");
    EXPECT_EQ(bus.motors[0].position, 0);
    Answer(bus, "0211035700");
    EXPECT_EQ(bus.motors[0].position, 0);
}

// Position query, travel and steps: the positions move between the ends 0 and 100.
TEST(SmiBusAnswers, PositionsTravelAndSteps)
{
    SmiBus bus;
    // Addresses 1 and 2 on line 1, address 3 on line 2, one motor without an address.
    bus.motors = { { 0x10, 2, 1, 1, 50 }, { 0x20, 2, 1, 2, 50 }, { 0x30, 2, 2, 3, 50 },
        { 0x40, 2, 1, -1, 50 } };
    const auto positions = [&] {
        QList<int> p;
        for (const SmiMotor &m : bus.motors)
            p << m.position;
        return p;
    };
    const struct
    {
        const char *request, *reply;
        QList<int> after;
    } cases[] = {
        // position query of address 1: 45 and 0032 (50); no motor 5: refused
        { "0111037105 00", "01110318450032FF", { 50, 50, 50, 50 } },
        { "0111037505 00", "0111FE00FFFFFFFF", { 50, 50, 50, 50 } },
        // step down 16 (22) and up 32 (21) of address 2; the end stops the step
        { "02110452 2210", "02110418FFFFFFFF", { 50, 66, 50, 50 } },
        { "03110452 2120", "03110418FFFFFFFF", { 50, 34, 50, 50 } },
        { "04110452 2120", "04110418FFFFFFFF", { 50, 2, 50, 50 } },
        { "05110452 2120", "05110418FFFFFFFF", { 50, 0, 50, 50 } },
        // a step code that is neither up nor down moves nothing
        { "06110452 2320", "06110400FFFFFFFF", { 50, 0, 50, 50 } },
        // group travel on lines 1 and 2: mask 000A (addresses 1 and 3) down, 0004 up
        { "0733064 0C0000A02", "07330618FFFFFFFF", { 100, 0, 100, 50 } },
        { "0833064 0C0000401", "08330618FFFFFFFF", { 100, 0, 100, 50 } },
        // group step up 8 of addresses 1 and 3, but only line 1 addressed
        { "0911074 0C0000A2108", "09110718FFFFFFFF", { 92, 0, 100, 50 } },
        // a mask of nobody present
        { "0A11074 0C000082108", "0A110700FFFFFFFF", { 92, 0, 100, 50 } },
        // motor travel (the jog) of address 2 to the lower end
        { "0B11035202", "0B110318FFFFFFFF", { 92, 100, 100, 50 } },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(
            Answer(bus, QByteArray(c.request).replace(' ', "").constData()), QByteArray(c.reply))
            << c.request;
        EXPECT_EQ(positions(), c.after) << c.request;
    }
}

TEST(SmiBusAnswers, SwitchableFaults)
{
    SmiBus bus = TestBus();
    bus.refuse = 2;
    EXPECT_EQ(Answer(bus, "0111034000"), QByteArray("0111FE00FFFFFFFF").left(8) + "00000000");
    EXPECT_EQ(Answer(bus, "0211034000").mid(4, 2), QByteArray("FE"));
    EXPECT_EQ(Answer(bus, "0311034000"), QByteArray("03110318FFFFFFFF"));
    EXPECT_EQ(bus.refuse, 0);

    bus.wrongByte = true;
    EXPECT_EQ(Answer(bus, "0411034000").left(2), QByteArray("44"));
    bus.wrongByte = false;
    bus.stale = true; // the previous reply comes again
    EXPECT_EQ(Answer(bus, "0511034000").left(2), QByteArray("04"));
    bus.stale = false;
    bus.silent = true;
    EXPECT_EQ(Answer(bus, "0611034000"), QByteArray());
}

class SmiBusStorage : public LnsTest
{
};

// The bus lives in the network database: the device answers through its service NV pair, and
// what a request changed is there for the next process.
TEST_F(SmiBusStorage, TheDeviceAnswersFromTheDatabase)
{
    const auto device = AddDevice("Dev", VardekXif());
    SmiBus bus = TestBus();
    SetSmiBus(*device, bus);
    const auto in = device->Interface()->NetworkVariables()->Item("nviService");
    const auto out = device->Interface()->NetworkVariables()->Item("nvoService");
    in->SetFormat(Format::RawHexPacked);
    out->SetFormat(Format::RawHexPacked);
    in->SetValue("05330942FD000010003C07");
    EXPECT_EQ(out->Value().left(8), "05330918");
    Reopen();
    const auto again = subsystem->AppDevices()->Item("Dev");
    EXPECT_EQ(SmiBusOf(*again).motors[0].address, 7);
    EXPECT_EQ(SmiBusOf(*again).lines, 3);
}

// Exchanges through the device answer as the bus in memory does and leave the state it has; a
// second process sees that state.
TEST_F(SmiBusStorage, ExchangesLeaveTheStateOfTheBusInMemory)
{
    const auto device = AddDevice("Dev", VardekXif());
    SmiBus memory = TestBus();
    memory.refuse = 1;
    SetSmiBus(*device, memory);
    const auto in = device->Interface()->NetworkVariables()->Item("nviService");
    const auto out = device->Interface()->NetworkVariables()->Item("nvoService");
    in->SetFormat(Format::RawHexPacked);
    out->SetFormat(Format::RawHexPacked);
    const auto exchange = [&](const char *request) {
        const QByteArray r = QByteArray(request).replace(' ', "");
        in->SetValue(QString::fromLatin1(r));
        EXPECT_EQ(out->Value().left(40).toLatin1(),
            AnswerSmiRequest(memory, Hex(r.constData())).toHex().toUpper())
            << request;
    };
    exchange("0111034000"); // refused
    exchange("0533094 2FD000010003C07"); // 00001000 takes address 7
    exchange("0611035702"); // address 7 travels down
    exchange("08110454 2105"); // address 4 steps up by 5
    exchange("0922094 2FD000020003C08"); // 00002000 on line 2 takes address 8
    exchange("0A330722 7D 00001800"); // nothing moves
    SmiBus stored = SmiBusOf(*device);
    stored.stale = memory.stale = true;
    SetSmiBus(*device, stored);
    exchange("0B11034000"); // the previous reply again

    const SmiBus after = SmiBusOf(*device);
    EXPECT_EQ(after.motors, memory.motors);
    EXPECT_EQ(after.lines, memory.lines);
    EXPECT_EQ(after.refuse, 0);
    EXPECT_EQ(after.lastReply, memory.lastReply);
    EXPECT_EQ(memory.motors[0].address, 7);
    EXPECT_EQ(memory.motors[1].position, 95);

    TiedProcess host;
    host.start(QCoreApplication::applicationDirPath() + "/lns-host", { "motors", name, "Sub/Dev" });
    ASSERT_TRUE(host.waitForFinished(60000));
    const QString listed = QString::fromLocal8Bit(host.readAllStandardOutput());
    for (const SmiMotor &m : memory.motors)
        EXPECT_TRUE(listed.contains(SmiMotorText(m))) << listed.toStdString();
}

// The device keeps the bus between exchanges; the next exchange still answers from what the
// database holds after a change made otherwise: by another connection, another process, a
// store on this connection, or an exchange whose transaction was rolled back.
TEST_F(SmiBusStorage, TheNextExchangeSeesChangesMadeOtherwise)
{
    const auto device = AddDevice("Dev", VardekXif());
    const qint32 handle = device->Handle();
    NetworkDb &db = device->Ref().ctx->Db();
    SimDevice sim(db, handle);
    const QString path = QDir(ObjectServer::DatabaseFolder()).filePath(name + ".sqlite");
    // Motor information of address 7: refused while no motor has it.
    const auto address7
        = [&] { return AnswerSmiBus(sim, Hex("1011033700")).left(4).toHex().toUpper(); };
    const auto giveAddress7 = [&](NetworkDb &on) {
        SmiBus bus = LoadSmiBus(on, handle);
        bus.motors[0].address = 7;
        StoreSmiBus(on, handle, bus);
    };
    const struct
    {
        const char *what;
        std::function<void()> change;
        QByteArray after;
    } cases[] = {
        { "another connection",
            [&] {
                NetworkDb other(path, false);
                giveAddress7(other);
            },
            "10110318" },
        { "another process",
            [&] {
                TiedProcess host;
                host.start(QCoreApplication::applicationDirPath() + "/lns-host",
                    { "set-motor", name, "Sub/Dev", "00001000", "2", "1", "7" });
                ASSERT_TRUE(host.waitForFinished(60000));
                EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
            },
            "10110318" },
        { "a store on this connection", [&] { giveAddress7(db); }, "10110318" },
        { "a rolled-back exchange",
            [&] {
                EXPECT_LNS_ERROR(db.Write([&] {
                    EXPECT_EQ(AnswerSmiBus(sim, Hex("05330942FD000010003C07")).left(4).toHex(),
                        "05330918");
                    EXPECT_EQ(address7(), "10110318");
                    throw LnsError(Err::Database, QStringLiteral("the exchange failed later"));
                }),
                    Err::Database);
            },
            "1011FE00" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetSmiBus(*device, TestBus());
        EXPECT_EQ(address7(), "1011FE00");
        c.change();
        EXPECT_EQ(address7(), c.after);
        EXPECT_EQ(LoadSmiBus(db, handle).motors[0].address, c.after == "1011FE00" ? -1 : 7);
    }
}

TEST(SmiMotorText, ParsesWhatItWritesAndRefusesTheRest)
{
    const SmiMotor motor { 0x00ABCDEF, 12, 3, 9, 40 };
    QString error;
    EXPECT_EQ(SmiMotorText(motor), "00ABCDEF 12 3 9 40");
    EXPECT_EQ(ParseSmiMotor(SmiMotorText(motor).split(' '), &error), motor);
    EXPECT_EQ(ParseSmiMotor({ "0000ABCD", "1", "2" }, &error), (SmiMotor { 0xABCD, 1, 2 }));
    for (const QStringList &bad :
        { QStringList { "ABCD", "1", "2" }, { "0000ABCG", "1", "2" }, { "0000ABCD", "16", "2" },
            { "0000ABCD", "1", "4" }, { "0000ABCD", "1", "0" }, { "0000ABCD", "1", "2", "256" },
            { "0000ABCD", "1", "2", "-", "101" }, { "0000ABCD", "1" } }) {
        error.clear();
        EXPECT_FALSE(ParseSmiMotor(bad, &error)) << bad.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
