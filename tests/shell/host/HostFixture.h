/*
 * Sets up a shared fixture for the host tests. It builds one network with two subsystems per suite
 * and gives each test a new LNSPlugInAPI. Tree rebuilds and plug-in registrations are counted
 * through hooks. Helpers form path strings inside that network and list the opened devices and
 * LonMark objects by name, and EXPECT_AUTOMATION_ERROR checks the number, source and text of a
 * thrown AutomationError.
 */
#pragma once

#include "core/AliasNames.h"
#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "lns/Lns.h"
#include "mainwindow/fMain.h"
#include "platformwidgets/Dialogs.h"
#include "shell/CommandProcessing.h"
#include "shell/LNSPlugInAPI.h"
#include "shell/OpenedObjects.h"
#include "support/Harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Expects `statement` to throw an AutomationError with `expected` and the plug-in name.
#define EXPECT_AUTOMATION_ERROR(statement, expected, text)                                         \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
            ADD_FAILURE() << "no AutomationError from " #statement;                                \
        } catch (const shell::AutomationError &e) {                                                \
            EXPECT_EQ(e.number(), qint32(expected));                                               \
            EXPECT_EQ(e.source(), core::PlugInName());                                             \
            EXPECT_EQ(e.description(), QString(text));                                             \
        }                                                                                          \
    } while (false)

// A network "HostNet" with devices "VARDEK 1" and "VARDEK 2" in "Subsystem 1" and "VARDEK 1" in
// "Subsystem 2"; one host class instance; the hooks count instead of ending the process.
class HostTest : public PlugInTest
{
protected:
    static QString NetName() { return QStringLiteral("HostNet"); }

    static void RemoveNetwork() { RemoveNetworkFiles(NetName()); }

    // Runs once per suite: it loads the language and builds the network files every test opens,
    // and TearDownTestSuite removes them.
    static void SetUpTestSuite()
    {
        core::LoadLanguage();
        BuildNetwork(NetName(),
            { { "Subsystem 1", { "VARDEK 1", "VARDEK 2" } }, { "Subsystem 2", { "VARDEK 1" } } });
    }
    static void TearDownTestSuite() { RemoveNetwork(); }

    // The base SetUp runs first. The tree hook adds one to treeCount on each rebuild. The register
    // hook counts calls and records gRegistering, and the hook it replaces is kept for TearDown.
    void SetUp() override
    {
        PlugInTest::SetUp();
        m_tree.emplace([this] { ++treeCount; });
        m_previousRegister = shell::SetRegisterPlugInWithLnsHook([this] {
            ++registerCount;
            registeringSeen = core::gRegistering();
        });
        // Each test starts with a new instance, and tests may reset or replace it.
        api = std::make_unique<shell::LNSPlugInAPI>();
    }

    // The base TearDown runs while both hooks are still installed; after it the tree scope ends
    // and the previous register hook is put back.
    void TearDown() override
    {
        PlugInTest::TearDown();
        m_tree.reset();
        shell::SetRegisterPlugInWithLnsHook(m_previousRegister);
    }

    // A put of networkName on this instance opens the suite's network.
    void OpenNetwork() { api->SetnetworkName(NetName()); }

    static QString DevicePath(const QString &sub, const QString &device)
    {
        return DevicePathIn(NetName(), sub, device);
    }
    static QString Device1() { return DevicePath("Subsystem 1", "VARDEK 1"); }
    static QString Device2() { return DevicePath("Subsystem 1", "VARDEK 2"); }
    // For example, ObjectPath("Subsystem 1", "VARDEK 1", "BlindsController[0]") is Device1()
    // followed by "/BlindsController[0]".
    static QString ObjectPath(const QString &sub, const QString &device, const QString &object)
    {
        return DevicePath(sub, device) + "/" + object;
    }

    static QStringList OpenedDeviceNames()
    {
        QStringList names;
        for (const auto &device : std::as_const(shell::gOpenedDevices()))
            names << device->Name();
        return names;
    }
    // Labels each object as device/object, taking the device three parents up and casting it to
    // AppDevice for its name.
    static QStringList OpenedObjectNames()
    {
        QStringList names;
        for (const auto &object : std::as_const(shell::gOpenedLonMarkObjects()))
            names
                << static_cast<lns::AppDevice *>(object->Parent()->Parent()->Parent().get())->Name()
                    + "/" + object->Name();
        return names;
    }

    // Read by the tests: rebuilds counted, registrations counted, and whether gRegistering was set
    // during the last registration.
    int treeCount = 0;
    int registerCount = 0;
    bool registeringSeen = false;

private:
    // Optional, so the rebuild hook's scope starts in SetUp and ends in TearDown.
    std::optional<ScopedTreeRebuild> m_tree;
    std::function<void()> m_previousRegister;
};
