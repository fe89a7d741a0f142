// The automaton views: layout and paint of a full transition graph (24 states, 200 transitions,
// every one reachable) within one frame (16 ms), and building the transition matrix view of 200
// transitions (under 50 ms), with its two automaton requests over a channel without latency.
// The goals are judged on the process's CPU time, which a loaded machine does not inflate.

#include "BenchSupport.h"
#include "FigureGoals.h"
#include "controller/AutomatonViewTables.h"
#include "controller/TransitionGraph.h"
#include "controller/fControllerMatrixView.h"
#include "controllerfile/ControllerDescriptionFile.h"
#include "controllerfile/ControllerMatrix.h"
#include "core/PlugInState.h"
#include "lns/Lns.h"

#include <QImage>
#include <QPainter>
#include <chrono>

namespace {

// ReportGoal marks these goals met only when the average CPU milliseconds per iteration stay
// strictly below them.
constexpr double kFrameMs = 16.0;
constexpr double kMatrixViewMs = 50.0;

// 200 distinct transitions between 24 states: a chain through all of them, then the rest.
std::array<controllerfile::TransitionEntry, controller::kTransitionRows> FullTable()
{
    std::array<controllerfile::TransitionEntry, controller::kTransitionRows> table;
    int t = 0;
    // Step 1 is the chain 0→1→…→23→0, which makes every state reachable. Each later step links
    // every state to the one `step` further on. With 200 rows, steps 1 to 8 fill 192 rows and step
    // 9 adds the last 8, from states 0 to 7; row 24, for example, is 0→2. Pairs never repeat
    // because `step` stays between 1 and 23. Every row carries the same condition text.
    for (int step = 1; step < 24 && t < controller::kTransitionRows; ++step)
        for (int from = 0; from < 24 && t < controller::kTransitionRows; ++from)
            table[t++] = controllerfile::TransitionEntry { qint16(from), qint16((from + step) % 24),
                QStringLiteral("5A0000000003"), false };
    return table;
}

void Names(
    std::array<QString, 24> &names, std::array<qint32, 24> &back, std::array<qint32, 24> &fore)
{
    for (int s = 0; s < 24; ++s) {
        names[s] = QStringLiteral("State %1").arg(s);
        // The multiplication binds before the mask, which keeps the low 24 bits: state 0 gets
        // 0x102030, and state 15 gets 0x1020300 & 0xFFFFFF = 0x020300.
        back[s] = 0x102030 * (s + 1) & 0xFFFFFF;
        // Odd states get white text and even states black.
        fore[s] = s % 2 ? 0xFFFFFF : 0;
    }
}

void LayoutAndPaintFullGraph(benchmark::State &state)
{
    std::array<QString, 24> names;
    std::array<qint32, 24> back, fore;
    Names(names, back, fore);
    auto table = FullTable();
    // One image is reused by every iteration and cleared to white before each paint, so no
    // allocation is timed.
    QImage frame(410, 321, QImage::Format_ARGB32_Premultiplied);
    qsizetype boxes = 0;
    // The CPU span covers the whole loop, both the layout and the paint of every iteration.
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        const controller::TransitGraphLayout layout
            = controller::LayoutTransitionGraph(table, names, back, fore);
        frame.fill(Qt::white);
        QPainter p(&frame);
        p.setClipRect(frame.rect());
        controller::graphgeometry::Paint(p, layout, 0, 0, QPoint());
        // Only the last iteration's box count is reported; every iteration lays out the same
        // table.
        boxes = layout.Nodes.size();
    }
    // This average CPU time, not the wall time the table shows, is what the frame goal judges.
    const double cpuMs = 1000.0 * (ProcessCpuSeconds() - cpuStart) / double(state.iterations());
    state.counters["boxes"] = double(boxes);
    state.counters["cpu_ms"] = cpuMs;
    ReportGoal(QStringLiteral("LayoutAndPaintFullGraph"),
        QStringLiteral("CPU %1 ms (%2 boxes)").arg(Figure(cpuMs)).arg(boxes),
        QStringLiteral("within a frame, %1 ms").arg(kFrameMs), cpuMs < kFrameMs);
}
BENCHMARK(LayoutAndPaintFullGraph)->Unit(benchmark::kMillisecond);

// Built once: an open network with one device, the controller description stored on its block, and
// the full transition table with its state tables in place for the matrix view.
struct Network
{
    Network()
    {
        server.Open();
        const auto network = server.Networks()->Add(QStringLiteral("BenchAutomaton"));
        network->Open();
        // The system goes into core::gSystem(), which the device add and the store call below read
        // back.
        core::gSystem() = network->Systems()->Item(1);
        const QString xif
            = QCoreApplication::applicationDirPath() + QStringLiteral("/devices/VARDEK.xif");
        const auto device = core::gSystem()
                                ->Subsystems()
                                ->Add(QStringLiteral("Sub"))
                                ->AppDevices()
                                ->Add(QStringLiteral("VARDEK 1"), xif);
        controller
            = device->Interface()->lonmarkObjects()->Item(QStringLiteral("BlindsController[0]"));
        const auto file = controllerfile::ControllerDescription::Load(
            QCoreApplication::applicationDirPath() + QStringLiteral("/devices/SunBlind.INI"));
        // The file's identity is the type that both BuildStateTables and every ShowMatrix call
        // take.
        type = file.Identity();
        if (!controllerfile::StoreControllerDescription(
                core::gSystem(), file.TypeDescription(), { controller }))
            throw lns::LnsError(lns::Err::NotFound, QStringLiteral("the type was not stored"));
        // The full table is put in place before the state tables are built for the type.
        controller::TransitionTable() = FullTable();
        controller::BuildStateTables(type);
    }
    // As a member of the static object, the server stays open for every benchmark in the process.
    lns::ObjectServer server;
    datapoints::LonMarkObjectPtr controller;
    QString type;
};

Network &Bench()
{
    // Built on the first call. main calls Bench() in its prepare step, so setup costs no timed
    // iteration, and a setup failure is reported under the executable's name.
    static Network network;
    return network;
}

void BuildMatrixView(benchmark::State &state)
{
    Network &n = Bench();
    double cpuSeconds = 0;
    bool built = true;
    for (auto _ : state) {
        const double start = ProcessCpuSeconds();
        controller::fControllerMatrixView *view = controller::fControllerMatrixView::Load();
        view->ShowMatrix(n.controller, n.type, 255, 255, 2);
        // Only loading the view and showing the matrix fall inside the CPU span.
        cpuSeconds += ProcessCpuSeconds() - start;
        state.PauseTiming();
        // The check and the delete run with timing paused and outside the CPU span, so the view's
        // destruction is counted by neither figure.
        if (view->TableBuilds() != 1) {
            state.SkipWithError("the table was not built");
            built = false;
        }
        delete view;
        state.ResumeTiming();
    }
    const double cpuMs = 1000.0 * cpuSeconds / double(state.iterations());
    state.counters["cpu_ms"] = cpuMs;
    ReportGoal(QStringLiteral("BuildMatrixView"),
        built ? QStringLiteral("CPU %1 ms").arg(Figure(cpuMs))
              : QStringLiteral("the table was not built"),
        QStringLiteral("under %1 ms").arg(kMatrixViewMs), built && cpuMs < kMatrixViewMs);
}
// The table shows real time, while the goal still judges the CPU figure.
BENCHMARK(BuildMatrixView)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    const int status = RunWidgetBenchmarks(argc, argv, "bench_automaton", [] { Bench(); });
    // Goals are printed even when the status is 1.
    PrintGoals();
    return status;
}
