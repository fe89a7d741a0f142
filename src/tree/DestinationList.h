#pragma once

#include "core/PlugInState.h"

#include <QList>
#include <QString>
#include <memory>

namespace lns {
class AppDevice;
class LonMarkObject;
} // namespace lns

namespace tree {

// The objects behind the destination list's rows, row r at entry r - 1; an entry may be empty.
QList<std::shared_ptr<lns::LonMarkObject>> &gDestObjects();

struct DestRow
{
    QString text;
    QString deviceName; // column 2; "" for an empty entry
    bool ticked = false;
};

// What a selection does to the list: when rebuild is false the rows, ticks and columns stay.
struct DestRefill
{
    bool rebuild = false;
    int columns = 1;
    QList<DestRow> rows;
};

// Collects gDestObjects() for the selected node and tells how the rows look, remembering the
// node's trimmed key when the rows are rebuilt. The tick by name compares the object's name
// and the device it sits on (not only the device's name), so a namesake device is not ticked.
// Failures throw; gDestObjects() then holds what was collected so far.
DestRefill RefillDestinations(
    const QString &nodeKey, const std::shared_ptr<lns::LonMarkObject> &selected);

// The ticked rows' objects, one entry per row (empty for an unticked row). False with no rows.
bool SelectedObjects(const QList<bool> &ticks, QList<std::shared_ptr<lns::LonMarkObject>> &objs);
// The devices that hold the ticked rows' objects, one entry per row; each device is given once,
// at its first ticked row, so no device is written twice. False with no rows or when a ticked
// row's device cannot be reached (entries set before stay set).
bool SelectedDevices(const QList<bool> &ticks, QList<std::shared_ptr<lns::AppDevice>> &devs);

} // namespace tree
