#pragma once

#include "datapoints/DisplayedNvItems.h"

#include <QByteArray>
#include <QString>

namespace datapoints {

// One request and its reply on a device's service NV pair (nviService in, nvoService out), for
// every protocol spoken there. The first byte of a request is its transaction byte; the device's
// reply echoes it, and only a reply that does is taken as the answer.
//
// All exchanges run on the window thread and do not let window events run while they wait, so
// two exchanges with one device never overlap: a second one asked for meanwhile (a timer, a
// click) waits in the event queue until the first has ended. An exchange asked for from inside a
// running one of the same device (a nested event loop) cannot wait for it and gets Busy.

struct ServiceReply
{
    enum Status { Answered, TimedOut, CommError, Busy };

    Status status = TimedOut;
    QByteArray bytes; // the whole nvoService value when answered, else empty
    QString text; // what happened, for a status line or a report

    bool ok() const { return status == Answered; }
    // Byte `index` of the reply, -1 when there is none.
    int Byte(int index) const { return index < bytes.size() ? quint8(bytes[index]) : -1; }
};

// How long an exchange waits for its reply after the request was written.
struct ServiceWait
{
    int timeoutMs = 300; // no matching reply within this time: TimedOut
    int pollMs = 100; // pause between two reads of nvoService
};

constexpr int kServiceRequestLength = 20;

// Sends `request` (1 to 20 bytes, padded with zeros to 20) to nviService of the device that
// holds `object` (any LonMark object of the device) and waits for the reply. nvoService is
// cleared first, so an earlier reply is never taken for this one. Waits run on platform::Sleep
// and GetTickCount, so tests run on virtual time.
ServiceReply ExchangeServiceRequest(
    const LonMarkObjectPtr &object, const QByteArray &request, const ServiceWait &wait = {});

// Sends `request` without awaiting a reply (Answered once it is written).
ServiceReply SendServiceRequest(const LonMarkObjectPtr &object, const QByteArray &request);

// The value nvoService holds after it was cleared: a first byte that no protocol uses.
constexpr quint8 kClearedServiceReply = 0xFF;

} // namespace datapoints
