// Opening the devices of one network as lns-host does it: a new automation instance, the network
// named, the window shown, then one batch of SendCommand calls released at once. Channel latency
// 0: the figure is the plug-in's own CPU time for taking over the devices and building the tree.
// Goal: 1,000 devices under 5 s, and the cost per device growing no more than linearly (the
// cost per device at 1,000 within twice that at 100).

#include "BenchDevice.h"
#include "BenchSupport.h"
#include "FigureGoals.h"
#include "InstallPages.h"
#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "lns/Lns.h"
#include "mainwindow/fMain.h"
#include "shell/AutomationServer.h"
#include "shell/CommandProcessing.h"
#include "shell/OpenedObjects.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <map>

namespace {

constexpr double kGoalSeconds = 5.0; // for 1,000 devices
std::map<int, double> gCpuPerDevice; // devices -> ms of CPU per device

QString CreateNetwork(int devices)
{
    static int created = 0;
    const QString name = QStringLiteral("BenchOpen%1x%2").arg(devices).arg(++created);
    MakeBenchNetwork(name, devices, 1, QStringLiteral("Subsystem 1"));
    return name;
}

// The requests lns-host sends for `open NETWORK --device ... --device ...`.
QStringList OpenAsTheHostDoes(shell::AutomationObject &plugIn, const QString &network, int devices)
{
    plugIn.Put(QStringLiteral("networkName"), network);
    plugIn.Put(QStringLiteral("Visible"), true);
    plugIn.Put(QStringLiteral("batch"), 1);
    for (int i = 1; i <= devices; ++i)
        plugIn.Call(QStringLiteral("SendCommand"),
            QJsonArray { 13, 7, QStringLiteral("Subsystem 1/VARDEK %1").arg(i) });
    QStringList opened;
    for (const QJsonValue &name : plugIn.Put(QStringLiteral("batch"), 0)["opened"].toArray())
        opened << name.toString();
    return opened;
}

void OpenDevices(benchmark::State &state)
{
    const int devices = int(state.range(0));
    const QString network = CreateNetwork(devices);
    double cpu = 0;
    for (auto _ : state) {
        auto plugIn = shell::CreatePlugInObject();
        const double start = ProcessCpuSeconds();
        const QStringList opened = OpenAsTheHostDoes(*plugIn, network, devices);
        cpu += ProcessCpuSeconds() - start;
        if (opened.size() != devices || shell::gOpenedDevices().size() != devices)
            state.SkipWithError("not every device was opened");
        plugIn.reset();
        shell::gCommandQueue().clear();
        shell::EndPlugIn();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double perDeviceMs = 1000.0 * cpu / double(state.iterations()) / devices;
    gCpuPerDevice[devices] = perDeviceMs;
    state.counters["cpu_s"] = cpu / double(state.iterations());
    state.counters["cpu_per_device_ms"] = perDeviceMs;
    if (devices == 1000) {
        state.counters["goal_cpu_s"] = kGoalSeconds;
        const double seconds = cpu / double(state.iterations());
        ReportGoal(QStringLiteral("OpenDevices/1000"),
            QStringLiteral("%1 s of CPU").arg(Figure(seconds)),
            QStringLiteral("under %1 s").arg(kGoalSeconds), seconds < kGoalSeconds);
    }
    if (gCpuPerDevice.count(100) && devices > 100) {
        const double growth = perDeviceMs / gCpuPerDevice[100];
        state.counters["per_device_vs_100"] = growth;
        ReportGoal(QStringLiteral("OpenDevices/%1").arg(devices),
            QStringLiteral("%1 ms of CPU per device, %2 times that at 100 devices")
                .arg(Figure(perDeviceMs), Figure(growth)),
            QStringLiteral("under 2 times"), growth < 2.0);
    }
}
BENCHMARK(OpenDevices)->Arg(100)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1);

// For comparison, no goal: the same devices handed over one command at a time, each processed
// at once, as lns-host did before it used a batch (the whole queue again at every command).
void OpenDevicesOneCommandEach(benchmark::State &state)
{
    const int devices = int(state.range(0));
    const QString network = CreateNetwork(devices);
    double cpu = 0;
    for (auto _ : state) {
        auto plugIn = shell::CreatePlugInObject();
        const double start = ProcessCpuSeconds();
        plugIn->Put(QStringLiteral("networkName"), network);
        plugIn->Put(QStringLiteral("Visible"), true);
        for (int i = 1; i <= devices; ++i)
            plugIn->Call(QStringLiteral("SendCommand"),
                QJsonArray { 13, 7, QStringLiteral("Subsystem 1/VARDEK %1").arg(i) });
        cpu += ProcessCpuSeconds() - start;
        plugIn.reset();
        shell::gCommandQueue().clear();
        shell::EndPlugIn();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["cpu_s"] = cpu / double(state.iterations());
}
BENCHMARK(OpenDevicesOneCommandEach)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1);

// The status line as long work drives it: a text at every step, short ones and long ones that
// end in an ellipsis. With `painted` the events run after each text (the line lays out and
// paints); without, the texts follow each other as while devices open. No goal: CPU per text.
void StatusTexts(benchmark::State &state)
{
    const bool painted = state.range(0) != 0;
    constexpr int kTexts = 1000;
    mainwindow::fMain *window = mainwindow::MainWindow();
    window->show();
    QCoreApplication::processEvents();
    QStringList texts;
    for (int i = 0; i < kTexts; ++i)
        texts << (i % 2 ? QStringLiteral("Device VARDEK %1: reading").arg(i)
                        : QStringLiteral("Device VARDEK %1: verifying the SMI motors. Nothing was "
                                         "written: no object is selected in the object list view.")
                              .arg(i));
    double cpu = 0;
    for (auto _ : state) {
        const double start = ProcessCpuSeconds();
        for (const QString &text : std::as_const(texts)) {
            window->SetStatusBarText(text, 1, 0);
            if (painted)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        cpu += ProcessCpuSeconds() - start;
    }
    state.counters["us_per_text"] = 1e6 * cpu / double(state.iterations()) / kTexts;
    window->hide();
}
BENCHMARK(StatusTexts)->ArgName("painted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int status = RunWidgetBenchmarks(argc, argv, "bench_open", [] {
        core::LoadLanguage();
        vardek::InstallPages();
        shell::SetEndProcessHook([] {});
    });
    PrintGoals();
    return status;
}
