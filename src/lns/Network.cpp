#include "lns/Network.h"

#include "lns/ObjectServer.h"
#include "lns/ServiceDispatch.h"
#include "lns/XifFile.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lns {

namespace {
constexpr int kNewDeviceState = 4; // configured and online
const QString kDbSuffix = QStringLiteral(".sqlite");
// A network being built: "<name>.sqlite.part-<pid of its creator>", with SQLite's companions.
const QString kPartMark = QStringLiteral(".sqlite.part-");
const char *const kCompanions[] = { "", "-wal", "-shm", "-journal" };
// The lock of a name being checked and taken: ".<case-folded name>.claim".
const QString kClaimSuffix = QStringLiteral(".claim");

// How long a claim that names no process is taken to be still being written: its maker writes
// its process id right after making it.
constexpr qint64 kClaimGrace = 2000;

// Removes the claim `path` when it names no process (empty, or no number where the process id
// belongs), nobody holds its lock, and it was not made a moment ago. Its maker was killed before
// it wrote its process id, or a power cut lost the bytes: Qt's lock takes only a dead holder's
// claim as stale, so this one would keep the name from everybody for good. The lock of the file
// is held while it is checked and removed, as Qt's lock does when it removes a stale one, so no
// holder can take it meanwhile.
void RemoveClaimNamingNobody(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    const auto namesNobody = [&] {
        // A holder keeps the lock from right after it made the file until it lets it go.
        struct stat held, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)
            || ::stat(native.constData(), &named) != 0 || named.st_dev != held.st_dev
            || named.st_ino != held.st_ino)
            return false;
        // A process id in the first line is for Qt's lock to judge.
        char text[64] = {};
        if (::pread(fd, text, sizeof text - 1, 0) < 0)
            return false;
        bool number = false;
        const qint64 pid = QByteArray(text).split('\n').first().trimmed().toLongLong(&number);
        if (number && pid > 0)
            return false;
        // A time ahead of the clock tells no more of a fresh claim than an old one does.
        const qint64 age = QDateTime::currentMSecsSinceEpoch()
            - (qint64(held.st_mtim.tv_sec) * 1000 + held.st_mtim.tv_nsec / 1000000);
        return age > kClaimGrace || age < -kClaimGrace;
    };
    if (namesNobody())
        ::unlink(native.constData());
    ::close(fd);
}

void RemoveDatabaseFiles(const QString &path)
{
    for (const char *suffix : kCompanions)
        QFile::remove(path + QLatin1String(suffix));
}

// The files of networks whose creator was killed: nobody else would ever remove them.
void RemoveDeadCreatorsFiles(const QDir &dir)
{
    for (const QString &file :
        dir.entryList({ QLatin1Char('*') + kPartMark + u'*' }, QDir::Files)) {
        const qsizetype at = file.lastIndexOf(kPartMark) + kPartMark.size();
        qsizetype end = at;
        while (end < file.size() && file[end].isDigit())
            ++end;
        bool ok = false;
        const qint64 pid = file.mid(at, end - at).toLongLong(&ok);
        if (ok && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QFile::remove(dir.filePath(file));
    }
    // A creator killed while it held a name's claim, as once its network was complete, leaves the
    // claim: a dead holder's claim is taken over and let go, which removes it. One killed before
    // it wrote its process id leaves a claim that names nobody.
    for (const QString &file :
        dir.entryList({ QStringLiteral(".*") + kClaimSuffix }, QDir::Files | QDir::Hidden)) {
        // The listing takes a link to a named pipe for a file, and Qt's lock would wait on the
        // pipe for good as it reads the holder. No creator makes anything but a file here: the
        // rest is passed over, and its own name's creator is told what it is.
        if (!NotARegularFile(dir.filePath(file)).isEmpty())
            continue;
        RemoveClaimNamingNobody(dir.filePath(file));
        QLockFile claim(dir.filePath(file));
        claim.setStaleLockTime(0);
        if (claim.tryLock(0))
            claim.unlock();
    }
}

// Names are unique without regard to case, across processes: whoever checks and takes a name
// holds the lock of its case-folded form meanwhile.
class NameClaim
{
public:
    NameClaim(const QDir &dir, const QString &name)
        : m_lock(dir.filePath(u'.' + name.toCaseFolded() + kClaimSuffix))
    {
        m_lock.setStaleLockTime(0); // only a dead holder's lock is stale
        // A claim that names nobody is cleared once it is not being written any more.
        const QDeadlineTimer deadline(30000);
        for (;;) {
            // Qt reads the holder from a lock file that exists: a named pipe there would hold the
            // creation for good, and a folder would pass for a holder that never lets go.
            if (const QString kind = NotARegularFile(m_lock.fileName()); !kind.isEmpty())
                throw LnsError(Err::Database,
                    QStringLiteral(
                        "Cannot claim the network name \"%1\": its lock file %2 is %3, not "
                        "a regular file")
                        .arg(name, m_lock.fileName(), kind));
            RemoveClaimNamingNobody(m_lock.fileName());
            errno = 0;
            if (m_lock.tryLock(int(std::min<qint64>(500, deadline.remainingTime()))))
                return;
            if (m_lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
                break;
        }
        // Only a lock file that exists is another's; one that could not be made or written (a
        // full disk) fails at once, with the system's cause in errno.
        const int error = errno;
        if (m_lock.error() == QLockFile::LockFailedError)
            throw LnsError(Err::Database,
                QStringLiteral("Cannot claim the network name \"%1\": another process holds it")
                    .arg(name));
        const QString cause = error != 0                   ? QString::fromLocal8Bit(strerror(error))
            : m_lock.error() == QLockFile::PermissionError ? QStringLiteral("permission denied")
                                                           : QStringLiteral("unknown error");
        throw LnsError(Err::Database,
            QStringLiteral("Cannot claim the network name \"%1\": its lock file %2 could not be "
                           "written: %3")
                .arg(name, m_lock.fileName(), cause));
    }

private:
    QLockFile m_lock;
};
} // namespace

// ---- AppDeviceCollection ----

AppDeviceCollection::AppDeviceCollection(
    ContextPtr ctx, qint64 systemId, qint64 subsystemId, const std::shared_ptr<Object> &parent)
    : Collection(ClassIds::AppDevices, QStringLiteral("Application devices"), parent)
    , m_ctx(std::move(ctx))
    , m_systemId(systemId)
    , m_subsystemId(subsystemId)
{
}

void AppDeviceCollection::Load()
{
    for (const QVariantList &r : m_ctx->Db().Rows(
             QStringLiteral("SELECT id, name FROM devices WHERE subsystem_id=? ORDER BY id"),
             { m_subsystemId }))
        m_items << std::make_shared<AppDevice>(
            std::make_shared<DeviceRef>(DeviceRef { m_ctx, r[0].toInt(), r[1].toString() }),
            Self());
}

AppDeviceCollection::Ptr AppDeviceCollection::Add(const QString &name, const QString &xifPath)
{
    detail::CheckObjectName(name, QStringLiteral("device"));
    NetworkDb &db = m_ctx->Db();
    for (const Ptr &d : m_items)
        if (d->Name() == name)
            throw LnsError(
                Err::AlreadyExists, QStringLiteral("A device \"%1\" exists already").arg(name));
    const XifFile xif = XifFile::Load(xifPath);

    qint32 handle = 0;
    db.Write([&] {
        const qint64 templateId
            = detail::EnsureTemplate(db, m_systemId, xif, QFileInfo(xifPath).completeBaseName());
        handle = db.Exec(QStringLiteral(
                             "INSERT INTO devices(subsystem_id, template_id, name, program_id, "
                             "state) VALUES(?, ?, ?, ?, ?)"),
                       { m_subsystemId, templateId, name, xif.programId, kNewDeviceState })
                     .lastInsertId()
                     .toInt();
        for (const XifObject &o : xif.objects)
            db.Exec(QStringLiteral(
                        "INSERT INTO objects(device_id, idx, type, name) VALUES(?, ?, ?, ?)"),
                { handle, o.index, o.lonMarkType, o.programmaticName });
        for (const XifNv &v : xif.nvs)
            db.Exec(QStringLiteral(
                        "INSERT INTO nvs(device_id, idx, name, length, object_idx, member_idx, "
                        "input, snvt, initial, value) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                { handle, v.index, v.programmaticName, v.byteLength, v.objectIndex, v.memberIndex,
                    v.input ? 1 : 0, v.snvtIndex, v.initialValue, v.initialValue });
        for (const XifCp &c : xif.cps)
            db.Exec(QStringLiteral(
                        "INSERT INTO cps(device_id, owner_kind, owner_idx, name, type_index, "
                        "dimension, element_length, flags, value, db_value, default_value) "
                        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                { handle, int(c.owner), c.ownerIndex, c.name, c.typeIndex, c.dimension,
                    c.elementLength, c.flags, c.defaultValue, c.defaultValue, c.defaultValue });
    });
    auto device = std::make_shared<AppDevice>(
        std::make_shared<DeviceRef>(DeviceRef { m_ctx, handle, name }), Self());
    m_items << device;
    return device;
}

void AppDeviceCollection::Remove(int position)
{
    Remove(Item(position));
}

void AppDeviceCollection::Remove(const QString &name)
{
    Remove(Item(name));
}

void AppDeviceCollection::Remove(const Ptr &device)
{
    NetworkDb &db = m_ctx->Db();
    const qint32 handle = device->Handle();
    db.Write([&] {
        db.Exec(QStringLiteral("DELETE FROM extensions WHERE owner=? OR owner LIKE ?"),
            { QStringLiteral("device:%1").arg(handle), QStringLiteral("object:%1:%").arg(handle) });
        db.Exec(QStringLiteral("DELETE FROM devices WHERE id=?"), { handle });
        ForgetServiceRequests(db, handle);
    });
    m_items.removeAll(device);
}

// ---- Subsystems ----

SubsystemCollection::SubsystemCollection(ContextPtr ctx, qint64 systemId, qint64 parentId,
    QString path, const std::shared_ptr<Object> &parent)
    : Collection(ClassIds::Subsystems, QStringLiteral("Subsystems"), parent)
    , m_ctx(std::move(ctx))
    , m_systemId(systemId)
    , m_parentId(parentId)
    , m_path(std::move(path))
{
}

void SubsystemCollection::Load()
{
    for (const QVariantList &r : m_ctx->Db().Rows(
             QStringLiteral(
                 "SELECT id, name FROM subsystems WHERE system_id=? AND IFNULL(parent_id, 0)=? "
                 "ORDER BY id"),
             { m_systemId, m_parentId }))
        m_items << std::make_shared<Subsystem>(m_ctx, m_systemId, r[0].toLongLong(),
            r[1].toString(), m_path + QLatin1Char('.') + r[1].toString(), Self());
}

SubsystemCollection::Ptr SubsystemCollection::Add(const QString &name)
{
    detail::CheckObjectName(name, QStringLiteral("subsystem"));
    NetworkDb &db = m_ctx->Db();
    for (const Ptr &s : m_items)
        if (s->Name() == name)
            throw LnsError(
                Err::AlreadyExists, QStringLiteral("A subsystem \"%1\" exists already").arg(name));
    qint64 id = 0;
    db.Write([&] {
        id = db.Exec(QStringLiteral(
                         "INSERT INTO subsystems(system_id, parent_id, name) VALUES(?, ?, ?)"),
                   { m_systemId, m_parentId ? QVariant(m_parentId) : QVariant(), name })
                 .lastInsertId()
                 .toLongLong();
    });
    auto subsystem = std::make_shared<Subsystem>(
        m_ctx, m_systemId, id, name, m_path + QLatin1Char('.') + name, Self());
    m_items << subsystem;
    return subsystem;
}

Subsystem::Subsystem(ContextPtr ctx, qint64 systemId, qint64 id, QString name, QString path,
    const std::shared_ptr<Object> &parent)
    : Object(parent)
    , m_ctx(std::move(ctx))
    , m_systemId(systemId)
    , m_id(id)
    , m_name(std::move(name))
    , m_path(std::move(path))
{
}

std::shared_ptr<AppDeviceCollection> Subsystem::AppDevices() const
{
    m_ctx->Db();
    if (!m_devices) {
        auto devices = std::make_shared<AppDeviceCollection>(m_ctx, m_systemId, m_id, Self());
        devices->Load();
        m_devices = devices;
    }
    return m_devices;
}

std::shared_ptr<SubsystemCollection> Subsystem::Subsystems() const
{
    m_ctx->Db();
    if (!m_subsystems) {
        auto subsystems
            = std::make_shared<SubsystemCollection>(m_ctx, m_systemId, m_id, m_path, Self());
        subsystems->Load();
        m_subsystems = subsystems;
    }
    return m_subsystems;
}

std::shared_ptr<Collection<AppDevice>> Subsystem::RouterDevices() const
{
    return std::make_shared<ListCollection<AppDevice>>(
        ClassIds::Routers, QStringLiteral("Routers"), Self(), true);
}

// ---- System ----

System::System(ContextPtr ctx, qint64 id, QString name, const std::shared_ptr<Object> &parent)
    : Object(parent)
    , m_ctx(std::move(ctx))
    , m_id(id)
    , m_name(std::move(name))
{
}

void System::Open()
{
    m_ctx->Db();
    m_open = true;
}

std::shared_ptr<SubsystemCollection> System::Subsystems() const
{
    m_ctx->Db();
    if (!m_subsystems) {
        auto subsystems = std::make_shared<SubsystemCollection>(m_ctx, m_id, 0, m_name, Self());
        subsystems->Load();
        m_subsystems = subsystems;
    }
    return m_subsystems;
}

std::shared_ptr<ExtensionCollection> System::Extensions() const
{
    return std::make_shared<ExtensionCollection>(
        m_ctx, QStringLiteral("system:%1").arg(m_id), Self());
}

std::shared_ptr<TemplateLibrary> System::TemplateLibrary() const
{
    return std::make_shared<lns::TemplateLibrary>(m_ctx, m_id, Self());
}

std::shared_ptr<ComponentAppCollection> System::componentApps() const
{
    return std::make_shared<ComponentAppCollection>(
        m_ctx, QStringLiteral("system:%1").arg(m_id), Self());
}

QString System::ImportFolder() const
{
    return QDir(ObjectServer::LonWorksFolder()).filePath(QStringLiteral("Import"));
}

// ---- Transaction ----

Transaction::Transaction(const System &system)
    : m_ctx(system.m_ctx)
    , m_db(&m_ctx->Db())
{
    m_db->Begin();
}

Transaction::~Transaction()
{
    // A closed network has dropped the transaction with its connection already.
    if (!m_done && m_ctx->db.get() == m_db)
        m_db->Rollback();
}

void Transaction::Commit()
{
    if (m_done)
        return;
    if (m_ctx->db.get() != m_db)
        throw LnsError(Err::NotOpen,
            QStringLiteral("The network \"%1\" was closed before its changes were saved")
                .arg(m_ctx->networkName));
    m_done = true;
    m_db->Commit();
}

// ---- Network ----

Network::Network(
    ObjectServer *server, QString name, QString path, const std::shared_ptr<Object> &parent)
    : Object(parent)
    , m_server(server)
    , m_name(std::move(name))
    , m_path(std::move(path))
{
}

void Network::Open()
{
    if (m_ctx)
        return;
    if (!m_server || !m_server->IsOpen())
        throw LnsError(Err::NotOpen, QStringLiteral("The object server is not open"));
    auto ctx = std::make_shared<NetworkContext>();
    ctx->server = m_server;
    ctx->networkName = m_name;
    ctx->db = std::make_unique<NetworkDb>(m_path, false);

    auto systems = std::make_shared<ListCollection<System>>(
        ClassIds::Systems, QStringLiteral("Systems"), Self());
    for (const QVariantList &r :
        ctx->db->Rows(QStringLiteral("SELECT id, name FROM systems ORDER BY id")))
        systems->Append(std::make_shared<System>(ctx, r[0].toLongLong(), r[1].toString(), systems));
    m_ctx = ctx;
    m_systems = systems;

    // Devices with saved monitoring start polling again.
    QSet<qint32> monitored;
    for (const QVariantList &r : ctx->db->Rows(QStringLiteral(
             "SELECT DISTINCT device_id FROM nvs WHERE ds_pause=0 AND ds_poll_interval>0")))
        monitored.insert(r[0].toInt());
    if (monitored.isEmpty())
        return;
    std::function<void(const std::shared_ptr<SubsystemCollection> &)> visit
        = [&](const std::shared_ptr<SubsystemCollection> &subsystems) {
              for (const auto &s : *subsystems) {
                  for (const auto &d : *s->AppDevices())
                      if (monitored.contains(d->Handle()))
                          d->Interface();
                  visit(s->Subsystems());
              }
          };
    for (const auto &system : *systems)
        visit(system->Subsystems());
}

void Network::Close()
{
    if (!m_ctx)
        return;
    m_ctx->db.reset();
    m_ctx.reset();
    m_systems.reset();
}

std::shared_ptr<Collection<System>> Network::Systems() const
{
    if (!m_ctx)
        throw LnsError(Err::NotOpen, QStringLiteral("The network \"%1\" is not open").arg(m_name));
    return m_systems;
}

// ---- NetworkCollection ----

NetworkCollection::NetworkCollection(ObjectServer *server)
    : Collection(ClassIds::Networks, QStringLiteral("Networks"), nullptr)
    , m_server(server)
{
}

ObjectServer &NetworkCollection::Server() const
{
    if (!m_server || !m_server->IsOpen())
        throw LnsError(Err::NotOpen, QStringLiteral("The object server is not open"));
    return *m_server;
}

NetworkCollection::Ptr NetworkCollection::Item(const QString &name) const
{
    for (const Ptr &network : Items())
        if (network->Name().compare(name, Qt::CaseInsensitive) == 0)
            return network;
    throw LnsError(Err::NotFound, QStringLiteral("Networks: no network named \"%1\"").arg(name));
}

QList<NetworkCollection::Ptr> NetworkCollection::Items() const
{
    ObjectServer &server = Server();
    QList<Ptr> items;
    const QDir dir(ObjectServer::DatabaseFolder());
    RemoveDeadCreatorsFiles(dir);
    const QStringList files = dir.entryList(
        { QLatin1Char('*') + kDbSuffix }, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &file : files)
        items << server.NetworkObject(file.chopped(kDbSuffix.size()));
    return items;
}

void NetworkCollection::CheckName(const QString &name)
{
    QString why;
    if (name.isEmpty())
        why = QStringLiteral("it is empty");
    else if (name.size() > 200)
        why = QStringLiteral("it is longer than 200 characters");
    else if (name.trimmed() != name)
        why = QStringLiteral("it starts or ends with a blank");
    else if (name.startsWith(QLatin1Char('.')))
        why = QStringLiteral("it starts with a dot");
    else if (name.contains(QLatin1String("..")))
        why = QStringLiteral("it holds \"..\"");
    else if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        why = QStringLiteral("it holds a path separator");
    else
        for (QChar c : name)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                why = QStringLiteral("it holds a control character");
    if (!why.isEmpty())
        throw LnsError(
            Err::InvalidName, QStringLiteral("\"%1\" cannot be a network name: %2").arg(name, why));
}

void NetworkCollection::CheckNew(const QString &name) const
{
    CheckName(name);
    for (const Ptr &n : Items())
        if (n->Name().compare(name, Qt::CaseInsensitive) == 0)
            throw LnsError(Err::AlreadyExists,
                QStringLiteral("A network \"%1\" exists already").arg(n->Name()));
}

NetworkCollection::Ptr NetworkCollection::Add(const QString &name)
{
    ObjectServer &server = Server();
    CheckName(name);
    const QDir dir(ObjectServer::DatabaseFolder());
    {
        const NameClaim claim(dir, name);
        CheckNew(name);
        NetworkDb(dir.filePath(name + kDbSuffix), true, name);
    }
    return server.NetworkObject(name);
}

NetworkCollection::Ptr NetworkCollection::AddWhole(
    const QString &name, const std::function<void(Network &)> &fill)
{
    ObjectServer &server = Server();
    CheckNew(name); // before the work; checked again when the name is taken
    const QDir dir(ObjectServer::DatabaseFolder());
    const QString final = dir.filePath(name + kDbSuffix);
    // Not "*.sqlite": nobody lists it as a network while it is built.
    const QString staging = final + kPartMark.mid(kDbSuffix.size())
        + QString::number(QCoreApplication::applicationPid());
    RemoveDatabaseFiles(staging);
    NetworkDb(staging, true, name);
    try {
        const auto network = std::make_shared<Network>(&server, name, staging, Self());
        network->Open();
        try {
            fill(*network);
        } catch (...) {
            network->Close();
            throw;
        }
        network->Close();
        // Another process may have made the name meanwhile, in any letter case: the first to
        // take it under the claim wins. link() never replaces a file.
        const NameClaim claim(dir, name);
        CheckNew(name);
        if (::link(QFile::encodeName(staging).constData(), QFile::encodeName(final).constData())
            != 0)
            throw LnsError(errno == EEXIST ? Err::AlreadyExists : Err::Database,
                QStringLiteral("Cannot create the network database %1: %2")
                    .arg(final, QString::fromLocal8Bit(strerror(errno))));
    } catch (...) {
        RemoveDatabaseFiles(staging);
        throw;
    }
    RemoveDatabaseFiles(staging);
    return server.NetworkObject(name);
}

} // namespace lns
