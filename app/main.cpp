#include "InstallPages.h"
#include "lns/LnsError.h"
#include "lns/SqliteLibrary.h"
#include "platform/PlugInLog.h"
#include "platformwidgets/InputState.h"
#include "shell/AutomationServer.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Started by a host, the messages go to a log that is kept bounded as it is written.
    platform::InstallPlugInLogBound();
    try {
        lns::CheckSqliteLibrary();
    } catch (const lns::LnsError &e) {
        QTextStream(stderr) << "vardek-plugin: " << e.description() << '\n';
        return 1;
    }
    // Hold-to-run buttons and long device operations ask whether a button is still held.
    platformwidgets::InstallInputStateFilter();
    vardek::InstallPages();
    switch (shell::Main(app.arguments().mid(1))) {
    case shell::StartResult::Done:
        return 0;
    case shell::StartResult::Failed:
        return 1;
    case shell::StartResult::Dialog:
        return app.exec();
    case shell::StartResult::Automation:
        break;
    }

    // Lives until the last instance is released while the main window is hidden.
    app.setQuitOnLastWindowClosed(false);
    shell::AutomationServer server(shell::CreatePlugInObject);
    if (!server.Listen(shell::AutomationSocketName())) {
        QTextStream(stderr) << "vardek-plugin: " << server.errorString() << '\n';
        return 1;
    }
    return app.exec();
}
