// lns-write-nv NETWORK DEVICE-PATH NV VALUE... [--end-at-once]: writes each VALUE (packed hex) to
// the NV of the device at "<subsystem>/<device>" as another program on the network does, opening
// and closing the network for each as a program run per value would; the tests run it as a second
// process beside their own. With --end-at-once the process ends as soon as the first write
// returned, closing nothing, as a program that crashes there.
// lns-write-nv --create NETWORK: makes an empty network, as another program does.
#include "lns/Lns.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QStringList values = args.mid(3);
    const bool endAtOnce = !values.isEmpty() && values.last() == QLatin1String("--end-at-once");
    if (endAtOnce)
        values.removeLast();
    if (args.size() == 2 && args[0] == QLatin1String("--create")) {
        try {
            lns::ObjectServer server;
            server.Open();
            server.Networks()->Add(args[1]);
        } catch (const lns::LnsError &e) {
            QTextStream(stderr) << "lns-write-nv: " << e.description() << '\n';
            return 1;
        }
        return 0;
    }
    if (values.isEmpty()) {
        QTextStream(stderr)
            << "usage: lns-write-nv NETWORK SUBSYSTEM/DEVICE NV HEX... [--end-at-once]\n"
               "       lns-write-nv --create NETWORK\n";
        return 2;
    }
    for (const QString &value : std::as_const(values)) {
        try {
            lns::ObjectServer server;
            server.Open();
            const auto network = server.Networks()->Item(args[0]);
            network->Open();
            const QStringList path = args[1].split(QLatin1Char('/'));
            const auto device = network->Systems()
                                    ->Item(1)
                                    ->Subsystems()
                                    ->Item(path.value(0))
                                    ->AppDevices()
                                    ->Item(path.value(1));
            const auto nv = device->Interface()->NetworkVariables()->Item(args[2]);
            nv->SetFormat(lns::Format::RawHexPacked);
            nv->SetValue(value);
            if (endAtOnce)
                std::_Exit(0);
            network->Close();
            server.Close();
        } catch (const lns::LnsError &e) {
            QTextStream(stderr) << "lns-write-nv: " << value << ": " << e.description() << '\n';
            return 1;
        }
    }
    return 0;
}
