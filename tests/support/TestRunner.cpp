#include "support/TestRunner.h"

#include "platform/Timing.h"
#include "platformwidgets/Dialogs.h"
#include "platformwidgets/InputState.h"
#include "support/FullDisk.h"

#include <QApplication>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Each test starts with no scripted dialogs and no keys down; expected dialogs that never showed
// fail the test that expected them.
class PlatformStateListener : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        platformwidgets::DialogScript::finish();
        platformwidgets::ResetInputState();
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (const QString &message : platformwidgets::DialogScript::finish())
            ADD_FAILURE() << message.toStdString();
    }
};

// A test that hangs names itself and ends the process, so that a run never waits without end
// and its log says which case hung. The limit (seconds) is VARDEK_TEST_TIMEOUT, 300 unless set.
class Watchdog : public ::testing::EmptyTestEventListener
{
public:
    explicit Watchdog(int limitSeconds)
        : m_limit(limitSeconds)
        , m_thread([this] { watch(); })
    {
    }
    ~Watchdog() override
    {
        m_stop = true;
        m_thread.join();
    }

private:
    void OnTestStart(const ::testing::TestInfo &info) override
    {
        const std::lock_guard lock(m_mutex);
        m_name = std::string(info.test_suite_name()) + "." + info.name();
        m_started = Clock::now();
        m_running = true;
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        const std::lock_guard lock(m_mutex);
        m_running = false;
    }
    void watch()
    {
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const std::lock_guard lock(m_mutex);
            if (m_running && Clock::now() - m_started > std::chrono::seconds(m_limit)) {
                std::fprintf(
                    stderr, "\n%s still runs after %d s: ended as hung\n", m_name.c_str(), m_limit);
                std::fflush(stderr);
                std::_Exit(124);
            }
        }
    }

    using Clock = std::chrono::steady_clock;
    const int m_limit;
    std::mutex m_mutex;
    std::string m_name;
    Clock::time_point m_started;
    bool m_running = false;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// A failure that depends on the order names the order's seed in the output. The seed is the one
// GoogleTest drew for the iteration (from the clock where none was given, a new one for each
// repeat), which the flag alone does not say; the brief output does not print it at all.
class ShuffleSeedListener : public ::testing::EmptyTestEventListener
{
    void OnTestIterationStart(const ::testing::UnitTest &unitTest, int) override
    {
        if (!GTEST_FLAG_GET(shuffle))
            return;
        std::printf("Cases shuffled with seed %d (--gtest_random_seed=%d repeats the order)\n",
            unitTest.random_seed(), unitTest.random_seed());
        std::fflush(stdout);
    }
};

} // namespace

int RunTests(int argc, char *argv[], void (*setUp)())
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + "/state").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8()); // private (0700), as Qt requires
    qputenv("LONWORKS_REGISTRY", (home.path() + "/config/lonworks/registry.ini").toUtf8());
    qputenv("LONWORKS_PATH", (home.path() + "/data/lonworks").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Before the first connection: the network databases' disk can be made full.
    FullDisk::Install();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);

    // No test waits for real, shows a real dialog or depends on the keyboard of the machine.
    platform::SetVirtualTime(true);
    platformwidgets::DialogScript::setEnabled(true);
    platformwidgets::DialogScript::setFailureHook(
        [](const QString &message) { ADD_FAILURE() << message.toStdString(); });
    platformwidgets::InstallInputStateFilter();
    ::testing::UnitTest::GetInstance()->listeners().Append(new PlatformStateListener);
    const int limit = qEnvironmentVariableIntValue("VARDEK_TEST_TIMEOUT");
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog(limit > 0 ? limit : 300));
    ::testing::UnitTest::GetInstance()->listeners().Append(new ShuffleSeedListener);
    if (setUp)
        setUp();

    return RUN_ALL_TESTS();
}
