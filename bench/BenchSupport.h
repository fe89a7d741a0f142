#pragma once

#include "platform/Settings.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <exception>
#include <functional>
#include <stdexcept>

// A benchmark works in a home of its own: its settings, registry and LonWorks folder never touch
// the user's. Create it before the application object.
class BenchHome
{
public:
    BenchHome()
    {
        if (!m_dir.isValid())
            return;
        const QString home = m_dir.path();
        qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
        qputenv("XDG_RUNTIME_DIR", home.toUtf8());
        qputenv("LONWORKS_REGISTRY", (home + "/config/lonworks/registry.ini").toUtf8());
        qputenv("LONWORKS_PATH", (home + "/data/lonworks").toUtf8());
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

// A folder of the benchmark's own for the files it writes, made on first use and removed when
// the process ends. Use it after the application object exists.
inline QString BenchFilePath(const QString &name)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("cannot make a folder for the benchmark's files");
    return dir.filePath(name);
}

// CPU time of the process: the plug-in's own cost, which a loaded machine does not inflate and
// which the channel's waiting does not count in.
inline double ProcessCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Reports a device operation's cost: transactions and channel time per iteration, the CPU time
// the plug-in spent beside it as overhead_pct (the gate: under 5 %) and the wall-clock overhead.
inline void ReportChannelOverhead(benchmark::State &state, double transactions,
    double channelSeconds, double cpuSeconds, double wallSeconds)
{
    const double iterations = double(state.iterations());
    const double overheadPct = 100.0 * cpuSeconds / channelSeconds;
    state.counters["transactions"] = transactions / iterations;
    state.counters["channel_ms"] = 1000.0 * channelSeconds / iterations;
    state.counters["plugin_cpu_ms"] = 1000.0 * cpuSeconds / iterations;
    state.counters["overhead_pct"] = overheadPct;
    state.counters["wall_overhead_pct"] = 100.0 * (wallSeconds - channelSeconds) / channelSeconds;
    if (overheadPct >= 5.0)
        state.SkipWithError("the plug-in's overhead is 5 % of the channel's time or more");
}

// Runs the registered benchmarks after `prepare`; a failure of either is reported under `name`
// and makes the exit status 1.
inline int RunBenchmarks(
    int argc, char **argv, const char *name, const std::function<void()> &prepare = {})
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        if (prepare)
            prepare();
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}

// Benchmarks of pages and collections: a home of their own, the widget application (the
// collections lock the windows while they work), and no notice that would wait for a click.
inline int RunWidgetBenchmarks(
    int argc, char **argv, const char *name, const std::function<void()> &prepare = {})
{
    const BenchHome home;
    if (!home.isValid())
        return 1;
    QApplication app(argc, argv);
    platform::SaveSetting(
        QStringLiteral("Optionen"), QStringLiteral("MsgIfCommFailure"), QStringLiteral("0"));
    return RunBenchmarks(argc, argv, name, prepare);
}
