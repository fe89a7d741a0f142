// Device configuration files: reading a file of 50,000 lines must stay under 50 ms, and the
// export of a complete device over a channel with 10 ms per transaction must add less than 5 %
// of the channel's time (CPU time of the process against latency x transactions).

#include "BenchSupport.h"
#include "configfiles/ConfigTransfer.h"
#include "configfiles/DeviceConfigFile.h"
#include "lns/Lns.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr int kLines = 50000;
constexpr double kMaxReadMs = 50.0;
constexpr int kLatencyMs = 10;
constexpr double kMaxOverheadPct = 5.0;

QTemporaryDir *gDir = nullptr;

QString BigFilePath()
{
    return gDir->filePath(QStringLiteral("big.KDC"));
}

// Objects of 10 NVs each; CP lines of 8-byte elements fill the rest.
void WriteBigFile()
{
    const bool ok = configfiles::SaveConfigFile(BigFilePath(), [](QIODevice &io) {
        configfiles::DeviceConfigWriter out(io);
        out.WriteHeader();
        out.WriteDeviceLine(QStringLiteral("VARDEK 1"));
        int lines = 5; // header and device line; the end marker is the last
        for (int object = 0; lines < kLines - 1; ++object) {
            const QString name = QStringLiteral("Object[%1]").arg(object);
            out.WriteObjectLine(name, name);
            ++lines;
            for (int nv = 0; nv < 10 && lines < kLines - 1; ++nv) {
                out.WriteNvLine(QStringLiteral("nv%1_%2").arg(object).arg(nv), name);
                const int elements = qMin(40, kLines - 2 - lines);
                out.WriteCpLines(
                    22, elements, 8, QStringList(elements, QStringLiteral("FF00000000000000")));
                lines += 1 + elements;
            }
        }
        out.WriteFooter();
        return out.ok();
    });
    if (!ok)
        throw std::runtime_error("cannot write the big file");
}

void ReadBigFile(benchmark::State &state)
{
    double worstMs = 0;
    const double cpuStart = ProcessCpuSeconds();
    qsizetype lines = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto file = configfiles::DeviceConfigFile::Read(BigFilePath());
        const std::chrono::duration<double, std::milli> ms
            = std::chrono::steady_clock::now() - start;
        worstMs = std::max(worstMs, ms.count());
        if (!file.IsValid()) {
            state.SkipWithError("the file was refused");
            return;
        }
        lines = file.Lines().size();
    }
    const double cpuMs = 1000.0 * (ProcessCpuSeconds() - cpuStart) / double(state.iterations());
    state.counters["lines"] = double(lines);
    state.counters["cpu_ms"] = cpuMs;
    state.counters["worst_wall_ms"] = worstMs;
    if (cpuMs >= kMaxReadMs)
        state.SkipWithError("reading 50,000 lines takes 50 ms or more");
}
BENCHMARK(ReadBigFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

struct Device
{
    Device()
    {
        server.Open();
        const auto network = server.Networks()->Add(QStringLiteral("Bench"));
        network->Open();
        system = network->Systems()->Item(1);
        const auto subsystem = system->Subsystems()->Add(QStringLiteral("Sub"));
        device = subsystem->AppDevices()->Add(QStringLiteral("VARDEK 1"),
            QCoreApplication::applicationDirPath() + QStringLiteral("/devices/VARDEK.xif"));
        // Every controller runs a loaded automaton type, so each carries an extension block.
        const QString identity = QStringLiteral("9FFFB20C0A1B0401\\3\\Bench\\1\\1.0\\");
        const auto record = system->Extensions()->Add(QStringLiteral("HELVOR_Matrix_1"));
        record->SetValue1(identity);
        record->SetValue2(QStringLiteral("in\\").repeated(120));
        record->SetValue3(QStringLiteral("st\\").repeated(168));
        for (const auto &object : *device->Interface()->lonmarkObjects())
            if (object->LonMarkType() == 22003)
                object->Extensions()->Add(QStringLiteral("HELVOR_Matrix"))->SetValue1(identity);
        server.Channel().SetLatency(kLatencyMs);
    }
    lns::ObjectServer server;
    std::shared_ptr<lns::System> system;
    std::shared_ptr<lns::AppDevice> device;
};

void ExportDevice(benchmark::State &state)
{
    static Device d;
    configfiles::SystemRecordStore records(d.system);
    lns::Channel &channel = d.server.Channel();
    const QString path = gDir->filePath(QStringLiteral("VARDEK 1.KDC"));
    qint64 transactions = 0;
    double cpuSeconds = 0;
    double seconds = 0;
    for (auto _ : state) {
        channel.ClearCallLog();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuSeconds();
        configfiles::TransferReport report;
        const bool saved = configfiles::SaveConfigFile(path, [&](QIODevice &io) {
            configfiles::DeviceConfigWriter out(io);
            report = configfiles::WriteDeviceConfig(out, d.device, records);
            return out.ok() && !report.aborted;
        });
        cpuSeconds += ProcessCpuSeconds() - cpuStart;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!saved || !report.complete()) {
            state.SkipWithError("the export failed");
            return;
        }
        transactions += channel.CallLog().size();
    }
    const double iterations = double(state.iterations());
    const double channelSeconds = transactions * kLatencyMs / 1000.0;
    const double overheadPct = 100.0 * cpuSeconds / channelSeconds;
    state.counters["transactions"] = double(transactions) / iterations;
    state.counters["channel_ms"] = 1000.0 * channelSeconds / iterations;
    state.counters["cpu_ms"] = 1000.0 * cpuSeconds / iterations;
    state.counters["overhead_pct"] = overheadPct;
    state.counters["wall_overhead_pct"] = 100.0 * (seconds - channelSeconds) / channelSeconds;
    if (overheadPct >= kMaxOverheadPct)
        state.SkipWithError("the export's own time is 5 % of the channel's time or more");
}
BENCHMARK(ExportDevice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv, "bench_configfiles", [] {
        static QTemporaryDir dir;
        gDir = &dir;
        WriteBigFile();
        // The first read of a fresh file pays for the page cache; the measured reads do not.
        (void)configfiles::DeviceConfigFile::Read(BigFilePath());
    });
}
