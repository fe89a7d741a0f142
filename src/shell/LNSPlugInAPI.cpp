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

namespace {

[[noreturn]] void ReadOnly()
{
    throw AutomationError(
        20002, PlugInName(), QStringLiteral("Attempt to write to read-only property"));
}

// The host's errors carry the plug-in name; LNS and runtime failures keep their number.
template <class F> void AsAutomationError(F &&action)
{
    try {
        action();
    } catch (const lns::LnsError &e) {
        throw AutomationError(e.number(), PlugInName(), e.description());
    } catch (const platform::VbError &e) {
        throw AutomationError(e.number(), PlugInName(), e.description());
    }
}

void CheckNormalState()
{
    if (Window().Load()->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        throw AutomationError(20006, PlugInName(),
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
        throw AutomationError(380, PlugInName(), QStringLiteral("Invalid property value"));
    const float twips = float(pixels) * platform::TwipsPerPixel;
    return platform::TwipsToPixels(int(twips));
}

// Busy pointer on the main window for the life of the object.
class BusyPointer
{
public:
    BusyPointer() { Window().Load()->setCursor(Qt::WaitCursor); }
    ~BusyPointer()
    {
        if (QWidget *window = Window().Widget())
            window->unsetCursor();
    }
};

// Forgets the open network; its objects go with it.
void ForgetNetwork()
{
    try {
        if (gSystem() && gSystem()->IsOpen())
            gSystem()->Close();
    } catch (const std::exception &e) {
        LogFailure("closing the system", e);
    }
    try {
        if (gNetwork() && gNetwork()->IsOpen())
            gNetwork()->Close();
    } catch (const std::exception &e) {
        LogFailure("closing the network", e);
    }
    gSystem().reset();
    gNetwork().reset();
    gNetworkOpen() = false;
    gNetworkName().clear();
    gOpenedDevices().clear();
    gOpenedLonMarkObjects().clear();
}

} // namespace

LNSPlugInAPI::LNSPlugInAPI()
{
    bool ok = false;
    const qint16 language = platform::GetSetting(
        QStringLiteral("Optionen"), QStringLiteral("Language"), QStringLiteral("0"))
                                .toShort(&ok);
    gLanguage() = ok ? language : 0;
    if (gInstanceCount() == 0) {
        InitCommandTable();
        gServerOpen() = false;
        gNetworkOpen() = false;
        // The window comes first: the type records are read through its object server.
        gObjectServer() = Window().ObjectServer();
        InitFeatures(gObjectServer());
    }
    ++gInstanceCount();
}

LNSPlugInAPI::~LNSPlugInAPI()
{
    --gInstanceCount();
    if (gInstanceCount() <= 0) {
        gInstanceCount() = 0;
        const QWidget *window = Window().Widget();
        if (!window || !window->isVisible())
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
    return gBatch();
}

void LNSPlugInAPI::Setbatch(qint32 value)
{
    gBatch() = value;
    if (value == 0)
        AsAutomationError(ProcessQueuedCommands);
}

void LNSPlugInAPI::SendAliasNames(const QString &objectName, const QString &aliasName)
{
    gAliasNames().append({ objectName, aliasName });
}

void LNSPlugInAPI::SendCommand(qint32 commandId, qint16 objectClassId, const QString &objectName)
{
    gCommandQueue().append({ commandId, objectClassId, objectName });
    if (gBatch() == 0)
        AsAutomationError(ProcessQueuedCommands);
}

bool LNSPlugInAPI::Visible() const
{
    return Window().Load()->isVisible();
}

void LNSPlugInAPI::SetVisible(bool value)
{
    if (value)
        Window().Activate();
    else
        Window().Load()->hide();
}

QString LNSPlugInAPI::networkName() const
{
    return gNetworkName();
}

void LNSPlugInAPI::SetnetworkName(const QString &name)
{
    BusyPointer busy;
    if (name == gNetworkName() && gNetworkOpen())
        return;
    lns::ObjectServer *server = Window().ObjectServer();
    gObjectServer() = server;
    try {
        const bool remote = server->Remote();
        const bool wanted = !m_networkInterfaceName.isEmpty();
        if (remote != wanted) {
            if (server->IsOpen()) {
                server->Close();
                gServerOpen() = false;
            }
            server->SetRemote(wanted);
        }
        bool internet = false;
        if (!gServerOpen()) {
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
            gServerOpen() = true;
        }
        if (!m_networkInterfaceName.isEmpty() && !internet)
            server->SetActiveNetworkInterface(
                server->NetworkInterfaces()->Item(m_networkInterfaceName));
        gNetwork() = server->Networks()->Item(name);
        gNetwork()->Open();
        gNetworkName() = gNetwork()->Name();
        gSystem() = gNetwork()->Systems()->Item(1);
        gSystem()->Open();
        if (internet) {
            gSystem()->SetInternetSwitch(true);
            gSystem()->SetInternetValue(0);
            gSystem()->SetInternetSwitch(false);
        }
        gNetworkOpen() = true;
        gSystem()->SetNumericSetting(200);
    } catch (const std::exception &) {
        // Nothing of the old network may stay in use: commands would act on its system.
        ForgetNetwork();
        throw AutomationError(
            20006, PlugInName(), QStringLiteral("Cannot open the network ") + name);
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
    return Window().ObjectServer()->Remote();
}

void LNSPlugInAPI::SetRemote(bool value)
{
    lns::ObjectServer *server = Window().ObjectServer();
    // Reopening the server closes the open network; for the same flag that would only lose it.
    if (server->Remote() == value)
        return;
    AsAutomationError([&] {
        gServerOpen() = server->IsOpen();
        if (gServerOpen()) {
            server->Close();
            // The network is closed now: the host opens it again through networkName.
            ForgetNetwork();
        }
        server->SetRemote(value);
        if (gServerOpen())
            server->Open();
    });
}

qint32 LNSPlugInAPI::Height() const
{
    return ToPixels(Window().Load()->geometry().height());
}

void LNSPlugInAPI::SetHeight(qint32 pixels)
{
    CheckNormalState();
    const int windowPixels = ToWindowPixels(pixels, true);
    QWidget *window = Window().Load();
    QRect g = window->geometry();
    g.setHeight(windowPixels);
    window->setGeometry(g);
}

qint32 LNSPlugInAPI::Width() const
{
    return ToPixels(Window().Load()->geometry().width());
}

void LNSPlugInAPI::SetWidth(qint32 pixels)
{
    CheckNormalState();
    const int windowPixels = ToWindowPixels(pixels, true);
    QWidget *window = Window().Load();
    QRect g = window->geometry();
    g.setWidth(windowPixels);
    window->setGeometry(g);
}

qint32 LNSPlugInAPI::Left() const
{
    return ToPixels(Window().Load()->geometry().x());
}

void LNSPlugInAPI::SetLeft(qint32 pixels)
{
    CheckNormalState();
    const int windowPixels = ToWindowPixels(pixels, false);
    QWidget *window = Window().Load();
    QRect g = window->geometry();
    g.moveLeft(windowPixels);
    window->setGeometry(g);
}

qint32 LNSPlugInAPI::Top() const
{
    return ToPixels(Window().Load()->geometry().y());
}

void LNSPlugInAPI::SetTop(qint32 pixels)
{
    CheckNormalState();
    const int windowPixels = ToWindowPixels(pixels, false);
    QWidget *window = Window().Load();
    QRect g = window->geometry();
    g.moveTop(windowPixels);
    window->setGeometry(g);
}

bool LNSPlugInAPI::Minimized() const
{
    return Window().Load()->windowState() & Qt::WindowMinimized;
}

void LNSPlugInAPI::SetMinimized(bool value)
{
    QWidget *window = Window().Load();
    window->setWindowState(value ? Qt::WindowMinimized : Qt::WindowNoState);
    if (!window->isVisible())
        throw AutomationError(20006, PlugInName(),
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
    return PlugInName();
}

void LNSPlugInAPI::SetName(const QString &)
{
    ReadOnly();
}
