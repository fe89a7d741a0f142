#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

// Every test process runs in a home of its own: the settings, the registry stand-in and the
// LonWorks folder all live in a temporary folder, never in the real home directory.
int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("LONWORKS_REGISTRY", (home.path() + "/config/lonworks/registry.ini").toUtf8());
    qputenv("LONWORKS_PATH", (home.path() + "/data/lonworks").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
