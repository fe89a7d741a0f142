#pragma once

#include "BenchSupport.h"
#include "FigureGoals.h"
#include "lns/Channel.h"
#include "platform/Timing.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>

// The call log's transactions that crossed the channel; a store into the database copy alone
// takes no latency.
inline int ChannelTransactions(const QList<lns::CallRecord> &log)
{
    int count = 0;
    for (const lns::CallRecord &call : log)
        count += call.operation != QLatin1String("CpRawStore");
    return count;
}

struct ChannelOperation
{
    QString name {};
    int latencyMs = 10;
    // Returns false when the operation failed.
    std::function<bool()> run {};
    // Puts back what a run changed, before each run; not measured.
    std::function<void()> reset {};
    // Also run once with the latency really slept.
    bool wall = true;
    double goalPct = 1.0;
};

// A device operation over the channel, measured three ways:
// - own CPU: the process's CPU time on the virtual clock, where neither the channel's latency nor
//   the layers' waits are slept, so only the work of the plug-in and the stand-in counts;
// - channel: the call log's transactions times the latency, what a real device costs;
// - wall: one more run with the latency slept for real, printed on its own.
// The figures are always reported; the own CPU's share of the channel's time goes to the goals.
// Returns the transactions of one run.
inline double MeasureOverChannel(
    benchmark::State &state, lns::Channel &channel, const ChannelOperation &op)
{
    const bool wasVirtual = platform::VirtualTimeEnabled();
    const int wasLatency = channel.Latency();
    channel.SetLatency(op.latencyMs);
    platform::SetVirtualTime(true);
    double transactions = 0, cpuSeconds = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        if (op.reset)
            op.reset();
        channel.ClearCallLog();
        state.ResumeTiming();
        const double start = ProcessCpuSeconds();
        ok = op.run() && ok;
        cpuSeconds += ProcessCpuSeconds() - start;
        transactions += ChannelTransactions(channel.CallLog());
    }
    double wallMs = 0;
    if (op.wall) {
        platform::SetVirtualTime(false);
        if (op.reset)
            op.reset();
        const auto start = std::chrono::steady_clock::now();
        ok = op.run() && ok;
        wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    platform::SetVirtualTime(wasVirtual);
    channel.SetLatency(wasLatency);

    const double iterations = double(state.iterations());
    const double perRun = transactions / iterations;
    const double channelMs = perRun * op.latencyMs;
    const double cpuMs = 1000.0 * cpuSeconds / iterations;
    const double pct = channelMs > 0 ? 100.0 * cpuMs / channelMs : 0;
    state.counters["transactions"] = perRun;
    state.counters["channel_ms"] = channelMs;
    state.counters["own_cpu_ms"] = cpuMs;
    state.counters["own_cpu_pct"] = pct;
    state.counters["goal_pct"] = op.goalPct;
    if (op.wall)
        state.counters["wall_ms"] = wallMs;
    if (!ok)
        state.SetLabel("the operation failed");
    ReportGoal(op.name,
        ok ? QStringLiteral("own CPU %1 ms, %2 % of the channel's %3 ms (%4 transactions)")
                 .arg(Figure(cpuMs, 3), Figure(pct, 3), Figure(channelMs, 0), Figure(perRun, 0))
           : QStringLiteral("the operation failed"),
        QStringLiteral("own CPU under %1 % of the channel's time").arg(op.goalPct),
        ok && pct < op.goalPct);
    return perRun;
}
