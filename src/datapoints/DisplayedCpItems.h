#pragma once

#include "datapoints/DisplayedNvItems.h"

namespace lns {
class ConfigProperty;
}

namespace datapoints {

// An error the CP items raise themselves, with the class that raised it as the host names it.
class DisplayedItemError : public platform::VbError
{
public:
    DisplayedItemError(qint32 number, const QString &source, const QString &description)
        : VbError(number, description)
        , m_source(source)
    {
    }
    QString source() const { return m_source; }

private:
    QString m_source;
};

// One CP a page shows. It is found on an owner by type index, dimension and element length.
class DisplayedCpItem
{
public:
    // Owner kinds (ClassIdType).
    enum : qint16 { OwnerDevice = 7, OwnerNv = 22, OwnerObject = 28 };

    QString strKey; // "1", "2", ...

    // The LNS name of the matching CP of the page's object; an item without one is neither read
    // nor written.
    QString Name() const { return m_name; }
    void SetName(const QString &strName) { m_name = strName; }
    bool Changed() const { return m_changed; }
    void SetChanged(bool bChanged) { m_changed = bChanged; }
    // Owner kind 22: 1-based position of the owning NV in the device's NVs (device NV index + 1);
    // -1 when not used.
    qint16 NvIndex() const { return m_nvIndex; }
    void SetNvIndex(qint16 iNvIndex) { m_nvIndex = iNvIndex; }
    qint16 ClassIdType() const { return qint16(m_classIdType); }
    // Only 7, 22 and 28; anything else throws DisplayedItemError and keeps the old value.
    void SetClassIdType(qint16 iClassIdType);
    QString DefaultRawValue() const { return m_defaultRawValue; }
    void SetDefaultRawValue(const QString &strValue) { m_defaultRawValue = strValue; }
    // Hex text of the whole value.
    QString RawValue() const { return m_rawValue; }
    void SetRawValue(const QString &strValue) { m_rawValue = strValue; }
    qint16 TypeIndex() const { return m_typeIndex; }
    void SetTypeIndex(qint16 iTypeIndex) { m_typeIndex = iTypeIndex; }
    qint16 Dimension() const { return m_dimension; }
    void SetDimension(qint16 iDimension) { m_dimension = iDimension; }
    // Bytes of one element.
    qint16 ByteLength() const { return m_byteLength; }
    void SetByteLength(qint16 iByteLength) { m_byteLength = iByteLength; }

private:
    QString m_name;
    bool m_changed = false;
    qint16 m_nvIndex = -1;
    qint32 m_classIdType = 0;
    QString m_defaultRawValue;
    QString m_rawValue;
    qint16 m_typeIndex = 0;
    qint16 m_dimension = 0;
    qint16 m_byteLength = 0;
};

// A page's displayed CPs: names them after the matching CPs of its object, reads the named ones
// in "RAW_HEX_PACKED" and writes the changed ones to the matching CPs of the write targets,
// always through the page contract.
class DisplayedCpItems : public KeyedItemList<DisplayedCpItem>
{
public:
    DisplayedCpItems() = default;
    ~DisplayedCpItems() { RemoveAll(); }
    DisplayedCpItems(const DisplayedCpItems &) = delete;
    DisplayedCpItems &operator=(const DisplayedCpItems &) = delete;

    void ShowCommFailureMsg() { datapoints::ShowCommFailureMsg(); }

    // Names every item after the first matching CP of its owner, starting from oLmObj; items
    // without a match keep their name. True when every item has a name afterwards. Object server
    // failures reach the caller as lns::LnsError.
    bool AttachNames(const LonMarkObjectPtr &oLmObj);
    // Writes every changed named item to the matching CP of every target: all elements at once
    // (iElementNumber -1) or that one element in "RAW". False when a value did not convert, a
    // write failed, or no target has a matching CP for a changed item; those items stay changed,
    // the others are cleared.
    bool SendChangedCpItems(INvForm &oInvForm, const LonMarkObjectPtr &oDisplayed,
        const LonMarkObjectList &lmObjects, qint16 iElementNumber = -1,
        bool bSetTargetsOffline = true);
    // Asks the page whether its values may be replaced, then reads the named items of oRead and
    // shows them. False when the page said no or a read failed.
    bool ReadCpItems(INvForm &oInvForm, const LonMarkObjectPtr &oRead);
    // What the status line named as the failure of the network database in the last read or
    // send ("Network database error: disk full"); empty when it had none.
    const QString &DatabaseFailure() const { return m_databaseFailure; }
    // With whole reads an array CP is read in one transaction, and its elements reach DisplayValue
    // one by one, cut from that value; by default each element is a read of its own.
    void SetWholeValueReads(bool bWhole) { m_wholeValueReads = bWhole; }
    void RemoveAll();

    // Throws DisplayedItemError for an owner kind other than 7, 22 and 28 and for kind 22
    // without an NV position; no item is added then.
    Ptr Add(const QString &strKey, qint16 ByteLength, qint16 Dimension, qint16 TypeIndex,
        const QString &RawValue, const QString &DefaultRawValue, qint16 ClassIdType,
        qint16 iNvIndex = -1, const QString &sKey = {});

    // Kept for the page; no operation here uses it.
    LonMarkObjectPtr LonmarkObject() const { return m_lonmarkObject; }
    void SetLonmarkObject(const LonMarkObjectPtr &oObject) { m_lonmarkObject = oObject; }

private:
    enum class WriteResult { Written, NotConverted, Failed };
    bool Abort(INvForm &oInvForm, int text);
    // Keeps what the user is told of a failure of the network database, when `e` is one.
    void NoteDatabaseFailure(const std::exception &e);
    WriteResult WriteCpRawValues(INvForm &oInvForm, const std::shared_ptr<lns::ConfigProperty> &cp,
        qint16 iItem, qint16 iElementNumber);

    LonMarkObjectPtr m_lonmarkObject;
    bool m_commFailure = false;
    QString m_databaseFailure; // the user's text of the network database's failure, if any
    bool m_wholeValueReads = false;
};

} // namespace datapoints
