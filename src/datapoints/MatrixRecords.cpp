/*
 * Reads and writes controller type records kept as extension records in the LNS database. The
 * system's numbered records hold an identity with its input and state entry lists, and a
 * per-object record claims an identity. FindRecord takes every system extension in one listing,
 * picks the record for an identity and degrades to "none" when the object server throws. The Get*
 * readers then pull one field of one entry out of a backslash-ended list through EntryField,
 * giving fixed defaults when there is no record. StoreMatrixRecord only adds records, never
 * rewrites them, and GetBitPair reads two-bit fields out of hex text.
 */
#include "datapoints/MatrixRecords.h"

#include "core/Guard.h"
#include "core/PlugInState.h"
#include "core/ShellServices.h"
#include "datapoints/CodecSupport.h"
#include "datapoints/HexText.h"
#include "lns/Lns.h"

#include <QHash>
#include <optional>

namespace datapoints {

namespace {

constexpr qint32 kDarkGrey = 2039583; // red, green and blue 31
constexpr qint32 kWhite = 16777215;

// Key of system record number k; k = 7 gives "HELVOR_Matrix_7".
QString RecordKey(int k)
{
    return QStringLiteral("HELVOR_Matrix_%1").arg(k);
}

// One listing instead of a query per number.
QHash<QString, std::shared_ptr<lns::Extension>> RecordsByKey(const lns::System &system)
{
    // QHash::insert replaces, so of two records with the same key only the later one listed is
    // kept.
    QHash<QString, std::shared_ptr<lns::Extension>> byKey;
    const auto records = system.Extensions();
    for (const auto &record : *records)
        byKey.insert(record->Key(), record);
    return byKey;
}

// The record of gSystem() that carries the identity; none when the object server fails.
std::optional<ControllerMatrixRecord> FindRecord(const QString &identity)
{
    // Only lns::LnsError is caught and logged; a null gSystem() also gives no record, without any
    // lookup.
    try {
        if (core::gSystem())
            return FindMatrixRecord(*core::gSystem(), identity);
    } catch (const lns::LnsError &e) {
        core::LogFallback("controller record lookup", e);
    }
    return std::nullopt;
}

// Field `offset` (1-based) of entry e of a list of `width`-field entries.
QString EntryField(const QString &list, qint16 element, int width, int offset)
{
    // Entries are counted from 0 and fields from 1: width 7, element 2, offset 5 gives field 19,
    // the fifth field of the third entry. A negative element or a field beyond 32767 gives ""
    // rather than wrapping in the qint16 conversion.
    const int field = width * int(element) + offset;
    if (field < 1 || field > 32767)
        return QString();
    return GetDelimitedField(list, qint16(field), QStringLiteral("\\"));
}

// Text that is not a whole number, or a number outside 0 to max, gives 255, the same value callers
// return when there is no record.
qint16 KindOrInvalid(const QString &text, qint32 max)
{
    const std::optional<qint32> kind = codecsupport::ReadWholeNumber(text);
    return kind && *kind >= 0 && *kind <= max ? qint16(*kind) : qint16(255);
}

} // namespace

std::optional<ControllerMatrixRecord> FindMatrixRecord(
    const lns::System &system, const QString &identity)
{
    const auto byKey = RecordsByKey(system);
    // Numbers are tried in ascending order and gaps do not stop the scan, so the lowest number
    // carrying the identity wins.
    for (int k = 1; k <= kMaxMatrixRecords; ++k) {
        const auto record = byKey.value(RecordKey(k));
        if (record && record->Value1() == identity)
            return ControllerMatrixRecord { identity, record->Value2(), record->Value3() };
    }
    return std::nullopt;
}

MatrixStoreResult StoreMatrixRecord(lns::System &system, const ControllerMatrixRecord &record)
{
    const auto byKey = RecordsByKey(system);
    // Holds the first missing number only; 0 means none has been seen yet.
    int free = 0;
    for (int k = 1; k <= kMaxMatrixRecords; ++k) {
        const auto existing = byKey.value(RecordKey(k));
        if (!existing) {
            free = free ? free : k;
            continue;
        }
        // A matching identity returns before anything is written, even when a free number was
        // found earlier.
        if (existing->Value1() == record.identity)
            return existing->Value2() == record.inputs && existing->Value3() == record.states
                ? MatrixStoreResult::AlreadyStored
                : MatrixStoreResult::StoredDifferently;
    }
    if (!free)
        return MatrixStoreResult::NoFreeSlot;
    // Commit is reached only after the key and all three values are set; a throw from Add or a
    // setter skips it.
    lns::Transaction transaction(system);
    const auto added = system.Extensions()->Add(RecordKey(free));
    added->SetValue1(record.identity);
    added->SetValue2(record.inputs);
    added->SetValue3(record.states);
    transaction.Commit();
    return MatrixStoreResult::Added;
}

std::shared_ptr<lns::Extension> GetMatrixExtensionRecord(const std::shared_ptr<lns::Object> &obj)
{
    try {
        // Most objects run no type: a record that is not there is no failure.
        if (const auto extensions = core::GetExtensions(obj))
            for (const auto &record : *extensions)
                if (record->Key() == QLatin1String("HELVOR_Matrix"))
                    return record;
    } catch (const lns::LnsError &e) {
        core::LogFallback("matrix extension record", e);
    }
    return nullptr;
}

namespace {

std::shared_ptr<lns::ExtensionCollection> ExtensionsOf(const std::shared_ptr<lns::Object> &obj)
{
    const auto extensions = core::GetExtensions(obj);
    // Unlike GetMatrixExtensionRecord, an object without an extension collection is an error here,
    // because both claim functions must write to it.
    if (!extensions)
        throw lns::LnsError(lns::Err::InvalidValue,
            QStringLiteral("%1 carries no extension records").arg(obj ? obj->Name() : QString()));
    return extensions;
}

const QString kClaimKey = QStringLiteral("HELVOR_Matrix");

} // namespace

void WithdrawMatrixClaim(const std::shared_ptr<lns::Object> &obj)
{
    const auto extensions = ExtensionsOf(obj);
    for (const auto &record : *extensions)
        if (record->Key() == kClaimKey) {
            // Remove is called at most once, and only when the key was found, so an object without
            // a claim is left untouched.
            extensions->Remove(kClaimKey);
            return;
        }
}

void SetMatrixClaim(const std::shared_ptr<lns::Object> &obj, const QString &identity)
{
    const auto extensions = ExtensionsOf(obj);
    std::shared_ptr<lns::Extension> record;
    // When several records share the key, the last one listed is the one updated; a new record is
    // added only when none exists.
    for (const auto &r : *extensions)
        if (r->Key() == kClaimKey)
            record = r;
    if (!record)
        record = extensions->Add(kClaimKey);
    record->SetValue1(identity);
}

QString GetMatrixRecordData(const QString &strIdentity)
{
    // Serves as a presence test: it returns the caller's identity, not data from the record.
    return FindRecord(strIdentity) ? strIdentity : QString();
}

QString GetMatrixField5(qint16 iElement, const QString &strIdentity)
{
    const auto record = FindRecord(strIdentity);
    // Field 1 of a five-field input entry: element 0 reads field 1, element 1 reads field 6.
    return record ? EntryField(record->inputs, iElement, 5, 1) : QStringLiteral("255");
}

QString GetMatrixField7(qint16 iElement, const QString &strIdentity)
{
    const auto record = FindRecord(strIdentity);
    return record ? EntryField(record->states, iElement, 7, 1) : QStringLiteral("255");
}

qint32 GetMatrixFieldValue(qint16 iElement, const QString &strIdentity)
{
    const auto record = FindRecord(strIdentity);
    if (!record)
        return kDarkGrey;
    // Field 5 of the state entry; text that is not a number reads as 0, and 0 maps to dark grey.
    const qint32 colour
        = codecsupport::ReadWholeNumber(EntryField(record->states, iElement, 7, 5)).value_or(0);
    return colour == 0 ? kDarkGrey : colour;
}

qint32 GetMatrixFieldText(qint16 iElement, const QString &strIdentity)
{
    const auto record = FindRecord(strIdentity);
    if (!record)
        return 0;
    const QString white = EntryField(record->states, iElement, 7, 6);
    // Field 6 decides: not a number, or exactly "0", gives black (0); any other number gives
    // white.
    if (!codecsupport::ReadWholeNumber(white) || white == QLatin1String("0"))
        return 0;
    return kWhite;
}

qint16 GetMatrixInputKind(qint16 iElement, const QString &strIdentity)
{
    const auto record = FindRecord(strIdentity);
    // Only the exact text "1" in field 5 marks the input as used; any other text gives 255.
    if (!record || EntryField(record->inputs, iElement, 5, 5) != QLatin1String("1"))
        return 255;
    return KindOrInvalid(EntryField(record->inputs, iElement, 5, 4), 16);
}

qint16 GetMatrixOutputKind(qint16 iElement, const QString &strIdentity)
{
    const auto record = FindRecord(strIdentity);
    // Only the exact text "255" in field 7 marks the state unused; anything else, empty included,
    // goes on to read field 4 and check it against 0 to 2.
    if (!record || EntryField(record->states, iElement, 7, 7) == QLatin1String("255"))
        return 255;
    return KindOrInvalid(EntryField(record->states, iElement, 7, 4), 2);
}

qint16 GetBitPair(const QString &strHex, qint16 iPair)
{
    if (iPair < 0)
        throw platform::VbError(5, QStringLiteral("Invalid procedure call or argument"));
    // Four pairs per byte, two hex digits per byte: iPair 5 reads characters 2 and 3 and shifts by
    // 6 - 2 = 4, giving bits 5 and 4 of the second byte.
    const qsizetype start = qsizetype(iPair / 4) * 2;
    const QString digits = strHex.mid(start, 2);
    // A text too short to hold that byte throws instead of reading as zero.
    if (digits.size() != 2)
        throw platform::VbError::TypeMismatch();
    const quint32 byte = codecsupport::ParseHex(digits);
    return qint16((byte >> (6 - 2 * (iPair % 4))) & 3);
}

} // namespace datapoints
