// The controller description file: parsing, validating and encoding a complete file (all 24
// input states and entries, 200 transition conditions, 24 output states, 4 heartbeat reactions).
// Over a channel with 10 ms per transaction, the own CPU on virtual time against the channel's
// time (goal under 1 %), the wall time with the latency slept printed beside it: the matching
// write (the four automaton records of a controller block written to six ticked blocks of the
// same controller type) and the description load (a file read from disk, validated, its four
// records written to six blocks, each block named by the file's type).

#include "BenchDevice.h"
#include "BenchSupport.h"
#include "ChannelFigures.h"
#include "controllerfile/AutomatonCp.h"
#include "controllerfile/ControllerDescriptionFile.h"
#include "controllerfile/ControllerMatrix.h"
#include "datapoints/DisplayedCpItems.h"
#include "datapoints/INvForm.h"
#include "lns/Lns.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <benchmark/benchmark.h>

namespace {

// MeasureOverChannel prices each transaction at this latency: 30 transactions count as 300 ms of
// channel time.
constexpr int kLatencyMs = 10;

QByteArray CompleteDescription()
{
    QString text
        = QStringLiteral("[Global]\r\nFiletype=HELVOR controller description\r\n"
                         "Fileformatversion=1.0\r\n[Interface]\r\n"
                         "ProgId=9FFFB20C0A1B0401\r\nControllertype=22003\r\n"
                         "[Information]\r\nControllername=Bench\r\nControllerrevision=1\r\n"
                         "Date=today\r\nDesigner=bench\r\nDescription=complete file\r\n");
    // Appends the section header, then `count` lines I0= to I<count-1>=. For example,
    // "RecHeartbeat" gives I0=250,0, through I3=247,3,.
    auto section = [&text](const char *name, int count, const std::function<QString(int)> &line) {
        text += QStringLiteral("[%1]\r\n").arg(QLatin1String(name));
        for (int e = 0; e < count; ++e)
            text += QStringLiteral("I%1=%2\r\n").arg(e).arg(line(e));
    };
    section("InputState", 24, [](int e) {
        // For e = 8, this gives "8,2,1,1,8.5,-8,1e3,10,20,600,2,1,0,".
        return QStringLiteral("%1,2,1,%2,%3.5,-%4,1e3,10,20,600,2,1,0,")
            .arg(e)
            .arg(e % 7)
            .arg(e)
            .arg(e);
    });
    section("InputStateName", 24, [](int e) {
        // For e = 15, this gives Input 15\15\16\1\1\, because 15 % 14 is 1.
        return QStringLiteral("Input %1\\%2\\%3\\%4\\1\\").arg(e).arg(e).arg(e + 1).arg(e % 14);
    });
    section("TransitCondition", 200, [](int e) {
        // Each line has 26 comma-ended fields: the source state, 24 values cycling 0 to 3, and the
        // target (e+1) % 24. For e = 30, that is 6, then 2,3,0,1,… and finally 7,.
        QString line = QStringLiteral("%1,").arg(e % 24);
        for (int n = 0; n < 24; ++n)
            line += QStringLiteral("%1,").arg((e + n) % 4);
        return line + QStringLiteral("%1,").arg((e + 1) % 24);
    });
    section("OutputStateName", 24, [](int e) {
        // For e = 3, this gives State 3\3\3\1\3000\1\1\.
        return QStringLiteral("State %1\\%2\\%3\\1\\%4\\1\\1\\")
            .arg(e)
            .arg(e % 7)
            .arg(e % 7)
            .arg(e * 1000);
    });
    section(
        "OutputState", 24, [](int e) { return QStringLiteral("%1,0,3,100,-500,1,0,3,").arg(e); });
    section("RecHeartbeat", 4, [](int e) { return QStringLiteral("%1,%2,").arg(250 - e).arg(e); });
    // Every character written here is ASCII, so the Latin-1 conversion loses nothing.
    return text.toLatin1();
}

// A page whose hex texts come from the description file, as the loader's do.
class BenchPage : public datapoints::SilentNvForm
{
public:
    // Must point to a live description whenever the page is asked for hex. Setup points it at its
    // own copy, and the benchmarks swap in a fresh snapshot, then put it back.
    const controllerfile::ControllerDescription *file = nullptr;
    QHash<qint16, qint16> typeOfItem;

    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override
    {
        // An item missing from the hash passes type index 0.
        return controllerfile::EncodeDescriptionElement(*file, typeOfItem.value(iItem), iElement);
    }
};

struct Setup
{
    Setup()
        : bytes(CompleteDescription())
        , file(controllerfile::ControllerDescription::FromBytes(bytes))
    {
        // Two devices with three controller blocks each make the six targets.
        const BenchNetwork bench = OpenBenchNetwork(server, QStringLiteral("Bench"), 2);
        system = bench.system;
        for (const auto &device : bench.devices) {
            for (int block = 0; block < 3; ++block)
                targets.append(device->Interface()->lonmarkObjects()->Item(
                    QStringLiteral("BlindsController[%1]").arg(block)));
        }
        // Validation runs before the store, and either failure throws, so no benchmark runs
        // against a half-prepared system.
        if (!controllerfile::ValidateDescription(file, system).Valid())
            throw lns::LnsError(lns::Err::NotFound, QStringLiteral("the description is not valid"));
        if (!controllerfile::StoreControllerDescription(system, file.TypeDescription(), targets))
            throw lns::LnsError(lns::Err::NotFound, QStringLiteral("the type was not stored"));
        page.file = &file;
        qint16 key = 0;
        // Item keys 1 to 4 follow this order, and each key maps to that CP's type index for
        // BenchPage.
        for (const controllerfile::AutomatonCp &cp :
            { controllerfile::InputStateCp, controllerfile::TransitConditionCp,
                controllerfile::OutputStateCp, controllerfile::HeartbeatReactionCp }) {
            cp.AddTo(items, QString::number(++key));
            page.typeOfItem.insert(key, cp.TypeIndex);
        }
        // Names are resolved against the first target, which is also the source of every write.
        if (!items.AttachNames(targets.first()))
            throw lns::LnsError(lns::Err::NotFound, QStringLiteral("a CP item found no CP"));
        path = BenchFilePath(QStringLiteral("Bench.INI"));
        QFile out(path);
        // A short write counts as a failure, just like an open that fails.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            throw lns::LnsError(lns::Err::NotFound, QStringLiteral("cannot write the file"));
    }

    // `bytes` must be declared before `file`: members are initialized in declaration order, and
    // `file` is built from `bytes`.
    QByteArray bytes;
    controllerfile::ControllerDescription file;
    lns::ObjectServer server;
    std::shared_ptr<lns::System> system;
    datapoints::LonMarkObjectList targets;
    datapoints::DisplayedCpItems items;
    // The page holds a pointer into this object, so a Setup must never be copied or moved.
    BenchPage page;
    QString path;
};

Setup &Bench()
{
    static Setup setup;
    return setup;
}

void ParseAndValidate(benchmark::State &state)
{
    Setup &b = Bench();
    for (auto _ : state) {
        const controllerfile::ControllerDescription file
            = controllerfile::ControllerDescription::FromBytes(b.bytes);
        const controllerfile::DescriptionValidation v
            = controllerfile::ValidateDescription(file, b.system);
        int encoded = 0;
        for (const controllerfile::AutomatonCp &cp :
            { controllerfile::InputStateCp, controllerfile::TransitConditionCp,
                controllerfile::OutputStateCp, controllerfile::HeartbeatReactionCp })
            for (int e = 0; e < cp.Dimension; ++e)
                encoded
                    += !controllerfile::EncodeDescriptionElement(file, cp.TypeIndex, e).isEmpty();
        // 252 is 24 input states, 200 conditions, 24 output states and 4 heartbeat reactions, so
        // every element of every CP must encode to non-empty text.
        if (!v.Valid() || encoded != 252) {
            state.SkipWithError("the complete file did not validate and encode");
            return;
        }
    }
    // Throughput is reported over the raw file bytes parsed in each iteration.
    state.SetBytesProcessed(state.iterations() * b.bytes.size());
}
BENCHMARK(ParseAndValidate)->Unit(benchmark::kMicrosecond);

// Used as the reset before each run, so every run sends every item again, not only the ones left
// changed by the previous run.
void MarkAllChanged(datapoints::DisplayedCpItems &items)
{
    for (const auto &item : items)
        item->SetChanged(true);
}

void MatchingWriteSixTargets(benchmark::State &state)
{
    Setup &b = Bench();
    MeasureOverChannel(state, b.server.Channel(),
        { QStringLiteral("MatchingWriteSixTargets"), kLatencyMs,
            [&b] {
                // A write takes a fresh snapshot of the file, as the loader's does.
                const controllerfile::ControllerDescription file
                    = controllerfile::ControllerDescription::FromBytes(b.bytes);
                // The page's pointer is restored before the local snapshot goes out of scope, so
                // it is never left dangling.
                b.page.file = &file;
                const controllerfile::MatchingWriteResult r
                    = controllerfile::MatchingWrite(b.page, b.items, b.targets.first(), b.targets);
                b.page.file = &b.file;
                return r.WriteDone();
            },
            [&b] { MarkAllChanged(b.items); } });
}
BENCHMARK(MatchingWriteSixTargets)->Unit(benchmark::kMillisecond)->Iterations(10);

// As the description page writes: each block takes the four records on its own, then is named by
// the file's type.
void DescriptionLoadSixTargets(benchmark::State &state)
{
    Setup &b = Bench();
    // This operation has no reset step: each target marks all items changed itself inside the run.
    MeasureOverChannel(state, b.server.Channel(),
        { QStringLiteral("DescriptionLoadSixTargets"), kLatencyMs, [&b] {
             const controllerfile::ControllerDescription file
                 = controllerfile::ControllerDescription::Load(b.path);
             // Returns before the page's pointer is touched, so nothing needs restoring on this
             // path.
             if (!controllerfile::ValidateDescription(file, b.system).Valid())
                 return false;
             const controllerfile::ControllerTypeDescription type = file.TypeDescription();
             b.page.file = &file;
             bool ok = true;
             for (const datapoints::LonMarkObjectPtr &target : b.targets) {
                 MarkAllChanged(b.items);
                 // Because of the short-circuit, a failed send skips that target's store. Keeping
                 // `ok` last means an earlier failure still lets the later targets run.
                 ok = b.items.SendChangedCpItems(b.page, b.targets.first(), { target }, -1, true)
                     && controllerfile::StoreControllerDescription(b.system, type, { target })
                     && ok;
             }
             b.page.file = &b.file;
             return ok;
         } });
}
BENCHMARK(DescriptionLoadSixTargets)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    // As in bench_automaton, the Setup is built in the prepare step, before any iteration is
    // timed.
    const int status = RunWidgetBenchmarks(argc, argv, "bench_controller", [] { Bench(); });
    PrintGoals();
    return status;
}
