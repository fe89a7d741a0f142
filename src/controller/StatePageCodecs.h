#pragma once

#include "controllerfile/InputStateRecord.h"
#include "controllerfile/OutputStateRecord.h"

#include <QString>
#include <QTime>
#include <array>
#include <functional>
#include <optional>

namespace controller {

// What the input state and output state pages do without their widgets: the spin-edit
// conversions by tag and kind, the decoding of an element into the texts the controls show and
// the encoding of what the controls hold back into an element. The texts come from the loaded
// language file (gInvalidText() for invalid values).

namespace instate {

// The spin edits' conversion tags.
enum Tag : int {
    TagSelector = 1,
    TagValue1 = 2,
    TagValue2 = 3,
    TagFade = 4,
    TagDelay = 5,
    TagValue3 = 6,
    TagLength = 7,
    TagIndex = 8,
    TagMode = 9,
    TagHeartbeat = 10,
};

inline constexpr int kHandledKinds = 14; // Generic to WindowState have a layout
inline bool KindHandled(controllerfile::InputKind kind)
{
    return int(kind) < kHandledKinds;
}

// Generic inputs' selector positions: 0 to 51 the device NVs, 52 to 61 without a name, 62 the
// timer, 63 to 65 the pseudo inputs 100 to 102.
inline constexpr qint32 kSelectorPositions = 66;
inline constexpr qint32 kFirstUnnamedSelector = 52;
inline constexpr qint32 kLastUnnamedSelector = 61;
// The whole numbers a generic input edits, and its invalid position.
inline constexpr qint32 kValueLimit = 100000000;
inline constexpr qint32 kValueInvalid = -100000001;
// The value written for the invalid position: the nearest single below the range, since
// -100000001 itself is no single and would round to the valid -100000000.
inline constexpr float kValueInvalidSingle = -100000008.0f;

QString SpinValueToText(controllerfile::InputKind kind, qint32 position, int tag, bool altNames);
qint32 TextToSpinValue(controllerfile::InputKind kind, const QString &text, int tag, bool altNames);

// Selector of a shared input: the NV index of position 0 (wind, terminal load, scene, occupancy,
// brightness); -1 otherwise.
int SharedInputBase(controllerfile::InputKind kind);
// Generic: the first position 0 to 65 whose name is the text; -1 when none.
qint32 FindNvSelector(const QString &text, bool altNames);
// Generic inputs' selector positions without a name are passed over in the direction of the step
// from `last`; any other position stays.
qint32 SkipUnnamedSelector(qint32 position, qint32 last);

qint32 ModeToCode(qint32 position);
qint32 CodeToMode(qint32 code);
QString ModeCodeText(qint32 code);
qint32 FindModeCode(const QString &text);
// Weekdays 0 to 6 (InputKind::Weekdays).
QString FloatValueText(double value);
qint32 TextToFloatValue(const QString &text);
// Text 16 or 17 for unit 0 or 1; the invalid text for 2 and 3.
QString UnitText(int unit);

qint32 SecondsOfDay(const QTime &time);
QTime TimeOfSeconds(double seconds);
// The end of a time range: at least 11 seconds after the start on the 24-hour circle.
qint32 TimePickersToSeconds(qint32 t1, qint32 t2);

// Element e as the controls show it. Units: 0 seconds, 1 minutes, -1 neither option checked.
struct Shown
{
    QString selector;
    QString length;
    QString index;
    bool isSigned = false;
    std::array<QString, 3> values;
    std::array<QTime, 3> times;
    controllerfile::TimeChoice choice = controllerfile::TimeChoice::Always;
    bool windowZero = true; // WindowState: optWindow(0)
    QString delay;
    QString fade;
    int delayUnit = 0;
    int fadeUnit = 0;
    QString mode;
    QString unit; // lblUnit(0) and (1)
};
Shown Decode(controllerfile::InputKind kind, const controllerfile::InputStateElement &element,
    bool altNames);

// What the controls hold: spin positions, option and check states, the times.
struct Controls
{
    qint32 selector = 0;
    qint32 length = 0;
    qint32 index = 0;
    bool isSigned = false;
    std::array<qint32, 3> values {};
    std::array<QTime, 3> times;
    controllerfile::TimeChoice choice = controllerfile::TimeChoice::Always;
    bool windowZero = true;
    qint32 delay = 0;
    qint32 fade = 0;
    bool delayMinutes = false;
    bool fadeMinutes = false;
    qint32 mode = 0;
};
// Element of the kind from the controls; the receive-heartbeat time and, for every kind but
// Generic, the mode come from the element as read. Nothing for a kind without a layout.
std::optional<controllerfile::InputStateElement> Encode(controllerfile::InputKind kind,
    const Controls &controls, const controllerfile::InputStateElement &asRead);

} // namespace instate

namespace outstate {

enum Tag : int {
    TagFunction = 1,
    TagSetting = 2,
    TagRotation = 3,
    TagDelay = 4,
    TagValue = 5,
    TagState = 6,
};

// The seven source options, top to bottom as the page numbers them.
enum Option : int {
    OptLearnScene = 0,
    OptTrackingFirst = 1, // 1 to 4
    OptDriveCommand = 5,
    OptNoAction = 6,
};
int OptionOfSource(quint8 source);
quint8 SourceOfOption(int option);

inline constexpr qint32 kRotationInvalid = -17951;

QString SpinValueToText(qint32 position, int tag);
qint32 TextToSpinValue(const QString &text, int tag);

// Exactly n characters, each a hex digit of either case.
bool IsHexText(const QString &text, int n);

// The state picker: the state to land on when the up-down moves from `last` to `value`. A state
// counts when its name (the invalid text above 23) is neither empty nor "255". Unnamed states are
// passed over in the direction of the step; stepping down below the lowest named state stays on
// it.
int PickState(int value, int last, const std::function<QString(int)> &name);

struct Shown
{
    int option = OptDriveCommand;
    int pickerState = 0; // 0 to 23, 24 for none
    QString function;
    QString setting;
    QString rotation;
    QString value;
    QString state;
    QString raw; // bytes 2 to 5
    bool hand = false;
    QString delay;
};
Shown Decode(controllerfile::OutputKind kind, const controllerfile::OutputStateElement &element);

struct Controls
{
    int option = OptDriveCommand;
    qint32 pickerState = 0;
    qint32 function = 0;
    qint32 setting = 0;
    qint32 rotation = 0;
    qint32 value = 0;
    qint32 state = 0;
    QString raw;
    bool hand = false;
    qint32 delay = 0;
};
// Element of state iState; nothing (a conversion error, nothing written) when the kind is raw
// and the entry is not exactly eight hex digits.
std::optional<controllerfile::OutputStateElement> Encode(
    controllerfile::OutputKind kind, int iState, const Controls &controls);

} // namespace outstate

} // namespace controller
