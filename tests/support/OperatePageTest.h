#pragma once

// The fixture of the operate pages' tests: a network of two VARDEK devices opened as the host
// opens them, their NVs, what the channel wrote to them, entries and monitoring polls.

#include "core/BaseRes.h"
#include "datapoints/HexText.h"
#include "datapoints/SpinEdit.h"
#include "platform/Settings.h"
#include "platform/Timing.h"
#include "platformwidgets/InputState.h"
#include "shell/OpenedObjects.h"
#include "support/Harness.h"

#include <QPushButton>

class OperatePageTest : public PlugInTest
{
protected:
    static void BuildDevices(const QString &network)
    {
        core::LoadLanguage();
        core::gInvalidText() = core::GetResString(992);
        BuildNetwork(network, { { "Subsystem 1", { "VARDEK 1", "VARDEK 2" } } });
    }
    void OpenDevices(const QString &network)
    {
        QLocale::setDefault(QLocale::c());
        platform::SaveSetting(
            QStringLiteral("Optionen"), QStringLiteral("MsgIfCommFailure"), QStringLiteral("0"));
        api = std::make_unique<shell::LNSPlugInAPI>();
        api->SetnetworkName(network);
        for (int n = 1; n <= 2; ++n)
            api->SendCommand(13, 7, network + "/System/Subsystem 1/VARDEK " + QString::number(n));
    }
    void TearDown() override
    {
        if (m_shown && mainwindow::LoadedMainWindow())
            mainwindow::LoadedMainWindow()->hide();
        if (mainwindow::LoadedMainWindow()) {
            mainwindow::LoadedMainWindow()->InitForms();
            Channel().ClearFaults();
        }
        platformwidgets::ResetInputState();
        QLocale::setDefault(QLocale::system());
        PlugInTest::TearDown();
    }

    // The main window shown and active, as the user has it: a press moves the focus, which
    // commits the entry it leaves, before the pressed control gets the press. Hidden again when
    // the test ends.
    void ShowMainWindow()
    {
        QWidget *window = mainwindow::MainWindow();
        window->show();
        window->activateWindow();
        m_shown = true;
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    static lns::Channel &Channel() { return mainwindow::MainWindow()->LcaOS->Channel(); }
    static std::shared_ptr<lns::LonMarkObject> Object(int device, int index)
    {
        return shell::gOpenedDevices()
            .at(device - 1)
            ->Interface()
            ->lonmarkObjects()
            ->Item(index + 1);
    }
    static std::shared_ptr<lns::NetworkVariable> Nv(int device, int index)
    {
        return shell::gOpenedDevices()
            .at(device - 1)
            ->Interface()
            ->NetworkVariables()
            ->Item(index + 1);
    }
    static void SetNv(int device, int index, const QString &hex)
    {
        const auto nv = Nv(device, index);
        nv->SetFormat(QStringLiteral("RAW_HEX"));
        nv->SetValue(datapoints::HexToTabList(hex));
    }
    static QString NvHex(int device, int index) { return ui::Packed(Nv(device, index)); }
    // The NV writes the devices took, in order, as "device:NV=hex", or only the hex of those to
    // `nv`.
    static QStringList Writes(const char *nv = nullptr)
    {
        QStringList values;
        for (const lns::CallRecord &r : Channel().CallLog()) {
            if (r.operation != u"NvWrite" || !r.ok)
                continue;
            if (!nv)
                values << r.device + ":" + r.target + "=" + datapoints::TabListToHex(r.value);
            else if (r.target == QLatin1String(nv))
                values << datapoints::TabListToHex(r.value);
        }
        return values;
    }
    // A whole entry at once, as a paste.
    static void Enter(datapoints::SpinEdit *spin, const QString &text)
    {
        auto *edit = spin->findChild<QLineEdit *>("Text1");
        edit->setFocus();
        edit->selectAll();
        edit->insert(text);
    }
    // Time for the object server's monitoring, and its updates delivered.
    static void Poll()
    {
        platform::AdvanceVirtualTime(2000);
        mainwindow::MainWindow()->LcaOS->RunDuePolls();
        QCoreApplication::processEvents();
    }
    // The object server's next poll of every monitored NV, device 1's NV `nv` reported as
    // `update`: the updates wait in the event queue.
    static void QueueUpdate(int nv, const QString &update)
    {
        SetNv(1, nv, update);
        platform::AdvanceVirtualTime(2000);
        mainwindow::MainWindow()->LcaOS->RunDuePolls();
    }
    // On a monitored page: `typed` typed key by key into `spin`, the device's NV `nv` (of device
    // 1) reported as `update` by a poll while the entry waits, then Return when asked and the
    // page's Write. The entry stays shown through the update.
    static void TypeThroughUpdateAndWrite(datapoints::SpinEdit *spin, QPushButton *write, int nv,
        const QString &typed, const QString &update, bool withReturn)
    {
        auto *box = spin->findChild<QLineEdit *>("Text1");
        ui::Type(box, typed);
        SetNv(1, nv, update);
        Poll();
        EXPECT_EQ(spin->GetTextValue(), typed) << "the entry through the update";
        if (withReturn)
            QTest::keyClick(box, Qt::Key_Return);
        write->click(); // after Return the page has sent it already, and Write is off
    }

private:
    bool m_shown = false;
};
