// A page read and a page write through the displayed NV and CP collections, 20 NVs and 20 CPs,
// over a channel with 10 ms per transaction. The channel's time (latency x transactions, plus
// the 200 ms each written NV waits before it is read back) is what a real device costs; what the
// layer and the object server stand-in add beyond it is reported as overhead_pct.

#include "BenchDevice.h"
#include "BenchSupport.h"
#include "datapoints/DisplayedCpItems.h"
#include "datapoints/DisplayedNvItems.h"
#include "datapoints/INvForm.h"
#include "lns/Lns.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>

namespace {

constexpr int kLatencyMs = 10;
constexpr int kReadBackMs = 200;

// A page that shows nothing and hands out a fixed hex text per item.
class BenchPage : public INvForm
{
public:
    QHash<qint16, QString> hex;

    void OnNvUpdateOccurs(qint32, const QVariant &, lns::UpdateInfo *) override { }
    QString GetDisplayedValueAsHex(qint16 iItem, qint16) override { return hex.value(iItem); }
    void DisplayValue(const QString &, qint16, qint16) override { }
    void DisplayStatusText(const QString &) override { }
    void SetStatusProgressRange(qint16, qint16) override { }
    void DisplayStatusProgress(qint16) override { }
    void ShowStatusError(bool) override { }
    bool CustomQueryUnload(qint16 = 3) override { return true; }
    DisplayedCpItems *GetDisplayedCpItems() override { return nullptr; }
    void SyncDbToCurrentView() override { }
};

struct Setup
{
    Setup()
    {
        const auto device = AddBenchDevice(server);
        const auto objects = device->Interface()->lonmarkObjects();
        controller = objects->Item(QStringLiteral("BlindsController[0]"));
        actuator = objects->Item(QStringLiteral("BlindsActrSMI[0]"));

        // NVs: the 18 controller channel NVs and two actuator setpoints, all of 4 bytes; written
        // to controller 0, they land on its NVs of the same member index.
        nvs.SetLonmarkObject(controller);
        qint16 item = 0;
        for (qint16 nv :
            { 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 40, 41 }) {
            ++item;
            nvs.Add(QString::number(item), nv, 4, QStringLiteral("RAW_HEX"), {}, nullptr, false);
            nvPage.hex.insert(item, QStringLiteral("01C80000"));
        }
        // CPs: the 15 CPs of an actuator channel, five of them shown twice.
        struct Cp
        {
            qint16 type, length;
        };
        const Cp cpItems[] = { { 2, 23 }, { 4, 2 }, { 29, 2 }, { 30, 1 }, { 31, 2 }, { 32, 2 },
            { 33, 2 }, { 36, 1 }, { 37, 1 }, { 38, 1 }, { 39, 1 }, { 41, 2 }, { 42, 2 }, { 43, 1 },
            { 44, 1 }, { 4, 2 }, { 29, 2 }, { 31, 2 }, { 36, 1 }, { 41, 2 } };
        item = 0;
        for (const Cp &cp : cpItems) {
            ++item;
            cps.Add(
                QString::number(item), cp.length, 1, cp.type, {}, {}, DisplayedCpItem::OwnerObject);
            cpPage.hex.insert(item, QStringLiteral("00").repeated(cp.length));
        }
        if (!cps.AttachNames(actuator))
            throw lns::LnsError(lns::Err::NotFound, QStringLiteral("a CP item found no CP"));
        server.Channel().SetLatency(kLatencyMs);
    }

    lns::ObjectServer server;
    LonMarkObjectPtr controller;
    LonMarkObjectPtr actuator;
    DisplayedNvItems nvs;
    DisplayedCpItems cps;
    BenchPage nvPage;
    BenchPage cpPage;
};

Setup &Bench()
{
    static Setup setup;
    return setup;
}

// Runs `operation` per iteration and compares the time it takes beyond the channel's with the
// channel's time. The gate is on the CPU time the layer spends, which machine load does not
// inflate; the wall-clock overhead is reported beside it.
void Measure(benchmark::State &state, const std::function<bool()> &operation)
{
    lns::Channel &channel = Bench().server.Channel();
    qint64 transactions = 0;
    qint64 readBacks = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        channel.ClearCallLog();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuSeconds();
        const bool ok = operation();
        cpuSeconds += ProcessCpuSeconds() - cpuStart;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            state.SkipWithError("the page operation failed");
            return;
        }
        const QList<lns::CallRecord> log = channel.CallLog();
        transactions += log.size();
        for (const lns::CallRecord &call : log)
            readBacks += call.operation == QLatin1String("NvWrite") && call.ok;
    }
    const double channelSeconds = (transactions * kLatencyMs + readBacks * kReadBackMs) / 1000.0;
    ReportChannelOverhead(state, double(transactions), channelSeconds, cpuSeconds, seconds);
}

void PageRead(benchmark::State &state)
{
    Setup &b = Bench();
    Measure(state, [&b] {
        const bool nvs = b.nvs.ReadNvItems(b.nvPage);
        return b.cps.ReadCpItems(b.cpPage, b.actuator) && nvs;
    });
}
BENCHMARK(PageRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void PageWrite(benchmark::State &state)
{
    Setup &b = Bench();
    Measure(state, [&b] {
        for (const auto &item : b.nvs)
            item->SetChanged(true);
        for (const auto &item : b.cps)
            item->SetChanged(true);
        const bool nvs = b.nvs.SendChangedNvItems(b.nvPage, { b.controller });
        return b.cps.SendChangedCpItems(b.cpPage, b.actuator, { b.actuator }) && nvs;
    });
}
BENCHMARK(PageWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv, "bench_datapoints", [] { Bench(); });
}
