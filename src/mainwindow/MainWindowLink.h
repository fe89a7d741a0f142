#pragma once

#include "core/IMainWindow.h"

namespace mainwindow {

// The main window as the layers below it see it (core's IMainWindow): each call goes to the
// window fMain, loading it where the interface says so. Tests may derive from it to replace
// a single call (the tree's rebuild, say) and install theirs with SetWindow.
class MainWindowLink : public core::IMainWindow
{
public:
    QWidget *Load() override;
    QWidget *Widget() const override;
    QMdiArea *MdiArea() override;
    lns::ObjectServer *ObjectServer() override;
    void Activate() override;
    void Unload() override;
    bool IsBusy() const override;

    void SetStatusBarText(const QString &text, qint16 panel) override;
    QString StatusBarText(qint16 panel) const override;
    quint64 StatusChanges() const override;
    bool StatusShowsResult() const override;
    void SetProgressbarRange(qint16 min, qint16 max) override;
    void SetProgressbarValue(qint16 value) override;
    void ShowStatusError(bool error) override;

    bool QueryUnloadForms() override;
    void InitForms() override;
    void ShowPropertyChild(bool &bWrite, bool &bRead) override;
    QList<QWidget *> VisiblePages() const override;
    void KeyUp(qint16 KeyCode, qint16 Shift) override;

    void SetImportConfigEnabled(bool enabled) override;
    void PopupEditMenu(const QPoint &at) override;
    bool AllowLnfImport() const override;
    bool AllowJvdImport() const override;

    void RebuildTree() override;
    bool TreeHasNodes() const override;
};

// Installs the main window's link for the layers below (again: the same link). The start-up
// calls it through InstallPages before anything asks for the window.
void InstallMainWindow();

} // namespace mainwindow
