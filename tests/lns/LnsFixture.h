#pragma once

#include "lns/Lns.h"
#include "lns/NetworkDb.h"
#include "lns/ServiceDispatch.h"
#include "support/PlugInTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

// Expects `statement` to throw an LnsError with `number`.
#define EXPECT_LNS_ERROR(statement, expected)                                                      \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
            ADD_FAILURE() << "no LnsError from " #statement;                                       \
        } catch (const lns::LnsError &e) {                                                         \
            EXPECT_EQ(e.number(), int(expected)) << e.description().toStdString();                 \
        }                                                                                          \
    } while (false)

inline QString SmallXif()
{
    return QStringLiteral(LNS_TEST_DATA "/small.xif");
}

inline QString VardekXif()
{
    return VardekXifPath();
}

// Statements on a network's file through a connection of its own, with SQLite's default VFS, as
// an earlier program or another tool would run them.
class RawDb
{
public:
    explicit RawDb(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~RawDb()
    {
        QSqlDatabase::database(kName, false).close();
        QSqlDatabase::removeDatabase(kName);
    }
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    // The first column of the first row, if any.
    QVariant Run(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(kName, false));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    bool HasTable(const QString &table)
    {
        return Run("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='" + table + "'")
                   .toInt()
            == 1;
    }

private:
    static constexpr const char *kName = "lns-test-raw";
};

// An open server with a network named after the test, its system and a subsystem "Sub"; the
// network's files go when the test ends.
class LnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        name = TestNetworkName();
        server = std::make_unique<lns::ObjectServer>();
        server->Open();
        network = AddTestNetwork(*server, name, { { "Sub", {} } });
        system = network->Systems()->Item(1);
        subsystem = system->Subsystems()->Item(QStringLiteral("Sub"));
    }
    void TearDown() override
    {
        server.reset();
        RemoveNetworkFiles(name);
    }

    std::shared_ptr<lns::AppDevice> AddDevice(
        const QString &deviceName, const QString &xif = SmallXif())
    {
        return subsystem->AppDevices()->Add(deviceName, xif);
    }

    // Closes and opens the network again; the graph is new afterwards.
    void Reopen()
    {
        network->Close();
        network->Open();
        system = network->Systems()->Item(1);
        subsystem = system->Subsystems()->Item(QStringLiteral("Sub"));
    }

    lns::Channel &channel() { return server->Channel(); }

    QString name;
    std::unique_ptr<lns::ObjectServer> server;
    std::shared_ptr<lns::Network> network;
    std::shared_ptr<lns::System> system;
    std::shared_ptr<lns::Subsystem> subsystem;
};
