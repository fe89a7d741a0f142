// page-write LONWORKS-FOLDER NETWORK SECONDS: the plug-in as the host runs it on a network of
// another process's LonWorks folder: it opens "Subsystem 1/VARDEK 1", the page of its heartbeat
// interval, types SECONDS, prints "ready", presses Write and prints what the status bar then
// says; the network closes as the plug-in's window does. The host tests run it as a process and
// kill it at each write and sync of the Write in turn.
#include "core/BaseRes.h"
#include "platform/Settings.h"
#include "sensor/formSteps.h"
#include "support/Harness.h"
#include "support/TestEnv.h"

#include <QPushButton>
#include <cstdio>

namespace {

class PageWrite : public PlugInTest
{
};

} // namespace

TEST_F(PageWrite, OfTheHeartbeatInterval)
{
    const QStringList args = QCoreApplication::arguments();
    ASSERT_EQ(args.size(), 4) << "usage: page-write LONWORKS-FOLDER NETWORK SECONDS";
    const ScopedEnv folder("LONWORKS_PATH", args[1]);
    core::LoadLanguage();
    // A failure shows in the status bar, not in a notice of its own.
    platform::SaveSetting(
        QStringLiteral("Optionen"), QStringLiteral("MsgIfCommFailure"), QStringLiteral("0"));
    api = std::make_unique<shell::LNSPlugInAPI>();
    api->SetnetworkName(args[2]);
    api->SendCommand(13, 7, DevicePathIn(args[2], "Subsystem 1", "VARDEK 1"));
    ui::Select("BSeSndHrtbt00000");
    auto *page = ui::Page<sensor::formSteps>("formSteps");
    ASSERT_NE(page, nullptr);
    ui::Type(page->txtSteps, args[3]);
    std::fflush(stdout);
    std::printf("ready\n");
    std::fflush(stdout);
    ui::ClickOn(page->btnWrite);
    std::printf("%s\n", qPrintable(mainwindow::MainWindow()->StatusText(1)));
    std::fflush(stdout);
}
