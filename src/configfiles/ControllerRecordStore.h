#pragma once

#include "datapoints/MatrixRecords.h"

#include <memory>
#include <optional>

namespace lns {
class System;
}

namespace configfiles {

// Where the files find and add controller type records. The storing itself is the one of
// datapoints/MatrixRecords.h, shared with the controller description loader; tests may put a
// store of their own in its place.
class ControllerRecordStore
{
public:
    enum class StoreResult {
        Added,
        AlreadyStored,
        StoredDifferently,
        NoFreeSlot,
        Failed, // the object server failed; nothing was added
    };

    virtual ~ControllerRecordStore() = default;
    // The lowest-numbered record with that identity.
    virtual std::optional<datapoints::ControllerMatrixRecord> Find(const QString &identity) = 0;
    virtual StoreResult Store(const datapoints::ControllerMatrixRecord &record) = 0;
};

// The records of one LNS system.
class SystemRecordStore : public ControllerRecordStore
{
public:
    static constexpr int kMaxRecords = datapoints::kMaxMatrixRecords;

    explicit SystemRecordStore(std::shared_ptr<lns::System> system);
    // Object server failures give no record.
    std::optional<datapoints::ControllerMatrixRecord> Find(const QString &identity) override;
    StoreResult Store(const datapoints::ControllerMatrixRecord &record) override;

private:
    std::shared_ptr<lns::System> m_system;
};

} // namespace configfiles
