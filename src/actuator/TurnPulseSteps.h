#pragma once

#include "actuator/SmiRequests.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace lns {
class AppDevice;
} // namespace lns

// The turn-pulse measurement of the SMI channels: the channels' records read from their CPs, the
// step actions that drive the reference motors and read their positions, and the write of the
// measured turn pulses. Widget-free; the assistant window binds it.
namespace actuator {

struct TurnChannelRecord
{
    datapoints::LonMarkObjectPtr Channel;
    quint8 LineMap = 0; // the channel's SMI lines (11h line 1 ...); 0 when the device has none
    qint16 ReferenceMotor = 0; // slot 1 to 12; 255 none
    std::optional<quint16> OtherMotors; // the motor mask without the reference motor's bit
    qint32 TurnPulses = 0;
    qint32 NewTurnPulses = -1; // -1 not measured
    qint32 Position = -1;
    bool Selected = false;
    qint32 LowerEndPosition = -1;
    qint32 MinAnglePosition = -1;
};

// The requests of one device in the all-channels mode.
struct TurnDeviceRecord
{
    std::shared_ptr<lns::AppDevice> Device;
    quint8 Lines = 0;
    quint16 ReferenceMask = 0;
    quint16 OtherMask = 0;
};

// The record of `channel` (an actuator channel object) with the CPs read: the line map element
// of the device's shared block, the reference motor, the turn pulses and the other motors.
// Throws what the object server throws.
TurnChannelRecord ReadTurnChannel(const datapoints::LonMarkObjectPtr &channel);

// The mask without the reference motor's bit (kept whole when there is no reference motor).
quint16 OtherMotorsMask(int motorMask, int referenceMotor);
// 1, 4, 8, 16, 32 pulses for the slider's positions 0 to 4; 0 otherwise.
int TurnStepSize(int sliderPosition);
// True when the channel can be driven: a reference motor of slots 1 to 15 and a line map.
bool CanDrive(const TurnChannelRecord &record);

// The device records of the selected, drivable channels, in the order their devices first come.
QList<TurnDeviceRecord> BuildDeviceRecords(const QList<TurnChannelRecord> &records);

struct TurnLink
{
    // One request (SmiRequests.h) to the device that holds `object`, and its reply.
    std::function<datapoints::ServiceReply(
        const datapoints::LonMarkObjectPtr &object, const QByteArray &request)>
        exchange;
    // True when the user asked to stop (Esc); asked around every position query.
    std::function<bool()> aborted;
};

enum class TurnStep {
    Travel = 0, // the reference motors to the lower end, the others to the upper
    ConfirmLowerEnd = 1,
    StepDown = 2,
    StepUp = 3,
    ConfirmMinAngle = 4,
};

class TurnPulseSteps
{
public:
    TurnPulseSteps(QList<TurnChannelRecord> &records, bool allChannels, TurnLink link)
        : m_records(records)
        , m_all(allChannels)
        , m_link(std::move(link))
    {
    }

    // One step button's action with the slider at `sliderPosition`. False when nothing was
    // done (all-channels mode without a selected channel).
    bool Run(TurnStep step, int sliderPosition);
    // Reads every record's current position.
    void ReadPositions();

    // Channels that were skipped (no reference motor or line map), requests that got no answer.
    QStringList TakeNotes();

private:
    enum class Into { Position, LowerEnd, MinAngle };
    // False when Esc ended the reading; the record's value is then unset.
    bool ReadPosition(TurnChannelRecord &record, Into into);
    // The reply to the request `build` makes with the next transaction byte; an empty reply
    // (every field -1) when there was none, which is noted.
    SmiReply Send(const datapoints::LonMarkObjectPtr &object,
        const std::function<QByteArray(quint8 transaction)> &build);
    bool Acting(const TurnChannelRecord &record) const { return !m_all || record.Selected; }
    bool Drivable(const TurnChannelRecord &record);

    QList<TurnChannelRecord> &m_records;
    bool m_all;
    TurnLink m_link;
    QStringList m_notes;
};

// Writes the measured turn pulses into the channels' TurnPulses CP: every record in one-channel
// mode, the selected ones otherwise; a record not measured (-1) is not written. Stops at the
// first failure and returns its text ("" when every write worked).
QString WriteTurnPulses(const QList<TurnChannelRecord> &records, bool allChannels);

} // namespace actuator
