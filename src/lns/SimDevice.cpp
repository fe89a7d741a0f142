/*
 * Keeps the simulated device's memory in the network database: NV values by device handle and NV
 * index, CP values in two copies, and the enabled state of LonMark objects. Network writes enter
 * through WriteNv, which looks up the NV's fixed facts through a per-connection cache. It hands
 * nviService to the service dispatch and otherwise stores the value. A 3-byte write to the node
 * object's request NV then becomes ObjectRequest. Each change runs inside m_db.Write, so an NV
 * value, both CP copies, or an object's state and the status NV that reports it change in one
 * transaction.
 */
#include "lns/SimDevice.h"

#include "lns/Formats.h"
#include "lns/LnsError.h"
#include "lns/NetworkDb.h"
#include "lns/ServiceDispatch.h"

#include <QHash>

namespace lns {

namespace {

constexpr int kSnvtObjRequest = 92;
constexpr int kSnvtObjStatus = 93;

// An NV of a device, as the key of what is kept of it.
quint64 NvKey(qint32 device, int index)
{
    // The device handle goes in the upper 32 bits and the index in the lower 32. Casting through
    // quint32 keeps a negative handle or index from sign-extending over the other half. For
    // example, device 5 and NV 3 give 0x0000000500000003.
    return quint64(quint32(device)) << 32 | quint32(index);
}

// An NV's name, type, object and length never change once the device exists: they are read
// once per connection and kept while nothing but its own committed changes touched the
// database. Devices run on the thread of the object server.
struct NvInfo
{
    // The database version the entry was read at; the entry counts only while db.Version() still
    // returns it.
    NetworkDb::Seen seen;
    QString name;
    int snvt = 0;
    int object = 0;
    int length = 0;
};
// Cache keyed by NvKey. It has no lock, so it relies on the devices running on the object server's
// thread.
QHash<quint64, NvInfo> g_nvs;

// Returns the cached entry when its version matches. Otherwise it reads the NV's row once, caches
// it with the current version and returns a copy.
NvInfo InfoOf(NetworkDb &db, qint32 device, int index)
{
    const quint64 key = NvKey(device, index);
    const NetworkDb::Seen seen = db.Version();
    if (const auto it = g_nvs.constFind(key); it != g_nvs.cend() && it->seen == seen)
        return *it;
    const QList<QVariantList> rows
        = db.Rows(QStringLiteral(
                      "SELECT name, snvt, object_idx, length FROM nvs WHERE device_id=? AND idx=?"),
            { device, index });
    // Drops any stale entry for a missing NV, so a later lookup reads the database again rather
    // than trusting old facts.
    if (rows.isEmpty()) {
        g_nvs.remove(key);
        throw LnsError(
            Err::NotFound, QStringLiteral("Device %1 has no NV %2").arg(device).arg(index));
    }
    const NvInfo nv { seen, rows[0][0].toString(), int(rows[0][1].toLongLong()),
        int(rows[0][2].toLongLong()), int(rows[0][3].toLongLong()) };
    g_nvs.insert(key, nv);
    return nv;
}

} // namespace

// An invalid QVariant means no row matched; it is reported as NotFound, not as an empty value.
QByteArray SimDevice::NvValue(int index) const
{
    const QVariant v = m_db.Value(
        QStringLiteral("SELECT value FROM nvs WHERE device_id=? AND idx=?"), { m_handle, index });
    if (!v.isValid())
        throw LnsError(
            Err::NotFound, QStringLiteral("Device %1 has no NV %2").arg(m_handle).arg(index));
    return v.toByteArray();
}

void SimDevice::SetNvValue(int index, const QByteArray &raw)
{
    // One statement when the value fits; the length is read only to say why it did not.
    if (m_db.Change(
            QStringLiteral("UPDATE nvs SET value=? WHERE device_id=? AND idx=? AND length=?"),
            { raw, m_handle, index, raw.size() })
        > 0)
        return;
    // The update matched nothing. A missing row means the NV does not exist, and a present one
    // means the length differed, so each case gets its own error.
    const QVariant length = m_db.Value(
        QStringLiteral("SELECT length FROM nvs WHERE device_id=? AND idx=?"), { m_handle, index });
    if (!length.isValid())
        throw LnsError(
            Err::NotFound, QStringLiteral("Device %1 has no NV %2").arg(m_handle).arg(index));
    throw LnsError(Err::InvalidValue,
        QStringLiteral("NV %1 takes %2 bytes, not %3")
            .arg(index)
            .arg(length.toInt())
            .arg(raw.size()));
}

// Looks up by programmatic name within this device only; an unknown name gives -1, not an
// exception.
int SimDevice::NvIndex(const QString &programmaticName) const
{
    const QVariant v
        = m_db.Value(QStringLiteral("SELECT idx FROM nvs WHERE device_id=? AND name=?"),
            { m_handle, programmaticName });
    return v.isValid() ? v.toInt() : -1;
}

// Exceptions thrown by the lookup or by the dispatch propagate out of Write, so a rejected write
// changes nothing.
void SimDevice::WriteNv(int index, const QByteArray &raw)
{
    // The NV is looked up inside the write's transaction: no read transaction of its own.
    m_db.Write([&] {
        const NvInfo nv = InfoOf(m_db, m_handle, index);
        // The service dispatch stores the padded request and any answer itself, so this path skips
        // the plain store below.
        if (nv.name == QLatin1String("nviService")) {
            DispatchServiceRequest(*this, index, raw);
            return;
        }
        // Only nvoService accepts a shorter value, padded with zeros. A longer value, or a wrong
        // length on any other NV, reaches SetNvValue unchanged and is rejected there as
        // InvalidValue.
        const bool padded = nv.name == QLatin1String("nvoService") && raw.size() < nv.length;
        SetNvValue(index, padded ? raw + QByteArray(nv.length - raw.size(), '\0') : raw);
        // Bytes 0 and 1 give the object index, high byte first, and byte 2 the request code. For
        // example, 00 02 01 asks object 2 with code 1. This runs after the store, so the request
        // NV keeps the value that was written.
        if (nv.snvt == kSnvtObjRequest && nv.object == 0 && raw.size() == 3)
            ObjectRequest((quint8(raw[0]) << 8) | quint8(raw[1]), quint8(raw[2]));
    });
}

// Maps the owner text to the owner_kind stored with each CP: 7 for "device" with index 0, 28 for
// "object:<i>" and 22 for "nv:<i>". For example, "nv:4" looks up kind 22 and index 4.
int SimDevice::FindCp(const QString &owner, const QString &name) const
{
    int kind = 7, index = 0;
    bool ok = true;
    if (owner.startsWith(QLatin1String("object:"))) {
        kind = 28;
        // A non-numeric suffix such as "object:x" clears ok, so the call returns -1 without a
        // query.
        index = owner.mid(7).toInt(&ok);
    } else if (owner.startsWith(QLatin1String("nv:"))) {
        kind = 22;
        index = owner.mid(3).toInt(&ok);
    } else if (owner != QLatin1String("device")) {
        // Any other owner text is not an owner kind and also gives -1.
        ok = false;
    }
    if (!ok)
        return -1;
    const QVariant v = m_db.Value(QStringLiteral("SELECT id FROM cps WHERE device_id=? AND "
                                                 "owner_kind=? AND owner_idx=? AND name=?"),
        { m_handle, kind, index, name });
    return v.isValid() ? v.toInt() : -1;
}

// The device_id condition makes the CP id of another device read as NotFound.
QByteArray SimDevice::CpValue(int cpId) const
{
    const QVariant v = m_db.Value(
        QStringLiteral("SELECT value FROM cps WHERE id=? AND device_id=?"), { cpId, m_handle });
    if (!v.isValid())
        throw LnsError(
            Err::NotFound, QStringLiteral("Device %1 has no CP %2").arg(m_handle).arg(cpId));
    return v.toByteArray();
}

// Read-modify-write of one CP column inside a single write. The column name is pasted into the
// SQL, so only fixed column names may be passed. A CP row that does not exist reads as an empty
// value, so any write to it fails the range check.
void SimDevice::PutCp(const char *column, int cpId, int offset, const QByteArray &bytes)
{
    const QString col = QString::fromLatin1(column);
    m_db.Write([&] {
        QByteArray value
            = m_db.Value(QStringLiteral("SELECT %1 FROM cps WHERE id=? AND device_id=?").arg(col),
                      { cpId, m_handle })
                  .toByteArray();
        // The byte range must lie inside the current value. For example, 3 bytes at offset 2 of a
        // 4-byte CP end at 5, which is past 4, so the call throws.
        if (offset < 0 || offset + bytes.size() > value.size())
            throw LnsError(Err::InvalidValue,
                QStringLiteral("%1 bytes at %2 do not fit a CP of %3 bytes")
                    .arg(bytes.size())
                    .arg(offset)
                    .arg(value.size()));
        value.replace(offset, bytes.size(), bytes);
        m_db.Exec(QStringLiteral("UPDATE cps SET %1=? WHERE id=?").arg(col), { value, cpId });
    });
}

// The device's value and the database's copy in one statement each way: a write is one
// transaction over the channel, and its statements are most of the stand-in's cost.
void SimDevice::WriteCp(int cpId, int offset, const QByteArray &bytes)
{
    m_db.Write([&] {
        QSqlQuery &q = m_db.Exec(
            QStringLiteral("SELECT value, db_value FROM cps WHERE id=? AND device_id=?"),
            { cpId, m_handle });
        // Reads both copies with one select; a missing row leaves both empty, so the range check
        // below rejects the write.
        const bool found = q.next();
        QByteArray value = found ? q.value(0).toByteArray() : QByteArray();
        QByteArray dbValue = found ? q.value(1).toByteArray() : QByteArray();
        // Releases the select's result before the update statement runs.
        q.finish();
        // Both copies are checked before either is changed, so a range that fits only one of them
        // changes neither.
        for (const QByteArray *v : { &value, &dbValue })
            if (offset < 0 || offset + bytes.size() > v->size())
                throw LnsError(Err::InvalidValue,
                    QStringLiteral("%1 bytes at %2 do not fit a CP of %3 bytes")
                        .arg(bytes.size())
                        .arg(offset)
                        .arg(v->size()));
        value.replace(offset, bytes.size(), bytes);
        dbValue.replace(offset, bytes.size(), bytes);
        m_db.Exec(QStringLiteral("UPDATE cps SET value=?, db_value=? WHERE id=?"),
            { value, dbValue, cpId });
    });
}

void SimDevice::StoreCpDbValue(int cpId, int offset, const QByteArray &bytes)
{
    PutCp("db_value", cpId, offset, bytes);
}

// The status is built inside the write and returned after it, so the caller gets the bytes that
// were also stored in the status NV.
QByteArray SimDevice::ObjectRequest(int objectIndex, int code)
{
    QByteArray status;
    m_db.Write([&] {
        const QVariant disabled
            = m_db.Value(QStringLiteral("SELECT disabled FROM objects WHERE device_id=? AND idx=?"),
                { m_handle, objectIndex });
        // No such object on this device: the status carries the invalid-id flag and no object row
        // is touched.
        if (!disabled.isValid()) {
            status = ObjectStatusBytes(objectIndex, true, false, false);
        } else {
            bool off = disabled.toBool();
            bool invalidRequest = false;
            // Disabled disables the object, Normal and Enable enable it, and UpdateStatus keeps
            // the state. Any other code keeps the state and sets the invalid-request flag.
            if (code == Request::Disabled)
                off = true;
            else if (code == Request::Normal || code == Request::Enable)
                off = false;
            else if (code != Request::UpdateStatus)
                invalidRequest = true;
            // Writes only when the state actually changes.
            if (off != disabled.toBool())
                m_db.Exec(
                    QStringLiteral("UPDATE objects SET disabled=? WHERE device_id=? AND idx=?"),
                    { off ? 1 : 0, m_handle, objectIndex });
            status = ObjectStatusBytes(objectIndex, false, off, invalidRequest);
        }
        // The node object's status NV: object 0, the status SNVT and 6 bytes. A device without one
        // gets the status only as the return value.
        const QVariant out = m_db.Value(QStringLiteral("SELECT idx FROM nvs WHERE device_id=? AND "
                                                       "object_idx=0 AND snvt=? AND length=6"),
            { m_handle, kSnvtObjStatus });
        if (out.isValid())
            SetNvValue(out.toInt(), status);
    });
    return status;
}

// Restores the NVs and re-enables the objects in one write; CP rows are not touched.
void SimDevice::Reset()
{
    m_db.Write([&] {
        m_db.Exec(QStringLiteral("UPDATE nvs SET value=initial WHERE device_id=?"), { m_handle });
        m_db.Exec(QStringLiteral("UPDATE objects SET disabled=0 WHERE device_id=?"), { m_handle });
    });
}

} // namespace lns
