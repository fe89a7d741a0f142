// Building the object tree for 100 and for 1,000 opened devices with the built-in feature list,
// channel latency 0: what is measured is the plug-in's own time (nodes, texts, the closing
// selection). A rebuild must stay under 100 ms for 100 devices and under 500 ms for 1,000, and so
// must the first build of 1,000 devices just taken from the network (TreeFirstBuild).

#include "BenchDevice.h"
#include "BenchSupport.h"
#include "FigureGoals.h"
#include "InstallPages.h"
#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "lns/Lns.h"
#include "mainwindow/fMain.h"
#include "platform/Settings.h"
#include "shell/CommandProcessing.h"
#include "shell/Features.h"
#include "shell/OpenedObjects.h"
#include "tree/ftree.h"

#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

void TreeBuild(benchmark::State &state)
{
    const int kDevices = int(state.range(0));
    const double kMaxMs = kDevices > 100 ? 500.0 : 100.0;
    const QString name = QStringLiteral("BenchTree%1").arg(kDevices);
    lns::ObjectServer server;
    const BenchNetwork bench = OpenBenchNetwork(server, name, kDevices, 0);
    for (int i = 0; i < kDevices; ++i) {
        shell::gOpenedDevices().append(bench.devices[i]);
        shell::gCommandQueue().append(
            { 13, 7, name + QStringLiteral("/System/Sub/VARDEK %1").arg(i) });
    }
    core::gNetworkName() = name;
    shell::InitFeatures(nullptr);
    mainwindow::MainWindow();
    tree::ftree *tree = tree::TreeWindow();

    // One build before measuring: the process's first build also pays Qt's one-time set-up
    // (fonts, style), a cost of starting the application, not of the tree.
    shell::RebuildTree();

    double worstMs = 0;
    double totalMs = 0;
    for (auto _ : state) {
        // The plug-in's own time: CPU time, which a loaded machine does not inflate.
        const double start = ProcessCpuSeconds();
        shell::RebuildTree();
        const double tookMs = 1000.0 * (ProcessCpuSeconds() - start);
        worstMs = std::max(worstMs, tookMs);
        totalMs += tookMs;
    }
    int nodes = 0;
    for (QTreeWidgetItemIterator it(tree->trvObjects); *it; ++it)
        ++nodes;
    state.counters["nodes"] = nodes;
    state.counters["worst_cpu_ms"] = worstMs;
    state.counters["mean_cpu_ms"] = state.iterations() ? totalMs / double(state.iterations()) : 0;
    ReportGoal(QStringLiteral("TreeBuild/%1").arg(kDevices),
        QStringLiteral("worst %1 ms of CPU (mean %2 ms)")
            .arg(Figure(worstMs, 1), Figure(totalMs / double(state.iterations()), 1)),
        QStringLiteral("under %1 ms").arg(kMaxMs), worstMs < kMaxMs);
    shell::gOpenedDevices().clear();
    shell::gCommandQueue().clear();
    shell::EndPlugIn();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the window goes now
}

// The first build over devices just taken from a network opened afresh: nothing of them was read
// yet. Goal: under 500 ms CPU for 1,000 devices. With range(1) 1 every device is read whole
// first, in the timed part, as the object server did before it read members on demand: the
// figure to compare with.
void TreeFirstBuild(benchmark::State &state)
{
    const int kDevices = int(state.range(0));
    const bool whole = state.range(1) != 0;
    const double kMaxMs = 500.0;
    const QString name = QStringLiteral("BenchFirstTree%1%2").arg(kDevices).arg(whole ? "W" : "");
    MakeBenchNetwork(name, kDevices, 0);
    for (int i = 0; i < kDevices; ++i)
        shell::gCommandQueue().append(
            { 13, 7, name + QStringLiteral("/System/Sub/VARDEK %1").arg(i) });
    core::gNetworkName() = name;
    shell::InitFeatures(nullptr);
    mainwindow::MainWindow();
    tree::TreeWindow();

    double worstMs = 0;
    double totalMs = 0;
    for (auto _ : state) {
        // A network opened afresh: a graph of its own, nothing read yet.
        shell::gOpenedDevices().clear();
        lns::ObjectServer fresh;
        fresh.Open();
        const auto network = fresh.Networks()->Item(name);
        network->Open();
        const auto devices = network->Systems()->Item(1)->Subsystems()->Item(1)->AppDevices();
        for (int i = 1; i <= kDevices; ++i)
            shell::gOpenedDevices().append(devices->Item(i));

        const double start = ProcessCpuSeconds();
        if (whole)
            for (const auto &device : std::as_const(shell::gOpenedDevices()))
                device->Interface()->NetworkVariables();
        shell::RebuildTree();
        const double tookMs = 1000.0 * (ProcessCpuSeconds() - start);
        worstMs = std::max(worstMs, tookMs);
        totalMs += tookMs;
        shell::gOpenedDevices().clear();
        network->Close();
    }
    state.counters["worst_cpu_ms"] = worstMs;
    state.counters["mean_cpu_ms"] = state.iterations() ? totalMs / double(state.iterations()) : 0;
    if (!whole) {
        state.counters["goal_cpu_ms"] = kMaxMs;
        ReportGoal(QStringLiteral("TreeFirstBuild/%1").arg(kDevices),
            QStringLiteral("worst %1 ms of CPU").arg(Figure(worstMs, 1)),
            QStringLiteral("under %1 ms").arg(kMaxMs), worstMs < kMaxMs);
    }
    shell::gCommandQueue().clear();
    shell::EndPlugIn();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

BENCHMARK(TreeBuild)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK(TreeFirstBuild)
    ->Args({ 1000, 0 })
    ->Args({ 1000, 1 })
    ->ArgNames({ "devices", "read_whole" })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int main(int argc, char **argv)
{
    const int status = RunWidgetBenchmarks(argc, argv, "bench_tree", [] {
        core::LoadLanguage();
        vardek::InstallPages();
        shell::SetEndProcessHook([] {});
    });
    PrintGoals();
    return status;
}
