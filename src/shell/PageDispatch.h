#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class INvForm;
namespace lns {
class AppDevice;
class LonMarkObject;
} // namespace lns

// Every page entry the main window can open, named Class_Entry. The pages register themselves
// with RegisterPageEntry; the main window only knows these ids.
enum class PageId {
    formInfo_ShowDevice,
    formInfo_ShowNode,
    formInfo_ShowSensor,
    formInfo_ShowSensorEnabled,
    formInfo_ShowController,
    formInfo_ShowControllerEnabled,
    formInfo_ShowActor,
    formInfo_ShowActorEnabled,
    formContactSet_ShowForm,
    formLNF1_ShowForm,
    formVersion_ShowVersion,
    formTime_ShowUhrzeit,
    formBSensorInOut_ShowSensorInOut,
    formSteps_ShowForm,
    formSensorTastenfunktion_ShowForm,
    formControllerInOut_ShowControllerInOut,
    formJVD_ShowForm,
    formFacadeDir_ShowForm,
    formConfigLoad_ShowForm,
    formActrInOut_ShowActrInOut,
    formActrBlindConfig_ShowForm,
    formActrTiming_ShowForm,
    formActrSMI_ShowForm,
    formControllerInState_ShowForm,
    formControllerTransitState_ShowForm,
    formControllerOutState_ShowForm,
    formControllerRecHb_ShowForm,
    // The menus' tools: fSearchMotors shown modally; fWendeAssi.startTurnAssi(-1, no object).
    fSearchMotors_Show,
    fWendeAssi_startTurnAssi,
};

// The name of an entry as "Class.Entry", for messages and tests.
QString PageName(PageId page);

// The arguments of a page entry. An entry reads what its signature has and may change the
// permissions (they are passed by reference).
struct PageArgs
{
    std::shared_ptr<lns::LonMarkObject> obj;
    bool bWrite = false;
    bool bRead = false;
    qint16 Number = 0; // table number 1-4, the first block's item number (2 or 8), or -1 (tool)
    qint16 Offset = 0; // formSteps' NV offset (4)
    qint16 Element = 0; // input or state element number of a controller type page
    QString Identity; // the controller type record's Identity
    bool Flag = false; // formControllerInOut's fourth argument
};
using PageEntry = std::function<void(PageArgs &args)>;

// The one registration point: a later registration replaces the earlier; an empty entry removes.
// Returns the entry it replaces (empty when there was none).
PageEntry RegisterPageEntry(PageId page, PageEntry entry);
bool IsPageRegistered(PageId page);
// Calls the registered entry; false (nothing called) when none is registered.
bool CallPageEntry(PageId page, PageArgs &args);

// What a node key asks to open, before the objects and the type records are looked up.
struct PageRequest
{
    PageId page;
    bool deviceFirstActuator = false; // obj is item 15 of the owning device's LonMark objects
    qint16 Number = 0;
    qint16 Offset = 0;
    qint16 Element = 0;
    int typeRecord = -1; // index into gTypeRecords() whose Identity is handed over; -1 none
    bool Flag = false;

    bool operator==(const PageRequest &) const = default;
};

// Decodes a tree node key into the page entries it opens, in call order (empty: nothing opens).
// A key that cannot be decoded (too short, element digits that are no number) opens nothing.
QList<PageRequest> DecodeNodeKey(const QString &key);

// What the main window needs of the object tree and the configuration files; the tree window
// and the configuration-file class fill it in. Unset members act as "nothing there".
struct TreeLink
{
    std::function<QString()> SelectedNodeKey; // "" when no node is selected
    std::function<std::shared_ptr<lns::LonMarkObject>()> SelectedLonMarkObject;
    // Shows the tree window inside the main window (creating it on first use).
    std::function<void()> ShowTreeWindow;
    // Removes every destination-list column whose header is none of the given texts.
    std::function<void(const QStringList &keep)> KeepDestinationColumns;
    std::function<void()> SaveColumnWidths;
    std::function<bool(QList<std::shared_ptr<lns::AppDevice>> &devices)> GetSelectedDevices;
    std::function<bool(QList<std::shared_ptr<lns::LonMarkObject>> &objects)> GetSelectedObjects;
    // A left press on the tree at x, y (twips): selects the node there and opens its page.
    std::function<void(float x, float y)> PressTree;
};
TreeLink &Tree();
TreeLink SetTreeLink(TreeLink link); // returns the link it replaces

// CImpExpConfig's three commands, one fresh instance per call; the class installs them.
struct ConfigFileLink
{
    std::function<void(const QList<std::shared_ptr<lns::AppDevice>> &oDvcs)>
        ExportDeviceConfigToFile;
    std::function<void(
        INvForm *oCurrentForm, const QList<std::shared_ptr<lns::LonMarkObject>> &lmObjects)>
        ExportDisplayedDataToFile;
    std::function<void(const std::shared_ptr<lns::LonMarkObject> &oSelectedLmObj)>
        ImportDeviceConfigFromFile;
};
ConfigFileLink &ConfigFiles();
ConfigFileLink SetConfigFileLink(ConfigFileLink link);
