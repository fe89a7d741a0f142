#pragma once

#include <QString>
#include <memory>

namespace lns {
class Network;
class ObjectServer;
class System;
} // namespace lns

namespace core {

// The plug-in name: value of Name, source of every AutomationError, caption of the progress
// window.
inline QString PlugInName()
{
    return QStringLiteral("HELVOR QTV52804 für Progamm-Id 9FFFB20C0A1B0401");
}

// State of the host automation class, shared by all its instances: accessors into the running
// session (core/Session.h).
qint16 &gInstanceCount(); // live LNSPlugInAPI instances
lns::ObjectServer *&gObjectServer(); // the main window's LcaOS; null while no window exists
bool &gServerOpen(); // the plug-in has opened the object server
bool &gNetworkOpen(); // the network named by networkName is open
QString &gNetworkName(); // the open network's own name; "" when none is open
std::shared_ptr<lns::Network> &gNetwork();
std::shared_ptr<lns::System> &gSystem(); // first system of gNetwork()
bool &gRegistering(); // set while the plug-in registers itself in an LNS database
// Trimmed key of the node that last rebuilt the destination list; "-1" makes the next selection
// rebuild it (a new feature list does so).
QString &gLastSelectedKey();

// The main window's state that the layers below it read or set, in the session too.
// The turn-pulse assistant is granted; read by the Edit menu and the blind-parameter page.
bool &gAllowTurnAssistant();
// Set by the transition page while its matrix view is open: activation then does nothing.
bool &gMatrixViewOpen();
// The tree window's splitter position in twips, read from "DestWindowHeight" at load.
qint32 &gDestWindowHeight();

} // namespace core
