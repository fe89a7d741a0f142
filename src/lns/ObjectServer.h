#pragma once

#include "lns/Channel.h"
#include "lns/Network.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QVariant>

namespace lns {

class NetworkInterface : public Object
{
public:
    NetworkInterface(QString name, const std::shared_ptr<Object> &parent)
        : Object(parent)
        , m_name(std::move(name))
    {
    }
    qint32 ClassId() const override { return ClassIds::NetworkInterface; }
    QString Name() const override { return m_name; }

private:
    QString m_name;
};
using NetworkInterfaceCollection = ListCollection<NetworkInterface>;

// The LNS object server stand-in: the networks in <LonWorks Path>/Db, the simulated channel to
// their devices and the monitoring of NVs.
//
// Monitoring: an NV whose DsPause is false and DsPollInterval above 0 is read every
// DsPollInterval x 100 ms of the server clock (platform::GetTickCount), the first time one
// interval after it was switched on. Each read queues NvUpdate (or MonitorError when the device
// does not answer) on the Qt event loop, so nothing is raised inside a property setter and pages
// receive updates while they pump events. A timer runs RunDuePolls; tests call it themselves
// after moving virtual time on.
class ObjectServer : public QObject
{
    Q_OBJECT

public:
    explicit ObjectServer(QObject *parent = nullptr);
    ~ObjectServer() override;

    void Open();
    // Closes every network first.
    void Close();
    bool IsOpen() const { return m_open; }

    // Remote access to the server; can only change while the server is closed.
    bool Remote() const { return m_remote; }
    void SetRemote(bool remote);
    // An open option callers set before opening; kept, no effect here.
    bool OpenOption() const { return m_openOption; }
    void SetOpenOption(bool option) { m_openOption = option; }
    // Access flags (0x10 Internet access, 0x20 other); kept, no effect here.
    qint32 AccessFlags() const { return m_accessFlags; }
    void SetAccessFlags(qint32 flags) { m_accessFlags = flags; }

    // The network interfaces: one, "LON1". The active one is none until set.
    std::shared_ptr<Collection<NetworkInterface>> NetworkInterfaces() const { return m_interfaces; }
    std::shared_ptr<NetworkInterface> ActiveNetworkInterface() const { return m_activeInterface; }
    void SetActiveNetworkInterface(const std::shared_ptr<NetworkInterface> &networkInterface);

    // Err::NotOpen while the server is closed.
    std::shared_ptr<NetworkCollection> Networks() const;
    // <LonWorks Path>/Db.
    static QString DatabaseFolder();
    // Makes the network folder when it is missing; Err::Database, naming it and what lies there,
    // when it cannot be made or something else than a folder (a link to one counts) is there.
    static void CheckDatabaseFolder();
    // The installation's LonWorks folder; Err::Database when its default cannot be stored.
    static QString LonWorksFolder();

    lns::Channel &Channel() { return m_channel; }

    // Reads every monitored NV that is due now; returns how many were read.
    int RunDuePolls();

    // Internal.
    void UpdateMonitor(const std::shared_ptr<NetworkVariable> &nv);
    std::shared_ptr<Network> NetworkObject(const QString &name);

signals:
    // A monitored NV was read: its DsMonitorTag, the value text in its DsFormatType, the details.
    void NvUpdate(qint32 monitorTag, const QVariant &value, lns::UpdateInfoPtr info);
    // A monitored NV could not be read: its DsMonitorTag and the LnsError number.
    void MonitorError(qint32 monitorTag, qint32 errorNumber);

private:
    struct Monitor
    {
        NetworkVariable *key = nullptr;
        std::weak_ptr<NetworkVariable> nv;
        quint32 due = 0;
    };

    bool m_open = false;
    bool m_remote = false;
    bool m_openOption = false;
    qint32 m_accessFlags = 0;
    std::shared_ptr<NetworkInterfaceCollection> m_interfaces;
    std::shared_ptr<NetworkInterface> m_activeInterface;
    std::shared_ptr<NetworkCollection> m_networks;
    QHash<QString, std::shared_ptr<Network>> m_networkObjects;
    lns::Channel m_channel;
    QList<Monitor> m_monitors;
    QTimer m_pollTimer;
    bool m_polling = false;
};

} // namespace lns
