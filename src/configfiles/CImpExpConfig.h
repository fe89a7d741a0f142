#pragma once

#include "datapoints/INvForm.h"

#include <QList>
#include <QString>
#include <memory>

namespace lns {
class AppDevice;
class LonMarkObject;
} // namespace lns

// The window side of the configuration files: file dialogs, the stop question, status texts,
// progress and messages around the widget-free export and import (ConfigTransfer.h). One instance
// serves one menu command. As a page contract it answers as a silent reader would: it shows no
// status of its own, never refuses to unload, and has no items.
class CImpExpConfig : public INvForm
{
public:
    // One file per device; empty elements (unticked destination rows) are skipped.
    void ExportDeviceConfigToFile(const QList<std::shared_ptr<lns::AppDevice>> &oDvcs);
    // One file per ticked target with what the page shows.
    void ExportDisplayedDataToFile(
        INvForm *oCurrentForm, const QList<std::shared_ptr<lns::LonMarkObject>> &lmObjects);
    // A file into the device that holds the object.
    void ImportDeviceConfigFromFile(const std::shared_ptr<lns::LonMarkObject> &oSelectedLmObj);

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

private:
    // The save or open dialog until a name is chosen; "" when the user stops the operation
    // (question `stopQuestion`, then status text `stopStatus`).
    QString AskFileName(bool save, const QString &deviceName);
    // Writes one file; false when the export must end (its message is shown).
    template <class Write> bool SaveFile(const QString &path, const Write &write);
    void Step();

    qint16 m_progressCount = 0;
};

// Fills the main window's configuration-file link.
void InstallConfigFiles();
