/*
 * Keeps, per session, the table of supported commands, the queue of commands the host sent, and
 * the elements of the last split object path, and turns that queue into opened LNS objects.
 * ProcessQueuedCommands reads the head of the queue. It either runs registration for command 50
 * through a replaceable hook, or finds the matching table row, filters the rest of the queue,
 * resolves each name and hands the objects to the device or LonMark object handler. Name
 * resolution shares session state: SplitObjectPath fills the element list and GetPathElement and
 * GetLnsObjectByPath read it, so each split must come right before its lookup. The table holds
 * only zeroed rows until InitCommandTable fills it.
 */
#include "shell/CommandProcessing.h"

#include "core/BaseRes.h"
#include "core/Guard.h"
#include "core/IMainWindow.h"
#include "core/PlugInState.h"
#include "core/Session.h"
#include "core/SmallWindows.h"
#include "lns/Lns.h"
#include "platform/Timing.h"
#include "platform/VbError.h"
#include "platformwidgets/Dialogs.h"
#include "shell/LNSPlugInAPI.h"
#include "shell/LnsRegistration.h"
#include "shell/OpenedObjects.h"

#include <QLabel>

namespace shell {

namespace {

// Session part that holds this file's state, so each session has its own table, queue and path
// elements.
struct CommandState : core::SessionPart
{
    std::array<CommandTableRow, 20> table;
    QList<CommandQueueEntry> queue;
    QStringList pathElements; // of the last SplitObjectPath
};

CommandState &State()
{
    // Everything below reaches the table, queue and path elements of whichever session is current
    // at the time of the call.
    return core::CurrentSession().part<CommandState>();
}

std::function<void()> &RegisterHook()
{
    // Initialised once per process; SetRegisterPlugInWithLnsHook replaces it, and an empty
    // function makes RegisterPlugInWithLns do nothing.
    static std::function<void()> hook = RegisterPlugInInLnsDatabase;
    return hook;
}

QString MessageTitle()
{
    // Title of the notices: text 850 with the type number and the same program id the command
    // table rows carry.
    return core::GetResString(850,
        { QStringLiteral("%1"), QStringLiteral("QTV52804"), QStringLiteral("%2"),
            QStringLiteral("9FFFB20C0A1B0401") });
}

// The progress window while the queue is worked through; closed when this goes.
class Progress
{
public:
    // The window is parented to the main window and shown, and events are pumped so it paints
    // before the blocking work starts.
    Progress()
        : m_window(new core::fProgress(core::Window().Widget()))
    {
        m_window->show();
        platform::DoEvents();
    }
    ~Progress() { Close(); }
    // Finds the child label named "Status"; after Close, or without such a label, only the event
    // pump runs.
    void SetStatus(int text)
    {
        if (auto *label
            = m_window ? m_window->findChild<QLabel *>(QStringLiteral("Status")) : nullptr)
            label->setText(core::GetResString(text));
        platform::DoEvents();
    }
    // Close may be called more than once: it clears the pointer, so later calls and the destructor
    // do nothing.
    void Close()
    {
        if (!m_window)
            return;
        delete m_window;
        m_window = nullptr;
        platform::DoEvents();
    }

private:
    QWidget *m_window;
};

// An element of another type becomes null rather than being dropped, so the result has the same
// length and order as the input.
template <class T>
QList<std::shared_ptr<T>> CastAll(const QList<std::shared_ptr<lns::Object>> &objects)
{
    QList<std::shared_ptr<T>> result;
    for (const auto &object : objects)
        result.append(std::dynamic_pointer_cast<T>(object));
    return result;
}

// The handler is picked by the row's class (28 LonMark objects, 7 devices); any other class does
// nothing. LNS and runtime errors become AutomationError with the plug-in name; other exceptions
// pass through unchanged.
void DispatchCommand(const CommandTableRow &row, const QList<std::shared_ptr<lns::Object>> &objects)
{
    try {
        if (row.classId == 28)
            ProcessLonMarkObjectCommand(CastAll<lns::LonMarkObject>(objects), row);
        else if (row.classId == 7)
            ProcessDeviceCommand(CastAll<lns::AppDevice>(objects), row);
    } catch (const lns::LnsError &e) {
        throw AutomationError(e.number(), core::PlugInName(), e.description());
    } catch (const platform::VbError &e) {
        throw AutomationError(e.number(), core::PlugInName(), e.description());
    }
}

} // namespace

std::array<CommandTableRow, 20> &gCommandTable()
{
    return State().table;
}

QList<CommandQueueEntry> &gCommandQueue()
{
    return State().queue;
}

// Clears all 20 rows, then fills 0 to 18 with command 13. Row 0 is the device row (class 7, kind
// 3). Rows 1 to 18 are LonMark rows in three blocks of six. Example: i = 7 gives block (6)/6 = 1
// and index 6 % 6 = 0, so "BlindsController[0]"; i = 18 gives 17/6 = 2 and 17 % 6 = 5, so
// "BlindsActrSMI[5]".
void InitCommandTable()
{
    const QString blocks[] = { QStringLiteral("BlindsSwitch[%1]"),
        QStringLiteral("BlindsController[%1]"), QStringLiteral("BlindsActrSMI[%1]") };
    // Assigning {} value-initialises every row, so row 19 keeps default fields.
    gCommandTable() = {};
    for (int i = 0; i <= 18; ++i) {
        CommandTableRow &row = gCommandTable()[i];
        row.commandId = 13;
        row.componentName = QStringLiteral("VDK - Controller QTV52804");
        row.typeCaption = QStringLiteral("VDK - Controller");
        row.isDefault = 0;
        row.programId = QStringLiteral("9FFFB20C0A1B0401");
        row.xifBaseName = QStringLiteral("70315926");
        if (i == 0) {
            row.classId = 7;
            row.targetKind = 3;
        } else {
            row.classId = 28;
            row.targetKind = 4;
            row.lonMarkObjectName = blocks[(i - 1) / 6].arg((i - 1) % 6);
        }
    }
}

void ProcessQueuedCommands()
{
    // A batch released with nothing queued has nothing to do.
    if (gCommandQueue().isEmpty())
        return;

    Progress progress;
    // A copy, not a reference: the queue is shortened or reassigned below, which would leave a
    // reference dangling.
    const CommandQueueEntry first = gCommandQueue().first();
    if (first.commandId == 50) {
        progress.SetStatus(860);
        // A register command is done once: left at the head it would turn every later command
        // into another registration.
        gCommandQueue().removeFirst();
        // The flag is reset on both the normal and the failing path, and the exception is
        // rethrown, so registration never leaves it set.
        core::gRegistering() = true;
        try {
            RegisterPlugInWithLns();
        } catch (...) {
            core::gRegistering() = false;
            throw;
        }
        core::gRegistering() = false;
        return;
    }

    progress.SetStatus(861);
    const CommandTableRow *row = nullptr;
    bool known = false;
    // The search stops at the first row matching both command and class. known records that the
    // command exists for some class, which picks the error. Example: command 13 with class 7 finds
    // row 0; command 13 with class 5 gives 20004; command 99 gives 20003.
    for (int i = 0; i <= 18 && !row; ++i) {
        const CommandTableRow &candidate = gCommandTable()[i];
        if (candidate.commandId != first.commandId)
            continue;
        known = true;
        if (candidate.classId == first.objectClassId)
            row = &candidate;
    }
    // Closed here, so no progress window stays over the notices and errors that follow.
    progress.Close();
    if (!row) {
        // A rejected command leaves the queue, so that it does not decide every later one.
        gCommandQueue().removeFirst();
        if (known)
            throw AutomationError(20004, core::PlugInName(),
                QStringLiteral("Object type not supported for this command"));
        throw AutomationError(20003, core::PlugInName(), QStringLiteral("Command not supported"));
    }

    // Duplicates and entries of another class.
    QList<CommandQueueEntry> kept { first };
    QStringList refused; // from the first entry of another class on
    bool duplicate = false;
    for (qsizetype i = 1; i < gCommandQueue().size(); ++i) {
        const CommandQueueEntry &entry = gCommandQueue()[i];
        // Once one entry of another class is met, every later entry is refused too, even one of
        // the head's class. Example: classes 7, 7, 28, 7 keep the first two and refuse the last
        // two.
        if (!refused.isEmpty() || entry.objectClassId != first.objectClassId) {
            refused.append(entry.objectName);
            continue;
        }
        // A duplicate matches a kept entry in name, command and class; it is dropped and only
        // reported in the notice.
        const bool seen = std::any_of(kept.cbegin(), kept.cend(), [&](const CommandQueueEntry &k) {
            return k.objectName == entry.objectName && k.commandId == entry.commandId
                && k.objectClassId == entry.objectClassId;
        });
        if (seen)
            duplicate = true;
        else
            kept.append(entry);
    }
    // The queue is clean before the notices wait for the user: a command that arrives meanwhile
    // must not meet these entries again.
    gCommandQueue() = kept;
    const bool mixed = !refused.isEmpty();
    if (mixed)
        platformwidgets::MsgBox(
            core::GetResString(1207), platformwidgets::vbInformation, MessageTitle());
    if (duplicate)
        platformwidgets::MsgBox(
            core::GetResString(1233) + QLatin1Char(' ') + core::GetResString(1234),
            platformwidgets::vbInformation, MessageTitle());

    // Resolution. A name that resolves to nothing in the open system leaves the queue and is
    // reported after the others are opened, so it neither blocks later commands nor hides the
    // good ones.
    QList<std::shared_ptr<lns::Object>> objects;
    // Collected in ascending order and removed from the back afterwards, so each earlier index
    // still points at its entry. Example: missing {1, 3} removes 3 first, then 1.
    QList<qsizetype> missing;
    for (qsizetype i = 0; i < gCommandQueue().size(); ++i) {
        const CommandQueueEntry &entry = gCommandQueue()[i];
        // The split must come first: GetLnsObjectByPath reads the elements it leaves in session
        // state.
        SplitObjectPath(entry.objectName);
        const auto object = GetLnsObjectByPath(entry.objectClassId);
        if (!object) {
            missing.append(i);
            continue;
        }
        // Resolved objects of differing classes stop the whole run. It returns before the missing
        // entries leave the queue and before anything is dispatched, and ends the plug-in when the
        // tree is empty.
        if (!objects.isEmpty() && object->ClassId() != objects.last()->ClassId()) {
            platformwidgets::MsgBox(
                core::GetResString(1207), platformwidgets::vbCritical, MessageTitle());
            if (!TreeHasNodes())
                EndPlugIn();
            return;
        }
        objects.append(object);
    }
    // Refused, also for want of an open network: left in the queue, such an entry would decide
    // the mode of every later command or be opened behind the host's back.
    for (qsizetype k = missing.size() - 1; k >= 0; --k)
        gCommandQueue().removeAt(missing[k]);

    // A failing dispatch throws before the errors below. When entries were refused, 20004 is
    // thrown and 20005 for missing names is not; only one error reaches the host.
    if (!objects.isEmpty())
        DispatchCommand(*row, objects);
    // The host that sent them hears that they were refused, not that they were open already.
    if (mixed)
        throw AutomationError(20004, core::PlugInName(),
            QStringLiteral("Object type not supported for this command: the plug-in works on %1; "
                           "refused: %2")
                .arg(first.objectClassId == 7 ? QStringLiteral("devices")
                                              : QStringLiteral("LonMark objects"),
                    refused.join(QStringLiteral(", "))));
    if (!missing.isEmpty())
        throw AutomationError(20005, core::PlugInName(), core::GetResString(623));
}

void RegisterPlugInWithLns()
{
    // An empty hook is skipped.
    if (RegisterHook())
        RegisterHook()();
}

std::function<void()> SetRegisterPlugInWithLnsHook(std::function<void()> hook)
{
    // Returns the previous hook, so a caller can put it back.
    return std::exchange(RegisterHook(), std::move(hook));
}

// Only the rest is trimmed, not the head. Example: "a/ b/c" split at '/' returns "a" with rest
// "b/c". Without the separator, the whole text is returned unchanged.
QString SplitFirst(const QString &text, QChar separator, QString &rest)
{
    const qsizetype p = text.indexOf(separator);
    if (p < 0) {
        rest.clear();
        return text;
    }
    rest = text.mid(p + 1).trimmed();
    return text.left(p);
}

// Example: "Net/Sub/Dev" gives 3. "/Sub" gives 0, because the first part is empty. "a//b" gives 1,
// because the split stops at the empty second part.
qint16 SplitObjectPath(const QString &objectName)
{
    State().pathElements.clear();
    QString rest;
    QString part = SplitFirst(objectName, QLatin1Char('/'), rest);
    // The count stays within a 16-bit integer however long the name is.
    while (!part.isEmpty() && State().pathElements.size() < 32767) {
        State().pathElements.append(part);
        // A copy is needed: SplitFirst writes rest while it reads its text, so passing rest as
        // both would alias.
        const QString next = rest;
        part = SplitFirst(next, QLatin1Char('/'), rest);
    }
    return qint16(State().pathElements.size());
}

// An index outside 1 to count returns an empty string, which covers the n - 1 and n - 2 lookups of
// short paths. Example with bStripPrefix: "sub:Dev" gives "Dev", "Dev" stays "Dev", and "x:" stays
// "x:" because its rest is empty.
QString GetPathElement(int index, bool bStripPrefix)
{
    if (index < 1 || index > State().pathElements.size())
        return QString();
    const QString element = State().pathElements[index - 1];
    if (bStripPrefix) {
        QString rest;
        SplitFirst(element, QLatin1Char(':'), rest);
        if (!rest.isEmpty())
            return rest;
    }
    return element;
}

std::shared_ptr<lns::Object> GetLnsObjectByPath(qint16 objectClassId)
{
    // A device needs at least 2 elements and a LonMark object at least 3; fewer pass empty names
    // to Item.
    const int n = int(State().pathElements.size());
    try {
        if (!core::gSystem())
            return nullptr;
        if (objectClassId == 7) {
            const auto subsystem = core::gSystem()->Subsystems()->Item(GetPathElement(n - 1, true));
            return subsystem->AppDevices()->Item(GetPathElement(n, true));
        }
        if (objectClassId == 28) {
            const auto subsystem = core::gSystem()->Subsystems()->Item(GetPathElement(n - 2, true));
            const auto device = subsystem->AppDevices()->Item(GetPathElement(n - 1, true));
            return device->Interface()->lonmarkObjects()->Item(GetPathElement(n, true));
        }
    } catch (const std::exception &e) {
        // Any failed lookup, such as Item on an unknown name, is logged and ends in null, as does
        // a class other than 7 or 28.
        core::LogFallback("object of a command path", e);
    }
    return nullptr;
}

// Example: "3.7.2 build" gives major 3; the rest "7.2 build" is cut at the space to "7.2", then at
// the dot to "7", and padded to "70". "1.05" gives minor 5.
void ParseVersion(const QString &text, qint32 &major, qint32 &minor)
{
    const auto leadingNumber = [](const QString &digits) {
        qsizetype end = 0;
        // Only ASCII digits count, since isDigit also accepts other scripts. "12a" reads as 12. No
        // digits, or a number too large for toInt, gives 0.
        while (end < digits.size() && digits[end].isDigit() && digits[end].unicode() < 128)
            ++end;
        bool ok = false;
        const qint32 value = digits.left(end).toInt(&ok);
        return ok ? value : 0;
    };
    QString rest;
    const QString majorText = SplitFirst(text, QLatin1Char('.'), rest);
    QString ignored;
    QString minorText = SplitFirst(rest, QLatin1Char(' '), ignored);
    minorText = SplitFirst(minorText, QLatin1Char('.'), ignored);
    if (minorText.size() == 1)
        minorText += QLatin1Char('0');
    major = leadingNumber(majorText);
    minor = leadingNumber(minorText);
}

} // namespace shell
