/*
 * Runs each simulated device transaction through the injected faults and keeps a bounded log of
 * the results. The order is fixed. An offline device waits the timeout and fails. Otherwise the
 * latency is slept, and a pending failure stops the transaction before the action runs. If the
 * action succeeds, a pending late or corrupted answer still fails it, after the device has already
 * acted. Every LnsError path logs the record, marked failed, before throwing.
 */
#include "lns/Channel.h"

#include "lns/Context.h"
#include "lns/Device.h"
#include "lns/LnsError.h"
#include "platform/Timing.h"

namespace lns {

namespace {
constexpr qsizetype kMaxLog = 10000;
}

QString Channel::Key(const DeviceRef &device)
{
    // The key combines network name and handle, e.g. handle 5 on network "A" gives "A/5", so
    // offline state follows the device rather than any one AppDevice object.
    return device.ctx->networkName + QLatin1Char('/') + QString::number(device.handle);
}

void Channel::SetOffline(const AppDevice &device, bool offline)
{
    if (offline)
        m_offline.insert(Key(device.Ref()));
    else
        m_offline.remove(Key(device.Ref()));
}

bool Channel::IsOffline(const AppDevice &device) const
{
    return m_offline.contains(Key(device.Ref()));
}

void Channel::ClearFaults()
{
    m_offline.clear();
    m_fail = m_late = m_corrupt = 0;
}

void Channel::Log(CallRecord record)
{
    // Dropping the oldest before appending keeps the log at kMaxLog entries at most.
    if (m_log.size() >= kMaxLog)
        m_log.removeFirst();
    m_log.append(std::move(record));
}

void Channel::Run(
    const DeviceRef &device, CallRecord record, const std::function<QString()> &action)
{
    record.device = device.name;
    // The lambda takes record by reference, so the logged entry carries the device name set just
    // above.
    const auto fail = [&](int number, const QString &why) {
        record.ok = false;
        Log(record);
        throw LnsError(number,
            QStringLiteral("%1 %2 of device \"%3\": %4")
                .arg(record.operation, record.target, device.name, why));
    };
    // The key is built only when some device is offline: most runs have none.
    if (!m_offline.isEmpty() && m_offline.contains(Key(device))) {
        platform::Sleep(m_timeout);
        fail(Err::NoResponse, QStringLiteral("the device does not answer"));
    }
    if (m_latency > 0)
        platform::Sleep(m_latency);
    if (m_fail > 0) {
        --m_fail;
        fail(Err::Failed, QStringLiteral("the transaction failed"));
    }
    try {
        const QString value = action();
        // A null result keeps the value the caller put in the record, such as the text of a write.
        if (!value.isNull())
            record.value = value;
    } catch (const LnsError &) {
        record.ok = false;
        Log(record);
        throw;
    }
    if (m_late > 0) {
        --m_late;
        platform::Sleep(m_timeout);
        fail(Err::Timeout, QStringLiteral("no answer within %1 ms").arg(m_timeout));
    }
    if (m_corrupt > 0) {
        --m_corrupt;
        fail(Err::Corrupted, QStringLiteral("the answer was corrupted"));
    }
    Log(record);
}

} // namespace lns
