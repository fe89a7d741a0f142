/*
 * Writes device configurations, or the data a page shows, to .KDC files, and reads such a file
 * back into a device. Both exports go through ExportFiles. It asks a job for each list entry, lets
 * the user pick a file with AskFileName and saves it through SaveFile, where the job's writer
 * fills a TransferReport. The import reads and checks the file, applies it with ApplyDeviceConfig
 * and reports the outcome from that report. m_progressCount is shared by all of them: Step
 * advances it together with the progress bar, and each run resets it before use.
 */
#include "configfiles/CImpExpConfig.h"

#include "configfiles/ConfigTransfer.h"
#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "core/IMainWindow.h"
#include "core/PlugInState.h"
#include "lns/Lns.h"
#include "pages/PageSkeleton.h"
#include "platform/Settings.h"
#include "platform/VbError.h"
#include "platformwidgets/Dialogs.h"
#include "shell/PageDispatch.h"
#include "tree/ftree.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

namespace configfiles {

namespace {

// The folder of the last chosen file is stored under this key and opens the next dialog.
const QString kSection = QStringLiteral("Optionen");
const QString kFolderKey = QStringLiteral("ConfigFolder");
// At most this many problem lines are listed; any more end in "...".
constexpr int kMaxDetails = 10;

// One pass over the markers: a file name holding "%2" stays as it is.
QString Text(int id, const QString &a)
{
    return core::GetResString(id).arg(a);
}
QString Text(int id, const QString &a, const QString &b)
{
    return core::GetResString(id).arg(a, b);
}

void Status(const QString &text)
{
    core::Window().SetStatusBarText(text, 1);
}

void Warn(const QString &prompt, int icon, const QString &title)
{
    platformwidgets::MsgBox(prompt, platformwidgets::vbOKOnly | icon, title);
}

// Selects one row of the destination list (0-based; -1 selects none), so the user sees which
// device is being worked on.
void SelectDestinationRow(int row)
{
    // Without a tree window nothing is selected; a row past the list's end, like -1, selects none.
    tree::ftree *tree = tree::LoadedTreeWindow();
    if (!tree)
        return;
    tree->lstDest->clearSelection();
    if (QTreeWidgetItem *item = tree->lstDest->topLevelItem(row))
        item->setSelected(true);
}

int ObjectCount(const lns::AppDevice &device)
{
    return int(device.Interface()->lonmarkObjects()->Count());
}

// The 1249 warning's line for a file saved from a device of another type: its objects are not
// all objects of this device.
QString OtherDeviceType(const DeviceConfigFile &file, const lns::AppDevice &device)
{
    // The file's objects whose programmatic names the device lacks are named; when there is none,
    // nothing is added to the warning.
    QStringList known;
    const auto objects = device.Interface()->lonmarkObjects();
    for (qint32 i = 1; i <= objects->Count(); ++i)
        known << objects->Item(i)->ProgrammaticName();
    const QStringList foreign = file.ObjectsNotIn(known);
    if (foreign.isEmpty())
        return {};
    return QStringLiteral("\n")
        + core::GetResString(1435).arg(
            file.DeviceName(), device.Name(), foreign.join(QStringLiteral(", ")));
}

// What the 1249 warning lists below its text: the lines that were not imported and why.
QString ProblemDetails(const TransferReport &report)
{
    // Only malformed values, malformed matrices and server errors give a line, each with its file
    // line and owner; other problem kinds add none. With 12 such problems the first 10 are listed,
    // then "...", all after a blank line.
    QStringList details;
    for (const TransferProblem &p : report.problems) {
        const QString line = QString::number(p.line);
        if (p.kind == TransferProblem::ValueMalformed)
            details << Text(1390, line, p.owner);
        else if (p.kind == TransferProblem::MatrixMalformed)
            details << Text(1391, line, p.owner);
        else if (p.kind == TransferProblem::ServerError)
            details << Text(1392, line, p.owner);
    }
    if (details.size() > kMaxDetails) {
        details = details.mid(0, kMaxDetails);
        details << QStringLiteral("...");
    }
    return details.isEmpty() ? QString() : QStringLiteral("\n\n") + details.join(u'\n');
}

} // namespace

// Each call moves the bar one step; the runs reset m_progressCount, either per file or once per
// run.
void CImpExpConfig::Step()
{
    core::Window().SetProgressbarValue(++m_progressCount);
}

// Loops until a file is chosen or the user confirms stopping, which returns an empty string after
// a status text. Cancel throws because CancelError is set, and both a throw and an empty name
// count as no choice, so the stop question follows.
QString CImpExpConfig::AskFileName(
    bool save, int titleText, const QString &name, const QString &fileName)
{
    const int stopQuestion = save ? 1002 : 1241;
    for (;;) {
        QString chosen;
        try {
            platformwidgets::CommonDialog dialog;
            const QString folder = platform::GetSetting(kSection, kFolderKey, QDir::currentPath());
            dialog.InitDir = folder.isEmpty() ? QDir::currentPath() : folder;
            dialog.DialogTitle = core::GetResString(titleText) + QStringLiteral(" [") + name + u']';
            dialog.DefaultExt = QStringLiteral(".KDC");
            dialog.Filter = ConfigFileFilter();
            dialog.CancelError = true;
            dialog.FileName = SafeConfigFileName(fileName + QStringLiteral(".KDC"));
            if (save) {
                dialog.Flags = 0x20280A;
                dialog.ShowSave();
            } else {
                dialog.Flags = 0x20180D;
                dialog.ShowOpen();
            }
            chosen = dialog.FileName;
            // The folder is stored with its slash: "C:/cfg/a.KDC" keeps "C:/cfg/", and a name
            // without '/' stores nothing.
            const qsizetype slash = chosen.lastIndexOf(u'/');
            if (slash >= 0)
                platform::SaveSetting(kSection, kFolderKey, chosen.left(slash + 1));
        } catch (const platform::VbError &) {
            chosen.clear();
        }
        if (!chosen.isEmpty())
            return chosen;
        if (platformwidgets::MsgBox(core::GetResString(stopQuestion),
                platformwidgets::vbYesNo | platformwidgets::vbQuestion)
            == platformwidgets::vbYes) {
            Status(core::GetResString(save ? 1003 : 1242));
            return {};
        }
    }
}

bool CImpExpConfig::SaveFile(const QString &path, const WriteFile &write)
{
    TransferReport report;
    // The writer's result counts only if it wrote without error and the run was not aborted;
    // otherwise the file is not saved.
    const bool saved = SaveConfigFile(path, [&](QIODevice &io) {
        DeviceConfigWriter out(io);
        report = write(out, [this] { Step(); });
        return out.ok() && !report.aborted;
    });
    if (!saved) {
        // The earlier file of that name is still there; nothing half-written is.
        ExportFailed();
        return false;
    }
    // A file with server errors is still saved, but the status line turns to an error and a
    // warning follows.
    if (report.count(TransferProblem::ServerError) > 0) {
        Status(core::GetResString(997));
        core::Window().ShowStatusError(true);
        Warn(core::GetResString(998), platformwidgets::vbExclamation,
            pages::PageSkeleton::MessageTitle());
    }
    if (!report.complete())
        Warn(Text(1253, QDir::toNativeSeparators(path)), platformwidgets::vbExclamation,
            core::PlugInName());
    return true;
}

void CImpExpConfig::ExportFailed()
{
    Status(core::GetResString(1005));
    core::Window().ShowStatusError(true);
    Warn(core::GetResString(1006), platformwidgets::vbExclamation,
        pages::PageSkeleton::MessageTitle());
}

// Runs one export per list entry, and job returns nullopt for an entry to skip. A cancelled file
// dialog or a failed save ends the whole run without the closing status, and an LnsError ends it
// through ExportFailed.
void CImpExpConfig::ExportFiles(qsizetype count, int firstStatus, int dialogTitle,
    bool countPerFile, const std::function<std::optional<FileJob>(qsizetype)> &job)
{
    core::IMainWindow &main = core::Window();
    Status(core::GetResString(firstStatus));
    main.SetProgressbarRange(0, 1000);
    main.SetProgressbarValue(0);
    m_progressCount = 0;
    SelectDestinationRow(-1);
    std::unique_ptr<core::CMouser> lock;
    try {
        for (qsizetype i = 0; i < count; ++i) {
            SelectDestinationRow(int(i));
            const std::optional<FileJob> file = job(i);
            if (!file)
                continue;
            if (countPerFile)
                m_progressCount = 0;
            // The range holds the remaining entries plus the device's objects plus one: with 3
            // entries and 20 objects it runs from 0 to 23.
            main.SetProgressbarRange(0, qint16(count - 1 + ObjectCount(*file->device) + 1));
            lock = std::make_unique<core::CMouser>(); // the previous file's lock goes
            const QString path = AskFileName(true, dialogTitle, file->name, file->fileName);
            if (path.isEmpty())
                return;
            // Marked busy only once a file is chosen, then one step is taken before writing
            // starts.
            lock->SetBusy();
            Step();
            Status(core::GetResString(1001) + QStringLiteral(" [") + file->device->Name() + u']');
            if (!SaveFile(path, file->write))
                return;
        }
    } catch (const lns::LnsError &) {
        ExportFailed();
        return;
    }
    Status(core::GetResString(1004));
    main.SetProgressbarValue(32000);
}

void CImpExpConfig::ExportDeviceConfigToFile(const QList<std::shared_ptr<lns::AppDevice>> &oDvcs)
{
    SystemRecordStore records(core::gSystem());
    // The record store is shared by every file and captured by reference; it outlives the writes,
    // which all run inside ExportFiles. Null entries are skipped, and the progress restarts for
    // each file.
    ExportFiles(oDvcs.size(), 1001, 999, true, [&](qsizetype i) -> std::optional<FileJob> {
        const auto &device = oDvcs.at(i);
        if (!device)
            return std::nullopt;
        return FileJob { device,
            [&records, device](DeviceConfigWriter &out, const Progress &p) {
                return WriteDeviceConfig(out, device, records, p);
            },
            device->Name(), device->Name() };
    });
}

void CImpExpConfig::ExportDisplayedDataToFile(
    datapoints::INvForm *oCurrentForm, const QList<std::shared_ptr<lns::LonMarkObject>> &lmObjects)
{
    // Without a form the writer gets null for the displayed items; here the progress is not reset
    // per file.
    const datapoints::DisplayedCpItems *displayed
        = oCurrentForm ? oCurrentForm->GetDisplayedCpItems() : nullptr;
    ExportFiles(lmObjects.size(), 1254, 1254, false, [&](qsizetype i) -> std::optional<FileJob> {
        const auto &target = lmObjects.at(i);
        if (!target)
            return std::nullopt;
        const auto device = lns::DeviceOfObject(*target);
        // Named after the view's object, so it is not taken for the device's full export.
        return FileJob { device,
            [target, displayed](DeviceConfigWriter &out, const Progress &p) {
                return WriteDisplayedConfig(out, target, displayed, p);
            },
            device->Name() + u'\\' + target->Name(), device->Name() + u' ' + target->Name() };
    });
}

void CImpExpConfig::ImportDeviceConfigFromFile(
    const std::shared_ptr<lns::LonMarkObject> &oSelectedLmObj)
{
    // A null selection does nothing.
    if (!oSelectedLmObj)
        return;
    core::IMainWindow &main = core::Window();
    // Declared outside the try so the failure warning can name it; it is still empty when the
    // error comes before the dialog.
    QString path;
    try {
        const auto device = lns::DeviceOfObject(*oSelectedLmObj);
        const int count = ObjectCount(*device);
        Status(core::GetResString(1240));
        // One step per object of the device, plus one.
        main.SetProgressbarRange(0, qint16(count + 1));
        m_progressCount = 0;
        main.SetProgressbarValue(0);
        path = AskFileName(false, 1260, device->Name(), device->Name());
        if (path.isEmpty())
            return;
        core::CMouser lock;
        lock.SetBusy();
        const DeviceConfigFile file = DeviceConfigFile::Read(path);
        if (!file.IsValid()) {
            lock.ReleaseLinks();
            // Nothing was imported: the status says so, not that an import is still running.
            Status(core::GetResString(1244));
            main.ShowStatusError(true);
            Warn(Text(1248, QDir::toNativeSeparators(path), QStringLiteral("QTV52804")),
                platformwidgets::vbExclamation, core::PlugInName());
            return;
        }
        Status(core::GetResString(1250));
        SystemRecordStore records(core::gSystem());
        const TransferReport report
            = ApplyDeviceConfig(file, oSelectedLmObj, records, [this] { Step(); });
        // Released before any message box below.
        lock.ReleaseLinks();
        // An aborted import is turned into an LnsError so the catch below reports it as failed.
        if (report.aborted)
            throw lns::LnsError(lns::Err::NotFound, QString());
        if (report.count(TransferProblem::ServerError) > 0) {
            // A value the device did not take: never reported as a success.
            Status(core::GetResString(1246));
            main.ShowStatusError(true);
            Warn(core::GetResString(1247), platformwidgets::vbExclamation,
                pages::PageSkeleton::MessageTitle());
        } else if (report.complete()) {
            Status(core::GetResString(1243));
            main.SetProgressbarValue(32000);
        } else {
            // An import that left something out is no success.
            Status(core::GetResString(1417));
            main.ShowStatusError(true);
        }
        // An incomplete import then lists what it left out: the file, the objects from another
        // device type and up to kMaxDetails problem lines.
        if (!report.complete())
            Warn(Text(1249, QDir::toNativeSeparators(path)) + OtherDeviceType(file, *device)
                    + ProblemDetails(report),
                platformwidgets::vbInformation, core::PlugInName());
    } catch (const lns::LnsError &) {
        Status(core::GetResString(1244));
        main.ShowStatusError(true);
        Warn(Text(1245, QDir::toNativeSeparators(path)), platformwidgets::vbExclamation,
            pages::PageSkeleton::MessageTitle());
    }
}

} // namespace configfiles
