#include "InstallPages.h"
#include "platformwidgets/InputState.h"
#include "shell/AutomationServer.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Hold-to-run buttons and long device operations ask whether a button is still held.
    platformwidgets::InstallInputStateFilter();
    InstallPages();
    switch (Main(app.arguments().mid(1))) {
    case StartResult::Done:
        return 0;
    case StartResult::Failed:
        return 1;
    case StartResult::Dialog:
        return app.exec();
    case StartResult::Automation:
        break;
    }

    // Lives until the last instance is released while the main window is hidden.
    app.setQuitOnLastWindowClosed(false);
    AutomationServer server(CreatePlugInObject);
    if (!server.Listen(AutomationSocketName())) {
        QTextStream(stderr) << "vardek-plugin: " << server.errorString() << '\n';
        return 1;
    }
    return app.exec();
}
