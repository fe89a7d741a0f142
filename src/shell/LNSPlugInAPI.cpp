#include "shell/LNSPlugInAPI.h"

#include "core/AliasNames.h"
#include "core/BaseRes.h"
#include "core/Guard.h"
#include "core/IMainWindow.h"
#include "core/PlugInState.h"
#include "lns/Lns.h"
#include "platform/Geometry.h"
#include "platform/Settings.h"
#include "platform/VbError.h"
#include "shell/CommandProcessing.h"
#include "shell/Features.h"
#include "shell/OpenedObjects.h"

#include <QWidget>
#include <cmath>
#include <utility>

namespace shell {

namespace {

[[noreturn]] void ReadOnly()
{
    throw AutomationError(
        20002, core::PlugInName(), QStringLiteral("Attempt to write to read-only property"));
}

// The host's errors carry the plug-in name; LNS and runtime failures keep their number.
template <class F> void AsAutomationError(F &&action)
{
    try {
        action();
    } catch (const lns::LnsError &e) {
        throw AutomationError(e.number(), core::PlugInName(), e.description());
    } catch (const platform::VbError &e) {
        throw AutomationError(e.number(), core::PlugInName(), e.description());
    }
}

void CheckNormalState()
{
    if (core::Window().Load()->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        throw AutomationError(20006, core::PlugInName(),
            QStringLiteral("Plug-in can't be moved or sized while minimized or maximized"));
}

// The window keeps twips (single precision), the host speaks pixels.
qint32 ToPixels(int windowPixels)
{
    const float twips = float(platform::PixelsToTwips(windowPixels));
    return qint32(std::nearbyint(twips / platform::TwipsPerPixel));
}

// Qt's largest window size bounds every put, so neither the twips nor the window overflow.
int ToWindowPixels(qint32 pixels, bool isSize)
{
    if (pixels > QWIDGETSIZE_MAX || pixels < (isSize ? 0 : -QWIDGETSIZE_MAX))
        throw AutomationError(380, core::PlugInName(), QStringLiteral("Invalid property value"));
    const float twips = float(pixels) * platform::TwipsPerPixel;
    return platform::TwipsToPixels(int(twips));
}

// Busy pointer on the main window for the life of the object.
class BusyPointer
{
public:
    BusyPointer() { core::Window().Load()->setCursor(Qt::WaitCursor); }
    ~BusyPointer()
    {
        if (QWidget *window = core::Window().Widget())
            window->unsetCursor();
    }
};

// Forgets the open network; its objects go with it, and so do the queued names that found them:
// processed again in the next network, they would open namesakes no host asked for there.
void ForgetNetwork()
{
    try {
        if (core::gSystem() && core::gSystem()->IsOpen())
            core::gSystem()->Close();
    } catch (const std::exception &e) {
        core::LogFailure("closing the system", e);
    }
    try {
        if (core::gNetwork() && core::gNetwork()->IsOpen())
            core::gNetwork()->Close();
    } catch (const std::exception &e) {
        core::LogFailure("closing the network", e);
    }
    core::gSystem().reset();
    core::gNetwork().reset();
    core::gNetworkOpen() = false;
    core::gNetworkName().clear();
    gOpenedDevices().clear();
    gOpenedLonMarkObjects().clear();
    gCommandQueue().clear();
}

// Objects of the open network are in the window's lists: its tree, pages and windows use them.
bool WindowHoldsObjects()
{
    return core::gNetworkOpen() && core::gNetwork()
        && (!gOpenedDevices().isEmpty() || !gOpenedLonMarkObjects().isEmpty());
}

// A failure of the network database is told by its cause, as the window tells it.
AutomationError CannotOpen(const QString &name, const std::exception &e)
{
    const auto *lnsError = dynamic_cast<const lns::LnsError *>(&e);
    const QString cause = !lnsError   ? QString::fromLocal8Bit(e.what())
        : lnsError->cause().isEmpty() ? lnsError->description()
                                      : lnsError->cause();
    return AutomationError(20006, core::PlugInName(),
        QStringLiteral("Cannot open the network %1: %2").arg(name, cause));
}

AutomationError AnotherNetwork(const QString &name)
{
    return AutomationError(20006, core::PlugInName(),
        QStringLiteral("Cannot open the network %1: the window holds objects of the network %2; "
                       "close the window before naming another network")
            .arg(name, core::gNetworkName()));
}

} // namespace

LNSPlugInAPI::LNSPlugInAPI()
{
    bool ok = false;
    const qint16 language = platform::GetSetting(
        QStringLiteral("Optionen"), QStringLiteral("Language"), QStringLiteral("0"))
                                .toShort(&ok);
    core::gLanguage() = ok ? language : 0;
    if (core::gInstanceCount() == 0) {
        InitCommandTable();
        // The server and network flags stay: a session is only ended by EndPlugIn, which clears
        // them, and a visible window that outlived the host's instances (lns-host leaves once it
        // is shown) holds the session, whose pages and windows keep the open network's objects.
        // The window comes first: the type records are read through its object server.
        core::gObjectServer() = core::Window().ObjectServer();
        InitFeatures(core::gObjectServer());
    }
    ++core::gInstanceCount();
}

LNSPlugInAPI::~LNSPlugInAPI()
{
    --core::gInstanceCount();
    if (core::gInstanceCount() <= 0) {
        core::gInstanceCount() = 0;
        if (!WindowShown())
            EndPlugIn();
    }
}

std::shared_ptr<CFeatures> LNSPlugInAPI::Features() const
{
    return CurrentFeatures();
}

void LNSPlugInAPI::SetFeatures(const std::shared_ptr<CFeatures> &features)
{
    gFeatures() = features;
}

qint32 LNSPlugInAPI::batch() const
{
    return m_batch;
}

void LNSPlugInAPI::Setbatch(qint32 value)
{
    m_batch = value;
    if (value != 0)
        return;
    const QList<CommandQueueEntry> batched = std::exchange(m_batched, {});
    CheckNetworkNamed();
    gCommandQueue().append(batched);
    AsAutomationError(ProcessQueuedCommands);
}

void LNSPlugInAPI::SendAliasNames(const QString &objectName, const QString &aliasName)
{
    core::gAliasNames().append({ objectName, aliasName });
}

void LNSPlugInAPI::SendCommand(qint32 commandId, qint16 objectClassId, const QString &objectName)
{
    if (m_batch != 0) {
        m_batched.append({ commandId, objectClassId, objectName });
        return;
    }
    CheckNetworkNamed();
    gCommandQueue().append({ commandId, objectClassId, objectName });
    AsAutomationError(ProcessQueuedCommands);
}

void LNSPlugInAPI::CheckNetworkNamed() const
{
    // Network names are found whatever their letter case.
    if (!m_named
        || (core::gNetworkOpen()
            && m_named->compare(core::gNetworkName(), Qt::CaseInsensitive) == 0))
        return;
    const QString refused
        = QStringLiteral("Command refused: the network %1 named before is not open").arg(*m_named);
    if (!core::gNetworkOpen())
        throw AutomationError(20006, core::PlugInName(), refused);
    const QString open = WindowHoldsObjects()
        ? QStringLiteral("; the window holds objects of the network %1")
        : QStringLiteral("; the open network is %1");
    throw AutomationError(20006, core::PlugInName(), refused + open.arg(core::gNetworkName()));
}

bool LNSPlugInAPI::Visible() const
{
    return core::Window().Load()->isVisible();
}

void LNSPlugInAPI::SetVisible(bool value)
{
    if (value)
        core::Window().Activate();
    else
        core::Window().Load()->hide();
}

QString LNSPlugInAPI::networkName() const
{
    return core::gNetworkName();
}

void LNSPlugInAPI::SetnetworkName(const QString &name)
{
    BusyPointer busy;
    // This instance's commands are for this network; until it is open, not for the one that is.
    m_named = name;
    if (name == core::gNetworkName() && core::gNetworkOpen())
        return;
    lns::ObjectServer *server = core::Window().ObjectServer();
    // The window's objects stay with their network: neither another network nor a failure to open
    // one may take them away or let the queue's names be found anew elsewhere.
    if (WindowHoldsObjects()) {
        std::shared_ptr<lns::Network> named;
        try {
            named = server->Networks()->Item(name);
        } catch (const std::exception &e) {
            throw CannotOpen(name, e);
        }
        if (named != core::gNetwork())
            throw AnotherNetwork(name);
        return; // the same network in another letter case
    }
    core::gObjectServer() = server;
    const std::shared_ptr<lns::Network> previous
        = core::gNetworkOpen() ? core::gNetwork() : nullptr;
    try {
        const bool remote = server->Remote();
        const bool wanted = !m_networkInterfaceName.isEmpty();
        if (remote != wanted) {
            if (server->IsOpen()) {
                server->Close();
                core::gServerOpen() = false;
            }
            server->SetRemote(wanted);
        }
        bool internet = false;
        if (!core::gServerOpen()) {
            if (server->IsOpen())
                server->Close();
            server->SetOpenOption(false);
            if (remote) {
                qint32 flags = server->AccessFlags() & ~0x30;
                internet = m_networkInterfaceName == QStringLiteral("Internet");
                flags |= internet ? 0x10 : 0x20;
                server->SetAccessFlags(flags);
            }
            server->Open();
            core::gServerOpen() = true;
        }
        if (!m_networkInterfaceName.isEmpty() && !internet)
            server->SetActiveNetworkInterface(
                server->NetworkInterfaces()->Item(m_networkInterfaceName));
        core::gNetwork() = server->Networks()->Item(name);
        core::gNetwork()->Open();
        core::gNetworkName() = core::gNetwork()->Name();
        core::gSystem() = core::gNetwork()->Systems()->Item(1);
        core::gSystem()->Open();
        if (internet) {
            core::gSystem()->SetInternetSwitch(true);
            core::gSystem()->SetInternetValue(0);
            core::gSystem()->SetInternetSwitch(false);
        }
        core::gNetworkOpen() = true;
        core::gSystem()->SetNumericSetting(200);
        m_named = core::gNetworkName();
        // Names queued for another network are not for this one: found here, they would open
        // namesakes no host asked for.
        if (core::gNetwork() != previous)
            gCommandQueue().clear();
    } catch (const std::exception &e) {
        // Nothing of the old network may stay in use: commands would act on its system.
        ForgetNetwork();
        throw CannotOpen(name, e);
    }
}

QString LNSPlugInAPI::NetworkInterfaceName() const
{
    return m_networkInterfaceName;
}

void LNSPlugInAPI::SetNetworkInterfaceName(const QString &name)
{
    m_networkInterfaceName = name;
}

bool LNSPlugInAPI::Remote() const
{
    return core::Window().ObjectServer()->Remote();
}

void LNSPlugInAPI::SetRemote(bool value)
{
    lns::ObjectServer *server = core::Window().ObjectServer();
    // Reopening the server closes the open network; for the same flag that would only lose it.
    if (server->Remote() == value)
        return;
    // The tree and the pages use the window's objects: closed, a Write there would fail, and the
    // next host could name another network in their place.
    if (WindowHoldsObjects())
        throw AutomationError(20006, core::PlugInName(),
            QStringLiteral("Cannot reopen the object server: the window holds objects of the "
                           "network %1; close the window before changing Remote")
                .arg(core::gNetworkName()));
    AsAutomationError([&] {
        core::gServerOpen() = server->IsOpen();
        if (core::gServerOpen()) {
            server->Close();
            // The network is closed now: the host opens it again through networkName.
            ForgetNetwork();
        }
        server->SetRemote(value);
        if (core::gServerOpen())
            server->Open();
    });
}

qint32 LNSPlugInAPI::Height() const
{
    return ToPixels(core::Window().Load()->geometry().height());
}

void LNSPlugInAPI::SetHeight(qint32 pixels)
{
    CheckNormalState();
    const int windowPixels = ToWindowPixels(pixels, true);
    QWidget *window = core::Window().Load();
    QRect g = window->geometry();
    g.setHeight(windowPixels);
    window->setGeometry(g);
}

qint32 LNSPlugInAPI::Width() const
{
    return ToPixels(core::Window().Load()->geometry().width());
}

void LNSPlugInAPI::SetWidth(qint32 pixels)
{
    CheckNormalState();
    const int windowPixels = ToWindowPixels(pixels, true);
    QWidget *window = core::Window().Load();
    QRect g = window->geometry();
    g.setWidth(windowPixels);
    window->setGeometry(g);
}

qint32 LNSPlugInAPI::Left() const
{
    return ToPixels(core::Window().Load()->geometry().x());
}

void LNSPlugInAPI::SetLeft(qint32 pixels)
{
    CheckNormalState();
    const int windowPixels = ToWindowPixels(pixels, false);
    QWidget *window = core::Window().Load();
    QRect g = window->geometry();
    g.moveLeft(windowPixels);
    window->setGeometry(g);
}

qint32 LNSPlugInAPI::Top() const
{
    return ToPixels(core::Window().Load()->geometry().y());
}

void LNSPlugInAPI::SetTop(qint32 pixels)
{
    CheckNormalState();
    const int windowPixels = ToWindowPixels(pixels, false);
    QWidget *window = core::Window().Load();
    QRect g = window->geometry();
    g.moveTop(windowPixels);
    window->setGeometry(g);
}

bool LNSPlugInAPI::Minimized() const
{
    return core::Window().Load()->windowState() & Qt::WindowMinimized;
}

void LNSPlugInAPI::SetMinimized(bool value)
{
    QWidget *window = core::Window().Load();
    window->setWindowState(value ? Qt::WindowMinimized : Qt::WindowNoState);
    if (!window->isVisible())
        throw AutomationError(20006, core::PlugInName(),
            QStringLiteral("Can not modify the minimzed property when invisble. The property will "
                           "be applied the next time the plug-in is made visible"));
}

QString LNSPlugInAPI::ManufacturerID() const
{
    return QStringLiteral("1048498");
}

void LNSPlugInAPI::SetManufacturerID(const QString &)
{
    ReadOnly();
}

QString LNSPlugInAPI::ManufacturerName() const
{
    return QStringLiteral("HELVOR electronic GmbH");
}

void LNSPlugInAPI::SetManufacturerName(const QString &)
{
    ReadOnly();
}

QString LNSPlugInAPI::LcaVersion() const
{
    return QStringLiteral("1.5");
}

void LNSPlugInAPI::SetLcaVersion(const QString &)
{
    ReadOnly();
}

QString LNSPlugInAPI::Version() const
{
    return QStringLiteral("1.0");
}

void LNSPlugInAPI::SetVersion(const QString &)
{
    ReadOnly();
}

QString LNSPlugInAPI::Name() const
{
    return core::PlugInName();
}

void LNSPlugInAPI::SetName(const QString &)
{
    ReadOnly();
}

} // namespace shell
