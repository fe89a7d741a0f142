#include "actuator/MotorVerification.h"

#include "core/BaseRes.h"
#include "lns/SmiBus.h"
#include "platformwidgets/Dialogs.h"
#include "platformwidgets/InputState.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace actuator;
using platformwidgets::DialogScript;

namespace {

// The verification against a bus in memory, with the exchange's rule: only a reply that echoes
// the transaction byte is an answer.
class Verification : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core::LoadLanguage();
        platformwidgets::ResetInputState();
        link.exchange = [this](const QByteArray &bytes) {
            ++exchanges;
            if (escapeAfter > 0 && exchanges == escapeAfter)
                platformwidgets::LatchKeyPress(platformwidgets::VK_ESCAPE);
            datapoints::ServiceReply reply;
            const QByteArray answer = lns::AnswerSmiRequest(bus, bytes);
            if (answer.isEmpty() || answer[0] != bytes[0])
                reply.text = QStringLiteral("no answer");
            else {
                reply.status = datapoints::ServiceReply::Answered;
                reply.bytes = answer;
            }
            return reply;
        };
        link.aborted
            = [] { return platformwidgets::GetAsyncKeyState(platformwidgets::VK_ESCAPE) != 0; };
    }
    void TearDown() override
    {
        EXPECT_EQ(DialogScript::finish(), QStringList());
        platformwidgets::ResetInputState();
    }

    SmiRunEnd Verify()
    {
        changed = 0;
        return VerifyMotors(link, QStringLiteral("VARDEK 1"), table,
            { [this](const SmiMotorTable &) { ++changed; } }, &counted);
    }
    static void Expect(int answer, int text, const QString &part = {})
    {
        // The longest piece of the text between its placeholders.
        QString longest;
        for (const QString &piece : core::GetResString(text).split(QRegularExpression("%\\d")))
            longest = piece.size() > longest.size() ? piece : longest;
        DialogScript::expectMsgBox(answer, part.isEmpty() ? longest : part);
    }
    static SmiMotorSlot Slot(
        const char *id, int address, int line, int maker, const char *name = "")
    {
        return { QString::fromLatin1(id), qint16(address), qint16(line), qint16(maker),
            QString::fromLatin1(name) };
    }
    // The slots as "address line maker id", free ones left out.
    QStringList Slots() const
    {
        QStringList used;
        for (int n = 1; n <= SmiMotorTable::kSlots; ++n)
            if (!table.slot(n).isFree())
                used << QStringLiteral("%1: %2 %3 %4 %5")
                            .arg(n)
                            .arg(table.slot(n).smiAddress)
                            .arg(table.slot(n).smiLine)
                            .arg(table.slot(n).manufacturerCode)
                            .arg(table.slot(n).motorId);
        return used;
    }

    lns::SmiBus bus;
    SmiMotorTable table;
    SmiLink link;
    int exchanges = 0, counted = 0, changed = 0, escapeAfter = 0;
};

TEST_F(Verification, AnEmptyTableIsFilledFromThreeMotorsOnTwoLines)
{
    bus.motors = { { 0x00001234, 2, 1 }, { 0x00ABCDEF, 2, 2 }, { 0x00000F00, 5, 1 } };
    Expect(platformwidgets::vbYes, 449);
    EXPECT_EQ(Verify(), SmiRunEnd::Done);
    EXPECT_EQ(
        Slots(), QStringList({ "1: 1 1 2 00001234", "2: 2 2 2 00ABCDEF", "3: 3 1 5 00000F00" }));
    // The motors took the slot numbers as their addresses.
    EXPECT_EQ(bus.motors[0].address, 1);
    EXPECT_EQ(bus.motors[1].address, 2);
    EXPECT_EQ(bus.motors[2].address, 3);
    EXPECT_GT(changed, 0);
    EXPECT_EQ(counted, exchanges);

    // A second run finds the table confirmed and nothing new: text 444, nothing taken.
    const SmiMotorTable before = table;
    Expect(platformwidgets::vbOK, 444);
    EXPECT_EQ(Verify(), SmiRunEnd::Done);
    EXPECT_EQ(table, before);
    EXPECT_EQ(changed, 0);
}

TEST_F(Verification, AConfiguredMotorThatIsMissingEmptiesItsSlot)
{
    bus.motors = { { 0x00001234, 2, 1, 1 } };
    table.slot(1) = Slot("00001234", 1, 1, 2, "Kitchen");
    table.slot(2) = Slot("00005555", 2, 1, 2, "Gone");
    table.slot(3).smiAddress = 3; // configured without an ID: never checked
    Expect(platformwidgets::vbOK, 447, core::GetResString(447, { "%1", "2" }));
    EXPECT_EQ(Verify(), SmiRunEnd::Done);
    EXPECT_EQ(Slots(), QStringList({ "1: 1 1 2 00001234" }));
    EXPECT_EQ(table.slot(1).motorName, "Kitchen");
    EXPECT_EQ(changed, 1);
}

// A new motor goes into a slot that was free in the stored table, never over a configured slot
// that merely did not answer; a motor already in the table never takes a second slot.
TEST_F(Verification, TheSearchUsesFreeSlotsAndPlacesEachMotorOnce)
{
    bus.motors = { { 0x80000000, 3, 2, 2 }, { 0x00000010, 3, 1 } };
    table.slot(1) = Slot("00009999", 1, 1, 3); // does not answer
    table.slot(2) = Slot("80000000", 2, 2, 3); // answers the search's first candidate
    Expect(platformwidgets::vbOK, 447);
    Expect(platformwidgets::vbYes, 449);
    EXPECT_EQ(Verify(), SmiRunEnd::Done);
    EXPECT_EQ(Slots(), QStringList({ "2: 2 2 3 80000000", "3: 3 1 3 00000010" }));
}

// The run tells the motors done: every slot of the table as its check ends, then the slots
// taken as the search places the new motors.
TEST_F(Verification, TheRunTellsTheMotorsDone)
{
    bus.motors = { { 0x80000000, 3, 2, 2 }, { 0x00000010, 3, 1 } };
    table.slot(2) = Slot("80000000", 2, 2, 3);
    QList<int> told;
    link.progress = [&](int done) { told << done; };
    Expect(platformwidgets::vbYes, 449);
    EXPECT_EQ(Verify(), SmiRunEnd::Done);
    EXPECT_EQ(told, QList<int>({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 2 }));
}

TEST_F(Verification, AnswerNoKeepsTheTable)
{
    bus.motors = { { 0x00001234, 2, 1 } };
    table.slot(1) = Slot("00005555", 1, 1, 2);
    const SmiMotorTable before = table;
    Expect(platformwidgets::vbOK, 447);
    Expect(platformwidgets::vbNo, 449);
    EXPECT_EQ(Verify(), SmiRunEnd::Done);
    EXPECT_EQ(table, before);
    EXPECT_EQ(changed, 0);
}

TEST_F(Verification, ThirteenMotorsForTwelveSlots)
{
    // Six on line 1, four on line 2, three on line 3: whichever is left over, line 1 holds more
    // than four.
    for (int i = 0; i < 13; ++i)
        bus.motors << lns::SmiMotor { quint32(0x100 + i), 4, i < 6 ? 1 : i < 10 ? 2 : 3 };
    Expect(platformwidgets::vbYes, 449);
    Expect(platformwidgets::vbOK, 448, core::GetResString(448, { "%1", "12" }));
    Expect(platformwidgets::vbOK, 450, core::GetResString(450, { "%1", "4", "%2", "1" }));
    EXPECT_EQ(Verify(), SmiRunEnd::Done);
    EXPECT_EQ(Slots().size(), 12);
    EXPECT_EQ(std::count_if(bus.motors.begin(), bus.motors.end(),
                  [](const lns::SmiMotor &m) { return m.address == -1; }),
        1);
}

TEST(OverloadedLines, ListsLinesWithMoreThanFourMotors)
{
    SmiMotorTable table;
    const auto fill = [&](std::initializer_list<int> lines) {
        table = SmiMotorTable();
        int n = 1;
        for (int line : lines)
            table.slot(n++).smiLine = qint16(line);
    };
    fill({ 1, 1, 1, 1, 1, 3, 3, 3, 3, 3 });
    EXPECT_EQ(OverloadedLines(table), "1, 3 ");
    fill({ 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 1, 1 });
    EXPECT_EQ(OverloadedLines(table), "2, 3 ");
    fill({ 1, 1, 1, 1, 2, 2 });
    EXPECT_EQ(OverloadedLines(table), "");
}

// No line, no device answer, a reply with another transaction byte: each is told to the user and
// changes nothing.
TEST_F(Verification, ADeviceOrLineThatDoesNotAnswerIsTold)
{
    table.slot(1) = Slot("00001234", 1, 1, 2);
    const SmiMotorTable before = table;
    bus.motors = { { 0x00001234, 2, 1 } };
    bus.lines = 0;
    Expect(platformwidgets::vbOK, 1330, core::GetResString(1330, { "%1", "VARDEK 1" }));
    EXPECT_EQ(Verify(), SmiRunEnd::NoLine);
    bus.lines = 7;
    bus.silent = true;
    exchanges = 0;
    Expect(platformwidgets::vbOK, 1339, QStringLiteral("no answer"));
    EXPECT_EQ(Verify(), SmiRunEnd::NoAnswer);
    EXPECT_EQ(exchanges, 2); // the first request, sent once more
    bus.silent = false;
    bus.wrongByte = true;
    Expect(platformwidgets::vbOK, 1339, QStringLiteral("no answer"));
    EXPECT_EQ(Verify(), SmiRunEnd::NoAnswer);
    EXPECT_EQ(table, before);
    bus.wrongByte = false;
    // Every line is connected but the device refuses the requests: that is what is told.
    bus.refuse = 3;
    Expect(platformwidgets::vbOK, 1416, core::GetResString(1416, { "%1", "VARDEK 1" }));
    EXPECT_EQ(Verify(), SmiRunEnd::NoLine);
    EXPECT_EQ(table, before);
    bus.refuse = 0;
    // Line 3 is not connected: the run goes on and says so.
    bus.lines = 3;
    Expect(platformwidgets::vbOK, 444);
    Expect(platformwidgets::vbOK, 1339, core::GetResString(1331, { "%1", "3" }));
    EXPECT_EQ(Verify(), SmiRunEnd::Done);
    EXPECT_EQ(table, before);
}

TEST_F(Verification, EscapeDuringTheVerificationAborts)
{
    bus.motors = { { 0x00001234, 2, 1 } };
    table.slot(1) = Slot("00001234", 1, 1, 2);
    const SmiMotorTable before = table;
    platformwidgets::LatchKeyPress(platformwidgets::VK_ESCAPE); // an earlier press does not count
    escapeAfter = 6; // during the manufacturer probe
    Expect(platformwidgets::vbOK, 453);
    EXPECT_EQ(Verify(), SmiRunEnd::Aborted);
    EXPECT_LT(exchanges, 10);
    EXPECT_EQ(table, before);
}

// A motor with ID 00000000 cannot be found by the search; the search of its manufacturer ends
// with a note, the other manufacturers are still searched.
TEST_F(Verification, BoundedSearchSkipsWhatCannotBePlaced)
{
    bus.motors = { { 0x00000000, 2, 1 }, { 0x00000700, 6, 2 } };
    Expect(platformwidgets::vbYes, 449);
    Expect(platformwidgets::vbOK, 1339, core::GetResString(1332, { "%1", "2" }));
    EXPECT_EQ(Verify(), SmiRunEnd::Done);
    EXPECT_EQ(Slots(), QStringList({ "1: 1 2 6 00000700" }));
    EXPECT_LT(exchanges, 200);
}

} // namespace
