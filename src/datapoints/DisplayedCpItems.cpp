#include "datapoints/DisplayedCpItems.h"

#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "core/Guard.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/HexText.h"
#include "datapoints/INvForm.h"
#include "datapoints/StatusTexts.h"
#include "lns/Lns.h"

#include <QSet>
#include <algorithm>
#include <optional>

namespace datapoints {

namespace {

using CpPtr = std::shared_ptr<lns::ConfigProperty>;
using CpsPtr = std::shared_ptr<lns::CpCollection>;

// Device states around the writes.
enum : qint16 { StateUnknown = 0, StateLeftAlone = 3, StateWriting = 12 };

std::shared_ptr<lns::AppDevice> DeviceOf(const LonMarkObjectPtr &object)
{
    if (!object)
        throw platform::VbError(91, QStringLiteral("Object variable not set: no LonMark object"));
    return lns::DeviceOfObject(*object);
}

bool Matches(const lns::ConfigProperty &cp, const DisplayedCpItem &item)
{
    return cp.ByteLength() == item.ByteLength() && cp.TypeIndex() == item.TypeIndex()
        && cp.Dimension() == item.Dimension();
}

// The CPs of the item's owner on the page's own object.
CpsPtr OwnCps(const DisplayedCpItem &item, const LonMarkObjectPtr &object)
{
    switch (item.ClassIdType()) {
    case DisplayedCpItem::OwnerDevice:
        return DeviceOf(object)->ConfigProperties();
    case DisplayedCpItem::OwnerNv:
        return DeviceOf(object)
            ->Interface()
            ->NetworkVariables()
            ->Item(item.NvIndex())
            ->ConfigProperties();
    default:
        if (!object)
            throw platform::VbError(
                91, QStringLiteral("Object variable not set: no LonMark object"));
        return object->ConfigProperties();
    }
}

// The CPs of the item's owner on a write target; an NV owner is the target's NV with the member
// index of the page's NV.
CpsPtr TargetCps(
    const DisplayedCpItem &item, const LonMarkObjectPtr &displayed, const LonMarkObjectPtr &target)
{
    if (item.ClassIdType() != DisplayedCpItem::OwnerNv)
        return OwnCps(item, target);
    const qint32 member = DeviceOf(displayed)
                              ->Interface()
                              ->NetworkVariables()
                              ->Item(item.NvIndex())
                              ->LonMarkMemberIndex();
    const auto nv = GetNvByLonmarkMemberIndex(target, qint16(member));
    if (!nv)
        throw lns::LnsError(lns::Err::NotFound,
            QStringLiteral("%1 has no NV of member index %2").arg(target->Name()).arg(member));
    return nv->ConfigProperties();
}

// The first `length` bytes of a page's hex text; none when it is shorter or not hex.
std::optional<QByteArray> ElementBytes(const QString &hex, int length)
{
    if (length <= 0 || hex.size() < 2 * length)
        return std::nullopt;
    // Digits in either case, checked without an upper-case copy; other text as it folds.
    const bool digits = std::all_of(hex.begin(), hex.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    });
    if (!digits && !IsHexString(hex.toUpper()))
        return std::nullopt;
    return QByteArray::fromHex(hex.left(2 * length).toLatin1());
}

// Puts a CP's value format back when a read is done with it.
class FormatRestorer
{
public:
    explicit FormatRestorer(const CpPtr &cp)
        : m_cp(cp)
        , m_format(cp->Format())
    {
        if (m_format != lns::Format::RawHexPacked)
            m_cp->SetFormat(lns::Format::RawHexPacked);
    }
    ~FormatRestorer()
    {
        if (m_format != lns::Format::RawHexPacked) {
            try {
                m_cp->SetFormat(m_format);
            } catch (const lns::LnsError &e) {
                core::LogFallback("value format of a CP", e);
            }
        }
    }
    FormatRestorer(const FormatRestorer &) = delete;
    FormatRestorer &operator=(const FormatRestorer &) = delete;

private:
    CpPtr m_cp;
    QString m_format;
};

// Takes each target device to state 12 while its CPs are written, unless it reports state 3, and
// writes its state back when the writes move on to another device or end in any way.
//
// The system setting that suppresses these changes is not offered by our object server: it
// counts as 0 (changes allowed). Our devices have no identification text either, so every
// device counts as identified. GetDeviceState answers 3, so today no device changes state.
class DeviceStates
{
public:
    explicit DeviceStates(bool active)
        : m_active(active)
    {
    }
    ~DeviceStates() { Leave(); }
    DeviceStates(const DeviceStates &) = delete;
    DeviceStates &operator=(const DeviceStates &) = delete;

    void Enter(const LonMarkObjectPtr &target)
    {
        if (!m_active)
            return;
        const auto device = DeviceOf(target);
        if (m_device && m_device->Handle() == device->Handle())
            return;
        Leave();
        m_device = device;
        m_state = GetDeviceState(device);
        if (m_state != StateLeftAlone)
            SetDeviceState(device, StateWriting);
    }
    void Leave()
    {
        if (m_device && m_state != StateUnknown && m_state != StateLeftAlone)
            SetDeviceState(m_device, m_state);
        m_device.reset();
    }

private:
    bool m_active;
    std::shared_ptr<lns::AppDevice> m_device;
    qint16 m_state = StateLeftAlone;
};

} // namespace

void DisplayedCpItem::SetClassIdType(qint16 iClassIdType)
{
    if (iClassIdType != OwnerDevice && iClassIdType != OwnerNv && iClassIdType != OwnerObject)
        throw DisplayedItemError(qint32(0x800403E8), QStringLiteral("QTV52804.DisplayedCpItem"),
            QStringLiteral("Unzulässiger Wert zugewiesen."));
    m_classIdType = iClassIdType;
}

DisplayedCpItems::Ptr DisplayedCpItems::Add(const QString &strKey, qint16 ByteLength,
    qint16 Dimension, qint16 TypeIndex, const QString &RawValue, const QString &DefaultRawValue,
    qint16 ClassIdType, qint16 iNvIndex, const QString &sKey)
{
    auto item = std::make_shared<DisplayedCpItem>();
    item->strKey = strKey;
    item->SetByteLength(ByteLength);
    item->SetDimension(Dimension);
    item->SetTypeIndex(TypeIndex);
    item->SetRawValue(RawValue.isEmpty() ? DefaultRawValue : RawValue);
    item->SetDefaultRawValue(DefaultRawValue);
    item->SetClassIdType(ClassIdType);
    if (ClassIdType == DisplayedCpItem::OwnerNv && iNvIndex < 0)
        throw DisplayedItemError(qint32(0x800403E9), QStringLiteral("QTV52804.DisplayedCpItems"),
            QStringLiteral("Unzulässiger Prozeduraufruf."));
    item->SetNvIndex(iNvIndex);
    Append(item, sKey);
    return item;
}

void DisplayedCpItems::RemoveAll()
{
    while (Count() >= 1)
        Remove(1);
}

bool DisplayedCpItems::AttachNames(const LonMarkObjectPtr &oLmObj)
{
    bool allNamed = true;
    for (const Ptr &item : *this) {
        for (const CpPtr &cp : *OwnCps(*item, oLmObj))
            if (Matches(*cp, *item)) {
                item->SetName(cp->Name());
                break;
            }
        allNamed = allNamed && !item->Name().isEmpty();
    }
    return allNamed;
}

bool DisplayedCpItems::ReadCpItems(INvForm &oInvForm, const LonMarkObjectPtr &oRead)
{
    core::CMouser mouser;
    mouser.SetBusy(nullptr);
    m_commFailure = false;
    m_databaseFailure.clear();
    // The page may send its changes first, on the user's Yes.
    if (!oInvForm.CustomQueryUnload(4))
        return false;
    try {
        oInvForm.DisplayStatusText(core::GetResString(TextReading));
        oInvForm.SetStatusProgressRange(0, qint16(Count()));
        for (qint32 i = 1; i <= Count(); ++i) {
            const Ptr item = Item(i);
            if (!item->Name().isEmpty()) {
                const CpPtr cp = OwnCps(*item, oRead)->Item(item->Name());
                if (item->ByteLength() > 0 && Matches(*cp, *item)) {
                    const FormatRestorer packed(cp);
                    if (item->Dimension() == 1) {
                        const QString value = cp->Value();
                        item->SetRawValue(value);
                        oInvForm.DisplayValue(value, qint16(i), 1);
                    } else if (m_wholeValueReads) {
                        const QString value = cp->Value();
                        const qsizetype digits = 2 * qsizetype(item->ByteLength());
                        for (qint16 k = 0; k < item->Dimension(); ++k)
                            oInvForm.DisplayValue(value.mid(k * digits, digits), qint16(i), k);
                    } else {
                        for (qint16 k = 0; k < item->Dimension(); ++k)
                            oInvForm.DisplayValue(cp->ElementValue(k), qint16(i), k);
                    }
                }
            }
            item->SetChanged(false);
            oInvForm.DisplayStatusProgress(qint16(i));
        }
        oInvForm.DisplayStatusText(core::GetResString(TextRead));
        oInvForm.DisplayStatusProgress(qint16(Count()));
    } catch (const std::exception &e) {
        core::LogFailure("CP read", e);
        NoteDatabaseFailure(e);
        return Abort(oInvForm, TextReadError);
    }
    if (m_commFailure)
        ShowCommFailureMsg();
    return true;
}

bool DisplayedCpItems::SendChangedCpItems(INvForm &oInvForm, const LonMarkObjectPtr &oDisplayed,
    const LonMarkObjectList &lmObjects, qint16 iElementNumber, bool bSetTargetsOffline)
{
    core::CMouser mouser;
    mouser.SetBusy(nullptr);
    m_commFailure = false;
    m_databaseFailure.clear();
    const qint32 count = Count();
    const qint32 total = qint32(lmObjects.size() + 1) * count;
    QSet<qint32> failed; // positions of items that did not convert or whose write failed
    QSet<qint32> matched; // positions of items some target has a matching CP for
    QSet<qint32> unmatched; // changed items that none has
    int written = 0;
    try {
        DeviceStates states(bSetTargetsOffline);
        oInvForm.SetStatusProgressRange(0, qint16(total));
        oInvForm.DisplayStatusText(core::GetResString(TextSending));
        oInvForm.DisplayStatusProgress(0);
        qint32 progress = 0;
        for (const LonMarkObjectPtr &target : lmObjects) {
            if (!target)
                continue;
            states.Enter(target);
            for (qint32 i = 1; i <= count; ++i) {
                oInvForm.DisplayStatusProgress(qint16(++progress));
                const Ptr item = Item(i);
                if (!item->Changed() || item->Name().isEmpty())
                    continue;
                // The target's CP is found by type, not by name.
                for (const CpPtr &cp : *TargetCps(*item, oDisplayed, target))
                    if (Matches(*cp, *item)) {
                        matched.insert(i);
                        if (WriteCpRawValues(oInvForm, cp, qint16(i), iElementNumber)
                            == WriteResult::Written)
                            ++written;
                        else
                            failed.insert(i);
                        break;
                    }
            }
        }
        states.Leave();
        // A change that no target has a value for went nowhere: it stays changed, like a failed
        // one, and is not taken for "nothing changed".
        for (qint32 i = 1; i <= count; ++i) {
            const Ptr item = Item(i);
            if (item->Changed() && !item->Name().isEmpty() && !matched.contains(i))
                unmatched.insert(i);
        }
        for (qint32 i = 1; i <= count; ++i)
            if (!failed.contains(i) && !unmatched.contains(i))
                Item(i)->SetChanged(false);
        if (failed.isEmpty() && unmatched.isEmpty()) {
            // Success is claimed only for what was sent.
            oInvForm.DisplayStatusText(
                core::GetResString(written > 0 ? TextSent : TextNothingChanged));
        } else if (failed.isEmpty()) {
            oInvForm.DisplayStatusText(core::GetResString(TextNoMatchingTarget));
            oInvForm.ShowStatusError(true);
        } else {
            oInvForm.DisplayStatusText(m_commFailure && !m_databaseFailure.isEmpty()
                    ? m_databaseFailure
                    : core::GetResString(m_commFailure ? TextSendError : TextConvertError));
            oInvForm.ShowStatusError(true);
        }
        oInvForm.DisplayStatusProgress(qint16(total));
    } catch (const std::exception &e) {
        core::LogFailure("CP write", e);
        NoteDatabaseFailure(e);
        return Abort(oInvForm, TextSendError);
    }
    if (m_commFailure)
        ShowCommFailureMsg();
    return failed.isEmpty() && unmatched.isEmpty();
}

void DisplayedCpItems::NoteDatabaseFailure(const std::exception &e)
{
    if (const QString text = core::DatabaseFailureText(e); !text.isEmpty())
        m_databaseFailure = text;
}

// Ends a read or send that failed on the way: the status says so, and the notice shows when a
// device did not answer.
bool DisplayedCpItems::Abort(INvForm &oInvForm, int text)
{
    oInvForm.DisplayStatusText(
        m_databaseFailure.isEmpty() ? core::GetResString(text) : m_databaseFailure);
    oInvForm.DisplayStatusProgress(0);
    oInvForm.ShowStatusError(true);
    if (m_commFailure)
        ShowCommFailureMsg();
    return false;
}

DisplayedCpItems::WriteResult DisplayedCpItems::WriteCpRawValues(
    INvForm &oInvForm, const CpPtr &cp, qint16 iItem, qint16 iElementNumber)
{
    const int length = cp->ByteLength();
    const int dimension = cp->Dimension();
    if (iElementNumber == -1) {
        QByteArray buffer;
        buffer.reserve(length * dimension);
        for (qint16 e = 0; e < dimension; ++e) {
            const auto bytes = ElementBytes(oInvForm.GetDisplayedValueAsHex(iItem, e), length);
            if (!bytes)
                return WriteResult::NotConverted; // nothing of this CP is written
            buffer += *bytes;
        }
        try {
            cp->SetRawValues(0, dimension, buffer);
            return WriteResult::Written;
        } catch (const lns::LnsError &e) {
            m_commFailure = true;
            NoteDatabaseFailure(e);
        }
        // The database keeps the value the device did not take.
        try {
            cp->StoreRawValues(0, dimension, buffer);
        } catch (const lns::LnsError &e) {
            core::LogFailure("keeping an unwritten value", e);
        }
        return WriteResult::Failed;
    }
    if (iElementNumber < 0 || iElementNumber >= dimension)
        return WriteResult::Written; // no such element: nothing to write
    const auto bytes = ElementBytes(oInvForm.GetDisplayedValueAsHex(iItem, iElementNumber), length);
    if (!bytes)
        return WriteResult::NotConverted;
    try {
        cp->SetFormat(lns::Format::Raw);
        cp->SetElementValue(
            iElementNumber, HexToDecimalTabList(QString::fromLatin1(bytes->toHex())));
        return WriteResult::Written;
    } catch (const lns::LnsError &e) {
        m_commFailure = true;
        NoteDatabaseFailure(e);
        return WriteResult::Failed;
    }
}

} // namespace datapoints
