#pragma once

#include <QMainWindow>
#include <functional>

class QLabel;
class QProgressBar;

namespace lns {
class ObjectServer;
}

// The plug-in's main window. For now it holds the object server control, the status panel and
// progress bar the command processing reports to, and the caption built when it is shown.
class fMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit fMain(QWidget *parent = nullptr);
    ~fMain() override;

    // The process's only object server ("LcaOS"), owned by the window.
    lns::ObjectServer *const LcaOS;

    // Shows the window after rebuilding its caption from the opened devices and objects.
    void Activate();

    // Status services; the third argument is not used.
    void SetStatusBarText(const QString &text, qint16 panel, qint16 unused = 0);
    void SetProgressbarRange(qint16 min, qint16 max);
    void SetProgressbarValue(qint16 value);
    QString StatusText(qint16 panel) const;
    int ProgressValue() const;
    int ProgressMaximum() const;

    // "VDK - Controller [" + the names of the opened devices and objects + "]".
    static QString BuildCaption();

private:
    QLabel *m_panels[3];
    QProgressBar *m_progress;
};

// The main window, created and loaded (hidden) on first use.
fMain *MainWindow();
// Null while no main window is loaded.
fMain *LoadedMainWindow();

// Releases the opened devices, closes the system, the network and the object server, unloads
// the main window and ends the process. Every step runs even if an earlier one failed.
void EndPlugIn();
// How EndPlugIn ends the process; the default leaves the application's event loop. Tests
// replace it so that the test process goes on. Returns the hook it replaces.
std::function<void()> SetEndProcessHook(std::function<void()> hook);
