/*
 * Describes the device's fixed NV layout and looks things up in it. NvNames builds the name table
 * once, and GetNvName reads it or, for the pseudo selectors, picks language texts.
 * GetObjectTypeText builds a path from an object up through its parents to the network and looks
 * that path up in the session's alias list through GetTypeTextByKey. The state wrappers and the NV
 * search log LNS errors and turn them into null, an empty text or no change.
 */
#include "datapoints/DeviceLayout.h"

#include "core/AliasNames.h"
#include "core/BaseRes.h"
#include "core/Guard.h"
#include "lns/Lns.h"

#include <array>

namespace datapoints {

namespace {

const std::array<const char *, DeviceLayout::NvCount> &NvNames()
{
    // A function-local static filled by a lambda: the table is built once, on the first call.
    static const std::array<const char *, DeviceLayout::NvCount> names = [] {
        std::array<const char *, DeviceLayout::NvCount> n {};
        n[0] = "nviRequest";
        n[1] = "nviTimeSet";
        n[2] = "nvoStatus";
        n[3] = "nvoFileDirectory";
        // Group g, entry i lands at 4 + g*6 + i: nviFeedback_2 (g 2, i 1) is 17, and nvoSetPoint_6
        // is 27.
        static const char *const blocks[][6] = {
            { "nvoSwitch_1", "nvoSwitch_2", "nvoSwitch_3", "nvoSwitch_4", "nvoSwitch_5",
                "nvoSwitch_6" },
            { "nviManSwitch_1", "nviManSwitch_2", "nviManSwitch_3", "nviManSwitch_4",
                "nviManSwitch_5", "nviManSwitch_6" },
            { "nviFeedback_1", "nviFeedback_2", "nviFeedback_3", "nviFeedback_4", "nviFeedback_5",
                "nviFeedback_6" },
            { "nvoSetPoint_1", "nvoSetPoint_2", "nvoSetPoint_3", "nvoSetPoint_4", "nvoSetPoint_5",
                "nvoSetPoint_6" },
        };
        for (int group = 0; group < 4; ++group)
            for (int i = 0; i < 6; ++i)
                n[4 + group * 6 + i] = blocks[group][i];
        // These take 28..39, which puts nviService at 38 and nvoService at 39, the values of
        // DeviceLayout's NviService and NvoService.
        static const char *const shared[] = { "nviLuxAstro0", "nviLuxAstro1", "nviWindSpeed0",
            "nviWindSpeed1", "nviScene0", "nviScene1", "nviOccup0", "nviOccup1", "nviTerminalLoad0",
            "nviTerminalLoad1", "nviService", "nvoService" };
        for (int i = 0; i < 12; ++i)
            n[28 + i] = shared[i];
        static const char *const actuators[][6] = {
            { "nviSetpointPos_1", "nviSetpointPos_2", "nviSetpointPos_3", "nviSetpointPos_4",
                "nviSetpointPos_5", "nviSetpointPos_6" },
            { "nvoSetpointFb_1", "nvoSetpointFb_2", "nvoSetpointFb_3", "nvoSetpointFb_4",
                "nvoSetpointFb_5", "nvoSetpointFb_6" },
        };
        // These take 40..51: nviSetpointPos_1 is 40 and nvoSetpointFb_6 is 40 + 6 + 5 = 51, the
        // last of the 52, so every entry gets a name.
        for (int group = 0; group < 2; ++group)
            for (int i = 0; i < 6; ++i)
                n[40 + group * 6 + i] = actuators[group][i];
        return n;
    }();
    return names;
}

} // namespace

QString GetNvName(qint16 iSelector, bool bFlag)
{
    // Tested first, so selectors 0..51 never reach the switch.
    if (iSelector >= 0 && iSelector < DeviceLayout::NvCount)
        return QString::fromLatin1(NvNames()[iSelector]);
    // Each pair 63/100, 64/101 and 65/102 shares its texts and bFlag picks between two of them; 62
    // ignores bFlag.
    switch (iSelector) {
    case 62:
        return core::GetResString(71);
    case 63:
    case 100:
        return core::GetResString(bFlag ? 110 : 72);
    case 64:
    case 101:
        return core::GetResString(bFlag ? 112 : 74);
    case 65:
    case 102:
        return core::GetResString(bFlag ? 111 : 73);
    default:
        return core::gInvalidText();
    }
}

std::shared_ptr<lns::NetworkVariable> GetNvByLonmarkMemberIndex(
    const std::shared_ptr<lns::LonMarkObject> &oObject, qint16 iMember)
{
    if (!oObject)
        return nullptr;
    try {
        const auto nvs = oObject->NetworkVariables();
        // The collection is 1-based. A throw on any item ends the search with null, even if a
        // later NV would have matched.
        for (int i = 1; i <= nvs->Count(); ++i) {
            auto nv = nvs->Item(i);
            if (nv->LonMarkMemberIndex() == iMember)
                return nv;
        }
    } catch (const lns::LnsError &e) {
        core::LogFallback("NV of a member", e);
    }
    return nullptr;
}

QString GetTypeTextByKey(const QString &strName)
{
    // The first entry whose objectName equals the path exactly wins.
    for (const core::AliasNameEntry &entry : std::as_const(core::gAliasNames()))
        if (entry.objectName == strName)
            return QStringLiteral(" (") + entry.aliasName + QLatin1Char(')');
    return {};
}

QString GetObjectTypeText(const std::shared_ptr<lns::Object> &oObject)
{
    if (!oObject)
        return {};
    // If the object's own name cannot be read, the path starts empty and the ancestors are still
    // put in front.
    QString path;
    try {
        path = QLatin1Char('/') + oObject->Name();
    } catch (const lns::LnsError &e) {
        core::LogFallback("CP of a member", e);
    }
    // Walk up to the network; a chain without one ends at the top of the graph.
    std::shared_ptr<lns::Object> ancestor = oObject;
    // Devices and the system add "/name", subsystems ".name", the network its bare name and ends
    // the walk; other classes add nothing. Network N, system S, subsystem Sub, device D and object
    // O give "/O", "/D/O", ".Sub/D/O", "/S.Sub/D/O", then "N/S.Sub/D/O".
    for (;;) {
        try {
            ancestor = ancestor->Parent();
        } catch (const lns::LnsError &) {
            // A failing Parent() ends the walk with the path built so far.
            break;
        }
        if (!ancestor)
            break;
        try {
            const qint32 classId = ancestor->ClassId();
            if (classId == lns::ClassIds::AppDevice || classId == lns::ClassIds::System)
                path = QLatin1Char('/') + ancestor->Name() + path;
            else if (classId == lns::ClassIds::Subsystem)
                path = QLatin1Char('.') + ancestor->Name() + path;
            else if (classId == lns::ClassIds::Network) {
                path = ancestor->Name() + path;
                break;
            }
        } catch (const lns::LnsError &e) {
            // When one ancestor's class or name cannot be read, it adds nothing and the walk goes
            // on to its parent.
            core::LogFallback("CP of a member", e);
        }
    }
    return GetTypeTextByKey(path);
}

qint16 GetDeviceState(const std::shared_ptr<lns::AppDevice> &oDevice)
{
    try {
        // The state is read only so that a failure is logged; the value itself is discarded.
        if (oDevice)
            (void)oDevice->State();
    } catch (const lns::LnsError &e) {
        core::LogFallback("device state", e);
    }
    return 3;
}

void SetDeviceState(const std::shared_ptr<lns::AppDevice> &oDevice, qint32 lState)
{
    try {
        // lState is narrowed to qint16; with a null device nothing happens.
        if (oDevice)
            oDevice->SetState(qint16(lState));
    } catch (const lns::LnsError &e) {
        core::LogFailure("device state change", e);
    }
}

} // namespace datapoints
