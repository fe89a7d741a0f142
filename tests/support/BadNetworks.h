#pragma once

// Networks that cannot be opened, one another program writes to and one a killed writer left,
// beside the healthy ones of a test: for the callers that open every network of the LonWorks
// folder.

#include "support/PlugInTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

// Another program's connection to a network's file, held while the object lives: with
// `exclusive` it keeps the file locked against every other process (SQLite's exclusive locking
// mode, after one write); else it holds a write transaction open, which readers need not wait for.
class ForeignConnection
{
public:
    ForeignConnection(const QString &path, bool exclusive)
        : m_name(QStringLiteral("foreign-%1").arg(path))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        const QStringList statements = exclusive
            ? QStringList { "PRAGMA locking_mode=EXCLUSIVE", "BEGIN EXCLUSIVE",
                  "UPDATE meta SET value=value WHERE key='name'", "COMMIT" }
            : QStringList { "BEGIN IMMEDIATE", "UPDATE meta SET value=value WHERE key='name'" };
        QSqlQuery q(db);
        for (const QString &sql : statements)
            EXPECT_TRUE(q.exec(sql))
                << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    ~ForeignConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    ForeignConnection(const ForeignConnection &) = delete;
    ForeignConnection &operator=(const ForeignConnection &) = delete;

private:
    QString m_name;
};

// One network of the table below: its name, and the words of the cause it is refused with (empty:
// it opens).
struct BesideNetwork
{
    QString name;
    QString cause;
};

// Puts the table's networks into the Db folder and keeps the other programs' connections while
// it lives; their files go with it. `identity` gives a readable network's system a controller
// type record ("HELVOR_Matrix_1") with this identity.
class NetworksBeside
{
public:
    explicit NetworksBeside(const QString &identity = {})
    {
        const auto sqlite = [](const QString &path, const QStringList &statements) {
            const QString name = QStringLiteral("beside-make");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(path);
                EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
                QSqlQuery q(db);
                for (const QString &sql : statements)
                    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        };
        const auto network = [&](const QString &name) {
            BuildNetwork(name,
                { { QStringLiteral("Subsystem 1"), { QStringLiteral("VARDEK 1") } } },
                [&](lns::Network &built) {
                    if (!identity.isEmpty())
                        AddExtension(built.Systems()->Item(1)->Extensions(),
                            QStringLiteral("HELVOR_Matrix_1"), identity);
                });
        };
        const struct
        {
            const char *name;
            const char *cause;
            std::function<void(const QString &)> make;
        } kinds[] = {
            { "BesideGarbage", "not a database",
                [](const QString &path) {
                    QFile file(path);
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    QByteArray bytes(8192, '\0');
                    for (int i = 0; i < bytes.size(); ++i)
                        bytes[i] = char((i * 7919 + 13) % 251);
                    file.write(bytes);
                } },
            { "BesideLater", "later version",
                [&](const QString &path) {
                    network(QStringLiteral("BesideLater"));
                    sqlite(path, { QStringLiteral("PRAGMA user_version=99") });
                } },
            { "BesideForeign", "is not a network database",
                [&](const QString &path) {
                    sqlite(path,
                        { QStringLiteral("CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT)"),
                            QStringLiteral("INSERT INTO notes(text) VALUES('kept')") });
                } },
            { "BesideLocked", "locked",
                [&](const QString &path) {
                    network(QStringLiteral("BesideLocked"));
                    m_held.push_back(std::make_unique<ForeignConnection>(path, true));
                } },
            { "BesideWritten", "",
                [&](const QString &path) {
                    network(QStringLiteral("BesideWritten"));
                    m_held.push_back(std::make_unique<ForeignConnection>(path, false));
                } },
            // A writer killed as it began its WAL left the WAL's header and the shared memory
            // file, and nobody uses the network: it opens as its file holds it.
            { "BesideStuck", "",
                [&](const QString &path) {
                    network(QStringLiteral("BesideStuck"));
                    const QString name = QStringLiteral("beside-stuck");
                    {
                        QSqlDatabase db
                            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                        db.setDatabaseName(path);
                        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
                        QSqlQuery q(db);
                        for (const char *sql :
                            { "PRAGMA journal_mode=WAL", "PRAGMA wal_autocheckpoint=0",
                                "INSERT INTO meta(key, value) VALUES('left', 'killed')" })
                            EXPECT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
                        for (const char *suffix : { "-wal", "-shm" })
                            EXPECT_TRUE(QFile::copy(path + QLatin1String(suffix),
                                path + QLatin1String(suffix) + QStringLiteral(".left")));
                        q.finish();
                        db.close();
                    }
                    QSqlDatabase::removeDatabase(name);
                    for (const char *suffix : { "-wal", "-shm" })
                        EXPECT_TRUE(
                            QFile::rename(path + QLatin1String(suffix) + QStringLiteral(".left"),
                                path + QLatin1String(suffix)));
                    EXPECT_TRUE(QFile::resize(path + QStringLiteral("-wal"), 32));
                } },
        };
        const QDir db(lns::ObjectServer::DatabaseFolder());
        for (const auto &kind : kinds) {
            const QString name = QString::fromLatin1(kind.name);
            RemoveNetworkFiles(name);
            kind.make(db.filePath(name + QStringLiteral(".sqlite")));
            m_networks.append({ name, QString::fromLatin1(kind.cause) });
        }
        // A healthy network with what is no regular file where SQLite keeps its journal, WAL or
        // shared memory file: opening a named pipe would wait for good for its other end.
        for (const char *suffix : { "-wal", "-shm", "-journal" })
            for (const bool pipe : { true, false }) {
                QString kind = QString::fromLatin1(suffix + 1);
                kind[0] = kind[0].toUpper();
                const QString name = QStringLiteral("Beside") + kind
                    + (pipe ? QStringLiteral("Pipe") : QStringLiteral("Folder"));
                const QString companion
                    = db.filePath(name + QStringLiteral(".sqlite") + QLatin1String(suffix));
                RemoveNetworkFiles(name);
                network(name);
                if (pipe)
                    EXPECT_EQ(::mkfifo(QFile::encodeName(companion).constData(), 0600), 0);
                else
                    EXPECT_TRUE(QDir().mkdir(companion));
                m_companions << companion;
                m_networks.append({ name,
                    QStringLiteral("%1 beside it is %2")
                        .arg(QLatin1String(suffix),
                            pipe ? QStringLiteral("a named pipe") : QStringLiteral("a folder")) });
            }
    }
    ~NetworksBeside()
    {
        m_held.clear();
        for (const QString &companion : std::as_const(m_companions))
            if (!QFile::remove(companion))
                QDir().rmdir(companion);
        for (const BesideNetwork &network : m_networks)
            RemoveNetworkFiles(network.name);
    }
    NetworksBeside(const NetworksBeside &) = delete;
    NetworksBeside &operator=(const NetworksBeside &) = delete;

    const QList<BesideNetwork> &networks() const { return m_networks; }

private:
    QList<BesideNetwork> m_networks;
    QStringList m_companions; // what was put where a companion belongs
    std::vector<std::unique_ptr<ForeignConnection>> m_held;
};
