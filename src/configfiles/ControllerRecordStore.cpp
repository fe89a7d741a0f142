/*
 * Binds the abstract record store to one LNS system, passing lookups and stores to the datapoints
 * matrix record functions. Object server errors are caught here, so callers get a result, not an
 * exception: a failed lookup gives no record and a failed store gives Failed.
 */
#include "configfiles/ControllerRecordStore.h"

#include "core/Guard.h"
#include "lns/Lns.h"

namespace configfiles {

SystemRecordStore::SystemRecordStore(std::shared_ptr<lns::System> system)
    : m_system(std::move(system))
{
}

std::optional<datapoints::ControllerMatrixRecord> SystemRecordStore::Find(const QString &identity)
{
    try {
        if (m_system)
            return datapoints::FindMatrixRecord(*m_system, identity);
    } catch (const lns::LnsError &e) {
        core::LogFallback("controller record lookup", e);
    }
    return std::nullopt;
}

ControllerRecordStore::StoreResult SystemRecordStore::Store(
    const datapoints::ControllerMatrixRecord &record)
{
    try {
        if (!m_system)
            return StoreResult::Failed;
        // Each datapoints result maps to the StoreResult of the same name; any other value leaves
        // the switch and ends as Failed.
        switch (datapoints::StoreMatrixRecord(*m_system, record)) {
        case datapoints::MatrixStoreResult::Added:
            return StoreResult::Added;
        case datapoints::MatrixStoreResult::AlreadyStored:
            return StoreResult::AlreadyStored;
        case datapoints::MatrixStoreResult::StoredDifferently:
            return StoreResult::StoredDifferently;
        case datapoints::MatrixStoreResult::NoFreeSlot:
            return StoreResult::NoFreeSlot;
        }
    } catch (const lns::LnsError &e) {
        core::LogFailure("controller record store", e);
    }
    return StoreResult::Failed;
}

} // namespace configfiles
