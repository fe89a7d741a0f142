// Reading the registry stand-in: every registry call reads the whole file, so its cost per call
// must stay linear in the number of keys (many plug-ins or networks under one key).

#include "BenchSupport.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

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
    for (auto _ : state) {
        const QStringList keys
            = platform::Registry::subKeys(QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins"));
        if (keys.size() != state.range(0))
            state.SkipWithError("wrong number of keys");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(RegistrySubKeys)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    if (!home.isValid())
        return 1;

    QCoreApplication app(argc, argv);
    QDir().mkpath(QFileInfo(platform::Registry::filePath()).path());
    return RunBenchmarks(argc, argv, "bench_platform");
}
