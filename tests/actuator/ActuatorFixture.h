#pragma once

#include "lns/Lns.h"
#include "support/PlugInTestSupport.h"

#include <gtest/gtest.h>

// An open object server with a network named after the test holding one VARDEK device; the
// network's files go when the test ends.
class ActuatorDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_name = QStringLiteral("Actuator.%1").arg(QLatin1String(info->name()));
        RemoveNetworkFiles(m_name);
        server = std::make_unique<lns::ObjectServer>();
        server->Open();
        network = server->Networks()->Add(m_name);
        network->Open();
        const auto sub = network->Systems()->Item(1)->Subsystems()->Add(QStringLiteral("Sub"));
        device = sub->AppDevices()->Add(QStringLiteral("VARDEK 1"), VardekXifPath());
    }
    void TearDown() override
    {
        device.reset();
        network.reset();
        server.reset();
        RemoveNetworkFiles(m_name);
    }

    // The LonMark object at 0-based index.
    std::shared_ptr<lns::LonMarkObject> Object(int index) const
    {
        return device->Interface()->lonmarkObjects()->Item(index + 1);
    }

    std::unique_ptr<lns::ObjectServer> server;
    std::shared_ptr<lns::Network> network;
    std::shared_ptr<lns::AppDevice> device;

private:
    QString m_name;
};
