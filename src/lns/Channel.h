#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

namespace lns {

class AppDevice;
struct DeviceRef;

// One device transaction as the channel saw it.
struct CallRecord
{
    // NvRead, NvWrite, NvPoll, CpRead, CpElementWrite, CpRawWrite, CpRawStore, ObjectRequest, Reset
    QString operation;
    QString device; // device name
    QString target; // object, NV or CP name; "Name[k]" or "Name[k..m]" for CP elements
    QString format;
    QString value; // the text read or written; packed hex for raw writes
    bool ok = true;
};

// The simulated channel between the server and the devices: latency per transaction, injected
// faults and a call log. Faults other than offline devices apply to the next transactions of any
// device, in this order: failing (no effect on the device), late and corrupted (the device acted,
// but the answer is lost, so the caller gets an error).
class Channel
{
public:
    // Milliseconds each transaction takes, slept with platform::Sleep; 0 by default.
    void SetLatency(int ms) { m_latency = qMax(0, ms); }
    int Latency() const { return m_latency; }
    // How long the server waits for an answer (offline devices, late answers); 2000 ms by default.
    void SetTransactionTimeout(int ms) { m_timeout = qMax(0, ms); }
    int TransactionTimeout() const { return m_timeout; }

    void SetOffline(const AppDevice &device, bool offline);
    bool IsOffline(const AppDevice &device) const;
    void FailNext(int count) { m_fail = qMax(0, count); }
    void AnswerLate(int count) { m_late = qMax(0, count); }
    void CorruptNext(int count) { m_corrupt = qMax(0, count); }
    // Clears the offline devices and the pending faults.
    void ClearFaults();

    // The last transactions (at most 10000), oldest first.
    QList<CallRecord> CallLog() const { return m_log; }
    void ClearCallLog() { m_log.clear(); }

    // Internal: runs one transaction. `action` talks to the device and returns the value text for
    // the log. Throws the fault's LnsError.
    void Run(const DeviceRef &device, CallRecord record, const std::function<QString()> &action);
    // Internal: records a database-only operation.
    void Log(CallRecord record);

private:
    static QString Key(const DeviceRef &device);

    int m_latency = 0;
    int m_timeout = 2000;
    int m_fail = 0;
    int m_late = 0;
    int m_corrupt = 0;
    QSet<QString> m_offline;
    QList<CallRecord> m_log;
};

} // namespace lns
