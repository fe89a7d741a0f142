// Reading the registry stand-in: every registry operation reads the whole file once, so its cost
// must stay linear in the number of keys (many plug-ins or networks under one key).
// Goals: the cost per key at 200,000 keys within twice that at 5,000; a process's first read of
// 50,000 keys under 50 ms CPU; the host's registration check, which asks for every plug-in
// entry, one read however many entries there are.

#include "BenchSupport.h"
#include "FigureGoals.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <map>
#include <stdexcept>

namespace {

const QString kPlugIns = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\");
constexpr double kFirstReadGoalMs = 50.0;
std::map<qint64, double> gMicrosecondsPerKey;

// A registry with `keys` sibling keys under one parent, each with one value.
void WriteRegistry(int keys)
{
    QByteArray text = "[SOFTWARE\\LonWorks]\nLonWorks Path=/tmp\n\n";
    for (int i = 0; i < keys; ++i)
        text += "[SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\Plug-in " + QByteArray::number(i)
            + "]\n@=Name " + QByteArray::number(i) + "\n\n";
    QFile file(platform::Registry::filePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        throw std::runtime_error("cannot write the registry");
}

void RegistrySubKeys(benchmark::State &state)
{
    WriteRegistry(int(state.range(0)));
    double cpu = 0;
    for (auto _ : state) {
        const double start = ProcessCpuSeconds();
        const QStringList keys = platform::Registry::subKeys(kPlugIns);
        cpu += ProcessCpuSeconds() - start;
        if (keys.size() != state.range(0))
            state.SkipWithError("wrong number of keys");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    const double perKey = 1e6 * cpu / double(state.iterations()) / double(state.range(0));
    gMicrosecondsPerKey[state.range(0)] = perKey;
    state.counters["cpu_us_per_key"] = perKey;
    // Reported, never an error: an error would end the benchmark after its first, single
    // iteration trial, and that read's figure, fresh memory and all, would stand for the size.
    if (gMicrosecondsPerKey.count(5000) && state.range(0) > 5000) {
        const double growth = perKey / gMicrosecondsPerKey[5000];
        state.counters["per_key_vs_5000"] = growth;
        state.counters["goal_per_key_vs_5000"] = 2.0;
        ReportGoal(QStringLiteral("RegistrySubKeys/%1").arg(state.range(0)),
            QStringLiteral("%1 us of CPU per key, %2 times that at 5,000 keys (%3 us)")
                .arg(Figure(perKey, 3), Figure(growth), Figure(gMicrosecondsPerKey[5000], 3)),
            QStringLiteral("under 2 times"), growth < 2.0);
    }
}
BENCHMARK(RegistrySubKeys)
    ->Arg(5000)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// The first read of a process, in a process of its own: its memory is fresh, which a read in
// this process, after others, would not show.
void RegistryFirstReadOfAProcess(benchmark::State &state)
{
    WriteRegistry(int(state.range(0)));
    double worstMs = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--first-read"), QString::number(state.range(0)) });
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            state.SkipWithError("the reading process failed");
            return;
        }
        worstMs = std::max(worstMs, child.readAllStandardOutput().trimmed().toDouble());
    }
    state.counters["first_read_cpu_ms"] = worstMs;
    state.counters["goal_cpu_ms"] = kFirstReadGoalMs;
    ReportGoal(QStringLiteral("RegistryFirstReadOfAProcess/%1").arg(state.range(0)),
        QStringLiteral("worst of %1 processes %2 ms of CPU")
            .arg(state.iterations())
            .arg(Figure(worstMs, 1)),
        QStringLiteral("under %1 ms").arg(kFirstReadGoalMs), worstMs < kFirstReadGoalMs);
}
BENCHMARK(RegistryFirstReadOfAProcess)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(5);

// What lns-host asks before it starts the plug-in: which entry names the plug-in's class, and
// the program of the class registration.
void HostRegistrationCheck(benchmark::State &state)
{
    WriteRegistry(int(state.range(0)));
    double cpu = 0;
    for (auto _ : state) {
        const double start = ProcessCpuSeconds();
        const platform::RegistrySnapshot registry = platform::Registry::read();
        int entries = 0;
        for (const QString &entry : registry.subKeys(kPlugIns)) {
            ++entries;
            if (registry.value(kPlugIns + entry, QString())
                == QLatin1String("QTV52804.LNSPlugInAPI"))
                break;
        }
        benchmark::DoNotOptimize(registry.value(
            QStringLiteral("SOFTWARE\\Classes\\QTV52804.LNSPlugInAPI\\LocalServer32"), QString()));
        cpu += ProcessCpuSeconds() - start;
        if (entries != state.range(0))
            state.SkipWithError("not every entry was looked at");
    }
    state.counters["cpu_ms"] = 1000.0 * cpu / double(state.iterations());
}
BENCHMARK(HostRegistrationCheck)
    ->Arg(1000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// The child of RegistryFirstReadOfAProcess: one read, its CPU time in ms on stdout.
int FirstRead(int keys)
{
    const double start = ProcessCpuSeconds();
    const QStringList names = platform::Registry::subKeys(kPlugIns);
    const double ms = 1000.0 * (ProcessCpuSeconds() - start);
    std::printf("%.3f\n", ms);
    return names.size() == keys ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--first-read") {
        QCoreApplication app(argc, argv);
        return FirstRead(QByteArray(argv[2]).toInt());
    }
    const BenchHome home;
    if (!home.isValid())
        return 1;

    QCoreApplication app(argc, argv);
    QDir().mkpath(QFileInfo(platform::Registry::filePath()).path());
    const int status = RunBenchmarks(argc, argv, "bench_platform");
    PrintGoals();
    return status;
}
