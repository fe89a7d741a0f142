#pragma once

// Networks that cannot be opened, and one another program writes to, beside the healthy ones of
// a test: for the callers that open every network of the LonWorks folder.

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
        };
        const QDir db(lns::ObjectServer::DatabaseFolder());
        for (const auto &kind : kinds) {
            const QString name = QString::fromLatin1(kind.name);
            RemoveNetworkFiles(name);
            kind.make(db.filePath(name + QStringLiteral(".sqlite")));
            m_networks.append({ name, QString::fromLatin1(kind.cause) });
        }
    }
    ~NetworksBeside()
    {
        m_held.clear();
        for (const BesideNetwork &network : m_networks)
            RemoveNetworkFiles(network.name);
    }
    NetworksBeside(const NetworksBeside &) = delete;
    NetworksBeside &operator=(const NetworksBeside &) = delete;

    const QList<BesideNetwork> &networks() const { return m_networks; }

private:
    QList<BesideNetwork> m_networks;
    std::vector<std::unique_ptr<ForeignConnection>> m_held;
};
