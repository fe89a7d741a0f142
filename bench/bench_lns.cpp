// Cost of one device transaction through the object server stand-in with no channel latency:
// the server's own overhead (database, formats, call log) that every page read and write pays.

#include "BenchDevice.h"
#include "BenchSupport.h"
#include "lns/Lns.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>

namespace {

struct Setup
{
    Setup()
    {
        device = AddBenchDevice(server);
        server.Channel().SetLatency(0);
    }
    lns::ObjectServer server;
    std::shared_ptr<lns::AppDevice> device;
};

Setup &Bench()
{
    static Setup setup;
    return setup;
}

void Finish(benchmark::State &state)
{
    // One iteration is one transaction: Time is the cost of a transaction.
    state.SetItemsProcessed(state.iterations());
    Bench().server.Channel().ClearCallLog();
}

void NvRead(benchmark::State &state)
{
    const auto nv
        = Bench().device->Interface()->NetworkVariables()->Item(QStringLiteral("nvoSetPoint_1"));
    for (auto _ : state)
        benchmark::DoNotOptimize(nv->Value());
    Finish(state);
}
BENCHMARK(NvRead);

void NvWrite(benchmark::State &state)
{
    const auto nv
        = Bench().device->Interface()->NetworkVariables()->Item(QStringLiteral("nviManSwitch_1"));
    const QString values[] = { QStringLiteral("1\tc8\t0\t0"), QStringLiteral("0\t0\tff\tff") };
    int i = 0;
    for (auto _ : state)
        nv->SetValue(values[i++ & 1]);
    Finish(state);
}
BENCHMARK(NvWrite);

// One element of a small CP and of the largest one (200 elements of 8 bytes).
void CpElementRead(benchmark::State &state, const char *object, const char *name, int element)
{
    const auto cp = Bench()
                        .device->Interface()
                        ->lonmarkObjects()
                        ->Item(QString::fromLatin1(object))
                        ->ConfigProperties()
                        ->Item(QString::fromLatin1(name));
    cp->SetFormat(lns::Format::RawHexPacked);
    for (auto _ : state)
        benchmark::DoNotOptimize(cp->ElementValue(element));
    Finish(state);
}
BENCHMARK_CAPTURE(CpElementRead, small, "BlindsActrSMI[0]", "AngleBlock", 0);
BENCHMARK_CAPTURE(CpElementRead, large, "BlindsController[0]", "TransitConditionRecord", 150);

} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    if (!home.isValid())
        return 1;

    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv, "bench_lns", [] { Bench(); });
}
