#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace lns {
class Extension;
class Object;
class System;
} // namespace lns

namespace datapoints {

// Readers of the controller type records: the record "HELVOR_Matrix" of a controller LonMark
// object names its type (the identity); the system (gSystem()) holds one record
// "HELVOR_Matrix_<k>", k = 1 to 100, per type, whose Value2 lists 24 input entries of five
// fields and Value3 24 state entries of seven fields, each field ended by "\".
// A failing object server gives the default; so does an identity that no record has.

inline constexpr int kMaxMatrixRecords = 100;

// A controller type as its system record holds it: identity (Value1), the input entries (Value2)
// and the state entries (Value3), one line of text each.
struct ControllerMatrixRecord
{
    QString identity;
    QString inputs;
    QString states;
    bool operator==(const ControllerMatrixRecord &) const = default;
};

// The lowest-numbered of the system's records 1 to 100 with that identity. Throws lns::LnsError.
std::optional<ControllerMatrixRecord> FindMatrixRecord(
    const lns::System &system, const QString &identity);

enum class MatrixStoreResult {
    Added, // under the lowest free number
    AlreadyStored, // the record with the identity has the same entries
    StoredDifferently, // the record with the identity has other entries; left as it is
    NoFreeSlot, // all 100 numbers are taken
};
// The one way a controller type is stored: a record is never changed once written, and a new one
// is added with its three values in one transaction. Throws lns::LnsError (nothing added then).
MatrixStoreResult StoreMatrixRecord(lns::System &system, const ControllerMatrixRecord &record);

// The object's "HELVOR_Matrix" record; null when it has none.
std::shared_ptr<lns::Extension> GetMatrixExtensionRecord(const std::shared_ptr<lns::Object> &obj);

// A block's record "HELVOR_Matrix" claims that it runs a type. A write that changes what a block
// holds withdraws the claim before its first change and sets it only after the last one, each in
// a transaction of its own, so an interruption leaves the block as it was or claiming no type,
// never a type whose CPs it does not hold. A record with an empty Value1 (added, not yet set)
// claims nothing. Both throw lns::LnsError; withdrawing a block without a claim changes nothing.
void WithdrawMatrixClaim(const std::shared_ptr<lns::Object> &obj);
void SetMatrixClaim(const std::shared_ptr<lns::Object> &obj, const QString &identity);
// The identity when a system record has it, else "".
QString GetMatrixRecordData(const QString &strIdentity);
// Name of input element e ("" for an empty field); "255" without a record.
QString GetMatrixField5(qint16 iElement, const QString &strIdentity);
// Name of state e; "255" without a record.
QString GetMatrixField7(qint16 iElement, const QString &strIdentity);
// Back colour of state e (&HBBGGRR); 0 and anything not a number give dark grey 2039583.
qint32 GetMatrixFieldValue(qint16 iElement, const QString &strIdentity);
// Text colour of state e: "0" black, another number white; not a number counts as "0".
qint32 GetMatrixFieldText(qint16 iElement, const QString &strIdentity);
// Kind 0 to 16 of input element e when its used flag is "1"; otherwise 255.
qint16 GetMatrixInputKind(qint16 iElement, const QString &strIdentity);
// Output kind 0 to 2 of state e unless its used flag is "255"; otherwise 255.
qint16 GetMatrixOutputKind(qint16 iElement, const QString &strIdentity);

// Two-bit field iPair (0 to 3 in the first byte, from the top bits, then on in the next bytes)
// of a hex text. Throws platform::VbError when the byte's two characters are not hex digits.
qint16 GetBitPair(const QString &strHex, qint16 iPair);

} // namespace datapoints
