#pragma once

// What the fixtures of tests that run the plug-in share: the device interface file, the
// network's database files, the one network builder and the extension records.

#include "lns/Lns.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

// The VARDEK device interface file the build copies beside the test programs.
inline QString VardekXifPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/devices/VARDEK.xif");
}

// Deletes the database of network `name` with its journal files.
inline void RemoveNetworkFiles(const QString &name)
{
    const QString base = QDir(lns::ObjectServer::DatabaseFolder()).filePath(name + ".sqlite");
    for (const char *suffix : { "", "-wal", "-shm" })
        QFile::remove(base + QLatin1String(suffix));
}

// "Suite.Test" of the running test ('/' of parameterised names as '_'): a network of its own.
inline QString TestNetworkName()
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') + info->name();
    return name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

// A subsystem and the VARDEK devices in it, in order.
struct TestSubsystem
{
    QString name;
    QStringList devices;
};

// Adds network `name` afresh (its old files go) to the open server and opens it; its one system
// holds the subsystems, every device from the device interface file `xif`.
inline std::shared_ptr<lns::Network> AddTestNetwork(lns::ObjectServer &server, const QString &name,
    const QList<TestSubsystem> &subsystems, const QString &xif = VardekXifPath())
{
    RemoveNetworkFiles(name);
    const auto network = server.Networks()->Add(name);
    network->Open();
    const auto system = network->Systems()->Item(1);
    for (const TestSubsystem &sub : subsystems) {
        const auto added = system->Subsystems()->Add(sub.name);
        for (const QString &device : sub.devices)
            added->AppDevices()->Add(device, xif);
    }
    return network;
}

// Creates network `name` afresh and closes it again; `prepare` may add to the open network.
inline void BuildNetwork(const QString &name, const QList<TestSubsystem> &subsystems,
    const std::function<void(lns::Network &)> &prepare = {})
{
    lns::ObjectServer builder;
    builder.Open();
    const auto network = AddTestNetwork(builder, name, subsystems);
    if (prepare)
        prepare(*network);
    network->Close();
    builder.Close();
}

// A network that a test suite builds once and each test gets back as built: what one test writes
// to the devices never reaches the next. The copy lies beside the LonWorks folder's Db/.
inline QString BuiltNetworkCopy(const QString &name)
{
    return QDir(platform::LonWorksPath()).filePath(name + QStringLiteral(".built"));
}

inline void BuildSuiteNetwork(const QString &name, const QList<TestSubsystem> &subsystems,
    const std::function<void(lns::Network &)> &prepare = {})
{
    BuildNetwork(name, subsystems, prepare);
    QFile::remove(BuiltNetworkCopy(name));
    QFile::copy(QDir(lns::ObjectServer::DatabaseFolder()).filePath(name + ".sqlite"),
        BuiltNetworkCopy(name));
}

// Before each test, while no one has the network open.
inline void RestoreSuiteNetwork(const QString &name)
{
    RemoveNetworkFiles(name);
    QFile::copy(BuiltNetworkCopy(name),
        QDir(lns::ObjectServer::DatabaseFolder()).filePath(name + ".sqlite"));
}

inline void RemoveSuiteNetwork(const QString &name)
{
    RemoveNetworkFiles(name);
    QFile::remove(BuiltNetworkCopy(name));
}

// Adds an extension record; the database takes an empty text, not a null one.
inline void AddExtension(const std::shared_ptr<lns::ExtensionCollection> &extensions,
    const QString &key, const QString &v1, const QString &v2 = {}, const QString &v3 = {})
{
    const auto text = [](const QString &v) { return v.isNull() ? QStringLiteral("") : v; };
    const auto record = extensions->Add(key);
    record->SetValue1(text(v1));
    record->SetValue2(text(v2));
    record->SetValue3(text(v3));
}
