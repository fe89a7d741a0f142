/*
 * Implements the device-side objects of an open network: configuration properties, network
 * variables, LonMark objects, the interface and the application device. Each device read or write
 * goes through Transact, which checks that the network is open and then hands the Channel a
 * CallRecord and a lambda. The lambda reaches the simulated device through the network database
 * and returns the text to log. An AppDevice builds its Interface on first access; the interface
 * reads its objects at once and its NVs and CPs only when first asked, then attaches them to the
 * objects. Monitoring options live in each NV's Info and reach the server through UpdateMonitor.
 */
#include "lns/Device.h"

#include "lns/Formats.h"
#include "lns/ObjectServer.h"
#include "lns/SimDevice.h"

#include <QMap>

namespace lns {

// The QPointer reads null once the server object is destroyed, so callers get NotOpen instead of a
// dangling reference.
ObjectServer &NetworkContext::Server() const
{
    if (!server)
        throw LnsError(Err::NotOpen,
            QStringLiteral("The object server of network \"%1\" is gone").arg(networkName));
    return *server;
}

namespace {

// The record's device field is left empty because Channel::Run fills it from the DeviceRef. The
// final true marks the record successful until a fault or the action clears it.
void Transact(const DeviceRef &device, const QString &operation, const QString &target,
    const QString &format, const QString &value, const std::function<QString()> &action)
{
    device.ctx->Db(); // a closed network reports that first
    device.ctx->Server().Channel().Run(
        device, { operation, {}, target, format, value, true }, action);
}

// Only the three raw formats pass. Any other text throws InvalidFormat, so SetFormat never stores
// it.
void CheckRawFormat(const QString &format)
{
    if (format != Format::RawHex && format != Format::RawHexPacked && format != Format::Raw)
        throw LnsError(Err::InvalidFormat,
            QStringLiteral("A configuration property cannot take the format \"%1\"").arg(format));
}

} // namespace

// ---- ConfigProperty ----

ConfigProperty::ConfigProperty(
    DeviceRefPtr device, Info info, const std::shared_ptr<Object> &parent)
    : Object(parent)
    , m_device(std::move(device))
    , m_info(std::move(info))
    , m_format(Format::RawHex)
{
}

void ConfigProperty::SetFormat(const QString &format)
{
    CheckRawFormat(format);
    m_format = format;
}

// With dimension 4: (0,4) gives the bare name, (2,1) gives "Name[2]" and (1,2) gives "Name[1..2]".
// A one-element CP read whole, (0,1) with dimension 1, also gives the bare name because that test
// comes first.
QString ConfigProperty::Target(int first, int count) const
{
    if (first == 0 && count == m_info.dimension)
        return m_info.name;
    if (count == 1)
        return QStringLiteral("%1[%2]").arg(m_info.name).arg(first);
    return QStringLiteral("%1[%2..%3]").arg(m_info.name).arg(first).arg(first + count - 1);
}

QString ConfigProperty::Value() const
{
    QString text;
    const DeviceRef &d = *m_device;
    // The lambda stores the text for the caller and also returns it for the log. A late or
    // corrupted fault throws after the action, so the caller never receives the text.
    Transact(d, QStringLiteral("CpRead"), m_info.name, m_format, {}, [&] {
        text = EncodeValue(m_format, SimDevice(d.ctx->Db(), d.handle).CpValue(m_info.id));
        return text;
    });
    return text;
}

QString ConfigProperty::ElementValue(int element) const
{
    // Passing elementLength as the byte count makes the size test trivially true, so only the
    // element index is checked.
    CheckElements(element, 1, m_info.elementLength);
    QString text;
    const DeviceRef &d = *m_device;
    Transact(d, QStringLiteral("CpRead"), Target(element, 1), m_format, {}, [&] {
        const QByteArray all = SimDevice(d.ctx->Db(), d.handle).CpValue(m_info.id);
        // Element k starts at byte k × elementLength; with elementLength 2, element 3 is bytes 6
        // and 7.
        text = EncodeValue(m_format, all.mid(element * m_info.elementLength, m_info.elementLength));
        return text;
    });
    return text;
}

void ConfigProperty::SetElementValue(int element, const QString &text)
{
    CheckElements(element, 1, m_info.elementLength);
    // Decoding happens before Transact, so if DecodeValue throws, no fault counter is used and
    // nothing is logged.
    const QByteArray bytes = DecodeValue(m_format, text, m_info.elementLength);
    const DeviceRef &d = *m_device;
    Transact(d, QStringLiteral("CpElementWrite"), Target(element, 1), m_format, text, [&] {
        SimDevice(d.ctx->Db(), d.handle).WriteCp(m_info.id, element * m_info.elementLength, bytes);
        return QString();
    });
}

QByteArray ConfigProperty::RawValue() const
{
    QByteArray raw;
    const DeviceRef &d = *m_device;
    // The log always shows packed hex whatever m_format is, and the caller gets the bytes
    // themselves.
    Transact(d, QStringLiteral("CpRead"), m_info.name, Format::RawHexPacked, {}, [&] {
        raw = SimDevice(d.ctx->Db(), d.handle).CpValue(m_info.id);
        return EncodeValue(Format::RawHexPacked, raw);
    });
    return raw;
}

void ConfigProperty::CheckElements(int first, int count, qsizetype bytes) const
{
    // With dimension 4, first 3 and count 2 reaches element 4, so this throws "elements 0 to 3,
    // not 3 to 4".
    if (first < 0 || count < 1 || first + count > m_info.dimension)
        throw LnsError(Err::InvalidValue,
            QStringLiteral("%1 has elements 0 to %2, not %3 to %4")
                .arg(m_info.name)
                .arg(m_info.dimension - 1)
                .arg(first)
                .arg(first + count - 1));
    // For example, 2 elements of 3 bytes need exactly 6 bytes; any other size is refused before
    // anything is written.
    if (bytes != qsizetype(count) * m_info.elementLength)
        throw LnsError(Err::InvalidValue,
            QStringLiteral("%1 elements of %2 take %3 bytes, not %4")
                .arg(count)
                .arg(m_info.name)
                .arg(count * m_info.elementLength)
                .arg(bytes));
}

void ConfigProperty::SetRawValues(int first, int count, const QByteArray &bytes)
{
    // The bytes land at offset first × elementLength. The log shows them as packed hex under the
    // "Name[k..m]" target.
    CheckElements(first, count, bytes.size());
    const DeviceRef &d = *m_device;
    Transact(d, QStringLiteral("CpRawWrite"), Target(first, count), Format::RawHexPacked,
        EncodeValue(Format::RawHexPacked, bytes), [&] {
            SimDevice(d.ctx->Db(), d.handle)
                .WriteCp(m_info.id, first * m_info.elementLength, bytes);
            return QString();
        });
}

void ConfigProperty::StoreRawValues(int first, int count, const QByteArray &bytes)
{
    CheckElements(first, count, bytes.size());
    const DeviceRef &d = *m_device;
    // This bypasses Transact, so no offline check, latency or fault applies. The entry is logged
    // only after the store returns.
    SimDevice(d.ctx->Db(), d.handle).StoreCpDbValue(m_info.id, first * m_info.elementLength, bytes);
    d.ctx->Server().Channel().Log({ QStringLiteral("CpRawStore"), d.name, Target(first, count),
        Format::RawHexPacked, EncodeValue(Format::RawHexPacked, bytes), true });
}

// ---- NetworkVariable ----

NetworkVariable::NetworkVariable(
    DeviceRefPtr device, Info info, const std::shared_ptr<Object> &parent)
    : Object(parent)
    , m_device(std::move(device))
    , m_info(std::move(info))
{
    // A type number selects the special format only when the length also matches. For example,
    // snvt 92 with length 2 starts in RawHex.
    if (m_info.snvt == 92 && m_info.length == 3)
        m_format = Format::ObjRequest;
    else if (m_info.snvt == 93 && m_info.length == 6)
        m_format = Format::ObjStatus;
    else
        m_format = Format::RawHex;
}

bool NetworkVariable::AcceptsShortValues() const
{
    // Only these two exact names accept values shorter than the NV.
    return m_info.name == QLatin1String("nviService") || m_info.name == QLatin1String("nvoService");
}

QString NetworkVariable::Value() const
{
    QString text;
    const DeviceRef &d = *m_device;
    Transact(d, QStringLiteral("NvRead"), m_info.name, m_format, {}, [&] {
        text = EncodeValue(m_format, SimDevice(d.ctx->Db(), d.handle).NvValue(m_info.index));
        return text;
    });
    return text;
}

void NetworkVariable::SetValue(const QString &text)
{
    QByteArray raw = DecodeValue(m_format, text, m_info.length, AcceptsShortValues());
    // The device pads a short value itself, and refuses a service request of the wrong length.
    if (AcceptsShortValues())
        raw.truncate(GivenLength(m_format, text));
    const DeviceRef &d = *m_device;
    Transact(d, QStringLiteral("NvWrite"), m_info.name, m_format, text, [&] {
        SimDevice(d.ctx->Db(), d.handle).WriteNv(m_info.index, raw);
        return QString();
    });
}

// The monitoring format wins when set, otherwise the NV's own format. It is also written to
// *format, so the pointer must be valid.
QString NetworkVariable::Poll(QString *format) const
{
    *format = m_info.dsFormat.isEmpty() ? m_format : m_info.dsFormat;
    QString text;
    const DeviceRef &d = *m_device;
    Transact(d, QStringLiteral("NvPoll"), m_info.name, *format, {}, [&] {
        text = EncodeValue(*format, SimDevice(d.ctx->Db(), d.handle).NvValue(m_info.index));
        return text;
    });
    return text;
}

void NetworkVariable::SetFormat(const QString &format)
{
    CheckFormat(format, m_info.length);
    m_format = format;
}

void NetworkVariable::SetDsPollInterval(qint32 interval)
{
    // The interval is stored only when it passes, and MonitoringChanged runs after it is stored,
    // so the server sees the new value.
    if (interval < 0)
        throw LnsError(
            Err::InvalidValue, QStringLiteral("Poll interval %1 is negative").arg(interval));
    m_info.pollInterval = interval;
    MonitoringChanged();
}

void NetworkVariable::SetDsFormatType(const QString &format)
{
    // An empty format skips the check and means the NV's own format is used.
    if (!format.isEmpty())
        CheckFormat(format, m_info.length);
    m_info.dsFormat = format;
}

void NetworkVariable::SetDsPause(bool pause)
{
    m_info.pause = pause;
    MonitoringChanged();
}

void NetworkVariable::MonitoringChanged()
{
    // Only schedules: the poll and its event come later, from the event loop.
    if (ObjectServer *server = m_device->ctx->server)
        server->UpdateMonitor(std::static_pointer_cast<NetworkVariable>(Self()));
}

// Only the in-memory Info changes until this runs. Pause is stored as 1 or 0, and the row is found
// by device handle and NV index.
void NetworkVariable::DsSaveOptions()
{
    NetworkDb &db = m_device->ctx->Db();
    db.Write([&] {
        db.Exec(
            QStringLiteral("UPDATE nvs SET ds_poll_interval=?, ds_format_type=?, ds_monitor_tag=?, "
                           "ds_pause=? WHERE device_id=? AND idx=?"),
            { m_info.pollInterval, m_info.dsFormat, m_info.monitorTag, m_info.pause ? 1 : 0,
                m_device->handle, m_info.index });
    });
}

// Each NV is created with the interface's NV list as parent, even when it also appears in an
// object's list. Three steps up therefore go from list to interface to device; if the top is no
// AppDevice, the cast fails and NotFound follows.
std::shared_ptr<AppDevice> NetworkVariable::Device() const
{
    auto device = std::dynamic_pointer_cast<AppDevice>(Parent()->Parent()->Parent());
    if (!device)
        throw LnsError(
            Err::NotFound, QStringLiteral("The device of NV %1 is gone").arg(m_info.name));
    return device;
}

// ---- LonMarkObject ----

LonMarkObject::LonMarkObject(
    DeviceRefPtr device, int index, int type, QString name, const std::shared_ptr<Object> &parent)
    : Object(parent)
    , m_device(std::move(device))
    , m_index(index)
    , m_type(type)
    , m_name(std::move(name))
{
}

void LonMarkObject::Attach(std::shared_ptr<NvCollection> nvs, std::shared_ptr<CpCollection> cps)
{
    m_nvs = std::move(nvs);
    m_cps = std::move(cps);
}

// A set m_nvs means the members are already attached. Otherwise the interface, held weakly, loads
// every object's members and calls Attach on this one.
void LonMarkObject::LoadMembers() const
{
    if (m_nvs)
        return;
    const auto itf = m_interface.lock();
    if (!itf)
        throw LnsError(Err::NotOpen,
            QStringLiteral("The interface of %1 on \"%2\" is gone").arg(m_name, m_device->name));
    itf->LoadMembers();
}

std::shared_ptr<NvCollection> LonMarkObject::NetworkVariables() const
{
    LoadMembers();
    return m_nvs;
}

std::shared_ptr<CpCollection> LonMarkObject::ConfigProperties() const
{
    LoadMembers();
    return m_cps;
}

std::shared_ptr<ExtensionCollection> LonMarkObject::Extensions() const
{
    // The key is built from handle and index, e.g. handle 7 and index 2 give "object:7:2". A new
    // collection is made on each call.
    return std::make_shared<ExtensionCollection>(
        m_device->ctx, QStringLiteral("object:%1:%2").arg(m_device->handle).arg(m_index), Self());
}

// The log shows the caller's request text, not the answer; the status bytes come back to the
// caller.
QByteArray LonMarkObject::Send(qint32 code, const QString &shown)
{
    QByteArray status;
    const DeviceRef &d = *m_device;
    Transact(d, QStringLiteral("ObjectRequest"), m_name, Format::ObjRequest, shown, [&] {
        status = SimDevice(d.ctx->Db(), d.handle).ObjectRequest(m_index, code);
        return QString();
    });
    return status;
}

void LonMarkObject::Request(qint32 code)
{
    // The code must fit the single request byte appended after the two-byte index.
    if (code < 0 || code > 255)
        throw LnsError(
            Err::InvalidValue, QStringLiteral("Object request %1 is not a request code").arg(code));
    // The index is sent high byte first, e.g. index 258 becomes 0x01 0x02.
    QByteArray id(2, '\0');
    id[0] = char(m_index >> 8);
    id[1] = char(m_index & 0xFF);
    const QByteArray status = Send(code, EncodeValue(Format::ObjRequest, id + char(code)));
    // A set bit in either of the top two bits of status byte 2 counts as a refusal.
    if (quint8(status[2]) & 0xC0)
        throw LnsError(Err::InvalidRequest,
            QStringLiteral("%1 refused the object request %2")
                .arg(m_name, EncodeValue(Format::ObjRequest, id + char(code))));
}

// Status sends UpdateStatus and encodes whatever comes back. Unlike Request, it does not check the
// refusal bits.
QString LonMarkObject::Status()
{
    QByteArray id(2, '\0');
    id[0] = char(m_index >> 8);
    id[1] = char(m_index & 0xFF);
    return EncodeValue(Format::ObjStatus,
        Send(Request::UpdateStatus,
            EncodeValue(Format::ObjRequest, id + char(Request::UpdateStatus))));
}

// ---- Interface ----

Interface::Interface(DeviceRefPtr device, const std::shared_ptr<Object> &parent)
    : Object(parent)
    , m_device(std::move(device))
{
}

// Each call builds a fresh object list and replaces m_objects. The EXISTS column is the same on
// every row, so keeping the last row's value is enough.
void Interface::Load()
{
    NetworkDb &db = m_device->ctx->Db();
    const auto self = std::static_pointer_cast<Interface>(Self());
    auto objects = std::make_shared<ListCollection<LonMarkObject>>(
        ClassIds::LonMarkObjects, QStringLiteral("LonMark objects"), self);
    // Whether monitoring was saved comes with the objects: one query per device.
    bool monitored = false;
    for (const QVariantList &r :
        db.Rows(QStringLiteral("SELECT idx, type, name, EXISTS(SELECT 1 FROM nvs WHERE "
                               "device_id=? AND ds_poll_interval>0 AND ds_pause=0) FROM objects "
                               "WHERE device_id=? ORDER BY idx"),
            { m_device->handle, m_device->handle })) {
        auto o = std::make_shared<LonMarkObject>(
            m_device, r[0].toInt(), r[1].toInt(), r[2].toString(), objects);
        // The link is weak, so an object can ask the interface to load members without keeping it
        // alive.
        o->SetInterface(self);
        objects->Append(o);
        monitored = r[3].toBool();
    }
    m_objects = objects;
    m_savedMonitoring = monitored;
}

std::shared_ptr<NvCollection> Interface::NetworkVariables() const
{
    // The const_cast lets a const getter fill in the members on first use.
    const_cast<Interface *>(this)->LoadMembers();
    return m_nvs;
}

std::shared_ptr<CpCollection> Interface::ConfigProperties() const
{
    const_cast<Interface *>(this)->LoadMembers();
    return m_cps;
}

// Once the members are loaded, the live NVs answer, so changes made since loading count. Before
// that, the flag read with the objects saves reading every NV row.
bool Interface::HasSavedMonitoring() const
{
    if (m_membersLoaded) {
        for (const auto &nv : m_nvs->Items())
            if (nv->IsMonitored())
                return true;
        return false;
    }
    return m_savedMonitoring;
}

void Interface::LoadMembers()
{
    if (m_membersLoaded)
        return;
    NetworkDb &db = m_device->ctx->Db();
    const qint32 handle = m_device->handle;
    const auto self = Self();

    auto nvs = std::make_shared<ListCollection<NetworkVariable>>(
        ClassIds::NetworkVariables, QStringLiteral("Network variables"), self);
    auto deviceCps = std::make_shared<ListCollection<ConfigProperty>>(
        ClassIds::ConfigProperties, QStringLiteral("Configuration properties"), self);

    // The maps are keyed by object index, NV index and member index. QMap keeps keys sorted, so
    // each object's NVs come out in ascending member index.
    QMap<int, std::shared_ptr<LonMarkObject>> objectByIndex;
    QMap<int, std::shared_ptr<ListCollection<ConfigProperty>>> objectCps, nvCps;
    QMap<int, QMap<int, std::shared_ptr<NetworkVariable>>> objectNvs; // by member index

    for (const auto &o : m_objects->Items()) {
        objectByIndex.insert(o->Index(), o);
        objectCps.insert(o->Index(),
            std::make_shared<ListCollection<ConfigProperty>>(
                ClassIds::ConfigProperties, QStringLiteral("Configuration properties"), o));
    }
    for (const QVariantList &r :
        db.Rows(QStringLiteral(
                    "SELECT idx, name, length, object_idx, member_idx, snvt, ds_poll_interval, "
                    "ds_format_type, ds_monitor_tag, ds_pause FROM nvs WHERE device_id=? "
                    "ORDER BY idx"),
            { handle })) {
        NetworkVariable::Info info;
        info.index = r[0].toInt();
        info.name = r[1].toString();
        info.length = r[2].toInt();
        info.objectIndex = r[3].toInt();
        info.memberIndex = r[4].toInt();
        info.snvt = r[5].toInt();
        info.pollInterval = r[6].toInt();
        info.dsFormat = r[7].toString();
        info.monitorTag = r[8].toInt();
        info.pause = r[9].toBool();
        auto nv = std::make_shared<NetworkVariable>(m_device, info, nvs);
        auto cps = std::make_shared<ListCollection<ConfigProperty>>(
            ClassIds::ConfigProperties, QStringLiteral("Configuration properties"), nv);
        nv->SetConfigProperties(cps);
        nvCps.insert(info.index, cps);
        nvs->Append(nv);
        // An object index with no matching object still gets an entry here. It is ignored, because
        // only objectByIndex is walked at the end.
        objectNvs[info.objectIndex].insert(info.memberIndex, nv);
    }
    for (const QVariantList &r :
        db.Rows(QStringLiteral("SELECT id, owner_kind, owner_idx, name, type_index, dimension, "
                               "element_length, flags FROM cps WHERE device_id=? ORDER BY id"),
            { handle })) {
        ConfigProperty::Info info;
        info.id = r[0].toLongLong();
        info.name = r[3].toString();
        info.typeIndex = r[4].toInt();
        info.dimension = r[5].toInt();
        info.elementLength = r[6].toInt();
        info.flags = r[7].toInt();
        const int kind = r[1].toInt(), owner = r[2].toInt();
        // Owner kind picks the list: an NV's own list, a LonMark object's list, or the device list
        // for any other kind. An owner index that was not read gives a null list, e.g. owner 5
        // with no NV 5.
        std::shared_ptr<ListCollection<ConfigProperty>> list = kind == ClassIds::NetworkVariable
            ? nvCps.value(owner)
            : kind == ClassIds::LonMarkObject ? objectCps.value(owner)
                                              : deviceCps;
        if (!list)
            throw LnsError(Err::Database,
                QStringLiteral("CP %1 of device %2 has no owner")
                    .arg(info.name)
                    .arg(m_device->name));
        // Each CP's parent is the list it is appended to.
        list->Append(std::make_shared<ConfigProperty>(m_device, info, list));
    }
    // Attached only once all was read: a failed read leaves nothing half-attached.
    for (const auto &o : objectByIndex) {
        auto list = std::make_shared<ListCollection<NetworkVariable>>(
            ClassIds::NetworkVariables, QStringLiteral("Network variables"), o);
        for (const auto &nv : objectNvs.value(o->Index()))
            list->Append(nv);
        o->Attach(list, objectCps.value(o->Index()));
    }
    // The flag is set last, so a throw above leaves it false and the next call reads everything
    // again.
    m_nvs = nvs;
    m_cps = deviceCps;
    m_membersLoaded = true;
}

// ---- AppDevice ----

AppDevice::AppDevice(DeviceRefPtr device, const std::shared_ptr<Object> &parent)
    : Object(parent)
    , m_device(std::move(device))
{
}

std::shared_ptr<Interface> AppDevice::Interface() const
{
    // If Load throws, m_interface stays null and the next call tries again.
    if (!m_interface) {
        auto itf = std::make_shared<lns::Interface>(m_device, Self());
        itf->Load();
        m_interface = itf;
        // Monitoring saved with DsSaveOptions goes on.
        if (itf->HasSavedMonitoring())
            for (const auto &nv : *itf->NetworkVariables())
                if (nv->IsMonitored())
                    if (ObjectServer *server = m_device->ctx->server)
                        server->UpdateMonitor(nv);
    }
    // Db() is called for its throw alone, so a closed network fails even when the interface is
    // cached.
    m_device->ctx->Db();
    return m_interface;
}

std::shared_ptr<CpCollection> AppDevice::ConfigProperties() const
{
    return Interface()->ConfigProperties();
}

std::shared_ptr<ExtensionCollection> AppDevice::Extensions() const
{
    return std::make_shared<ExtensionCollection>(
        m_device->ctx, QStringLiteral("device:%1").arg(m_device->handle), Self());
}

qint32 AppDevice::State() const
{
    // A missing row gives an invalid QVariant, which is reported as a removed device.
    const QVariant v = m_device->ctx->Db().Value(
        QStringLiteral("SELECT state FROM devices WHERE id=?"), { m_device->handle });
    if (!v.isValid())
        throw LnsError(
            Err::NotFound, QStringLiteral("The device \"%1\" was removed").arg(m_device->name));
    return v.toInt();
}

void AppDevice::SetState(qint32 state)
{
    // Only the signed 16-bit range passes; 40000 is refused and -1 is kept.
    if (state < -32768 || state > 32767)
        throw LnsError(
            Err::InvalidValue, QStringLiteral("Device state %1 is not a 16-bit number").arg(state));
    NetworkDb &db = m_device->ctx->Db();
    db.Write([&] {
        // An affected-row count other than 1 means the device row is gone, and the exception
        // leaves from inside Write.
        if (db.Exec(QStringLiteral("UPDATE devices SET state=? WHERE id=?"),
                  { state, m_device->handle })
                .numRowsAffected()
            != 1)
            throw LnsError(
                Err::NotFound, QStringLiteral("The device \"%1\" was removed").arg(m_device->name));
    });
}

void AppDevice::Reset()
{
    const DeviceRef &d = *m_device;
    // The device's own name is the target; a reset has no format or value to log.
    Transact(d, QStringLiteral("Reset"), d.name, {}, {}, [&] {
        SimDevice(d.ctx->Db(), d.handle).Reset();
        return QString();
    });
}

std::shared_ptr<AppDevice> DeviceOfObject(const Object &object)
{
    // The walk starts at the parent, so an AppDevice passed in itself is not returned. It stops at
    // the first AppDevice ancestor that casts, or gives up at the Network.
    for (std::shared_ptr<Object> up = object.Parent();; up = up->Parent()) {
        if (up->ClassId() == ClassIds::AppDevice)
            if (auto device = std::dynamic_pointer_cast<AppDevice>(up))
                return device;
        // Above the devices: the object belongs to none.
        if (up->ClassId() == ClassIds::Network)
            break;
    }
    // LonMark objects are named in the message; anything else is named by its class id.
    const QString what = object.ClassId() == ClassIds::LonMarkObject
        ? object.Name()
        : QStringLiteral("an object of class %1").arg(object.ClassId());
    throw LnsError(Err::NotFound, QStringLiteral("The device of %1 cannot be reached").arg(what));
}

std::shared_ptr<AppDevice> DeviceOfObject(const std::shared_ptr<const Object> &object)
{
    if (!object)
        throw LnsError(Err::NotFound, QStringLiteral("no object"));
    return DeviceOfObject(*object);
}

} // namespace lns
