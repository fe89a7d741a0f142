// An idle plug-in: what its automation socket costs while no host talks to it. It should wake
// only when something arrives, so an idle stretch delivers none of its timer events and takes
// next to no CPU. The stretch runs in real time (an idle loop has nothing to speed up).
// Goal: no wake-ups of the server in an idle stretch.

#include "BenchSupport.h"
#include "FigureGoals.h"
#include "shell/AutomationServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// Counts the timer events the event loop delivers, but those of `ignored`.
class TimerEvents : public QObject
{
public:
    explicit TimerEvents(const QObject *ignored)
        : m_ignored(ignored)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TimerEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    qint64 count = 0;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() == QEvent::Timer && receiver != m_ignored)
            ++count;
        return false;
    }

private:
    const QObject *m_ignored;
};

void IdleAutomationServer(benchmark::State &state)
{
    shell::AutomationServer server([] { return std::unique_ptr<shell::AutomationObject>(); });
    if (!server.Listen(BenchFilePath(QStringLiteral("socket")))) {
        state.SkipWithError(server.errorString().toStdString().c_str());
        return;
    }
    const int ms = int(state.range(0));
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    TimerEvents events(&end);
    double cpu = 0;
    double seconds = 0;
    for (auto _ : state) {
        end.start(ms);
        QElapsedTimer wall;
        wall.start();
        const double start = ProcessCpuSeconds();
        loop.exec();
        cpu += ProcessCpuSeconds() - start;
        seconds += double(wall.nsecsElapsed()) / 1e9;
    }
    const double perSecond = double(events.count) / seconds;
    state.counters["wakeups_per_s"] = perSecond;
    state.counters["cpu_pct"] = 100.0 * cpu / seconds;
    ReportGoal(QStringLiteral("IdleAutomationServer"),
        QStringLiteral("%1 timer wake-ups a second, %2 % of a core")
            .arg(Figure(perSecond), Figure(100.0 * cpu / seconds, 4)),
        QStringLiteral("no wake-ups while idle"), events.count == 0);
}
BENCHMARK(IdleAutomationServer)
    ->Arg(2000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    if (!home.isValid())
        return 1;
    QCoreApplication app(argc, argv);
    const int status = RunBenchmarks(argc, argv, "bench_idle");
    PrintGoals();
    return status;
}
