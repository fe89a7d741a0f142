/*
 * Runs the object server's lifecycle, its fixed interface list, the Network objects made on demand
 * by name, and the polling of monitored NVs. Open checks the network folder before setting the
 * open flag; Close closes every Network made so far, drops all monitors and stops the poll timer.
 * UpdateMonitor keeps one Monitor entry per NV and starts the 100 ms timer while entries exist;
 * each tick runs RunDuePolls, which reads the due NVs and queues their results as signals.
 */
#include "lns/ObjectServer.h"

#include "platform/Registry.h"
#include "platform/RegularFile.h"
#include "platform/Timing.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

namespace lns {

namespace {
// DsPollInterval 5 means a read every 5 x 100 = 500 ms.
constexpr int kPollStepMs = 100; // unit of DsPollInterval
}

ObjectServer::ObjectServer(QObject *parent)
    : QObject(parent)
{
    // Registering the pointer type lets UpdateInfoPtr travel through queued signal connections.
    qRegisterMetaType<lns::UpdateInfoPtr>();
    // The interface collection has no parent, so its Parent throws NotFound.
    m_interfaces = std::make_shared<NetworkInterfaceCollection>(
        ClassIds::NetworkInterfaces, QStringLiteral("Network interfaces"), nullptr);
    m_interfaces->Append(std::make_shared<NetworkInterface>(QStringLiteral("LON1"), m_interfaces));
    m_networks = std::make_shared<NetworkCollection>(this);
    m_pollTimer.setInterval(kPollStepMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &ObjectServer::RunDuePolls);
}

// Closing here closes the networks and drops monitors before the members holding them are
// destroyed.
ObjectServer::~ObjectServer()
{
    Close();
}

void ObjectServer::Open()
{
    CheckDatabaseFolder();
    // The flag is set only after the folder check passed, so a failing check leaves the server
    // closed.
    m_open = true;
}

void ObjectServer::Close()
{
    // Networks are closed before the monitors go, so no poll runs against a network being closed.
    for (const auto &network : std::as_const(m_networkObjects))
        network->Close();
    m_monitors.clear();
    m_pollTimer.stop();
    m_open = false;
}

void ObjectServer::SetRemote(bool remote)
{
    // Setting the same value while open is allowed; only a change is refused.
    if (m_open && remote != m_remote)
        throw LnsError(Err::NotSupported,
            QStringLiteral("The remote flag can only change while the object server is closed"));
    m_remote = remote;
}

void ObjectServer::SetActiveNetworkInterface(
    const std::shared_ptr<NetworkInterface> &networkInterface)
{
    // A null pointer clears the active interface. The check compares pointers, so another object
    // with the same name is refused.
    if (networkInterface && !m_interfaces->Items().contains(networkInterface))
        throw LnsError(Err::NotFound,
            QStringLiteral("The network interface \"%1\" is not one of this server")
                .arg(networkInterface->Name()));
    m_activeInterface = networkInterface;
}

std::shared_ptr<NetworkCollection> ObjectServer::Networks() const
{
    if (!m_open)
        throw LnsError(Err::NotOpen, QStringLiteral("The object server is not open"));
    return m_networks;
}

QString ObjectServer::DatabaseFolder()
{
    return QDir(LonWorksFolder()).filePath(QStringLiteral("Db"));
}

QString ObjectServer::LonWorksFolder()
{
    try {
        // Registry write failures surface as Err::Database so callers see one error kind.
        return platform::LonWorksPath();
    } catch (const platform::RegistryWriteError &e) {
        throw LnsError(Err::Database, QString::fromStdString(e.what()));
    }
}

void ObjectServer::CheckDatabaseFolder()
{
    // Finding the LonWorks folder makes its subfolders where they are missing.
    const QString folder = DatabaseFolder();
    // QFileInfo follows links, so a link to a folder passes here.
    if (QFileInfo(folder).isDir())
        return;
    // Anything else there would list as a folder without networks, and every command would
    // name a network missing instead of the cause.
    const QByteArray native = QFile::encodeName(folder);
    // lstat looks at the entry itself without following a link, so a link can be described as
    // such.
    struct stat status;
    // lstat failing means the entry could not be examined after the folder lookup tried to make
    // it.
    if (::lstat(native.constData(), &status) != 0)
        throw LnsError(
            Err::Database, QStringLiteral("The network folder %1 cannot be made").arg(folder));
    const auto kindOf = [](mode_t mode) {
        return S_ISREG(mode) ? QStringLiteral("a file") : platform::FileKind(mode);
    };
    QString kind = kindOf(status.st_mode);
    // For a link, stat follows it to name its target, giving messages like "is a symbolic link to
    // a file, not a folder".
    if (S_ISLNK(status.st_mode)) {
        struct stat target;
        kind = ::stat(native.constData(), &target) != 0
            ? QStringLiteral("a symbolic link to nothing")
            : QStringLiteral("a symbolic link to %1").arg(kindOf(target.st_mode));
    }
    throw LnsError(Err::Database,
        QStringLiteral("The network folder %1 is %2, not a folder").arg(folder, kind));
}

std::shared_ptr<Network> ObjectServer::NetworkObject(const QString &name)
{
    // operator[] inserts a null entry for a new name, which is filled at once; later calls return
    // the same Network, stored at Db/<name>.sqlite.
    auto &network = m_networkObjects[name];
    if (!network)
        network = std::make_shared<Network>(this, name,
            QDir(DatabaseFolder()).filePath(name + QStringLiteral(".sqlite")), m_networks);
    return network;
}

void ObjectServer::UpdateMonitor(const std::shared_ptr<NetworkVariable> &nv)
{
    // Entries are matched by the raw NV pointer, while the weak pointer alongside tells whether
    // the NV still exists.
    auto it = std::find_if(
        m_monitors.begin(), m_monitors.end(), [&](const Monitor &m) { return m.key == nv.get(); });
    // Switching monitoring off drops the entry; switching it on or changing its interval sets the
    // first read one full interval from now.
    if (!nv->IsMonitored()) {
        if (it != m_monitors.end())
            m_monitors.erase(it);
    } else {
        const quint32 due = platform::GetTickCount() + quint32(nv->DsPollInterval()) * kPollStepMs;
        if (it != m_monitors.end())
            it->due = due;
        else
            m_monitors.append({ nv.get(), nv, due });
    }
    // The timer runs only while some entry exists.
    if (m_monitors.isEmpty())
        m_pollTimer.stop();
    else if (!m_pollTimer.isActive())
        m_pollTimer.start();
}

int ObjectServer::RunDuePolls()
{
    // A call made while a run is under way, or while the server is closed, reads nothing and
    // returns 0.
    if (m_polling || !m_open)
        return 0;
    m_polling = true;
    int polled = 0;
    const quint32 now = platform::GetTickCount();
    for (qsizetype i = 0; i < m_monitors.size();) {
        const std::shared_ptr<NetworkVariable> nv = m_monitors[i].nv.lock();
        // Entries whose NV is gone, no longer monitored, or whose context holds no database are
        // dropped without advancing i.
        if (!nv || !nv->IsMonitored() || !nv->Ref().ctx->db) {
            m_monitors.removeAt(i);
            continue;
        }
        // The signed difference keeps working across tick counter wraparound: due 0x10 and now
        // 0xFFFFFFF0 give -32, so the entry is not yet due.
        if (qint32(now - m_monitors[i].due) < 0) {
            ++i;
            continue;
        }
        // The next due time counts from this run's now, not from the old due time, so late runs do
        // not bunch up.
        m_monitors[i].due = now + quint32(nv->DsPollInterval()) * kPollStepMs;
        const qint32 tag = nv->DsMonitorTag();
        ++polled;
        try {
            QString format;
            const QString value = nv->Poll(&format);
            auto info = std::make_shared<UpdateInfo>(nv, tag, value, format, now);
            // Queued invocation makes the signal fire later from the event loop, after RunDuePolls
            // has returned.
            QMetaObject::invokeMethod(
                this, [this, tag, value, info] { emit NvUpdate(tag, value, info); },
                Qt::QueuedConnection);
        } catch (const LnsError &e) {
            // The error number is copied out because the exception object ends with the catch
            // block.
            const qint32 number = e.number();
            QMetaObject::invokeMethod(
                this, [this, tag, number] { emit MonitorError(tag, number); },
                Qt::QueuedConnection);
        }
        ++i;
    }
    if (m_monitors.isEmpty())
        m_pollTimer.stop();
    m_polling = false;
    return polled;
}

} // namespace lns
