#pragma once

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

namespace lns {
class AppDevice;
class LonMarkObject;
} // namespace lns

namespace shell {

struct CommandTableRow;

// The devices of the last device command; replaced whole by every device command.
QList<std::shared_ptr<lns::AppDevice>> &gOpenedDevices();
// The LonMark objects of all object commands, in the order they were opened; only grows.
QList<std::shared_ptr<lns::LonMarkObject>> &gOpenedLonMarkObjects();

// Replaces gOpenedDevices() whole and rebuilds the tree. Failures pass on; the devices placed so
// far replace the list (it never holds an empty position) and the tree is not rebuilt then.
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

// Clears and rebuilds the object tree the main window shows (ending with the selection of the
// first node); the window's caption names what is open from then on.
void RebuildTree();
// Whether the object tree shows any node (without a tree window yet: whether any device or object
// is open, which is what it would show).
bool TreeHasNodes();

// Whether the main window is shown. A shown window holds the session: it outlives the host's
// instances, so only there do the objects a host opened stay open.
bool WindowShown();

// "VDK - Controller [" + the names of the opened devices and objects + "]".
QString WindowCaption();

// Releases the opened devices, closes the system, the network and the object server, unloads
// the main window and ends the process. Every step runs even if an earlier one failed.
void EndPlugIn();
// How EndPlugIn ends the process; the default leaves the application's event loop. Tests
// replace it so that the test process goes on. Returns the hook it replaces.
std::function<void()> SetEndProcessHook(std::function<void()> hook);

} // namespace shell
