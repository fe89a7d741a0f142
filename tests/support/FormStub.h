#pragma once

#include "datapoints/INvForm.h"

// A page that does nothing: test pages override only what they watch.
class FormStub : public INvForm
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
