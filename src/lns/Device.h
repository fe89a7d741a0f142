#pragma once

#include "lns/Context.h"
#include "lns/Object.h"
#include "lns/Records.h"

#include <QDateTime>
#include <QVariant>

namespace lns {

class AppDevice;
class ConfigProperty;
class Interface;
class LonMarkObject;
class NetworkVariable;

using CpCollection = Collection<ConfigProperty>;
using NvCollection = Collection<NetworkVariable>;
using LonMarkObjectCollection = Collection<LonMarkObject>;

// A configuration property of the device, a LonMark object or an NV. Reads and writes are device
// transactions; the value format (RAW_HEX to start with) belongs to this object while the network
// is open.
class ConfigProperty : public Object
{
public:
    struct Info
    {
        qint64 id = 0;
        QString name;
        int typeIndex = 0;
        int dimension = 1;
        int elementLength = 1;
        int flags = 0;
    };
    ConfigProperty(DeviceRefPtr device, Info info, const std::shared_ptr<Object> &parent);

    qint32 ClassId() const override { return ClassIds::ConfigProperty; }
    QString Name() const override { return m_info.name; }
    qint32 TypeIndex() const { return m_info.typeIndex; }
    // Number of elements.
    qint32 Dimension() const { return m_info.dimension; }
    // Bytes of one element.
    qint32 ByteLength() const { return m_info.elementLength; }
    // The CP's flags (one byte).
    qint32 Flags() const { return m_info.flags; }

    // The value format: RAW_HEX, RAW_HEX_PACKED or RAW (Formats.h).
    QString Format() const { return m_format; }
    void SetFormat(const QString &format);

    // The whole value in the current format.
    QString Value() const;
    // Element k (0-based) in the current format; a write takes exactly one element.
    QString ElementValue(int element) const;
    void SetElementValue(int element, const QString &text);
    // The whole value as bytes (the first byte is element 0's first byte).
    QByteArray RawValue() const;
    // Writes `count` elements from element `first` to the device and the database; `bytes` holds
    // exactly count x ByteLength bytes.
    void SetRawValues(int first, int count, const QByteArray &bytes);
    // The second raw store: the same, into the network database's copy only (no device
    // transaction, so it works while the device does not answer).
    void StoreRawValues(int first, int count, const QByteArray &bytes);

private:
    void CheckElements(int first, int count, qsizetype bytes) const;
    QString Target(int first, int count) const;

    DeviceRefPtr m_device;
    Info m_info;
    QString m_format;
};

// A network variable of the device. `Value` is a device transaction in `Format`; the Ds* members
// are the server's monitoring options (DsSaveOptions stores them in the database).
class NetworkVariable : public Object
{
public:
    struct Info
    {
        int index = 0;
        QString name;
        int length = 0;
        int objectIndex = 0;
        int memberIndex = 0;
        int snvt = 0;
        qint32 pollInterval = 0;
        QString dsFormat;
        qint32 monitorTag = 0;
        bool pause = false;
    };
    NetworkVariable(DeviceRefPtr device, Info info, const std::shared_ptr<Object> &parent);

    qint32 ClassId() const override { return ClassIds::NetworkVariable; }
    QString Name() const override { return m_info.name; }
    QString ProgrammaticName() const { return m_info.name; }
    // 0-based device NV index.
    qint32 Index() const { return m_info.index; }
    qint32 LonMarkMemberIndex() const { return m_info.memberIndex; }
    // Bytes of the value.
    qint32 ByteLength() const { return m_info.length; }
    std::shared_ptr<CpCollection> ConfigProperties() const { return m_cps; }

    // The value in the current format. Writing checks the whole text first and writes nothing
    // when it does not fit (field count, digits); nviService and nvoService also take shorter
    // values, which the device fills up with zeros.
    QString Value() const;
    void SetValue(const QString &text);

    // The value format: RAW_HEX, RAW_HEX_PACKED, RAW; SNVT_obj_request and SNVT_obj_status for
    // NVs of those types, which start in that format (all others start in RAW_HEX).
    QString Format() const { return m_format; }
    void SetFormat(const QString &format);
    // A second format setting (a number callers save and restore around raw access); kept, no
    // effect on the text.
    qint32 FormatOption() const { return m_formatOption; }
    void SetFormatOption(qint32 option) { m_formatOption = option; }
    // The hold switch callers set around format changes; kept, no effect here.
    bool Hold() const { return m_hold; }
    void SetHold(bool hold) { m_hold = hold; }

    // Poll interval in steps of 100 ms; 0 stops polling.
    qint32 DsPollInterval() const { return m_info.pollInterval; }
    void SetDsPollInterval(qint32 interval);
    // Format of the monitored value; empty means the NV's own format.
    QString DsFormatType() const { return m_info.dsFormat; }
    void SetDsFormatType(const QString &format);
    qint32 DsMonitorTag() const { return m_info.monitorTag; }
    void SetDsMonitorTag(qint32 tag) { m_info.monitorTag = tag; }
    bool DsPause() const { return m_info.pause; }
    void SetDsPause(bool pause);
    // Stores the monitoring options in the network database.
    void DsSaveOptions();

    // Internal.
    void SetConfigProperties(std::shared_ptr<CpCollection> cps) { m_cps = std::move(cps); }
    bool IsMonitored() const { return !m_info.pause && m_info.pollInterval > 0; }
    QString Poll(QString *format) const; // one monitoring read
    std::shared_ptr<AppDevice> Device() const;
    const DeviceRef &Ref() const { return *m_device; }

private:
    bool AcceptsShortValues() const;
    void MonitoringChanged();

    DeviceRefPtr m_device;
    Info m_info;
    QString m_format;
    qint32 m_formatOption = 0;
    bool m_hold = false;
    std::shared_ptr<CpCollection> m_cps;
};

class LonMarkObject : public Object
{
public:
    LonMarkObject(DeviceRefPtr device, int index, int type, QString name,
        const std::shared_ptr<Object> &parent);

    qint32 ClassId() const override { return ClassIds::LonMarkObject; }
    QString Name() const override { return m_name; }
    QString ProgrammaticName() const { return m_name; }
    // 0-based LonMark index; the object is item Index + 1 of the interface's lonmarkObjects.
    qint32 Index() const { return m_index; }
    // LonMark type number (20010, 22003, ...; 0 for the node object).
    qint32 LonMarkType() const { return m_type; }
    // The object's NVs by ascending member index; the same objects as in the interface.
    std::shared_ptr<NvCollection> NetworkVariables() const;
    std::shared_ptr<CpCollection> ConfigProperties() const;
    std::shared_ptr<ExtensionCollection> Extensions() const;

    // Sends an object request (codes of SNVT_obj_request: 1 disable, 7 enable, 2 update status
    // ...). Err::InvalidRequest when the device refuses it.
    void Request(qint32 code);
    // The object's status in the SNVT_obj_status text (Formats.h): third field 0 when enabled.
    QString Status();

    // Internal.
    void Attach(std::shared_ptr<NvCollection> nvs, std::shared_ptr<CpCollection> cps);
    void SetInterface(const std::shared_ptr<lns::Interface> &itf) { m_interface = itf; }

private:
    QByteArray Send(qint32 code, const QString &shown);
    // The NVs and CPs are read with the interface's, when first asked for.
    void LoadMembers() const;

    DeviceRefPtr m_device;
    std::weak_ptr<lns::Interface> m_interface;
    int m_index;
    int m_type;
    QString m_name;
    std::shared_ptr<NvCollection> m_nvs;
    std::shared_ptr<CpCollection> m_cps;
};

// A device's interface: its LonMark objects, NVs and device CPs. The objects are read with the
// interface; the NVs and CPs (most of a device) only when first asked for, so that whoever needs
// only the objects (the tree of a thousand devices) does not read every device whole.
class Interface : public Object
{
public:
    Interface(DeviceRefPtr device, const std::shared_ptr<Object> &parent);
    qint32 ClassId() const override { return ClassIds::Interface; }
    std::shared_ptr<LonMarkObjectCollection> lonmarkObjects() const { return m_objects; }
    // In device NV index order: item i + 1 is device NV i.
    std::shared_ptr<NvCollection> NetworkVariables() const;
    // The device's own CPs.
    std::shared_ptr<CpCollection> ConfigProperties() const;

    // Internal: builds the objects from the database.
    void Load();
    // Internal: builds the NVs and CPs of the device and its objects, once.
    void LoadMembers();
    // Internal: whether an NV of the device has monitoring saved (DsSaveOptions) that goes on.
    bool HasSavedMonitoring() const;

private:
    DeviceRefPtr m_device;
    std::shared_ptr<LonMarkObjectCollection> m_objects;
    std::shared_ptr<NvCollection> m_nvs;
    std::shared_ptr<CpCollection> m_cps;
    bool m_membersLoaded = false;
    bool m_savedMonitoring = false; // as read with the objects
};

// An application device; `Handle` tells devices apart (it is the same in every process).
class AppDevice : public Object
{
public:
    AppDevice(DeviceRefPtr device, const std::shared_ptr<Object> &parent);

    qint32 ClassId() const override { return ClassIds::AppDevice; }
    QString Name() const override { return m_device->name; }
    qint32 Handle() const { return m_device->handle; }
    std::shared_ptr<lns::Interface> Interface() const;
    // The device's own CPs (those of its interface).
    std::shared_ptr<CpCollection> ConfigProperties() const;
    std::shared_ptr<ExtensionCollection> Extensions() const;

    // The device state kept in the database: 4 (configured, online) for a new device. Any 16-bit
    // value is taken and kept; the simulated device does not act on it.
    qint32 State() const;
    void SetState(qint32 state);
    // Restarts the device (SimDevice.h tells what that does to its values).
    void Reset();

    // Internal.
    const DeviceRef &Ref() const { return *m_device; }

private:
    DeviceRefPtr m_device;
    mutable std::shared_ptr<lns::Interface> m_interface;
};

// The device an object belongs to: for a LonMark object its collection, the interface, then the
// device; an NV or CP lies a few steps further down. Err::NotFound for no object or one that
// belongs to no device.
std::shared_ptr<AppDevice> DeviceOfObject(const Object &object);
std::shared_ptr<AppDevice> DeviceOfObject(const std::shared_ptr<const Object> &object);

// What comes with a monitored NV update.
class UpdateInfo
{
public:
    UpdateInfo(std::shared_ptr<lns::NetworkVariable> nv, qint32 tag, QString value, QString format,
        quint32 tick)
        : m_nv(std::move(nv))
        , m_tag(tag)
        , m_value(std::move(value))
        , m_format(std::move(format))
        , m_tick(tick)
        , m_timeStamp(QDateTime::currentDateTime())
    {
    }
    qint32 MonitorTag() const { return m_tag; }
    std::shared_ptr<lns::NetworkVariable> NetworkVariable() const { return m_nv; }
    std::shared_ptr<AppDevice> Device() const { return m_nv->Device(); }
    QString Value() const { return m_value; }
    QString Format() const { return m_format; }
    // The server clock (platform::GetTickCount) at the poll, and the wall clock.
    quint32 Tick() const { return m_tick; }
    QDateTime TimeStamp() const { return m_timeStamp; }

private:
    std::shared_ptr<lns::NetworkVariable> m_nv;
    qint32 m_tag;
    QString m_value;
    QString m_format;
    quint32 m_tick;
    QDateTime m_timeStamp;
};
using UpdateInfoPtr = std::shared_ptr<UpdateInfo>;

} // namespace lns

Q_DECLARE_METATYPE(lns::UpdateInfoPtr)
