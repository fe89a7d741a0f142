#pragma once

#include "core/PlugInState.h"
#include "shell/AutomationError.h"
#include "shell/CommandProcessing.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace shell {

class CFeatures;

// The automation class the host drives (ProgID "QTV52804.LNSPlugInAPI"). Every instance shares
// the state of the running session (PlugInState.h, core/Session.h), which EndPlugIn ends; only the
// network interface name, the batch and the network it named are per instance. Each host drives
// its own instance, so a batch one host releases never takes the commands another host is still
// collecting, and its names never find namesakes in a network another host opened.
// Failures reach the caller as AutomationError; a member not listed as failing does not throw
// AutomationError on its own (LNS or other errors of the command processing pass through as
// AutomationError too, see CommandProcessing.h).
//
// Property pairs (get / put), in the order of the dispatch interface:
//   Features()             / SetFeatures(list)            the feature list gFeatures()
//   batch()                / Setbatch(value)              per instance; a put of 0 processes the
//                                                         queue with the batch's commands
//   Visible()              / SetVisible(value)            the main window's visibility
//   networkName()          / SetnetworkName(name)         opens server, network, first system
//   NetworkInterfaceName() / SetNetworkInterfaceName(n)   per instance, no other effect
//   Remote()               / SetRemote(value)             the object server's remote flag
//   Height()               / SetHeight(pixels)            window geometry in pixels
//   Width()                / SetWidth(pixels)
//   Left()                 / SetLeft(pixels)
//   Minimized()            / SetMinimized(value)          the window's minimized state
//   ManufacturerID()       / SetManufacturerID(v)         read-only: put fails with 20002
//   ManufacturerName()     / SetManufacturerName(v)       read-only: put fails with 20002
//   LcaVersion()           / SetLcaVersion(v)             read-only: put fails with 20002
//   Version()              / SetVersion(v)                read-only: put fails with 20002
//   Top()                  / SetTop(pixels)               window geometry in pixels
//   Name()                 / SetName(v)                   read-only: put fails with 20002
// Methods: SendAliasNames(objectName, aliasName), SendCommand(commandId, objectClassId, name).
// A geometry put beyond Qt's largest window (QWIDGETSIZE_MAX pixels; a negative Height or Width)
// fails with 380 "Invalid property value" and changes nothing.
class LNSPlugInAPI
{
public:
    // The first live instance builds the command table, the feature list and the main window.
    // While the window is visible it holds the session: that instance goes on with the open
    // server and network, whose objects the pages and windows still show.
    LNSPlugInAPI();
    // The last release ends the plug-in (EndPlugIn) when the main window is hidden.
    ~LNSPlugInAPI();
    LNSPlugInAPI(const LNSPlugInAPI &) = delete;
    LNSPlugInAPI &operator=(const LNSPlugInAPI &) = delete;

    // Never null: an empty list is created when there is none.
    std::shared_ptr<CFeatures> Features() const;
    void SetFeatures(const std::shared_ptr<CFeatures> &features);

    qint32 batch() const;
    // With 0 the commands this instance collected join the queue, which is processed. Throws what
    // the command processing throws then; while the network this instance named is not open,
    // drops them and fails with 20006.
    void Setbatch(qint32 value);

    void SendAliasNames(const QString &objectName, const QString &aliasName);
    // While batch is set, keeps the command with this instance; else queues it and processes the
    // queue: 20003, 20004, 20005 and failures of the processing; 20006, naming both networks,
    // while the network this instance named is not the open one (nothing is queued then).
    void SendCommand(qint32 commandId, qint16 objectClassId, const QString &objectName);

    bool Visible() const;
    void SetVisible(bool value);

    QString networkName() const;
    // 20006 "Cannot open the network <name>: <cause>" when opening fails. While the window holds
    // objects of the open network, a name that is not found fails so, and another network's name
    // fails with 20006 naming both; either leaves the open network and the window's objects as
    // they are. The instance is tied to the network it named: while that is not the open network
    // (this put failed, or another instance's put opened another), its commands fail with 20006.
    void SetnetworkName(const QString &name);

    QString NetworkInterfaceName() const;
    void SetNetworkInterfaceName(const QString &name);

    bool Remote() const;
    // Another flag reopens the object server, which forgets the open network; while the window
    // holds objects of it, fails with 20006 naming it and changes nothing.
    void SetRemote(bool value);

    // Geometry puts fail with 20006 while the window is minimized or maximized.
    qint32 Height() const;
    void SetHeight(qint32 pixels);
    qint32 Width() const;
    void SetWidth(qint32 pixels);
    qint32 Left() const;
    void SetLeft(qint32 pixels);

    // The put sets the state and then fails with 20006 when the window is hidden.
    bool Minimized() const;
    void SetMinimized(bool value);

    QString ManufacturerID() const;
    void SetManufacturerID(const QString &value);
    QString ManufacturerName() const;
    void SetManufacturerName(const QString &value);
    QString LcaVersion() const;
    void SetLcaVersion(const QString &value);
    QString Version() const;
    void SetVersion(const QString &value);

    qint32 Top() const;
    void SetTop(qint32 pixels);

    QString Name() const;
    void SetName(const QString &value);

private:
    // 20006 naming both networks when the network this instance named is not the open one: its
    // names would find namesakes there.
    void CheckNetworkNamed() const;

    QString m_networkInterfaceName;
    // The network of the last networkName put, its own name once opened; none while the instance
    // named no network: then it uses the open one.
    std::optional<QString> m_named;
    qint32 m_batch = 0;
    QList<CommandQueueEntry> m_batched; // collected while m_batch is set; dropped with the instance
};

} // namespace shell
