#pragma once

#include "core/BaseRes.h"
#include "platform/Settings.h"
#include "shell/OpenedObjects.h"
#include "support/Harness.h"

#include <QDir>
#include <QFile>

// "ActuatorNet" with "VARDEK 1" and "VARDEK 2", built once per test suite; every test gets a
// fresh copy, with both devices opened as the host does.
class TwoDeviceNetworkTest : public PlugInTest
{
protected:
    static QString NetName() { return QStringLiteral("ActuatorNet"); }
    static QString DbFile(const QString &name)
    {
        return QDir(lns::ObjectServer::DatabaseFolder()).filePath(name + ".sqlite");
    }
    static QString Template() { return DbFile(QStringLiteral("ActuatorNetTemplate")); }

    static void SetUpTestSuite()
    {
        core::LoadLanguage();
        core::gInvalidText() = core::GetResString(992);
        BuildNetwork(NetName(), { { "Subsystem 1", { "VARDEK 1", "VARDEK 2" } } });
        QFile::remove(Template());
        QFile::rename(DbFile(NetName()), Template());
    }
    static void TearDownTestSuite() { QFile::remove(Template()); }

    void SetUp() override
    {
        PlugInTest::SetUp();
        RemoveNetworkFiles(NetName());
        ASSERT_TRUE(QFile::copy(Template(), DbFile(NetName())));
        platform::SaveSetting(
            QStringLiteral("Optionen"), QStringLiteral("MsgIfCommFailure"), QStringLiteral("0"));
        api = std::make_unique<shell::LNSPlugInAPI>();
        api->SetnetworkName(NetName());
        for (int n = 1; n <= 2; ++n)
            api->SendCommand(13, 7, NetName() + "/System/Subsystem 1/VARDEK " + QString::number(n));
    }
    void TearDown() override
    {
        if (mainwindow::LoadedMainWindow()) {
            mainwindow::LoadedMainWindow()->InitForms();
            mainwindow::LoadedMainWindow()->LcaOS->Channel().ClearFaults();
        }
        PlugInTest::TearDown();
        RemoveNetworkFiles(NetName());
    }

    // The main window shown, as the host shows it: a page is laid out only when shown. (Tests
    // that need no layout leave it hidden: every repaint of a shown window costs time.)
    void ShowMainWindow() { api->SetVisible(true); }
    static std::shared_ptr<lns::AppDevice> Device(int n)
    {
        return shell::gOpenedDevices().at(n - 1);
    }
    // The CP of the device's LonMark object at 0-based index.
    static std::shared_ptr<lns::ConfigProperty> Cp(int device, int index, const char *name)
    {
        return Device(device)
            ->Interface()
            ->lonmarkObjects()
            ->Item(index + 1)
            ->ConfigProperties()
            ->Item(QLatin1String(name));
    }
};
