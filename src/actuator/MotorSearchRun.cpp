/*
 * Searches each device in turn and reports each step in the report colours. SearchDevice reads the
 * device's SMI motor table and builds an SmiLink whose exchange, abort and event pumping come from
 * the MotorSearchLink. It then runs SmiMotorSearch's steps inside Run and takes the found slots
 * into a local copy of the table. When the run ends Done, it writes only the slots back. A failed
 * device sets a shared flag but does not stop the loop; only Esc does.
 */
#include "actuator/MotorSearchRun.h"

#include "core/BaseRes.h"
#include "datapoints/DeviceLayout.h"
#include "lns/Lns.h"

namespace actuator {

namespace {

QString Text(int id, const QString &value = {})
{
    // A null value gives the resource text unchanged; otherwise %1 in the text is replaced with
    // the value.
    return value.isNull() ? core::GetResString(id)
                          : core::GetResString(id, { QStringLiteral("%1"), value });
}

QString DeviceFailedText()
{
    return Text(451) + QStringLiteral(". ") + Text(443);
}

// One device; false when Esc ended the run. `deviceFailed` is set when the device failed.
bool SearchDevice(
    const datapoints::LonMarkObjectPtr &object, const MotorSearchLink &link, bool &deviceFailed)
{
    const auto say = [&](const QString &text, ReportColour colour = ReportColour::Black) {
        link.report(text, colour);
    };
    // Marks the whole run as failed and reports the device failure in red.
    const auto failed = [&] {
        deviceFailed = true;
        say(DeviceFailedText(), ReportColour::Red);
    };
    const auto device = lns::DeviceOfObject(object);
    // An empty line separates the devices in the report.
    say({});
    say(Text(441, device->Name()), ReportColour::Blue);
    std::optional<SmiMotorTable> read = ReadSmiMotorTable(object);
    if (!read) {
        failed(); // a damaged record is left for the user to look at, not overwritten
        return true;
    }
    SmiMotorTable table = *read;
    const datapoints::LonMarkObjectPtr service
        = device->Interface()->lonmarkObjects()->Item(datapoints::DeviceLayout::SharedInputs + 1);
    SmiLink smi;
    smi.exchange = [&](const QByteArray &request) { return link.exchange(service, request); };
    smi.aborted = link.aborted;
    smi.pumpEvents = link.pumpEvents;
    // Each slot the search places is written to the device at once. A failed write returns text
    // 451, which ends the run as NoAnswer. Only a successful write is mirrored in the local table.
    smi.storeSlot = [&](int slot, const SmiMotorSlot &content) {
        if (StoreSmiMotorSlot(object, slot, content))
            return Text(451);
        table.slot(slot) = content; // its name, if any, went with the motor that left the slot
        return QString();
    };
    SmiMotorSearch search(smi);
    const SmiRunEnd end = search.Run([&] {
        search.ProbeLinesAndMakers();
        search.CheckSlots(table);
        const bool unknown = search.ProbeUnknownMotors();
        const FoundComparison found = CompareWithFound(table, search);
        const QString missing = Text(447, QString::number(found.missing));
        bool searchNew = false;
        // There are three cases: an unknown motor answered, the stored slots differ from the
        // confirmed ones, or everything matched.
        if (unknown) {
            if (found.missing > 0)
                say(missing);
            // A search for new motors makes sense only while fewer than twelve slots are
            // confirmed.
            if (search.Confirmed() < SmiMotorTable::kSlots) {
                say(Text(449));
                searchNew = true;
            } else {
                say(Text(448, QStringLiteral("12")), ReportColour::Red);
            }
            TakeFoundSlots(table, search.Found());
        } else if (found.differ) {
            if (found.missing != 0) {
                say(missing);
            } else {
                say(Text(445) + QStringLiteral(". ") + Text(446));
                searchNew = true;
            }
            TakeFoundSlots(table, search.Found());
        } else {
            say(Text(444));
        }
        // The table as taken is the only source of free slots: one motor, one slot and address.
        if (searchNew && !search.SearchNewMotors(table, {}))
            say(Text(448, QStringLiteral("12")), ReportColour::Red);
        // The table is taken again after the new search, so the motors it placed are included in
        // what is written.
        if (searchNew)
            TakeFoundSlots(table, search.Found());
    });
    // Notes from the search, such as silent lines or dead ends, are reported in red for every end.
    for (const QString &note : search.Notes())
        say(note, ReportColour::Red);
    // Only Done goes on to the checks and the write below.
    switch (end) {
    case SmiRunEnd::Aborted:
        return false;
    case SmiRunEnd::NoLine:
        return true; // nothing to store
    case SmiRunEnd::NoAnswer:
        failed();
        return true;
    case SmiRunEnd::Done:
        break;
    }
    // Lines carrying more than four motors are listed in the warning, with 4 filled into %1.
    const QString lines = OverloadedLines(table);
    if (!lines.isEmpty())
        say(core::GetResString(
                450, { QStringLiteral("%1"), QStringLiteral("4"), QStringLiteral("%2"), lines }),
            ReportColour::Red);
    // The search finds motors, not names: the names stay as the user stored them.
    if (WriteSmiMotorTable(object, table, SmiTableParts::SlotsOnly))
        failed();
    return true;
}

} // namespace

MotorSearchEnd SearchMotorsOfDevices(
    const QList<datapoints::LonMarkObjectPtr> &objects, const MotorSearchLink &link)
{
    bool anyFailed = false;
    for (const datapoints::LonMarkObjectPtr &object : objects) {
        if (!object)
            continue;
        // An exception thrown for one device counts as that device's failure; the run goes on with
        // the next.
        try {
            if (!SearchDevice(object, link, anyFailed))
                return MotorSearchEnd::Aborted;
        } catch (const std::exception &) {
            anyFailed = true;
            link.report(DeviceFailedText(), ReportColour::Red);
        }
    }
    // Failed is returned only when no Esc came, since Esc returns Aborted inside the loop.
    return anyFailed ? MotorSearchEnd::Failed : MotorSearchEnd::Done;
}

} // namespace actuator
