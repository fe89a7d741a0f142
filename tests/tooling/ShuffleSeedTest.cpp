#include "support/TiedProcess.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The seeds a run printed and the order its cases ran in, one of each per iteration.
struct ProbeRun
{
    QList<int> seeds;
    QList<QStringList> orders;
};

ProbeRun RunProbe(const QStringList &args, const QList<std::pair<QString, QString>> &env = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only what the case sets: this run's own shuffle must not reach the probe.
    for (const QString &key : environment.keys())
        if (key.startsWith(QLatin1String("GTEST_")))
            environment.remove(key);
    for (const auto &[key, value] : env)
        environment.insert(key, value);
    TiedProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/shuffle-probe"), args);
    ProbeRun run;
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0) {
        ADD_FAILURE() << "the probe did not end well: " << probe.readAllStandardError().data();
        return run;
    }
    static const QRegularExpression seedLine(QStringLiteral("^Cases shuffled with seed (\\d+)"));
    for (const QString &line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n')) {
        if (const QRegularExpressionMatch m = seedLine.match(line); m.hasMatch()) {
            run.seeds << m.captured(1).toInt();
            run.orders << QStringList();
        } else if (line.startsWith(QLatin1String("ran ")) && !run.orders.isEmpty()) {
            run.orders.last() << line.mid(4);
        }
    }
    return run;
}

} // namespace

// However the shuffle is asked for, the seed printed is the one the order came from: run with
// that seed, the cases come in the same order again.
TEST(ShuffleSeed, ThePrintedSeedRepeatsTheOrder)
{
    const struct
    {
        const char *how;
        QStringList args;
        QList<std::pair<QString, QString>> env;
        int iterations;
        int seed; // 0: any, as drawn from the clock
    } cases[] = {
        { "flag alone", { "--gtest_shuffle" }, {}, 1, 0 },
        { "flag, brief output", { "--gtest_shuffle", "--gtest_brief=1" }, {}, 1, 0 },
        { "environment, brief output as ctest runs", { "--gtest_brief=1" },
            { { "GTEST_SHUFFLE", "1" } }, 1, 0 },
        // GoogleTest takes a seed beyond its range modulo the range.
        { "environment with a seed beyond the range", { "--gtest_brief=1" },
            { { "GTEST_SHUFFLE", "1" }, { "GTEST_RANDOM_SEED", "123456" } }, 1, 23457 },
        { "repeated", { "--gtest_shuffle", "--gtest_repeat=2" }, {}, 2, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        const ProbeRun run = RunProbe(c.args, c.env);
        ASSERT_EQ(run.seeds.size(), c.iterations);
        for (int i = 0; i < c.iterations; ++i) {
            const int seed = run.seeds[i];
            SCOPED_TRACE(seed);
            EXPECT_GE(seed, 1);
            EXPECT_LE(seed, 99999);
            if (c.seed) {
                EXPECT_EQ(seed, c.seed);
            }
            ASSERT_EQ(run.orders[i].size(), 10);
            const ProbeRun again = RunProbe(
                { "--gtest_shuffle", QStringLiteral("--gtest_random_seed=%1").arg(seed) });
            ASSERT_EQ(again.seeds, QList<int>({ seed }));
            EXPECT_EQ(again.orders[0], run.orders[i]);
        }
    }
}
