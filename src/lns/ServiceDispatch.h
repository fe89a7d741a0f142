#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace lns {

class NetworkDb;
class SimDevice;

// The protocols the device speaks on its service NV pair, told apart by a request's first byte.
enum class ServiceProtocol { Smi, Automaton };

// 00 to 20 SMI, 7F to FD automaton; nothing for any other first byte or an empty request.
std::optional<ServiceProtocol> ProtocolOfRequest(const QByteArray &request);

// The device's answers in one protocol. A responder runs inside the write's database
// transaction and keeps its state (automaton state and inputs, motors on the SMI lines) in the
// network database, so every process that opens the network sees one device.
class ServiceResponder
{
public:
    virtual ~ServiceResponder() = default;
    // The value the device puts into nvoService (padded with zeros); empty: no answer.
    virtual QByteArray Respond(SimDevice &device, const QByteArray &request) = 0;
};

// The device's responder of each protocol.
ServiceResponder &Responder(ServiceProtocol protocol);

// For tests: `responder` answers in place of the device's own responder of `protocol`; nullptr
// puts the device's own back.
void SetTestResponder(ServiceProtocol protocol, ServiceResponder *responder);

// A request written to nviService (NV `index`): 3 to 20 bytes, stored padded with zeros to the
// NV's length and handed to the responder of its protocol, whose answer becomes nvoService.
// Throws InvalidValue, changing nothing, for a request of another length or an answer longer
// than nvoService. A request of no known protocol is stored and not answered.
void DispatchServiceRequest(SimDevice &device, int index, const QByteArray &request);
// The same with the responders given, for tests of the dispatch.
void DispatchServiceRequest(SimDevice &device, int index, const QByteArray &request,
    ServiceResponder &automaton, ServiceResponder &smi);

// The device's log of the requests its responders took (table service_requests), for the tests
// and for a look at what a device was asked. It keeps the newest kKeptServiceRequests (NetworkDb.h)
// of each device: each request taken drops the oldest beyond them.
void LogServiceRequest(
    NetworkDb &db, qint32 device, ServiceProtocol protocol, const QByteArray &request);
// The logged requests, oldest first, as "SMI <hex>" or "automaton <hex>".
QStringList ReceivedServiceRequests(NetworkDb &db, qint32 device);
// Drops the device's log, as the device goes.
void ForgetServiceRequests(NetworkDb &db, qint32 device);

} // namespace lns
