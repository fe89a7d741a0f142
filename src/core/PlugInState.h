#pragma once

#include <QString>
#include <memory>

namespace lns {
class Network;
class ObjectServer;
class System;
} // namespace lns

// The plug-in name: value of Name, source of every AutomationError, caption of the progress
// window.
inline QString PlugInName()
{
    return QStringLiteral("HELVOR QTV52804 für Progamm-Id 9FFFB20C0A1B0401");
}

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
// Trimmed key of the node that last rebuilt the destination list; "-1" makes the next selection
// rebuild it (a new feature list does so).
extern QString gLastSelectedKey;
