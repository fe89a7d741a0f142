#pragma once

#include <QString>
#include <QVariant>

namespace lns {
class UpdateInfo;
}

namespace datapoints {

class DisplayedCpItems;

// The page contract: the main window, the tree and the NV and CP collections reach a page only
// through it. An implementation with nothing to do leaves an operation empty and returns the
// default (empty text, false, nullptr).
class INvForm
{
public:
    virtual ~INvForm() = default;

    // lMonitorTag is the device NV index the poll helper put into the monitor tag.
    virtual void OnNvUpdateOccurs(
        qint32 lMonitorTag, const QVariant &varValue, lns::UpdateInfo *oUpdateInfo)
        = 0;
    // Hex text of the item's bytes; empty when the controls hold no valid value (nothing written).
    virtual QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) = 0;
    virtual void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) = 0;
    virtual void DisplayStatusText(const QString &strStatus) = 0;
    virtual void SetStatusProgressRange(qint16 iMin, qint16 iMax) = 0;
    virtual void DisplayStatusProgress(qint16 iProgress) = 0;
    virtual void ShowStatusError(bool bActive) = 0;
    // iButtons is the message-box button code of the save question: 3 Yes/No/Cancel, 4 Yes/No.
    // Overrides should repeat the default; a call through this contract passes it anyway.
    virtual bool CustomQueryUnload(qint16 iButtons = 3) = 0;
    // nullptr when the page has no configuration items.
    virtual DisplayedCpItems *GetDisplayedCpItems() = 0;
    virtual void SyncDbToCurrentView() = 0;
};

// A contract that shows nothing: it never refuses to unload and has no items of its own. For
// readers that must not report to the main window, and for test pages that override only what
// they watch.
class SilentNvForm : public INvForm
{
public:
    void OnNvUpdateOccurs(qint32, const QVariant &, lns::UpdateInfo *) override { }
    QString GetDisplayedValueAsHex(qint16, qint16) override { return {}; }
    void DisplayValue(const QString &, qint16, qint16) override { }
    void DisplayStatusText(const QString &) override { }
    void SetStatusProgressRange(qint16, qint16) override { }
    void DisplayStatusProgress(qint16) override { }
    void ShowStatusError(bool) override { }
    bool CustomQueryUnload(qint16 = 3) override { return true; }
    DisplayedCpItems *GetDisplayedCpItems() override { return nullptr; }
    void SyncDbToCurrentView() override { }
};

} // namespace datapoints
