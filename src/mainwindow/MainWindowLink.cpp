/*
 * Forwards each IMainWindow call to the fMain window. Load, MdiArea, ObjectServer and Activate go
 * through MainWindow(), which builds the window when none exists. Every other window call uses
 * LoadedMainWindow() and, with no window loaded, does nothing or answers a neutral value (false,
 * empty text, 0, an empty list); QueryUnloadForms is the exception and answers true.
 * InstallMainWindow hands one shared link to core::SetWindow.
 */
#include "mainwindow/MainWindowLink.h"

#include "datapoints/INvForm.h"
#include "mainwindow/fMain.h"
#include "shell/OpenedObjects.h"
#include "tree/ftree.h"

#include <QMdiArea>
#include <QMenu>
#include <QTreeWidget>

namespace mainwindow {

QWidget *MainWindowLink::Load()
{
    // MainWindow() builds fMain on its first call; later calls return that same window until
    // UnloadMainWindow clears it.
    return MainWindow();
}

QWidget *MainWindowLink::Widget() const
{
    // Unlike Load, this never builds the window: it is null while none is loaded.
    return LoadedMainWindow();
}

QMdiArea *MainWindowLink::MdiArea()
{
    return MainWindow()->MdiArea();
}

lns::ObjectServer *MainWindowLink::ObjectServer()
{
    return MainWindow()->LcaOS;
}

void MainWindowLink::Activate()
{
    MainWindow()->Activate();
}

void MainWindowLink::Unload()
{
    UnloadMainWindow();
}

bool MainWindowLink::IsBusy() const
{
    const fMain *window = LoadedMainWindow();
    // No loaded window counts as not busy.
    return window && window->IsBusy();
}

void MainWindowLink::SetStatusBarText(const QString &text, qint16 panel)
{
    if (fMain *window = LoadedMainWindow())
        window->SetStatusBarText(text, panel);
}

QString MainWindowLink::StatusBarText(qint16 panel) const
{
    const fMain *window = LoadedMainWindow();
    return window ? window->StatusText(panel) : QString();
}

quint64 MainWindowLink::StatusChanges() const
{
    const fMain *window = LoadedMainWindow();
    return window ? window->StatusChanges() : 0;
}

bool MainWindowLink::StatusShowsResult() const
{
    const fMain *window = LoadedMainWindow();
    // A result counts as shown when picture 3 (the error picture) stands beside the failure text
    // still in panel 1, or when the window says a result is shown.
    return window
        && ((window->StatusPicture() == 3 && window->ErrorTextShown()) || window->ResultShown());
}

void MainWindowLink::SetProgressbarRange(qint16 min, qint16 max)
{
    if (fMain *window = LoadedMainWindow())
        window->SetProgressbarRange(min, max);
}

void MainWindowLink::SetProgressbarValue(qint16 value)
{
    if (fMain *window = LoadedMainWindow())
        window->SetProgressbarValue(value);
}

void MainWindowLink::ShowStatusError(bool error)
{
    if (fMain *window = LoadedMainWindow())
        window->ShowStatusError(error);
}

bool MainWindowLink::QueryUnloadForms()
{
    fMain *window = LoadedMainWindow();
    // With no window there is no page to ask, so unloading may go on.
    return !window || window->QueryUnloadForms();
}

void MainWindowLink::InitForms()
{
    if (fMain *window = LoadedMainWindow())
        window->InitForms();
}

void MainWindowLink::ShowPropertyChild(bool &bWrite, bool &bRead)
{
    if (fMain *window = LoadedMainWindow())
        window->ShowPropertyChild(bWrite, bRead);
}

QList<QWidget *> MainWindowLink::VisiblePages() const
{
    QList<QWidget *> pages;
    if (const fMain *window = LoadedMainWindow())
        for (datapoints::INvForm *page : window->VisiblePages())
            pages.append(dynamic_cast<QWidget *>(page));
    return pages;
}

void MainWindowLink::KeyUp(qint16 KeyCode, qint16 Shift)
{
    if (fMain *window = LoadedMainWindow())
        window->MDIForm_KeyUp(KeyCode, Shift);
}

void MainWindowLink::SetImportConfigEnabled(bool enabled)
{
    if (fMain *window = LoadedMainWindow())
        window->SetImportConfigEnabled(enabled);
}

void MainWindowLink::PopupEditMenu(const QPoint &at)
{
    if (fMain *window = LoadedMainWindow())
        window->menEdit()->popup(at);
}

bool MainWindowLink::AllowLnfImport() const
{
    const fMain *window = LoadedMainWindow();
    return window && window->AllowLnfImport;
}

bool MainWindowLink::AllowJvdImport() const
{
    const fMain *window = LoadedMainWindow();
    return window && window->AllowJvdImport;
}

void MainWindowLink::RebuildTree()
{
    tree::TreeWindow()->UpdateTree();
}

bool MainWindowLink::TreeHasNodes() const
{
    if (tree::ftree *tree = tree::LoadedTreeWindow())
        return tree->trvObjects->topLevelItemCount() > 0;
    // No tree window yet: it would show whatever is open.
    return !shell::gOpenedDevices().isEmpty() || !shell::gOpenedLonMarkObjects().isEmpty();
}

void InstallMainWindow()
{
    // A function-local static, built on the first call, so every call installs the same link.
    static MainWindowLink link;
    core::SetWindow(&link);
}

} // namespace mainwindow
