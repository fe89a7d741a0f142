#include "configfiles/ControllerRecordStore.h"

#include "lns/Lns.h"

#include <QHash>

namespace configfiles {

namespace {

QString RecordKey(int k)
{
    return QStringLiteral("HELVOR_Matrix_%1").arg(k);
}

// One listing instead of a query per number.
QHash<QString, std::shared_ptr<lns::Extension>> RecordsByKey(const lns::System &system)
{
    QHash<QString, std::shared_ptr<lns::Extension>> byKey;
    const auto records = system.Extensions();
    for (const auto &record : *records)
        byKey.insert(record->Key(), record);
    return byKey;
}

} // namespace

SystemRecordStore::SystemRecordStore(std::shared_ptr<lns::System> system)
    : m_system(std::move(system))
{
}

std::optional<ControllerMatrixRecord> SystemRecordStore::Find(const QString &identity)
{
    try {
        if (!m_system)
            return std::nullopt;
        const auto byKey = RecordsByKey(*m_system);
        for (int k = 1; k <= kMaxRecords; ++k) {
            const auto record = byKey.value(RecordKey(k));
            if (record && record->Value1() == identity)
                return ControllerMatrixRecord { identity, record->Value2(), record->Value3() };
        }
    } catch (const lns::LnsError &) {
    }
    return std::nullopt;
}

ControllerRecordStore::StoreResult SystemRecordStore::Store(const ControllerMatrixRecord &record)
{
    try {
        if (!m_system)
            return StoreResult::Failed;
        const auto byKey = RecordsByKey(*m_system);
        int free = 0;
        for (int k = 1; k <= kMaxRecords; ++k) {
            const auto existing = byKey.value(RecordKey(k));
            if (!existing) {
                free = free ? free : k;
                continue;
            }
            if (existing->Value1() != record.identity)
                continue;
            return existing->Value2() == record.inputs && existing->Value3() == record.states
                ? StoreResult::AlreadyStored
                : StoreResult::StoredDifferently;
        }
        if (!free)
            return StoreResult::NoFreeSlot;
        lns::Transaction transaction(*m_system);
        const auto added = m_system->Extensions()->Add(RecordKey(free));
        added->SetValue1(record.identity);
        added->SetValue2(record.inputs);
        added->SetValue3(record.states);
        transaction.Commit();
        return StoreResult::Added;
    } catch (const lns::LnsError &) {
        return StoreResult::Failed;
    }
}

} // namespace configfiles
