#pragma once

// Puts the plug-in's process-wide state back after a test that ran it as under the host: the
// window ended, every list emptied, nothing selected.

#include "core/AliasNames.h"
#include "shell/CommandProcessing.h"
#include "shell/Features.h"
#include "shell/OpenedObjects.h"
#include "core/PlugInState.h"
#include "shell/fMain.h"
#include "tree/DestinationList.h"
#include "tree/ftree.h"

inline void ResetPlugInState()
{
    if (LoadedMainWindow()) {
        LoadedMainWindow()->hide();
        EndPlugIn();
    }
    gCommandQueue.clear();
    gOpenedDevices.clear();
    gOpenedLonMarkObjects.clear();
    gAliasNames.clear();
    gDestObjects.clear();
    gLastSelectedKey = QStringLiteral("-1");
    gSelectedNode.clear();
    gSelectedLonMarkObject.reset();
    gBatch = 0;
    gInstanceCount = 0;
    gFeatures.reset();
}
