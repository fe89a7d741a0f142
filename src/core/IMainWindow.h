#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class QMdiArea;
class QPoint;
class QWidget;
namespace lns {
class ObjectServer;
}

namespace core {

// What the layers below the main window use of it. The main window's library installs its own
// at start-up; until then, and in a program without it, this default does nothing and answers
// "no window". The calls act on the window while it is loaded; those that load it say so.
class IMainWindow
{
public:
    virtual ~IMainWindow() = default;

    // The window, loaded (hidden) on first use.
    virtual QWidget *Load() { return nullptr; }
    // The window while it is loaded, else null: the default target of the busy cursor and the
    // parent of small windows.
    virtual QWidget *Widget() const { return nullptr; }
    // The MDI area the pages and the tree window live in; loads the window.
    virtual QMdiArea *MdiArea() { return nullptr; }
    // The object server the window owns; loads the window.
    virtual lns::ObjectServer *ObjectServer() { return nullptr; }
    // Rebuilds caption, permissions and size, then shows the window; loads it.
    virtual void Activate() { }
    // Hides the window and lets it go; the next Load makes a new one.
    virtual void Unload() { }
    // Set while the window dispatches a page, unloads its pages or fans out an NV update.
    virtual bool IsBusy() const { return false; }

    // The status bar: text panel (1 to 3), progress bar, error picture.
    virtual void SetStatusBarText(const QString &, qint16 /*panel*/) { }
    // What a text panel shows now, whoever set it.
    virtual QString StatusBarText(qint16 /*panel*/) const { return {}; }
    // Counts every setting of panel 1's text, by anyone: work that showed a text of its own
    // tells by it whether that text still stands.
    virtual quint64 StatusChanges() const { return 0; }
    // Panel 1 shows a result that is the user's to read: a failure beside the error picture, or
    // what the user's own command ended with, until anything else is shown.
    virtual bool StatusShowsResult() const { return false; }
    virtual void SetProgressbarRange(qint16 /*min*/, qint16 /*max*/) { }
    virtual void SetProgressbarValue(qint16) { }
    virtual void ShowStatusError(bool) { }

    // The pages. QueryUnloadForms: whether every visible page agrees to close.
    virtual bool QueryUnloadForms() { return true; }
    // Unloads every page.
    virtual void InitForms() { }
    // Opens the pages of the selected tree node with the node's permissions.
    virtual void ShowPropertyChild(bool & /*bWrite*/, bool & /*bRead*/) { }
    // The visible loaded windows that implement the page contract.
    virtual QList<QWidget *> VisiblePages() const { return {}; }
    // A key released on a page or the tree.
    virtual void KeyUp(qint16 /*KeyCode*/, qint16 /*Shift*/) { }

    // The Edit menu: the node selection's say on the import item, and the menu as a context menu.
    virtual void SetImportConfigEnabled(bool) { }
    virtual void PopupEditMenu(const QPoint &) { }
    // The host's permissions the shading pages read.
    virtual bool AllowLnfImport() const { return false; }
    virtual bool AllowJvdImport() const { return false; }

    // The object tree the window shows: rebuilt from the opened devices and objects (the caption
    // follows), and whether it shows any node.
    virtual void RebuildTree() { }
    virtual bool TreeHasNodes() const { return false; }
};

// The status texts of work that passes through (the host's devices opening, the tree rebuilt):
// they stay out of the way of a result that stands (a failure beside the error picture, or what
// the user's own command ended with), which is the user's to read, and the closing text replaces
// only this work's own text, never one that someone else set meanwhile. What passing work shows
// within other passing work (a page the rebuild closes) counts as the outer work's own text.
class PassingStatus
{
public:
    PassingStatus();
    ~PassingStatus();
    PassingStatus(const PassingStatus &) = delete;
    PassingStatus &operator=(const PassingStatus &) = delete;
    void Show(const QString &text);
    void End(const QString &text);
    // Passing work runs now.
    static bool Running();

private:
    void Set(const QString &text);

    PassingStatus *m_outer; // the passing work this one runs within
    bool m_quiet; // a result stood when the work began
    quint64 m_shownAt; // StatusChanges() when this work began or last showed its text
};

// The installed main window, or the default that does nothing.
IMainWindow &Window();
// Installs a main window (null: the default again); returns the one it replaces.
IMainWindow *SetWindow(IMainWindow *window);

} // namespace core
