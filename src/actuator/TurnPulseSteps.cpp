/*
 * Reads each actuator channel's turn-pulse settings from its own CPs and from its device's shared
 * service block, and drives the reference motors with SMI requests to measure new turn pulses.
 * ReadTurnChannel fills a TurnChannelRecord. BuildDeviceRecords merges the selected, drivable
 * records per device for the all-channels mode. TurnPulseSteps::Run sends travel and step
 * requests, and in the two confirm steps it reads positions into the caller's records, where
 * NewTurnPulses becomes the distance between the two ends. Exchange failures and skipped channels
 * gather in m_notes until TakeNotes. WriteTurnPulses then stores each measured value as a two-byte
 * big-endian CP value.
 */
#include "actuator/TurnPulseSteps.h"

#include "actuator/SmiRequests.h"
#include "core/BaseRes.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/HexText.h"
#include "lns/Lns.h"

namespace actuator {

namespace {

// CP type indices used to pick CPs out of their lists by TypeIndex(); CPs of any other type are
// passed over.
constexpr int kTypeLineMap = 40;
constexpr int kTypeMotorMask = 29;
constexpr int kTypeReferenceMotor = 30;
constexpr int kTypeTurnPulses = 41;

// The object one past SharedInputs in the channel's device. Every SMI request of that device goes
// to it, and it holds the line-map CP whose elements belong to the channels.
datapoints::LonMarkObjectPtr ServiceBlockOf(const datapoints::LonMarkObjectPtr &object)
{
    return lns::DeviceOfObject(object)->Interface()->lonmarkObjects()->Item(
        datapoints::DeviceLayout::SharedInputs + 1);
}

// Big-endian 16-bit value from the first two bytes: 01h 2Ch gives 300. Fewer than two bytes give
// 0.
int Word(const QByteArray &raw)
{
    return raw.size() < 2 ? 0 : quint8(raw[0]) << 8 | quint8(raw[1]);
}

} // namespace

TurnChannelRecord ReadTurnChannel(const datapoints::LonMarkObjectPtr &channel)
{
    TurnChannelRecord record;
    record.Channel = channel;
    // The channel's element in the shared line-map CP is its offset from FirstActuator, so a
    // channel at FirstActuator + 3 reads element 3.
    const int element = channel->Index() - datapoints::DeviceLayout::FirstActuator;
    const auto shared = ServiceBlockOf(channel)->ConfigProperties();
    for (int i = 1; i <= shared->Count(); ++i) {
        const auto cp = shared->Item(i);
        if (cp->TypeIndex() != kTypeLineMap)
            continue;
        // The format is set before reading so the element text converts with HexToByteArray. Only
        // the last byte is kept as the line mask, and an empty element leaves 0, which CanDrive
        // rejects. If several line-map CPs matched, the last one would win.
        cp->SetFormat(QStringLiteral("RAW_HEX_PACKED"));
        const QByteArray lines = datapoints::HexToByteArray(cp->ElementValue(element));
        record.LineMap = lines.isEmpty() ? 0 : quint8(lines.back());
    }
    const auto cps = channel->ConfigProperties();
    // -1 marks a missing motor-mask CP, which leaves OtherMotors empty so the channel cannot be
    // driven. A mask read as 0 is still stored.
    int mask = -1;
    for (int i = 1; i <= cps->Count(); ++i) {
        const auto cp = cps->Item(i);
        if (cp->TypeIndex() == kTypeReferenceMotor) {
            const QByteArray raw = cp->RawValue();
            // Only the first byte counts. The value 255 (none) lies outside 1 to 15, so it fails
            // CanDrive.
            record.ReferenceMotor = raw.isEmpty() ? 0 : quint8(raw[0]);
        } else if (cp->TypeIndex() == kTypeTurnPulses) {
            record.TurnPulses = Word(cp->RawValue());
        } else if (cp->TypeIndex() == kTypeMotorMask) {
            mask = Word(cp->RawValue());
        }
    }
    if (mask >= 0)
        record.OtherMotors = OtherMotorsMask(mask, record.ReferenceMotor);
    return record;
}

// Example: mask 0006h (motors 1 and 2) with reference motor 1 gives 0004h. A reference of 0 or 255
// keeps the mask unchanged.
quint16 OtherMotorsMask(int motorMask, int referenceMotor)
{
    // Cleared rather than subtracted: a mask without the reference bit stays as it is.
    if (referenceMotor >= 1 && referenceMotor <= 15)
        motorMask &= ~(1 << referenceMotor);
    return quint16(motorMask);
}

// Slider position 2 gives 8 pulses. Out-of-range positions give 0, which Run would still send as a
// step of zero pulses.
int TurnStepSize(int sliderPosition)
{
    static constexpr int sizes[] = { 1, 4, 8, 16, 32 };
    return sliderPosition >= 0 && sliderPosition < 5 ? sizes[sliderPosition] : 0;
}

// OtherMotors only has to hold a value, not a non-zero one, because the optional tests true
// whenever it has a value.
bool CanDrive(const TurnChannelRecord &record)
{
    return record.ReferenceMotor >= 1 && record.ReferenceMotor <= 15 && record.LineMap != 0
        && record.OtherMotors;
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
        // A device seen for the first time is appended, and the iterator is re-pointed at the new
        // last entry because append may move the list's storage.
        if (it == devices.end()) {
            devices.append({ device });
            it = devices.end() - 1;
        }
        it->Lines |= r.LineMap;
        it->ReferenceMask |= quint16(1 << r.ReferenceMotor);
        it->OtherMask |= *r.OtherMotors;
    }
    return devices;
}

// Each request is built only after a fresh low transaction byte is drawn, and Decode discards a
// reply that does not echo that byte. A failed exchange adds its text to the notes once and
// returns a default SmiReply whose fields are all -1, so Position() gives -1.
SmiReply TurnPulseSteps::Send(const datapoints::LonMarkObjectPtr &object,
    const std::function<QByteArray(quint8 transaction)> &build)
{
    const quint8 transaction = NextTransactionLow();
    const datapoints::ServiceReply reply = m_link.exchange(object, build(transaction));
    if (reply.ok())
        return SmiReply::Decode(reply.bytes, transaction);
    if (!m_notes.contains(reply.text))
        m_notes << reply.text;
    return {};
}

// The note names the channel as device\channel. It is kept once, however many steps skip that
// channel.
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

// The target value is reset to -1 first, so a skipped, aborted or unanswered reading leaves it
// unmeasured. An undrivable channel returns true so callers go on to the next record. Only Esc,
// checked before and after the exchange, returns false.
bool TurnPulseSteps::ReadPosition(TurnChannelRecord &record, Into into)
{
    qint32 &value = into == Into::LowerEnd ? record.LowerEndPosition
        : into == Into::MinAngle           ? record.MinAnglePosition
                                           : record.Position;
    value = -1;
    if (!Drivable(record))
        return true;
    // An unset aborted callback counts as never aborted.
    const auto aborted = [&] { return m_link.aborted && m_link.aborted(); };
    if (aborted())
        return false;
    const SmiReply reply = Send(ServiceBlockOf(record.Channel), [&](quint8 transaction) {
        return Encode(PositionQuery { transaction, record.LineMap, record.ReferenceMotor });
    });
    if (aborted())
        return false;
    value = reply.Position();
    return true;
}

void TurnPulseSteps::ReadPositions()
{
    for (TurnChannelRecord &r : m_records)
        if (!ReadPosition(r, Into::Position))
            return;
}

// In all-channels mode nothing is sent when no channel is selected. The pulse count comes from the
// slider position through TurnStepSize.
bool TurnPulseSteps::Run(TurnStep step, int sliderPosition)
{
    const auto pulses = quint8(TurnStepSize(sliderPosition));
    const QList<TurnDeviceRecord> devices = BuildDeviceRecords(m_records);
    if (m_all && std::none_of(m_records.cbegin(), m_records.cend(), [](const TurnChannelRecord &r) {
            return r.Selected;
        }))
        return false;
    // Drivable is called here only for its note. The requests below skip such channels through
    // BuildDeviceRecords or CanDrive.
    for (const TurnChannelRecord &r : m_records)
        if (Acting(r))
            Drivable(r); // notes what is skipped
    const auto deviceBlock = [](const TurnDeviceRecord &d) {
        return d.Device->Interface()->lonmarkObjects()->Item(
            datapoints::DeviceLayout::SharedInputs + 1);
    };
    switch (step) {
    case TurnStep::Travel:
        // Per device, one group request sends every reference motor down and another sends every
        // other motor up. In one-channel mode only the first record moves, its reference motor by
        // MotorJog, whether or not it is selected.
        if (m_all) {
            for (const TurnDeviceRecord &d : devices) {
                Send(deviceBlock(d), [&](quint8 transaction) {
                    return Encode(
                        GroupTravel { transaction, d.Lines, d.ReferenceMask, JogDirection::Down });
                });
                Send(deviceBlock(d), [&](quint8 transaction) {
                    return Encode(
                        GroupTravel { transaction, d.Lines, d.OtherMask, JogDirection::Up });
                });
            }
        } else if (!m_records.isEmpty() && CanDrive(m_records[0])) {
            const TurnChannelRecord &r = m_records[0];
            Send(ServiceBlockOf(r.Channel), [&](quint8 transaction) {
                return Encode(
                    MotorJog { transaction, r.LineMap, r.ReferenceMotor, JogDirection::Down });
            });
            Send(ServiceBlockOf(r.Channel), [&](quint8 transaction) {
                return Encode(
                    GroupTravel { transaction, r.LineMap, *r.OtherMotors, JogDirection::Up });
            });
        }
        break;
    case TurnStep::StepDown:
    case TurnStep::StepUp: {
        const StepDirection direction
            = step == TurnStep::StepUp ? StepDirection::Up : StepDirection::Down;
        if (m_all) {
            for (const TurnDeviceRecord &d : devices)
                Send(deviceBlock(d), [&](quint8 transaction) {
                    return Encode(
                        GroupStep { transaction, d.Lines, d.ReferenceMask, direction, pulses });
                });
        } else if (!m_records.isEmpty() && CanDrive(m_records[0])) {
            const TurnChannelRecord &r = m_records[0];
            Send(ServiceBlockOf(r.Channel), [&](quint8 transaction) {
                return Encode(
                    MotorStep { transaction, r.LineMap, r.ReferenceMotor, direction, pulses });
            });
        }
        break;
    }
    // Stores each acting channel's position as LowerEndPosition. Esc stops at the record reached:
    // that record is left at -1 and later ones keep their old values.
    case TurnStep::ConfirmLowerEnd:
        for (TurnChannelRecord &r : m_records)
            if (Acting(r) && !ReadPosition(r, Into::LowerEnd))
                break;
        break;
    // NewTurnPulses is cleared first and set only when both ends were read: lower end 1200 and
    // minimum angle 950 give 250. A channel without a lower end gets no query.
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
    // Returns true even when every request failed; the failures are in the notes.
    return true;
}

// The notes are handed over and cleared, so the next action starts with none.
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
            // Big-endian, as Word reads it: 300 becomes 01h 2Ch.
            QByteArray pulses(2, '\0');
            pulses[0] = char(r.NewTurnPulses >> 8);
            pulses[1] = char(r.NewTurnPulses & 0xFF);
            const auto cps = r.Channel->ConfigProperties();
            for (int i = 1; i <= cps->Count(); ++i) {
                const auto cp = cps->Item(i);
                // Every CP of the turn-pulse type receives the same two bytes across its whole
                // dimension, starting at element 0.
                if (cp->TypeIndex() == kTypeTurnPulses)
                    cp->SetRawValues(0, cp->Dimension(), pulses);
            }
        } catch (const std::exception &e) {
            // A throwing write ends the loop, so later records are not written. The caller gets a
            // message with the channel's name and the exception text.
            return core::GetResString(1341,
                { QStringLiteral("%1"), name, QStringLiteral("%2"), QString::fromUtf8(e.what()) });
        }
    }
    return {};
}

} // namespace actuator
