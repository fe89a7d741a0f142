/*
 * Writes the plug-in's component applications into the open LNS system and removes them again from
 * networks. RegisterPlugInInLnsDatabase walks the command table, gets from ListFor the list each
 * row targets (the system's, a device template's, or that of a LonMark object of a template), and
 * adds or updates an entry there. Each row runs in its own transaction inside one transaction for
 * the whole run, and failed rows are shown together at the end. A missing template is created and
 * filled from an interface file found by program ID under the import folder, converted with
 * XIF32BIN when needed, or from a file the user supplies. Removal opens the object server and
 * networks as needed, deletes entries whose ProgId is kProgId, and closes only what it opened;
 * dlgRemovePluginLnsDb offers this for the networks the user selects.
 */
#include "shell/LnsRegistration.h"

#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "core/IMainWindow.h"
#include "core/PlugInState.h"
#include "core/SmallWindows.h"
#include "lns/Lns.h"
#include "lns/XfbFile.h"
#include "platform/RegularFile.h"
#include "platform/Timing.h"
#include "platformwidgets/Dialogs.h"
#include "shell/CommandProcessing.h"
#include "shell/LNSPlugInAPI.h"
#include "shell/RegistryRegistration.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace shell {

namespace {

// Compared with each device template's ProgramId in RemoveFromDeviceTemplates, and shown in
// message titles.
const QString kProgramId = QStringLiteral("9FFFB20C0A1B0401");

QString MessageTitle()
{
    // Resource 850, with the placeholder and value pairs putting "QTV52804" in for %1 and
    // kProgramId in for %2.
    return core::GetResString(850,
        { QStringLiteral("%1"), QStringLiteral("QTV52804"), QStringLiteral("%2"), kProgramId });
}

// Status line of the progress window that command processing shows.
void ShowStatus(const QString &text)
{
    // Every open progress window gets the text, not only the first one found.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *progress = qobject_cast<core::fProgress *>(w))
            progress->Status()->setText(text);
    // Lets the new status paint before the caller goes on with blocking LNS work.
    platform::DoEvents();
}

QString CommandText(int text, const CommandTableRow &row)
{
    // %1 takes the readable command name and %2 the class name, so the same text serves resources
    // 862 and 863.
    return core::GetResString(text,
        { QStringLiteral("%1"), GetCommandIdName(row.commandId), QStringLiteral("%2"),
            GetClassIdName(row.classId) });
}

// `base`, else "base (n)" with the first free n up to 1000.
template <class Taken> QString FreeName(const QString &base, Taken &&taken)
{
    QString name = base;
    // Example: with "X" and "X (1)" taken, the loop yields "X (2)". When every name through "X
    // (999)" is taken, the loop ends with n at 1001 and "X (1000)" is returned without being
    // tested.
    for (int n = 1; taken(name) && n <= 1000; ++n)
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    return name;
}

// Converts the interface file with XIF32BIN into its companion; false, after telling the user,
// when the tool cannot be started or fails.
bool ConvertXif(const QString &xif)
{
    // Drops the last three characters and keeps the dot: "dev.xif" becomes "dev.", so the second
    // argument is "dev.XFB".
    const QString base = xif.left(xif.size() - 3);
    // Without the machine's LonWorks Path setting, the tool is started by the relative path
    // "bin/XIF32BIN".
    const QString folder = CRegistry::MachineSetting(
        QStringLiteral("SOFTWARE\\LonWorks"), QStringLiteral("LonWorks Path"));
    QProcess tool;
    tool.setProgram(folder.isEmpty() ? QStringLiteral("bin/XIF32BIN")
                                     : QDir(folder).filePath(QStringLiteral("bin/XIF32BIN")));
    tool.setArguments({ xif, base + QStringLiteral("XFB") });
    tool.start();
    // A timeout of -1 waits as long as the start takes.
    bool ok = tool.waitForStarted(-1);
    if (ok)
        platform::WaitWhileRunning(tool); // keeps the windows painted while the tool works
    // A crash and a nonzero exit code both count as failure.
    ok = ok && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (!ok)
        platformwidgets::MsgBox(core::GetResString(1022, { QStringLiteral("%1"), base }),
            platformwidgets::vbCritical, core::GetResString(1023));
    return ok;
}

// Converts when the companion is missing, checks it and imports; false, after telling the user,
// when any of that fails.
bool ImportXif(const QString &xif, lns::DeviceTemplate &deviceTemplate)
{
    // An existing companion is used as it is; only a missing one triggers the conversion.
    if (!QFileInfo::exists(lns::xfb::CompanionPath(xif)) && !ConvertXif(xif))
        return false;
    try {
        // Check runs before Import, and an LnsError from either one is shown with resource 1021
        // and the error's description.
        lns::xfb::Check(xif);
        deviceTemplate.Import(xif);
        return true;
    } catch (const lns::LnsError &e) {
        platformwidgets::MsgBox(
            core::GetResString(1021, { QStringLiteral("%1"), xif }) + e.description(),
            platformwidgets::vbInformation, MessageTitle());
        return false;
    }
}

// The template of the row's program ID, made and imported when the system has none; null when
// it could not be made (nothing of it is kept then). Asked once per program ID.
std::shared_ptr<lns::DeviceTemplate> TemplateFor(
    qint16 i, QHash<QString, std::shared_ptr<lns::DeviceTemplate>> &known)
{
    const CommandTableRow &row = gCommandTable()[i];
    // Program IDs are compared in upper case, so the cache key matches however the table spells
    // the ID.
    const QString programId = row.programId.toUpper();
    // A null that was stored is returned too, so a template that failed is neither looked up nor
    // imported again in the same run.
    if (known.contains(programId))
        return known[programId];
    std::shared_ptr<lns::DeviceTemplate> found;
    const auto templates = core::gSystem()->TemplateLibrary()->deviceTemplates();
    try {
        // Only NotFound means that no template exists; any other LnsError leaves this function,
        // and the calling row is reported as failed.
        found = templates->ItemByProgramId(programId);
    } catch (const lns::LnsError &e) {
        if (e.number() != lns::Err::NotFound)
            throw;
    }
    if (found) {
        try {
            // A template that exists takes the row's file base name when it can.
            found->SetName(row.xifBaseName);
        } catch (const lns::LnsError &) {
            // Another template holds the name: this one keeps its own.
        }
    } else {
        // Commit is reached only when an import succeeds.
        lns::Transaction creation(*core::gSystem());
        // The new template's name must be free among every template in the library, for example
        // "dev (1)" when "dev" is taken.
        const QString name = FreeName(row.xifBaseName, [&](const QString &n) {
            for (const auto &t : *templates)
                if (t->Name() == n)
                    return true;
            return false;
        });
        auto created = templates->Add(name, 1);
        // The import folder is searched first; only when no file is found there, or its import
        // fails, is the user asked.
        const QString xif = FindXifFile(core::gSystem()->ImportFolder(), programId);
        if ((!xif.isEmpty() && ImportXif(xif, *created)) || RequestXifImport(i, created)) {
            creation.Commit();
            found = created;
        }
    }
    // Stored even when null; see the check above.
    known.insert(programId, found);
    return found;
}

std::shared_ptr<lns::ComponentAppCollection> ListFor(
    qint16 i, QHash<QString, std::shared_ptr<lns::DeviceTemplate>> &known)
{
    const CommandTableRow &row = gCommandTable()[i];
    // Kind 1 always gives no list, so such a row is always reported as a failure. Kind 2 is the
    // system's list, kind 3 the template's own list, and kind 4 the list of the LonMark object the
    // row names in the template's interface.
    switch (row.targetKind) {
    case 1:
        // The server keeps no list of its own here.
        return nullptr;
    case 2:
        return core::gSystem()->componentApps();
    case 3:
    case 4: {
        const auto deviceTemplate = TemplateFor(i, known);
        if (!deviceTemplate)
            return nullptr;
        if (row.targetKind == 3)
            return deviceTemplate->componentApps();
        return deviceTemplate->Interface()
            ->lonmarkObjects()
            ->Item(row.lonMarkObjectName)
            ->componentApps();
    }
    default:
        return nullptr;
    }
}

void AddOrUpdateEntry(const CommandTableRow &row, lns::ComponentAppCollection &list)
{
    // An entry of kProgId with the same command and class is updated, so running the registration
    // again adds no duplicates.
    std::shared_ptr<lns::ComponentApp> entry;
    for (const auto &e : list) {
        if (e->ProgId() == kProgId && e->Command() == row.commandId
            && e->ObjectClass() == row.classId) {
            entry = e;
            break;
        }
    }
    if (!entry) {
        QSet<QString> names;
        for (const auto &e : list)
            names.insert(e->Name());
        // A new entry takes a name free in this list only: "Browse" becomes "Browse (1)" when
        // "Browse" exists.
        entry = list.Add(
            FreeName(row.componentName, [&](const QString &n) { return names.contains(n); }),
            kProgId, row.classId);
    }
    // These fields are written on every run, for new and for found entries alike.
    entry->SetCommand(row.commandId);
    entry->SetDeviceType(row.typeCaption);
    entry->SetVersion(QStringLiteral("1.0"));
    entry->SetManufacturerId(QStringLiteral("1048498"));

    bool makeDefault = false;
    // The user is asked only for rows marked as default. The question is resource 900 for a
    // template, 901 for a LonMark object, and 902, naming the class, for any other target.
    if (row.isDefault) {
        const QString command = GetCommandIdName(row.commandId);
        QString question;
        if (row.targetKind == 3)
            question = core::GetResString(
                900, { QStringLiteral("%1"), command, QStringLiteral("%2"), row.xifBaseName });
        else if (row.targetKind == 4)
            question = core::GetResString(901,
                { QStringLiteral("%1"), command, QStringLiteral("%2"), row.lonMarkObjectName,
                    QStringLiteral("%3"), row.xifBaseName });
        else
            question = core::GetResString(902,
                { QStringLiteral("%1"), command, QStringLiteral("%2"),
                    GetClassIdName(row.classId) });
        makeDefault = platformwidgets::MsgBox(question,
                          platformwidgets::vbYesNo | platformwidgets::vbQuestion, MessageTitle())
            == platformwidgets::vbYes;
    }
    // The answer is always written, so answering No clears a default set by an earlier run.
    entry->SetIsDefault(makeDefault);
    if (makeDefault) {
        // Counts down the one-based indexes; every entry of another ProgId loses its default flag,
        // and entries of kProgId keep theirs.
        for (int p = list.Count(); p >= 1; --p) {
            const auto other = list.Item(p);
            if (other->ProgId() != kProgId)
                other->SetIsDefault(false);
        }
    }
}

// Gives the main window the hourglass while it lives.
class Hourglass
{
public:
    // The pointer is saved only when a main window exists. The QPointer lets the destructor skip a
    // window that was destroyed meanwhile.
    Hourglass()
        : m_window(core::Window().Widget())
        , m_saved(m_window ? core::MousePointer(m_window) : core::vbDefault)
    {
        if (m_window)
            core::SetMousePointer(m_window, core::vbHourglass);
    }
    ~Hourglass()
    {
        if (m_window)
            core::SetMousePointer(m_window, m_saved);
    }

private:
    QPointer<QWidget> m_window;
    qint16 m_saved;
};

} // namespace

void RegisterPlugInInLnsDatabase()
{
    // Fails before any change or dialog when no system is open.
    if (!core::gSystem())
        throw lns::LnsError(lns::Err::NotOpen, QStringLiteral("No network is open"));
    // The destructor puts back the pointer on every way out, exceptions included.
    Hourglass hourglass;
    // A registration that stops half way (the network closed, the process ended) keeps nothing.
    lns::Transaction registration(*core::gSystem());
    // Shared by all rows, so rows with the same program ID meet one template and one import.
    QHash<QString, std::shared_ptr<lns::DeviceTemplate>> templates;
    QStringList failures;
    // Rows 0 to 18, nineteen rows in all.
    for (qint16 i = 0; i <= 18; ++i) {
        const CommandTableRow &row = gCommandTable()[i];
        bool done = false;
        try {
            // Committed only after the entry is written; a row without a list, or one that throws
            // an LnsError, leaves it uncommitted.
            lns::Transaction change(*core::gSystem());
            if (const auto list = ListFor(i, templates)) {
                ShowStatus(CommandText(863, row));
                AddOrUpdateEntry(row, *list);
                change.Commit();
                done = true;
            }
        } catch (const lns::LnsError &) {
            // The row's changes are undone; it is reported below like a row without a list.
        }
        // The same failure text from several rows is listed once.
        if (!done) {
            const QString failure = CommandText(862, row);
            ShowStatus(failure);
            if (!failures.contains(failure))
                failures << failure;
        }
    }
    // Committed after every row, even when some rows failed, so the rows that succeeded are kept.
    registration.Commit();
    // One message lists every failure, line by line.
    if (!failures.isEmpty())
        platformwidgets::MsgBox(
            failures.join(u'\n'), platformwidgets::vbExclamation, MessageTitle());
}

bool RequestXifImport(qint16 row, const std::shared_ptr<lns::DeviceTemplate> &deviceTemplate)
{
    const CommandTableRow &r = gCommandTable()[row];
    const QString folder = core::gSystem()->ImportFolder();
    // Asks again until the user cancels or an import succeeds; each OK searches the folder again,
    // so a file placed there in the meantime is found.
    for (;;) {
        const int answer = platformwidgets::MsgBox(
            core::GetResString(
                854, { QStringLiteral("%1"), r.xifBaseName, QStringLiteral("%2"), folder }),
            platformwidgets::vbOKCancel | platformwidgets::vbInformation, MessageTitle());
        if (answer != platformwidgets::vbOK)
            return false;
        const QString xif = FindXifFile(folder, r.programId);
        if (!xif.isEmpty() && ImportXif(xif, *deviceTemplate))
            return true;
    }
}

QString FindXifFile(const QString &folder, const QString &programId)
{
    const QString wanted = programId.toUpper();
    // Links are followed, so a folder can be reached again through a link back to a parent (or
    // to one searched already); each is searched once, known by what it is, not by the path
    // that reached it.
    std::set<std::pair<dev_t, ino_t>> searched;
    // Depth first, a folder's own files before its subfolders: the next folder to search is on
    // top, its siblings below it in listing order.
    std::vector<QString> pending { folder };
    // pending is a stack: the folder popped last is searched next.
    while (!pending.empty()) {
        const QString path = pending.back();
        pending.pop_back();
        struct stat st
        {
        };
        // stat follows links. Anything that is not a folder, or a device and inode pair searched
        // already, is skipped.
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)
            || !searched.emplace(st.st_dev, st.st_ino).second)
            continue;
        // One listing a folder, sorted by name, so the same folder always gives the same file.
        const QFileInfoList entries = QDir(path).entryInfoList({ QStringLiteral("*.xif") },
            QDir::Files | QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        QStringList subfolders;
        // All of a folder's files are looked at before any subfolder is pushed.
        for (const QFileInfo &entry : entries) {
            if (entry.isDir()) {
                // Folders whose names start with a dot are not searched.
                if (!entry.fileName().startsWith(u'.') && IsDirectory(entry.filePath()))
                    subfolders << entry.filePath();
            } else if (ReadXifProgramId(entry.filePath()) == wanted) {
                // The first match in name order wins, ahead of any match deeper down.
                return entry.filePath();
            }
        }
        // Pushed in reverse, so with subfolders A and B the stack gets B then A, and A is searched
        // first.
        pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
    }
    // Empty when no file anywhere below matches.
    return {};
}

bool IsDirectory(const QString &path)
{
    return QFileInfo(path).isDir();
}

QString ReadXifProgramId(const QString &path)
{
    // The extension test ignores case, so ".xif" and ".XIF" both pass.
    if (!path.right(4).toUpper().endsWith(QLatin1String(".XIF")))
        return {};
    // Found in a folder listing, a link followed: what is no regular file (a named pipe, which
    // would hold the registration for a writer for good) is looked at without waiting and passed
    // over.
    QFile file;
    if (!platform::OpenRegularFile(path, file).ok())
        return {};
    // Only the head matters; a program ID stands on line 4 or 5.
    QStringList lines;
    QByteArray line;
    // Stops after five lines. Characters past 256 in a line are dropped, but reading goes on to
    // the line's end.
    while (lines.size() < 5 && !file.atEnd()) {
        char c = 0;
        file.getChar(&c);
        // CR, LF and CR LF each end exactly one line, because the LF after a CR is consumed here.
        if (c == '\r' || c == '\n') {
            if (c == '\r') {
                char next = 0;
                if (file.peek(&next, 1) == 1 && next == '\n')
                    file.getChar(&next);
            }
            lines << QString::fromLatin1(line);
            line.clear();
        } else if (line.size() < 256) {
            line += c;
        }
    }
    // A last line without a line end still counts.
    if (lines.size() < 5 && !line.isEmpty())
        lines << QString::fromLatin1(line);
    QString text = lines.value(3);
    if (text.trimmed().isEmpty())
        text = lines.value(4);
    // Eight groups of two characters with one character between each: 8 × 3 − 1 = 23.
    if (text.size() < 23)
        return {};
    QString id;
    // A first character below '8' marks a text ID: each group's code becomes one character, with
    // 00 as a space, and eight spaces follow. Otherwise the hex digits are joined in upper case,
    // so "80:0a:…" gives "800A…".
    const bool textId = text[0] < u'8';
    for (int g = 0; g < 8; ++g) {
        const QString group = text.mid(g * 3, 2);
        bool ok = false;
        const int code = group.toInt(&ok, 16);
        // Two letters or digits are required, because toInt would also take a sign or a space. The
        // character between groups is not checked.
        if (!ok || group.size() != 2 || !group[0].isLetterOrNumber()
            || !group[1].isLetterOrNumber())
            return {};
        if (textId)
            id += code == 0 ? QChar(u' ') : QChar(code);
        else
            id += group.toUpper();
    }
    return textId ? id + QString(8, u' ') : id;
}

QString GetCommandIdName(qint32 commandId)
{
    static const QHash<qint32, QString> names = { { 1, "New" }, { 2, "Edit Source" },
        { 10, "Build Image" }, { 11, "Commission" }, { 12, "Load" }, { 13, "Configure" },
        { 14, "Calibrate" }, { 15, "Connect" }, { 20, "Browse" }, { 21, "Monitor" },
        { 22, "Control" }, { 23, "Report" }, { 30, "Online" }, { 31, "Offline" }, { 32, "Reset" },
        { 33, "Test" }, { 34, "Wink" }, { 40, "Uninstall" }, { 41, "Replace" }, { 50, "Register" },
        { 60, "Recover" }, { 61, "Monitor Recovery" }, { 70, "Security Level" } };
    // An unknown ID gives, for example, "Custom command 42".
    return names.value(commandId, QStringLiteral("Custom command %1").arg(commandId));
}

QString GetClassIdName(qint32 classId)
{
    static const char *const names[] = { "Object Server", "Network", "Networks", "System",
        "Systems", "Subsystem", "Subsystems", "Application Device", "Application Devices", "Router",
        "Routers", "Router Side", "Channel", "Channels", "Network Interface", "Network Interfaces",
        "Subnet", "Subnets", "Connections", "Interface", "Interfaces", "Template Library",
        "Network Variable", "Network Variables", "Message Tag", "Message Tags",
        "Configuration Property", "Configuration Properties", "LonMark Object", "LonMark Objects",
        "Component Application", "Component Applications", "Hardware Template",
        "Hardware Templates", "Build Template", "Build Templates", "Device Template",
        "Device Templates", "Program Template", "Program Templates", "Network Service Device",
        "Network Service Devices", "Connection Description Template",
        "Connection Description Templates", "Error", "LonMark Alarm", "Object Status",
        "Network Variable Field", "Detail Info", nullptr, "Extension", "Extensions",
        "Recovery Status" };
    // The class ID is the array index. Index 49 holds null, so 49, a negative ID and any ID of 53
    // or more give "Custom ID = n".
    if (classId >= 0 && classId < qint32(std::size(names)) && names[classId])
        return QString::fromLatin1(names[classId]);
    return QStringLiteral("Custom ID = %1").arg(classId);
}

// ---- Removal ----

void RemoveOwnComponentApps(lns::ComponentAppCollection &list)
{
    // Walks down the one-based indexes so that a removal does not shift the entries still to be
    // checked.
    for (int p = list.Count(); p >= 1; --p)
        if (list.Item(p)->ProgId() == kProgId)
            list.Remove(p);
}

void RemoveComponentAppsFromTemplate(const lns::DeviceTemplate &deviceTemplate)
{
    // Covers both the template's own list and the list of each of its LonMark objects.
    RemoveOwnComponentApps(*deviceTemplate.componentApps());
    const auto objects = deviceTemplate.Interface()->lonmarkObjects();
    for (const auto &object : *objects)
        RemoveOwnComponentApps(*object->componentApps());
}

void RemoveFromDeviceTemplates(const lns::System &system)
{
    const auto templates = system.TemplateLibrary()->deviceTemplates();
    for (const auto &deviceTemplate : *templates)
        if (deviceTemplate->ProgramId() == kProgramId)
            RemoveComponentAppsFromTemplate(*deviceTemplate);
}

void RemovePlugInFromNetwork(const QString &networkName)
{
    if (!core::gObjectServer())
        throw lns::LnsError(lns::Err::NotOpen, QStringLiteral("The object server is not open"));
    const auto network = core::gObjectServer()->Networks()->Item(networkName);
    // Remembered so that only a network opened here is closed again, on success and on failure.
    const bool wasOpen = network->IsOpen();
    network->Open();
    try {
        // Systems are indexed from 1; the first system is the one searched.
        const auto system = network->Systems()->Item(1);
        system->Open();
        // All removals in the network are committed together or not at all.
        lns::Transaction removal(*system);
        RemoveOwnComponentApps(*system->componentApps());
        RemoveFromDeviceTemplates(*system);
        removal.Commit();
    } catch (...) {
        if (!wasOpen)
            network->Close();
        throw;
    }
    if (!wasOpen)
        network->Close();
}

bool GetNetworkNames(QStringList &names)
{
    if (!core::gObjectServer())
        return false;
    try {
        // The first element is an empty string, and callers skip it with mid(1). After a failure,
        // names can hold part of the list.
        names = QStringList { QString() };
        const auto networks = core::gObjectServer()->Networks();
        for (const auto &network : *networks)
            names << network->Name();
        return true;
    } catch (const lns::LnsError &) {
        return false;
    }
}

QStringList RemovePlugInFromAllNetworks()
{
    QStringList failures;
    QStringList names;
    if (!GetNetworkNames(names))
        return { QStringLiteral("The networks cannot be listed") };
    for (const QString &name : names.mid(1)) {
        try {
            RemovePlugInFromNetwork(name);
        } catch (const lns::LnsError &e) {
            failures << QStringLiteral("%1: %2").arg(name, e.description());
        }
    }
    return failures;
}

void RemovePlugInFromAllNetworksOfServer()
{
    // Takes the main window's object server as the session's server before it is used.
    core::gObjectServer() = core::Window().ObjectServer();
    const bool wasOpen = core::gObjectServer()->IsOpen();
    try {
        core::gObjectServer()->Open();
    } catch (const lns::LnsError &e) {
        qWarning("The plug-in could not be removed from the LNS networks: %s",
            qPrintable(e.description()));
        return;
    }
    for (const QString &failure : RemovePlugInFromAllNetworks())
        qWarning("The plug-in could not be removed from the LNS network %s", qPrintable(failure));
    // The server is closed only when this function opened it.
    if (!wasOpen)
        core::gObjectServer()->Close();
}

// ---- dlgRemovePluginLnsDb ----

dlgRemovePluginLnsDb::dlgRemovePluginLnsDb(QWidget *parent)
    : QDialog(parent)
    , m_listNetworks(new QListWidget(this))
    , m_btnRemove(new QPushButton(this))
    , m_btnOk(new QPushButton(this))
    , m_label1(new QLabel(this))
{
    setObjectName(QStringLiteral("dlgRemovePluginLnsDb"));
    m_listNetworks->setObjectName(QStringLiteral("listNetworks"));
    // Each click toggles one row, so several networks can be chosen at once.
    m_listNetworks->setSelectionMode(QAbstractItemView::MultiSelection);
    m_btnRemove->setObjectName(QStringLiteral("btnRemove"));
    m_btnRemove->setProperty("tag", QStringLiteral("1261"));
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setProperty("tag", QStringLiteral("834"));
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setProperty("tag", QStringLiteral("1262"));
    m_label1->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    layout->addWidget(m_listNetworks);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnRemove);
    buttons->addWidget(m_btnOk);
    layout->addLayout(buttons);

    core::LocaliseForm(this);
    setWindowTitle(core::GetResString(1263, { QStringLiteral("%1"), QStringLiteral("QTV52804") }));
    connect(m_btnRemove, &QPushButton::clicked, this, &dlgRemovePluginLnsDb::btnRemove_Click);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);

    // An LnsError is shown in a message box and the dialog still opens, with whatever networks
    // were listed.
    try {
        core::gObjectServer() = core::Window().ObjectServer();
        if (!core::gObjectServer()->IsOpen()) {
            core::gObjectServer()->Open();
            // Set only when this dialog opened the server, so the destructor closes only that
            // server.
            m_openedServer = true;
        }
        QStringList names;
        if (!GetNetworkNames(names))
            throw lns::LnsError(lns::Err::NotOpen, QStringLiteral("The networks cannot be listed"));
        m_listNetworks->addItems(names.mid(1));
    } catch (const lns::LnsError &e) {
        platformwidgets::MsgBox(
            QStringLiteral("%1: %2(%3)").arg(core::PlugInName(), e.description()).arg(e.number()),
            platformwidgets::vbExclamation, QStringLiteral("VDK - Controller"));
    }
}

dlgRemovePluginLnsDb::~dlgRemovePluginLnsDb()
{
    // Checks the global too, because it can be null by then.
    if (m_openedServer && core::gObjectServer())
        core::gObjectServer()->Close();
}

void dlgRemovePluginLnsDb::btnRemove_Click()
{
    // Shows the busy pointer, and the buttons are disabled while networks are removed.
    core::CMouser mouser;
    mouser.SetBusy(this);
    m_btnRemove->setEnabled(false);
    m_btnOk->setEnabled(false);
    QStringList failures;
    for (int i = 0; i < m_listNetworks->count(); ++i) {
        QListWidgetItem *item = m_listNetworks->item(i);
        if (!item->isSelected())
            continue;
        // Every selected row is deselected before its removal, failed or not, so the next click
        // handles only rows selected anew.
        item->setSelected(false);
        try {
            RemovePlugInFromNetwork(item->text());
        } catch (const lns::LnsError &e) {
            failures << QStringLiteral("%1: %2").arg(item->text(), e.description());
        }
    }
    m_btnRemove->setEnabled(true);
    m_btnOk->setEnabled(true);
    // Releases the mouser's hold before any failure message is shown.
    mouser.ReleaseLinks();
    // Failures from all the selected networks are shown in one message.
    if (!failures.isEmpty())
        platformwidgets::MsgBox(failures.join(u'\n'), platformwidgets::vbExclamation,
            QStringLiteral("VDK - Controller"));
}

} // namespace shell
