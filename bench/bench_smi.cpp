// The motor verification's core and its search for new motors on a device with 12 motors
// without an address on 3 lines (four makers), latency 0, on virtual time: the exchanges of one
// run beside the estimate of what such a run needs (line and maker probes, one unknown-motor
// probe, 32 comparisons, 3 line queries and one address assignment per motor, one empty root
// query per maker; a comparison that hits a motor's ID early saves the rest).
//
// Per exchange through the simulated device in the network database: its CPU time (the median
// over the searches) beside the time the exchange takes on the wire, the share of that (goal
// under 1 %), and its instructions and system calls (ThreadCounters.h says how they are counted
// where the machine has no performance counters; where only the reads and writes are counted,
// the figure is named so). The same for the bus's own part of it and for
// the plug-in's own search over a bus kept in memory. The same search over a channel with 10 ms
// per transaction: the own CPU on virtual time against the channel's time (goal under 1 %), the
// wall time with the latency slept printed beside it.
//
// The wire time is computed from the frames of each exchange (the channel's call log and the SMI
// request and reply), as a lower bound: channel access slots, the device's and the motors' own
// processing and the SMI bus's turn-around come on top.
// - FT-10, 78,125 bit/s (one bit time a bit). A LonTalk frame of an NV in subnet/node addressing
//   with a one-byte domain: layer 2 header 1 byte, network header 1, source and destination
//   subnet and node 4, domain 1, transport header 1, NV selector 2, the value, CRC 2: 12 bytes
//   and the value; preamble and end of frame take about 2 bytes' time more. A write is the
//   update and its acknowledgement (the same frame without selector and value, 10 bytes), a
//   read the poll (no value) and its answer. The plug-in's exchange is three transactions:
//   nvoService cleared to FF, the 20-byte request, one poll of the 20-byte answer:
//     clear   (2 + 12 + 1)  + (2 + 10) = 27 bytes = 216 bits = 2.76 ms
//     request (2 + 12 + 20) + (2 + 10) = 46 bytes = 368 bits = 4.71 ms
//     poll    (2 + 12)      + (2 + 12 + 20) = 48 bytes = 384 bits = 4.92 ms, together 12.4 ms.
// - SMI bus, 2,400 bit/s, 11 bits a byte (start, 8 data, parity, stop): 4.58 ms a byte. The
//   request's telegram has the bytes its service code (byte 2) counts; the motors' answer is the
//   status byte and the result fields the reply sets (bytes 4 to 7 that are not 00). An ID
//   comparison: 7 + 4 bytes = 121 bits = 50.4 ms; a line probe 3 + 1 bytes = 18.3 ms.

#include "BenchDevice.h"
#include "BenchSupport.h"
#include "ChannelFigures.h"
#include "ThreadCounters.h"
#include "actuator/MotorVerification.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/ServiceExchange.h"
#include "lns/Lns.h"
#include "lns/SimDevice.h"
#include "lns/SmiBus.h"
#include "platform/Timing.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kMotors = 12;
constexpr int kMakers = 4;
constexpr int kEstimate = 3 + 15 + 1 + kMotors * (32 + 3 + 1) + kMakers;
constexpr double kMaxPctOfWire = 1.0;
constexpr int kLatencyMs = 10;

// The wire (see the top of this file).
constexpr double kFt10BitsPerSecond = 78125;
constexpr int kFt10FramingBytes = 2;
constexpr int kLonTalkNvFrameBytes = 12; // without the value
constexpr int kLonTalkAckBytes = 10;
constexpr double kSmiBitsPerSecond = 2400;
constexpr int kSmiBitsPerByte = 11;

// The bytes of an NV value as the call log has it: a TAB list in RAW_HEX, else packed hex.
int NvValueBytes(const lns::CallRecord &call)
{
    if (call.value.isEmpty())
        return 0;
    if (call.format == lns::Format::RawHex)
        return int(call.value.count(QLatin1Char('\t'))) + 1;
    return int(call.value.size() / 2);
}

// The bytes one channel transaction puts on FT-10, frames and their acknowledgement or answer.
int Ft10Bytes(const lns::CallRecord &call)
{
    const int frame = kFt10FramingBytes + kLonTalkNvFrameBytes;
    if (call.operation == QLatin1String("NvWrite"))
        return frame + NvValueBytes(call) + kFt10FramingBytes + kLonTalkAckBytes;
    if (call.operation == QLatin1String("NvRead") || call.operation == QLatin1String("NvPoll"))
        return frame + frame + NvValueBytes(call);
    return frame + frame; // nothing else crosses in an exchange
}

// The bytes of an exchange on the SMI bus: the request's telegram and the motors' answer.
int SmiBytes(const QByteArray &request, const QByteArray &reply)
{
    int bytes = request.size() > 2 ? quint8(request[2]) : 0;
    if (reply.size() >= 8) {
        bytes += 1;
        for (int i = 4; i < 8; ++i)
            bytes += reply[i] != 0;
    }
    return bytes;
}

double Ft10Ms(qint64 bytes)
{
    return 1000.0 * double(bytes) * 8 / kFt10BitsPerSecond;
}

double SmiMs(qint64 bytes)
{
    return 1000.0 * double(bytes) * kSmiBitsPerByte / kSmiBitsPerSecond;
}

lns::SmiBus TwelveMotors()
{
    lns::SmiBus bus;
    quint32 id = 0x13572468;
    for (int i = 0; i < kMotors; ++i) {
        id = id * 1103515245u + 12345u; // spread over the whole ID space
        bus.motors << lns::SmiMotor { id, 1 + i % kMakers, 1 + i % 3 };
    }
    return bus;
}

struct Setup
{
    Setup()
    {
        device = AddBenchDevice(server);
        service = device->Interface()->lonmarkObjects()->Item(
            datapoints::DeviceLayout::SharedInputs + 1);
        platform::SetVirtualTime(true);
    }

    lns::ObjectServer server;
    std::shared_ptr<lns::AppDevice> device;
    datapoints::LonMarkObjectPtr service;
};

Setup &Bench()
{
    static Setup setup;
    return setup;
}

ThreadCounters &Counters()
{
    static ThreadCounters counters;
    return counters;
}

// The system call figure's counter: "reads_writes_..." where the machine counts no others.
std::string SyscallCounter(const char *per)
{
    return (Counters().AllSyscalls() ? "syscalls_" : "reads_writes_") + std::string(per);
}

QString SyscallFigureName()
{
    return Counters().AllSyscalls() ? QStringLiteral("system calls")
                                    : QStringLiteral("reads and writes");
}

// One run on an empty table: probes, slot check, unknown-motor probe, search.
int Search(const actuator::SmiLink &link)
{
    actuator::SmiMotorSearch search(link);
    int placed = 0;
    const auto end = search.Run([&] {
        const actuator::SmiMotorTable empty;
        search.ProbeLinesAndMakers();
        search.CheckSlots(empty);
        if (search.ProbeUnknownMotors())
            search.SearchNewMotors(empty, [&](int) { ++placed; });
    });
    return end == actuator::SmiRunEnd::Done && placed == kMotors ? search.Exchanges() : -1;
}

// The process's CPU time spent in the kernel (file locks and writes of the database).
double SystemCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

// What a search's exchanges put on the wire, counted while it runs and after it.
struct Wire
{
    qint64 ft10Bytes = 0;
    qint64 smiBytes = 0;
};

// Counts a counter's growth over the searches; nothing when the machine does not count it.
struct Tally
{
    std::optional<quint64> (ThreadCounters::*read)() const;
    std::optional<quint64> start {};
    quint64 total = 0;
    bool counted = true;

    void Begin() { start = (Counters().*read)(); }
    void End()
    {
        const std::optional<quint64> now = (Counters().*read)();
        if (start && now)
            total += *now - *start;
        else
            counted = false;
    }
};

// Runs the search once per iteration on the motors `reset` puts back; the CPU time per exchange
// is the median over the searches (a search the machine slowed for a while does not make the
// figure), the kernel's part of it, the instructions and the system calls beside, over all of
// them. With `wire`, `countWire` adds a search's wire after it ran, outside the figures.
double RunSearches(benchmark::State &state, const actuator::SmiLink &link,
    const std::function<void()> &reset, Wire *wire = nullptr,
    const std::function<void()> &countWire = {})
{
    double exchanges = 0, system = 0;
    std::vector<double> perExchange;
    Tally instructions { &ThreadCounters::Instructions };
    Tally syscalls { &ThreadCounters::Syscalls };
    for (auto _ : state) {
        reset();
        instructions.Begin();
        syscalls.Begin();
        const double start = ProcessCpuSeconds();
        const double systemStart = SystemCpuSeconds();
        const int n = Search(link);
        const double cpu = ProcessCpuSeconds() - start;
        system += SystemCpuSeconds() - systemStart;
        syscalls.End();
        instructions.End();
        if (n < 0) {
            state.SkipWithError("the search did not place all twelve motors");
            return 0;
        }
        if (countWire)
            countWire();
        exchanges += n;
        perExchange.push_back(1e6 * cpu / n);
    }
    state.counters["exchanges"] = exchanges / double(state.iterations());
    state.counters["estimate_exchanges"] = kEstimate;
    std::sort(perExchange.begin(), perExchange.end());
    const double us = perExchange[perExchange.size() / 2];
    state.counters["cpu_us_per_exchange"] = us;
    state.counters["sys_us_per_exchange"] = 1e6 * system / exchanges;
    if (instructions.counted)
        state.counters["instructions_per_exchange"] = double(instructions.total) / exchanges;
    if (syscalls.counted)
        state.counters[SyscallCounter("per_exchange")] = double(syscalls.total) / exchanges;
    if (wire) {
        const double ft10 = Ft10Ms(wire->ft10Bytes) / exchanges;
        const double smi = SmiMs(wire->smiBytes) / exchanges;
        state.counters["wire_ms_per_exchange"] = ft10 + smi;
        state.counters["ft10_ms_per_exchange"] = ft10;
        state.counters["smi_ms_per_exchange"] = smi;
        state.counters["cpu_pct_of_wire"] = 100.0 * us / 1000.0 / (ft10 + smi);
    }
    return us;
}

// An exchange through the device's service NV pair; with `wire`, its SMI bytes are counted.
actuator::SmiLink DeviceLink(Wire *wire = nullptr)
{
    actuator::SmiLink link;
    link.exchange = [wire](const QByteArray &request) {
        datapoints::ServiceReply reply
            = datapoints::ExchangeServiceRequest(Bench().service, request);
        if (wire)
            wire->smiBytes += SmiBytes(request, reply.bytes);
        return reply;
    };
    return link;
}

void PutBackTwelveMotors()
{
    lns::SetSmiBus(*Bench().device, TwelveMotors());
}

QString PerExchange(const benchmark::State &state, const std::string &counter, const QString &how)
{
    const auto it = state.counters.find(counter);
    return it == state.counters.end()
        ? QStringLiteral("n/a (%1)").arg(how)
        : QStringLiteral("%1 (%2)").arg(Figure(it->second.value, 0), how);
}

void VerifyAndSearchThroughTheDevice(benchmark::State &state)
{
    Wire wire;
    lns::Channel &channel = Bench().server.Channel();
    channel.ClearCallLog();
    const double us = RunSearches(
        state, DeviceLink(&wire),
        [&] {
            PutBackTwelveMotors();
            channel.ClearCallLog();
        },
        &wire,
        [&] {
            for (const lns::CallRecord &call : channel.CallLog())
                wire.ft10Bytes += Ft10Bytes(call);
        });
    if (us <= 0)
        return;
    const double wireMs = state.counters["wire_ms_per_exchange"];
    const double pct = state.counters["cpu_pct_of_wire"];
    ReportGoal(QStringLiteral("VerifyAndSearchThroughTheDevice"),
        QStringLiteral("CPU %1 us per exchange, %2 % of its %3 ms on the wire (FT-10 %4 ms, SMI "
                       "bus %5 ms); instructions %6, %7 %8 per exchange")
            .arg(Figure(us, 1), Figure(pct, 3), Figure(wireMs, 1),
                Figure(state.counters["ft10_ms_per_exchange"], 1),
                Figure(state.counters["smi_ms_per_exchange"], 1),
                PerExchange(state, "instructions_per_exchange", Counters().InstructionsHow()),
                SyscallFigureName(),
                PerExchange(state, SyscallCounter("per_exchange"), Counters().SyscallsHow())),
        QStringLiteral("CPU under %1 % of the wire time").arg(kMaxPctOfWire),
        pct > 0 && pct < kMaxPctOfWire);
}
BENCHMARK(VerifyAndSearchThroughTheDevice)->Unit(benchmark::kMillisecond)->Iterations(9);

// The bus's own part of an exchange: a search step answered from the network database and what
// it changed written back, in a transaction of its own as the device's dispatch runs it.
void BusAnswerInTheDatabase(benchmark::State &state)
{
    Setup &b = Bench();
    PutBackTwelveMotors();
    lns::SimDevice device(b.device->Ref().ctx->Db(), b.device->Handle());
    const QByteArray request = QByteArray::fromHex("11330722"
                                                   "7D"
                                                   "80000000");
    const std::optional<quint64> syscalls = Counters().Syscalls();
    const double start = ProcessCpuSeconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(lns::AnswerSmiBus(device, request));
    const double us = 1e6 * (ProcessCpuSeconds() - start) / double(state.iterations());
    state.counters["cpu_us_per_answer"] = us;
    if (const std::optional<quint64> now = Counters().Syscalls(); syscalls && now)
        state.counters[SyscallCounter("per_answer")]
            = double(*now - *syscalls) / double(state.iterations());
}
BENCHMARK(BusAnswerInTheDatabase)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void MotorSearchOverChannel(benchmark::State &state)
{
    Setup &b = Bench();
    const actuator::SmiLink link = DeviceLink();
    MeasureOverChannel(state, b.server.Channel(),
        { QStringLiteral("MotorSearchOverChannel"), kLatencyMs,
            [&link] { return Search(link) >= 0; }, PutBackTwelveMotors });
}
BENCHMARK(MotorSearchOverChannel)->Unit(benchmark::kMillisecond)->Iterations(3);

void SearchCoreOnly(benchmark::State &state)
{
    lns::SmiBus bus;
    actuator::SmiLink link;
    link.exchange = [&](const QByteArray &request) {
        datapoints::ServiceReply reply;
        reply.status = datapoints::ServiceReply::Answered;
        reply.bytes = lns::AnswerSmiRequest(bus, request);
        return reply;
    };
    RunSearches(state, link, [&] { bus = TwelveMotors(); });
}
BENCHMARK(SearchCoreOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int status = RunWidgetBenchmarks(argc, argv, "bench_smi", [] {
        Bench();
        Counters();
    });
    PrintGoals();
    return status;
}
