#pragma once

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>

namespace lns {
class Object;
}

namespace shell {

// One supported command on one kind of target.
struct CommandTableRow
{
    qint32 commandId = 0;
    qint32 classId = 0;
    QString componentName; // name of the command in the LNS database
    QString typeCaption; // device type caption
    qint16 isDefault = 0;
    qint32 targetKind = 0; // 3 the device template, 4 a LonMark object of it
    QString programId;
    QString xifBaseName; // article number, base name of the device interface file
    QString lonMarkObjectName; // "" for the device row
};

// Positions 0 to 18 are filled by InitCommandTable; 19 stays empty and is never searched.
std::array<CommandTableRow, 20> &gCommandTable();
void InitCommandTable();

// A command as the host sent it.
struct CommandQueueEntry
{
    qint32 commandId = 0;
    qint16 objectClassId = 0;
    QString objectName;
};

// Every accepted command of the session, in order; a batch joins it when it is released. Entry 0
// fixes whether the plug-in works on devices (class 7) or LonMark objects.
QList<CommandQueueEntry> &gCommandQueue();

// Processes the whole queue: checks entry 0 against the command table, drops duplicates and
// entries of another class, resolves every name and opens the objects. Throws AutomationError
// 20003, 20004 (the rejected command leaves the queue; also, after the others are opened, for
// entries of another class than entry 0, naming them) and 20005 (the entries whose names
// resolve to nothing leave the queue; the others are still opened); LNS failures of opening
// the objects pass on as AutomationError with the LNS number and description.
void ProcessQueuedCommands();

// Command 50: adds the plug-in's commands to the LNS network database (by default
// RegisterPlugInInLnsDatabase; tests may install another).
void RegisterPlugInWithLns();
std::function<void()> SetRegisterPlugInWithLnsHook(std::function<void()> hook);

// Object names: "/"-separated elements, of which the last two (devices) or three (LonMark
// objects) name subsystem, device and object in the open system.

// Text before the first separator; rest gets the trimmed text after it ("" when not found).
QString SplitFirst(const QString &text, QChar separator, QString &rest);
// Splits the name into the element list read by GetPathElement and GetLnsObjectByPath; the
// split stops at the first empty element. Returns the count.
qint16 SplitObjectPath(const QString &objectName);
// 1-based element; with bStripPrefix a "prefix:" in front of a name is dropped.
QString GetPathElement(int index, bool bStripPrefix);
// The device (class 7) or LonMark object (class 28) the element list names in gSystem(); null
// when there is none. Never throws.
std::shared_ptr<lns::Object> GetLnsObjectByPath(qint16 objectClassId);
// "1.5" gives 1 and 50, "1.10" 1 and 10, "2" 2 and 0.
void ParseVersion(const QString &text, qint32 &major, qint32 &minor);

} // namespace shell
