#pragma once

#include "actuator/MotorVerification.h"

#include <QList>
#include <functional>

// The motor search tool's run over the ticked devices: per device the table is read, the motors
// are verified, new ones searched and placed, and the table stored, with a report line for each
// step. Widget-free; the search window shows the report.
namespace actuator {

enum class ReportColour { Black, Blue, Red };

struct MotorSearchLink
{
    // One request (its 20 bytes) to the device that holds `object`, and its reply.
    std::function<datapoints::ServiceReply(
        const datapoints::LonMarkObjectPtr &object, const QByteArray &request)>
        exchange;
    std::function<bool()> aborted; // Esc
    std::function<void()> pumpEvents;
    std::function<void(const QString &text, ReportColour colour)> report;
};

// Failed: every device was searched, and one or more of them failed (reported as such).
enum class MotorSearchEnd { Done, Failed, Aborted };

// Searches the device of every object in turn (null entries are skipped). A device that does
// not answer, or whose table cannot be read or stored, is reported and left as it was; the run
// goes on with the next and ends Failed. Esc ends the whole run without storing the device being
// searched.
MotorSearchEnd SearchMotorsOfDevices(
    const QList<datapoints::LonMarkObjectPtr> &objects, const MotorSearchLink &link);

} // namespace actuator
