/*
 * Implements the NV items a page shows: reads each NV in the item's format with a "RAW_HEX"
 * fallback, writes changed items to the NV with the same LonMark member index on every target and
 * reads them back, and shows monitored updates. A read or send first clears m_commFailure and
 * m_databaseFailure; TryStep and InRawHex set them as object server steps fail, and the final
 * status text and the failure notice follow from them. Switching monitoring on keeps the NV's
 * earlier settings in one process-wide table, and the NvPollStates flag UpdatesBlocked is shared
 * by EnablePollHelper, ProcessNvUpdateEvent and SendChangedNvItems.
 */
#include "datapoints/DisplayedNvItems.h"

#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "core/Guard.h"
#include "core/SmallWindows.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/HexText.h"
#include "datapoints/INvForm.h"
#include "datapoints/NvPollStates.h"
#include "datapoints/StatusTexts.h"
#include "lns/Lns.h"
#include "platform/Settings.h"
#include "platform/Timing.h"
#include "platformwidgets/Dialogs.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <utility>

namespace datapoints {

namespace {

constexpr qint32 kPollInterval = 10; // 100 ms steps: one poll a second
constexpr int kReadBackDelayMs = 200; // lets the device take the value before it is read back

// When the parent is of another class this throws lns::LnsError NotFound naming that class, so the
// chained calls in EnablePollHelper and SourceNv stop at the first level that is not what the walk
// expects.
template <class T> std::shared_ptr<T> ParentAs(const std::shared_ptr<lns::Object> &object)
{
    auto parent = std::dynamic_pointer_cast<T>(object->Parent());
    if (!parent)
        throw lns::LnsError(lns::Err::NotFound,
            QStringLiteral("Object of class %1 is not where it was expected")
                .arg(object->Parent()->ClassId()));
    return parent;
}

void CheckObject(const LonMarkObjectPtr &object)
{
    if (!object)
        throw platform::VbError(91, QStringLiteral("Object variable not set: no LonMark object"));
}

// Runs one step of an object server sequence; a failing step is skipped. A failure of the network
// database leaves its text for the user in `databaseFailure`, when given.
template <class F> bool TryStep(F step, QString *databaseFailure = nullptr)
{
    // Only lns::LnsError is caught; other exceptions pass to the caller. The text is stored only
    // when not empty, so a failure without a database text keeps the one an earlier step left.
    try {
        step();
        return true;
    } catch (const lns::LnsError &e) {
        if (databaseFailure)
            if (const QString text = core::DatabaseFailureText(e); !text.isEmpty())
                *databaseFailure = text;
        return false;
    }
}

// Monitoring settings as they were before the layer switched an NV's monitoring on.
struct SavedMonitoring
{
    qint32 pollInterval = 0;
    QString formatType;
    qint32 monitorTag = 0;
    bool pause = false;
};

// By network, device and NV index, so that the settings come back whichever page, collection
// or object graph lets go of the NV.
QHash<QString, SavedMonitoring> &SavedMonitorings()
{
    // Entries go in when monitoring is switched on and come out when it is switched off, so it
    // holds only NVs whose monitoring this process changed.
    static QHash<QString, SavedMonitoring> saved;
    return saved;
}

QString MonitoringKey(const lns::NetworkVariable &nv)
{
    const auto device = nv.Device();
    QString network;
    try {
        // Climbs until an object of class Network; if the climb throws, the network part stays
        // empty: network "Plant", device handle 12, NV index 3 give "Plant/12/3", without the
        // network "/12/3".
        for (auto o = device->Parent();; o = o->Parent())
            if (o->ClassId() == lns::ClassIds::Network) {
                network = o->Name();
                break;
            }
    } catch (const lns::LnsError &e) {
        core::LogFallback("monitoring key of an NV", e);
    }
    return QStringLiteral("%1/%2/%3").arg(network).arg(device->Handle()).arg(nv.Index());
}

// Whole bytes of hex digits in either case.
bool IsHexValue(const QString &hex)
{
    // "0a1F" passes; "A" (odd length) and "" fail.
    return !hex.isEmpty() && hex.size() % 2 == 0 && IsHexString(hex.toUpper());
}

// Later items may not hide an earlier failure of the same target.
int StatusRank(int text)
{
    // Through show in SendChangedNvItems, which replaces on equal or higher rank: sent (1),
    // convert error (2), sent (1) leaves the convert error.
    switch (text) {
    case TextSendError:
        return 3;
    case TextConvertError:
        return 2;
    case TextSent:
        return 1;
    default:
        return 0;
    }
}

} // namespace

void ShowCommFailureMsg()
{
    core::CMouser mouser;
    mouser.SetCursor(nullptr, 1);
    // A missing setting reads as "1" and shows the notice.
    const QString setting = platform::GetSetting(
        QStringLiteral("Optionen"), QStringLiteral("MsgIfCommFailure"), QStringLiteral("1"));
    // A setting that is not a number does not hide the notice.
    bool isNumber = false;
    const int show = setting.trimmed().toInt(&isNumber);
    if (isNumber && show != 1)
        return;
    // No parent: the busy cursor has disabled the other windows, and a child of a disabled
    // window could not be closed.
    core::formMsg msg;
    platformwidgets::ExecModal(msg);
    platform::DoEvents();
}

// ---- DisplayedNvItem ----

void DisplayedNvItem::SetChanged(bool bChanged)
{
    if (bChanged) {
        // Marking() is true while the events run, then returns to its earlier value, so a nested
        // marking does not end the outer one; m_changed is set only after the events, which still
        // see the old Changed(). Clearing runs no events.
        const bool before = std::exchange(m_marking, true);
        // A write marks its items again before each target, between the busy locks of its sends:
        // the user's input waits, as a press on the tree would unload the page under the write.
        const platform::HoldUserInput held;
        platform::DoEvents();
        m_marking = before;
    }
    m_changed = bChanged;
}

void DisplayedNvItem::DisplayValue(const QString &strValue)
{
    // A deleted control makes the QPointer null, no cast matches and nothing is shown; other
    // widget types are left alone as well.
    QWidget *control = m_ctrlDisplay;
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(strValue);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(strValue);
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->setCurrentText(strValue);
}

void DisplayedNvItem::EnablePoll(bool bEnable, const QString &strPollFormat)
{
    EnablePollHelper(
        m_lonmarkObject, m_nvIndex, bEnable, strPollFormat.isEmpty() ? m_format : strPollFormat);
}

void DisplayedNvItem::EnablePollHelper(const LonMarkObjectPtr &oLcaLonmarkObj, qint16 iDvcNv,
    bool bEnable, const QString &strPollFormat)
{
    // Indexes outside the table have no poll state; the monitoring itself still changes.
    NvPollState *state = NvPollStates::Contains(iDvcNv) ? &NvPollStates::Item(iDvcNv) : nullptr;
    // Set first, so switching off blocks updates of the index even when the object is null or the
    // NV is not found.
    if (state)
        state->UpdatesBlocked = !bEnable;

    std::shared_ptr<lns::NetworkVariable> nv;
    QString key;
    try {
        // A null object or a failed lookup returns with only the poll state changed. If the NV was
        // found but building its key threw, the key stays empty: switching on keeps the old
        // settings only in the poll state, and switching off then leaves the monitoring as it is.
        if (!oLcaLonmarkObj)
            return;
        const auto device = ParentAs<lns::AppDevice>(ParentAs<lns::Interface>(
            ParentAs<lns::Collection<lns::LonMarkObject>>(oLcaLonmarkObj)));
        // The collection is 1-based: device NV 0 is Item(1).
        nv = device->Interface()->NetworkVariables()->Item(iDvcNv + 1);
        key = MonitoringKey(*nv);
    } catch (const lns::LnsError &) {
        if (!nv)
            return;
    }
    auto &savedAll = SavedMonitorings();

    if (bEnable) {
        // Switching on twice keeps the settings from before the first time.
        if (key.isEmpty() || !savedAll.contains(key)) {
            SavedMonitoring saved;
            saved.pollInterval = nv->DsPollInterval();
            saved.formatType = nv->DsFormatType();
            saved.monitorTag = nv->DsMonitorTag();
            saved.pause = nv->DsPause();
            if (!key.isEmpty())
                savedAll.insert(key, saved);
            if (state) {
                state->SavedPollInterval = saved.pollInterval;
                state->SavedFormatType = saved.formatType;
            }
        }
        // Paused while its settings change, saved last; each step is tried on its own, so one
        // failing step does not stop the later ones.
        TryStep([&] { nv->SetDsPause(true); });
        TryStep([&] { nv->SetDsPollInterval(kPollInterval); });
        // ProcessNvUpdateEvent finds the poll state by this tag.
        TryStep([&] { nv->SetDsMonitorTag(iDvcNv); });
        TryStep([&] {
            nv->SetDsFormatType(strPollFormat.isEmpty() ? lns::Format::RawHex : strPollFormat);
        });
        TryStep([&] { nv->SetDsPause(false); });
        TryStep([&] { nv->DsSaveOptions(); });
        return;
    }

    // Monitoring this process did not switch on is not ours to change.
    if (key.isEmpty() || !savedAll.contains(key))
        return;
    // take removes the entry, so a second switch-off does nothing and the next switch-on saves the
    // settings anew.
    const SavedMonitoring saved = savedAll.take(key);
    TryStep([&] { nv->SetDsPause(true); });
    TryStep([&] { nv->SetDsMonitorTag(saved.monitorTag); });
    TryStep([&] { nv->SetDsPollInterval(saved.pollInterval); });
    TryStep([&] { nv->SetDsFormatType(saved.formatType); });
    TryStep([&] { nv->SetDsPause(saved.pause); });
    TryStep([&] { nv->DsSaveOptions(); });
}

// ---- DisplayedNvItems ----

DisplayedNvItems::~DisplayedNvItems()
{
    RemoveAll();
}

DisplayedNvItems::Ptr DisplayedNvItems::Add(const QString &key, qint16 iNvIndex, qint16 iNvByteLen,
    const QString &strFormat, const QString &strValue, QWidget *oCtrlDisplay, bool bChanged,
    const QString &sKey)
{
    // Append throws VbError 457 for a taken sKey after SetChanged(true) has already let events
    // run. The LonMark object is copied from the collection now; a later SetLonmarkObject does not
    // reach existing items.
    auto item = std::make_shared<DisplayedNvItem>();
    item->key = key;
    item->SetNvIndex(iNvIndex);
    item->SetNvByteLen(iNvByteLen);
    item->SetFormat(strFormat);
    item->SetValue(strValue);
    item->SetCtrlDisplay(oCtrlDisplay);
    item->SetChanged(bChanged);
    Append(item, sKey);
    item->SetLonmarkObject(m_lonmarkObject);
    return item;
}

void DisplayedNvItems::RemoveAll()
{
    // Always position 1, as the others move up after each Remove; monitoring goes off while the
    // item is still listed.
    while (Count() >= 1) {
        Item(1)->EnablePoll(false);
        Remove(1);
    }
}

// Runs `access` with the NV in "RAW_HEX". The format stays "RAW_HEX" afterwards; only the
// second format setting comes back.
template <class F> void DisplayedNvItems::InRawHex(const NvPtr &oNv, F access)
{
    const auto step = [this](auto f) {
        if (!TryStep(f, &m_databaseFailure))
            m_commFailure = true;
    };
    QString format;
    qint32 option = 0;
    // If reading the format fails, format is empty and option 0, so the NV is switched to
    // "RAW_HEX" and afterwards gets option 0.
    step([&] {
        format = oNv->Format();
        option = oNv->FormatOption();
    });
    const bool switchFormat = format != lns::Format::RawHex;
    if (switchFormat) {
        step([&] { oNv->SetHold(true); });
        step([&] { oNv->SetFormat(lns::Format::RawHex); });
        step([&] { oNv->SetFormatOption(0); });
        step([&] { oNv->SetHold(false); });
    }
    // Runs even when switching the format failed.
    access();
    if (switchFormat) {
        step([&] { oNv->SetHold(true); });
        step([&] { oNv->SetFormatOption(option); });
        step([&] { oNv->SetHold(false); });
    }
}

bool DisplayedNvItems::WriteNvAsRawHex(const NvPtr &oNv, const QString &strValue)
{
    bool written = false;
    InRawHex(oNv, [&] {
        written = TryStep([&] { oNv->SetValue(strValue); }, &m_databaseFailure);
        if (!written)
            m_commFailure = true;
    });
    return written;
}

QString DisplayedNvItems::ReadNvFormatted(const NvPtr &oNv, qint16, const QString &strFormat)
{
    QString value;
    if (!TryStep(
            [&] {
                // A substring test: format "RAW_HEX" matches "raw_hex" and also "HEX"; without a
                // match the value stays empty, which callers take as the cue to read in "RAW_HEX".
                if (oNv->Format().contains(strFormat, Qt::CaseInsensitive))
                    value = oNv->Value();
            },
            &m_databaseFailure))
        m_commFailure = true;
    return value;
}

QString DisplayedNvItems::ReadNvAsRawHex(const NvPtr &oNv, qint16)
{
    QString value;
    InRawHex(oNv, [&] {
        if (!TryStep([&] { value = oNv->Value(); }, &m_databaseFailure))
            m_commFailure = true;
    });
    return value;
}

QString DisplayedNvItems::StatusText(int text) const
{
    // Only read and send error texts give way to the database's text.
    if ((text == TextReadError || text == TextSendError) && !m_databaseFailure.isEmpty())
        return m_databaseFailure;
    return core::GetResString(text);
}

DisplayedNvItems::NvPtr DisplayedNvItems::SourceNv(const DisplayedNvItem &item) const
{
    CheckObject(m_lonmarkObject);
    // Walks from the object through its collection to the interface and takes NV NvIndex + 1; a
    // failed lookup throws to the caller.
    return ParentAs<lns::Interface>(ParentAs<lns::Collection<lns::LonMarkObject>>(m_lonmarkObject))
        ->NetworkVariables()
        ->Item(item.NvIndex() + 1);
}

QString DisplayedNvItems::ReadItemNv(const DisplayedNvItem &item, const NvPtr &nv)
{
    const QString value = ReadNvFormatted(nv, item.NvByteLen(), item.Format());
    return value.isEmpty() ? ReadNvAsRawHex(nv, item.NvByteLen()) : value;
}

void DisplayedNvItems::ProcessNvUpdateEvent(
    qint16 iNvItem, INvForm &oInvForm, lns::UpdateInfo *oUpdateInfo, const QVariant &varValue)
{
    if (!oUpdateInfo)
        return;
    // The tag is the device NV index EnablePollHelper set; unknown tags are ignored.
    const qint32 tag = oUpdateInfo->MonitorTag();
    if (!NvPollStates::Contains(tag))
        return;
    NvPollState &state = NvPollStates::Item(tag);
    if (state.UpdatesBlocked)
        return; // the display of an update of this NV is still running, or it is switched off
    // While this update is shown, another update with the same tag is dropped; the flag is cleared
    // after the guarded display.
    state.UpdatesBlocked = true;
    // An update that cannot be shown is dropped, and the status says why.
    core::Guarded(
        "monitored update", [&] { oInvForm.DisplayValue(varValue.toString(), iNvItem, 1); },
        [&](const QString &text) {
            oInvForm.DisplayStatusText(text);
            oInvForm.ShowStatusError(true);
        });
    state.UpdatesBlocked = false;
}

bool DisplayedNvItems::ReadNvItems(INvForm &oInvForm, qint16 iSingleItem)
{
    core::CMouser mouser;
    mouser.SetBusy(nullptr);
    m_commFailure = false;
    m_databaseFailure.clear();
    bool allRead = true;
    try {
        oInvForm.DisplayStatusText(core::GetResString(TextReading));
        // Two steps per item, after the formatted read and after the fallback; skipped items do
        // not advance the bar, which ends at 0.
        oInvForm.SetStatusProgressRange(0, qint16(2 * Count()));
        oInvForm.DisplayStatusProgress(0);
        int finalText = TextRead;
        qint16 progress = 0;
        for (qint32 i = 1; i <= Count(); ++i) {
            const Ptr item = Item(i);
            if (iSingleItem != -1) {
                bool isNumber = false;
                // isNumber is checked because toInt gives 0 for a non-number: key "x" would
                // otherwise match iSingleItem 0. Key " 3 " matches 3.
                if (item->key.trimmed().toInt(&isNumber) != iSingleItem || !isNumber)
                    continue;
            }
            const NvPtr nv = SourceNv(*item);
            QString value = ReadNvFormatted(nv, item->NvByteLen(), item->Format());
            oInvForm.DisplayStatusProgress(++progress);
            if (value.isEmpty())
                value = ReadNvAsRawHex(nv, item->NvByteLen());
            if (!value.isEmpty()) {
                oInvForm.DisplayValue(value, qint16(i), 1);
                item->SetChanged(false);
            } else {
                allRead = false;
                finalText = TextReadError;
            }
            oInvForm.DisplayStatusProgress(++progress);
        }
        oInvForm.DisplayStatusProgress(0);
        // A failed step turns the status into the read error, and the result into false, even when
        // every item showed a value, e.g. when putting back a format option failed.
        if (m_commFailure)
            finalText = TextReadError;
        oInvForm.DisplayStatusText(StatusText(finalText));
        // After its text: the error picture goes with the text it is shown for.
        if (!allRead)
            oInvForm.ShowStatusError(true);
    } catch (const std::exception &e) {
        core::LogFailure("NV read", e);
        allRead = false;
        oInvForm.DisplayStatusText(StatusText(TextReadError));
        oInvForm.ShowStatusError(true);
        if (m_commFailure)
            ShowCommFailureMsg();
        return false;
    }
    if (m_commFailure) {
        oInvForm.ShowStatusError(true);
        ShowCommFailureMsg();
    }
    return allRead && !m_commFailure;
}

bool DisplayedNvItems::SendChangedNvItems(INvForm &oInvForm, const LonMarkObjectList &lmObjects)
{
    core::CMouser mouser;
    mouser.SetBusy(nullptr);
    m_commFailure = false;
    m_databaseFailure.clear();
    // Shared by all targets: an item failing on any target stays changed.
    QSet<qint32> failed; // positions of items that did not convert, or whose write or read failed
    const qint32 count = Count();
    // One share per target plus one: 2 targets and 3 items give 9; the loop reaches 6 and the end
    // sets 9.
    const qint32 total = qint32(lmObjects.size() + 1) * count;
    try {
        oInvForm.DisplayStatusText(core::GetResString(TextSending));
        oInvForm.SetStatusProgressRange(0, qint16(total));
        for (qsizetype t = 0; t < lmObjects.size(); ++t) {
            int targetText = 0;
            const auto show = [&](int text) {
                if (StatusRank(text) >= StatusRank(targetText))
                    targetText = text;
            };
            // An unticked row skips its items and empties the status line.
            if (const LonMarkObjectPtr &target = lmObjects[t]) {
                for (qint32 i = 1; i <= count; ++i) {
                    const Ptr item = Item(i);
                    if (item->Changed()) {
                        // A target without an NV of this member index neither writes nor fails the
                        // item, so it is cleared at the end.
                        const qint16 member = qint16(SourceNv(*item)->LonMarkMemberIndex());
                        NvPollStates::Item(item->NvIndex()).UpdatesBlocked = false;
                        const QString hex = oInvForm.GetDisplayedValueAsHex(qint16(i), 1);
                        if (!IsHexValue(hex)) {
                            // A value that does not convert is not written at all.
                            show(TextConvertError);
                            failed.insert(i);
                        } else if (const NvPtr nv = GetNvByLonmarkMemberIndex(target, member)) {
                            if (WriteNvAsRawHex(nv, HexToTabList(hex))) {
                                // An empty read-back keeps the item changed but leaves the status
                                // at sent.
                                platform::Sleep(kReadBackDelayMs);
                                show(TextSent);
                                const QString value = ReadItemNv(*item, nv);
                                if (!value.isEmpty())
                                    oInvForm.DisplayValue(value, qint16(i), 1);
                                else
                                    failed.insert(i);
                            } else {
                                show(TextSendError);
                                failed.insert(i);
                            }
                        }
                    }
                    oInvForm.DisplayStatusProgress(qint16(t * count + i));
                }
            }
            // Each target replaces the status line; the last target's text stays.
            oInvForm.DisplayStatusText(targetText ? StatusText(targetText) : QString());
        }
        // Cleared only after all targets, so an earlier success cannot clear an item that failed
        // later.
        for (qint32 i = 1; i <= count; ++i)
            if (!failed.contains(i))
                Item(i)->SetChanged(false);
        if (!failed.isEmpty())
            oInvForm.ShowStatusError(true);
        oInvForm.DisplayStatusProgress(qint16(total));
    } catch (const std::exception &e) {
        core::LogFailure("NV write", e);
        oInvForm.DisplayStatusText(StatusText(TextSendError));
        oInvForm.ShowStatusError(true);
        if (m_commFailure)
            ShowCommFailureMsg();
        return false;
    }
    // A failed step replaces the last target's text with the send error or the database's text.
    if (m_commFailure) {
        oInvForm.DisplayStatusText(StatusText(TextSendError));
        oInvForm.ShowStatusError(true);
        ShowCommFailureMsg();
    }
    return failed.isEmpty() && !m_commFailure;
}

} // namespace datapoints
