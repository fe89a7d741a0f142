#include "actuator/TurnPulseSteps.h"

#include "ActuatorFixture.h"
#include "core/BaseRes.h"
#include "lns/SmiBus.h"
#include "platformwidgets/InputState.h"
#include "support/Harness.h"

using namespace actuator;

namespace {

TEST(TurnPulseRequests, BytesAsTheMotorsReadThem)
{
    const struct
    {
        QByteArray built;
        QString expected;
    } cases[] = {
        // slider position 3 (16 pulses) down on line 1 for reference motor 3
        { Encode(MotorStep { 0x05, 0x11, 3, StepDirection::Down, quint8(TurnStepSize(3)) }),
            "051104532210" + QString(28, u'0') },
        // the travel of one motor to its lower end
        { Encode(MotorJog { 0x06, 0x22, 5, JogDirection::Down }),
            "0622035502" + QString(30, u'0') },
        { Encode(GroupTravel { 0x07, 0x22, 0x0018, JogDirection::Up }),
            "07220640C0001801" + QString(24, u'0') },
        { Encode(GroupStep { 0x08, 0x33, 0x0006, StepDirection::Up, 32 }),
            "08330740C000062120" + QString(22, u'0') },
        { Encode(PositionQuery { 0x09, 0x11, 12 }), "0911037C0500" + QString(28, u'0') },
        { Encode(GroupTravel { 0x0A, 0x77, 0xFFFE, JogDirection::Down }),
            "0A770640C0FFFE02" + QString(24, u'0') },
        { Encode(MotorStep { 0x0B, 0x44, 15, StepDirection::Up, 1 }),
            "0B44045F2101" + QString(28, u'0') },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QString::fromLatin1(c.built.toHex().toUpper()), c.expected);
    const int sizes[] = { 1, 4, 8, 16, 32, 0, 0 };
    for (int p = 0; p < 7; ++p)
        EXPECT_EQ(TurnStepSize(p - (p == 6 ? 7 : 0)), sizes[p]) << p;
    const struct
    {
        const char *reply;
        int position;
        const char *what;
    } replies[] = {
        { "0911031845123400", 4660, "a position answer" },
        { "0911FE00FFFFFFFF", -1, "refused" },
        { "09110318", -1, "no fields" },
        { "091103184512", -1, "too short for a position" },
        { "0911031846123400", -1, "no position answer" },
        { "0811031845123400", -1, "another request's reply" },
    };
    for (const auto &r : replies)
        EXPECT_EQ(SmiReply::Decode(QByteArray::fromHex(r.reply), 0x09).Position(), r.position)
            << r.what;
    // The reference motor's bit comes out of the mask; without a reference the mask stays.
    EXPECT_EQ(OtherMotorsMask(0x000E, 3), 0x0006);
    EXPECT_EQ(OtherMotorsMask(0x000E, 255), 0x000E);
    EXPECT_EQ(OtherMotorsMask(0x0006, 3), 0x0006); // the bit was not set: nothing borrowed
}

// One device with a bus in memory, its channels read from their CPs.
class TurnPulseMeasurement : public ActuatorDeviceTest
{
protected:
    void SetUp() override
    {
        ActuatorDeviceTest::SetUp();
        core::LoadLanguage();
        platformwidgets::ResetInputState();
        link.exchange
            = [this](const datapoints::LonMarkObjectPtr &object, const QByteArray &bytes) {
                  EXPECT_EQ(object->Index(), 13);
                  EXPECT_EQ(bytes.size(), kSmiRequestLength);
                  const QString request = QString::fromLatin1(bytes.toHex().toUpper());
                  requests << request.left(18);
                  datapoints::ServiceReply reply;
                  if (slow) {
                      reply.text = QStringLiteral("no answer");
                      return reply;
                  }
                  const QByteArray answer = lns::AnswerSmiRequest(bus, bytes);
                  reply.status = datapoints::ServiceReply::Answered;
                  reply.bytes = answer;
                  if (escapeOnQuery && request.mid(6, 1) == "7")
                      platformwidgets::LatchKeyPress(platformwidgets::VK_ESCAPE);
                  return reply;
              };
        link.aborted
            = [] { return platformwidgets::GetAsyncKeyState(platformwidgets::VK_ESCAPE) != 0; };
        // Channel 1: line 1, reference motor 2 of mask 0006; channel 2: line 2, no reference.
        ui::SetPacked(Cp(13, "SmiLineMap"), "11");
        Cp(13, "SmiLineMap")->SetElementValue(1, "22");
        ui::SetPacked(Cp(14, "ReferenceMotor"), "02");
        ui::SetPacked(Cp(14, "MotorMask"), "0006");
        ui::SetPacked(Cp(14, "TurnPulses"), "012C");
        ui::SetPacked(Cp(15, "ReferenceMotor"), "FF");
        ui::SetPacked(Cp(15, "MotorMask"), "0008");
        bus.motors = { { 0x10, 2, 1, 1, 50 }, { 0x20, 2, 1, 2, 50 }, { 0x30, 2, 2, 3, 50 } };
    }
    std::shared_ptr<lns::ConfigProperty> Cp(int object, const char *name) const
    {
        return Object(object)->ConfigProperties()->Item(QLatin1String(name));
    }

    lns::SmiBus bus;
    TurnLink link;
    QStringList requests;
    bool slow = false, escapeOnQuery = false;
};

TEST_F(TurnPulseMeasurement, ChannelRecordsComeFromTheCps)
{
    const TurnChannelRecord one = ReadTurnChannel(Object(14));
    EXPECT_EQ(one.LineMap, 0x11);
    EXPECT_EQ(one.ReferenceMotor, 2);
    EXPECT_EQ(one.OtherMotors, 0x0002);
    EXPECT_EQ(one.TurnPulses, 300);
    EXPECT_TRUE(CanDrive(one));
    const TurnChannelRecord two = ReadTurnChannel(Object(15));
    EXPECT_EQ(two.LineMap, 0x22);
    EXPECT_EQ(two.OtherMotors, 0x0008);
    EXPECT_FALSE(CanDrive(two));
}

// One channel at slider position 1 (4 pulses): the reference motor runs to the lower end (100),
// three steps up give 88, so the turn pulses are 12; they are written as 00 0C.
TEST_F(TurnPulseMeasurement, OneChannelMeasuredAndWritten)
{
    QList<TurnChannelRecord> records { ReadTurnChannel(Object(14)) };
    TurnPulseSteps steps(records, false, link);
    ASSERT_TRUE(steps.Run(TurnStep::Travel, 1));
    EXPECT_EQ(requests,
        QStringList({ requests[0].left(2) + "1103520200" + QString(6, u'0'),
            requests[1].left(2) + "110640C0000201" + QString(2, u'0') }));
    EXPECT_EQ(bus.motors[1].position, 100);
    EXPECT_EQ(bus.motors[0].position, 0); // the other motor of the channel, to the upper end
    steps.Run(TurnStep::ConfirmLowerEnd, 1);
    EXPECT_EQ(records[0].LowerEndPosition, 100);
    for (int i = 0; i < 3; ++i)
        steps.Run(TurnStep::StepUp, 1);
    steps.Run(TurnStep::StepDown, 0);
    steps.Run(TurnStep::StepUp, 0);
    steps.Run(TurnStep::ConfirmMinAngle, 1);
    EXPECT_EQ(records[0].MinAnglePosition, 88);
    EXPECT_EQ(records[0].NewTurnPulses, 12);
    EXPECT_EQ(steps.TakeNotes(), QStringList());
    EXPECT_EQ(WriteTurnPulses(records, false), "");
    EXPECT_EQ(ui::Packed(Cp(14, "TurnPulses")), "000C");
}

// All channels: a channel without a reference motor sends nothing and is noted; a device that
// does not answer leaves the channel not measured, and it is not written.
TEST_F(TurnPulseMeasurement, AllChannelsSkipWhatCannotBeMeasured)
{
    QList<TurnChannelRecord> records { ReadTurnChannel(Object(14)), ReadTurnChannel(Object(15)),
        ReadTurnChannel(Object(16)) };
    TurnPulseSteps steps(records, true, link);
    EXPECT_FALSE(steps.Run(TurnStep::Travel, 4)); // nothing ticked: nothing sent
    EXPECT_TRUE(requests.isEmpty());
    records[0].Selected = records[1].Selected = true;
    steps.Run(TurnStep::Travel, 4);
    EXPECT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].mid(2), "110640C000040200"); // reference motor 2 only
    EXPECT_EQ(steps.TakeNotes().size(), 1);
    steps.Run(TurnStep::ConfirmLowerEnd, 4);
    steps.Run(TurnStep::StepUp, 4);
    slow = true;
    steps.Run(TurnStep::ConfirmMinAngle, 4);
    EXPECT_EQ(records[0].LowerEndPosition, 100);
    EXPECT_EQ(records[0].MinAnglePosition, -1);
    EXPECT_EQ(records[0].NewTurnPulses, -1);
    EXPECT_EQ(records[1].NewTurnPulses, -1);
    EXPECT_TRUE(steps.TakeNotes().contains("no answer"));
    EXPECT_EQ(WriteTurnPulses(records, true), "");
    EXPECT_EQ(ui::Packed(Cp(14, "TurnPulses")), "012C");

    // Measured now, and Esc during the next reading leaves that reading unset.
    slow = false;
    steps.Run(TurnStep::ConfirmMinAngle, 4);
    EXPECT_EQ(records[0].NewTurnPulses, 32);
    escapeOnQuery = true;
    steps.Run(TurnStep::ConfirmLowerEnd, 4);
    EXPECT_EQ(records[0].LowerEndPosition, -1);
    steps.Run(TurnStep::ConfirmMinAngle, 4);
    EXPECT_EQ(records[0].NewTurnPulses, -1);
}

TEST_F(TurnPulseMeasurement, TwoChannelsOfOneDeviceFormOneDeviceRecord)
{
    ui::SetPacked(Cp(15, "ReferenceMotor"), "03");
    QList<TurnChannelRecord> records { ReadTurnChannel(Object(14)), ReadTurnChannel(Object(15)) };
    records[0].Selected = records[1].Selected = true;
    const auto devices = BuildDeviceRecords(records);
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].Lines, 0x33);
    EXPECT_EQ(devices[0].ReferenceMask, 0x000C);
    EXPECT_EQ(devices[0].OtherMask, 0x0002); // motor 3 is channel 2's reference
}

} // namespace
