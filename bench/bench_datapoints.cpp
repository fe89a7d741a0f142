// A page read and a page write through the displayed NV and CP collections, 20 NVs and 20 CPs,
// over a channel with 10 ms per transaction: the layer's and the stand-in's own CPU on virtual
// time against the channel's time (transactions x latency), goal under 1 %; the wall time with
// the latency and the layer's read-back waits really slept is printed beside it.

#include "BenchDevice.h"
#include "BenchSupport.h"
#include "ChannelFigures.h"
#include "datapoints/DisplayedCpItems.h"
#include "datapoints/DisplayedNvItems.h"
#include "datapoints/INvForm.h"
#include "lns/Lns.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QHash>
#include <benchmark/benchmark.h>

namespace {

constexpr int kLatencyMs = 10;

// A page that shows nothing and hands out a fixed hex text per item.
class BenchPage : public datapoints::INvForm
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
    datapoints::DisplayedCpItems *GetDisplayedCpItems() override { return nullptr; }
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
            cps.Add(QString::number(item), cp.length, 1, cp.type, {}, {},
                datapoints::DisplayedCpItem::OwnerObject);
            cpPage.hex.insert(item, QStringLiteral("00").repeated(cp.length));
        }
        if (!cps.AttachNames(actuator))
            throw lns::LnsError(lns::Err::NotFound, QStringLiteral("a CP item found no CP"));
        server.Channel().SetLatency(kLatencyMs);
    }

    lns::ObjectServer server;
    datapoints::LonMarkObjectPtr controller;
    datapoints::LonMarkObjectPtr actuator;
    datapoints::DisplayedNvItems nvs;
    datapoints::DisplayedCpItems cps;
    BenchPage nvPage;
    BenchPage cpPage;
};

Setup &Bench()
{
    static Setup setup;
    return setup;
}

void PageRead(benchmark::State &state)
{
    Setup &b = Bench();
    const auto read = [&b] {
        const bool nvs = b.nvs.ReadNvItems(b.nvPage);
        return b.cps.ReadCpItems(b.cpPage, b.actuator) && nvs;
    };
    MeasureOverChannel(state, b.server.Channel(), { QStringLiteral("PageRead"), kLatencyMs, read });
}
BENCHMARK(PageRead)->Unit(benchmark::kMillisecond)->Iterations(20);

void PageWrite(benchmark::State &state)
{
    Setup &b = Bench();
    MeasureOverChannel(state, b.server.Channel(),
        { QStringLiteral("PageWrite"), kLatencyMs, [&b] {
             for (const auto &item : b.nvs)
                 item->SetChanged(true);
             for (const auto &item : b.cps)
                 item->SetChanged(true);
             const bool nvs = b.nvs.SendChangedNvItems(b.nvPage, { b.controller });
             return b.cps.SendChangedCpItems(b.cpPage, b.actuator, { b.actuator }) && nvs;
         } });
}
BENCHMARK(PageWrite)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    const int status = RunWidgetBenchmarks(argc, argv, "bench_datapoints", [] { Bench(); });
    PrintGoals();
    return status;
}
