#include "core/CMouser.h"

#include "core/IMainWindow.h"
#include "platform/Timing.h"
#include "platformwidgets/InputState.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>

namespace core {

namespace {

const QString kVisible = QStringLiteral("Visible");

// What a lock did to an object, what the object was like before, and which locks hold it. The
// object goes back to `before` when the last holder lets go.
enum class Change { Disabled, Hidden };
struct Hold
{
    QPointer<QObject> object;
    bool window = false;
    bool before = false; // enabled (Disabled) or hidden (Hidden)
    QSet<quint64> holders;
};
using HoldKey = QPair<QObject *, int>;
QHash<HoldKey, Hold> g_holds;

// Mouse pointers set through CMouser objects: the window's own pointer before the first of them,
// and the pointer of each holder in the order they were set; the newest shows.
struct PointerHolds
{
    QPointer<QWidget> window;
    qint16 base = vbDefault;
    QList<QPair<quint64, qint16>> holders;
};
QHash<QWidget *, PointerHolds> g_pointers;

quint64 g_nextId = 1;
int g_locks = 0; // CMouser objects holding their lock

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

// While a lock is held, input to a disabled control ends here: Qt's controls ignore it, but an
// event filter of theirs (the tree's press handler) would still act on it and could unload the
// page under the work. The key and button states still see it, so Esc stops a long work.
class BusyInputFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (g_locks == 0 || !IsUserInput(event->type()) || !watched->isWidgetType()
            || static_cast<QWidget *>(watched)->isEnabled())
            return false;
        platformwidgets::TrackInput(event);
        return true;
    }
};

void InstallBusyInputFilter()
{
    static QPointer<BusyInputFilter> filter;
    if (!filter && qApp) {
        filter = new BusyInputFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

bool IsEnabled(QObject *object)
{
    if (auto *widget = qobject_cast<QWidget *>(object))
        return !widget->testAttribute(Qt::WA_ForceDisabled); // its own state, not its parent's
    if (auto *action = qobject_cast<QAction *>(object))
        return action->isEnabled();
    return true;
}

void SetEnabled(QObject *object, bool enabled)
{
    if (auto *widget = qobject_cast<QWidget *>(object))
        widget->setEnabled(enabled);
    else if (auto *action = qobject_cast<QAction *>(object))
        action->setEnabled(enabled);
}

void Take(QObject *object, Change change, quint64 lock, bool window = false)
{
    const HoldKey key(object, int(change));
    auto it = g_holds.find(key);
    if (it != g_holds.end() && it->object.isNull()) {
        g_holds.erase(it); // an object that died and left its address to a new one
        it = g_holds.end();
    }
    if (it == g_holds.end()) {
        Hold hold;
        hold.object = object;
        hold.window = window;
        hold.before = change == Change::Hidden ? static_cast<QWidget *>(object)->isHidden()
                                               : IsEnabled(object);
        it = g_holds.insert(key, hold);
    }
    it->holders.insert(lock);
    if (change == Change::Hidden)
        static_cast<QWidget *>(object)->hide();
    else
        SetEnabled(object, false);
}

// Gives back what the last holder lets go of: windows first, then their controls.
void Release(quint64 lock)
{
    QList<QPair<HoldKey, Hold>> freed;
    for (auto it = g_holds.begin(); it != g_holds.end();) {
        it->holders.remove(lock);
        if (it->object.isNull()) {
            it = g_holds.erase(it);
        } else if (it->holders.isEmpty()) {
            freed.append({ it.key(), *it });
            it = g_holds.erase(it);
        } else {
            ++it;
        }
    }
    auto restore = [](const HoldKey &key, const Hold &hold) {
        if (hold.object.isNull())
            return;
        if (Change(key.second) == Change::Hidden)
            static_cast<QWidget *>(hold.object.data())->setHidden(hold.before);
        else
            SetEnabled(hold.object, hold.before);
    };
    for (const auto &[key, hold] : freed)
        if (hold.window)
            restore(key, hold);
    {
        // The windows take input again, but the work is still on the stack: what the user did
        // meanwhile waits for the event loop.
        const platform::HoldUserInput held;
        platform::DoEvents();
    }
    for (const auto &[key, hold] : freed)
        if (!hold.window)
            restore(key, hold);
}

// Every loaded window, shown or hidden: top-level windows and dialogs, and the MDI children.
QList<QPointer<QWidget>> LoadedWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)
            continue; // menus, tooltips and other popups
        windows.append(widget);
        for (QMdiArea *area : widget->findChildren<QMdiArea *>())
            for (QMdiSubWindow *sub : area->subWindowList())
                if (sub->widget())
                    windows.append(sub->widget());
    }
    return windows;
}

// A control is taken whole: the text box of a spin edit or the scroll bars of a grid are parts
// of their control, not controls of the window.
bool IsContainer(QWidget *widget)
{
    if (widget->inherits("datapoints::SpinEdit") || qobject_cast<QAbstractButton *>(widget)
        || qobject_cast<QComboBox *>(widget) || qobject_cast<QLineEdit *>(widget)
        || qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QAbstractSlider *>(widget)
        || qobject_cast<QLabel *>(widget) || qobject_cast<QTabBar *>(widget)
        || qobject_cast<QStatusBar *>(widget) || qobject_cast<QToolBar *>(widget)
        || qobject_cast<QMenuBar *>(widget) || qobject_cast<QProgressBar *>(widget))
        return false;
    auto *area = qobject_cast<QAbstractScrollArea *>(widget);
    return !area || qobject_cast<QScrollArea *>(area);
}

template <class F> void ForEachControl(QWidget *parent, F &&visit)
{
    QList<QWidget *> children;
    if (auto *area = qobject_cast<QScrollArea *>(parent)) {
        if (area->widget())
            children.append(area->widget());
    } else {
        children = parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    }
    for (QWidget *child : children) {
        if (child->isWindow())
            continue; // a window of its own
        visit(child);
        if (IsContainer(child))
            ForEachControl(child, visit);
    }
}

void TakeMenuItems(const QList<QAction *> &actions, quint64 lock)
{
    for (QAction *action : actions) {
        if (action->isSeparator())
            continue;
        Take(action, Change::Disabled, lock);
        if (action->menu())
            TakeMenuItems(action->menu()->actions(), lock);
    }
}

void LockControl(QWidget *control, quint64 lock)
{
    const bool visibleTag = control->property("tag").toString() == kVisible;
    auto *scrollBar = qobject_cast<QScrollBar *>(control);
    if (qobject_cast<QPushButton *>(control)) {
        if (!visibleTag)
            Take(control, Change::Disabled, lock);
    } else if (qobject_cast<QCheckBox *>(control)
        || (scrollBar && scrollBar->orientation() == Qt::Horizontal)
        || qobject_cast<QComboBox *>(control) || qobject_cast<QTableView *>(control)
        || qobject_cast<QDateTimeEdit *>(control) || qobject_cast<QLineEdit *>(control)
        || qobject_cast<QPlainTextEdit *>(control) || qobject_cast<QTextEdit *>(control)) {
        Take(control, Change::Disabled, lock);
    } else if (auto *label = qobject_cast<QLabel *>(control)) {
        const bool picture = !label->pixmap().isNull() || label->movie();
        if (!visibleTag && !picture)
            Take(control, label->text().isEmpty() ? Change::Hidden : Change::Disabled, lock);
    }
}

void ShowPointer(QWidget *window, qint16 pointer)
{
    window->setProperty("MousePointer", int(pointer));
    switch (pointer) {
    case vbDefault:
        window->unsetCursor();
        break;
    case 2:
        window->setCursor(Qt::CrossCursor);
        break;
    case 3:
        window->setCursor(Qt::IBeamCursor);
        break;
    case 7:
        window->setCursor(Qt::SizeVerCursor);
        break;
    case vbSizeWE:
        window->setCursor(Qt::SizeHorCursor);
        break;
    case vbHourglass:
        window->setCursor(Qt::WaitCursor);
        break;
    case 12:
        window->setCursor(Qt::ForbiddenCursor);
        break;
    case 13:
        window->setCursor(Qt::BusyCursor);
        break;
    default:
        window->setCursor(Qt::ArrowCursor);
        break;
    }
}

void HoldPointer(QWidget *window, quint64 id, qint16 pointer)
{
    PointerHolds &holds = g_pointers[window];
    if (holds.window.isNull()) {
        holds = PointerHolds();
        holds.window = window;
        holds.base = MousePointer(window);
    }
    holds.holders.removeIf([id](const auto &h) { return h.first == id; });
    holds.holders.append({ id, pointer });
    ShowPointer(window, pointer);
}

void ReleasePointer(QWidget *window, quint64 id)
{
    auto it = g_pointers.find(window);
    if (it == g_pointers.end())
        return;
    it->holders.removeIf([id](const auto &h) { return h.first == id; });
    if (!it->window.isNull())
        ShowPointer(it->window, it->holders.isEmpty() ? it->base : it->holders.last().second);
    if (it->holders.isEmpty() || it->window.isNull())
        g_pointers.erase(it);
}

} // namespace

qint16 MousePointer(const QWidget *frm)
{
    return frm ? qint16(frm->property("MousePointer").toInt()) : vbDefault;
}

void SetMousePointer(QWidget *frm, qint16 pointer)
{
    if (frm)
        ShowPointer(frm, pointer);
}

CMouser::CMouser()
    : m_id(g_nextId++)
{
}

CMouser::~CMouser()
{
    ReleaseLinks();
}

void CMouser::SetCursor(QWidget *frm, qint16 pointer)
{
    QWidget *target = frm ? frm : Window().Widget();
    if (m_held && m_frm && m_frm != target)
        ReleasePointer(m_frm, m_id);
    if (!m_held || m_frm != target)
        m_pointer = MousePointer(target);
    m_frm = target;
    m_held = true;
    if (target)
        HoldPointer(target, m_id, pointer);
}

void CMouser::SetBusy(QWidget *frm)
{
    LockAllForms();
    SetCursor(frm, vbHourglass);
}

void CMouser::ReleaseLinks()
{
    if (!m_held)
        return;
    m_held = false;
    if (m_locked)
        UnlockAllForms();
    if (m_frm)
        ReleasePointer(m_frm, m_id);
    m_frm = nullptr;
}

void CMouser::SetTrackWE(QWidget *frm)
{
    SetCursor(frm, vbSizeWE);
}

void CMouser::LockAllForms()
{
    if (!m_working)
        m_working.emplace();
    InstallBusyInputFilter();
    if (!m_locked)
        ++g_locks;
    m_locked = true;
    m_held = true;
    const QList<QPointer<QWidget>> windows = LoadedWindows();
    for (const QPointer<QWidget> &window : windows) {
        if (!window)
            continue;
        ForEachControl(window, [this](QWidget *control) { LockControl(control, m_id); });
        for (QMenuBar *bar : window->findChildren<QMenuBar *>(Qt::FindDirectChildrenOnly))
            TakeMenuItems(bar->actions(), m_id);
    }
    {
        // Input queued behind the press that starts the work (a press on the tree) would run
        // here, on windows not yet disabled, and could unload the page under the work: it waits
        // for the disabled windows, which drop it as a busy window does.
        const platform::HoldUserInput held;
        platform::DoEvents();
    }
    for (const QPointer<QWidget> &window : windows)
        if (window)
            Take(window, Change::Disabled, m_id, true);
    platform::DoEvents();
}

void CMouser::UnlockAllForms()
{
    m_locked = false;
    --g_locks;
    Release(m_id);
    {
        const platform::HoldUserInput held;
        platform::DoEvents();
    }
    m_working.reset();
}

} // namespace core
