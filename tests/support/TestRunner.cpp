#include "platform/Dialogs.h"
#include "platform/InputState.h"
#include "platform/Timing.h"
#include "support/TestRunner.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test starts with no scripted dialogs and no keys down; expected dialogs that never showed
// fail the test that expected them.
class PlatformStateListener : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        platform::DialogScript::finish();
        platform::ResetInputState();
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (const QString &message : platform::DialogScript::finish())
            ADD_FAILURE() << message.toStdString();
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
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8()); // private (0700), as Qt requires
    qputenv("LONWORKS_REGISTRY", (home.path() + "/config/lonworks/registry.ini").toUtf8());
    qputenv("LONWORKS_PATH", (home.path() + "/data/lonworks").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);

    // No test waits for real, shows a real dialog or depends on the keyboard of the machine.
    platform::SetVirtualTime(true);
    platform::DialogScript::setEnabled(true);
    platform::DialogScript::setFailureHook(
        [](const QString &message) { ADD_FAILURE() << message.toStdString(); });
    platform::InstallInputStateFilter();
    ::testing::UnitTest::GetInstance()->listeners().Append(new PlatformStateListener);
    if (setUp)
        setUp();

    return RUN_ALL_TESTS();
}
