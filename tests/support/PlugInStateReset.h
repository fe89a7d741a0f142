#pragma once

// Puts the plug-in's process-wide state back as a fresh process has it, so that the tests of
// one executable run in any order: the window ended and deleted, the network closed, every list
// emptied, nothing selected, the settings file gone and the texts in English. The hooks and page
// entries a fixture replaces are restored by that fixture.

#include "core/AliasNames.h"
#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "datapoints/NvPollStates.h"
#include "datapoints/SmallTables.h"
#include "platform/Settings.h"
#include "shell/CommandProcessing.h"
#include "shell/Features.h"
#include "shell/OpenedObjects.h"
#include "shell/Startup.h"
#include "shell/TypeRecords.h"
#include "mainwindow/fMain.h"
#include "tree/DestinationList.h"
#include "tree/ftree.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>

inline void ResetPlugInState()
{
    // Ends what is open even without a window; the process goes on.
    if (LoadedMainWindow())
        LoadedMainWindow()->hide();
    const auto end = SetEndProcessHook([] {});
    EndPlugIn();
    SetEndProcessHook(end);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    gObjectServer = nullptr;
    gServerOpen = false;
    gNetworkOpen = false;
    gNetworkName.clear();
    gNetwork.reset();
    gSystem.reset();
    gRegistering = false;
    gBatch = 0;
    gInstanceCount = 0;
    gCommandTable = {};
    gCommandQueue.clear();
    gOpenedDevices.clear();
    gOpenedLonMarkObjects.clear();
    gAliasNames.clear();
    gFeatures.reset();
    gTypeRecords = { ControllerTypeRecord {} };
    ControllerTimerUnit = -1;

    gAllowTurnAssistant = false;
    gMatrixViewOpen = false;
    gDestWindowHeight = 0;
    gReferenceCell = nullptr;
    gDestObjects.clear();
    gLastSelectedKey = QStringLiteral("-1");
    gSelectedNode.clear();
    gSelectedLonMarkObject.reset();

    for (qint16 i = 0; i < NvPollStates::Count; ++i)
        NvPollStates::Item(i) = {};
    ResetSequenceCounters();

    QFile::remove(platform::SettingsFilePath());
    SetLanguageFolder(QString());
    gLanguage = 0;
    LoadLanguage();
}
