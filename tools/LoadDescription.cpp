// load-description NETWORK SUBSYSTEM/DEVICE/OBJECT FILE: writes a controller description file into
// a controller block of a network as the description loader does (the block's type claim
// withdrawn, the four automaton CPs, the system's type record, the claim set again), without the
// plug-in's window. The demo uses it to give its first controller a type.
#include "controllerfile/ControllerDescriptionFile.h"
#include "controllerfile/ControllerMatrix.h"
#include "lns/Lns.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    const QStringList path = args.value(1).split(QLatin1Char('/'));
    if (args.size() != 3 || path.size() != 3) {
        err << "usage: load-description NETWORK SUBSYSTEM/DEVICE/OBJECT FILE\n";
        return 2;
    }
    try {
        lns::ObjectServer server;
        server.Open();
        const auto network = server.Networks()->Item(args[0]);
        network->Open();
        const auto system = network->Systems()->Item(1);
        const auto object = system->Subsystems()
                                ->Item(path[0])
                                ->AppDevices()
                                ->Item(path[1])
                                ->Interface()
                                ->lonmarkObjects()
                                ->Item(path[2]);
        // Read without waiting: a named pipe given as the file is refused, not waited on, and a
        // file that cannot be read is named with its cause, not as another block's description.
        const platform::FileRead read = platform::ReadRegularFile(args[2]);
        if (!read.ok())
            throw lns::LnsError(lns::Err::InvalidValue,
                QStringLiteral("%1 cannot be read: %2").arg(args[2], read.cause));
        const auto file = controllerfile::ControllerDescription::FromBytes(read.bytes, args[2]);
        // Checked and written in one transaction: a second load or change of this network
        // waits for it, so neither finds the records as they were before the other and writes
        // over it, and a block never holds parts of two descriptions.
        lns::Transaction load(*system);
        if (controllerfile::CheckIniHeader(file, object->LonMarkType()) != 0)
            throw lns::LnsError(lns::Err::InvalidValue,
                QStringLiteral("%1 is no controller description of this block").arg(args[2]));
        const controllerfile::DescriptionValidation validation
            = controllerfile::ValidateDescription(file, system);
        if (!validation.Valid())
            throw lns::LnsError(lns::Err::InvalidValue,
                QStringLiteral("%1 is faulty (%2 %3)")
                    .arg(args[2], validation.Fault ? validation.Fault->Section : QString(),
                        validation.Fault ? validation.Fault->Element : QString()));
        controllerfile::WriteDescriptionIntoBlock(system, object, file);
        load.Commit();
        network->Close();
        server.Close();
        QTextStream(stdout) << "Loaded " << args[2] << " into " << args[1] << '\n';
    } catch (const lns::LnsError &e) {
        err << "load-description: " << e.description() << '\n';
        return 1;
    }
    return 0;
}
