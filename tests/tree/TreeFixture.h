/*
 * Test fixture for the tree window, on a network built once per suite and removed after it, with a
 * fresh plug-in API per test. SetUpTestSuite builds the network and its matrix extension before
 * any test runs. Each SetUp runs the base SetUp first, then points a new API at that network. The
 * helpers open devices through the API and read the tree's node keys and texts and the destination
 * list's rows and ticks. FeatureList builds feature lists from rows of strings.
 */
#pragma once

#include "core/AliasNames.h"
#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "lns/Lns.h"
#include "mainwindow/fMain.h"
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
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

// A network "TreeNet" with "Dev A" and "Dev B" in "Subsystem 1" and a second "Dev A" in
// "Subsystem 2"; controller block 2 of the first "Dev A" carries the matrix identity "P1".
// The plug-in runs as under the host, with the real tree.
class TreeTest : public PlugInTest
{
protected:
    static QString NetName() { return QStringLiteral("TreeNet"); }

    static void RemoveNetwork() { RemoveNetworkFiles(NetName()); }

    static void SetUpTestSuite()
    {
        core::LoadLanguage();
        BuildNetwork(NetName(),
            { { "Subsystem 1", { "Dev A", "Dev B" } }, { "Subsystem 2", { "Dev A" } } },
            [](lns::Network &network) {
                const auto device
                    = network.Systems()->Item(1)->Subsystems()->Item(1)->AppDevices()->Item(1);
                AddExtension(device->Interface()->lonmarkObjects()->Item(10)->Extensions(),
                    QStringLiteral("HELVOR_Matrix"), QStringLiteral("P1"));
            });
    }
    static void TearDownTestSuite() { RemoveNetwork(); }

    void SetUp() override
    {
        PlugInTest::SetUp();
        api = std::make_unique<shell::LNSPlugInAPI>();
        api->SetnetworkName(NetName());
    }

    static QString DevicePath(const QString &sub, const QString &device)
    {
        return DevicePathIn(NetName(), sub, device);
    }
    static QString DevA() { return DevicePath("Subsystem 1", "Dev A"); }
    static QString DevB() { return DevicePath("Subsystem 1", "Dev B"); }
    static QString DevA2() { return DevicePath("Subsystem 2", "Dev A"); }

    void OpenDevices(const QStringList &paths)
    {
        // Sends one command per path, in the order given.
        for (const QString &path : paths)
            api->SendCommand(13, 7, path);
    }

    static tree::ftree *Tree() { return tree::LoadedTreeWindow(); }
    static QTreeWidget *Nodes() { return Tree()->trvObjects; }
    static QTreeWidget *Dest() { return Tree()->lstDest; }

    // Every node key in tree order.
    static QStringList Keys()
    {
        QStringList keys;
        // A std::function rather than a plain lambda, so that the lambda can call itself. The walk
        // is depth-first: each node's key comes before the keys of its children.
        std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
            keys << tree::ftree::NodeKey(item);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i));
        };
        for (int i = 0; i < Nodes()->topLevelItemCount(); ++i)
            walk(Nodes()->topLevelItem(i));
        return keys;
    }
    static QString Text(const QString &key)
    {
        auto *item = Tree()->Node(key);
        // A missing key gives a readable placeholder instead of dereferencing a null item.
        return item ? item->text(0) : QStringLiteral("<none>");
    }

    static void Press(const QString &key, Qt::MouseButton button = Qt::LeftButton)
    {
        ui::Press(key, button);
    }

    static QStringList RowTexts(int column = 0)
    {
        QStringList rows;
        // Only top-level rows are read; child items of the list are not included.
        for (int i = 0; i < Dest()->topLevelItemCount(); ++i)
            rows << Dest()->topLevelItem(i)->text(column);
        return rows;
    }
    static QList<int> TickedRows()
    {
        QList<int> rows;
        for (int i = 0; i < Dest()->topLevelItemCount(); ++i)
            if (Dest()->topLevelItem(i)->checkState(0) == Qt::Checked)
                rows << i + 1;
        return rows;
    }
    static void Tick(int row, bool ticked) { ui::Tick(row, ticked); }

    static std::shared_ptr<shell::CFeatures> FeatureList(const QList<QStringList> &rows)
    {
        // key, text, count, parent, profile, permission
        auto list = std::make_shared<shell::CFeatures>();
        for (const QStringList &r : rows) {
            // Columns 0 to 3 must exist, or indexing goes out of range; column 4 is optional
            // through value(). For example, {"k", "Text", "3", "p"} adds a row with count 3 and
            // parent "p".
            auto row = list->Add(r[0], r[1], 2, 1, qint16(r[2].toInt()), r.value(4), r[3]);
            // A row without a sixth column gets permission 0.
            row->SetBerechtigung(qint16(r.value(5, "0").toInt()));
        }
        return list;
    }
};
