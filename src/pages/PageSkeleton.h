#pragma once

#include "datapoints/DisplayedCpItems.h"
#include "datapoints/IConvert.h"
#include "datapoints/INvForm.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class SpinUpDown;

// What every property page and tool window repeats: the entry's steps, the Read, Write and Reset
// buttons, the send-changes question, the status forwarders, the window events and the text-box
// editor (txtSteps with the up-down spinSteps and the value label lblSteps).
//
// A page derives from it, creates its own controls in its constructor (AddEditor for the
// editor), defines its items in DefineItems, converts in DisplayValue and
// GetDisplayedValueAsHex, and calls OpenPage from its entry. What a page does differently it
// overrides: Form_Load, btnRead_Click, WriteChanges, ClearItems, HasChangedItems.
class PageSkeleton : public QWidget, public INvForm, public IConvert
{
    Q_OBJECT

public:
    ~PageSkeleton() override;

    QLabel *const lblAll;
    QPushButton *const btnRead;
    QPushButton *const btnWrite;
    QPushButton *const btnReset;
    // The editor; null on pages without one.
    QLineEdit *txtSteps = nullptr;
    SpinUpDown *spinSteps = nullptr;
    QLabel *lblSteps = nullptr;

    LonMarkObjectPtr LonMarkObject() const { return m_lmObj; }
    bool WritePermission() const { return m_write; }
    bool ReadPermission() const { return m_read; }
    bool IsBusy() const { return m_busy; }

    virtual void btnRead_Click();
    void btnWrite_Click() { WriteChanges(); }
    void btnReset_Click();
    void Form_KeyUp(qint16 KeyCode, qint16 Shift);

    // INvForm.
    void OnNvUpdateOccurs(qint32, const QVariant &, lns::UpdateInfo *) override { }
    QString GetDisplayedValueAsHex(qint16, qint16) override { return {}; }
    void DisplayValue(const QString &, qint16, qint16) override { }
    void DisplayStatusText(const QString &strStatus) override;
    void SetStatusProgressRange(qint16 iMin, qint16 iMax) override;
    void DisplayStatusProgress(qint16 iProgress) override;
    void ShowStatusError(bool bActive) override;
    bool CustomQueryUnload(qint16 iButtons = 3) override;
    DisplayedCpItems *GetDisplayedCpItems() override { return &CpItems(); }
    void SyncDbToCurrentView() override { btnWrite_Click(); }

    // IConvert, for pages with SpinEdit controls.
    QString SpinValueToText(qint32 lSpinValue, qint16) override;
    qint32 TextToSpinValue(const QString &strText, qint16) override;
    void ReturnPressed() override;

protected:
    explicit PageSkeleton(const QString &name, QWidget *parent = nullptr);

    // The page's one window inside the main window: created, placed and loaded on first use.
    template <class Page> static Page *LoadPage(QPointer<Page> &instance)
    {
        if (!instance || !instance->IsInMainWindow()) {
            instance = new Page;
            static_cast<PageSkeleton *>(instance.data())->Attach();
        }
        return instance;
    }

    // The entry's common steps; the page stores its own arguments before.
    void OpenPage(const LonMarkObjectPtr &lmObj, bool bWrite, bool bRead, int headerTextId);
    // Adds the page's items (and attaches their names) for m_lmObj.
    virtual void DefineItems() = 0;
    virtual void Form_Load();
    // Empties the items when the window closes.
    virtual void ClearItems();
    // Sends the changed items to the ticked targets; true when every write succeeded.
    virtual bool WriteChanges();
    virtual bool HasChangedItems() const;

    // An editor with the up-down range min..max; min stands for the invalid value. Twips.
    void AddEditor(qint32 min, qint32 max, int labelTag, int left, int top);
    // Writes the text box as typed text would be.
    void SetEditorText(const QString &text);
    // Every change of Write goes here, so a busy lock that ends cannot undo it.
    void SetWriteEnabled(bool enabled);
    void ShowPage(bool visible);
    static void Place(QWidget *w, int left, int top, int width, int height);

    DisplayedCpItems &CpItems();
    QList<LonMarkObjectPtr> TickedTargets() const;

    LonMarkObjectPtr m_lmObj;
    bool m_write = false;
    bool m_read = false;
    bool m_busy = false;

    void closeEvent(QCloseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Attach();
    bool IsInMainWindow() const;
    void RestoreButtons();
    void spinSteps_Change();
    void txtSteps_Change();
    bool txtSteps_Validate();
    void txtSteps_KeyDown(int key);

    std::unique_ptr<DisplayedCpItems> m_cpItems;
    bool m_writeEnabled = false;
    QString m_lastText;
    QColor m_savedForeColor;
    QColor m_savedBackColor;
};
