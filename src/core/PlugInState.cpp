#include "core/PlugInState.h"

#include "lns/Lns.h"

qint32 gBatch = 0;
qint16 gInstanceCount = 0;
lns::ObjectServer *gObjectServer = nullptr;
bool gServerOpen = false;
bool gNetworkOpen = false;
QString gNetworkName;
std::shared_ptr<lns::Network> gNetwork;
std::shared_ptr<lns::System> gSystem;
bool gRegistering = false;
QString gLastSelectedKey;
// The main window's state that the layers below it read or set (declared with the window, in
// mainwindow/fMain.h), defined here so that they link without the window.
bool gAllowTurnAssistant = false;
bool gMatrixViewOpen = false;
qint32 gDestWindowHeight = 0;
