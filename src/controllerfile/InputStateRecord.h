#pragma once

#include <QString>
#include <optional>

namespace controllerfile {

// The kind of an input state, from the controller type: what the fields of its element mean.
// Kinds 14 to 16 have no layout here; None is an input not in use.
enum class InputKind : quint8 {
    Generic = 0, // any NV or pseudo input
    WindSpeed = 1,
    TerminalLoad = 2,
    TerminalLoadB = 3, // as TerminalLoad
    TimeOfDay = 4,
    Scene = 5,
    SceneB = 6, // as Scene
    Occupancy = 7,
    Brightness = 8,
    TimerTime = 9,
    Pseudo100 = 10,
    Weekdays = 11,
    Fixed = 12, // holds only the automaton's timer unit
    WindowState = 13,
    None = 255,
};

// One element of the InputStateRecord (19 bytes): a condition on one data point of the device.
// What V1 to V3 mean depends on the element's InputKind, which comes from the controller type.
struct InputStateElement
{
    // Selector values besides the device NV indexes 0 to 61.
    enum : quint8 {
        SelectorTimer = 0x3E,
        SelectorPseudo100 = 0x64,
        SelectorPseudo101 = 0x65,
        SelectorPseudo102 = 0x66,
        SelectorFixed = 0xFE,
        SelectorNone = 0xFF,
    };
    static constexpr int InvalidLengthCode = 7;
    static constexpr int InvalidFieldIndex = 15;
    static constexpr quint8 InvalidTime = 255; // Delay and Fade
    static constexpr quint16 InvalidHeartbeat = 65535;
    static constexpr int UnitSeconds = 0;
    static constexpr int UnitMinutes = 1;

    quint8 Selector = SelectorNone;
    quint8 ValueFormat = 0; // LengthCode (bits 7-5), Signed (bit 4), FieldIndex (bits 3-0)
    float V1 = 0;
    float V2 = 0;
    float V3 = 0;
    quint8 Delay = 0;
    quint8 Fade = 0;
    quint16 ReceiveHeartbeat = 0; // seconds
    quint8 ModeUnits = 0; // ModeCode (bits 7-4), DelayUnit (bits 3-2), FadeUnit (bits 1-0)

    int LengthCode() const { return ValueFormat >> 5; }
    bool Signed() const { return (ValueFormat & 0x10) != 0; }
    int FieldIndex() const { return ValueFormat & 0x0F; }
    bool LengthCodeValid() const
    {
        return LengthCode() == 1 || LengthCode() == 2 || LengthCode() == 4;
    }
    bool FieldIndexValid() const { return FieldIndex() <= 6; }
    int ModeCode() const { return ModeUnits >> 4; }
    int DelayUnit() const { return (ModeUnits >> 2) & 3; }
    int FadeUnit() const { return ModeUnits & 3; }

    // The parts must fit their bits (3, 1 and 4; 4, 2 and 2); the caller checks the ranges.
    static quint8 MakeValueFormat(int lengthCode, bool isSigned, int fieldIndex)
    {
        return quint8((lengthCode & 7) << 5 | (isSigned ? 0x10 : 0) | (fieldIndex & 0x0F));
    }
    static quint8 MakeModeUnits(int modeCode, int delayUnit, int fadeUnit)
    {
        return quint8((modeCode & 15) << 4 | (delayUnit & 3) << 2 | (fadeUnit & 3));
    }

    // Nothing unless the text is exactly 38 hex digits.
    static std::optional<InputStateElement> FromHex(const QString &hex);
    QString ToHex() const;
    bool operator==(const InputStateElement &) const = default;
};

// The automaton's timer unit: the fade unit of element 23 (0 seconds, 1 minutes).
inline int TimerUnitOf(const InputStateElement &element23)
{
    return element23.FadeUnit();
}

// The fields an input kind fixes, whatever the user edits; s is the shared input's number.
struct InputKindFixedFields
{
    std::optional<quint8> Selector;
    std::optional<quint8> ValueFormat;
    std::optional<quint8> ModeUnits; // the whole byte 18
    bool TimesZero = false; // Delay, Fade and their units are 0
};
// Kinds Generic to WindowState; other kinds fix nothing.
InputKindFixedFields FixedFieldsOfKind(InputKind kind, int shared);

// Time-of-day inputs (InputKind::TimeOfDay): V1 and V2 in seconds of the day.
enum class TimeChoice { PointInTime, TimeRange, Always };
TimeChoice DecodeTimeChoice(qint32 v1, qint32 v2);
// V2 of a point in time t: 10 seconds later, across midnight.
qint32 PointInTimeEnd(qint32 t);

} // namespace controllerfile
