#pragma once

// The harness of the plug-in's tests: one network builder, the steps a user takes on the tree
// and the pages, and the reset of the process state (ResetPlugInState). New page tests use these.

#include "lns/Lns.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/fMain.h"
#include "shell/LNSPlugInAPI.h"
#include "shell/OpenedObjects.h"
#include "shell/PageDispatch.h"
#include "support/PlugInStateReset.h"
#include "support/PlugInTestSupport.h"
#include "tree/ftree.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

// A test of the plug-in as the host runs it: the process end only counted, the host class
// instance `api` (made by the test), and the process state reset when the test ends.
class PlugInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousEnd = shell::SetEndProcessHook([this] { ++endCount; });
    }
    void TearDown() override
    {
        api.reset();
        ResetPlugInState();
        shell::SetEndProcessHook(m_previousEnd);
    }

    // The path the host gives for a device of network `network`.
    static QString DevicePathIn(const QString &network, const QString &sub, const QString &device)
    {
        return network + "/System/" + sub + "/" + device;
    }

    std::unique_ptr<shell::LNSPlugInAPI> api;
    int endCount = 0;

private:
    std::function<void()> m_previousEnd;
};

// Replaces a page entry (an empty one removes it) while it lives; the entry the start-up
// registered comes back afterwards, so no test leaves the dispatch changed for the next.
class ScopedPageEntry
{
public:
    ScopedPageEntry(const QString &word, shell::PageEntry entry)
        : m_page(word)
        , m_previous(shell::RegisterPageEntry(word, std::move(entry)))
    {
    }
    ~ScopedPageEntry() { shell::RegisterPageEntry(m_page, std::move(m_previous)); }
    ScopedPageEntry(const ScopedPageEntry &) = delete;
    ScopedPageEntry &operator=(const ScopedPageEntry &) = delete;

private:
    QString m_page;
    shell::PageEntry m_previous;
};

// The main window with its tree rebuild replaced (counted, or nothing at all) while it lives;
// the installed window comes back afterwards.
class ScopedTreeRebuild : public mainwindow::MainWindowLink
{
public:
    explicit ScopedTreeRebuild(std::function<void()> rebuild)
        : m_rebuild(std::move(rebuild))
        , m_previous(core::SetWindow(this))
    {
    }
    ~ScopedTreeRebuild() override { core::SetWindow(m_previous); }
    ScopedTreeRebuild(const ScopedTreeRebuild &) = delete;
    ScopedTreeRebuild &operator=(const ScopedTreeRebuild &) = delete;

    void RebuildTree() override { m_rebuild(); }

private:
    std::function<void()> m_rebuild;
    core::IMainWindow *m_previous;
};

// What a user does on the tree window and the pages of the main window.
namespace ui {

inline tree::ftree *Tree()
{
    return tree::LoadedTreeWindow();
}

// A real left (or right) press on the node, through the tree's viewport.
inline void Press(const QString &key, Qt::MouseButton button = Qt::LeftButton)
{
    QTreeWidget *nodes = Tree()->trvObjects;
    QTreeWidgetItem *item = Tree()->Node(key);
    ASSERT_NE(item, nullptr) << key.toStdString();
    nodes->scrollToItem(item);
    QTest::mouseClick(nodes->viewport(), button, {}, nodes->visualItemRect(item).center());
}

// Opens every branch and selects the node with a press, as the user opens a page.
inline void Select(const QString &key)
{
    Tree()->trvObjects->expandAll();
    Press(key);
    ASSERT_EQ(tree::gSelectedNode(), key);
}

// Ticks or clears row `row` (1-based) of the destination list.
inline void Tick(int row, bool ticked)
{
    Tree()->lstDest->topLevelItem(row - 1)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

// The loaded window of that name in the main window, or null.
template <class T> T *Page(const char *name)
{
    for (QWidget *w : mainwindow::MainWindow()->LoadedWindows())
        if (w->objectName() == QLatin1String(name))
            return qobject_cast<T *>(w);
    return nullptr;
}

// Types into the text box as the user does: focus, select all, then the keys.
inline void Type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

// A left click where the user sees `control`: on whatever lies on top at its centre, so a
// widget that covers the control takes the click as it would take the user's.
inline void ClickOn(QWidget *control)
{
    // A control in a scrolling part of its window is scrolled into view first, as a user does.
    for (QWidget *p = control->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p)) {
            area->ensureWidgetVisible(control, 0, 0);
            break;
        }
    // The page (the widget a sub-window of the main window holds) or the control's own window.
    QWidget *window = control;
    while (window->parentWidget() && !window->isWindow()
        && !qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        window = window->parentWidget();
    const QPoint at = control->mapTo(window, control->rect().center());
    QWidget *hit = window->childAt(at);
    ASSERT_NE(hit, nullptr);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window, at));
}

// A device value as packed hex, and a write of one.
template <class Value> QString Packed(const std::shared_ptr<Value> &value)
{
    value->SetFormat(QStringLiteral("RAW_HEX_PACKED"));
    return value->Value();
}
inline void SetPacked(const std::shared_ptr<lns::ConfigProperty> &cp, const QString &hex)
{
    cp->SetFormat(QStringLiteral("RAW_HEX_PACKED"));
    cp->SetElementValue(0, hex);
}

} // namespace ui
