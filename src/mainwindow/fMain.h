#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <functional>

class QAbstractButton;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QTimer;
namespace datapoints {
class INvForm;
} // namespace datapoints

namespace lns {
class ObjectServer;
class UpdateInfo;
} // namespace lns

namespace mainwindow {

// The motor matrix cell the contact-set page opened menpopup on.
QPointer<QAbstractButton> &gReferenceCell();

// The plug-in's main window: an MDI parent holding the object server control, the menus, the
// status bar, the tree window and the property pages.
class fMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit fMain(QWidget *parent = nullptr);
    ~fMain() override;

    // The process's only object server ("LcaOS"), owned by the window.
    lns::ObjectServer *const LcaOS;

    // Read by the slat-tracking and annual-shading pages.
    bool AllowLnfImport = false;
    bool AllowJvdImport = false;
    bool AllowConfigImport() const { return m_AllowConfigImport; }
    bool AllowConfigExport() const { return m_AllowConfigExport; }
    bool AllowMotorSearch() const { return m_AllowMotorSearch; }

    // Rebuilds caption, permissions and size, then shows the window. Does nothing while the
    // matrix view is open.
    void Activate();
    // Ticks the current language's menu item.
    void RecallSettings();

    // Page management.
    // True when the first visible page agrees to close (asked with Yes/No/Cancel).
    bool QueryUnloadForms();
    // Unloads every window whose name begins with "form".
    void InitForms();
    void MDIForm_KeyUp(qint16 KeyCode, qint16 Shift);
    // Opens the page of the selected tree node; traps every failure.
    void ShowPropertyChild(bool &bWrite, bool &bRead);

    // Status services; the third argument is not used.
    void SetStatusBarText(const QString &text, qint16 panel, qint16 unused = 0);
    void SetProgressbarRange(qint16 min, qint16 max);
    void SetProgressbarValue(qint16 value);
    void ShowProgressInStatusBar(bool bShow);
    void ShowStatusError(bool bError);
    void ShowStatusPollActive(bool bActive);
    QString StatusText(qint16 panel) const;
    int ProgressValue() const;
    int ProgressMaximum() const;
    // 1 polling, 2 idle, 3 error.
    int StatusPicture() const { return m_statusPicture; }
    // Panel 1 still shows the text the error picture was set for.
    bool ErrorTextShown() const;
    // How often panel 1's text has been set.
    quint64 StatusChanges() const { return m_statusChanges; }
    // Panel 1 still shows what the user's last configuration-file command ended with, success or
    // failure: nothing has set its text since.
    bool ResultShown() const { return m_resultAt == m_statusChanges; }
    // 0 while the status timer is stopped.
    int StatusTimerInterval() const;
    // The status timer's tick.
    void Timer1_Timer();

    QMdiArea *MdiArea() const { return m_mdi; }
    // Re-entry guard: set while a page is dispatched, pages unload, an NV update is fanned out
    // or an edit command runs. NV updates arriving meanwhile are dropped.
    bool IsBusy() const { return m_bBusy; }
    void SetBusy(bool busy) { m_bBusy = busy; }

    // Menus the tree and the contact-set page use.
    QMenu *menEdit() const { return m_menEdit; }
    QAction *menEditImportConfig() const { return m_menEditImportConfig; }
    // The node selection's say on the import item; an item whose function is not built stays
    // disabled.
    void SetImportConfigEnabled(bool enabled);
    QMenu *menpopup() const { return m_menpopup; }
    QAction *menPopReference() const { return m_menPopReference; }

    // The loaded windows in the application's order: the MDI children's widgets, then the other
    // top-level windows.
    QList<QWidget *> LoadedWindows() const;
    // The visible loaded windows that implement the page contract, in the same order.
    QList<datapoints::INvForm *> VisiblePages() const;

    // Menu commands.
    void menEdit_Click();
    void menEditSaveConfig_Click();
    void menEditSaveCurrent_Click();
    void menEditImportConfig_Click();
    void menSearchMotorsOfDevices_Click();
    void menTurnPulses_Click();
    void menOptionsShowErrorMsg_Click();
    void menAbout_Click();
    void menLanguage_Click(int index);
    void menPopReference_Click();

    // Object server events.
    void LcaOS_NvUpdate(qint32 tag, const QVariant &value, lns::UpdateInfo *updateObject);
    void LcaOS_MonitorError(qint32 tag, qint32 errorNumber);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void SetMenuCaptions();
    void ReadFeaturePermissions();
    void ResetWindowSize();
    void ReadShowErrorMsg();
    bool AskSaveChangedView(datapoints::INvForm *page);
    void SetStatusPicture(int picture);
    // The one place panel 1's text is set, with its picture: the error picture stands beside a
    // failure's text only.
    void SetStatus(const QString &text, bool failure);
    void DisableWhatIsNotBuilt();
    // What panel 1 says now is the result of the user's command and stands against the passing
    // texts of a rebuild or a host command, until anything sets the text again.
    void KeepResultShown() { m_resultAt = m_statusChanges; }
    // Closes the window once the user's work that runs the event loop has returned to it.
    void CloseWhenWorkEnds();

    QMdiArea *m_mdi;
    QLabel *m_panels[3];
    QProgressBar *m_progress;
    QTimer *m_timer1;
    int m_statusPicture = 2;
    QString m_errorText; // what panel 1 said when the error picture was set
    quint64 m_statusChanges = 0;
    quint64 m_resultAt = ~quint64(0); // m_statusChanges when a result was shown; none yet
    QPixmap m_statusPixmaps[3];
    bool m_bBusy = false;
    bool m_closeAsked = false; // a close waits for running work to end
    bool m_AllowConfigImport = false;
    bool m_AllowConfigExport = false;
    bool m_AllowMotorSearch = false;

    QMenu *m_menEdit;
    QAction *m_menEditSaveCurrent;
    QAction *m_menEditSaveConfig;
    QAction *m_menEditImportConfig;
    QAction *m_menSearchMotorsOfDevices;
    QAction *m_menTurnPulses;
    QAction *m_menOptionsShowErrorMsg;
    QList<QAction *> m_menLanguage;
    QMenu *m_menpopup;
    QAction *m_menPopReference;
};

// The main window, created and loaded (hidden) on first use.
fMain *MainWindow();
// Null while no main window is loaded.
fMain *LoadedMainWindow();

// Hides the loaded main window and deletes it once control returns to the event loop; the next
// MainWindow() makes a new one. Its object server stops being gObjectServer().
void UnloadMainWindow();

} // namespace mainwindow
