#include "lns/NetworkDb.h"

#include "lns/LnsError.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <atomic>

namespace lns {

namespace {

// The schema's version, in PRAGMA user_version. Version 1 kept its number in meta('schema') and
// left the simulated device's tables to its responders, which made them when first used.
constexpr int kSchema = 2;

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

// The simulated device's state: the automata, the SMI lines and motors, the log of the service
// requests. A database of version 1 may hold some of them already, as its responders made them.
const char *const kDeviceTables[] = {
    "CREATE TABLE IF NOT EXISTS automaton_state(device_id INTEGER, controller INTEGER, state "
    "INTEGER, timer INTEGER, inputs BLOB, PRIMARY KEY(device_id, controller))",
    "CREATE TABLE IF NOT EXISTS smi_motors(device_id INTEGER, motor_id INTEGER, manufacturer "
    "INTEGER, line INTEGER, address INTEGER, position INTEGER, ends_set INTEGER)",
    "CREATE TABLE IF NOT EXISTS smi_bus(device_id INTEGER PRIMARY KEY, lines INTEGER, silent "
    "INTEGER, wrong_byte INTEGER, stale INTEGER, refuse INTEGER, last_reply BLOB)",
    "CREATE TABLE IF NOT EXISTS service_requests(id INTEGER PRIMARY KEY, device_id INTEGER, "
    "protocol TEXT, request BLOB)",
};

std::atomic<int> g_connections { 0 };
std::atomic<qint64> g_commits { 0 };
std::atomic<qint64> g_lastCommit { -1 }; // the fault hook's end; -1: none

} // namespace

NetworkDb::NetworkDb(const QString &path, bool create, const QString &networkName)
    : m_connection(QStringLiteral("lns-network-%1").arg(++g_connections))
    , m_path(path)
{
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

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    try {
        if (!db.open())
            Fail(QStringLiteral("open"), db.lastError().text());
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
            const int schema = StoredSchema();
            if (schema > kSchema)
                throw LnsError(Err::Database,
                    QStringLiteral("%1 was made by a later version (schema %2, this one reads up "
                                   "to %3)")
                        .arg(path)
                        .arg(schema)
                        .arg(kSchema));
            if (schema < 1)
                throw LnsError(Err::Database,
                    QStringLiteral("%1 is not a network database of this version").arg(path));
            // Under the write lock the version is asked again: another process may have
            // migrated the database meanwhile.
            if (schema < kSchema)
                Write([&] { Migrate(StoredSchema()); });
            m_name = Value(QStringLiteral("SELECT value FROM meta WHERE key='name'")).toString();
        }
    } catch (...) {
        m_queries.clear();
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
    m_queries.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

int NetworkDb::StoredSchema()
{
    if (const int version = Value(QStringLiteral("PRAGMA user_version")).toInt(); version != 0)
        return version;
    if (!Value(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='meta'"))
             .isValid())
        return 0;
    return Value(QStringLiteral("SELECT value FROM meta WHERE key='schema'")).toInt() == 1 ? 1 : 0;
}

void NetworkDb::Migrate(int from)
{
    if (from >= kSchema)
        return;
    if (from < 2) {
        for (const char *sql : kDeviceTables)
            Exec(QString::fromLatin1(sql));
        Exec(QStringLiteral("DELETE FROM meta WHERE key='schema'"));
    }
    Exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchema));
}

void NetworkDb::Fail(const QString &what, const QString &error) const
{
    throw LnsError(Err::Database,
        QStringLiteral("Network database %1: %2 failed: %3").arg(m_path, what, error));
}

QSqlQuery &NetworkDb::Exec(const QString &sql, std::initializer_list<QVariant> args)
{
    auto it = m_queries.find(sql);
    if (it == m_queries.end()) {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        if (!q.prepare(sql))
            Fail(sql, q.lastError().text());
        it = m_queries.insert(sql, q);
    }
    QSqlQuery &q = *it;
    q.finish();
    int i = 0;
    for (const QVariant &a : args)
        q.bindValue(i++, a);
    if (!q.exec())
        Fail(sql, q.lastError().text());
    return q;
}

QVariant NetworkDb::Value(const QString &sql, std::initializer_list<QVariant> args)
{
    QSqlQuery &q = Exec(sql, args);
    QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

QList<QVariantList> NetworkDb::Rows(const QString &sql, std::initializer_list<QVariant> args)
{
    QSqlQuery &q = Exec(sql, args);
    QList<QVariantList> rows;
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << q.value(c);
        rows << row;
    }
    q.finish();
    return rows;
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
    Exec(m_depth == 0 ? QStringLiteral("BEGIN IMMEDIATE")
                      : QStringLiteral("SAVEPOINT s%1").arg(m_depth));
    ++m_depth;
}

void NetworkDb::Commit()
{
    if (--m_depth > 0) {
        Exec(QStringLiteral("RELEASE s%1").arg(m_depth));
        return;
    }
    try {
        Exec(QStringLiteral("COMMIT"));
        ++g_commits;
    } catch (...) {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        q.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void NetworkDb::Rollback()
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (--m_depth > 0) {
        q.exec(QStringLiteral("ROLLBACK TO s%1").arg(m_depth));
        q.exec(QStringLiteral("RELEASE s%1").arg(m_depth));
    } else {
        q.exec(QStringLiteral("ROLLBACK"));
    }
}

} // namespace lns
