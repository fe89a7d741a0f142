// Device configuration files: reading a file of 50,000 lines must stay under 50 ms. The export
// of a complete device and the import of its file over a channel with 10 ms per transaction: the
// own CPU on virtual time against the channel's time, goal under 1 %, the wall time with the
// latency slept printed beside it; the export's transactions beside the device's CPs.

#include "BenchDevice.h"
#include "BenchSupport.h"
#include "ChannelFigures.h"
#include "configfiles/ConfigTransfer.h"
#include "configfiles/DeviceConfigFile.h"
#include "lns/Lns.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 50000;
constexpr double kMaxReadMs = 50.0;
constexpr int kLatencyMs = 10;

QString BigFilePath()
{
    return BenchFilePath(QStringLiteral("big.KDC"));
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
    ReportGoal(QStringLiteral("ReadBigFile"), QStringLiteral("CPU %1 ms").arg(Figure(cpuMs)),
        QStringLiteral("under %1 ms").arg(kMaxReadMs), cpuMs < kMaxReadMs);
}
BENCHMARK(ReadBigFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

struct Device
{
    Device()
    {
        const BenchNetwork bench = OpenBenchNetwork(server);
        system = bench.system;
        device = bench.devices.first();
        // Every controller runs a loaded automaton type, so each carries an extension block.
        const QString identity = QStringLiteral("9FFFB20C0A1B0401\\3\\Bench\\1\\1.0\\");
        const auto record = system->Extensions()->Add(QStringLiteral("HELVOR_Matrix_1"));
        record->SetValue1(identity);
        record->SetValue2(QStringLiteral("in\\").repeated(120));
        record->SetValue3(QStringLiteral("st\\").repeated(168));
        for (const auto &object : *device->Interface()->lonmarkObjects())
            if (object->LonMarkType() == 22003)
                object->Extensions()->Add(QStringLiteral("HELVOR_Matrix"))->SetValue1(identity);
    }
    lns::ObjectServer server;
    std::shared_ptr<lns::System> system;
    std::shared_ptr<lns::AppDevice> device;
};

Device &Bench()
{
    static Device d;
    return d;
}

QString ExportPath()
{
    return BenchFilePath(QStringLiteral("VARDEK 1.KDC"));
}

bool Export()
{
    Device &d = Bench();
    configfiles::SystemRecordStore records(d.system);
    configfiles::TransferReport report;
    const bool saved = configfiles::SaveConfigFile(ExportPath(), [&](QIODevice &io) {
        configfiles::DeviceConfigWriter out(io);
        report = configfiles::WriteDeviceConfig(out, d.device, records);
        return out.ok() && !report.aborted;
    });
    return saved && report.complete();
}

int CpCount(const lns::AppDevice &device)
{
    int cps = device.ConfigProperties()->Count();
    for (const auto &object : *device.Interface()->lonmarkObjects()) {
        cps += object->ConfigProperties()->Count();
        for (const auto &nv : *object->NetworkVariables())
            cps += nv->ConfigProperties()->Count();
    }
    return cps;
}

void ExportDevice(benchmark::State &state)
{
    Device &d = Bench();
    const double transactions = MeasureOverChannel(
        state, d.server.Channel(), { QStringLiteral("ExportDevice"), kLatencyMs, Export });
    const int cps = CpCount(*d.device);
    state.counters["cps"] = cps;
    ReportGoal(QStringLiteral("ExportDevice"),
        QStringLiteral("%1 transactions for %2 CPs").arg(Figure(transactions, 0)).arg(cps),
        QStringLiteral("one read per CP"), transactions <= cps);
}
BENCHMARK(ExportDevice)->Unit(benchmark::kMillisecond)->Iterations(5);

// The exported file written back into the same device: one write per CP.
void ImportDevice(benchmark::State &state)
{
    Device &d = Bench();
    if (!QFile::exists(ExportPath()) && !Export()) {
        state.SkipWithError("the export for the import failed");
        return;
    }
    const configfiles::DeviceConfigFile file = configfiles::DeviceConfigFile::Read(ExportPath());
    const auto selected = d.device->Interface()->lonmarkObjects()->Item(1);
    MeasureOverChannel(state, d.server.Channel(),
        { QStringLiteral("ImportDevice"), kLatencyMs, [&] {
             configfiles::SystemRecordStore records(d.system);
             return configfiles::ApplyDeviceConfig(file, selected, records).complete();
         } });
}
BENCHMARK(ImportDevice)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    const int status = RunWidgetBenchmarks(argc, argv, "bench_configfiles", [] {
        WriteBigFile();
        // The first read of a fresh file pays for the page cache; the measured reads do not.
        (void)configfiles::DeviceConfigFile::Read(BigFilePath());
    });
    PrintGoals();
    return status;
}
