#pragma once

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <initializer_list>

struct sqlite3;
struct sqlite3_stmt;

namespace lns {

// How many service requests the log of each device keeps (a motor search takes about 500); the
// ids of a device's rows are laid out for it (ServiceDispatch.cpp).
constexpr int kKeptServiceRequests = 4096;

// What lies at `path` when it is something else than a regular file, in the words of a refusal
// ("a named pipe (FIFO)", "a folder" ...), a link not followed; empty for a regular file or none.
QString NotARegularFile(const QString &path);

// One network's SQLite database (WAL journal, busy timeout for a second process). Every change
// runs in Write(), one transaction that is committed or rolled back as a whole; a nested Write()
// is a savepoint of the outer transaction, so a nested change that fails undoes only itself.
//
// Tables: meta(key, value) with the name; systems; subsystems(system_id, parent_id, name);
// templates(system_id, name, program_id) and template_objects(template_id, idx, type, name);
// devices(id = Handle, subsystem_id, template_id, name, program_id, state);
// objects(device_id, idx, type, name, disabled); nvs(device_id, idx, name, length, object_idx,
// member_idx, input, snvt, initial, value, ds_*); cps(id, device_id, owner_kind, owner_idx, name,
// type_index, dimension, element_length, flags, value, db_value, default_value);
// extensions(owner, key, value1..3); component_apps(owner, name, prog_id, object_class, command,
// device_type, version, manufacturer_id, is_default). Owners are texts such as "system:1",
// "device:3", "object:3:7", "template:2", "template-object:2:7"; positions follow the row id.
// The simulated device keeps its state in automaton_state, smi_motors, smi_bus and
// service_requests (AutomatonResponder.h, SmiBus.h, ServiceDispatch.h).
//
// The schema has a version (PRAGMA user_version); opening a database of an earlier version
// brings it up to date in one transaction, keeping its data. A database of a later version, or
// none of ours, is refused.
class NetworkDb
{
public:
    // Opens an existing database; with `create` makes a new one (the file must not exist).
    NetworkDb(const QString &path, bool create, const QString &networkName = {});
    ~NetworkDb();
    NetworkDb(const NetworkDb &) = delete;
    NetworkDb &operator=(const NetworkDb &) = delete;

    // Runs a statement with positional arguments; the query stays prepared for the next call.
    QSqlQuery &Exec(const QString &sql, std::initializer_list<QVariant> args = {});
    // Runs a statement that returns no rows; the number of rows it changed. Value(), Rows(), Run()
    // and the transactions keep their statements prepared on the connection itself, without the
    // query layer's per-call costs: they are what the simulated device runs on every exchange.
    int Run(const QString &sql, std::initializer_list<QVariant> args = {});
    // The first column of the first row, or an invalid variant when there is no row.
    QVariant Value(const QString &sql, std::initializer_list<QVariant> args = {});
    // All rows, read out before returning, so the caller may run further statements meanwhile.
    QList<QVariantList> Rows(const QString &sql, std::initializer_list<QVariant> args = {});

    template <class F> void Write(F &&change)
    {
        Begin();
        try {
            change();
        } catch (...) {
            Rollback();
            throw;
        }
        Commit();
    }

    // A change that is part of the running transaction, without a savepoint of its own: when it
    // fails, the whole transaction it joined is undone. With no transaction running it is one.
    template <class F> void JoinWrite(F &&change)
    {
        if (m_depth > 0)
            change();
        else
            Write(std::forward<F>(change));
    }

    // One statement as one change: in a transaction of its own, or inside the running one, where
    // a statement that fails undoes only itself without a savepoint. The rows it changed.
    int Change(const QString &sql, std::initializer_list<QVariant> args = {});

    QString NetworkName() const { return m_name; }

    // What this connection has seen of the database. It stays the same while only this
    // connection's committed changes touch the database; another connection's commit, or a
    // transaction or savepoint rolled back here, changes it. State read from the database and
    // kept between transactions is still good while it stays the same.
    struct Seen
    {
        int connection = 0;
        qint64 others = -1; // PRAGMA data_version
        qint64 undone = 0; // rollbacks on this connection

        bool operator==(const Seen &) const = default;
    };
    Seen Version();

    // Fault hook of the tests: after `changes` further committed transactions of this process
    // every later change fails (Err::Database) before it starts, as if the process had ended
    // there; a negative number lifts it. Commits() counts the committed transactions.
    static void EndChangesAfter(int changes);
    static qint64 Commits();

    // The cause a failure names (LnsError::cause()): kDiskFull for a full disk, which SQLite
    // reports as such or, with less than about 40 kB free (`freeBytes`; -1: not known), may
    // report as an I/O error; else SQLite's words.
    static QString FailureCause(int result, const QString &error, qint64 freeBytes);

private:
    friend class Transaction;

    void Begin();
    void Commit();
    void Rollback();
    void Undo(const char *sql);
    // Throws Err::Database for the statement or step `what` that failed with SQLite's `error` and
    // result code, naming its cause; logs it.
    [[noreturn]] void Fail(const QString &what, const QString &error, int result = 0) const;
    // The version of the database on `handle`; 0 when it is none of ours: one of an earlier
    // version or this one holds every table that version had. Only reads.
    int StoredSchema(sqlite3 *handle) const;
    // Refuses a database of a later version or none of ours.
    void CheckSchema(int schema) const;
    // The version of an existing file that a writer left to be recovered, read without letting
    // SQLite recover it and checked; -1 when nothing is left to recover.
    int FirstLook() const;
    // The version the database file itself holds, without what a journal or WAL beside it would
    // change; read without a lock, writing nothing.
    int FileSchema() const;
    // Brings the schema from version `from` up to date, inside a Write; a new database is made
    // as version 1 and brought up to date the same way.
    void Migrate(int from);
    // The statement prepared once, reset and bound to `args`, whose byte arrays it reads in
    // place: it is stepped while they live.
    sqlite3_stmt *Bound(const QString &sql, std::initializer_list<QVariant> args);
    // The next row (true) or the end; a failure resets the statement and throws.
    bool Step(sqlite3_stmt *statement, const QString &sql);
    void Release();

    int m_serial;
    QString m_connection;
    QString m_path;
    QString m_name;
    QHash<QString, QSqlQuery> m_queries;
    sqlite3 *m_handle = nullptr;
    QHash<QString, sqlite3_stmt *> m_statements;
    int m_depth = 0;
    qint64 m_undone = 0;
    qint64 m_dataVersion = -1; // asked in the running transaction; -1: not yet
};

} // namespace lns
