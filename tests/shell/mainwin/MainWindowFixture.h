#pragma once

#include "../host/HostFixture.h"
#include "shell/Features.h"
#include "shell/PageDispatch.h"
#include "support/FormStub.h"
#include "tree/DestinationList.h"
#include "tree/ftree.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

// A page that logs what the main window asks of it.
class TestPage : public QWidget, public FormStub
{
public:
    TestPage(const QString &name, QStringList *log)
        : m_log(log)
    {
        setObjectName(name);
    }
    bool answer = true; // of CustomQueryUnload

    void OnNvUpdateOccurs(qint32 tag, const QVariant &value, lns::UpdateInfo *) override
    {
        *m_log
            << QStringLiteral("%1 update %2 %3").arg(objectName()).arg(tag).arg(value.toString());
    }
    bool CustomQueryUnload(qint16 iButtons = 3) override
    {
        *m_log << QStringLiteral("%1 asked %2").arg(objectName()).arg(iButtons);
        if (onAsk)
            onAsk();
        return answer;
    }
    std::function<void()> onAsk; // run when asked, to see what was done before

private:
    QStringList *m_log;
};

// The host fixture with the network open; the tests set the tree's selection and destination
// list as a user's clicks would leave them.
class MainWindowTest : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        OpenNetwork();
        window = mainwindow::MainWindow();
        m_previousFeatures = shell::gFeatures();
    }
    void TearDown() override
    {
        shell::gFeatures() = m_previousFeatures;
        core::gMatrixViewOpen() = false;
        core::gRegistering() = false;
        HostTest::TearDown();
    }

    TestPage *AddPage(const QString &name)
    {
        auto *page = new TestPage(name, &log);
        window->MdiArea()->addSubWindow(page)->show();
        return page;
    }

    // The tree window's destination list with one ticked row per object (null: an empty
    // entry, unticked), as a selection and the user's ticks leave it.
    static void TickDestinations(const QList<std::shared_ptr<lns::LonMarkObject>> &objects)
    {
        tree::ftree *tree = tree::TreeWindow();
        tree->lstDest->clear();
        tree::gDestObjects() = objects;
        for (const auto &object : objects)
            (new QTreeWidgetItem(tree->lstDest))
                ->setCheckState(0, object ? Qt::Checked : Qt::Unchecked);
    }
    std::shared_ptr<lns::LonMarkObject> ObjectOf(const QString &device) const
    {
        return Device(device)->Interface()->lonmarkObjects()->Item(2);
    }

    std::shared_ptr<lns::AppDevice> Device(const QString &name) const
    {
        return core::gSystem()
            ->Subsystems()
            ->Item(QStringLiteral("Subsystem 1"))
            ->AppDevices()
            ->Item(name);
    }

    mainwindow::fMain *window = nullptr;
    QStringList log;

private:
    std::shared_ptr<shell::CFeatures> m_previousFeatures;
};
