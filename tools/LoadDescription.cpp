// load-description NETWORK SUBSYSTEM/DEVICE/OBJECT FILE: writes a controller description file into
// a controller block of a network as the description loader does (the four automaton CPs, the
// block's type record and the system's type record), without the plug-in's window. The demo uses
// it to give its first controller a type.
#include "controller/AutomatonCp.h"
#include "controller/ControllerDescriptionFile.h"
#include "controller/ControllerMatrix.h"
#include "lns/Lns.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

std::shared_ptr<lns::ConfigProperty> FindCp(const LonMarkObjectPtr &object, const AutomatonCp &cp)
{
    for (const auto &p : *object->ConfigProperties())
        if (p->TypeIndex() == cp.TypeIndex && p->Dimension() == cp.Dimension
            && p->ByteLength() == cp.ByteLength)
            return p;
    throw lns::LnsError(lns::Err::NotFound,
        QStringLiteral("%1 has no CP of type index %2").arg(object->Name()).arg(cp.TypeIndex));
}

} // namespace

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
        const auto file = ControllerDescription::Load(args[2]);
        if (CheckIniHeader(file, object->LonMarkType()) != 0)
            throw lns::LnsError(lns::Err::InvalidValue,
                QStringLiteral("%1 is no controller description of this block").arg(args[2]));
        const DescriptionValidation validation = ValidateDescription(file, system);
        if (!validation.Valid())
            throw lns::LnsError(lns::Err::InvalidValue,
                QStringLiteral("%1 is faulty (%2 %3)")
                    .arg(args[2], validation.Fault ? validation.Fault->Section : QString(),
                        validation.Fault ? validation.Fault->Element : QString()));
        // The CPs first: the block is named by the type only once it runs it.
        for (const AutomatonCp *cp :
            { &InputStateCp, &TransitConditionCp, &OutputStateCp, &HeartbeatReactionCp }) {
            QString hex;
            for (int e = 0; e < cp->Dimension; ++e)
                hex += EncodeDescriptionElement(file, cp->TypeIndex, e);
            FindCp(object, *cp)
                ->SetRawValues(0, cp->Dimension, QByteArray::fromHex(hex.toLatin1()));
        }
        if (!StoreControllerDescription(system, file.TypeDescription(), { object }))
            throw lns::LnsError(
                lns::Err::InvalidValue, QStringLiteral("the type records could not be stored"));
        network->Close();
        server.Close();
        QTextStream(stdout) << "Loaded " << args[2] << " into " << args[1] << '\n';
    } catch (const lns::LnsError &e) {
        err << "load-description: " << e.description() << '\n';
        return 1;
    }
    return 0;
}
