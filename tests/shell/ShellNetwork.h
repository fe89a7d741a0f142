/*
 * Fixture giving each test an open object server with a test-named network, the first system,
 * device "Dev1" and one LonMark object of that device. SetUp builds them in order; TearDown
 * releases them and removes the network's files. AddRecord adds an extension record with up to
 * three values.
 */
#pragma once

#include "lns/Lns.h"
#include "support/PlugInTestSupport.h"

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
        m_name = TestNetworkName();
        server = std::make_unique<lns::ObjectServer>();
        server->Open();
        network = AddTestNetwork(*server, m_name, { { "Sub", { "Dev1" } } });
        system = network->Systems()->Item(1);
        device = system->Subsystems()->Item(1)->AppDevices()->Item(1);
        // The object at position 8 of the device's interface, used as the controller by the tests.
        controller = device->Interface()->lonmarkObjects()->Item(8); // BlindsController[0]
    }
    // The pointers are released, controller first and server last, before RemoveNetworkFiles
    // deletes the network's files.
    void TearDown() override
    {
        controller.reset();
        device.reset();
        system.reset();
        network.reset();
        server.reset();
        RemoveNetworkFiles(m_name);
    }

    // The second and third values default to empty, for records that carry only one.
    static void AddRecord(const std::shared_ptr<lns::ExtensionCollection> &extensions,
        const QString &key, const QString &v1, const QString &v2 = {}, const QString &v3 = {})
    {
        AddExtension(extensions, key, v1, v2, v3);
    }

    std::unique_ptr<lns::ObjectServer> server;
    std::shared_ptr<lns::Network> network;
    std::shared_ptr<lns::System> system;
    std::shared_ptr<lns::AppDevice> device;
    std::shared_ptr<lns::LonMarkObject> controller;

private:
    QString m_name;
};
