#pragma once

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

namespace lns {
class AppDevice;
class LonMarkObject;
} // namespace lns

struct CommandTableRow;

// The devices of the last device command; replaced whole by every device command.
QList<std::shared_ptr<lns::AppDevice>> &gOpenedDevices();
// The LonMark objects of all object commands, in the order they were opened; only grows.
QList<std::shared_ptr<lns::LonMarkObject>> &gOpenedLonMarkObjects();

// Replaces gOpenedDevices() and rebuilds the tree. Failures pass on; the devices placed so far
// stay and the tree is not rebuilt then.
void ProcessDeviceCommand(
    const QList<std::shared_ptr<lns::AppDevice>> &devices, const CommandTableRow &row);
// Appends the objects not yet open (same name on the same device handle) and rebuilds the tree
// only when one was appended. An object whose identity cannot be read counts as new.
void ProcessLonMarkObjectCommand(
    const QList<std::shared_ptr<lns::LonMarkObject>> &objects, const CommandTableRow &row);

// What the device and object commands opened since the last call, in the order they were
// opened, and forgets it: devices by name, LonMark objects as "device/object". A device counts as
// opened when it was not among the opened devices before (by handle), an object when it was
// appended; what was open already, or was refused, is never in it.
QStringList TakeNewlyOpened();

// Clears and rebuilds the object tree, ending with the selection of the first node. The tree
// installs its builder here; until then it does nothing.
void RebuildTree();
std::function<void()> SetRebuildTreeHook(std::function<void()> hook);
// Whether the object tree shows any node. Until the tree installs its own answer: whether any
// device or object is open, which is what the tree would show.
bool TreeHasNodes();
std::function<bool()> SetTreeHasNodesHook(std::function<bool()> hook);
