#pragma once

#include "lns/Lns.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// An open object server with a network named after the test, holding one VARDEK device "Dev1";
// the network's files go when the test ends.
class ShellNetwork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_name = QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') + info->name();
        m_name.replace(QLatin1Char('/'), QLatin1Char('_'));
        RemoveFiles();
        server = std::make_unique<lns::ObjectServer>();
        server->Open();
        network = server->Networks()->Add(m_name);
        network->Open();
        system = network->Systems()->Item(1);
        device = system->Subsystems()
                     ->Add(QStringLiteral("Sub"))
                     ->AppDevices()
                     ->Add(QStringLiteral("Dev1"),
                         QCoreApplication::applicationDirPath() + "/devices/VARDEK.xif");
        controller = device->Interface()->lonmarkObjects()->Item(8); // BlindsController[0]
    }
    void TearDown() override
    {
        controller.reset();
        device.reset();
        system.reset();
        network.reset();
        server.reset();
        RemoveFiles();
    }

    static void AddRecord(const std::shared_ptr<lns::ExtensionCollection> &extensions,
        const QString &key, const QString &v1, const QString &v2 = {}, const QString &v3 = {})
    {
        // The database takes an empty text, not a null one.
        const auto text = [](const QString &v) { return v.isNull() ? QStringLiteral("") : v; };
        const auto record = extensions->Add(key);
        record->SetValue1(text(v1));
        record->SetValue2(text(v2));
        record->SetValue3(text(v3));
    }

    std::unique_ptr<lns::ObjectServer> server;
    std::shared_ptr<lns::Network> network;
    std::shared_ptr<lns::System> system;
    std::shared_ptr<lns::AppDevice> device;
    std::shared_ptr<lns::LonMarkObject> controller;

private:
    void RemoveFiles()
    {
        const QString base = QDir(lns::ObjectServer::DatabaseFolder()).filePath(m_name + ".sqlite");
        for (const char *suffix : { "", "-wal", "-shm" })
            QFile::remove(base + QLatin1String(suffix));
    }

    QString m_name;
};
