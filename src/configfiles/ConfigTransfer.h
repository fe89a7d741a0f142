#pragma once

#include "configfiles/ControllerRecordStore.h"
#include "configfiles/DeviceConfigFile.h"
#include "datapoints/INvForm.h"

#include <QList>
#include <functional>
#include <memory>

namespace datapoints {
class DisplayedCpItems;
} // namespace datapoints
namespace lns {
class AppDevice;
class LonMarkObject;
} // namespace lns

// The export gathers a device's CP values and controller type records into a configuration file;
// the import writes a file's values back into a device. Neither shows anything: the caller turns
// the report into status texts and messages.
namespace configfiles {

struct TransferProblem
{
    enum Kind {
        ReadFailed, // export: a CP set could not be read; its CPs not read completely are left out
        ServerError, // the object server failed outside a CP read (import: a CP write too)
        RecordUnwritable, // export: a record value holds a line break; no extension block
        ObjectMissing, // import: no line for the object
        NvMissing, // import: no line for an NV with CPs in its object's section
        CpMissing, // import: no lines for the CP in its owner's section
        ValueMalformed, // import: a value of the wrong length, not hex, or cut off
        MatrixMalformed, // import: the extension block is cut off or its prefixes are wrong
        RecordDiffers, // import: the identity is stored with other entries; the record is left
        NoFreeRecord, // import: no free record number for the identity
    };
    Kind kind;
    QString owner; // programmatic name of the object or NV, or the CP's name
    qsizetype line = 0; // 1-based file line where known
    bool operator==(const TransferProblem &) const = default;
};

struct TransferReport
{
    QList<TransferProblem> problems;
    int cpsWritten = 0; // import: CPs written to the device
    // The operation stopped early (a failure outside the CP sets); an export must not be kept.
    bool aborted = false;
    // Export: the file holds every CP; import: the file covered the device and every write
    // went through.
    bool complete() const { return problems.isEmpty() && !aborted; }
    int count(TransferProblem::Kind kind) const;
};

// Called once per LonMark object of the device, for the progress bar.
using Progress = std::function<void()>;

// The whole file of a device: header, device CPs, and per LonMark object its line, the extension
// block when its identity has a record, its CPs, and each NV's line and CPs; end marker last.
TransferReport WriteDeviceConfig(DeviceConfigWriter &out,
    const std::shared_ptr<lns::AppDevice> &device, ControllerRecordStore &records,
    const Progress &progress = {});

// The file of what a page shows, for one target object: header, the device CPs the page shows,
// the target's line, its CPs the page shows and all its NV lines with the NVs' shown CPs. A null
// `displayed` shows everything. No extension block.
TransferReport WriteDisplayedConfig(DeviceConfigWriter &out,
    const std::shared_ptr<lns::LonMarkObject> &target,
    const datapoints::DisplayedCpItems *displayed, const Progress &progress = {});

// Writes a loaded file into the device that holds `selected`: per LonMark object its CPs and its
// NVs' CPs, then the record and the identity of the extension block. The object's type claim is
// withdrawn before its first CP changes and set only when every CP write went through: to the
// block's identity (also when the system holds it with other entries or has no room for it, which
// makes the import incomplete), or, without a block, back to the object's own record. CPs flagged
// 0x04, 0x10 or 0x80 are left alone. A file that did not load writes nothing (aborted).
TransferReport ApplyDeviceConfig(const DeviceConfigFile &file,
    const std::shared_ptr<lns::LonMarkObject> &selected, ControllerRecordStore &records,
    const Progress &progress = {});

} // namespace configfiles
