#include "shell/OpenedObjects.h"

#include "core/BaseRes.h"
#include "core/Guard.h"
#include "core/IMainWindow.h"
#include "core/PlugInState.h"
#include "core/Session.h"
#include "lns/Lns.h"

#include <QCoreApplication>
#include <QSet>
#include <QWidget>

namespace shell {

namespace {

struct OpenedState : core::SessionPart
{
    QList<std::shared_ptr<lns::AppDevice>> devices;
    QList<std::shared_ptr<lns::LonMarkObject>> lonMarkObjects;
    QStringList newlyOpened;
};

OpenedState &State()
{
    return core::CurrentSession().part<OpenedState>();
}

std::function<void()> &EndProcessHook()
{
    static std::function<void()> hook = [] { QCoreApplication::exit(0); };
    return hook;
}

// Runs one step; a failure only skips that step.
template <class F> void Try(F &&step)
{
    try {
        step();
    } catch (const std::exception &e) {
        core::LogFailure("end of the plug-in", e);
    }
}

QStringList &NewlyOpened()
{
    return State().newlyOpened;
}

qint32 DeviceHandle(const lns::LonMarkObject &object)
{
    return lns::DeviceOfObject(object)->Handle();
}

// "device/object"; only the object's name when its device cannot be read.
QString ObjectText(const lns::LonMarkObject &object)
{
    QString text;
    try {
        text = lns::DeviceOfObject(object)->Name() + u'/';
    } catch (const lns::LnsError &) {
        // The object's name alone still tells the user which one.
    }
    try {
        return text + object.Name();
    } catch (const lns::LnsError &) {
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
    core::IMainWindow &window = core::Window();
    window.Load();
    core::PassingStatus status;
    const auto m = qint16(devices.size());
    window.SetProgressbarRange(0, m);
    window.SetProgressbarValue(0);
    QSet<qint32> before;
    for (const auto &device : std::as_const(gOpenedDevices()))
        before.insert(device->Handle());
    // Window events run at every step (an activation rebuilds the caption, the tree reads its
    // devices), so the list is built apart and replaces the old one whole: no reader ever
    // meets a position without a device.
    QList<std::shared_ptr<lns::AppDevice>> opened;
    opened.reserve(m);
    try {
        for (qint16 i = 0; i < m; ++i) {
            const QString name = devices[i]->Name();
            window.SetProgressbarValue(i);
            status.Show(core::GetResString(1229, { QStringLiteral("%1"), name }));
            opened.append(devices[i]);
            const qint32 handle = devices[i]->Handle();
            if (!before.contains(handle)) {
                before.insert(handle);
                NewlyOpened().append(name);
            }
        }
    } catch (...) {
        // The devices placed so far stay, and the tree shows them.
        gOpenedDevices() = std::move(opened);
        RebuildTree();
        throw;
    }
    gOpenedDevices() = std::move(opened);
    window.SetProgressbarValue(m);
    status.End(core::GetResString(903));
    RebuildTree();
}

void ProcessLonMarkObjectCommand(
    const QList<std::shared_ptr<lns::LonMarkObject>> &objects, const CommandTableRow &)
{
    core::IMainWindow &window = core::Window();
    window.Load();
    core::PassingStatus status;
    window.SetProgressbarRange(0, qint16(objects.size()));
    window.SetProgressbarValue(0);
    bool added = false;
    for (qint16 i = 0; i < objects.size(); ++i) {
        const auto &object = objects[i];
        bool known = false;
        try {
            const QString name = object->Name();
            window.SetProgressbarValue(i);
            status.Show(core::GetResString(1228, { QStringLiteral("%1"), name }));
            const qint32 handle = DeviceHandle(*object);
            // The whole list is compared, so an object named twice in new commands opens once.
            for (const auto &open : std::as_const(gOpenedLonMarkObjects())) {
                if (open->Name() == name && DeviceHandle(*open) == handle) {
                    known = true;
                    break;
                }
            }
        } catch (const std::exception &e) {
            core::LogFallback("comparing opened objects", e);
        }
        if (!known) {
            gOpenedLonMarkObjects().append(object);
            added = true;
            NewlyOpened().append(ObjectText(*object));
        }
    }
    window.SetProgressbarValue(qint16(gOpenedLonMarkObjects().size()));
    status.End(core::GetResString(903));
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
    if (QWidget *window = core::Window().Widget())
        window->setWindowTitle(WindowCaption());
    core::Window().RebuildTree();
}

bool TreeHasNodes()
{
    return core::Window().TreeHasNodes();
}

bool WindowShown()
{
    const QWidget *window = core::Window().Widget();
    return window && window->isVisible();
}

QString WindowCaption()
{
    // A name that cannot be read ends its list; the caption is closed in every case.
    QStringList names;
    try {
        for (const auto &device : std::as_const(gOpenedDevices()))
            names.append(device->Name());
    } catch (const std::exception &e) {
        core::LogFailure("caption", e);
    }
    try {
        for (const auto &object : std::as_const(gOpenedLonMarkObjects()))
            names.append(object->Name());
    } catch (const std::exception &e) {
        core::LogFailure("caption", e);
    }
    return QStringLiteral("VDK - Controller [") + names.join(QStringLiteral(", "))
        + QLatin1Char(']');
}

void EndPlugIn()
{
    // Released whole: with the process going on in tests, empty positions would only be traps.
    gOpenedDevices().clear();
    Try([] {
        if (core::gSystem() && core::gSystem()->IsOpen())
            core::gSystem()->Close();
    });
    core::gSystem().reset();
    Try([] {
        if (core::gNetwork() && core::gNetwork()->IsOpen())
            core::gNetwork()->Close();
    });
    core::gNetwork().reset();
    Try([] {
        if (core::gObjectServer() && core::gObjectServer()->IsOpen())
            core::gObjectServer()->Close();
    });
    core::gNetworkOpen() = false;
    core::gNetworkName().clear();
    core::gServerOpen() = false;
    // They belong to the server that goes with the window.
    gOpenedLonMarkObjects().clear();
    core::Window().Unload();
    // The host's instances that are still alive count on into the next session.
    const qint16 instances = core::gInstanceCount();
    core::EndSession();
    core::gInstanceCount() = instances;
    EndProcessHook()();
}

std::function<void()> SetEndProcessHook(std::function<void()> hook)
{
    return std::exchange(EndProcessHook(), std::move(hook));
}

} // namespace shell
