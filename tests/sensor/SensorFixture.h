#pragma once

#include "core/AliasNames.h"
#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "lns/Lns.h"
#include "mainwindow/fMain.h"
#include "platform/Settings.h"
#include "platform/Timing.h"
#include "platformwidgets/Dialogs.h"
#include "shell/CommandProcessing.h"
#include "shell/Features.h"
#include "shell/LNSPlugInAPI.h"
#include "shell/OpenedObjects.h"
#include "support/Harness.h"
#include "tree/DestinationList.h"
#include "tree/ftree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

// A network "SensorNet" with "VARDEK 1" to "VARDEK 3" in "Subsystem 1", opened as the host does:
// networkName, then command 13 for each device; the real tree and main window.
class SensorTest : public PlugInTest
{
protected:
    static QString NetName() { return QStringLiteral("SensorNet"); }

    static void RemoveNetwork() { RemoveNetworkFiles(NetName()); }

    static void SetUpTestSuite()
    {
        core::LoadLanguage();
        core::gInvalidText() = core::GetResString(992);
        BuildNetwork(NetName(), { { "Subsystem 1", { "VARDEK 1", "VARDEK 2", "VARDEK 3" } } });
    }
    static void TearDownTestSuite() { RemoveNetwork(); }

    void SetUp() override
    {
        PlugInTest::SetUp();
        // The communication-failure notice is a modal window of its own; failures here are
        // seen on the page.
        platform::SaveSetting(
            QStringLiteral("Optionen"), QStringLiteral("MsgIfCommFailure"), QStringLiteral("0"));
        api = std::make_unique<shell::LNSPlugInAPI>();
        api->SetnetworkName(NetName());
    }

    void TearDown() override
    {
        // Pages may hold changes; closing asks nothing further here.
        if (mainwindow::LoadedMainWindow()) {
            mainwindow::LoadedMainWindow()->InitForms();
            mainwindow::LoadedMainWindow()->LcaOS->Channel().ClearFaults();
        }
        PlugInTest::TearDown();
    }

    static QString DevicePath(int n)
    {
        return DevicePathIn(NetName(), "Subsystem 1", "VARDEK " + QString::number(n));
    }
    void OpenDevices(int count)
    {
        for (int n = 1; n <= count; ++n)
            api->SendCommand(13, 7, DevicePath(n));
    }

    static tree::ftree *Tree() { return tree::LoadedTreeWindow(); }
    static lns::ObjectServer &Server() { return *mainwindow::MainWindow()->LcaOS; }
    static lns::Channel &Channel() { return Server().Channel(); }

    // A real left press on the node, as the user selects it.
    static void Press(const QString &key) { ui::Select(key); }
    static void Tick(int row, bool ticked) { ui::Tick(row, ticked); }
    template <class T> static T *Page(const char *name) { return ui::Page<T>(name); }

    // The device's LonMark object (0-based index) as the opened devices hold it.
    static std::shared_ptr<lns::LonMarkObject> Object(int device, int index)
    {
        return shell::gOpenedDevices()
            .at(device - 1)
            ->Interface()
            ->lonmarkObjects()
            ->Item(index + 1);
    }
    static std::shared_ptr<lns::ConfigProperty> ObjectCp(int device, int index, const char *name)
    {
        return Object(device, index)->ConfigProperties()->Item(QLatin1String(name));
    }
    static std::shared_ptr<lns::ConfigProperty> NvCp(int device, int nvIndex, const char *name)
    {
        return shell::gOpenedDevices()
            .at(device - 1)
            ->Interface()
            ->NetworkVariables()
            ->Item(nvIndex + 1)
            ->ConfigProperties()
            ->Item(QLatin1String(name));
    }
    static QString Packed(const std::shared_ptr<lns::ConfigProperty> &cp) { return ui::Packed(cp); }
    static void SetPacked(const std::shared_ptr<lns::ConfigProperty> &cp, const QString &hex)
    {
        ui::SetPacked(cp, hex);
    }

    static void Type(QLineEdit *edit, const QString &text) { ui::Type(edit, text); }
    static bool ShowsError(QLineEdit *edit)
    {
        return edit->palette().color(QPalette::Base) == QColor(255, 0, 0)
            && edit->palette().color(QPalette::Text) == QColor(255, 255, 255);
    }
};
