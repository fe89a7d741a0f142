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
