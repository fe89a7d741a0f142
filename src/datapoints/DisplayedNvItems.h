#pragma once

#include "platform/VbError.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>

namespace lns {
class LonMarkObject;
class NetworkVariable;
class UpdateInfo;
} // namespace lns

namespace datapoints {

class INvForm;

using LonMarkObjectPtr = std::shared_ptr<lns::LonMarkObject>;
// Write targets as the destination list gives them: an unticked row is an empty entry.
using LonMarkObjectList = QList<LonMarkObjectPtr>;

// Shows the communication-failure notice when the setting "MsgIfCommFailure" asks for it.
void ShowCommFailureMsg();

// A page's items in the order it added them: Item takes a 1-based position or the text key an
// item was added under (keys match without regard to case). A missing position throws
// platform::VbError 9, a missing key VbError 5; a key that is taken, VbError 457.
template <class T> class KeyedItemList
{
public:
    using Ptr = std::shared_ptr<T>;

    qint32 Count() const { return qint32(m_items.size()); }
    Ptr Item(qint32 position) const { return m_items[Position(position)]; }
    Ptr Item(const QString &key) const { return m_items[KeyPosition(key)]; }
    void Remove(qint32 position)
    {
        const qsizetype at = Position(position);
        m_items.removeAt(at);
        m_keys.removeAt(at);
    }
    void Remove(const QString &key) { Remove(qint32(KeyPosition(key) + 1)); }
    typename QList<Ptr>::const_iterator begin() const { return m_items.cbegin(); }
    typename QList<Ptr>::const_iterator end() const { return m_items.cend(); }

protected:
    void Append(const Ptr &item, const QString &key)
    {
        if (!key.isEmpty() && m_keys.contains(key, Qt::CaseInsensitive))
            throw platform::VbError(457,
                QStringLiteral("This key is already associated with an element of this "
                               "collection"));
        m_items.append(item);
        m_keys.append(key);
    }

private:
    qsizetype Position(qint32 position) const
    {
        if (position < 1 || position > m_items.size())
            throw platform::VbError::SubscriptOutOfRange();
        return position - 1;
    }
    qsizetype KeyPosition(const QString &key) const
    {
        for (qsizetype i = 0; i < m_keys.size(); ++i)
            if (!key.isEmpty() && m_keys[i].compare(key, Qt::CaseInsensitive) == 0)
                return i;
        throw platform::VbError(5, QStringLiteral("Invalid procedure call or argument"));
    }

    QList<Ptr> m_items;
    QStringList m_keys;
};

// One NV a page shows.
class DisplayedNvItem
{
public:
    QString key; // "1", "2", ...: the item's position in its collection

    // 0-based device NV index: item NvIndex + 1 of the device interface's NVs.
    qint16 NvIndex() const { return m_nvIndex; }
    void SetNvIndex(qint16 iNvIndex) { m_nvIndex = iNvIndex; }
    // As the page declares it; nothing is checked against it.
    qint16 NvByteLen() const { return m_nvByteLen; }
    void SetNvByteLen(qint16 iNvByteLen) { m_nvByteLen = iNvByteLen; }
    // The format the NV is read and monitored in ("RAW_HEX" on every page).
    QString Format() const { return m_format; }
    void SetFormat(const QString &strFormat) { m_format = strFormat; }
    // Kept for the page.
    QString Value() const { return m_value; }
    void SetValue(const QString &strValue) { m_value = strValue; }
    QWidget *CtrlDisplay() const { return m_ctrlDisplay; }
    void SetCtrlDisplay(QWidget *oCtrlDisplay) { m_ctrlDisplay = oCtrlDisplay; }
    bool Changed() const { return m_changed; }
    // Marking an item changed lets pending window events run first.
    void SetChanged(bool bChanged);
    // The item is being marked changed: the events its marking lets run see a value to be sent.
    bool Marking() const { return m_marking; }
    LonMarkObjectPtr LonmarkObject() const { return m_lonmarkObject; }
    void SetLonmarkObject(const LonMarkObjectPtr &oObject) { m_lonmarkObject = oObject; }

    // Puts the text into the display control: a line edit's or combo box's text, a label's text.
    void DisplayValue(const QString &strValue);

    // Monitoring of this item's NV, in strPollFormat or else the item's format.
    void EnablePoll(bool bEnable = true, const QString &strPollFormat = {});
    // Switches the object server's monitoring of device NV iDvcNv of the object's device on
    // (interval 1 s, monitor tag iDvcNv, format strPollFormat or "RAW_HEX") or off, which puts
    // back the monitoring settings the NV had before. Failing steps are skipped silently.
    static void EnablePollHelper(const LonMarkObjectPtr &oLcaLonmarkObj, qint16 iDvcNv,
        bool bEnable = true, const QString &strPollFormat = {});

private:
    qint16 m_nvIndex = 0;
    qint16 m_nvByteLen = 0;
    QString m_format;
    QString m_value;
    QPointer<QWidget> m_ctrlDisplay;
    bool m_changed = false;
    bool m_marking = false;
    LonMarkObjectPtr m_lonmarkObject;
};

// A page's displayed NVs: reads them from its LonMark object, writes the changed ones to the
// corresponding NVs of the write targets and shows monitored updates, always through the page
// contract. Destroying the collection switches off the monitoring its items started.
class DisplayedNvItems : public KeyedItemList<DisplayedNvItem>
{
public:
    using NvPtr = std::shared_ptr<lns::NetworkVariable>;

    DisplayedNvItems() = default;
    ~DisplayedNvItems();
    DisplayedNvItems(const DisplayedNvItems &) = delete;
    DisplayedNvItems &operator=(const DisplayedNvItems &) = delete;

    void ShowCommFailureMsg() { datapoints::ShowCommFailureMsg(); }

    // Writes strValue (a TAB list of hex bytes) in "RAW_HEX"; false when the object server
    // failed, which also marks a communication failure.
    bool WriteNvAsRawHex(const NvPtr &oNv, const QString &strValue);
    // The NV's value when its value format contains strFormat (any case), else "".
    QString ReadNvFormatted(const NvPtr &oNv, qint16 iNvByteLen, const QString &strFormat);
    // The value in "RAW_HEX"; "" when the read failed.
    QString ReadNvAsRawHex(const NvPtr &oNv, qint16 iNvByteLen);

    // Shows a monitored update as item iNvItem, unless updates of its NV index are blocked.
    void ProcessNvUpdateEvent(
        qint16 iNvItem, INvForm &oInvForm, lns::UpdateInfo *oUpdateInfo, const QVariant &varValue);

    // Reads all items (-1) or those whose key is iSingleItem and shows them on the page. False
    // when any item could not be read.
    bool ReadNvItems(INvForm &oInvForm, qint16 iSingleItem = -1);
    // Writes every changed item to the NV of the same member index on every target, then reads
    // it back after 200 ms. False when any value did not convert or any write or read failed;
    // those items stay changed, the others are cleared.
    bool SendChangedNvItems(INvForm &oInvForm, const LonMarkObjectList &lmObjects);

    // The new item takes the collection's LonMark object; sKey, when given, is its text key.
    Ptr Add(const QString &key, qint16 iNvIndex, qint16 iNvByteLen, const QString &strFormat,
        const QString &strValue, QWidget *oCtrlDisplay, bool bChanged, const QString &sKey = {});

    LonMarkObjectPtr LonmarkObject() const { return m_lonmarkObject; }
    void SetLonmarkObject(const LonMarkObjectPtr &oObject) { m_lonmarkObject = oObject; }

    // Switches monitoring off for every item, then drops it.
    void RemoveAll();

    // What the user is told of a failure of the network database since the last read or send
    // began (its cause: a full disk is not the device's); empty when there was none.
    QString DatabaseFailure() const { return m_databaseFailure; }

private:
    // The status text `text`; an error text names the database's failure instead, when one
    // caused it.
    QString StatusText(int text) const;
    NvPtr SourceNv(const DisplayedNvItem &item) const;
    QString ReadItemNv(const DisplayedNvItem &item, const NvPtr &nv);
    template <class F> void InRawHex(const NvPtr &oNv, F access);

    LonMarkObjectPtr m_lonmarkObject;
    bool m_commFailure = false;
    QString m_databaseFailure;
};

} // namespace datapoints
