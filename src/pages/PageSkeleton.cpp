#include "pages/PageSkeleton.h"

#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "core/IMainWindow.h"
#include "core/ShellServices.h"
#include "datapoints/SpinEdit.h"
#include "datapoints/StatusTexts.h"
#include "lns/Lns.h"
#include "pages/EditorNumber.h"
#include "platform/Geometry.h"
#include "platform/Settings.h"
#include "platform/Timing.h"
#include "platformwidgets/Dialogs.h"
#include "shell/LNSPlugInAPI.h"
#include "shell/PageDispatch.h"
#include "tree/ftree.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace pages {

namespace {

const QColor kErrorBack(255, 0, 0);
const QColor kErrorText(255, 255, 255);
// "Nothing was written: no object is selected ..."
constexpr int kTextNothingTicked = 1434;

QPushButton *Button(QWidget *parent, const char *name, int tag)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setProperty("tag", QString::number(tag));
    return button;
}

// The status line as the last send question's answer left it: the main window and its count of
// status changes then. The window is the main thread's.
struct AnswerShown
{
    QPointer<QWidget> window;
    quint64 changes = 0;
};

AnswerShown &LastAnswer()
{
    static AnswerShown shown;
    return shown;
}

// The line still says what a send question's answer did (the write's result): nothing has set
// it since, in the same main window.
bool LineShowsAnswer()
{
    const AnswerShown &shown = LastAnswer();
    return shown.window && shown.window == core::Window().Widget()
        && shown.changes == core::Window().StatusChanges();
}

// A page button's access key (Alt+W) clicks it at once, as the input behind the key expects: Qt
// clicks 100 ms later, so a press on the tree queued behind the key ran first, and its send
// question had the write run inside it.
class AccessKeysClickAtOnce : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        auto *button = qobject_cast<QPushButton *>(watched);
        if (!button || static_cast<QShortcutEvent *>(event)->isAmbiguous())
            return false; // an ambiguous key moves the focus only, as Qt does
        for (QWidget *w = button->parentWidget(); w; w = w->parentWidget())
            if (qobject_cast<PageSkeleton *>(w)) {
                button->click();
                return true;
            }
        return false;
    }
};

void InstallAccessKeysClickAtOnce()
{
    static QPointer<AccessKeysClickAtOnce> filter;
    if (!filter && qApp) {
        filter = new AccessKeysClickAtOnce(qApp);
        qApp->installEventFilter(filter);
    }
}

} // namespace

PageSkeleton::PageSkeleton(const QString &name, QWidget *parent)
    : QWidget(parent)
    , lblAll(new QLabel(this))
    , btnRead(Button(this, "btnRead", 823))
    , btnWrite(Button(this, "btnWrite", 824))
    , btnReset(Button(this, "btnReset", 825))
{
    setObjectName(name);
    lblAll->setObjectName(QStringLiteral("lblAll"));
    Place(lblAll, 240, 120, 5400, 495);
    Place(btnRead, 240, 4200, 1215, 375);
    Place(btnWrite, 1560, 4200, 1215, 375);
    Place(btnReset, 2880, 4200, 1215, 375);
    SetPageSize(6600, 4900);
    connect(btnRead, &QPushButton::clicked, this, [this] { btnRead_Click(); });
    connect(btnWrite, &QPushButton::clicked, this, [this] { btnWrite_Click(); });
    connect(btnReset, &QPushButton::clicked, this, [this] { btnReset_Click(); });
    m_busy = false; // initialize event
    InstallAccessKeysClickAtOnce();
}

PageSkeleton::~PageSkeleton() = default;

void PageSkeleton::Place(QWidget *w, int left, int top, int width, int height)
{
    using platform::TwipsToPixels;
    w->setGeometry(
        TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

QLabel *PageSkeleton::NewLabel(QWidget *parent, const QString &name, int tag)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    if (tag)
        label->setProperty("tag", QString::number(tag));
    return label;
}

QString PageSkeleton::AskFileToOpen(const QString &folderSetting, int titleText, int filterText)
{
    const QString section = QStringLiteral("Optionen");
    QString folder = platform::GetSetting(section, folderSetting);
    if (folder.isEmpty())
        folder = QDir::currentPath() + '/';
    platformwidgets::CommonDialog dialog;
    dialog.DialogTitle = core::GetResString(titleText);
    dialog.Filter = core::GetResString(filterText);
    dialog.DefaultExt = QStringLiteral(".INI");
    dialog.InitDir = folder;
    dialog.CancelError = true;
    dialog.Flags = 0x20180D;
    try {
        dialog.ShowOpen();
    } catch (const platform::VbError &e) {
        if (e.number() != platformwidgets::cdlCancel)
            throw;
        return {};
    }
    if (dialog.FileName.isEmpty())
        return {};
    platform::SaveSetting(section, folderSetting, QFileInfo(dialog.FileName).absolutePath() + '/');
    return dialog.FileName;
}

QSize PageSkeleton::sizeHint() const
{
    return IsLaidOut() ? QWidget::sizeHint() : m_pageSize;
}

QGridLayout *PageSkeleton::Body()
{
    if (m_body)
        return m_body;
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrBody"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_bodyWidget = new QWidget;
    m_bodyWidget->setObjectName(QStringLiteral("picBody"));
    // The grid sits at the top left; the stretches beside and below it take the spare room.
    m_bodyColumn = new QVBoxLayout(m_bodyWidget);
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_bodyRow = new QHBoxLayout;
    m_bodyColumn->addLayout(m_bodyRow);
    m_bodyColumn->addStretch(1);
    m_body = new QGridLayout;
    m_bodyRow->addLayout(m_body);
    m_bodyRow->addStretch(1);
    m_scroll->setWidget(m_bodyWidget);

    m_buttons = new QHBoxLayout;
    m_buttons->addWidget(btnRead);
    m_buttons->addWidget(btnWrite);
    m_buttons->addWidget(btnReset);
    m_buttons->addStretch(1);

    lblAll->setWordWrap(true);
    auto *page = new QVBoxLayout(this);
    page->addWidget(lblAll);
    page->addWidget(m_scroll, 1);
    page->addLayout(m_buttons);
    return m_body;
}

QHBoxLayout *PageSkeleton::ButtonRow()
{
    Body();
    return m_buttons;
}

void PageSkeleton::FillBody(bool horizontally, bool vertically)
{
    Body();
    m_bodyRow->setStretch(0, horizontally ? 1 : 0);
    m_bodyRow->setStretch(1, horizontally ? 0 : 1);
    m_bodyColumn->setStretch(0, vertically ? 1 : 0);
    m_bodyColumn->setStretch(1, vertically ? 0 : 1);
}

QGridLayout *PageSkeleton::AddGroup(
    int row, int column, int rowSpan, int columnSpan, QGridLayout *grid)
{
    auto *frame = new QFrame;
    frame->setObjectName(Shape1 ? QStringLiteral("Shape%1").arg(findChildren<QFrame *>().size())
                                : QStringLiteral("Shape1"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *inner = new QGridLayout(frame);
    (grid ? grid : Body())->addWidget(frame, row, column, rowSpan, columnSpan);
    if (!Shape1)
        Shape1 = frame;
    return inner;
}

void PageSkeleton::FitTextBox(QLineEdit *edit, const QString &sample)
{
    // As the text box computes its own size, for the sample instead of its standard width.
    const QFontMetrics fm(edit->font());
    const QMargins text = edit->textMargins();
    const int width
        = fm.horizontalAdvance(sample + QLatin1Char('0')) + 4 + text.left() + text.right();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame()
        ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
        : 0;
    const QSize size = edit->style()->sizeFromContents(
        QStyle::CT_LineEdit, &option, QSize(width, fm.height()), edit);
    edit->setFixedWidth(size.width());
}

void PageSkeleton::FitTextBox(QLineEdit *edit, const QStringList &samples)
{
    const QFontMetrics fm(edit->font());
    QString widest;
    for (const QString &sample : samples)
        if (fm.horizontalAdvance(sample) > fm.horizontalAdvance(widest))
            widest = sample;
    FitTextBox(edit, widest);
}

void PageSkeleton::SetPageSize(int width, int height)
{
    m_pageSize = QSize(platform::TwipsToPixels(width), platform::TwipsToPixels(height));
    resize(m_pageSize);
}

void PageSkeleton::AddFrame(int left, int top, int width, int height)
{
    const auto frame = [this](const char *name) {
        auto *shape = new QFrame(this);
        shape->setObjectName(QLatin1String(name));
        shape->setFrameShape(QFrame::Box);
        // Drawn for looks only: clicks reach the controls inside, and the frame stays beneath them.
        shape->setAttribute(Qt::WA_TransparentForMouseEvents);
        shape->lower();
        return shape;
    };
    Shape1 = frame("Shape1");
    Shape2 = frame("Shape2");
    Place(Shape2, left + 70, top + 70, width, height);
    Place(Shape1, left, top, width, height);
    Shape2->lower();
}

void PageSkeleton::StartPolling(int intervalMs)
{
    if (!m_pollTimer) {
        m_pollTimer = new QTimer(this);
        m_pollTimer->setObjectName(QStringLiteral("tmrPoll"));
        connect(m_pollTimer, &QTimer::timeout, this, [this] { PollTimer_Timer(); });
    }
    m_pollTimer->start(intervalMs);
}

void PageSkeleton::StopPolling()
{
    if (m_pollTimer)
        m_pollTimer->stop();
}

bool PageSkeleton::IsPolling() const
{
    return m_pollTimer && m_pollTimer->isActive();
}

QString PageSkeleton::MessageTitle()
{
    return core::GetResString(850,
        { QStringLiteral("%1"), QStringLiteral("QTV52804"), QStringLiteral("%2"),
            QStringLiteral("9FFFB20C0A1B0401") });
}

bool PageSkeleton::IsInMainWindow() const
{
    return window() == core::Window().Widget();
}

void PageSkeleton::Attach()
{
    // A pane of the page area, as the tree window is: without window buttons, so the page is left
    // only in the ways that ask about unsent changes, and it never covers the tree.
    QMdiSubWindow *sub
        = core::Window().MdiArea()->addSubWindow(this, Qt::SubWindow | Qt::FramelessWindowHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A typed entry is a change to send once it is committed; Write is offered at once.
    // An emptied entry that got its last text back is no change: the page is put back as the
    // entry found it.
    for (datapoints::SpinEdit *edit : findChildren<datapoints::SpinEdit *>()) {
        connect(edit, &datapoints::SpinEdit::EntryBegun, this,
            [this, edit] { m_spinEntries.insert(edit, EditorEntry()); });
        connect(edit, &datapoints::SpinEdit::Edited, this, [this, edit] {
            m_spinEntries[edit].Typed(Marks());
            if (!m_busy)
                EntryTyped();
        });
        connect(edit, &datapoints::SpinEdit::EntryStep, this,
            [this, edit] { m_spinEntries[edit].Stepped(m_writeOffers); });
        connect(edit, &datapoints::SpinEdit::EntryDropped, this, [this, edit] {
            EditorEntry &entry = m_spinEntries[edit];
            const bool editedBefore = entry.Began().editedFields.contains(edit);
            const std::optional<EntryMarks> before = entry.Restored(m_writeOffers);
            if (before && !m_busy)
                PutBack(*before);
            // The field shows its text from before the entry, also when the page was edited
            // otherwise meanwhile.
            if (!editedBefore)
                ForgetEdit(edit);
        });
        connect(edit, &datapoints::SpinEdit::Refused, this, [this, edit] {
            m_spinEntries[edit].Typed(Marks());
            ShowRefusal(RefusalText(edit), edit);
        });
        connect(edit, &datapoints::SpinEdit::ShownValid, this, [this, edit] { EntryMended(edit); });
    }
    Form_Load();
    sub->show();
}

QRect PageSkeleton::PageSpace()
{
    QWidget *window = core::Window().Widget();
    if (!window)
        return {};
    // The main window's layout gives the MDI area its size also before the first showing.
    if (QLayout *layout = window->layout())
        layout->activate();
    const tree::ftree *tree = tree::LoadedTreeWindow();
    const QWidget *treeFrame = tree ? tree->parentWidget() : nullptr;
    const int left = treeFrame ? treeFrame->width() : 0;
    const int top = platform::TwipsToPixels(200);
    const QSize area = core::Window().MdiArea()->contentsRect().size();
    return { left, top, std::max(0, area.width() - left), std::max(0, area.height() - top) };
}

void PageSkeleton::PlaceInMainWindow()
{
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!sub)
        return;
    const QRect space = PageSpace();
    if (!IsLaidOut() || space.isEmpty()) {
        sub->move(space.topLeft());
        sub->resize(sub->sizeHint().expandedTo(size()));
        return;
    }
    // The page takes the room it is given; what does not fit scrolls inside it.
    sub->setMaximumSize(space.size());
    sub->setGeometry(space);
    LayOutNow();
}

void PageSkeleton::LayOutNow()
{
    // A shown page lays itself out. One in a main window not shown yet is laid out at once,
    // so its controls have their places already.
    QWidget *top = qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    if (!IsLaidOut() || top->isVisible())
        return;
    QList<QWidget *> widgets { top };
    widgets += top->findChildren<QWidget *>(); // each before its own children
    for (QWidget *w : widgets) {
        if (w != top && w->isWindow())
            continue;
        if (QLayout *layout = w->layout()) {
            layout->invalidate();
            layout->activate();
        }
        // Scroll areas place their viewport and content on a resize.
        QResizeEvent resize(w->size(), w->size());
        QCoreApplication::sendEvent(w, &resize);
    }
}

void PageSkeleton::ShowPage(bool visible)
{
    QWidget *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    (frame ? frame : this)->setVisible(visible);
    if (frame)
        setVisible(visible);
}

void PageSkeleton::Form_Load()
{
    core::LocaliseForm(this);
    PlaceInMainWindow();
    if (QWidget *window = core::Window().Widget())
        setWindowIcon(window->windowIcon());
    btnWrite->setToolTip(core::GetResString(826));
    btnRead->setToolTip(core::GetResString(827));
    btnReset->setToolTip(core::GetResString(1256));
    if (txtSteps) {
        m_editor.fore = txtSteps->palette().color(QPalette::Text);
        m_editor.back = txtSteps->palette().color(QPalette::Base);
        lblSteps->setToolTip(
            pages::RangeTooltip(spinSteps->Min(), spinSteps->Max(), core::gInvalidText()));
    }
}

datapoints::DisplayedCpItems &PageSkeleton::CpItems()
{
    if (!m_cpItems)
        m_cpItems = std::make_unique<datapoints::DisplayedCpItems>();
    return *m_cpItems;
}

datapoints::DisplayedNvItems &PageSkeleton::NvItems()
{
    if (!m_nvItems)
        m_nvItems = std::make_unique<datapoints::DisplayedNvItems>();
    return *m_nvItems;
}

QList<datapoints::DisplayedCpItem *> PageSkeleton::ChangedCpItems() const
{
    QList<datapoints::DisplayedCpItem *> changed;
    if (m_cpItems)
        for (const auto &item : *m_cpItems)
            if (item->Changed())
                changed << item.get();
    return changed;
}

QList<datapoints::DisplayedNvItem *> PageSkeleton::ChangedNvItems() const
{
    QList<datapoints::DisplayedNvItem *> changed;
    if (m_nvItems)
        for (const auto &item : *m_nvItems)
            if (item->Changed())
                changed << item.get();
    return changed;
}

void PageSkeleton::MonitorNvItems(bool on)
{
    core::CMouser mouser;
    mouser.SetBusy(this);
    for (const auto &item : NvItems()) {
        item->EnablePoll(on, QString());
        if (!on)
            DisplayStatusText(core::GetResString(903));
    }
}

void PageSkeleton::ShowMonitoredUpdate(
    qint32 tag, const QVariant &value, lns::UpdateInfo *info, qint16 lastItem)
{
    // An update that cannot be shown waits for the next one.
    if (m_writing > 0)
        return;
    Guard("monitored update", [&] {
        for (qint16 i = 1; i <= NvItems().Count(); ++i) {
            const auto item = NvItems().Item(i);
            if (item->NvIndex() != tag)
                continue;
            if (!item->Changed() && !item->Marking() && i <= lastItem) {
                const datapoints::SpinEdit::KeepTypedEntries typing;
                NvItems().ProcessNvUpdateEvent(i, *this, info, value);
            }
            return;
        }
    });
}

QList<datapoints::LonMarkObjectPtr> PageSkeleton::TickedTargets() const
{
    QList<datapoints::LonMarkObjectPtr> targets;
    tree::GetSelectedObjects(targets);
    return targets;
}

bool PageSkeleton::NothingTicked(const QList<datapoints::LonMarkObjectPtr> &targets)
{
    if (std::any_of(targets.cbegin(), targets.cend(), [](const auto &t) { return bool(t); }))
        return false;
    DisplayStatusText(core::GetResString(kTextNothingTicked));
    ShowStatusError(true);
    return true;
}

bool PageSkeleton::EndWriteIfNothingChanged()
{
    if (HasChangedItems())
        return false;
    SetWriteEnabled(false);
    ShowNothingChanged();
    return true;
}

void PageSkeleton::ShowNothingChanged()
{
    DisplayStatusText(core::GetResString(datapoints::TextNothingChanged));
    ShowStatusError(false);
}

// ---- entry and buttons ----

void PageSkeleton::OpenPage(
    const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead, int headerTextId)
{
    Guard("page entry", [&] {
        if (!lmObj)
            throw lns::LnsError(lns::Err::NotFound, QStringLiteral("no LonMark object to open"));
        if (HiddenWhileOpening())
            ShowPage(false);
        m_lmObj = lmObj;
        ShowHeader(headerTextId);
        PrepareEntry();
        DefineItems();
        m_write = bWrite;
        m_read = bRead;
        btnRead_Click();
        SetWriteEnabled(false);
        btnReset->setEnabled(m_write);
        btnRead->setEnabled(m_read);
        for (datapoints::DisplayedCpItem *item : ChangedCpItems())
            item->SetChanged(false);
        for (datapoints::DisplayedNvItem *item : ChangedNvItems())
            item->SetChanged(false);
        FinishEntry();
        if (HiddenWhileOpening())
            ShowPage(true);
        SettleEntry();
        m_busy = false;
    });
}

void PageSkeleton::ShowHeader(int headerTextId)
{
    core::SetLabelName(lblAll, m_lmObj, true, core::GetResString(headerTextId));
}

void PageSkeleton::SettleEntry()
{
    LayOutNow();
    update();
}

void PageSkeleton::ShowFailure(const QString &text)
{
    // What failed stays on the screen; the page takes input again.
    m_busy = false;
    DisplayStatusText(text);
    ShowStatusError(true);
    RestoreButtons();
}

EntryMarks PageSkeleton::Marks() const
{
    return { m_writeEnabled, ChangedCpItems(), ChangedNvItems(), m_writeOffers, EditedFields() };
}

void PageSkeleton::PutBack(const EntryMarks &before)
{
    // What the keys marked changed (a page may mark an entry before it is committed) is not.
    for (datapoints::DisplayedCpItem *item : ChangedCpItems())
        if (!before.cps.contains(item))
            item->SetChanged(false);
    for (datapoints::DisplayedNvItem *item : ChangedNvItems())
        if (!before.nvs.contains(item))
            item->SetChanged(false);
    SetWriteEnabled(before.writeOffered);
}

void PageSkeleton::SetWriteEnabled(bool enabled)
{
    // Every edit of the page offers Write: the count tells an entry that the page was edited
    // otherwise since its last step.
    if (enabled)
        ++m_writeOffers;
    m_writeEnabled = enabled;
    btnWrite->setEnabled(enabled);
}

void PageSkeleton::RestoreButtons()
{
    // The busy lock of a read or write gives the buttons back as it found them; what the
    // page decided meanwhile counts.
    btnWrite->setEnabled(m_writeEnabled);
    btnRead->setEnabled(m_read);
    btnReset->setEnabled(m_write);
}

void PageSkeleton::btnRead_Click()
{
    SetWriteEnabled(false);
    btnRead->setEnabled(false);
    btnReset->setEnabled(false);
    // The collections report read errors themselves; the guard what fails around them.
    Guard("read", [&] {
        if (m_cpItems && m_cpItems->Count() > 0)
            m_cpItems->ReadCpItems(*this, m_lmObj);
        if (m_nvItems && m_nvItems->Count() > 0)
            m_nvItems->ReadNvItems(*this, -1);
    });
    RestoreButtons();
}

void PageSkeleton::btnWrite_Click()
{
    // Write and Reset are disabled while they send, which hands the keyboard focus on; the body
    // would scroll to wherever it lands. The user's view of the page stays where it was.
    const QPointer<QScrollArea> scroll = m_scroll;
    const int left = scroll ? scroll->horizontalScrollBar()->value() : 0;
    const int top = scroll ? scroll->verticalScrollBar()->value() : 0;
    CommitAndWrite(true);
    if (scroll) {
        scroll->horizontalScrollBar()->setValue(left);
        scroll->verticalScrollBar()->setValue(top);
    }
}

bool PageSkeleton::CommitAndWrite(bool showNothingChanged)
{
    // The events that marking the items lets run show no monitored update over what is sent.
    const Writing writing(this);
    // An emptied box that gets its last text back may leave nothing to send; then Write says so.
    const bool offered = m_writeEnabled;
    if (!CommitTypedEntries())
        return false;
    if (showNothingChanged && offered && !m_writeEnabled) {
        ShowNothingChanged();
        return false;
    }
    return WriteChanges();
}

PageSkeleton::Writing::Writing(PageSkeleton *page)
    : m_page(page)
{
    if (m_page)
        ++m_page->m_writing;
}

PageSkeleton::Writing::~Writing()
{
    if (m_page)
        --m_page->m_writing;
}

bool PageSkeleton::CommitTypedEntries()
{
    if (!datapoints::SpinEdit::CommitAll(this)) {
        for (datapoints::SpinEdit *edit : findChildren<datapoints::SpinEdit *>())
            if (edit->IsRefused()) {
                ShowRefusal(RefusalText(edit), edit);
                return false;
            }
        DisplayStatusText(core::GetResString(1360));
        return false;
    }
    return CommitEditor();
}

bool PageSkeleton::CommitEditor()
{
    if (!txtSteps)
        return true;
    const bool taken = TakeEntry(m_editor);
    const QString text = txtSteps->text();
    if (text == core::gInvalidText())
        return true;
    const std::optional<qint32> n = pages::EditorNumber(text);
    if (!taken || !Takes(m_editor, text) || !n) {
        ShowRefusal(EditorRefusal(), txtSteps);
        return false;
    }
    // The box shows the whole number that is written, not a text that rounds to it.
    if (text != QString::number(*n)) {
        const QScopedValueRollback<bool> busy(m_busy, true);
        txtSteps->setText(QString::number(*n));
        m_editor.lastText = txtSteps->text();
        m_editor.entry.Taken(m_editor.lastText);
    }
    return true;
}

QString PageSkeleton::EditorRefusal() const
{
    return datapoints::RefusalText(lblSteps->text(), txtSteps->text(),
        QString::number(m_editor.low), QString::number(m_editor.high), core::gInvalidText());
}

bool PageSkeleton::Takes(const EditorBox &box, const QString &text) const
{
    const auto n = pages::EditorNumber(text);
    return (n && *n >= box.low && *n <= box.high) || text == core::gInvalidText();
}

bool PageSkeleton::ColourBoxForItsText(EditorBox &box)
{
    // An emptied box has its committed text back before this, when there is one; the deleted
    // entry never comes back.
    const bool taken = Takes(box, box.text->text());
    QPalette palette = box.text->palette();
    palette.setColor(QPalette::Base, taken ? box.back : kErrorBack);
    palette.setColor(QPalette::Text, taken ? box.fore : kErrorText);
    box.text->setPalette(palette);
    if (taken)
        EntryMended(box.text);
    return taken;
}

bool PageSkeleton::TakeEntry(EditorBox &box)
{
    const QString text = box.text->text();
    switch (box.entry.Take(text, Takes(box, text))) {
    case EditorEntry::End::Taken:
    case EditorEntry::End::Refused:
        return true;
    case EditorEntry::End::Empty:
        return false;
    case EditorEntry::End::Restore:
        break;
    }
    // The entry ends before the text goes back, so what the box's handler marks then is undone.
    const QString committed = box.entry.Committed();
    const std::optional<EntryMarks> before = box.entry.Restored(m_writeOffers);
    box.lastText = committed;
    box.text->setText(committed); // the up-down follows it
    if (before)
        PutBack(*before);
    ColourBoxForItsText(box);
    return true;
}

void PageSkeleton::LeaveBox(
    EditorBox &box, const QFocusEvent &event, const std::function<QString()> &refusal)
{
    TakeEntry(box);
    // A box the user did not type into is passed through.
    if (ColourBoxForItsText(box) || !box.entry.Open())
        return;
    // Another window or a menu in front does not leave the box, nor does the page going.
    if (!isHidden() && event.reason() != Qt::ActiveWindowFocusReason
        && event.reason() != Qt::PopupFocusReason)
        ShowRefusal(refusal(), box.text);
    // A text that fails keeps the focus until it is mended.
    QMetaObject::invokeMethod(
        box.text,
        [edit = QPointer<QLineEdit>(box.text)] {
            if (edit)
                edit->setFocus();
        },
        Qt::QueuedConnection);
}

void PageSkeleton::ShowRefusal(const QString &text, const QObject *field)
{
    DisplayStatusText(text);
    ShowStatusError(true);
    m_refusal = text;
    m_refusalField = field;
}

void PageSkeleton::EntryMended(const QObject *field)
{
    if (m_refusal.isEmpty() || field != m_refusalField)
        return;
    // A text shown since (a read, a write, another window's) stays.
    if (core::Window().StatusBarText(1) == m_refusal) {
        DisplayStatusText(QString());
        ShowStatusError(false);
    }
    m_refusal.clear();
    m_refusalField = nullptr;
}

QString PageSkeleton::RefusalText(datapoints::SpinEdit *edit)
{
    return edit->RefusalText();
}

bool PageSkeleton::WriteChanges()
{
    if (!m_write)
        return false;
    if (EndWriteIfNothingChanged())
        return true;
    // Nothing ticked writes nothing and keeps the changes.
    const QList<datapoints::LonMarkObjectPtr> targets = TickedTargets();
    if (NothingTicked(targets))
        return false;
    // The busy lock of the write disables the windows, which takes the keyboard focus away.
    QPointer<QWidget> focus = QApplication::focusWidget();
    if (focus && !isAncestorOf(focus))
        focus = nullptr;
    SetWriteEnabled(false);
    btnRead->setEnabled(false);
    btnReset->setEnabled(false);
    // One target at a time, the changed items marked changed again before each, so every
    // ticked target gets the values shown; the result counts every target, not only the last.
    const QList<datapoints::DisplayedCpItem *> cps = ChangedCpItems();
    const QList<datapoints::DisplayedNvItem *> nvs = ChangedNvItems();
    const auto mark = [&](bool changed) {
        for (datapoints::DisplayedCpItem *item : cps)
            item->SetChanged(changed);
        for (datapoints::DisplayedNvItem *item : nvs)
            item->SetChanged(changed);
    };
    bool ok = true;
    int written = 0;
    ok = Guard("write", [&] {
        for (const datapoints::LonMarkObjectPtr &target : targets) {
            if (!target)
                continue;
            mark(true);
            if (!cps.isEmpty())
                ok = m_cpItems->SendChangedCpItems(*this, m_lmObj, { CpTarget(target) }, -1, true)
                    && ok;
            if (!nvs.isEmpty())
                ok = m_nvItems->SendChangedNvItems(*this, { target }) && ok;
            ++written;
        }
        // Nothing written, or a target that did not take it: the changes are still to be sent.
        ok = ok && written > 0;
        mark(!ok);
    }) && ok;
    m_writeEnabled = ok ? false : m_write;
    RestoreButtons();
    if (focus)
        KeepFocus(focus);
    return ok;
}

void PageSkeleton::KeepFocus(QWidget *field)
{
    const QWidget *now = QApplication::focusWidget();
    if (now && isAncestorOf(now) && now->isEnabled())
        return;
    for (QWidget *w : { field, static_cast<QWidget *>(btnWrite), static_cast<QWidget *>(btnRead) })
        if (w && w->isEnabled() && w->isVisibleTo(this)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    setFocus(Qt::OtherFocusReason);
}

void PageSkeleton::btnReset_Click()
{
    const QPointer<PageSkeleton> self(this);
    Guard("device reset", [&] {
        CustomQueryUnload(4);
        if (!self
            || Ask(core::GetResString(1252),
                   platformwidgets::vbYesNoCancel | platformwidgets::vbQuestion, core::PlugInName())
                != platformwidgets::vbYes
            || !self)
            return;
        core::CMouser mouser;
        mouser.SetBusy(this);
        lns::DeviceOfObject(m_lmObj)->Reset();
    });
}

bool PageSkeleton::HasChangedItems() const
{
    return !ChangedCpItems().isEmpty() || !ChangedNvItems().isEmpty();
}

bool PageSkeleton::CustomQueryUnload(qint16 iButtons)
{
    // A refused entry is unsent as a change is: leaving the page asks about it too.
    const bool refused = !datapoints::SpinEdit::CommitAll(this);
    if (!m_write || (!refused && !HasChangedItems()))
        return true;
    QString message = core::GetResString(1206);
    if (iButtons == 3 || iButtons == 4 || iButtons == 6)
        message += ' ' + core::GetResString(1267);
    if (iButtons == 3 || iButtons == 4 || iButtons == 7)
        message += ' ' + core::GetResString(1268);
    if (iButtons == 2 || iButtons == 3)
        message += ' ' + core::GetResString(1269);
    const QPointer<PageSkeleton> self(this);
    const int answer = Ask(message, iButtons + platformwidgets::vbQuestion, MessageTitle());
    if (!self)
        return false;
    switch (answer) {
    case platformwidgets::vbYes: {
        // A failed write keeps the page and its changes, so nothing typed is lost.
        const bool sent = CommitAndWrite(false);
        LastAnswer() = { core::Window().Widget(), core::Window().StatusChanges() };
        return sent;
    }
    case platformwidgets::vbCancel:
        return false;
    default:
        return true;
    }
}

int PageSkeleton::Ask(const QString &prompt, int buttons, const QString &title)
{
    ++m_questions;
    // Also when the box ends in a failure; not when the page went meanwhile.
    const auto asked = qScopeGuard([self = QPointer<PageSkeleton>(this)] {
        if (self)
            --self->m_questions;
    });
    return platformwidgets::MsgBox(prompt, buttons, title);
}

// ---- status forwarders ----

void PageSkeleton::DisplayStatusText(const QString &strStatus)
{
    core::Window().SetStatusBarText(strStatus, 1);
}

void PageSkeleton::SetStatusProgressRange(qint16 iMin, qint16 iMax)
{
    core::Window().SetProgressbarRange(iMin, iMax);
}

void PageSkeleton::DisplayStatusProgress(qint16 iProgress)
{
    core::Window().SetProgressbarValue(iProgress);
}

void PageSkeleton::ShowStatusError(bool bActive)
{
    core::Window().ShowStatusError(bActive);
}

// ---- IConvert ----

QString PageSkeleton::SpinValueToText(qint32 lSpinValue, qint16)
{
    return QString::number(lSpinValue);
}

qint32 PageSkeleton::TextToSpinValue(const QString &strText, qint16)
{
    return pages::EditorNumber(strText).value_or(-1);
}

void PageSkeleton::ReturnPressed()
{
    if (btnWrite->isEnabled())
        btnWrite_Click();
}

// ---- window events ----

void PageSkeleton::ClearItems()
{
    if (m_cpItems)
        m_cpItems->RemoveAll();
    if (m_nvItems)
        m_nvItems->RemoveAll();
}

void PageSkeleton::closeEvent(QCloseEvent *event)
{
    // The main window asks CustomQueryUnload before it unloads its pages; a close from anywhere
    // else asks here, so no way of leaving drops unsent changes.
    const QPointer<PageSkeleton> self(this);
    if (!core::Window().IsBusy() && !CustomQueryUnload(3)) {
        event->ignore();
        return;
    }
    if (!self)
        return;
    StopPolling();
    {
        core::CMouser mouser;
        mouser.SetBusy(this);
        // Closed by passing work (the tree built again for a host command), the closing texts
        // are that work's: they leave a result that stands alone. Closed otherwise, the page
        // clears the line. What the answer to the send question did just before (the write's
        // result) is what the user reads after the page went: the closing says nothing over it.
        const bool answered = LineShowsAnswer();
        std::optional<core::PassingStatus> passing;
        if (core::PassingStatus::Running())
            passing.emplace();
        const auto show = [&](const QString &text) {
            if (answered)
                return;
            if (passing)
                passing->Show(text);
            else
                DisplayStatusText(text);
        };
        show(core::GetResString(1239));
        // Closing goes on whatever the items say.
        Guard("closing", [&] { ClearItems(); });
        DisplayStatusProgress(0);
        show(QString());
    }
    event->accept();
    hide();
    platform::DoEvents();
}

void PageSkeleton::Form_KeyUp(qint16 KeyCode, qint16 Shift)
{
    if (m_busy)
        return;
    m_busy = true;
    core::Window().KeyUp(KeyCode, Shift);
    m_busy = false;
}

void PageSkeleton::keyReleaseEvent(QKeyEvent *event)
{
    qint16 shift = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        shift |= 1;
    if (event->modifiers() & Qt::ControlModifier)
        shift |= 2;
    if (event->modifiers() & Qt::AltModifier)
        shift |= 4;
    Form_KeyUp(qint16(event->key() & 0xffff), shift);
    QWidget::keyReleaseEvent(event);
}

// ---- the text-box editor ----

void PageSkeleton::AddEditor(
    qint32 min, qint32 max, int labelTag, int left, int top, qint16 item, bool nvItem)
{
    NewEditor(min, max, labelTag, item, nvItem);
    Place(lblSteps, left, top, 3000, 285);
    Place(txtSteps, left + 3100, top, 1100, 315);
    Place(spinSteps, left + 4200, top, 255, 315);
}

void PageSkeleton::AddEditorRow(qint32 min, qint32 max, int labelTag, QGridLayout *grid, int row,
    int column, qint16 item, bool nvItem)
{
    NewEditor(min, max, labelTag, item, nvItem);
    FitTextBox(
        txtSteps, QStringList { core::gInvalidText(), QString::number(min), QString::number(max) });
    spinSteps->setFixedSize(
        style()->pixelMetric(QStyle::PM_ScrollBarExtent), txtSteps->sizeHint().height());
    auto *box = new QHBoxLayout;
    box->setSpacing(0);
    box->addWidget(txtSteps);
    box->addWidget(spinSteps);
    box->addStretch(1);
    grid = grid ? grid : Body();
    grid->addWidget(lblSteps, row, column);
    grid->addLayout(box, row, column + 1);
}

void PageSkeleton::NewEditor(qint32 min, qint32 max, int labelTag, qint16 item, bool nvItem)
{
    m_editorItem = item;
    m_editorNvItem = nvItem;
    lblSteps = new QLabel(this);
    lblSteps->setObjectName(QStringLiteral("lblSteps"));
    lblSteps->setProperty("tag", QString::number(labelTag));
    txtSteps = new QLineEdit(this);
    txtSteps->setObjectName(QStringLiteral("txtSteps"));
    if (!core::gInvalidText().isEmpty())
        txtSteps->setMaxLength(int(core::gInvalidText().size()));
    spinSteps = new datapoints::SpinUpDown(this);
    spinSteps->setObjectName(QStringLiteral("spinSteps"));
    spinSteps->SetMin(min);
    spinSteps->SetMax(max);
    spinSteps->SetIncrement(1);
    m_editor.text = txtSteps;
    m_editor.spin = spinSteps;
    m_editor.invalidStep = min;
    m_editor.low = min + 1;
    m_editor.high = max;
    // The caption's access key moves the focus to the text box (and is not shown as "&").
    lblSteps->setBuddy(txtSteps);
    txtSteps->installEventFilter(this);
    connect(spinSteps, &datapoints::SpinUpDown::Stepping, this, [this] { TakeEntry(m_editor); });
    connect(spinSteps, &datapoints::SpinUpDown::Change, this, [this] { spinSteps_Change(); });
    connect(txtSteps, &QLineEdit::textChanged, this, [this] { txtSteps_Change(); });
}

bool PageSkeleton::HasEditorItem()
{
    return (m_editorNvItem ? NvItems().Count() : CpItems().Count()) >= m_editorItem;
}

void PageSkeleton::SetEditorItemChanged(bool changed)
{
    if (m_editorNvItem)
        NvItems().Item(m_editorItem)->SetChanged(changed);
    else
        CpItems().Item(m_editorItem)->SetChanged(changed);
}

void PageSkeleton::SetEditorText(const QString &text)
{
    if (!txtSteps)
        return;
    m_editor.entry.Taken(text);
    txtSteps->setText(text);
}

void PageSkeleton::spinSteps_Change()
{
    const qint32 value = spinSteps->Value();
    txtSteps->setText(value == spinSteps->Min() ? core::gInvalidText() : QString::number(value));
}

void PageSkeleton::txtSteps_Change()
{
    if (m_busy)
        return;
    // Keys make an entry; a text the page or the up-down puts in is what the box took.
    if (txtSteps->isModified() && HasEditorItem())
        m_editor.entry.Typed(Marks());
    QString text = txtSteps->text();
    if (text.isEmpty() || !HasEditorItem())
        return;
    const qint32 min = spinSteps->Min();
    const qint32 max = spinSteps->Max();
    if (text == QString::number(min) || text == core::gInvalidText()) {
        // The minimum typed as a number shows as the invalid text at once, even when the up-down
        // holds the minimum already.
        m_busy = true;
        spinSteps->SetValue(min);
        txtSteps->setText(core::gInvalidText());
        m_busy = false;
        text = m_editor.lastText = core::gInvalidText();
        SetWriteEnabled(m_write);
        SetEditorItemChanged();
    } else if (const auto n = pages::EditorNumber(text); n && *n >= min && *n <= max) {
        // Moving the up-down rewrites the text, which runs this handling again.
        spinSteps->SetValue(*n);
        text = txtSteps->text();
    }
    if (text != m_editor.lastText) {
        m_editor.lastText = text;
        SetWriteEnabled(m_write);
        SetEditorItemChanged();
    }
    ColourBoxForItsText(m_editor);
    if (m_editor.entry.Open())
        m_editor.entry.Stepped(m_writeOffers);
    else
        m_editor.entry.Taken(txtSteps->text());
}

void PageSkeleton::txtSteps_KeyDown(int key)
{
    // Each key ends the entry typed before it.
    TakeEntry(m_editor);
    const qint32 value = spinSteps->Value();
    if (key == Qt::Key_Up)
        spinSteps->SetValue(value < spinSteps->Max() ? value + 1 : spinSteps->Min());
    else if (key == Qt::Key_Down)
        spinSteps->SetValue(value > spinSteps->Min() ? value - 1 : spinSteps->Max());
    else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && btnWrite->isEnabled())
        btnWrite_Click();
}

bool PageSkeleton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtSteps) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Return
                || key == Qt::Key_Enter) {
                txtSteps_KeyDown(key);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            LeaveBox(
                m_editor, *static_cast<QFocusEvent *>(event), [this] { return EditorRefusal(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pages
