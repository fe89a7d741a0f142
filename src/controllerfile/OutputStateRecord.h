#pragma once

#include <QString>
#include <optional>

namespace controllerfile {

// The kind of a state's output, from the controller type: how a drive command's bytes read.
enum class OutputKind : quint8 { Raw = 0, Setting = 1, Switch = 2, None = 255 };

// One element of the OutputStateRecord (9 bytes): what a controller's output does in one state.
struct OutputStateElement
{
    // Sources of the drive command.
    enum : quint8 {
        SourceDriveCommand = 0, // P1 to P3 hold a drive command of the state's OutputKind
        SourceTrackingFirst = 1, // 1 to 4: slat tracking with table 1 to 4
        SourceTrackingLast = 4,
        SourceLearnScene = 100, // P1: the state that learns the received value
        SourceNoAction = 255,
    };
    static constexpr quint8 InvalidDelay = 255;
    static constexpr quint8 NoState = 24; // P1 of a scene learn that names no state

    quint8 State = 0xFF; // the element's own state number
    quint8 Source = SourceDriveCommand;
    quint8 P1 = 0;
    quint8 P2 = 0;
    quint16 P3 = 0; // signed where it is a rotation
    quint8 Hand = 0; // 01: manual operation allowed
    quint8 Tracking = 0; // 01 for slat tracking; written, never read
    quint8 Delay = 0; // in the automaton's timer unit

    bool ManualAllowed() const { return Hand == 1; }
    static bool IsTracking(quint8 source)
    {
        return source >= SourceTrackingFirst && source <= SourceTrackingLast;
    }
    static quint8 TrackingFor(quint8 source) { return IsTracking(source) ? 1 : 0; }
    // A source this system does not know counts as no action.
    quint8 KnownSource() const
    {
        return Source == SourceDriveCommand || IsTracking(Source) || Source == SourceLearnScene
            ? Source
            : quint8(SourceNoAction);
    }
    qint16 Rotation() const { return qint16(P3); }

    // Nothing unless the text is exactly 18 hex digits.
    static std::optional<OutputStateElement> FromHex(const QString &hex);
    QString ToHex() const;
    bool operator==(const OutputStateElement &) const = default;
};

// Validity of drive command fields. SNVT_setting: function P1, setting P2 in 0.5 % steps,
// rotation P3 in 0.02 degree; SNVT_switch: value P1 in 0.5 % steps, state P2.
inline bool SettingFunctionValid(quint8 p1)
{
    return p1 <= 5;
}
inline bool PercentStepsValid(quint8 value)
{
    return value <= 200;
}
inline bool RotationValid(qint16 p3)
{
    return p3 >= -17950 && p3 <= 18000;
}
inline bool SwitchStateValid(quint8 p2)
{
    return p2 <= 1;
}

} // namespace controllerfile
