/*
 * Fills the destination list for a selected tree node. RefillDestinations decides from the node
 * key's prefix, the device mode and the last queue position which LonMark objects form the list.
 * It stores them in the session's gDestObjects() and, when the list must be rebuilt, returns one
 * row per object with text, tick and device name. SelectedObjects and SelectedDevices later map
 * the user's ticks back onto gDestObjects() by row index, so they rely on the rows of the last
 * refill matching that list in order.
 */
#include "tree/DestinationList.h"

#include "core/Session.h"
#include "datapoints/DeviceLayout.h"
#include "lns/Lns.h"
#include "tree/NodeKeys.h"
#include "tree/TreeBuilder.h"

namespace tree {

namespace {

struct DestinationState : core::SessionPart
{
    // Row i of the last built list shows objects[i]; the selection functions index the list by
    // row.
    QList<std::shared_ptr<lns::LonMarkObject>> objects;
};

} // namespace

QList<std::shared_ptr<lns::LonMarkObject>> &gDestObjects()
{
    return core::CurrentSession().part<DestinationState>().objects;
}

namespace {

using ObjectPtr = std::shared_ptr<lns::LonMarkObject>;

ObjectPtr ObjectAt(qint16 device, qint32 position)
{
    return OpenedDevice(device)->Interface()->lonmarkObjects()->Item(position);
}

QString ObjectText(const ObjectPtr &obj)
{
    return obj ? obj->Name() + GetObjectPath(obj) : QString();
}

bool SameObject(const ObjectPtr &row, const ObjectPtr &selected)
{
    // Objects are compared by name and device handle, not by pointer, so a separately fetched
    // object of the same device still matches.
    if (!row || !selected)
        return false;
    return row->Name() == selected->Name()
        && lns::DeviceOfObject(row)->Handle() == lns::DeviceOfObject(selected)->Handle();
}

// The positions are one above the layout's first index, the same shift ObjectAt gets for the
// shared inputs; other prefixes give 0, which callers test as "no block".
qint32 FirstBlockPosition(const QString &prefix)
{
    if (prefix == QLatin1String("BSe"))
        return datapoints::DeviceLayout::FirstSensor + 1;
    if (prefix == QLatin1String("BCo"))
        return datapoints::DeviceLayout::FirstController + 1;
    if (prefix == QLatin1String("BAc"))
        return datapoints::DeviceLayout::FirstActuator + 1;
    return 0;
}

qint32 TypeOfPrefix(const QString &prefix)
{
    if (prefix == QLatin1String("BSe"))
        return datapoints::DeviceLayout::SensorType;
    if (prefix == QLatin1String("BCo"))
        return datapoints::DeviceLayout::ControllerType;
    if (prefix == QLatin1String("BAc"))
        return datapoints::DeviceLayout::ActuatorType;
    if (prefix == QLatin1String("Met"))
        return datapoints::DeviceLayout::SharedInputsType;
    return -1;
}

enum class Tick { Row, ByName };

} // namespace

DestRefill RefillDestinations(const QString &nodeKey, const ObjectPtr &selected)
{
    const QString prefix = nodeKey.left(3);
    // n is the last queue position, so n + 1 devices or objects are queued, and n == 0 means just
    // one.
    const qint16 m = GetNodeKeyNumber(nodeKey);
    const qint16 d = GetNodeKeyIndex(nodeKey);
    const qint16 n = LastQueuePosition();
    const QString trimmed = TrimNodeKey(nodeKey);
    // Only a rebuild stores the new key, so a refill that does not rebuild leaves the comparison
    // base unchanged.
    const bool changed = trimmed != core::gLastSelectedKey();
    const qint32 block = FirstBlockPosition(prefix);
    const bool isMet = prefix == QLatin1String("Met");
    const bool isDev = prefix == QLatin1String("Dev");
    const bool isNod = prefix == QLatin1String("Nod");

    bool collect = false;
    bool rebuild = changed;
    bool deviceText = false;
    Tick tick = Tick::ByName;
    int tickRow = 0;
    int columns = 2;
    QList<ObjectPtr> collected;

    // In object mode the list is always replaced. One queued object forms the list alone and is
    // ticked; with several, those of the prefix's type are listed and ticked by name.
    if (!IsDeviceMode()) {
        collect = true;
        if (n == 0) {
            collected = { OpenedObject(0) };
            tick = Tick::Row;
        } else {
            const qint32 type = TypeOfPrefix(prefix);
            for (qint16 i = 0; i <= n; ++i) {
                const ObjectPtr obj = OpenedObject(i);
                if (obj->LonMarkType() == type)
                    collected.append(obj);
            }
        }
    } else if (n == 0) {
        columns = 1;
        tick = Tick::Row;
        if (isDev || isNod) {
            collect = rebuild = true;
            deviceText = isDev;
            collected = { ObjectAt(d, 1) };
        } else if (block || isMet) {
            collect = changed;
            tickRow = m;
            if (collect) {
                if (isMet)
                    collected = { ObjectAt(d, datapoints::DeviceLayout::SharedInputs + 1) };
                else
                    for (int k = 0; k < datapoints::DeviceLayout::BlockCount; ++k)
                        collected.append(ObjectAt(d, block + k));
            }
        } else {
            return {};
        }
    } else if (isDev) {
        collect = changed;
        deviceText = true;
        tick = Tick::Row;
        tickRow = d;
        columns = 1;
        if (collect)
            for (qint16 i = 0; i <= n; ++i)
                collected.append(ObjectAt(i, 1));
    } else if (isNod || isMet || block) {
        collect = true;
        for (qint16 i = 0; i <= n; ++i) {
            if (block) {
                for (int k = 0; k < datapoints::DeviceLayout::BlockCount; ++k)
                    collected.append(ObjectAt(i, block + k));
            } else {
                collected.append(
                    ObjectAt(i, isNod ? 1 : datapoints::DeviceLayout::SharedInputs + 1));
            }
        }
    }

    // Without collecting, gDestObjects() keeps the previous list, and a rebuild lists that one.
    if (collect)
        gDestObjects() = collected;
    DestRefill result;
    result.rebuild = rebuild;
    result.columns = columns;
    if (!rebuild)
        return result;

    for (int i = 0; i < gDestObjects().size(); ++i) {
        const ObjectPtr &obj = gDestObjects()[i];
        DestRow row;
        if (deviceText) {
            // With one device every row names device d; with several, row i names device i,
            // matching the one-object-per-device list of Dev keys.
            const auto device = (n == 0) ? OpenedDevice(d) : OpenedDevice(qint16(i));
            row.text = device->Name() + GetObjectPath(device);
        } else {
            row.text = ObjectText(obj);
        }
        row.ticked = tick == Tick::Row ? i == tickRow : SameObject(obj, selected);
        // Only two-column lists fill deviceName.
        if (columns == 2 && obj)
            row.deviceName = lns::DeviceOfObject(obj)->Name();
        result.rows.append(row);
    }
    core::gLastSelectedKey() = trimmed;
    return result;
}

bool SelectedObjects(const QList<bool> &ticks, QList<ObjectPtr> &objs)
{
    // The limit keeps the row count within the qint16 range.
    if (ticks.isEmpty() || ticks.size() > 32767)
        return false;
    // The result has one slot per tick and unticked rows stay null, so positions line up with
    // rows; a ticked row beyond gDestObjects() also gives null through value().
    QList<ObjectPtr> result(ticks.size());
    for (int i = 0; i < ticks.size(); ++i)
        if (ticks[i])
            result[i] = gDestObjects().value(i);
    objs = result;
    return true;
}

bool SelectedDevices(const QList<bool> &ticks, QList<std::shared_ptr<lns::AppDevice>> &devs)
{
    if (ticks.isEmpty() || ticks.size() > 32767)
        return false;
    devs = QList<std::shared_ptr<lns::AppDevice>>(ticks.size());
    QList<qint32> given;
    try {
        for (int i = 0; i < ticks.size(); ++i) {
            if (!ticks[i])
                continue;
            const auto device = lns::DeviceOfObject(gDestObjects().value(i));
            // Each device is given once, in the slot of its first ticked row. Ticks on rows 0 and
            // 1 of the same device fill only devs[0].
            if (given.contains(device->Handle()))
                continue;
            given.append(device->Handle());
            devs[i] = device;
        }
    } catch (const std::exception &) {
        // devs keeps the slots filled before the failure.
        return false;
    }
    return true;
}

} // namespace tree
