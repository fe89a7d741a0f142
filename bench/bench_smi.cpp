// The motor verification's core and its search for new motors on a device with 12 motors
// without an address on 3 lines (four makers), latency 0, on virtual time: the exchanges of one
// run beside the estimate of what such a run needs (line and maker probes, one unknown-motor
// probe, 32 comparisons, 3 line queries and one address assignment per motor, one empty root
// query per maker; a comparison that hits a motor's ID early saves the rest), and the CPU time
// per exchange (the median over the searches): through the simulated device in the network
// database (goal under 50 us), of the bus's own part of it, and of the plug-in's own search over
// a bus kept in memory. The same
// search over a channel with 10 ms per transaction: the own CPU on virtual time against the
// channel's time (goal under 1 %), the wall time with the latency slept printed beside it.

#include "BenchDevice.h"
#include "BenchSupport.h"
#include "ChannelFigures.h"
#include "actuator/MotorVerification.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/ServiceExchange.h"
#include "lns/Lns.h"
#include "lns/SimDevice.h"
#include "lns/SmiBus.h"
#include "platform/Timing.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kMotors = 12;
constexpr int kMakers = 4;
constexpr int kEstimate = 3 + 15 + 1 + kMotors * (32 + 3 + 1) + kMakers;
constexpr double kMaxUsPerExchange = 50.0;
constexpr int kLatencyMs = 10;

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

// Runs the search once per iteration on the motors `reset` puts back; the CPU time per exchange
// is the median over the searches (a search the machine slowed for a while does not make the
// figure), the kernel's part of it beside, over all of them.
double RunSearches(
    benchmark::State &state, const actuator::SmiLink &link, const std::function<void()> &reset)
{
    double exchanges = 0, system = 0;
    std::vector<double> perExchange;
    for (auto _ : state) {
        reset();
        const double start = ProcessCpuSeconds();
        const double systemStart = SystemCpuSeconds();
        const int n = Search(link);
        const double cpu = ProcessCpuSeconds() - start;
        system += SystemCpuSeconds() - systemStart;
        if (n < 0) {
            state.SkipWithError("the search did not place all twelve motors");
            return 0;
        }
        exchanges += n;
        perExchange.push_back(1e6 * cpu / n);
    }
    state.counters["exchanges"] = exchanges / double(state.iterations());
    state.counters["estimate_exchanges"] = kEstimate;
    std::sort(perExchange.begin(), perExchange.end());
    const double us = perExchange[perExchange.size() / 2];
    state.counters["cpu_us_per_exchange"] = us;
    state.counters["sys_us_per_exchange"] = 1e6 * system / exchanges;
    return us;
}

actuator::SmiLink DeviceLink()
{
    actuator::SmiLink link;
    link.exchange = [](const QByteArray &request) {
        return datapoints::ExchangeServiceRequest(Bench().service, request);
    };
    return link;
}

void PutBackTwelveMotors()
{
    lns::SetSmiBus(*Bench().device, TwelveMotors());
}

void VerifyAndSearchThroughTheDevice(benchmark::State &state)
{
    const double us = RunSearches(state, DeviceLink(), PutBackTwelveMotors);
    ReportGoal(QStringLiteral("VerifyAndSearchThroughTheDevice"),
        QStringLiteral("CPU %1 us per exchange").arg(Figure(us, 1)),
        QStringLiteral("under %1 us").arg(kMaxUsPerExchange), us > 0 && us < kMaxUsPerExchange);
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
    const double start = ProcessCpuSeconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(lns::AnswerSmiBus(device, request));
    const double us = 1e6 * (ProcessCpuSeconds() - start) / double(state.iterations());
    state.counters["cpu_us_per_answer"] = us;
    ReportGoal(QStringLiteral("BusAnswerInTheDatabase"),
        QStringLiteral("CPU %1 us per answer").arg(Figure(us, 1)),
        QStringLiteral("under %1 us").arg(kMaxUsPerExchange), us < kMaxUsPerExchange);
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
    const int status = RunWidgetBenchmarks(argc, argv, "bench_smi", [] { Bench(); });
    PrintGoals();
    return status;
}
