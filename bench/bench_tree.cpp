// Building the object tree for 100 opened devices with the built-in feature list, channel
// latency 0: what is measured is the plug-in's own time (nodes, texts, the closing selection).
// The build must stay under 100 ms.

#include "BenchSupport.h"
#include "InstallPages.h"
#include "lns/Lns.h"
#include "platform/Settings.h"
#include "core/BaseRes.h"
#include "shell/CommandProcessing.h"
#include "shell/Features.h"
#include "shell/OpenedObjects.h"
#include "core/PlugInState.h"
#include "shell/fMain.h"
#include "tree/ftree.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

constexpr int kDevices = 100;
constexpr double kMaxMs = 100.0;

void TreeBuild(benchmark::State &state)
{
    lns::ObjectServer server;
    server.Open();
    const auto network = server.Networks()->Add(QStringLiteral("BenchTree"));
    network->Open();
    const auto subsystem = network->Systems()->Item(1)->Subsystems()->Add(QStringLiteral("Sub"));
    const QString xif
        = QCoreApplication::applicationDirPath() + QStringLiteral("/devices/VARDEK.xif");
    for (int i = 0; i < kDevices; ++i) {
        gOpenedDevices.append(
            subsystem->AppDevices()->Add(QStringLiteral("VARDEK %1").arg(i), xif));
        gCommandQueue.append({ 13, 7, QStringLiteral("BenchTree/System/Sub/VARDEK %1").arg(i) });
    }
    gNetworkName = QStringLiteral("BenchTree");
    InitFeatures(nullptr);
    MainWindow();
    ftree *tree = TreeWindow();

    // One build before measuring: the process's first build also pays Qt's one-time set-up
    // (fonts, style), a cost of starting the application, not of the tree.
    RebuildTree();

    double worstMs = 0;
    double totalMs = 0;
    for (auto _ : state) {
        // The plug-in's own time: CPU time, which a loaded machine does not inflate.
        const double start = ProcessCpuSeconds();
        RebuildTree();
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
    if (worstMs >= kMaxMs)
        state.SkipWithError("tree build took 100 ms or more");
    gOpenedDevices.clear();
    gCommandQueue.clear();
    EndPlugIn();
}

} // namespace

BENCHMARK(TreeBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

int main(int argc, char **argv)
{
    const BenchHome home;
    if (!home.isValid())
        return 1;

    QApplication app(argc, argv);
    LoadLanguage();
    InstallPages();
    SetEndProcessHook([] {});
    return RunBenchmarks(argc, argv, "bench_tree");
}
