// lns-host: stand-in for the LNS host. Each command is one entry of kCommands; a command gets its
// arguments (without the command word) and returns the exit status.

#include "lns/Lns.h"
#include "lns/XifFile.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <functional>

namespace {

QTextStream &Out()
{
    static QTextStream out(stdout);
    return out;
}

QTextStream &Err()
{
    static QTextStream err(stderr);
    return err;
}

constexpr int kMaxDevices = 1000;
const QString kXifName = QStringLiteral("VARDEK.xif");

struct Command
{
    const char *name;
    const char *usage;
    std::function<int(const QStringList &)> run;
};
extern const QList<Command> kCommands;

int Usage()
{
    Err() << "usage: lns-host <command> [arguments]\n";
    for (const Command &c : kCommands)
        Err() << "  lns-host " << c.name << ' ' << c.usage << '\n';
    Err().flush();
    return 2;
}

// The device interface file: beside the program (the build copies devices/ there), else in the
// LonWorks import folder.
QString FindXif()
{
    const QStringList candidates = {
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral("devices/") + kXifName),
        QDir(platform::LonWorksPath()).filePath(QStringLiteral("Import/") + kXifName),
    };
    for (const QString &path : candidates)
        if (QFile::exists(path))
            return path;
    throw lns::LnsError(lns::Err::NotFound,
        QStringLiteral("%1 is neither in %2 nor in %3")
            .arg(kXifName, QFileInfo(candidates[0]).path(), QFileInfo(candidates[1]).path()));
}

// create-network NAME --devices N: a network with one system, one subsystem "Subsystem 1" and N
// devices "VARDEK 1" to "VARDEK N".
int CreateNetwork(const QStringList &args)
{
    QString name;
    int devices = -1;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--devices") && i + 1 < args.size() && devices < 0) {
            bool ok = false;
            devices = args[++i].toInt(&ok);
            if (!ok || devices < 0 || devices > kMaxDevices) {
                Err() << "lns-host: --devices takes a number from 0 to " << kMaxDevices
                      << ", not \"" << args[i] << "\"\n";
                return Usage();
            }
        } else if (name.isNull() && !args[i].startsWith(QLatin1String("--"))) {
            name = args[i];
        } else {
            Err() << "lns-host: unexpected argument \"" << args[i] << "\"\n";
            return Usage();
        }
    }
    if (name.isNull() || devices < 0)
        return Usage();

    lns::NetworkCollection::CheckName(name);
    const QString xif = FindXif();
    lns::XifFile::Load(xif); // a broken file fails before the network exists

    lns::ObjectServer server;
    server.Open();
    const auto network = server.Networks()->Add(name);
    try {
        network->Open();
        const auto subsystem
            = network->Systems()->Item(1)->Subsystems()->Add(QStringLiteral("Subsystem 1"));
        for (int i = 1; i <= devices; ++i)
            subsystem->AppDevices()->Add(QStringLiteral("VARDEK %1").arg(i), xif);
        network->Close();
    } catch (...) {
        // No half-made network stays behind.
        network->Close();
        const QString base = QDir(lns::ObjectServer::DatabaseFolder()).filePath(name + ".sqlite");
        for (const char *suffix : { "", "-wal", "-shm" })
            QFile::remove(base + QLatin1String(suffix));
        throw;
    }
    Out() << "Created network \"" << name << "\" with " << devices << " VARDEK device(s) from "
          << xif << '\n';
    return 0;
}

void ListSubsystems(const std::shared_ptr<lns::SubsystemCollection> &subsystems)
{
    for (const auto &subsystem : *subsystems) {
        Out() << "  Subsystem " << subsystem->Path() << '\n';
        for (const auto &device : *subsystem->AppDevices()) {
            Out() << "    Device \"" << device->Name() << "\" (handle " << device->Handle()
                  << ")\n";
            for (const auto &object : *device->Interface()->lonmarkObjects())
                Out() << "      " << object->Index() << ' ' << object->Name() << ' '
                      << object->LonMarkType() << '\n';
        }
        ListSubsystems(subsystem->Subsystems());
    }
}

// list: every network with its devices and their LonMark objects (index, name, type).
int List(const QStringList &args)
{
    if (!args.isEmpty())
        return Usage();
    lns::ObjectServer server;
    server.Open();
    int status = 0;
    for (const auto &network : *server.Networks()) {
        Out() << "Network \"" << network->Name() << "\"\n";
        try {
            network->Open();
            for (const auto &system : *network->Systems())
                ListSubsystems(system->Subsystems());
        } catch (const lns::LnsError &e) {
            Err() << "lns-host: network \"" << network->Name() << "\": " << e.description() << '\n';
            status = 1;
        }
        network->Close();
    }
    return status;
}

const QList<Command> kCommands = {
    { "create-network", "NAME --devices N", CreateNetwork },
    { "list", "", List },
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    for (const Command &c : kCommands) {
        if (args[0] != QLatin1String(c.name))
            continue;
        try {
            return c.run(args.mid(1));
        } catch (const lns::LnsError &e) {
            Out().flush();
            Err() << "lns-host: " << e.description() << '\n';
            return 1;
        }
    }
    Err() << "lns-host: unknown command \"" << args[0] << "\"\n";
    return Usage();
}
