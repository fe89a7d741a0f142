#include "actuator/TurnPulseSteps.h"

#include "actuator/SmiRequests.h"
#include "core/BaseRes.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/HexText.h"
#include "datapoints/SmallTables.h"
#include "lns/Lns.h"

namespace actuator {

namespace {

constexpr int kTypeLineMap = 40;
constexpr int kTypeMotorMask = 29;
constexpr int kTypeReferenceMotor = 30;
constexpr int kTypeTurnPulses = 41;
constexpr quint8 kPositionAnswer = 0x45;

datapoints::LonMarkObjectPtr ServiceBlockOf(const datapoints::LonMarkObjectPtr &object)
{
    return lns::DeviceOfObject(object)->Interface()->lonmarkObjects()->Item(
        datapoints::DeviceLayout::SharedInputs + 1);
}

int Hex(const QString &text)
{
    return text.toInt(nullptr, 16);
}

QString Hex4(int value)
{
    return datapoints::ToHex4(qint32(value));
}

int Word(const QByteArray &raw)
{
    return raw.size() < 2 ? 0 : quint8(raw[0]) << 8 | quint8(raw[1]);
}

} // namespace

TurnChannelRecord ReadTurnChannel(const datapoints::LonMarkObjectPtr &channel)
{
    TurnChannelRecord record;
    record.Channel = channel;
    const int element = channel->Index() - datapoints::DeviceLayout::FirstActuator;
    const auto shared = ServiceBlockOf(channel)->ConfigProperties();
    for (int i = 1; i <= shared->Count(); ++i) {
        const auto cp = shared->Item(i);
        if (cp->TypeIndex() != kTypeLineMap)
            continue;
        cp->SetFormat(QStringLiteral("RAW_HEX_PACKED"));
        record.LineMap = (QStringLiteral("00") + cp->ElementValue(element)).right(2).toUpper();
    }
    const auto cps = channel->ConfigProperties();
    int mask = -1;
    for (int i = 1; i <= cps->Count(); ++i) {
        const auto cp = cps->Item(i);
        if (cp->TypeIndex() == kTypeReferenceMotor) {
            const QByteArray raw = cp->RawValue();
            record.ReferenceMotor = raw.isEmpty() ? 0 : quint8(raw[0]);
        } else if (cp->TypeIndex() == kTypeTurnPulses) {
            record.TurnPulses = Word(cp->RawValue());
        } else if (cp->TypeIndex() == kTypeMotorMask) {
            mask = Word(cp->RawValue());
        }
    }
    if (mask >= 0)
        record.OtherMotors = OtherMotorsText(mask, record.ReferenceMotor);
    return record;
}

QString OtherMotorsText(int motorMask, int referenceMotor)
{
    // Cleared rather than subtracted: a mask without the reference bit stays as it is.
    if (referenceMotor >= 1 && referenceMotor <= 15)
        motorMask &= ~(1 << referenceMotor);
    return Hex4(motorMask);
}

int TurnStepSize(int sliderPosition)
{
    static constexpr int sizes[] = { 1, 4, 8, 16, 32 };
    return sliderPosition >= 0 && sliderPosition < 5 ? sizes[sliderPosition] : 0;
}

bool CanDrive(const TurnChannelRecord &record)
{
    return record.ReferenceMotor >= 1 && record.ReferenceMotor <= 15 && record.LineMap.size() == 2
        && record.LineMap != QLatin1String("00") && record.OtherMotors.size() == 4;
}

QString PositionQueryRequest(const QString &sequence, const QString &lines, int motor)
{
    return FrameSmiRequest(sequence + lines + QStringLiteral("037") + NibbleHex(motor) + "0500");
}

QString MotorTravelRequest(const QString &sequence, const QString &lines, int motor)
{
    return FrameSmiRequest(sequence + lines + QStringLiteral("035") + NibbleHex(motor) + "0200");
}

QString GroupTravelRequest(
    const QString &sequence, const QString &lines, const QString &mask, int direction)
{
    return FrameSmiRequest(
        sequence + lines + QStringLiteral("0640C0") + mask + datapoints::ToHex2(qint16(direction)));
}

QString MotorStepRequest(
    const QString &sequence, const QString &lines, int motor, int code, int pulses)
{
    return FrameSmiRequest(sequence + lines + QStringLiteral("045") + NibbleHex(motor)
        + QString::number(code) + datapoints::ToHex2(qint16(pulses)));
}

QString GroupStepRequest(
    const QString &sequence, const QString &lines, const QString &mask, int code, int pulses)
{
    return FrameSmiRequest(sequence + lines + QStringLiteral("0740C0") + mask
        + QString::number(code) + datapoints::ToHex2(qint16(pulses)));
}

qint32 PositionOfReply(const QByteArray &reply)
{
    if (reply.size() < 7 || quint8(reply[4]) != kPositionAnswer)
        return -1;
    return quint8(reply[5]) << 8 | quint8(reply[6]);
}

QList<TurnDeviceRecord> BuildDeviceRecords(const QList<TurnChannelRecord> &records)
{
    QList<TurnDeviceRecord> devices;
    for (const TurnChannelRecord &r : records) {
        if (!r.Selected || !CanDrive(r))
            continue;
        const auto device = lns::DeviceOfObject(r.Channel);
        auto it = std::find_if(devices.begin(), devices.end(),
            [&](const TurnDeviceRecord &d) { return d.Device->Handle() == device->Handle(); });
        if (it == devices.end()) {
            devices.append({ device });
            it = devices.end() - 1;
        }
        it->Lines = datapoints::ToHex2(qint16(Hex(it->Lines) | Hex(r.LineMap)));
        it->ReferenceMask = Hex4(Hex(it->ReferenceMask) | 1 << r.ReferenceMotor);
        it->OtherMask = Hex4(Hex(it->OtherMask) | Hex(r.OtherMotors));
    }
    return devices;
}

datapoints::ServiceReply TurnPulseSteps::Send(const datapoints::LonMarkObjectPtr &object,
    const std::function<QString(const QString &)> &build)
{
    const datapoints::ServiceReply reply
        = m_link.exchange(object, build(datapoints::NextSequenceLow()));
    if (!reply.ok() && !m_notes.contains(reply.text))
        m_notes << reply.text;
    return reply;
}

bool TurnPulseSteps::Drivable(const TurnChannelRecord &record)
{
    if (CanDrive(record))
        return true;
    const QString note = core::GetResString(1340,
        { QStringLiteral("%1"),
            lns::DeviceOfObject(record.Channel)->Name() + u'\\' + record.Channel->Name() });
    if (!m_notes.contains(note))
        m_notes << note;
    return false;
}

bool TurnPulseSteps::ReadPosition(TurnChannelRecord &record, Into into)
{
    qint32 &value = into == Into::LowerEnd ? record.LowerEndPosition
        : into == Into::MinAngle           ? record.MinAnglePosition
                                           : record.Position;
    value = -1;
    if (!Drivable(record))
        return true;
    const auto aborted = [&] { return m_link.aborted && m_link.aborted(); };
    if (aborted())
        return false;
    const datapoints::ServiceReply reply
        = Send(ServiceBlockOf(record.Channel), [&](const QString &seq) {
              return PositionQueryRequest(seq, record.LineMap, record.ReferenceMotor);
          });
    if (aborted())
        return false;
    value = reply.ok() ? PositionOfReply(reply.bytes) : -1;
    return true;
}

void TurnPulseSteps::ReadPositions()
{
    for (TurnChannelRecord &r : m_records)
        if (!ReadPosition(r, Into::Position))
            return;
}

bool TurnPulseSteps::Run(TurnStep step, int sliderPosition)
{
    const int pulses = TurnStepSize(sliderPosition);
    const QList<TurnDeviceRecord> devices = BuildDeviceRecords(m_records);
    if (m_all && std::none_of(m_records.cbegin(), m_records.cend(), [](const TurnChannelRecord &r) {
            return r.Selected;
        }))
        return false;
    for (const TurnChannelRecord &r : m_records)
        if (Acting(r))
            Drivable(r); // notes what is skipped
    const auto deviceBlock = [](const TurnDeviceRecord &d) {
        return d.Device->Interface()->lonmarkObjects()->Item(
            datapoints::DeviceLayout::SharedInputs + 1);
    };
    switch (step) {
    case TurnStep::Travel:
        if (m_all) {
            for (const TurnDeviceRecord &d : devices) {
                Send(deviceBlock(d), [&](const QString &seq) {
                    return GroupTravelRequest(seq, d.Lines, d.ReferenceMask, 2);
                });
                Send(deviceBlock(d), [&](const QString &seq) {
                    return GroupTravelRequest(seq, d.Lines, d.OtherMask, 1);
                });
            }
        } else if (!m_records.isEmpty() && CanDrive(m_records[0])) {
            const TurnChannelRecord &r = m_records[0];
            Send(ServiceBlockOf(r.Channel), [&](const QString &seq) {
                return MotorTravelRequest(seq, r.LineMap, r.ReferenceMotor);
            });
            Send(ServiceBlockOf(r.Channel), [&](const QString &seq) {
                return GroupTravelRequest(seq, r.LineMap, r.OtherMotors, 1);
            });
        }
        break;
    case TurnStep::StepDown:
    case TurnStep::StepUp: {
        const int code = step == TurnStep::StepUp ? 21 : 22;
        if (m_all) {
            for (const TurnDeviceRecord &d : devices)
                Send(deviceBlock(d), [&](const QString &seq) {
                    return GroupStepRequest(seq, d.Lines, d.ReferenceMask, code, pulses);
                });
        } else if (!m_records.isEmpty() && CanDrive(m_records[0])) {
            const TurnChannelRecord &r = m_records[0];
            Send(ServiceBlockOf(r.Channel), [&](const QString &seq) {
                return MotorStepRequest(seq, r.LineMap, r.ReferenceMotor, code, pulses);
            });
        }
        break;
    }
    case TurnStep::ConfirmLowerEnd:
        for (TurnChannelRecord &r : m_records)
            if (Acting(r) && !ReadPosition(r, Into::LowerEnd))
                break;
        break;
    case TurnStep::ConfirmMinAngle:
        for (TurnChannelRecord &r : m_records) {
            if (!Acting(r))
                continue;
            r.NewTurnPulses = -1;
            if (r.LowerEndPosition == -1)
                continue;
            if (!ReadPosition(r, Into::MinAngle))
                break;
            if (r.MinAnglePosition != -1)
                r.NewTurnPulses = std::abs(r.LowerEndPosition - r.MinAnglePosition);
        }
        break;
    }
    return true;
}

QStringList TurnPulseSteps::TakeNotes()
{
    return std::exchange(m_notes, {});
}

QString WriteTurnPulses(const QList<TurnChannelRecord> &records, bool allChannels)
{
    for (const TurnChannelRecord &r : records) {
        if (allChannels && !r.Selected)
            continue;
        if (r.NewTurnPulses < 0)
            continue; // not measured: the stored value stays
        const QString name = lns::DeviceOfObject(r.Channel)->Name() + u'\\' + r.Channel->Name();
        try {
            const auto cps = r.Channel->ConfigProperties();
            for (int i = 1; i <= cps->Count(); ++i) {
                const auto cp = cps->Item(i);
                if (cp->TypeIndex() == kTypeTurnPulses)
                    cp->SetRawValues(0, cp->Dimension(),
                        datapoints::HexToByteArray(datapoints::ToHex4(r.NewTurnPulses)));
            }
        } catch (const std::exception &e) {
            return core::GetResString(1341,
                { QStringLiteral("%1"), name, QStringLiteral("%2"), QString::fromUtf8(e.what()) });
        }
    }
    return {};
}

} // namespace actuator
