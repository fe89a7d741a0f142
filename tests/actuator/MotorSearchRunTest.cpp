/*
 * Tests the motor search run against in-memory SMI buses, one per device, keyed by device handle.
 * The fixture wires a MotorSearchLink: its exchange answers each request from the bus of the
 * object's device and counts exchanges, aborted polls the Esc key state, and report collects lines
 * as "colour: text". Each test seeds a bus and sometimes a stored table, runs
 * SearchMotorsOfDevices, then checks the outcome, the report lines built from resource texts, the
 * stored slots and the addresses left on the bus. The last test ends the process after every
 * single exchange and checks that a following whole search leaves every motor's address stored
 * once.
 */
#include "actuator/MotorSearchRun.h"

#include "ActuatorFixture.h"
#include "core/BaseRes.h"
#include "lns/NetworkDb.h"
#include "lns/SmiBus.h"
#include "platformwidgets/InputState.h"
#include "support/TestDialogs.h"
#include "tree/NodeKeys.h"

#include <QMap>
#include <QSet>
#include <gtest/gtest.h>
#include <iostream>

using namespace actuator;

namespace {

// Two devices whose SMI buses live in memory, reached with the exchange's rule: only a reply
// that echoes the transaction byte is an answer.
class MotorSearchRun : public ActuatorDeviceTest
{
protected:
    void SetUp() override
    {
        ActuatorDeviceTest::SetUp();
        core::LoadLanguage();
        platformwidgets::ResetInputState();
        // Bus(n), Channel(n), Stored(n) and HasRecord(n) all index this list from 1, so the
        // fixture's device must stay first and the added "VARDEK 2" second.
        devices = { device,
            network->Systems()
                ->Item(1)
                ->Subsystems()
                ->Item(QStringLiteral("Sub"))
                ->AppDevices()
                ->Add(QStringLiteral("VARDEK 2"), VardekXifPath()) };
        link.exchange
            = [this](const datapoints::LonMarkObjectPtr &object, const QByteArray &bytes) {
                  EXPECT_EQ(bytes.size(), 20) << bytes.toHex().toStdString();
                  ++exchanges;
                  // With escapeAfter at 0 Esc is never latched; otherwise it is latched during
                  // that numbered exchange, and link.aborted polls that key state.
                  if (escapeAfter > 0 && exchanges == escapeAfter)
                      platformwidgets::LatchKeyPress(platformwidgets::VK_ESCAPE);
                  const QByteArray answer
                      = lns::AnswerSmiRequest(buses[lns::DeviceOfObject(object)->Handle()], bytes);
                  datapoints::ServiceReply reply;
                  // An empty answer (silent bus) and one whose first byte differs (wrongByte bus)
                  // both leave the status unset, so the search treats them alike.
                  if (answer.isEmpty() || answer[0] != bytes[0]) {
                      reply.text = QStringLiteral("no answer");
                  } else {
                      reply.status = datapoints::ServiceReply::Answered;
                      reply.bytes = answer;
                  }
                  return reply;
              };
        link.aborted
            = [] { return platformwidgets::GetAsyncKeyState(platformwidgets::VK_ESCAPE) != 0; };
        link.report = [this](const QString &text, ReportColour colour) {
            // The colour's int value indexes this array, so the expected lines spell colours the
            // same way, e.g. Header is "blue".
            static const char *names[] = { "black", "blue", "red" };
            report << QStringLiteral("%1: %2").arg(QLatin1String(names[int(colour)]), text);
        };
    }
    void TearDown() override
    {
        platformwidgets::ResetInputState();
        devices.clear();
        ActuatorDeviceTest::TearDown();
    }

    lns::SmiBus &Bus(int n) { return buses[devices[n - 1]->Handle()]; }
    datapoints::LonMarkObjectPtr Channel(int n) const
    {
        // Object 15 of the device's LonMark objects is the channel the tests search.
        return devices[n - 1]->Interface()->lonmarkObjects()->Item(15);
    }
    MotorSearchEnd Search(QList<datapoints::LonMarkObjectPtr> objects)
    {
        // Cleared per call, so each expectation sees only the lines of this run.
        report.clear();
        return SearchMotorsOfDevices(objects, link);
    }
    // The stored slots as "slot: address line maker id", free ones left out.
    QStringList Stored(int n) const
    {
        const auto table = ReadSmiMotorTable(devices[n - 1]);
        QStringList used;
        // A table that cannot be read ends the loop at once and yields an empty list.
        for (int s = 1; s <= SmiMotorTable::kSlots && table; ++s)
            if (!table->slot(s).isFree())
                used << QStringLiteral("%1: %2 %3 %4 %5")
                            .arg(s)
                            .arg(table->slot(s).smiAddress)
                            .arg(table->slot(s).smiLine)
                            .arg(table->slot(s).manufacturerCode)
                            .arg(table->slot(s).motorId);
        return used;
    }
    static QString Line(const char *colour, int text, const QString &value = {})
    {
        // A null value takes the resource text as is; otherwise "%1" in it is replaced by the
        // value.
        return QLatin1String(colour) + QStringLiteral(": ")
            + (value.isNull() ? core::GetResString(text)
                              : core::GetResString(text, { QStringLiteral("%1"), value }));
    }
    static QString Header(int n) { return Line("blue", 441, QStringLiteral("VARDEK %1").arg(n)); }
    static QString Failed()
    {
        return QStringLiteral("red: ") + core::GetResString(451) + QStringLiteral(". ")
            + core::GetResString(443);
    }
    // Any extension record counts, not only the motor table's.
    bool HasRecord(int n) const { return devices[n - 1]->Extensions()->Count() > 0; }

    QList<std::shared_ptr<lns::AppDevice>> devices;
    QMap<qint32, lns::SmiBus> buses;
    MotorSearchLink link;
    QStringList report;
    // exchanges runs on across searches until a test resets it.
    int exchanges = 0, escapeAfter = 0;
};

TEST_F(MotorSearchRun, AnEmptyTableIsFilledAndASecondRunFindsNothingNew)
{
    // Motor fields here are id, maker, line; none has an address yet, so each takes the next free
    // slot and its number as address: {0x00ABCDEF, 2, 2} becomes "2: 2 2 2 00ABCDEF".
    Bus(1).motors = { { 0x00001234, 2, 1 }, { 0x00ABCDEF, 2, 2 }, { 0x00000F00, 5, 1 } };
    EXPECT_EQ(Search({ Channel(1) }), MotorSearchEnd::Done);
    EXPECT_EQ(report, QStringList({ "black: ", Header(1), Line("black", 449) }));
    EXPECT_EQ(
        Stored(1), QStringList({ "1: 1 1 2 00001234", "2: 2 2 2 00ABCDEF", "3: 3 1 5 00000F00" }));
    for (const lns::SmiMotor &m : Bus(1).motors)
        EXPECT_GT(m.address, 0);

    // Every motor is now addressed and stored, so the run ends with text 444 instead of 449 and
    // adds no slot.
    EXPECT_EQ(Search({ Channel(1) }), MotorSearchEnd::Done);
    EXPECT_EQ(report, QStringList({ "black: ", Header(1), Line("black", 444) }));
    EXPECT_EQ(Stored(1).size(), 3);
}

TEST_F(MotorSearchRun, AMissingMotorIsDroppedAndItsSlotFreed)
{
    // The fourth field is the address the motor already holds, matching slot 1.
    Bus(1).motors = { { 0x00001234, 2, 1, 1 } };
    SmiMotorTable table;
    table.slot(1) = { "00001234", 1, 1, 2, "Kitchen" };
    table.slot(2) = { "00005555", 2, 1, 2, "Gone" };
    // A false result is taken as success by every write in these tests.
    ASSERT_FALSE(WriteSmiMotorTable(devices[0], table));
    EXPECT_EQ(Search({ Channel(1) }), MotorSearchEnd::Done);
    EXPECT_EQ(report, QStringList({ "black: ", Header(1), Line("black", 447, "1") }));
    EXPECT_EQ(Stored(1), QStringList({ "1: 1 1 2 00001234" }));
    // The names field is the user's: the search leaves it as stored, also for the lost motor.
    EXPECT_EQ(
        devices[0]->Extensions()->Item(SmiMotorTable::ExtensionKey())->Value2(), table.NameText());
    EXPECT_EQ(ReadSmiMotorTable(devices[0])->slot(1).motorName, "Kitchen");
    EXPECT_EQ(ReadSmiMotorTable(devices[0])->slot(2).motorName, "Gone");
}

// A new motor takes a slot that is free in the table as taken, with that slot's number as its
// address: never one a confirmed motor holds on its line.
TEST_F(MotorSearchRun, ANewMotorBesideAConfirmedOneTakesTheNextSlot)
{
    // Slot 1 is taken by the confirmed motor, so the unaddressed one gets slot 2 and is given
    // address 2 on the bus.
    Bus(1).motors = { { 0x00001234, 2, 1, 1 }, { 0x00000100, 2, 1 } };
    SmiMotorTable table;
    table.slot(1) = { "00001234", 1, 1, 2, "Kitchen" };
    ASSERT_FALSE(WriteSmiMotorTable(devices[0], table));
    EXPECT_EQ(Search({ Channel(1) }), MotorSearchEnd::Done);
    EXPECT_EQ(Stored(1), QStringList({ "1: 1 1 2 00001234", "2: 2 1 2 00000100" }));
    EXPECT_EQ(Bus(1).motors[1].address, 2);
}

// Thirteen motors: twelve are placed, the table is full (448), and the lines over four motors
// are listed (450).
TEST_F(MotorSearchRun, ThirteenMotorsFillTheTableAndOverloadTheLines)
{
    for (quint32 i = 0; i < 13; ++i)
        Bus(1).motors << lns::SmiMotor { 0x00010000u + i * 0x111, 3, int(i % 2) + 1 };
    EXPECT_EQ(Search({ Channel(1) }), MotorSearchEnd::Done);
    EXPECT_EQ(Stored(1).size(), 12);
    EXPECT_TRUE(report.contains(Line("red", 448, "12")));
    EXPECT_TRUE(report.contains(
        QStringLiteral("red: ") + core::GetResString(450, { "%1", "4", "%2", "1, 2 " })))
        << report.join('\n').toStdString();
    int unaddressed = 0;
    for (const lns::SmiMotor &m : Bus(1).motors)
        unaddressed += m.address < 0 ? 1 : 0;
    EXPECT_EQ(unaddressed, 1);
}

TEST_F(MotorSearchRun, LineLoadListsOnlyTheLinesOverFour)
{
    SmiMotorTable table;
    QList<lns::SmiMotor> motors;
    for (int s = 1; s <= 10; ++s) {
        const int line = s <= 5 ? 2 : 3;
        const QString id = QStringLiteral("0000%1").arg(s, 4, 16, QLatin1Char('0')).toUpper();
        table.slot(s) = { id, qint16(s), qint16(line), 4, QString() };
        // Each motor already holds its slot's address, so nothing is new (444) and only the line
        // load is reported.
        motors << lns::SmiMotor { quint32(s), 4, line, s };
    }
    Bus(1).motors = motors;
    ASSERT_FALSE(WriteSmiMotorTable(devices[0], table));
    EXPECT_EQ(Search({ Channel(1) }), MotorSearchEnd::Done);
    EXPECT_EQ(report,
        QStringList({ "black: ", Header(1), Line("black", 444),
            QStringLiteral("red: ") + core::GetResString(450, { "%1", "4", "%2", "2, 3 " }) }));
}

TEST_F(MotorSearchRun, NoLineLeavesTheDeviceUntouched)
{
    // With no line the report stops after the header and no record is written.
    Bus(1).lines = 0;
    Bus(1).motors = { { 0x00001234, 2, 1 } };
    EXPECT_EQ(Search({ Channel(1) }), MotorSearchEnd::Done);
    EXPECT_EQ(report, QStringList({ "black: ", Header(1) }));
    EXPECT_FALSE(HasRecord(1));
}

// A silent device and one whose replies never echo are reported; the next device is searched.
TEST_F(MotorSearchRun, ADeviceThatDoesNotAnswerIsReportedAndTheNextSearched)
{
    for (const bool wrongByte : { false, true }) {
        // Resetting the bus between passes keeps the silent flag of the first pass out of the
        // second.
        Bus(1) = {};
        Bus(1).silent = !wrongByte;
        Bus(1).wrongByte = wrongByte;
        Bus(2).motors = { { 0x00000042, 1, 3 } };
        // The null entry adds no report lines, as the next two lines start at device 2; the run
        // still ends Failed because of device 1.
        EXPECT_EQ(Search({ Channel(1), nullptr, Channel(2) }), MotorSearchEnd::Failed);
        EXPECT_EQ(report.mid(0, 3), QStringList({ "black: ", Header(1), Failed() }));
        EXPECT_EQ(report.mid(3, 2), QStringList({ "black: ", Header(2) }));
        EXPECT_FALSE(HasRecord(1));
        EXPECT_EQ(Stored(2), QStringList({ "1: 1 3 1 00000042" }));
    }
}

TEST_F(MotorSearchRun, ADamagedTableIsReportedAndNotOverwritten)
{
    const auto record = devices[0]->Extensions()->Add(SmiMotorTable::ExtensionKey());
    // 215 spaces cannot be read as a table; the later size check shows the run did not rewrite it.
    record->SetValue1(QString(215, u' '));
    Bus(1).motors = { { 0x00001234, 2, 1 } };
    EXPECT_EQ(Search({ Channel(1) }), MotorSearchEnd::Failed);
    EXPECT_EQ(report, QStringList({ "black: ", Header(1), Failed() }));
    EXPECT_EQ(devices[0]->Extensions()->Item(SmiMotorTable::ExtensionKey())->Value1().size(), 215);
}

// Esc while the second device is searched: the first device's table is stored, the second's not.
TEST_F(MotorSearchRun, EscStopsTheRunWithoutStoringTheDeviceBeingSearched)
{
    Bus(1).motors = { { 0x00001234, 2, 1 } };
    Bus(2).motors = { { 0x00005678, 2, 1 } };
    EXPECT_EQ(Search({ Channel(1) }), MotorSearchEnd::Done);
    // One device's exchange count; device 1 is reset below so the second run repeats the same
    // exchanges for it, and perDevice + 10 lands Esc inside device 2's search.
    const int perDevice = exchanges;
    Bus(1).motors[0].address = -1;
    devices[0]->Extensions()->Remove(SmiMotorTable::ExtensionKey());
    exchanges = 0;
    escapeAfter = perDevice + 10;
    EXPECT_EQ(Search({ Channel(1), Channel(2) }), MotorSearchEnd::Aborted);
    EXPECT_EQ(Stored(1), QStringList({ "1: 1 1 2 00001234" }));
    EXPECT_FALSE(HasRecord(2));
    // Device 2's header is the last line: nothing further is reported once Esc is seen.
    EXPECT_EQ(report.last(), Header(2));
}

} // namespace

namespace {

// The end of a process, thrown from the bus: nothing of the run catches it.
struct ProcessEnded
{
};

} // namespace

// A search or a verification ended after each single exchange with the bus, either before the
// table was stored or just after, and then a search run again: no address is held twice and every
// motor with an address is in the stored table under it.
TEST_F(MotorSearchRun, ARunEndedAfterAnyExchangeLeavesNoAddressUnknownOrTwice)
{
    const QList<lns::SmiMotor> motors { { 0x00001234, 2, 1 }, { 0x00ABCDEF, 2, 2 },
        { 0x00000F00, 5, 1 } };
    int endAt = 0; // the exchange after which the process ends; 0: never
    bool storedFirst = false; // one change after that exchange still ran (a store, or its start)
    bool ending = false;
    // The fixture's exchange is kept and called inside, so exchanges is already counted when the
    // wrapper compares it with endAt.
    const auto exchange = link.exchange;
    link.exchange = [&](const datapoints::LonMarkObjectPtr &object, const QByteArray &request) {
        // Once ending is set, every further exchange throws, so the run stops mid-way as if the
        // process were gone.
        if (ending)
            throw ProcessEnded {};
        const datapoints::ServiceReply reply = exchange(object, request);
        if (endAt > 0 && exchanges == endAt) {
            // The database accepts at most storedFirst ? 1 : 0 further changes; the -1 passed
            // after the run lifts that limit.
            lns::NetworkDb::EndChangesAfter(storedFirst ? 1 : 0);
            ending = true;
        }
        return reply;
    };
    SmiLink verification;
    verification.exchange
        = [&](const QByteArray &request) { return link.exchange(Channel(1), request); };
    verification.storeSlot = [&](int slot, const SmiMotorSlot &content) {
        // A true result from StoreSmiMotorSlot is turned into the text "failed", success into an
        // empty string.
        return StoreSmiMotorSlot(devices[0], slot, content) ? QStringLiteral("failed") : QString();
    };
    const auto searchRun = [&] { Search({ Channel(1) }); };
    const auto verificationRun = [&] {
        SmiMotorTable table = *ReadSmiMotorTable(devices[0]);
        // Text 449 is answered with Yes so the verification goes on to store.
        platformwidgets::DialogScript::expectMsgBox(
            platformwidgets::vbYes, core::GetResString(449));
        VerifyMotors(verification, QStringLiteral("VARDEK 1"), table, {});
    };
    // A fresh bus and an empty table, then the run ended after exchange `at` (0: not ended).
    const auto runEndedAfter = [&](int at, bool afterStore, const std::function<void()> &run) {
        Bus(1).motors = motors;
        if (HasRecord(1))
            devices[0]->Extensions()->Remove(SmiMotorTable::ExtensionKey());
        exchanges = 0;
        endAt = at;
        storedFirst = afterStore;
        ending = false;
        try {
            // Declared inside the try so it is destroyed when ProcessEnded unwinds through the
            // run.
            DialogFailureCapture messagesOfTheEnd;
            run();
        } catch (const ProcessEnded &) {
        }
        // Clears any scripted dialog the ended run never reached, so the next pass starts with
        // none.
        platformwidgets::DialogScript::finish();
        lns::NetworkDb::EndChangesAfter(-1);
        endAt = 0;
        ending = false;
        return exchanges;
    };

    int ended = 0, checked = 0, faults = 0;
    for (const auto &[name, run] : { std::pair { "search", std::function<void()>(searchRun) },
             std::pair { "verification", std::function<void()>(verificationRun) } }) {
        // A run never ended measures how many exchanges a whole run takes; every later end point
        // from 1 to that count is tried, before and after a store.
        const int all = runEndedAfter(0, false, run);
        ASSERT_GT(all, 20) << name;
        for (int at = 1; at <= all; ++at)
            for (bool afterStore : { false, true }) {
                runEndedAfter(at, afterStore, run);
                ++ended;
                // The following whole search has to mend whatever the ended run left.
                searchRun(); // the next run, whole
                const auto table = ReadSmiMotorTable(devices[0]);
                ASSERT_TRUE(table);
                QSet<QPair<int, int>> held;
                for (const lns::SmiMotor &m : Bus(1).motors) {
                    ++checked;
                    // qBound keeps the slot index in 1..12 even for an address of -1; known still
                    // checks the range itself.
                    const SmiMotorSlot &slot = table->slot(qBound(1, m.address, 12));
                    const bool known = m.address >= 1 && m.address <= 12
                        && slot.motorId
                            == QStringLiteral("%1").arg(m.id, 8, 16, QChar(u'0')).toUpper()
                        && slot.smiLine == m.line && slot.manufacturerCode == m.manufacturer
                        && slot.smiAddress == m.address;
                    // The pair (line, address) identifies a held address, so the same address on
                    // two lines is not counted twice.
                    const bool twice = held.contains({ m.line, m.address });
                    held.insert({ m.line, m.address });
                    if (!known || twice) {
                        ++faults;
                        ADD_FAILURE() << name << " ended after exchange " << at
                                      << (afterStore ? " and its store" : "") << ": motor " << m.id
                                      << " at address " << m.address
                                      << (twice ? " held twice" : " not in the table");
                    }
                }
            }
    }
    EXPECT_EQ(faults, 0);
    std::cout << "motor runs: " << ended << " ends after an exchange, " << checked
              << " motors checked, " << faults << " unknown or twice\n";
}
