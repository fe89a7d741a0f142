#pragma once

#include "datapoints/DisplayedNvItems.h"
#include "datapoints/MatrixRecords.h"

#include <QString>
#include <memory>

namespace datapoints {
class DisplayedCpItems;
class INvForm;
} // namespace datapoints
namespace lns {
class System;
}

namespace controllerfile {

class ControllerDescription;

// The controller type of a block is named by its record "HELVOR_Matrix" (Value1: the type's
// identity); the system holds one record "HELVOR_Matrix_<k>" (k = 1 to 100) per type with the
// identity, the 24 input entries (Value2) and the 24 state entries (Value3). The readers of these
// records are in datapoints/MatrixRecords.h.

inline constexpr int kMaxTypeRecords = datapoints::kMaxMatrixRecords;

// Texts of the messages.
enum : int {
    TextNoControllerType = 32, // "<target> : " and this
    TextOtherControllerType = 48, // %1: the target
    TextTypeRecordsFull = 41,
    TextTypeRecordDiffers = 40,
    TextPageWithoutControllerType = 1271, // "<page object> : " and this
};

// Five fields, each followed by a backslash; two identities are equal only as equal texts.
QString MakeMatrixIdentity(const QString &progId, const QString &controllerType,
    const QString &controllerName, const QString &controllerRevision,
    const QString &formatVersion = QStringLiteral("1.0"));

// "<device>\<object>", as page headers name an object; the object's name when the device
// cannot be reached.
QString ObjectTitle(const datapoints::LonMarkObjectPtr &object);

// May a controller type page of pageObject write to target? Refused (with its message) when the
// target has no "HELVOR_Matrix" record, when its identity differs from the page object's, or
// when the page object has none itself.
bool CheckMatrixTarget(
    const datapoints::LonMarkObjectPtr &pageObject, const datapoints::LonMarkObjectPtr &target);

struct MatchingWriteResult
{
    bool Ran = false; // at least one target was written to
    bool Ok = true; // every write that ran succeeded
    // Write stays available unless everything that was asked for got written.
    bool WriteDone() const { return Ran && Ok; }
};

// Writes the page's changed CP items to each ticked target (empty slots skipped) that passes
// CheckMatrixTarget, one target at a time, so that each receives the same items. The items stay
// changed unless every write ran and succeeded. A page object without a controller type refuses
// every target with one message.
MatchingWriteResult MatchingWrite(datapoints::INvForm &page, datapoints::DisplayedCpItems &items,
    const datapoints::LonMarkObjectPtr &pageObject, const datapoints::LonMarkObjectList &targets);

// How a description's entries relate to the type records the system already holds.
enum class StoredType { None, Equal, Different };
// Compares with every record of the system whose key begins with "HELVOR_Matrix" and is longer
// than that, and whose identity equals; Different as soon as one differs. Throws lns::LnsError.
StoredType CompareWithStoredTypes(const std::shared_ptr<lns::System> &system,
    const QString &identity, const QString &inputs, const QString &states);

// A controller type as it is stored: identity, input entries (Value2), state entries (Value3).
struct ControllerTypeDescription
{
    QString Identity;
    QString Inputs;
    QString States;
};

// Stores a controller type (StoreMatrixRecord) and then claims it on every target (empty slots
// skipped): the caller has written the targets' CPs before. A type record is added only when the
// system holds none with equal entries. Nothing is changed when the system holds the identity with
// other entries (text 40) or when all 100 record numbers are taken (text 41); false then. A failure
// of the object server throws lns::LnsError with its cause, for the caller to report; the targets'
// claims set before it stay set.
bool StoreControllerDescription(const std::shared_ptr<lns::System> &system,
    const ControllerTypeDescription &description, const datapoints::LonMarkObjectList &targets);

// Writes a checked and validated description into one block without the window: the block's
// claim is withdrawn, the four automaton CPs written, then the type record stored and claimed.
// Throws lns::LnsError; a description element that does not encode changes nothing.
void WriteDescriptionIntoBlock(const std::shared_ptr<lns::System> &system,
    const datapoints::LonMarkObjectPtr &object, const ControllerDescription &file);

} // namespace controllerfile
