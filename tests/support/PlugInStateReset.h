#pragma once

// Puts the plug-in back as a fresh process has it, so that the tests of one executable run in
// any order: the plug-in ended (window deleted, network closed) and its session ended, which
// takes every list, the selection and the texts with it; then the settings file goes and the
// English texts load as the start-up loads them. The hooks and page entries a fixture replaces are
// restored by that fixture.

#include "core/BaseRes.h"
#include "core/Session.h"
#include "mainwindow/fMain.h"
#include "platform/Settings.h"
#include "shell/OpenedObjects.h"
#include "shell/Startup.h"

#include <QCoreApplication>
#include <QFile>

inline void ResetPlugInState()
{
    // Ends what is open even without a window; the process goes on.
    if (mainwindow::LoadedMainWindow())
        mainwindow::LoadedMainWindow()->hide();
    const auto end = shell::SetEndProcessHook([] {});
    shell::EndPlugIn();
    shell::SetEndProcessHook(end);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Again: the deleted windows' last touches, and the instance count EndPlugIn carries on.
    core::EndSession();

    QFile::remove(platform::SettingsFilePath());
    core::SetLanguageFolder(QString());
    shell::LoadStartTexts();
}
