/*
 * Builds the session's list of controller types from the extension records of LNS systems.
 * ReadTypeRecords opens the server if it was closed and picks the first open network, or else
 * opens, reads and closes each network in turn. It passes system 1 of each network it reads to
 * ReadSystem, which keeps only extensions whose key starts with "HELVOR_Matrix" and whose identity
 * field 5 is "1.0". Decode turns each kept record into fixed arrays of inputs and states. Every
 * LNS step runs inside IgnoringErrors, so a failure is logged and the rest goes on; the result
 * replaces gTypeRecords() whole.
 */
#include "shell/TypeRecords.h"

#include "core/Guard.h"
#include "core/PlugInState.h"
#include "core/Session.h"
#include "datapoints/HexText.h"
#include "lns/Lns.h"

#include <exception>
#include <limits>

namespace shell {

namespace {

struct TypeRecordState : core::SessionPart
{
    // The list starts with one blank record, so a session that never read records still gives
    // readers a record with an empty ProfileName to stop at.
    QList<ControllerTypeRecord> records { ControllerTypeRecord {} };
};

} // namespace

QList<ControllerTypeRecord> &gTypeRecords()
{
    return core::CurrentSession().part<TypeRecordState>().records;
}

namespace {

const QString kDelimiter = QStringLiteral("\\");

QString Field(const QString &text, int n)
{
    // The text is split at backslashes; n counts fields the way Decode numbers them, with field 1
    // for the ProgId.
    return datapoints::GetDelimitedField(text, qint16(n), kDelimiter);
}

// A whole number in range, or false: an empty, non-numeric or out-of-range field leaves its
// target as it was.
template <class T> bool ToWhole(const QString &text, T &out)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // The limits are those of the target type: "40000" for a qint16 fails because 40000 > 32767,
    // and the target keeps its value.
    if (!ok || value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return false;
    out = T(value);
    return true;
}

bool IsUsed(const QString &text)
{
    qint16 used = 0;
    // Only the number 1 marks an element as used; "0", "2", an empty field or text all count as
    // unused.
    return ToWhole(text, used) && used == 1;
}

ControllerTypeRecord Decode(const QString &identity, const QString &value2, const QString &value3)
{
    ControllerTypeRecord r;
    r.Identity = identity;
    r.ProfileName = identity;
    r.ProgId = Field(identity, 1);
    r.Controllertype = Field(identity, 2);
    r.Caption = Field(identity, 3) + QStringLiteral(" Rev.") + Field(identity, 4);
    // Caption takes field 4 as text even when it is not a number; Revision then keeps 0.
    ToWhole(Field(identity, 4), r.Revision);

    for (int j = 0; j < kTypeElements; ++j) {
        TypeElement &e = r.Inputs[j];
        // Each input takes five fields of value2: name, picture, selected picture, kind and used
        // flag. For j = 2 these are fields 11 to 15.
        const int f = 5 * j;
        e.Name = Field(value2, f + 1);
        ToWhole(Field(value2, f + 2), e.Pict);
        ToWhole(Field(value2, f + 3), e.SelPict);
        ToWhole(Field(value2, f + 4), e.Kind);
        // An unused element gets kind 255 whatever its own kind field said; its name and pictures
        // are kept.
        if (!IsUsed(Field(value2, f + 5)))
            e.Kind = kUnusedKind;
    }
    for (int k = 0; k < kTypeElements; ++k) {
        TypeElement &e = r.States[k];
        // Each state takes seven fields of value3, with colour and white-text flag at f + 5 and f
        // + 6 and the used flag last. For k = 1 these are fields 8 to 14.
        const int f = 7 * k;
        e.Name = Field(value3, f + 1);
        ToWhole(Field(value3, f + 2), e.Pict);
        ToWhole(Field(value3, f + 3), e.SelPict);
        ToWhole(Field(value3, f + 4), e.Kind);
        if (!IsUsed(Field(value3, f + 7)))
            e.Kind = kUnusedKind;
        ToWhole(Field(value3, f + 5), e.BackColour);
        ToWhole(Field(value3, f + 6), e.WhiteText);
    }
    return r;
}

bool Known(const QList<ControllerTypeRecord> &records, const QString &identity)
{
    for (const ControllerTypeRecord &r : records)
        if (r.Identity == identity)
            return true;
    return false;
}

// Takes the type records of one system; the first record of an identity wins.
void ReadSystem(const std::shared_ptr<lns::System> &system, QList<ControllerTypeRecord> &records)
{
    const auto extensions = system->Extensions()->Items();
    for (const auto &extension : extensions) {
        try {
            // Both "HELVOR_Matrix" and the numbered "HELVOR_Matrix_<k>" qualify.
            if (!extension->Key().startsWith(QLatin1String("HELVOR_Matrix")))
                continue;
            const QString identity = extension->Value1();
            // The Known check runs against the list being built across all networks, so the first
            // record of an identity wins even over one found in a later network.
            if (Known(records, identity) || Field(identity, 5) != QLatin1String("1.0"))
                continue;
            records.append(Decode(identity, extension->Value2(), extension->Value3()));
        } catch (const std::exception &) {
            // A record that cannot be read adds nothing; the others still count.
        }
    }
}

template <class F> void IgnoringErrors(F &&step, const QString &network = {})
{
    try {
        step();
    } catch (const std::exception &e) {
        // A network that cannot be read is named, so its owner learns why its types are missing.
        const QByteArray where = network.isNull()
            ? QByteArrayLiteral("type record step")
            : QStringLiteral("reading the type records of the network \"%1\"")
                  .arg(network)
                  .toUtf8();
        core::LogFailure(where.constData(), e);
    }
}

} // namespace

void ReadTypeRecords(lns::ObjectServer *server)
{
    QList<ControllerTypeRecord> records;
    if (server) {
        // Remembering the state lets the function close only a server it opened itself.
        const bool serverWasOpen = server->IsOpen();
        IgnoringErrors([&] {
            if (!serverWasOpen)
                server->Open();
        });

        QList<std::shared_ptr<lns::Network>> networks;
        IgnoringErrors([&] { networks = server->Networks()->Items(); });

        std::shared_ptr<lns::Network> openNetwork;
        for (const auto &network : networks)
            if (network->IsOpen()) {
                openNetwork = network;
                break;
            }

        // An open network is read but not closed. Otherwise each network's close runs as its own
        // step, so it is tried even when opening or reading failed.
        if (openNetwork) {
            IgnoringErrors(
                [&] { ReadSystem(openNetwork->Systems()->Item(1), records); }, openNetwork->Name());
        } else {
            for (const auto &network : networks) {
                IgnoringErrors(
                    [&] {
                        network->Open();
                        ReadSystem(network->Systems()->Item(1), records);
                    },
                    network->Name());
                IgnoringErrors([&] { network->Close(); }, network->Name());
            }
        }

        if (!serverWasOpen)
            IgnoringErrors([&] { server->Close(); });
    }

    // Keeps the list from ever being empty, as readers expect.
    if (records.isEmpty())
        records.append(ControllerTypeRecord {});
    // The list is replaced whole, so records from an earlier read that are no longer found
    // disappear.
    gTypeRecords() = records;
}

void ReadTypeRecords()
{
    // The main window's server; while it does not exist there is nothing to read.
    ReadTypeRecords(core::gObjectServer());
}

} // namespace shell
