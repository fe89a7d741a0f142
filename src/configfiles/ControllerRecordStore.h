#pragma once

#include "configfiles/DeviceConfigFile.h"

#include <memory>
#include <optional>

namespace lns {
class System;
}

namespace configfiles {

// Where the controller type records live: the system's extension records "HELVOR_Matrix_<k>",
// k = 1 to 100, Value1 the identity, Value2 the input entries, Value3 the state entries. The
// configuration files only find and add records; the controller pages' record code can take this
// place by implementing the two calls.
class ControllerRecordStore
{
public:
    enum class StoreResult {
        Added, // under the lowest free number
        AlreadyStored, // a record has the identity and the same entries
        StoredDifferently, // a record has the identity with other entries; left as it is
        NoFreeSlot, // all 100 numbers are taken
        Failed, // the object server failed; nothing was added
    };

    virtual ~ControllerRecordStore() = default;
    // The lowest-numbered record with that identity.
    virtual std::optional<ControllerMatrixRecord> Find(const QString &identity) = 0;
    virtual StoreResult Store(const ControllerMatrixRecord &record) = 0;
};

// The records of one LNS system.
class SystemRecordStore : public ControllerRecordStore
{
public:
    static constexpr int kMaxRecords = 100;

    explicit SystemRecordStore(std::shared_ptr<lns::System> system);
    // Object server failures give no record.
    std::optional<ControllerMatrixRecord> Find(const QString &identity) override;
    // A new record is added with its three values in one transaction.
    StoreResult Store(const ControllerMatrixRecord &record) override;

private:
    std::shared_ptr<lns::System> m_system;
};

} // namespace configfiles
