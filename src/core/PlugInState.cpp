/*
 * Each accessor returns a reference into CurrentSession(), so it reaches the state of the session
 * current at the time of the call. Host state lives in the session's host member. The window flags
 * live in a session part of their own.
 */
#include "core/PlugInState.h"

#include "core/Session.h"

namespace core {

qint16 &gInstanceCount()
{
    return CurrentSession().host.instanceCount;
}

lns::ObjectServer *&gObjectServer()
{
    return CurrentSession().host.objectServer;
}

bool &gServerOpen()
{
    return CurrentSession().host.serverOpen;
}

bool &gNetworkOpen()
{
    return CurrentSession().host.networkOpen;
}

QString &gNetworkName()
{
    return CurrentSession().host.networkName;
}

std::shared_ptr<lns::Network> &gNetwork()
{
    return CurrentSession().host.network;
}

std::shared_ptr<lns::System> &gSystem()
{
    return CurrentSession().host.system;
}

bool &gRegistering()
{
    return CurrentSession().host.registering;
}

QString &gLastSelectedKey()
{
    return CurrentSession().host.lastSelectedKey;
}

namespace {

// Until something sets them, both flags are false and the splitter position is 0.
struct WindowFlags : SessionPart
{
    bool allowTurnAssistant = false;
    bool matrixViewOpen = false;
    qint32 destWindowHeight = 0;
};

WindowFlags &Flags()
{
    // All three window flags go through the one part the session gives for WindowFlags.
    return CurrentSession().part<WindowFlags>();
}

} // namespace

bool &gAllowTurnAssistant()
{
    return Flags().allowTurnAssistant;
}

bool &gMatrixViewOpen()
{
    return Flags().matrixViewOpen;
}

qint32 &gDestWindowHeight()
{
    return Flags().destWindowHeight;
}

} // namespace core
