// Importing one window from an annual shading file of 100,000 window sections: finding the
// window's section and reading its twelve periods must stay under 100 ms for the first, a middle
// and the last window; the last window of 1,000 and 10,000 sections shows the growth. The user
// imports once: the same three goals are measured again on the first import of a fresh process
// (the file in the page cache, as one just written or read is), where nothing the import builds
// on was used before. One mouse-drag step across the annual shading diagram, with its repaint,
// must stay within a frame (16 ms).

#include "BenchSupport.h"
#include "FigureGoals.h"
#include "platform/TextFile.h"
#include "sensor/ShadingFile.h"
#include "sensor/formJVD.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kSections = 100000;
constexpr int kSmallerFiles[] = { 1000, 10000 };
constexpr double kMaxMs = 100.0;

QString PathFor(int sections)
{
    return BenchFilePath(QStringLiteral("shading%1.dat").arg(sections));
}

QString WindowName(int section)
{
    return sensor::ShadingWindowName(
        QStringLiteral("Gebäude %1").arg(section / 6), 7 + section % 6);
}

void WriteFile(int sections)
{
    QString text = QStringLiteral("; Jahresverschattung, %1 Fenster\r\n").arg(sections);
    for (int s = 0; s < sections; ++s) {
        text += QStringLiteral("[%1] Fassade Süd, Fenster: %2\r\n").arg(s).arg(WindowName(s));
        for (int n = 1; n <= 12; ++n) {
            text += QStringLiteral("ZB%1=%2:15-%3:45;14:00-15:30;\r\n")
                        .arg(n, 2, 10, QLatin1Char('0'))
                        .arg(5 + n % 4, 2, 10, QLatin1Char('0'))
                        .arg(9 + n % 3, 2, 10, QLatin1Char('0'));
        }
    }
    QFile file(PathFor(sections));
    if (!file.open(QIODevice::WriteOnly) || file.write(platform::EncodeWindows1252(text)) < 0)
        throw std::runtime_error("cannot write the shading file");
}

void Import(benchmark::State &state, const char *name, int sections, int section, bool goal)
{
    const QString window = WindowName(section);
    const QString path = PathFor(sections);
    double worstMs = 0;
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const sensor::ShadingFileResult r = sensor::ReadShadingFile(path, window);
        const std::chrono::duration<double, std::milli> ms
            = std::chrono::steady_clock::now() - start;
        worstMs = std::max(worstMs, ms.count());
        if (!r.ok()) {
            state.SkipWithError("the import failed");
            return;
        }
    }
    // CPU time: other processes on a loaded machine do not inflate it.
    const double cpuMs = 1000.0 * (ProcessCpuSeconds() - cpuStart) / double(state.iterations());
    state.counters["cpu_ms"] = cpuMs;
    state.counters["worst_wall_ms"] = worstMs;
    state.counters["sections"] = sections;
    if (goal)
        ReportGoal(QLatin1String(name), QStringLiteral("CPU %1 ms").arg(Figure(cpuMs)),
            QStringLiteral("under %1 ms").arg(kMaxMs), cpuMs < kMaxMs);
}

void ImportFirstWindow(benchmark::State &state)
{
    Import(state, "ImportFirstWindow", kSections, 0, true);
}
void ImportMiddleWindow(benchmark::State &state)
{
    Import(state, "ImportMiddleWindow", kSections, kSections / 2, true);
}
void ImportLastWindow(benchmark::State &state)
{
    Import(state, "ImportLastWindow", kSections, kSections - 1, true);
}
void ImportLastWindowOf(benchmark::State &state)
{
    const int sections = int(state.range(0));
    Import(state, "ImportLastWindowOf", sections, sections - 1, false);
}
// A process of this program that imports one window, as the plug-in does on the user's first
// import, and prints the call's CPU time in ms; empty when the import failed.
constexpr char kFirstImportSwitch[] = "--first-import";

int FirstImportOfThisProcess(int argc, char **argv)
{
    const BenchHome home;
    if (!home.isValid() || argc != 4)
        return 1;
    QApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QString window = WindowName(QString::fromLatin1(argv[3]).toInt());
    const double start = ProcessCpuSeconds();
    const sensor::ShadingFileResult r = sensor::ReadShadingFile(path, window);
    const double cpuMs = 1000.0 * (ProcessCpuSeconds() - start);
    if (!r.ok())
        return 1;
    std::printf("%.3f\n", cpuMs);
    return 0;
}

// Each iteration starts a process for one import; the figure is that call's CPU time (the
// process's start is not counted), the median over the processes beside the worst.
void ImportFirstCallOfAProcess(benchmark::State &state, const char *name, int section)
{
    std::vector<double> cpuMs;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
            { QLatin1String(kFirstImportSwitch), PathFor(kSections), QString::number(section) });
        bool ok = false;
        const double ms = child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit
                && child.exitCode() == 0
            ? child.readAllStandardOutput().trimmed().toDouble(&ok)
            : 0;
        if (!ok) {
            state.SkipWithError("the import in a fresh process failed");
            ReportGoal(QLatin1String(name), QStringLiteral("the import failed"),
                QStringLiteral("under %1 ms").arg(kMaxMs), false);
            return;
        }
        cpuMs.push_back(ms);
    }
    std::sort(cpuMs.begin(), cpuMs.end());
    const double median = cpuMs[cpuMs.size() / 2];
    state.counters["first_call_cpu_ms"] = median;
    state.counters["worst_first_call_cpu_ms"] = cpuMs.back();
    ReportGoal(QLatin1String(name),
        QStringLiteral("CPU %1 ms (worst of %2 processes %3 ms)")
            .arg(Figure(median))
            .arg(cpuMs.size())
            .arg(Figure(cpuMs.back())),
        QStringLiteral("under %1 ms").arg(kMaxMs), median < kMaxMs);
}

void ImportFirstWindowFirstCall(benchmark::State &state)
{
    ImportFirstCallOfAProcess(state, "ImportFirstWindow, first call of a process", 0);
}
void ImportMiddleWindowFirstCall(benchmark::State &state)
{
    ImportFirstCallOfAProcess(state, "ImportMiddleWindow, first call of a process", kSections / 2);
}
void ImportLastWindowFirstCall(benchmark::State &state)
{
    ImportFirstCallOfAProcess(state, "ImportLastWindow, first call of a process", kSections - 1);
}

BENCHMARK(ImportFirstWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(ImportMiddleWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(ImportLastWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(ImportFirstWindowFirstCall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(ImportMiddleWindowFirstCall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(ImportLastWindowFirstCall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(ImportLastWindowOf)
    ->Arg(kSmallerFiles[0])
    ->Arg(kSmallerFiles[1])
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// Each step moves the held left button to the next cell of a row, which paints it, and draws
// the whole diagram anew.
void DragStep(benchmark::State &state)
{
    sensor::AnnualShadingTable table;
    sensor::ShadingDiagram diagram(table, nullptr);
    diagram.resize(403, 247);
    // The paint goes into an image: the offscreen platform exposes no window to repaint.
    QImage image(diagram.size(), QImage::Format_RGB32);
    const auto send = [&](QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, diagram.mapToGlobal(at),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
        QApplication::sendEvent(&diagram, &event);
    };
    send(QEvent::MouseButtonPress, diagram.CellRect(0, 0).center(), Qt::LeftButton);
    double worstMs = 0;
    int step = 0;
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        const int row = (step / 48) % 24, quarter = step % 48;
        ++step;
        const auto start = std::chrono::steady_clock::now();
        send(QEvent::MouseMove, diagram.CellRect(row, quarter).center(), Qt::LeftButton);
        diagram.render(&image);
        const std::chrono::duration<double, std::milli> ms
            = std::chrono::steady_clock::now() - start;
        worstMs = std::max(worstMs, ms.count());
    }
    send(QEvent::MouseButtonRelease, QPoint(-1, -1), Qt::NoButton);
    const double cpuMs = 1000.0 * (ProcessCpuSeconds() - cpuStart) / double(state.iterations());
    state.counters["cpu_ms"] = cpuMs;
    state.counters["worst_wall_ms"] = worstMs;
    if (table == sensor::AnnualShadingTable())
        state.SkipWithError("the drag painted nothing");
    else
        ReportGoal(QStringLiteral("DragStep"), QStringLiteral("CPU %1 ms").arg(Figure(cpuMs)),
            QStringLiteral("under a frame, 16 ms"), cpuMs < 16.0);
}
BENCHMARK(DragStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(500);

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], kFirstImportSwitch) == 0)
        return FirstImportOfThisProcess(argc, argv);
    const int status = RunWidgetBenchmarks(argc, argv, "bench_shading", [] {
        for (const int sections : { kSections, kSmallerFiles[0], kSmallerFiles[1] }) {
            WriteFile(sections);
            // The first read of a fresh file pays for the page cache; the imports do not.
            (void)sensor::ReadShadingFile(PathFor(sections), WindowName(sections - 1));
        }
    });
    PrintGoals();
    return status;
}
