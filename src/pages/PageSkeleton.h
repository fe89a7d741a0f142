#pragma once

#include "core/Guard.h"
#include "datapoints/DisplayedCpItems.h"
#include "datapoints/DisplayedNvItems.h"
#include "datapoints/IConvert.h"
#include "datapoints/INvForm.h"
#include "pages/EditorNumber.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QFocusEvent;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
namespace datapoints {
class SpinEdit;
class SpinUpDown;
} // namespace datapoints

namespace pages {

// A text box for a whole number with its up-down, as the page's editor and the key function
// page's fields: the box takes low..high and the invalid text, and the up-down's invalidStep
// stands for the invalid text.
struct EditorBox
{
    QLineEdit *text = nullptr;
    datapoints::SpinUpDown *spin = nullptr;
    qint32 low = 0, high = 0, invalidStep = 0;
    QString lastText; // the text last taken as the field's value
    EditorEntry entry;
    QColor fore, back; // the box's colours for a valid text
};

// What every property page and tool window repeats: the entry's steps, the Read, Write and Reset
// buttons, the send-changes question, the status forwarders, the window events, the NV and CP
// items, the write to every ticked target, a poll timer, the frame drawn around a group of
// controls and the text-box editor (txtSteps with the up-down spinSteps and the value label
// lblSteps).
//
// A page derives from it, creates its own controls in its constructor, defines its items in
// DefineItems (CpItems() and NvItems()), converts in DisplayValue and GetDisplayedValueAsHex, and
// calls OpenPage from its entry. What a page does differently it overrides: Form_Load,
// btnRead_Click, WriteChanges, PollTimer_Timer.
//
// Layout: the header lblAll on top, the page's controls in the grid Body() (inside a scroll area
// that scrolls only when the page gets less room than they need), the button row (Read, Write,
// Reset and the page's own buttons added to ButtonRow()) at the bottom, always visible. AddGroup
// puts a framed group with its own grid into a grid, AddEditorRow the editor as a grid row. The
// window takes the room the main window leaves right of the tree window. A page that has not
// asked for Body() or ButtonRow() keeps the older fixed placing in twips (Place, AddEditor,
// AddFrame, SetPageSize).
class PageSkeleton : public QWidget, public datapoints::INvForm, public datapoints::IConvert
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
    datapoints::SpinUpDown *spinSteps = nullptr;
    QLabel *lblSteps = nullptr;
    // The frame and its shadow; null on pages without one.
    QFrame *Shape1 = nullptr;
    QFrame *Shape2 = nullptr;

    datapoints::LonMarkObjectPtr LonMarkObject() const { return m_lmObj; }
    bool WritePermission() const { return m_write; }
    bool ReadPermission() const { return m_read; }
    bool IsBusy() const { return m_busy; }
    // A question of the page is open: the page must outlive it.
    bool QuestionOpen() const { return m_questions > 0; }

    // While one lives the page is writing: no monitored update is shown over what it is about to
    // send. A write holds one from the commit of its entries to the end of its sends, a command
    // put into the fields (a hold-to-run press) from there to the end of its send.
    class Writing
    {
    public:
        explicit Writing(PageSkeleton *page);
        ~Writing();
        Writing(const Writing &) = delete;
        Writing &operator=(const Writing &) = delete;

    private:
        QPointer<PageSkeleton> m_page;
    };

    virtual void btnRead_Click();
    // Commits the typed entries first; a refused one writes nothing.
    void btnWrite_Click();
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
    // False also when the page went while it asked: the caller must not touch it then.
    bool CustomQueryUnload(qint16 iButtons = 3) override;
    datapoints::DisplayedCpItems *GetDisplayedCpItems() override { return m_cpItems.get(); }
    void SyncDbToCurrentView() override { btnWrite_Click(); }

    // IConvert, for pages with SpinEdit controls.
    QString SpinValueToText(qint32 lSpinValue, qint16) override;
    qint32 TextToSpinValue(const QString &strText, qint16) override;
    void ReturnPressed() override;

    // The title of the page's questions.
    static QString MessageTitle();
    // A page placed in twips keeps the size it was laid out for when the MDI area takes it in.
    QSize sizeHint() const override;
    // Whether the page stands on the layout (Body() or ButtonRow() asked for).
    bool IsLaidOut() const { return m_body != nullptr; }
    // The room for a page window inside the main window: right of the tree window, below the
    // page's top offset; empty without a main window.
    static QRect PageSpace();
    bool IsPolling() const;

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

    // The entry's common steps, under the guard; the page stores its own arguments before (and
    // sets m_busy when its handlers must not take the entry's own changes for edits). In order:
    // hide the window (HiddenWhileOpening), take the object, ShowHeader, PrepareEntry,
    // DefineItems, take the permissions, btnRead_Click, Write off and Read and Reset by the
    // permissions, no item changed, FinishEntry, show the window, SettleEntry, not busy.
    void OpenPage(
        const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead, int headerTextId);
    // The header above the body: device, object and the text headerTextId.
    virtual void ShowHeader(int headerTextId);
    // What the page sets up for the object before its items are defined.
    virtual void PrepareEntry() { }
    // The page's own controls after the first read, before the window shows.
    virtual void FinishEntry() { }
    // Whether the window is hidden while the entry runs; a page that stays shown opens in place.
    virtual bool HiddenWhileOpening() const { return true; }
    // Places the controls before the user sees them.
    virtual void SettleEntry();
    // Runs a handler's work under the window side's guard (core/Guard.h): a failure is logged,
    // shown in the status bar, and leaves the page not busy with its buttons as the page last
    // set them. True when the work ran to its end.
    template <class Work> bool Guard(const char *where, Work &&work)
    {
        return core::Guarded(
            where, std::forward<Work>(work), [this](const QString &text) { ShowFailure(text); });
    }
    // A message box of the page, counted in QuestionOpen; when the page went meanwhile, the answer
    // is given back without touching it.
    int Ask(const QString &prompt, int buttons, const QString &title);
    // Adds the page's items (and attaches their names) for m_lmObj.
    virtual void DefineItems() = 0;
    virtual void Form_Load();
    // Empties the items when the window closes.
    virtual void ClearItems();
    // Sends the changed items to each ticked target in turn; true when every target took them.
    // Nothing ticked writes nothing and keeps the changes.
    virtual bool WriteChanges();
    virtual bool HasChangedItems() const;
    // The object a target's CP items are written to; a page whose CP lives elsewhere maps it.
    virtual datapoints::LonMarkObjectPtr CpTarget(const datapoints::LonMarkObjectPtr &target) const
    {
        return target;
    }

    // The page's grid between the header and the buttons; the first call lays the page out.
    QGridLayout *Body();
    // The button row below the body: Read, Write, Reset, then a stretch; a page adds its own
    // buttons after it.
    QHBoxLayout *ButtonRow();
    // A framed group at row/column of `grid` (the body when null), with the grid for its
    // controls. The first group of the page is also Shape1.
    QGridLayout *AddGroup(
        int row, int column, int rowSpan = 1, int columnSpan = 1, QGridLayout *grid = nullptr);
    // The editor as a row of `grid`: its label at `column`, the text box with its up-down in the
    // next column. As AddEditor otherwise.
    void AddEditorRow(qint32 min, qint32 max, int labelTag, QGridLayout *grid, int row,
        int column = 0, qint16 item = 1, bool nvItem = false);
    // The body grid keeps its controls at the top left; a page whose grid should take the spare
    // room (a table, a diagram) says so per direction.
    void FillBody(bool horizontally, bool vertically);
    // A text box just wide enough for `sample` (the longest text it takes).
    static void FitTextBox(QLineEdit *edit, const QString &sample);
    // The same for the widest of `samples`.
    static void FitTextBox(QLineEdit *edit, const QStringList &samples);

    // An editor with the up-down range min..max; min stands for the invalid value. Twips.
    // Its item is the CP item `item`, or with `nvItem` the NV item.
    void AddEditor(qint32 min, qint32 max, int labelTag, int left, int top, qint16 item = 1,
        bool nvItem = false);
    // A frame drawn around a group of controls, with its shadow; it takes no input. Twips.
    void AddFrame(int left, int top, int width, int height);
    // The page's size at opening; twips.
    void SetPageSize(int width, int height);
    // Calls PollTimer_Timer every interval until StopPolling or the window closes.
    void StartPolling(int intervalMs);
    void StopPolling();
    virtual void PollTimer_Timer() { }
    // Writes the text box as typed text would be.
    void SetEditorText(const QString &text);
    // Gives the keyboard focus back to the page after the page's own work took it away: to
    // `field`, else Write, else Read, else the page; a control of the page that still has it
    // keeps it.
    void KeepFocus(QWidget *field);
    // Commits the entries typed into the page's spin edits and its text-box editor (shown then
    // as the value that is written); false, naming the field and its values, when one is refused.
    bool CommitTypedEntries();
    // The status text naming a refused entry, and the field it is about; it goes once that
    // field's entry is valid (EntryMended) unless another text took its place.
    void ShowRefusal(const QString &text, const QObject *field);
    void EntryMended(const QObject *field);
    // The status text for a spin edit's refused entry; a page whose converter knows the range
    // better says it itself.
    virtual QString RefusalText(datapoints::SpinEdit *edit);
    // The user began an entry in a spin edit: Write is offered for it.
    virtual void EntryTyped() { SetWriteEnabled(m_write); }
    // A page that writes only the fields the user edited names them here; an entry keeps which
    // of them were edited when it began (EntryMarks).
    virtual QSet<const QObject *> EditedFields() const { return {}; }
    // An emptied entry of `field`, not edited when the entry began, got its text back: the page
    // counts the field as not edited again.
    virtual void ForgetEdit(const QObject *field) { Q_UNUSED(field); }
    // Every change of Write goes here, so a busy lock that ends cannot undo it; each offer is
    // counted (Marks).
    void SetWriteEnabled(bool enabled);
    bool WriteOffered() const { return m_writeEnabled; }
    // How the page stands for an entry that begins; PutBack undoes what an entry changed since:
    // an item it marked is unmarked, and Write is as it was.
    EntryMarks Marks() const;
    void PutBack(const EntryMarks &before);
    quint64 WriteOffers() const { return m_writeOffers; }
    // An editor box's common steps. Whether the box takes `text`; the box coloured for the text
    // it shows, red when it refuses it (true when it takes it, which mends a refusal named for
    // it); its entry ended: an emptied box gets its last text back and the page how the entry
    // found it (false when it is empty with nothing to go back to).
    bool Takes(const EditorBox &box, const QString &text) const;
    bool ColourBoxForItsText(EditorBox &box);
    bool TakeEntry(EditorBox &box);
    // The box is left: its entry ends, and a text it refuses is named by `refusal` in the status
    // line and keeps the focus until it is mended.
    void LeaveBox(
        EditorBox &box, const QFocusEvent &event, const std::function<QString()> &refusal);
    void ShowPage(bool visible);
    // Places the controls of a laid-out page at once while its window is not shown (a shown one
    // lays itself out); the entry and the load event do it.
    void LayOutNow();
    static void Place(QWidget *w, int left, int top, int width, int height);
    // A label named as a control of the page, with its text number as tag (0: none).
    static QLabel *NewLabel(QWidget *parent, const QString &name, int tag = 0);
    // The open-file dialog of a page that reads a file: starts in the folder kept in the setting
    // folderSetting of "Optionen" (else the current folder) and keeps the chosen file's folder
    // there; "" when cancelled.
    static QString AskFileToOpen(const QString &folderSetting, int titleText, int filterText);

    // Monitoring of every NV item on or off ("Ready" once per item when off).
    void MonitorNvItems(bool on);
    // Shows a monitored update of the first of items 1 to lastItem that shows NV `tag`, unless
    // the user's edit of it is still to be sent (the item changed, or being marked so) or the
    // page is writing: from the commit of its entries to the end of the write, no update
    // changes what is sent; the next one shows.
    void ShowMonitoredUpdate(
        qint32 tag, const QVariant &value, lns::UpdateInfo *info, qint16 lastItem = 0x7FFF);

    datapoints::DisplayedCpItems &CpItems();
    datapoints::DisplayedNvItems &NvItems();
    QList<datapoints::LonMarkObjectPtr> TickedTargets() const;
    // True when none of `targets` is ticked: the status line says that nothing was written.
    bool NothingTicked(const QList<datapoints::LonMarkObjectPtr> &targets);
    // When no item is changed, Write goes off and the status line says that nothing was written;
    // true then.
    bool EndWriteIfNothingChanged();

    datapoints::LonMarkObjectPtr m_lmObj;
    bool m_write = false;
    bool m_read = false;
    bool m_busy = false;
    int m_questions = 0; // open questions of Ask

    void closeEvent(QCloseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Attach();
    void PlaceInMainWindow();
    bool IsInMainWindow() const;
    // Commits the typed entries and writes, as Writing meanwhile.
    bool CommitAndWrite(bool showNothingChanged);
    void NewEditor(qint32 min, qint32 max, int labelTag, qint16 item, bool nvItem);
    void RestoreButtons();
    void ShowFailure(const QString &text);
    void ShowNothingChanged();
    void spinSteps_Change();
    void txtSteps_Change();
    // The text-box editor's entry: false (and says so) when it is refused.
    bool CommitEditor();
    // The status text for the editor's text when it is refused.
    QString EditorRefusal() const;
    void txtSteps_KeyDown(int key);
    bool HasEditorItem();
    void SetEditorItemChanged(bool changed = true);
    QList<datapoints::DisplayedCpItem *> ChangedCpItems() const;
    QList<datapoints::DisplayedNvItem *> ChangedNvItems() const;

    std::unique_ptr<datapoints::DisplayedCpItems> m_cpItems;
    std::unique_ptr<datapoints::DisplayedNvItems> m_nvItems;
    QTimer *m_pollTimer = nullptr;
    QSize m_pageSize;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_bodyWidget = nullptr;
    QVBoxLayout *m_bodyColumn = nullptr;
    QHBoxLayout *m_bodyRow = nullptr;
    QGridLayout *m_body = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    qint16 m_editorItem = 1;
    bool m_editorNvItem = false;
    bool m_writeEnabled = false;
    int m_writing = 0; // writes running: commit, marks and sends
    quint64 m_writeOffers = 0;
    EditorBox m_editor;
    // The entries of the spin edits, each from its first key after a text it took.
    QHash<const QObject *, EditorEntry> m_spinEntries;
    QString m_refusal; // the refusal shown, and its field
    QPointer<const QObject> m_refusalField;
};

} // namespace pages
