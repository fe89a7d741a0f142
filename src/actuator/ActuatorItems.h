#pragma once

#include <QtGlobal>

// The CP items of the actuator pages, in the order each page adds them to its DisplayedCpItems
// (owner kind LonMark object, NV index -1, empty raw value). A page adds them from these tables;
// the device tests check that the simulated device carries each one on its carrier.
namespace actuator {

struct CpItemDef
{
    enum Carrier {
        Channel, // every actuator block (the page's channel or, for the assignment page, each)
        SharedBlock, // the device's block of type 20016
        NoCp, // a placeholder of an NV item: byte length 0, never named, read or written
    };

    const char *key;
    qint16 typeIndex;
    qint16 byteLength; // of one element
    qint16 dimension;
    const char *defaultRaw; // of one element
    Carrier carrier;
    const char *name; // the CP's name on the device
};

// Timing page: t1, t2, t Pause, American mode, short pulse count.
inline constexpr CpItemDef kTimingItems[] = {
    { "1", 36, 1, 1, "00", CpItemDef::Channel, "TimingDelay" },
    { "2", 37, 1, 1, "00", CpItemDef::Channel, "TimingHold" },
    { "3", 38, 1, 1, "00", CpItemDef::Channel, "TimingBreak" },
    { "4", 39, 1, 1, "00", CpItemDef::Channel, "AmericanMode" },
    { "5", 43, 1, 1, "00", CpItemDef::Channel, "ShortPulseCount" },
};

// Blind parameters page: the three angles, turn and no-turn pulses, send-on-delta.
inline constexpr CpItemDef kBlindParameterItems[] = {
    { "1", 31, 2, 1, "0000", CpItemDef::Channel, "MaxDownAngle" },
    { "2", 32, 2, 1, "0000", CpItemDef::Channel, "MaxUpAngle" },
    { "3", 33, 2, 1, "0000", CpItemDef::Channel, "PreferredAngle" },
    { "4", 41, 2, 1, "0000", CpItemDef::Channel, "TurnPulses" },
    { "5", 42, 2, 1, "0000", CpItemDef::Channel, "NoTurnPulses" },
    { "6", 4, 2, 1, "0000", CpItemDef::Channel, "SendOnDelta" },
};

// SMI settings page: the line map is read from the block of type 20016, the rest from the
// channel; only the read time is written.
inline constexpr CpItemDef kSmiSettingsItems[] = {
    { "1", 40, 1, 6, "00", CpItemDef::SharedBlock, "SmiLineMap" },
    { "2", 30, 1, 1, "00", CpItemDef::Channel, "ReferenceMotor" },
    { "3", 44, 1, 1, "00", CpItemDef::Channel, "SmiReadTime" },
    { "4", 29, 2, 1, "0000", CpItemDef::Channel, "MotorMask" },
};

// Motor assignment page: keys 1 to 3 stand beside its NV items; the line map on the block of
// type 20016, mask and reference motor on each of the six actuator blocks.
inline constexpr CpItemDef kMotorAssignmentItems[] = {
    { "1", 2, 0, 1, "0", CpItemDef::NoCp, "" },
    { "2", 2, 0, 1, "0", CpItemDef::NoCp, "" },
    { "3", 2, 0, 1, "0", CpItemDef::NoCp, "" },
    { "4", 40, 1, 6, "00", CpItemDef::SharedBlock, "SmiLineMap" },
    { "5", 29, 2, 1, "0000", CpItemDef::Channel, "MotorMask" },
    { "6", 30, 1, 1, "00", CpItemDef::Channel, "ReferenceMotor" },
};

} // namespace actuator

namespace actuator {

// Operate page: keys 1 and 2 stand beside its NV items; the angle block is only read.
inline constexpr CpItemDef kOperateItems[] = {
    { "1", 2, 0, 1, "0", CpItemDef::NoCp, "" },
    { "2", 2, 0, 1, "0", CpItemDef::NoCp, "" },
    { "3", 2, 23, 1, "4b0005180518003900000000140302583c0a28012c000a", CpItemDef::Channel,
        "AngleBlock" },
};

} // namespace actuator
