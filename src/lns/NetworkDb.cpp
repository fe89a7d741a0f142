#include "lns/NetworkDb.h"

#include "lns/LnsError.h"
#include "lns/LnsLog.h"
#include "lns/SqliteLibrary.h"
#include "platform/RegularFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace lns {

using platform::FileKind;

namespace {

// The schema's version, in PRAGMA user_version. Version 1 kept its number in meta('schema') and
// left the simulated device's tables to its responders, which made them when first used.
// Version 2 numbered the log of service requests across all devices and kept every row.
constexpr int kSchema = 3;
constexpr int kNewPageSize = 1024;

const char *const kTables[] = {
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE systems(id INTEGER PRIMARY KEY, name TEXT NOT NULL)",
    "CREATE TABLE subsystems(id INTEGER PRIMARY KEY, system_id INTEGER NOT NULL REFERENCES "
    "systems(id), parent_id INTEGER REFERENCES subsystems(id), name TEXT NOT NULL)",
    "CREATE TABLE templates(id INTEGER PRIMARY KEY, system_id INTEGER NOT NULL REFERENCES "
    "systems(id), name TEXT NOT NULL, program_id TEXT NOT NULL DEFAULT '', "
    "UNIQUE(system_id, name))",
    "CREATE TABLE template_objects(template_id INTEGER NOT NULL REFERENCES templates(id) ON "
    "DELETE CASCADE, idx INTEGER NOT NULL, type INTEGER NOT NULL, name TEXT NOT NULL, "
    "PRIMARY KEY(template_id, idx))",
    // Handles are never reused, so a removed device's handle never names another one.
    "CREATE TABLE devices(id INTEGER PRIMARY KEY AUTOINCREMENT, subsystem_id INTEGER NOT NULL "
    "REFERENCES "
    "subsystems(id), template_id INTEGER REFERENCES templates(id), name TEXT NOT NULL, "
    "program_id TEXT NOT NULL, state INTEGER NOT NULL, UNIQUE(subsystem_id, name))",
    "CREATE TABLE objects(device_id INTEGER NOT NULL REFERENCES devices(id) ON DELETE CASCADE, "
    "idx INTEGER NOT NULL, type INTEGER NOT NULL, name TEXT NOT NULL, disabled INTEGER NOT NULL "
    "DEFAULT 0, PRIMARY KEY(device_id, idx))",
    "CREATE TABLE nvs(device_id INTEGER NOT NULL REFERENCES devices(id) ON DELETE CASCADE, "
    "idx INTEGER NOT NULL, name TEXT NOT NULL, length INTEGER NOT NULL, object_idx INTEGER NOT "
    "NULL, member_idx INTEGER NOT NULL, input INTEGER NOT NULL, snvt INTEGER NOT NULL, initial "
    "BLOB NOT NULL, value BLOB NOT NULL, ds_poll_interval INTEGER NOT NULL DEFAULT 0, "
    "ds_format_type TEXT NOT NULL DEFAULT '', ds_monitor_tag INTEGER NOT NULL DEFAULT 0, "
    "ds_pause INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(device_id, idx))",
    "CREATE TABLE cps(id INTEGER PRIMARY KEY, device_id INTEGER NOT NULL REFERENCES devices(id) "
    "ON DELETE CASCADE, owner_kind INTEGER NOT NULL, owner_idx INTEGER NOT NULL, name TEXT NOT "
    "NULL, type_index INTEGER NOT NULL, dimension INTEGER NOT NULL, element_length INTEGER NOT "
    "NULL, flags INTEGER NOT NULL, value BLOB NOT NULL, db_value BLOB NOT NULL, default_value "
    "BLOB NOT NULL)",
    "CREATE INDEX cps_owner ON cps(device_id, owner_kind, owner_idx)",
    "CREATE TABLE extensions(id INTEGER PRIMARY KEY, owner TEXT NOT NULL, key TEXT NOT NULL, "
    "value1 TEXT NOT NULL DEFAULT '', value2 TEXT NOT NULL DEFAULT '', value3 TEXT NOT NULL "
    "DEFAULT '', UNIQUE(owner, key))",
    "CREATE TABLE component_apps(id INTEGER PRIMARY KEY, owner TEXT NOT NULL, name TEXT NOT "
    "NULL, prog_id TEXT NOT NULL, object_class INTEGER NOT NULL, command INTEGER NOT NULL "
    "DEFAULT 0, device_type TEXT NOT NULL DEFAULT '', version TEXT NOT NULL DEFAULT '', "
    "manufacturer_id TEXT NOT NULL DEFAULT '', is_default INTEGER NOT NULL DEFAULT 0, "
    "UNIQUE(owner, name))",
    // Every network has its system from the start.
    "INSERT INTO systems(name) VALUES('System')",
};

const char *const kServiceRequests
    = "CREATE TABLE IF NOT EXISTS service_requests(id INTEGER PRIMARY KEY, device_id INTEGER, "
      "protocol TEXT, request BLOB)";

// The simulated device's state: the automata, the SMI lines and motors, the log of the service
// requests. A database of version 1 may hold some of them already, as its responders made them.
const char *const kDeviceTables[] = {
    "CREATE TABLE IF NOT EXISTS automaton_state(device_id INTEGER, controller INTEGER, state "
    "INTEGER, timer INTEGER, inputs BLOB, PRIMARY KEY(device_id, controller))",
    "CREATE TABLE IF NOT EXISTS smi_motors(device_id INTEGER, motor_id INTEGER, manufacturer "
    "INTEGER, line INTEGER, address INTEGER, position INTEGER, ends_set INTEGER)",
    "CREATE TABLE IF NOT EXISTS smi_bus(device_id INTEGER PRIMARY KEY, lines INTEGER, silent "
    "INTEGER, wrong_byte INTEGER, stale INTEGER, refuse INTEGER, last_reply BLOB)",
    kServiceRequests,
};

// The table a statement of the schema makes; empty for other statements.
QString TableName(const char *sql)
{
    static const QRegularExpression create(
        QStringLiteral("^CREATE TABLE (?:IF NOT EXISTS )?(\\w+)\\("));
    return create.match(QLatin1String(sql)).captured(1);
}

std::atomic<int> g_connections { 0 };
std::atomic<qint64> g_commits { 0 };
std::atomic<qint64> g_lastCommit { -1 }; // the fault hook's end; -1: none

// Makes the companion file `path` of the database `database` as a new empty file, with the
// database's permissions as SQLite gives them; false when it exists already or cannot be made.
bool MakeEmptyCompanion(const QString &path, const QString &database)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file.setPermissions(QFileInfo(database).permissions());
    return true;
}

// The refusal of the network database `database` for `path`, the file itself or one beside it,
// which is `kind` where a regular file belongs.
LnsError NotAFile(const QString &database, const QString &path, const QString &kind)
{
    const QString what
        = path == database ? QStringLiteral("the file") : QStringLiteral("%1 beside it").arg(path);
    return LnsError(Err::Database,
        QStringLiteral("Network database %1 cannot be opened: %2 is %3, not a regular file")
            .arg(database, what, kind));
}

// Opens the file `path` beside the database `database` for reading without waiting: opening a
// named pipe for reading waits for a writer, and one put where a companion belongs would hold the
// process for good. False when there is none; what is not a regular file is refused.
bool OpenBeside(QFile &file, const QString &path, const QString &database)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    struct stat status;
    if (fd < 0) {
        // O_NOFOLLOW refuses a symbolic link, and a socket cannot be opened at all.
        if (errno != ENOENT && ::lstat(QFile::encodeName(path).constData(), &status) == 0
            && !S_ISREG(status.st_mode))
            throw NotAFile(database, path, FileKind(status.st_mode));
        return false;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const mode_t mode = status.st_mode;
        ::close(fd);
        throw NotAFile(database, path, FileKind(mode));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

// SQLite opens the journal, WAL and shared memory file beside a database, and opening a named
// pipe waits for its other end: what lies there must be a regular file, or nothing. A symbolic
// link is refused too, since SQLite would write through it to another file. The database itself
// may be a link; SQLite keeps the companions beside the file it leads to, and both places are
// checked. What another program puts there after the check is not covered: SQLite opens a
// `-journal` it finds (its hot journal check) without our care, and would wait on a pipe made in
// between.
void CheckBeside(const QString &database)
{
    struct stat status;
    const QByteArray native = QFile::encodeName(database);
    if (::stat(native.constData(), &status) == 0 && !S_ISREG(status.st_mode))
        throw NotAFile(database, database, FileKind(status.st_mode));
    QStringList bases { database };
    const QString target = QFileInfo(database).canonicalFilePath();
    if (!target.isEmpty() && target != QFileInfo(database).absoluteFilePath())
        bases << target;
    for (const QString &base : std::as_const(bases))
        for (const char *suffix : { "-wal", "-shm", "-journal" }) {
            const QString path = base + QLatin1String(suffix);
            if (::lstat(QFile::encodeName(path).constData(), &status) == 0
                && !S_ISREG(status.st_mode))
                throw NotAFile(database, path, FileKind(status.st_mode));
        }
}

// How long a statement waits for a lock another connection holds.
constexpr int kBusyTime = 5000;
// How long the first look at a file left to be recovered tries again while the WAL and shared
// memory file of processes sharing the network come and go.
constexpr int kLookTime = 5000;

QByteArray EncodedPath(const QString &path)
{
    return QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/");
}

// A WAL as SQLite's recovery reads it: its size, its header, and whether a valid frame ends a
// transaction, which the database file beside it may not hold yet.
struct WalLook
{
    qint64 size = 0; // 0 also when there is none
    QByteArray header;
    bool committed = false;
};

// Adds `data` to the running checksum of a WAL, in 32-bit words of the byte order its magic names.
void AddWalChecksum(bool bigEndian, const uchar *data, qsizetype size, quint32 sum[2])
{
    for (qsizetype i = 0; i + 8 <= size; i += 8) {
        sum[0] += (bigEndian ? qFromBigEndian<quint32>(data + i)
                             : qFromLittleEndian<quint32>(data + i))
            + sum[1];
        sum[1] += (bigEndian ? qFromBigEndian<quint32>(data + i + 4)
                             : qFromLittleEndian<quint32>(data + i + 4))
            + sum[0];
    }
}

// The WAL at `path` beside the database `database`; with `frames` its frames are read up to the
// first that commits, as SQLite validates them (the header's magic, version, page size and
// checksum; each frame's salt and running checksum).
WalLook ReadWal(const QString &path, const QString &database, bool frames)
{
    WalLook look;
    QFile file;
    if (!OpenBeside(file, path, database))
        return look;
    look.size = file.size();
    look.header = file.read(32);
    if (!frames || look.header.size() < 32)
        return look;
    const auto *header = reinterpret_cast<const uchar *>(look.header.constData());
    const quint32 magic = qFromBigEndian<quint32>(header);
    const quint32 pageSize = qFromBigEndian<quint32>(header + 8);
    if ((magic & ~1u) != 0x377f0682 || qFromBigEndian<quint32>(header + 4) != 3007000
        || pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return look;
    const bool bigEndian = magic & 1;
    quint32 sum[2] = { 0, 0 };
    AddWalChecksum(bigEndian, header, 24, sum);
    if (sum[0] != qFromBigEndian<quint32>(header + 24)
        || sum[1] != qFromBigEndian<quint32>(header + 28))
        return look;
    QByteArray buffer(24 + qsizetype(pageSize), Qt::Uninitialized);
    const auto *frame = reinterpret_cast<const uchar *>(buffer.data());
    while (file.read(buffer.data(), buffer.size()) == buffer.size()) {
        if (qFromBigEndian<quint32>(frame) == 0 || std::memcmp(frame + 8, header + 16, 8) != 0)
            break;
        AddWalChecksum(bigEndian, frame, 8, sum);
        AddWalChecksum(bigEndian, frame + 24, pageSize, sum);
        if (sum[0] != qFromBigEndian<quint32>(frame + 16)
            || sum[1] != qFromBigEndian<quint32>(frame + 20))
            break;
        // The database's size in pages after a commit; 0 in the other frames of a transaction.
        if (qFromBigEndian<quint32>(frame + 4) != 0) {
            look.committed = true;
            break;
        }
    }
    return look;
}

// A rollback journal SQLite would play back into the database `path`: one not empty, whose header
// is not zeroed, beside a file that is not empty.
bool HotJournal(const QString &path)
{
    QFile journal;
    char first = 0;
    return QFileInfo(path).size() > 0
        && OpenBeside(journal, path + QStringLiteral("-journal"), path) && journal.getChar(&first)
        && first != 0;
}

// Binds as the query layer does: a null text or byte array is NULL.
int BindValue(sqlite3_stmt *statement, int index, const QVariant &value)
{
    const int type = value.metaType().id();
    if (value.isNull() || (type == QMetaType::QByteArray && value.toByteArray().isNull())
        || (type == QMetaType::QString && value.toString().isNull()))
        return sqlite3_bind_null(statement, index);
    switch (type) {
    // The bytes stay in `value`, which outlives the statement's step: no copy of them is made.
    case QMetaType::QByteArray: {
        const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
        return sqlite3_bind_blob(
            statement, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
    }
    // The common integers read in place: QVariant's conversion costs more than the bind.
    case QMetaType::Int:
        return sqlite3_bind_int64(statement, index, *static_cast<const int *>(value.constData()));
    case QMetaType::LongLong:
        return sqlite3_bind_int64(
            statement, index, *static_cast<const qlonglong *>(value.constData()));
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    default: {
        const QString text = value.toString();
        return sqlite3_bind_text16(
            statement, index, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    }
}

// A column as the query layer gives it: integers as qint64, NULL as a null text.
QVariant ColumnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(statement, column);
        return QVariant(
            QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default: {
        const void *text = sqlite3_column_text16(statement, column);
        return QVariant(QString(static_cast<const QChar *>(text),
            sqlite3_column_bytes16(statement, column) / int(sizeof(QChar))));
    }
    }
}

} // namespace

QString NotARegularFile(const QString &path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return {};
    return FileKind(status.st_mode);
}

NetworkDb::NetworkDb(const QString &path, bool create, const QString &networkName)
    : m_serial(++g_connections)
    , m_connection(QStringLiteral("lns-network-%1").arg(m_serial))
    , m_path(path)
{
    // Before the name is claimed: a library that cannot serve leaves no file behind.
    CheckSqliteLibrary();
    if (create) {
        // Claim the name first so that two processes cannot both create the network.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw LnsError(file.exists() ? Err::AlreadyExists : Err::Database,
                QStringLiteral("Cannot create the network database %1: %2")
                    .arg(path, file.errorString()));
    } else if (!QFile::exists(path)) {
        throw LnsError(
            Err::NotFound, QStringLiteral("The network database %1 is missing").arg(path));
    }
    try {
        CheckBeside(path);
    } catch (...) {
        if (create)
            QFile::remove(path);
        throw;
    }

    // An existing file is only read until it is known to be a network database of a version
    // this one reads: a file it refuses keeps every byte, its journal or WAL too.
    int schema = create ? 0 : FirstLook();

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTime));
    try {
        if (!db.open())
            Fail(QStringLiteral("open"), db.lastError().text(),
                db.lastError().nativeErrorCode().toInt());
        const QVariant handle = db.driver()->handle();
        if (qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_handle = *static_cast<sqlite3 *const *>(handle.constData());
        if (!m_handle)
            Fail(QStringLiteral("open"), QStringLiteral("no SQLite connection"));
        // What the first look read may lack what SQLite recovered on opening.
        if (!create) {
            schema = StoredSchema(m_handle);
            CheckSchema(schema);
        }
        // Small pages for a new file: an exchange of the simulated device changes a few short
        // rows on four pages, and each commit copies and checksums whole pages into the WAL. An
        // existing file keeps its own page size.
        if (create)
            Value(QStringLiteral("PRAGMA page_size=%1").arg(kNewPageSize));
        Value(QStringLiteral("PRAGMA journal_mode=WAL"));
        // NORMAL keeps every commit across a crash of the process; only power loss may cost the
        // last transactions.
        Value(QStringLiteral("PRAGMA synchronous=NORMAL"));
        Value(QStringLiteral("PRAGMA foreign_keys=ON"));
        if (create) {
            m_name = networkName;
            Write([&] {
                for (const char *sql : kTables)
                    Exec(QString::fromLatin1(sql));
                Exec(QStringLiteral("INSERT INTO meta(key, value) VALUES('name', ?)"),
                    { networkName });
                Migrate(1);
            });
        } else {
            // Under the write lock the version is asked again: another process may have
            // migrated the database meanwhile.
            if (schema < kSchema)
                Write([&] { Migrate(StoredSchema(m_handle)); });
            m_name = Value(QStringLiteral("SELECT value FROM meta WHERE key='name'")).toString();
        }
    } catch (...) {
        Release();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        if (create)
            QFile::remove(path);
        throw;
    }
}

NetworkDb::~NetworkDb()
{
    Release();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

int NetworkDb::StoredSchema(sqlite3 *handle) const
{
    // The first column of the first row, or nothing.
    const auto value = [&](const char *sql) -> std::optional<qint64> {
        sqlite3_stmt *statement = nullptr;
        int result = sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr);
        if (result == SQLITE_OK)
            result = sqlite3_step(statement);
        std::optional<qint64> value;
        if (result == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        if (result != SQLITE_ROW && result != SQLITE_DONE) {
            const QString error = QString::fromUtf8(sqlite3_errmsg(handle));
            const int extended = sqlite3_extended_errcode(handle);
            sqlite3_finalize(statement);
            Fail(QString::fromLatin1(sql), error, extended);
        }
        sqlite3_finalize(statement);
        return value;
    };
    int version
        = int(std::clamp<qint64>(value("PRAGMA user_version").value_or(0), INT_MIN, INT_MAX));
    if (version == 0 && value("SELECT 1 FROM sqlite_master WHERE type='table' AND name='meta'"))
        version = value("SELECT value FROM meta WHERE key='schema'").value_or(0) == 1 ? 1 : 0;
    // A later version is refused as such. An earlier one or this one is known by its tables,
    // which every version held from its start: another program's file may carry any number.
    if (version < 1 || version > kSchema)
        return version;
    QStringList tables;
    for (const char *sql : kTables)
        tables << TableName(sql);
    if (version >= 2)
        for (const char *sql : kDeviceTables)
            tables << TableName(sql);
    tables.removeAll(QString());
    const QByteArray held = "SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN ('"
        + tables.join(QStringLiteral("','")).toLatin1() + "')";
    return value(held.constData()).value_or(0) == tables.size() ? version : 0;
}

void NetworkDb::CheckSchema(int schema) const
{
    if (schema > kSchema)
        throw LnsError(Err::Database,
            QStringLiteral("%1 was made by a later version (schema %2, this one reads up to %3)")
                .arg(m_path)
                .arg(schema)
                .arg(kSchema));
    if (schema < 1)
        throw LnsError(Err::Database,
            QStringLiteral("%1 is not a network database of this version").arg(m_path));
}

int NetworkDb::FileSchema() const
{
    // Immutable: no lock taken, no journal, WAL or shared memory file read or made.
    const QByteArray uri = "file:" + EncodedPath(m_path) + "?mode=ro&immutable=1";
    sqlite3 *look = nullptr;
    const int result
        = sqlite3_open_v2(uri.constData(), &look, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    try {
        if (result != SQLITE_OK)
            Fail(QStringLiteral("open"),
                look ? QString::fromUtf8(sqlite3_errmsg(look))
                     : QString::fromUtf8(sqlite3_errstr(result)),
                result);
        sqlite3_extended_result_codes(look, 1);
        const int schema = StoredSchema(look);
        sqlite3_close_v2(look);
        return schema;
    } catch (...) {
        sqlite3_close_v2(look);
        throw;
    }
}

int NetworkDb::FirstLook() const
{
    // A writer that ended without finishing leaves a rollback journal or a WAL that a connection
    // able to write brings into the file at its first read, deleting them. Without them there is
    // nothing to recover, and the connection itself may look.
    const QString wal = m_path + QStringLiteral("-wal");
    const QString shm = m_path + QStringLiteral("-shm");
    const QByteArray uri = "file:" + EncodedPath(m_path) + "?mode=ro&readonly_shm=1";
    // The WAL and shared memory file of a network in use come and go with the processes that use
    // it: the last to close removes them, possibly while this one looks, and the next to open
    // makes them again. A look that met them changing is tried again from the start, for a few
    // seconds: a file that cannot be read by then is refused with its cause.
    const QDeadlineTimer deadline(kLookTime);
    bool made = false;
    for (int attempt = 1;; ++attempt) {
        const auto again = [&] {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(std::min(attempt, 50));
            return true;
        };
        const WalLook before = ReadWal(wal, m_path, false);
        const bool journal = QFileInfo(m_path + QStringLiteral("-journal")).size() > 0;
        if (!journal && before.size == 0)
            return -1;
        // Network databases never use a rollback journal: one left to recover is another's.
        if (journal && HotJournal(m_path))
            throw LnsError(Err::Database,
                QStringLiteral("%1 is not a network database of this version: a writer that did "
                               "not finish left its rollback journal")
                    .arg(m_path));
        // A file that holds the tables of a version this one reads is ours whatever a writer left
        // beside it, and SQLite's own opening recovers that.
        int schema = 0;
        std::optional<LnsError> failure;
        try {
            schema = FileSchema();
        } catch (const LnsError &e) {
            failure = e;
        }
        if (!failure && schema >= 1 && schema <= kSchema)
            return schema;
        // Without a transaction committed in the WAL the file holds the whole database: what it
        // says stands, unless a checkpoint wrote it while it was read, which only a WAL that
        // changed meanwhile may have done. An empty file holds nothing the WAL could belong to.
        const WalLook after = ReadWal(wal, m_path, true);
        if (!after.committed || QFileInfo(m_path).size() == 0) {
            if ((after.size != before.size || after.header != before.header) && again())
                continue;
            if (failure)
                throw *failure;
            CheckSchema(schema);
            return schema;
        }
        // The WAL holds transactions the file does not: it is read as it is, without writing to
        // a shared memory file (an existing one may be another's, in use). Without one the look
        // gets an empty one made here, which goes again only when the file is refused (nobody of
        // ours uses a file that is not a network database).
        made = MakeEmptyCompanion(shm, m_path) || made;
        const auto refuse = [&](sqlite3 *look) {
            sqlite3_close_v2(look);
            if (made)
                QFile::remove(shm);
        };
        sqlite3 *look = nullptr;
        int result = sqlite3_open_v2(
            uri.constData(), &look, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (result == SQLITE_OK) {
            sqlite3_extended_result_codes(look, 1);
            sqlite3_busy_timeout(look, kBusyTime);
            result = sqlite3_exec(look, "PRAGMA user_version", nullptr, nullptr, nullptr);
            if (result != SQLITE_OK)
                result = sqlite3_extended_errcode(look);
        }
        if (result != SQLITE_OK) {
            const QString error = look ? QString::fromUtf8(sqlite3_errmsg(look))
                                       : QString::fromUtf8(sqlite3_errstr(result));
            // What the file holds is no database: nothing of ours reads it.
            const int primary = result & 0xFF;
            if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
                refuse(look);
                Fail(QStringLiteral("PRAGMA user_version"), error, result);
            }
            sqlite3_close_v2(look);
            // A companion that went or came while the look opened; a lock held longer than the
            // busy timeout is no such passing state.
            const bool passing = primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR
                || primary == SQLITE_PROTOCOL || primary == SQLITE_READONLY;
            if (passing && again())
                continue;
            Fail(QStringLiteral("PRAGMA user_version"), error, result);
        }
        try {
            schema = StoredSchema(look);
        } catch (...) {
            sqlite3_close_v2(look);
            throw;
        }
        try {
            CheckSchema(schema);
        } catch (...) {
            refuse(look);
            throw;
        }
        sqlite3_close_v2(look);
        return schema;
    }
}

void NetworkDb::Migrate(int from)
{
    if (from >= kSchema)
        return;
    // A log kept before version 3 is laid out anew; a new file makes it so at once.
    const bool earlierLog = Value(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' "
                                                 "AND name='service_requests'"))
                                .isValid();
    if (from < 2) {
        for (const char *sql : kDeviceTables)
            Exec(QString::fromLatin1(sql));
        Exec(QStringLiteral("DELETE FROM meta WHERE key='schema'"));
    }
    if (earlierLog) {
        // Each device's requests get the ids of its own range (ServiceDispatch.cpp), in their
        // order; the newest the log keeps stay, and those of removed devices go.
        Exec(QStringLiteral("ALTER TABLE service_requests RENAME TO service_requests_v2"));
        Exec(QString::fromLatin1(kServiceRequests));
        Exec(QStringLiteral("INSERT INTO service_requests(id, device_id, protocol, request) "
                            "SELECT (device_id << 32) + n, device_id, protocol, request FROM "
                            "(SELECT *, row_number() OVER (PARTITION BY device_id ORDER BY id) "
                            "AS n, count(*) OVER (PARTITION BY device_id) AS total FROM "
                            "service_requests_v2 WHERE device_id IN (SELECT id FROM devices)) "
                            "WHERE n > total - ?"),
            { kKeptServiceRequests });
        Exec(QStringLiteral("DROP TABLE service_requests_v2"));
    }
    Exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchema));
}

void NetworkDb::Release()
{
    m_queries.clear();
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    m_statements.clear();
}

QString NetworkDb::FailureCause(int result, const QString &error, qint64 freeBytes)
{
    // Short of space, SQLite may meet the full disk where it cannot tell it from an I/O error
    // (growing its shared memory file, a short write).
    constexpr qint64 kFewFreeBytes = 40 * 1024;
    if ((result & 0xFF) == SQLITE_FULL
        || ((result & 0xFF) == SQLITE_IOERR && freeBytes >= 0 && freeBytes < kFewFreeBytes))
        return kDiskFull;
    return error;
}

void NetworkDb::Fail(const QString &what, const QString &error, int result) const
{
    qint64 freeBytes = -1;
    if ((result & 0xFF) == SQLITE_IOERR) {
        struct statvfs disk;
        if (::statvfs(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(), &disk) == 0)
            freeBytes = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    }
    const QString cause = FailureCause(result, error, freeBytes);
    const QString text = cause == kDiskFull
        ? QStringLiteral("Network database %1 could not be written: disk full (%2 failed: %3)")
              .arg(m_path, what, error)
        : QStringLiteral("Network database %1: %2 failed: %3").arg(m_path, what, error);
    qCWarning(lcLns).noquote() << text;
    throw LnsError(Err::Database, text, cause);
}

QSqlQuery &NetworkDb::Exec(const QString &sql, std::initializer_list<QVariant> args)
{
    auto it = m_queries.find(sql);
    if (it == m_queries.end()) {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        // Rows are read once, front to back: no copy of them kept in the query.
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            Fail(sql, q.lastError().text(), q.lastError().nativeErrorCode().toInt());
        it = m_queries.insert(sql, q);
    }
    QSqlQuery &q = *it;
    q.finish();
    int i = 0;
    for (const QVariant &a : args)
        q.bindValue(i++, a);
    if (!q.exec())
        Fail(sql, q.lastError().text(), q.lastError().nativeErrorCode().toInt());
    return q;
}

sqlite3_stmt *NetworkDb::Bound(const QString &sql, std::initializer_list<QVariant> args)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v3(m_handle, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT,
                &statement, nullptr)
            != SQLITE_OK) {
            const QString error = QString::fromUtf8(sqlite3_errmsg(m_handle));
            const int result = sqlite3_extended_errcode(m_handle);
            sqlite3_finalize(statement);
            Fail(sql, error, result);
        }
        it = m_statements.insert(sql, statement);
    }
    sqlite3_stmt *statement = *it;
    sqlite3_reset(statement);
    if (int(args.size()) != sqlite3_bind_parameter_count(statement))
        Fail(sql,
            QStringLiteral("%1 values for %2 parameters")
                .arg(args.size())
                .arg(sqlite3_bind_parameter_count(statement)));
    int i = 0;
    for (const QVariant &a : args)
        if (const int result = BindValue(statement, ++i, a); result != SQLITE_OK)
            Fail(sql, QString::fromUtf8(sqlite3_errmsg(m_handle)), result);
    return statement;
}

bool NetworkDb::Step(sqlite3_stmt *statement, const QString &sql)
{
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    const QString error = QString::fromUtf8(sqlite3_errmsg(m_handle));
    const int extended = sqlite3_extended_errcode(m_handle);
    sqlite3_reset(statement);
    Fail(sql, error, extended);
}

int NetworkDb::Run(const QString &sql, std::initializer_list<QVariant> args)
{
    sqlite3_stmt *statement = Bound(sql, args);
    while (Step(statement, sql)) { }
    sqlite3_reset(statement);
    return sqlite3_changes(m_handle);
}

int NetworkDb::Change(const QString &sql, std::initializer_list<QVariant> args)
{
    if (m_depth > 0)
        return Run(sql, args);
    int changed = 0;
    Write([&] { changed = Run(sql, args); });
    return changed;
}

QVariant NetworkDb::Value(const QString &sql, std::initializer_list<QVariant> args)
{
    sqlite3_stmt *statement = Bound(sql, args);
    const QVariant v = Step(statement, sql) ? ColumnValue(statement, 0) : QVariant();
    sqlite3_reset(statement);
    return v;
}

QList<QVariantList> NetworkDb::Rows(const QString &sql, std::initializer_list<QVariant> args)
{
    sqlite3_stmt *statement = Bound(sql, args);
    QList<QVariantList> rows;
    const int columns = sqlite3_column_count(statement);
    while (Step(statement, sql)) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << ColumnValue(statement, c);
        rows << row;
    }
    sqlite3_reset(statement);
    return rows;
}

NetworkDb::Seen NetworkDb::Version()
{
    // A transaction reads one snapshot, so data_version is asked once per transaction.
    if (m_depth == 0 || m_dataVersion < 0) {
        const qint64 version = Value(QStringLiteral("PRAGMA data_version")).toLongLong();
        if (m_depth > 0)
            m_dataVersion = version;
        return { m_serial, version, m_undone };
    }
    return { m_serial, m_dataVersion, m_undone };
}

void NetworkDb::EndChangesAfter(int changes)
{
    g_lastCommit = changes < 0 ? -1 : g_commits + changes;
}

qint64 NetworkDb::Commits()
{
    return g_commits;
}

void NetworkDb::Begin()
{
    if (m_depth == 0 && g_lastCommit >= 0 && g_commits >= g_lastCommit)
        throw LnsError(Err::Database,
            QStringLiteral("Network database %1: the process ended its changes").arg(m_path));
    // IMMEDIATE takes the write lock at once, so a second process waits (busy timeout) instead of
    // failing when its read turns into a write.
    // Savepoints nest strictly, so one name serves every depth: RELEASE and ROLLBACK TO act on the
    // innermost one.
    Run(m_depth == 0 ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT s"));
    if (m_depth == 0)
        m_dataVersion = -1;
    ++m_depth;
}

void NetworkDb::Commit()
{
    if (--m_depth > 0) {
        Run(QStringLiteral("RELEASE s"));
        return;
    }
    try {
        Run(QStringLiteral("COMMIT"));
        ++g_commits;
    } catch (...) {
        Undo("ROLLBACK");
        ++m_undone;
        throw;
    }
}

void NetworkDb::Rollback()
{
    ++m_undone;
    if (--m_depth > 0) {
        Undo("ROLLBACK TO s");
        Undo("RELEASE s");
    } else {
        Undo("ROLLBACK");
    }
}

void NetworkDb::Undo(const char *sql)
{
    // Runs while the failure that caused it is on its way to the caller: logged, not thrown. An
    // error that already undid the transaction (disk full, I/O) leaves nothing to undo here.
    if (sqlite3_get_autocommit(m_handle))
        return;
    if (sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qCWarning(lcLns).noquote() << QStringLiteral("Network database %1: %2 failed: %3")
                                          .arg(m_path, QString::fromLatin1(sql),
                                              QString::fromUtf8(sqlite3_errmsg(m_handle)));
}

} // namespace lns
