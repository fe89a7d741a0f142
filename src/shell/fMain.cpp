/*
 * Provides the main window with the object server, three status labels and a progress bar, and the
 * end of the process. MainWindow creates the window on its first call and keeps it in a guarded
 * pointer that becomes null when the window is deleted. The constructor registers the window
 * through SetMainForm. The destructor undoes that and clears gObjectServer when it still points at
 * this window's server. EndPlugIn releases the LNS state in the order system, network, server,
 * then deletes the window and calls the end hook.
 */
#include "shell/fMain.h"

#include "lns/Lns.h"
#include "shell/MainForm.h"
#include "shell/OpenedObjects.h"
#include "shell/PlugInState.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>

namespace {

// The QPointer turns null once the window is destroyed, so after EndPlugIn LoadedMainWindow
// reports null and MainWindow builds a new window.
QPointer<fMain> s_mainWindow;

std::function<void()> &EndProcessHook()
{
    static std::function<void()> hook = [] { QCoreApplication::exit(0); };
    return hook;
}

// Runs one release step; a failure only skips that step.
template <class F> void Try(F &&step)
{
    try {
        step();
    } catch (...) {
    }
}

} // namespace

fMain::fMain(QWidget *parent)
    : QMainWindow(parent)
    , LcaOS(new lns::ObjectServer(this))
{
    setObjectName(QStringLiteral("fMain"));
    LcaOS->setObjectName(QStringLiteral("LcaOS"));
    setWindowTitle(QStringLiteral("VDK - Controller"));
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(this);
        // Only the middle panel stretches; panels 0 and 2 keep their natural width.
        statusBar()->addWidget(m_panels[i], i == 1 ? 1 : 0);
    }
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    statusBar()->addPermanentWidget(m_progress);
    SetMainForm(this);
}

fMain::~fMain()
{
    if (MainForm() == this)
        SetMainForm(nullptr);
    // The global is cleared only when it is this window's server, so a server set elsewhere stays.
    if (gObjectServer == LcaOS)
        gObjectServer = nullptr;
}

void fMain::Activate()
{
    setWindowTitle(BuildCaption());
    show();
}

QString fMain::BuildCaption()
{
    // A name that cannot be read ends its list; the caption is closed in every case.
    QStringList names;
    try {
        for (const auto &device : std::as_const(gOpenedDevices))
            names.append(device->Name());
    } catch (...) {
    }
    try {
        for (const auto &object : std::as_const(gOpenedLonMarkObjects))
            names.append(object->Name());
    } catch (...) {
    }
    return QStringLiteral("VDK - Controller [") + names.join(QStringLiteral(", "))
        + QLatin1Char(']');
}

void fMain::SetStatusBarText(const QString &text, qint16 panel, qint16)
{
    if (panel < 0 || panel > 2)
        return;
    // Writing to panel 2 hides the progress bar; panels 0 and 1 leave it as it is.
    if (panel == 2)
        m_progress->hide();
    m_panels[panel]->setText(text);
    m_panels[panel]->show();
}

void fMain::SetProgressbarRange(qint16 min, qint16 max)
{
    m_progress->setMinimum(min);
    m_progress->setMaximum(max);
}

void fMain::SetProgressbarValue(qint16 value)
{
    // With the range 0..10, a value of 15 shows as 10 and -3 shows as 0.
    m_progress->setValue(qBound(m_progress->minimum(), int(value), m_progress->maximum()));
}

QString fMain::StatusText(qint16 panel) const
{
    return panel >= 0 && panel <= 2 ? m_panels[panel]->text() : QString();
}

int fMain::ProgressValue() const
{
    return m_progress->value();
}

int fMain::ProgressMaximum() const
{
    return m_progress->maximum();
}

fMain *MainWindow()
{
    if (!s_mainWindow)
        s_mainWindow = new fMain;
    return s_mainWindow;
}

fMain *LoadedMainWindow()
{
    return s_mainWindow;
}

void EndPlugIn()
{
    // Released whole: with the process going on in tests, empty positions would only be traps.
    gOpenedDevices.clear();
    // Each close runs in Try, so a failing close does not stop the later steps, and the pointer is
    // reset either way.
    Try([] {
        if (gSystem && gSystem->IsOpen())
            gSystem->Close();
    });
    gSystem.reset();
    Try([] {
        if (gNetwork && gNetwork->IsOpen())
            gNetwork->Close();
    });
    gNetwork.reset();
    Try([] {
        if (gObjectServer && gObjectServer->IsOpen())
            gObjectServer->Close();
    });
    gNetworkOpen = false;
    gServerOpen = false;
    // They belong to the server that goes with the window.
    gOpenedLonMarkObjects.clear();
    // When no window is loaded, data() is null and the delete does nothing. Otherwise the
    // destructor clears the main form and the server global.
    delete s_mainWindow.data();
    EndProcessHook()();
}

std::function<void()> SetEndProcessHook(std::function<void()> hook)
{
    // Returning the old hook lets a test put it back afterwards.
    return std::exchange(EndProcessHook(), std::move(hook));
}
