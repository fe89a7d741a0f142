#include "shell/OpenedObjects.h"

#include "core/BaseRes.h"
#include "core/Session.h"
#include "lns/Lns.h"
#include "shell/fMain.h"

#include <QSet>

namespace {

struct OpenedState : SessionPart
{
    QList<std::shared_ptr<lns::AppDevice>> devices;
    QList<std::shared_ptr<lns::LonMarkObject>> lonMarkObjects;
    QStringList newlyOpened;
};

OpenedState &State()
{
    return CurrentSession().part<OpenedState>();
}

std::function<void()> &RebuildTreeHook()
{
    static std::function<void()> hook;
    return hook;
}

QStringList &NewlyOpened()
{
    return State().newlyOpened;
}

std::function<bool()> &TreeHasNodesHook()
{
    static std::function<bool()> hook;
    return hook;
}

// The device that holds a LonMark object: collection, interface, device.
qint32 DeviceHandle(const lns::LonMarkObject &object)
{
    const auto device
        = std::dynamic_pointer_cast<lns::AppDevice>(object.Parent()->Parent()->Parent());
    if (!device)
        throw lns::LnsError(lns::Err::NotFound, QStringLiteral("LonMark object without device"));
    return device->Handle();
}

// "device/object"; only the object's name when its device cannot be read.
QString ObjectText(const lns::LonMarkObject &object)
{
    QString text;
    try {
        const auto device
            = std::dynamic_pointer_cast<lns::AppDevice>(object.Parent()->Parent()->Parent());
        if (device)
            text = device->Name() + u'/';
        return text + object.Name();
    } catch (const std::exception &) {
        return text;
    }
}

} // namespace

QList<std::shared_ptr<lns::AppDevice>> &gOpenedDevices()
{
    return State().devices;
}

QList<std::shared_ptr<lns::LonMarkObject>> &gOpenedLonMarkObjects()
{
    return State().lonMarkObjects;
}

void ProcessDeviceCommand(
    const QList<std::shared_ptr<lns::AppDevice>> &devices, const CommandTableRow &)
{
    fMain *window = MainWindow();
    const auto m = qint16(devices.size());
    window->SetProgressbarRange(0, m);
    window->SetProgressbarValue(0);
    QSet<qint32> before;
    for (const auto &device : std::as_const(gOpenedDevices()))
        before.insert(device->Handle());
    gOpenedDevices() = QList<std::shared_ptr<lns::AppDevice>>(m);
    for (qint16 i = 0; i < m; ++i) {
        const QString name = devices[i]->Name();
        window->SetProgressbarValue(i);
        window->SetStatusBarText(GetResString(1229, { QStringLiteral("%1"), name }), 1);
        gOpenedDevices()[i] = devices[i];
        const qint32 handle = devices[i]->Handle();
        if (!before.contains(handle)) {
            before.insert(handle);
            NewlyOpened().append(name);
        }
    }
    window->SetProgressbarValue(m);
    window->SetStatusBarText(GetResString(903), 1);
    RebuildTree();
}

void ProcessLonMarkObjectCommand(
    const QList<std::shared_ptr<lns::LonMarkObject>> &objects, const CommandTableRow &)
{
    fMain *window = MainWindow();
    window->SetProgressbarRange(0, qint16(objects.size()));
    window->SetProgressbarValue(0);
    bool added = false;
    for (qint16 i = 0; i < objects.size(); ++i) {
        const auto &object = objects[i];
        bool known = false;
        try {
            const QString name = object->Name();
            window->SetProgressbarValue(i);
            window->SetStatusBarText(GetResString(1228, { QStringLiteral("%1"), name }), 1);
            const qint32 handle = DeviceHandle(*object);
            // The whole list is compared, so an object named twice in new commands opens once.
            for (const auto &open : std::as_const(gOpenedLonMarkObjects())) {
                if (open->Name() == name && DeviceHandle(*open) == handle) {
                    known = true;
                    break;
                }
            }
        } catch (const std::exception &) {
        }
        if (!known) {
            gOpenedLonMarkObjects().append(object);
            added = true;
            NewlyOpened().append(ObjectText(*object));
        }
    }
    window->SetProgressbarValue(qint16(gOpenedLonMarkObjects().size()));
    window->SetStatusBarText(GetResString(903), 1);
    if (added)
        RebuildTree();
}

QStringList TakeNewlyOpened()
{
    return std::exchange(NewlyOpened(), {});
}

void RebuildTree()
{
    // The caption names what is open from the first command on, not from the next activation.
    if (fMain *window = LoadedMainWindow())
        window->setWindowTitle(fMain::BuildCaption());
    if (RebuildTreeHook())
        RebuildTreeHook()();
}

std::function<void()> SetRebuildTreeHook(std::function<void()> hook)
{
    return std::exchange(RebuildTreeHook(), std::move(hook));
}

bool TreeHasNodes()
{
    if (TreeHasNodesHook())
        return TreeHasNodesHook()();
    return !gOpenedDevices().isEmpty() || !gOpenedLonMarkObjects().isEmpty();
}

std::function<bool()> SetTreeHasNodesHook(std::function<bool()> hook)
{
    return std::exchange(TreeHasNodesHook(), std::move(hook));
}
