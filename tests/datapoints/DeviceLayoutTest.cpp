/*
 * Tests how data points map onto the fixed device layout. GetNvName is checked on its own, with
 * numbered language texts. The fixture builds a network with one device from the VARDEK interface
 * file. Tests then check that the device's objects and NVs match the DeviceLayout constants, that
 * twins are found by member index, that alias suffixes follow the object path, and how device
 * state is read and written.
 */
#include "datapoints/DeviceLayout.h"

#include "CodecTestSupport.h"
#include "core/AliasNames.h"
#include "lns/Lns.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(DeviceLayout, NvNamesAndPseudoSources)
{
    // Numbered texts make each expected T value show which text number a selector picks.
    LanguageTextsScope texts;
    // Selectors from 0 to 51 give NV names, and 52, 66 and -1 give the invalid text. Selectors 62
    // to 65 and 100 to 102 give language texts, where 64 gives T74 while 65 gives T73.
    const struct
    {
        qint16 selector;
        bool flag;
        QString expected;
    } cases[] = {
        { 0, false, "nviRequest" },
        { 4, false, "nvoSwitch_1" },
        { 27, true, "nvoSetPoint_6" },
        { 38, false, "nviService" },
        { 39, false, "nvoService" },
        { 51, false, "nvoSetpointFb_6" },
        { 52, false, "Invalid" },
        { 66, true, "Invalid" },
        { -1, false, "Invalid" },
        { 62, true, "T71" },
        { 63, false, "T72" },
        { 100, true, "T110" },
        { 64, false, "T74" },
        { 101, true, "T112" },
        { 65, false, "T73" },
        { 102, true, "T111" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::GetNvName(c.selector, c.flag), c.expected) << c.selector;
}

class DeviceLayoutLns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.Open();
        // Removes leftover database files first, so a network from an earlier run cannot clash
        // with the new one.
        RemoveFiles();
        network = server.Networks()->Add(QStringLiteral("LayoutNet"));
        network->Open();
        system = network->Systems()->Item(1);
        const auto subsystem = system->Subsystems()->Add(QStringLiteral("Floor"));
        // The device is built from the interface file in the devices folder next to the test
        // executable.
        device = subsystem->AppDevices()->Add(QStringLiteral("Dev"),
            QCoreApplication::applicationDirPath() + QStringLiteral("/devices/VARDEK.xif"));
    }
    void TearDown() override
    {
        // The alias list is global, so it is cleared to keep it from reaching other tests.
        core::gAliasNames().clear();
        device.reset();
        system.reset();
        network.reset();
        server.Close();
        RemoveFiles();
    }
    static void RemoveFiles()
    {
        // Covers the SQLite database and its write-ahead-log and shared-memory side files.
        const QString base = QDir(lns::ObjectServer::DatabaseFolder()).filePath("LayoutNet.sqlite");
        for (const char *suffix : { "", "-wal", "-shm" })
            QFile::remove(base + QLatin1String(suffix));
    }
    // LNS collections count from 1 and DeviceLayout indexes from 0, so one is added.
    std::shared_ptr<lns::LonMarkObject> Object(int index)
    {
        return device->Interface()->lonmarkObjects()->Item(index + 1);
    }

    lns::ObjectServer server;
    std::shared_ptr<lns::Network> network;
    std::shared_ptr<lns::System> system;
    std::shared_ptr<lns::AppDevice> device;
};

TEST_F(DeviceLayoutLns, DeviceFollowsTheFixedLayout)
{
    const auto objects = device->Interface()->lonmarkObjects();
    ASSERT_EQ(objects->Count(), datapoints::DeviceLayout::ObjectCount);
    EXPECT_EQ(Object(datapoints::DeviceLayout::FirstSensor)->Name(), "BlindsSwitch[0]");
    EXPECT_EQ(Object(datapoints::DeviceLayout::FirstController + 5)->Name(), "BlindsController[5]");
    EXPECT_EQ(Object(datapoints::DeviceLayout::FirstActuator)->Name(), "BlindsActrSMI[0]");
    EXPECT_EQ(Object(datapoints::DeviceLayout::SharedInputs)->LonMarkType(),
        datapoints::DeviceLayout::SharedInputsType);

    const auto nvs = device->Interface()->NetworkVariables();
    ASSERT_EQ(nvs->Count(), datapoints::DeviceLayout::NvCount);
    // NV i of the collection, counting from 0, must carry the name GetNvName gives selector i.
    for (qint16 i = 0; i < datapoints::DeviceLayout::NvCount; ++i)
        EXPECT_EQ(nvs->Item(i + 1)->Name(), datapoints::GetNvName(i, false)) << i;
}

TEST_F(DeviceLayoutLns, CorrespondingNvsShareTheirMemberIndex)
{
    // The manual switch input of controller 0 finds its twin on controller 3.
    const auto source = device->Interface()->NetworkVariables()->Item(10 + 1);
    // Item 11 is selector 10, nviManSwitch_1, and its member index on controller 3 finds
    // nviManSwitch_4.
    const auto twin = datapoints::GetNvByLonmarkMemberIndex(
        Object(datapoints::DeviceLayout::FirstController + 3),
        qint16(source->LonMarkMemberIndex()));
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->Name(), "nviManSwitch_4");

    // An unknown member index and a null object both return null.
    EXPECT_EQ(datapoints::GetNvByLonmarkMemberIndex(
                  Object(datapoints::DeviceLayout::FirstController), 999),
        nullptr);
    EXPECT_EQ(datapoints::GetNvByLonmarkMemberIndex(nullptr, 1), nullptr);
}

TEST_F(DeviceLayoutLns, AliasSuffixFollowsTheObjectPath)
{
    const auto controller = Object(datapoints::DeviceLayout::FirstController);
    EXPECT_EQ(datapoints::GetObjectTypeText(controller), ""); // the list was never filled

    // The key is the network name, then the system and subsystem joined by a dot, then the device
    // and object.
    const QString path = "LayoutNet/" + system->Name() + ".Floor/Dev/BlindsController[0]";
    core::gAliasNames() = { { "other", "Nope" }, { path, "Kitchen" }, { path, "Later" } };
    EXPECT_EQ(datapoints::GetObjectTypeText(controller), " (Kitchen)"); // the first entry wins
    EXPECT_EQ(datapoints::GetTypeTextByKey(path), " (Kitchen)");
    EXPECT_EQ(datapoints::GetTypeTextByKey(path.toLower()), ""); // names compare exactly

    // A key without the object part matches the device itself.
    core::gAliasNames().append({ "LayoutNet/" + system->Name() + ".Floor/Dev", "Office" });
    EXPECT_EQ(datapoints::GetObjectTypeText(device), " (Office)");
}

TEST_F(DeviceLayoutLns, DeviceStateIsReadButNeverActedOn)
{
    // The state is stored as 12, yet GetDeviceState returns 3 both before and after the device
    // goes offline.
    datapoints::SetDeviceState(device, 12);
    EXPECT_EQ(device->State(), 12);
    EXPECT_EQ(datapoints::GetDeviceState(device), 3);
    server.Channel().SetOffline(*device, true);
    EXPECT_EQ(datapoints::GetDeviceState(device), 3); // a failing read is passed over
    // Setting the state of an offline device throws nothing.
    EXPECT_NO_THROW(datapoints::SetDeviceState(device, 4));
}
