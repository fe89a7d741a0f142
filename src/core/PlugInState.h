#pragma once

#include <QString>
#include <memory>

namespace lns {
class Network;
class ObjectServer;
class System;
} // namespace lns

// Process-wide state of the host automation class, shared by all its instances.
extern qint32 gBatch; // the batch property; 0 processes each command at once
extern qint16 gInstanceCount; // live LNSPlugInAPI instances
extern lns::ObjectServer *gObjectServer; // the main window's LcaOS; null while no window exists
extern bool gServerOpen; // the plug-in has opened the object server
extern bool gNetworkOpen; // the network named by networkName is open
extern QString gNetworkName; // the open network's own name; "" when none is open
extern std::shared_ptr<lns::Network> gNetwork;
extern std::shared_ptr<lns::System> gSystem; // first system of gNetwork
extern bool gRegistering; // set while the plug-in registers itself in an LNS database
