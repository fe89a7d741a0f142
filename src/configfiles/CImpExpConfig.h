#pragma once

#include "configfiles/ConfigTransfer.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace lns {
class AppDevice;
class LonMarkObject;
} // namespace lns

namespace configfiles {

// The window side of the configuration files: file dialogs, the stop question, status texts,
// progress and messages around the widget-free export and import (ConfigTransfer.h). One instance
// serves one menu command; as a page contract it is the files' silent reader.
class CImpExpConfig : public datapoints::SilentNvForm
{
public:
    // One file per device; empty elements (unticked destination rows) are skipped.
    void ExportDeviceConfigToFile(const QList<std::shared_ptr<lns::AppDevice>> &oDvcs);
    // One file per ticked target with what the page shows.
    void ExportDisplayedDataToFile(datapoints::INvForm *oCurrentForm,
        const QList<std::shared_ptr<lns::LonMarkObject>> &lmObjects);
    // A file into the device that holds the object.
    void ImportDeviceConfigFromFile(const std::shared_ptr<lns::LonMarkObject> &oSelectedLmObj);

private:
    using WriteFile = std::function<configfiles::TransferReport(
        configfiles::DeviceConfigWriter &out, const configfiles::Progress &progress)>;
    // One file of an export: its device, what goes into it, and the name of what it holds, which
    // the dialog's title and proposed file name carry (the device's, or the device's and the
    // object's for a view).
    struct FileJob
    {
        std::shared_ptr<lns::AppDevice> device;
        WriteFile write;
        QString name;
        QString fileName;
    };

    // Both exports: a file per element that `job` gives one for, each named in its own dialog.
    void ExportFiles(qsizetype count, int firstStatus, int dialogTitle, bool countPerFile,
        const std::function<std::optional<FileJob>(qsizetype)> &job);
    // The save or open dialog until a name is chosen; "" when the user stops the operation.
    // Titled text titleText + " [" + name + "]", proposing fileName + ".KDC".
    QString AskFileName(bool save, int titleText, const QString &name, const QString &fileName);
    // Writes one file; false when the export must end (its message is shown).
    bool SaveFile(const QString &path, const WriteFile &write);
    void ExportFailed();
    void Step();

    qint16 m_progressCount = 0;
};

} // namespace configfiles
