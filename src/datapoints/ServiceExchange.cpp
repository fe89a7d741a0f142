/*
 * Sends service requests to a device's service input NV and, for ExchangeServiceRequest, polls its
 * service output NV for the reply. Both entry points run through Exclusively. It finds the NV pair
 * from the LonMark object's device interface and rejects empty or overlong requests and devices
 * already busy. It marks the device busy while the exchange runs and pads the request to the full
 * NV length. Every failure comes back as a ServiceReply with a status and a resource text naming
 * the device and the request's first bytes.
 */
#include "datapoints/ServiceExchange.h"

#include "core/BaseRes.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/HexText.h"
#include "lns/Lns.h"
#include "platform/Timing.h"

#include <QSet>

namespace datapoints {

namespace {

constexpr int kTextNoAnswer = 1411;
constexpr int kTextNotSent = 1412;
constexpr int kTextBusy = 1413;

// A device by its network's database and its handle.
using DeviceKey = QPair<quintptr, qint32>;

// Devices with an exchange running.
QSet<DeviceKey> &BusyDevices()
{
    // A single function-local set shared by every call of both entry points.
    static QSet<DeviceKey> busy;
    return busy;
}

struct ServicePair
{
    std::shared_ptr<lns::NetworkVariable> in, out;
    QString device;
    DeviceKey key;
};

ServicePair FindServicePair(const LonMarkObjectPtr &object)
{
    if (!object)
        throw lns::LnsError(lns::Err::NotFound, QStringLiteral("No LonMark object"));
    // The interface is taken as the object's grandparent; any other kind of grandparent gives
    // NotFound.
    const auto iface = std::dynamic_pointer_cast<lns::Interface>(object->Parent()->Parent());
    if (!iface)
        throw lns::LnsError(lns::Err::NotFound, QStringLiteral("The object has no device"));
    ServicePair pair;
    pair.in = iface->NetworkVariables()->Item(DeviceLayout::NviService + 1);
    pair.out = iface->NetworkVariables()->Item(DeviceLayout::NvoService + 1);
    const auto device = pair.in->Device();
    pair.device = device->Name();
    // The database address is part of the key, so equal handles in two networks' databases count
    // as two devices.
    pair.key = { quintptr(&pair.in->Ref().ctx->Db()), device->Handle() };
    return pair;
}

ServiceReply Failed(
    ServiceReply::Status status, int text, const QString &device, const QByteArray &request)
{
    ServiceReply reply;
    reply.status = status;
    // "%1" becomes the device name and "%2" the first four request bytes as spaced upper-case hex:
    // bytes 01 02 0a ff 05 give "01 02 0A FF".
    reply.text = core::GetResString(text,
        { QStringLiteral("%1"), device, QStringLiteral("%2"),
            QString::fromLatin1(request.left(4).toHex(' ').toUpper()) });
    return reply;
}

// Runs `exchange` with the device marked busy.
template <class F>
ServiceReply Exclusively(const LonMarkObjectPtr &object, const QByteArray &request, F exchange)
{
    ServicePair pair;
    try {
        pair = FindServicePair(object);
    } catch (const std::exception &) {
        // A failed lookup reports the request as not sent, with an empty device name.
        return Failed(ServiceReply::CommError, kTextNotSent, QString(), request);
    }
    if (request.isEmpty() || request.size() > kServiceRequestLength)
        return Failed(ServiceReply::CommError, kTextNotSent, pair.device, request);
    if (BusyDevices().contains(pair.key))
        return Failed(ServiceReply::Busy, kTextBusy, pair.device, request);
    BusyDevices().insert(pair.key);
    // The destructor clears the busy mark on every return, and also when the exchange throws.
    struct Release
    {
        DeviceKey key;
        ~Release() { BusyDevices().remove(key); }
    } release { pair.key };
    // Always the whole NV, as the device would pad it anyway.
    return exchange(pair, request.leftJustified(kServiceRequestLength, '\0'));
}

bool Write(
    DisplayedNvItems &io, const std::shared_ptr<lns::NetworkVariable> &nv, const QByteArray &bytes)
{
    return io.WriteNvAsRawHex(nv, BytesToTabList(bytes));
}

// A request that was not sent, or whose answer could not be read: a failure of the network
// database is named as such, not laid to the device.
ServiceReply NotSent(const DisplayedNvItems &io, const QString &device, const QByteArray &request)
{
    ServiceReply reply = Failed(ServiceReply::CommError, kTextNotSent, device, request);
    if (const QString database = io.DatabaseFailure(); !database.isEmpty())
        reply.text = database;
    return reply;
}

} // namespace

ServiceReply ExchangeServiceRequest(
    const LonMarkObjectPtr &object, const QByteArray &request, const ServiceWait &wait)
{
    return Exclusively(object, request, [&](const ServicePair &pair, const QByteArray &padded) {
        DisplayedNvItems io;
        // The output NV is cleared first, so a reply left from an earlier exchange is not read as
        // this answer; a failed write on either NV means nothing was sent.
        if (!Write(io, pair.out, QByteArray(1, char(kClearedServiceReply)))
            || !Write(io, pair.in, padded))
            return NotSent(io, pair.device, request);
        const quint32 start = platform::GetTickCount();
        // Bounded also when the clock does not move.
        const int maxReads = std::max(wait.timeoutMs, 0) / std::max(wait.pollMs, 1) + 1;
        bool readOk = false;
        for (int read = 0; read < maxReads; ++read) {
            if (read > 0)
                platform::Sleep(wait.pollMs);
            const QString text = io.ReadNvAsRawHex(pair.out, kServiceRequestLength);
            // Only the last read decides the failure: an empty last read reports not sent,
            // otherwise the exchange timed out.
            readOk = !text.isEmpty();
            const QByteArray bytes = QByteArray::fromHex(TabListToHex(text).toLatin1());
            // A reply counts only when its first byte equals the request's first byte.
            if (readOk && !bytes.isEmpty() && bytes[0] == request[0]) {
                ServiceReply reply;
                reply.status = ServiceReply::Answered;
                reply.bytes = bytes;
                return reply;
            }
            // The unsigned difference stays correct when the tick counter wraps.
            if (platform::GetTickCount() - start >= quint32(std::max(wait.timeoutMs, 0)))
                break;
        }
        if (!readOk)
            return NotSent(io, pair.device, request);
        return Failed(ServiceReply::TimedOut, kTextNoAnswer, pair.device, request);
    });
}

ServiceReply SendServiceRequest(const LonMarkObjectPtr &object, const QByteArray &request)
{
    return Exclusively(object, request, [&](const ServicePair &pair, const QByteArray &padded) {
        DisplayedNvItems io;
        // No clearing and no wait here: Answered only means the write succeeded, and the reply's
        // bytes stay empty.
        if (!Write(io, pair.in, padded))
            return NotSent(io, pair.device, request);
        ServiceReply reply;
        reply.status = ServiceReply::Answered;
        return reply;
    });
}

} // namespace datapoints
