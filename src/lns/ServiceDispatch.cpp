#include "lns/ServiceDispatch.h"

#include "lns/AutomatonResponder.h"
#include "lns/LnsError.h"
#include "lns/NetworkDb.h"
#include "lns/SimDevice.h"
#include "lns/SmiBus.h"

namespace lns {

namespace {

constexpr int kMinRequest = 3;
constexpr int kMaxRequest = 20;

QString ProtocolName(ServiceProtocol protocol)
{
    return protocol == ServiceProtocol::Smi ? QStringLiteral("SMI") : QStringLiteral("automaton");
}

// Keeps every request it takes (the device's request log), then lets the protocol's own
// responder answer: the controllers' automata (AutomatonResponder.h) or the motors on the SMI
// lines (SmiBus.h).
class RecordingResponder : public ServiceResponder
{
public:
    explicit RecordingResponder(ServiceProtocol protocol, ServiceResponder *answering = nullptr)
        : m_protocol(protocol)
        , m_answering(answering)
    {
    }

    QByteArray Respond(SimDevice &device, const QByteArray &request) override
    {
        LogServiceRequest(device.Db(), device.Handle(), m_protocol, request);
        return m_answering ? m_answering->Respond(device, request) : QByteArray();
    }

private:
    ServiceProtocol m_protocol;
    ServiceResponder *m_answering;
};

class SmiBusResponder : public ServiceResponder
{
public:
    QByteArray Respond(SimDevice &device, const QByteArray &request) override
    {
        return AnswerSmiBus(device, request);
    }
};

ServiceResponder *gTestResponders[2] = { nullptr, nullptr };

// A logged request's id is its device's handle in the upper 32 bits and the device's count of
// requests below, so a device's log is one range of the table's key: its newest row is found,
// and its oldest dropped, without a look at any other row.
constexpr qint64 kLogCounts = 0xFFFFFFFF;

qint64 FirstLogId(qint32 device)
{
    return qint64(device) << 32;
}

// The NV a request came in on and the device's nvoService, as last looked up on a connection:
// a device's NVs never change, and finding nvoService by name reads every NV of the device.
struct ServicePair
{
    NetworkDb::Seen seen;
    qint32 device = 0;
    int inIndex = -1;
    int inLength = 0;
    int outIndex = -1; // -1: the device has no nvoService
    int outLength = 0;
};
ServicePair g_pair;

const ServicePair &PairOf(SimDevice &device, int index)
{
    NetworkDb &db = device.Db();
    const NetworkDb::Seen seen = db.Version();
    if (g_pair.seen == seen && g_pair.device == device.Handle() && g_pair.inIndex == index)
        return g_pair;
    ServicePair pair { {}, device.Handle(), index, int(device.NvValue(index).size()) };
    const auto out
        = db.Rows(QStringLiteral("SELECT idx, length FROM nvs WHERE device_id=? AND name=?"),
            { device.Handle(), QStringLiteral("nvoService") });
    if (!out.isEmpty()) {
        pair.outIndex = int(out[0][0].toLongLong());
        pair.outLength = int(out[0][1].toLongLong());
    }
    pair.seen = seen;
    g_pair = pair;
    return g_pair;
}

ServiceResponder &Answering(ServiceProtocol protocol)
{
    ServiceResponder *test = gTestResponders[int(protocol)];
    return test ? *test : Responder(protocol);
}

} // namespace

void SetTestResponder(ServiceProtocol protocol, ServiceResponder *responder)
{
    gTestResponders[int(protocol)] = responder;
}

std::optional<ServiceProtocol> ProtocolOfRequest(const QByteArray &request)
{
    if (request.isEmpty())
        return std::nullopt;
    const quint8 first = quint8(request[0]);
    if (first <= 0x20)
        return ServiceProtocol::Smi;
    if (first >= 0x7F && first <= 0xFD)
        return ServiceProtocol::Automaton;
    return std::nullopt;
}

ServiceResponder &Responder(ServiceProtocol protocol)
{
    static SmiBusResponder smiAnswers;
    static RecordingResponder smi(ServiceProtocol::Smi, &smiAnswers);
    static AutomatonResponder automatonAnswers;
    static RecordingResponder automaton(ServiceProtocol::Automaton, &automatonAnswers);
    return protocol == ServiceProtocol::Smi ? static_cast<ServiceResponder &>(smi) : automaton;
}

void DispatchServiceRequest(SimDevice &device, int index, const QByteArray &request)
{
    DispatchServiceRequest(device, index, request, Answering(ServiceProtocol::Automaton),
        Answering(ServiceProtocol::Smi));
}

void DispatchServiceRequest(SimDevice &device, int index, const QByteArray &request,
    ServiceResponder &automaton, ServiceResponder &smi)
{
    NetworkDb &db = device.Db();
    // Inside a write of the NV the request and its answer are part of that write.
    db.JoinWrite([&] {
        const ServicePair pair = PairOf(device, index);
        if (request.size() < kMinRequest || request.size() > std::min(kMaxRequest, pair.inLength))
            throw LnsError(Err::InvalidValue,
                QStringLiteral("A service request has %1 to %2 bytes, not %3")
                    .arg(kMinRequest)
                    .arg(std::min(kMaxRequest, pair.inLength))
                    .arg(request.size()));
        const QByteArray padded = request + QByteArray(pair.inLength - request.size(), '\0');
        device.SetNvValue(index, padded);
        const auto protocol = ProtocolOfRequest(padded);
        if (!protocol)
            return;
        const QByteArray answer
            = (*protocol == ServiceProtocol::Smi ? smi : automaton).Respond(device, padded);
        if (answer.isEmpty() || pair.outIndex < 0)
            return;
        if (answer.size() > pair.outLength)
            throw LnsError(Err::InvalidValue,
                QStringLiteral("The service answer has %1 bytes, nvoService %2")
                    .arg(answer.size())
                    .arg(pair.outLength));
        device.SetNvValue(pair.outIndex, answer + QByteArray(pair.outLength - answer.size(), '\0'));
    });
}

void LogServiceRequest(
    NetworkDb &db, qint32 device, ServiceProtocol protocol, const QByteArray &request)
{
    const qint64 first = FirstLogId(device);
    const qint64 last = first + kLogCounts;
    const QVariant newest = db.Value(QStringLiteral("SELECT id FROM service_requests WHERE id "
                                                    "BETWEEN ? AND ? ORDER BY id DESC LIMIT 1"),
        { first, last });
    qint64 id = newest.isValid() ? newest.toLongLong() + 1 : first + 1;
    if (id > last) {
        // The count ran out (after four thousand million requests): the kept rows move to the
        // front of the range, in their order.
        const qint64 shift = id - 1 - first - kKeptServiceRequests;
        db.Run(QStringLiteral("UPDATE service_requests SET id=id-? WHERE id BETWEEN ? AND ?"),
            { shift, first, last });
        id -= shift;
    }
    db.Run(QStringLiteral(
               "INSERT INTO service_requests(id, device_id, protocol, request) VALUES(?, ?, ?, ?)"),
        { id, device, ProtocolName(protocol), request });
    db.Run(QStringLiteral("DELETE FROM service_requests WHERE id BETWEEN ? AND ?"),
        { first, id - kKeptServiceRequests });
}

void ForgetServiceRequests(NetworkDb &db, qint32 device)
{
    db.Run(QStringLiteral("DELETE FROM service_requests WHERE id BETWEEN ? AND ?"),
        { FirstLogId(device), FirstLogId(device) + kLogCounts });
}

QStringList ReceivedServiceRequests(NetworkDb &db, qint32 device)
{
    QStringList requests;
    for (const QVariantList &row :
        db.Rows(QStringLiteral("SELECT protocol, request FROM service_requests WHERE id BETWEEN ? "
                               "AND ? ORDER BY id"),
            { FirstLogId(device), FirstLogId(device) + kLogCounts }))
        requests << row[0].toString() + QLatin1Char(' ')
                + QString::fromLatin1(row[1].toByteArray().toHex().toUpper());
    return requests;
}

} // namespace lns
