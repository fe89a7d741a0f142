/*
 * Compares the SQLite library this program links with the one behind Qt's QSQLITE driver by
 * version, source ID and the address of the default VFS, and turns any difference into a message
 * for the user. CheckSqliteLibrary ties these together. On its first call it sets SQLite's
 * process-wide option, describes both libraries and keeps the resulting text in a static. Every
 * later call throws from that kept text without opening another connection.
 */
#include "lns/SqliteLibrary.h"

#include "lns/LnsError.h"
#include "lns/LnsLog.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <sqlite3.h>

namespace lns {

namespace {

// SQLite keeps no allocation statistics here (nothing reads them), which spares a lock per
// allocation. It must be said before SQLite starts; said later it changes nothing.
void ConfigureSqlite()
{
    // The static makes sqlite3_config run once per process. Its result is dropped because once
    // SQLite has initialised, sqlite3_config refuses with SQLITE_MISUSE and changes nothing.
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(configured);
}

} // namespace

SqliteLibrary OwnSqliteLibrary()
{
    // sqlite3_vfs_find with no name gives this library's default VFS. Its address is what later
    // tells two copies of one build apart.
    return { QString::fromLatin1(sqlite3_libversion()), QString::fromLatin1(sqlite3_sourceid()),
        sqlite3_vfs_find(nullptr), {} };
}

SqliteLibrary DriverSqliteLibrary()
{
    const QString name = QStringLiteral("lns-sqlite-library");
    SqliteLibrary library;
    {
        // A connection under its own name leaves the application's default connection untouched,
        // and an in-memory database needs no file.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (db.open()) {
            QSqlQuery q(db);
            // These SQL functions run inside the driver's library, so they report its version and
            // source ID rather than this program's.
            if (q.exec(QStringLiteral("SELECT sqlite_version(), sqlite_source_id()")) && q.next()) {
                library.version = q.value(0).toString();
                library.sourceId = q.value(1).toString();
            }
            q.finish();
            // Only a library of the same source may be handed the driver's connection.
            if (library.sourceId == QString::fromLatin1(sqlite3_sourceid())) {
                const QVariant handle = db.driver()->handle();
                // The driver's handle is a QVariant. Its content is read as a sqlite3 pointer only
                // when the variant says it holds that type; otherwise connection stays null.
                sqlite3 *connection = qstrcmp(handle.typeName(), "sqlite3*") == 0
                    ? *static_cast<sqlite3 *const *>(handle.constData())
                    : nullptr;
                if (!connection)
                    library.vfsUnknown = QStringLiteral("it hands over no SQLite connection");
                else if (const int result = sqlite3_file_control(
                             connection, "main", SQLITE_FCNTL_VFS_POINTER, &library.vfs);
                         result != SQLITE_OK || !library.vfs)
                    library.vfsUnknown = QStringLiteral("its connection does not name its VFS (%1)")
                                             .arg(QString::fromLatin1(sqlite3_errstr(result)));
            }
        } else {
            qCWarning(lcLns) << "Qt's SQLite driver opens no connection:" << db.lastError().text();
        }
        db.close();
    }
    // The block above has ended db and q, so no handle to the named connection is left when it is
    // removed.
    QSqlDatabase::removeDatabase(name);
    return library;
}

QString SqliteLibraryMismatch(const SqliteLibrary &driver, const SqliteLibrary &own)
{
    if (driver.version.isEmpty())
        return QStringLiteral("Qt's SQLite driver (QSQLITE) is missing or opens no database; the "
                              "network databases need it with the system's SQLite library %1")
            .arg(own.version);
    if (driver.sourceId != own.sourceId)
        return QStringLiteral(
            "Qt's SQLite driver uses SQLite %1 (%2), this program SQLite %3 (%4); both must use "
            "the same library: a driver built with the system's SQLite library")
            .arg(driver.version, driver.sourceId, own.version, own.sourceId);
    if (!driver.vfsUnknown.isEmpty())
        return QStringLiteral(
            "Qt's SQLite driver cannot be checked to use the library this program "
            "uses (SQLite %1): %2")
            .arg(own.version, driver.vfsUnknown);
    // This check is reached only with equal source IDs. It catches the same build loaded twice,
    // where each copy has its own default VFS.
    if (driver.vfs != own.vfs)
        return QStringLiteral(
            "Qt's SQLite driver uses a copy of SQLite %1 of its own, not the library this "
            "program uses; both must use the same library: a driver built with the system's "
            "SQLite library")
            .arg(own.version);
    return {};
}

void CheckSqliteLibrary()
{
    static const QString mismatch = [] {
        ConfigureSqlite();
        const SqliteLibrary own = OwnSqliteLibrary();
        const SqliteLibrary driver = DriverSqliteLibrary();
        qCDebug(lcLns) << "SQLite" << own.version << "here and in Qt's driver:" << driver.version;
        return SqliteLibraryMismatch(driver, own);
    }();
    if (!mismatch.isEmpty()) {
        qCCritical(lcLns) << mismatch;
        throw LnsError(Err::Database, mismatch);
    }
}

} // namespace lns
