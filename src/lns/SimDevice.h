#pragma once

#include <QByteArray>
#include <QString>

namespace lns {

class NetworkDb;

// The simulated VARDEK device: its memory is the network database (NV values, CP values,
// enabled state of the LonMark objects), so every process that opens the network sees the same
// device. It runs inside the server's transactions and knows nothing of the channel.
//
// What it answers:
// - a write to the node object's request NV (SNVT_obj_request) acts on the addressed LonMark
//   object (RQ_DISABLED disables it, RQ_NORMAL and RQ_ENABLE enable it, RQ_UPDATE_STATUS only
//   reports) and puts the object's status into the node object's status NV (SNVT_obj_status);
//   an unknown object sets the invalid-id flag, another request the invalid-request flag;
// - a write to nviService is a request of 3 to 20 bytes, padded with zeros, which the protocol
//   dispatch (ServiceDispatch.h) hands to the device's responder of its protocol;
// - Reset restarts the device: every NV takes its initial value from the device interface file
//   again and every LonMark object is enabled; CP values (the configuration) and the device state
//   stay.
class SimDevice
{
public:
    SimDevice(NetworkDb &db, qint32 handle)
        : m_db(db)
        , m_handle(handle)
    {
    }

    qint32 Handle() const { return m_handle; }
    NetworkDb &Db() const { return m_db; }

    // Raw NV memory by 0-based device NV index; SetNvValue takes exactly the NV's length.
    QByteArray NvValue(int index) const;
    void SetNvValue(int index, const QByteArray &raw);
    int NvIndex(const QString &programmaticName) const; // -1 when missing

    // A write from the network: stores the value and lets the device react. The service NVs take
    // shorter values, padded with zeros.
    void WriteNv(int index, const QByteArray &raw);

    // CP memory by the CP's row id; FindCp takes the owner as in the interface file ("device",
    // "object:<i>", "nv:<i>") and the CP name; -1 when missing.
    int FindCp(const QString &owner, const QString &name) const;
    QByteArray CpValue(int cpId) const;
    // Writes bytes at a byte offset of the device's value and the database copy.
    void WriteCp(int cpId, int offset, const QByteArray &bytes);
    // Writes bytes at a byte offset of the database copy only.
    void StoreCpDbValue(int cpId, int offset, const QByteArray &bytes);

    // Acts on a LonMark object request and returns the status (SNVT_obj_status bytes).
    QByteArray ObjectRequest(int objectIndex, int code);

    void Reset();

private:
    void PutCp(const char *column, int cpId, int offset, const QByteArray &bytes);

    NetworkDb &m_db;
    qint32 m_handle;
};

} // namespace lns
