/*
 * Ties a controller description to blocks and to the system's stored type records. An identity is
 * five fields, each closed by a backslash. A block claims an identity through its matrix extension
 * record, and the system keeps records pairing an identity with the joined entries of inputs and
 * states. Writes to targets go ahead only when the target's claim equals the page object's.
 * WriteDescriptionIntoBlock encodes all four automaton CPs from the file first, then withdraws the
 * claim, writes the CPs and stores the record, which sets the claim again.
 */
#include "controllerfile/ControllerMatrix.h"

#include "controllerfile/AutomatonCp.h"
#include "controllerfile/ControllerDescriptionFile.h"
#include "core/BaseRes.h"
#include "core/Guard.h"
#include "datapoints/DisplayedCpItems.h"
#include "datapoints/MatrixRecords.h"
#include "lns/Lns.h"
#include "platformwidgets/Dialogs.h"

namespace controllerfile {

namespace {

// Prefix of the system extension keys that hold type records; CompareWithStoredTypes needs a
// longer key that starts with it.
const QString kObjectKey = QStringLiteral("HELVOR_Matrix");

void Critical(const QString &prompt)
{
    platformwidgets::MsgBox(prompt, platformwidgets::vbCritical);
}

// The identity an object's record names; nothing when it has no record or it cannot be read.
std::optional<QString> IdentityOf(const datapoints::LonMarkObjectPtr &object)
{
    // A failed read is logged and treated like a block without an identity.
    try {
        // A record whose identity was never set claims nothing.
        if (const auto record = datapoints::GetMatrixExtensionRecord(object);
            record && !record->Value1().isEmpty())
            return record->Value1();
    } catch (const lns::LnsError &e) {
        core::LogFallback("identity of a block", e);
    }
    return std::nullopt;
}

} // namespace

// Every field, the last included, is followed by a backslash: "P", "7", "N", "2", "1.0" give
// "P\7\N\2\1.0\". A backslash inside a field would shift the fields, which ValidateDescription
// refuses for name and revision.
QString MakeMatrixIdentity(const QString &progId, const QString &controllerType,
    const QString &controllerName, const QString &controllerRevision, const QString &formatVersion)
{
    QString identity;
    for (const QString *field :
        { &progId, &controllerType, &controllerName, &controllerRevision, &formatVersion })
        identity += *field + QLatin1Char('\\');
    return identity;
}

QString ObjectTitle(const datapoints::LonMarkObjectPtr &object)
{
    if (!object)
        return QString();
    try {
        // Device and block name are separated by a backslash; when the device cannot be found,
        // only the block name is shown.
        return lns::DeviceOfObject(*object)->Name() + QLatin1Char('\\') + object->Name();
    } catch (const lns::LnsError &) {
        return object->Name();
    }
}

namespace {

// The target check against an identity already read from the page object.
bool CheckTarget(const QString &own, const datapoints::LonMarkObjectPtr &target)
{
    const std::optional<QString> theirs = IdentityOf(target);
    if (!theirs) {
        Critical(
            ObjectTitle(target) + QStringLiteral(" : ") + core::GetResString(TextNoControllerType));
        return false;
    }
    if (*theirs != own) {
        Critical(core::GetResString(
            TextOtherControllerType, { QStringLiteral("%1"), ObjectTitle(target) }));
        return false;
    }
    return true;
}

std::optional<QString> PageIdentity(const datapoints::LonMarkObjectPtr &pageObject)
{
    const std::optional<QString> own = IdentityOf(pageObject);
    if (!own)
        Critical(ObjectTitle(pageObject) + QStringLiteral(" : ")
            + core::GetResString(TextPageWithoutControllerType));
    return own;
}

} // namespace

bool CheckMatrixTarget(
    const datapoints::LonMarkObjectPtr &pageObject, const datapoints::LonMarkObjectPtr &target)
{
    // The page identity is checked first; the target is read only when the page has one.
    const std::optional<QString> own = PageIdentity(pageObject);
    return own && CheckTarget(*own, target);
}

MatchingWriteResult MatchingWrite(datapoints::INvForm &page, datapoints::DisplayedCpItems &items,
    const datapoints::LonMarkObjectPtr &pageObject, const datapoints::LonMarkObjectList &targets)
{
    MatchingWriteResult result;
    const std::optional<QString> own = PageIdentity(pageObject);
    if (!own) {
        result.Ok = false;
        return result;
    }
    // Changed items are collected before any send, so the same set can be marked changed again for
    // each further target.
    QList<std::shared_ptr<datapoints::DisplayedCpItem>> changed;
    for (const auto &item : items)
        if (item->Changed())
            changed.append(item);

    for (const datapoints::LonMarkObjectPtr &target : targets) {
        // Null targets are skipped silently, and targets of another type after a message. Ok can
        // only go from true to false.
        if (!target || !CheckTarget(*own, target))
            continue;
        const bool ok = items.SendChangedCpItems(page, pageObject, { target }, -1, true);
        result.Ran = true;
        result.Ok = result.Ok && ok;
        // The next target receives the same items.
        for (const auto &item : changed)
            item->SetChanged(true);
    }
    // Change marks are cleared only when WriteDone holds; otherwise they stay as the loop left
    // them.
    if (result.WriteDone())
        for (const auto &item : items)
            item->SetChanged(false);
    return result;
}

StoredType CompareWithStoredTypes(const std::shared_ptr<lns::System> &system,
    const QString &identity, const QString &inputs, const QString &states)
{
    StoredType found = StoredType::None;
    // system must not be null. A record with the same identity but other entries ends the search
    // at once with Different. Equal means matches were found and none differed.
    for (const auto &record : system->Extensions()->Items()) {
        const QString key = record->Key();
        if (key.size() <= kObjectKey.size() || !key.startsWith(kObjectKey)
            || record->Value1() != identity)
            continue;
        if (record->Value2() != inputs || record->Value3() != states)
            return StoredType::Different;
        found = StoredType::Equal;
    }
    return found;
}

bool StoreControllerDescription(const std::shared_ptr<lns::System> &system,
    const ControllerTypeDescription &description, const datapoints::LonMarkObjectList &targets)
{
    // On a refused store no target is claimed; only after Added or AlreadyStored are the non-null
    // targets claimed for the identity.
    switch (datapoints::StoreMatrixRecord(
        *system, { description.Identity, description.Inputs, description.States })) {
    case datapoints::MatrixStoreResult::StoredDifferently:
        Critical(core::GetResString(TextTypeRecordDiffers));
        return false;
    case datapoints::MatrixStoreResult::NoFreeSlot:
        Critical(core::GetResString(TextTypeRecordsFull));
        return false;
    case datapoints::MatrixStoreResult::Added:
    case datapoints::MatrixStoreResult::AlreadyStored:
        break;
    }
    for (const datapoints::LonMarkObjectPtr &target : targets)
        if (target)
            datapoints::SetMatrixClaim(target, description.Identity);
    return true;
}

namespace {

std::shared_ptr<lns::ConfigProperty> FindAutomatonCp(
    const datapoints::LonMarkObjectPtr &object, const AutomatonCp &cp)
{
    // Only a CP with the same type index, dimension and byte length counts. When none is found it
    // throws NotFound, which from WriteDescriptionIntoBlock happens before any value is written.
    for (const auto &p : *object->ConfigProperties())
        if (p->TypeIndex() == cp.TypeIndex && p->Dimension() == cp.Dimension
            && p->ByteLength() == cp.ByteLength)
            return p;
    throw lns::LnsError(lns::Err::NotFound,
        QStringLiteral("%1 has no CP of type index %2").arg(object->Name()).arg(cp.TypeIndex));
}

} // namespace

void WriteDescriptionIntoBlock(const std::shared_ptr<lns::System> &system,
    const datapoints::LonMarkObjectPtr &object, const ControllerDescription &file)
{
    // Everything is encoded before the first change: a line that does not encode changes nothing.
    QList<std::pair<std::shared_ptr<lns::ConfigProperty>, QByteArray>> values;
    for (const AutomatonCp *cp :
        { &InputStateCp, &TransitConditionCp, &OutputStateCp, &HeartbeatReactionCp }) {
        QString hex;
        for (int e = 0; e < cp->Dimension; ++e) {
            const QString element = EncodeDescriptionElement(file, cp->TypeIndex, e);
            // Each element must give exactly two hex digits per byte; an empty encoding fails here
            // and nothing is written.
            if (element.size() != 2 * cp->ByteLength)
                throw lns::LnsError(lns::Err::InvalidValue,
                    QStringLiteral("element %1 of type index %2 does not convert")
                        .arg(e)
                        .arg(cp->TypeIndex));
            hex += element;
        }
        values.append({ FindAutomatonCp(object, *cp), QByteArray::fromHex(hex.toLatin1()) });
    }
    // The claim is withdrawn before the CPs change, so a write that fails partway leaves the block
    // claiming no identity; a successful store claims it again.
    datapoints::WithdrawMatrixClaim(object);
    for (const auto &[cp, bytes] : values)
        cp->SetRawValues(0, cp->Dimension(), bytes);
    // A failure of the object server passes on with its cause; the block's claim stays withdrawn.
    if (!StoreControllerDescription(system, file.TypeDescription(), { object }))
        throw lns::LnsError(
            lns::Err::InvalidValue, QStringLiteral("the type records could not be stored"));
}

} // namespace controllerfile
