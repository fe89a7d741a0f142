/*
 * Checks CMouser, the lock taken while a work runs. SetBusy switches the pointer to the hourglass
 * and disables the controls, menu actions and window itself, of every loaded window or of the one
 * it is given; it also hides empty labels. Releasing the lock, by destruction or by ReleaseLinks,
 * hands each control back the state it had before. Controls builds a window with one control of
 * each kind, and its State() snapshot is compared before, during and after a lock. Nested locks
 * keep the controls locked until the last one is released, cursor-only calls change just the
 * pointer, and input queued behind the locking press is dropped.
 */
#include "core/CMouser.h"

#include "datapoints/SpinEdit.h"
#include "platformwidgets/InputState.h"
#include "support/WidgetWindow.h"
#include "support/WindowSystemInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// A window with one control of each kind the lock knows, in the states a page may leave them.
struct Controls
{
    explicit Controls(QWidget *w)
        : widget(w)
    {
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        auto add = [&](QWidget *control, const char *name, const char *tag = "") {
            control->setObjectName(QString::fromLatin1(name));
            control->setProperty("tag", QString::fromLatin1(tag));
            layout->addWidget(control);
            return control;
        };
        // Tag "1232" is text that must come through the lock unchanged. "Visible" keeps a button
        // or label enabled while locked, but not the line edit txtVisible.
        add(new QPushButton, "cmdRead", "1232");
        add(new QPushButton, "cmdAbort", "Visible");
        // cmdOff and chkOff start disabled and lblHidden starts hidden. Release must give back
        // each control's own state, not enable or show everything.
        add(new QPushButton, "cmdOff")->setEnabled(false);
        add(new QCheckBox, "chkOn");
        add(new QCheckBox, "chkOff", "Disabled")->setEnabled(false);
        add(new QLineEdit, "txtValue");
        add(new QLineEdit, "txtVisible", "Visible");
        add(new QComboBox, "cboKind");
        add(new QScrollBar(Qt::Horizontal), "hsbLevel");
        add(new QScrollBar(Qt::Vertical), "vsbLevel");
        add(new QTableWidget(2, 2), "grdValues");
        add(new QDateTimeEdit, "dtpTime");
        add(new QLabel(QStringLiteral("Caption")), "lblCaption");
        add(new QLabel, "lblEmpty");
        add(new QLabel, "lblHidden")->hide();
        add(new QLabel(QStringLiteral("Esc")), "lblEsc", "Visible");
        // The SpinEdit and its inner "Text1" edit stay enabled under the lock.
        add(new datapoints::SpinEdit, "SpinEditValue");
        // Only a main window gets the menu: an enabled Save and a disabled Import, which must
        // still be disabled after release.
        if (auto *main = qobject_cast<QMainWindow *>(w)) {
            main->setCentralWidget(box);
            QMenu *menu = main->menuBar()->addMenu(QStringLiteral("Edit"));
            menu->addAction(QStringLiteral("Save"))->setObjectName(QStringLiteral("menSave"));
            QAction *off = menu->addAction(QStringLiteral("Import"));
            off->setObjectName(QStringLiteral("menImport"));
            off->setEnabled(false);
        } else {
            (new QVBoxLayout(w))->addWidget(box);
        }
    }

    template <class T = QWidget> T *Get(const char *name) const
    {
        return widget->findChild<T *>(QString::fromLatin1(name));
    }
    // WA_ForceDisabled is set only by setEnabled(false) on the control itself. It therefore shows
    // whether the lock disabled that control, apart from the disabled window around it.
    bool Enabled(const char *name) const { return !Get(name)->testAttribute(Qt::WA_ForceDisabled); }
    bool Hidden(const char *name) const { return Get(name)->isHidden(); }
    bool MenuEnabled(const char *name) const
    {
        return widget->findChild<QAction *>(QString::fromLatin1(name))->isEnabled();
    }

    // The state of every control, to compare before and after a lock.
    QStringList State() const
    {
        QStringList state;
        // Only named widgets and actions are recorded, so internal children without a name stay
        // out of the comparison.
        for (QWidget *control : widget->findChildren<QWidget *>())
            if (!control->objectName().isEmpty())
                state << control->objectName() + (control->isHidden() ? " hidden" : "")
                        + (control->testAttribute(Qt::WA_ForceDisabled) ? " disabled" : "");
        for (QAction *action : widget->findChildren<QAction *>())
            if (!action->objectName().isEmpty())
                state << action->objectName() + (action->isEnabled() ? "" : " disabled");
        state << (widget->testAttribute(Qt::WA_ForceDisabled) ? "window disabled" : "window");
        return state;
    }

    QWidget *widget;
};

class BusyCursor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_main.reset(new QMainWindow);
        m_main->setObjectName(QStringLiteral("fMain"));
        main = std::make_unique<Controls>(m_main.get());
        m_main->show();
        // m_window's widget is what the tests treat as the main window; LocksWithoutAMainWindow
        // clears it.
        m_window.emplace(m_main.get());
    }
    void TearDown() override { m_window.reset(); }

    // Controls the lock takes are disabled (or hidden, for empty labels); the others keep their
    // state, and so does everything inside a spin edit.
    static void ExpectLocked(const Controls &w)
    {
        for (const char *name : { "cmdRead", "cmdOff", "chkOn", "chkOff", "txtValue", "txtVisible",
                 "cboKind", "hsbLevel", "grdValues", "dtpTime", "lblCaption" })
            EXPECT_FALSE(w.Enabled(name)) << name;
        // cmdAbort and lblEsc carry "Visible", vsbLevel is a vertical bar, and nothing inside the
        // spin edit is touched.
        for (const char *name : { "cmdAbort", "vsbLevel", "lblEsc", "SpinEditValue", "Text1" })
            EXPECT_TRUE(w.Enabled(name)) << name;
        // An empty label is hidden rather than disabled. lblCaption, which has text, is disabled
        // but stays visible.
        EXPECT_TRUE(w.Hidden("lblEmpty"));
        EXPECT_TRUE(w.Hidden("lblHidden"));
        EXPECT_FALSE(w.Hidden("lblCaption"));
        EXPECT_TRUE(w.widget->testAttribute(Qt::WA_ForceDisabled));
    }

    std::unique_ptr<QMainWindow> m_main;
    std::optional<WidgetWindow> m_window;
    std::unique_ptr<Controls> main;
};

TEST_F(BusyCursor, LocksEveryWindowAndGivesBackEachControlsOwnState)
{
    // The dialog is never shown, yet a SetBusy given no window still locks it.
    QDialog dialog; // a second loaded window, never shown
    Controls second(&dialog);
    const QStringList before = main->State();
    const QStringList beforeSecond = second.State();
    // The pointer set before the lock, the arrow, is what comes back after it.
    core::SetMousePointer(m_main.get(), core::vbArrow);
    {
        core::CMouser mouser;
        mouser.SetBusy();
        ExpectLocked(*main);
        ExpectLocked(second);
        EXPECT_FALSE(main->MenuEnabled("menSave"));
        EXPECT_FALSE(main->MenuEnabled("menImport"));
        EXPECT_EQ(core::MousePointer(m_main.get()), core::vbHourglass);
        EXPECT_EQ(m_main->cursor().shape(), Qt::WaitCursor);
        EXPECT_EQ(second.Get<QLineEdit>("txtValue")->property("tag").toString(), QString());
    }
    EXPECT_EQ(main->State(), before);
    EXPECT_EQ(second.State(), beforeSecond);
    EXPECT_FALSE(main->Enabled("chkOff")); // disabled before, so disabled after
    EXPECT_TRUE(main->Hidden("lblHidden"));
    EXPECT_TRUE(main->MenuEnabled("menSave"));
    EXPECT_FALSE(main->MenuEnabled("menImport"));
    EXPECT_EQ(core::MousePointer(m_main.get()), core::vbArrow);
    // Tags that hold text numbers survive the lock.
    EXPECT_EQ(main->Get("cmdRead")->property("tag").toString(), QStringLiteral("1232"));
}

TEST_F(BusyCursor, NestedLocksReleaseInEitherOrder)
{
    const QStringList before = main->State();
    for (bool innerFirst : { true, false }) {
        // Runs twice: once releasing the inner lock first, once the outer lock first. Either way
        // the controls stay locked and the hourglass stays until both locks are gone.
        auto outer = std::make_unique<core::CMouser>();
        outer->SetBusy(m_main.get());
        const QStringList locked = main->State();
        auto inner = std::make_unique<core::CMouser>();
        inner->SetBusy(m_main.get());
        EXPECT_EQ(main->State(), locked);

        if (innerFirst)
            inner.reset();
        else
            outer.reset();
        EXPECT_EQ(main->State(), locked) << innerFirst;
        EXPECT_EQ(core::MousePointer(m_main.get()), core::vbHourglass) << innerFirst;

        inner.reset();
        outer.reset();
        EXPECT_EQ(main->State(), before) << innerFirst;
        // No pointer was set before the first lock, so full release leaves vbDefault.
        EXPECT_EQ(core::MousePointer(m_main.get()), core::vbDefault) << innerFirst;
    }
}

TEST_F(BusyCursor, AWindowOpenedDuringALockIsFreedWithTheLockThatTookIt)
{
    core::CMouser outer;
    outer.SetBusy();
    QDialog dialog;
    Controls second(&dialog);
    const QStringList before = second.State();
    {
        core::CMouser inner;
        // The inner lock takes only the dialog opened after the outer lock. Releasing it frees the
        // dialog while the main window stays locked.
        inner.SetBusy(&dialog);
        ExpectLocked(second);
        EXPECT_EQ(core::MousePointer(&dialog), core::vbHourglass);
    }
    EXPECT_EQ(second.State(), before);
    EXPECT_EQ(core::MousePointer(&dialog), core::vbDefault);
    ExpectLocked(*main); // still held by the outer lock
}

TEST_F(BusyCursor, ReleasingTwiceUnlocksOnce)
{
    core::CMouser first;
    first.SetBusy();
    // The second ReleaseLinks on first, after second has locked, must not undo the lock held by
    // second.
    first.ReleaseLinks();
    const QStringList before = main->State();
    core::CMouser second;
    second.SetBusy();
    const QStringList locked = main->State();
    EXPECT_NE(locked, before);
    first.ReleaseLinks();
    EXPECT_EQ(main->State(), locked);
    second.ReleaseLinks();
    EXPECT_EQ(main->State(), before);
}

TEST_F(BusyCursor, SetCursorOnlySetsThePointer)
{
    const QStringList before = main->State();
    const struct
    {
        qint16 pointer;
        Qt::CursorShape shape;
        bool trackWE;
    } cases[] = { { core::vbArrow, Qt::ArrowCursor, false },
        { core::vbSizeWE, Qt::SizeHorCursor, true } };
    for (const auto &c : cases) {
        core::CMouser mouser;
        // SetTrackWE gives the west-east sizing pointer and SetCursor gives the pointer passed to
        // it. Neither locks a control, and ReleaseLinks returns the pointer to vbDefault.
        if (c.trackWE)
            mouser.SetTrackWE(nullptr);
        else
            mouser.SetCursor(nullptr, c.pointer);
        EXPECT_EQ(core::MousePointer(m_main.get()), c.pointer);
        EXPECT_EQ(m_main->cursor().shape(), c.shape);
        EXPECT_EQ(main->State(), before);
        mouser.ReleaseLinks();
        EXPECT_EQ(core::MousePointer(m_main.get()), core::vbDefault);
        EXPECT_EQ(m_main->cursor().shape(), Qt::ArrowCursor);
    }
}

TEST_F(BusyCursor, ArrowDuringALockGivesTheHourglassBack)
{
    core::CMouser busy;
    busy.SetBusy();
    {
        core::CMouser notice;
        // A pointer change inside the lock lasts only as long as its own CMouser. Afterwards the
        // hourglass returns and the lock still holds.
        notice.SetCursor(nullptr, core::vbArrow);
        EXPECT_EQ(core::MousePointer(m_main.get()), core::vbArrow);
        ExpectLocked(*main);
    }
    EXPECT_EQ(core::MousePointer(m_main.get()), core::vbHourglass);
    ExpectLocked(*main);
}

TEST_F(BusyCursor, LocksWithoutAMainWindow)
{
    // With no main window the controls are still locked, but m_main's pointer stays at vbDefault.
    m_window->widget = nullptr;
    const QStringList before = main->State();
    {
        core::CMouser mouser;
        mouser.SetBusy();
        ExpectLocked(*main);
        EXPECT_EQ(core::MousePointer(m_main.get()), core::vbDefault);
    }
    EXPECT_EQ(main->State(), before);
}

TEST_F(BusyCursor, AControlDestroyedDuringTheLockIsForgotten)
{
    const QStringList before = main->State();
    {
        core::CMouser mouser;
        mouser.SetBusy();
        // The control is deleted while locked. Release skips it and restores the rest, so only its
        // own entry is missing from the snapshot.
        delete main->Get("txtValue");
    }
    QStringList expected = before;
    expected.removeIf([](const QString &s) { return s.startsWith(QLatin1String("txtValue")); });
    EXPECT_EQ(main->State(), expected);
}

} // namespace

namespace {

// Counts the presses and keys that reach a control's own event filter.
class InputSeen : public QObject
{
public:
    using QObject::QObject;
    // Presses, double clicks and key presses seen by the filter.
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A press soon after another at the same place (an earlier test's) comes as a double
        // click.
        const QEvent::Type type = event->type();
        count += type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
            || type == QEvent::KeyPress;
        // Returning false lets every event go on to the control.
        return false;
    }
};

} // namespace

// Input that waits behind the press that starts a work (a click on a control the lock leaves
// enabled, as the tree, and Esc) reaches no event filter of the locked windows: not in the lock's
// first pump, before the windows are disabled, nor in the work's pumps; it is dropped. Esc still
// counts for the work that polls it.
TEST_F(BusyCursor, InputBehindTheLockingPressReachesNoFilterAndEscStillCounts)
{
    // The window must be exposed before queued window-system input can be delivered to it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
    auto *bar = main->Get<QScrollBar>("vsbLevel");
    InputSeen seen;
    bar->installEventFilter(&seen);
    // Clears the recorded key state, so earlier input does not count here. It is cleared again at
    // the end for the tests that follow.
    platformwidgets::ResetInputState();
    QueueClick(bar); // unlocked, the click reaches it
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.count, 1);
    seen.count = 0;

    // A click and Esc queued before SetBusy stand for the input waiting behind the press that
    // starts the work.
    QueueClick(bar);
    QueueKey(bar, Qt::Key_Escape);
    {
        core::CMouser mouser;
        mouser.SetBusy();
        ExpectLocked(*main);
        // A click queued while the lock is held is dropped the same way.
        QueueClick(bar);
        QCoreApplication::processEvents(); // the work's own pump
        EXPECT_EQ(seen.count, 0);
        // Esc never reaches the controls, yet it still reads as pressed to a work that polls the
        // key state.
        EXPECT_NE(platformwidgets::GetAsyncKeyState(platformwidgets::VK_ESCAPE), 0);
    }
    // Even after release, the dropped input is never delivered.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.count, 0);
    platformwidgets::ResetInputState();
}
