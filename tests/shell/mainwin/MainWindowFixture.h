#pragma once

#include "../host/HostFixture.h"
#include "shell/Features.h"
#include "shell/PageDispatch.h"
#include "support/FormStub.h"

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
        return answer;
    }

private:
    QStringList *m_log;
};

// The host fixture with the network open, the tree link answering from members and the page
// entries of the dispatch logging their calls.
class MainWindowTest : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        OpenNetwork();
        window = MainWindow();
        TreeLink link;
        link.SelectedNodeKey = [this] { return selectedKey; };
        link.SelectedLonMarkObject = [this] { return selectedObject; };
        link.KeepDestinationColumns = [this](const QStringList &keep) { keptColumns = keep; };
        link.SaveColumnWidths = [this] { log << QStringLiteral("widths saved"); };
        link.GetSelectedDevices = [this](QList<std::shared_ptr<lns::AppDevice>> &devices) {
            devices = selectedDevices;
            return true;
        };
        m_previousLink = SetTreeLink(link);
        m_previousFeatures = gFeatures();
    }
    void TearDown() override
    {
        SetTreeLink(m_previousLink);
        gFeatures() = m_previousFeatures;
        gMatrixViewOpen() = false;
        gRegistering() = false;
        HostTest::TearDown();
    }

    TestPage *AddPage(const QString &name)
    {
        auto *page = new TestPage(name, &log);
        window->MdiArea()->addSubWindow(page)->show();
        return page;
    }

    std::shared_ptr<lns::AppDevice> Device(const QString &name) const
    {
        return gSystem()
            ->Subsystems()
            ->Item(QStringLiteral("Subsystem 1"))
            ->AppDevices()
            ->Item(name);
    }

    fMain *window = nullptr;
    QStringList log;
    QString selectedKey;
    std::shared_ptr<lns::LonMarkObject> selectedObject;
    QList<std::shared_ptr<lns::AppDevice>> selectedDevices;
    QStringList keptColumns;

private:
    TreeLink m_previousLink;
    std::shared_ptr<CFeatures> m_previousFeatures;
};
