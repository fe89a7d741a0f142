#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

namespace lns {
class ComponentAppCollection;
class DeviceTemplate;
class System;
} // namespace lns

class QLabel;
class QListWidget;
class QPushButton;

namespace shell {

// The plug-in's commands in LNS network databases: registration (host command 50) and removal.

// Adds or updates the plug-in's component applications for every row of gCommandTable() in the
// database of gSystem(), creating and importing the device template when it is missing. The
// changes are one transaction: a failed row is left out (status text 862; the failures are shown
// at the end), and a network closed half way keeps nothing. Throws LnsError when gSystem() is not
// open or its changes could not be saved.
void RegisterPlugInInLnsDatabase();
// Asks for the device interface files of command table row `row` until they are found and
// imported into `deviceTemplate`; false when the user cancels.
bool RequestXifImport(qint16 row, const std::shared_ptr<lns::DeviceTemplate> &deviceTemplate);
// The first .xif file (any case) in `folder`, then in its subfolders, whose program ID is
// `programId`; "" when there is none. Folders whose names start with "." are skipped, and so is
// an entry that is no regular file (a named pipe or a link to one is not waited on). Links are
// followed, but each folder is searched once: one reached again (a link back to a parent) is
// passed over.
QString FindXifFile(const QString &folder, const QString &programId);
bool IsDirectory(const QString &path);
// The program ID of a device interface file: 16 upper-case hex digits, or for a text program ID
// its 8 characters and 8 blanks; "" for a path that does not end in ".XIF", an unreadable file,
// one that is no regular file (a named pipe, also behind a link: never waited on) or a malformed
// program ID line.
QString ReadXifProgramId(const QString &path);
QString GetCommandIdName(qint32 commandId);
QString GetClassIdName(qint32 classId);

// Removal: every entry whose ProgID is the plug-in's is deleted; entries of other applications
// stay whatever their names. Each network is cleaned in one transaction.

// Cleans every network of gObjectServer (which must be open); returns one text per network that
// could not be cleaned ("<network>: <description>").
QStringList RemovePlugInFromAllNetworks();
// Throws LnsError when the network cannot be opened or cleaned; then it is unchanged. A network
// that this opened is closed again.
void RemovePlugInFromNetwork(const QString &networkName);
void RemoveFromDeviceTemplates(const lns::System &system);
void RemoveComponentAppsFromTemplate(const lns::DeviceTemplate &deviceTemplate);
void RemoveOwnComponentApps(lns::ComponentAppCollection &list);
// names: index 0 unused, the network names from 1 on in the server's order.
bool GetNetworkNames(QStringList &names);

// What "/deregplugin" runs: opens the object server of the main window, cleans every network,
// closes the server and reports the networks that failed on stderr.
void RemovePlugInFromAllNetworksOfServer();

// Lets the user choose the networks to clean. Opens the object server while it is loaded.
class dlgRemovePluginLnsDb : public QDialog
{
    Q_OBJECT

public:
    explicit dlgRemovePluginLnsDb(QWidget *parent = nullptr);
    ~dlgRemovePluginLnsDb() override;

private:
    void btnRemove_Click();

    QListWidget *m_listNetworks;
    QPushButton *m_btnRemove;
    QPushButton *m_btnOk;
    QLabel *m_label1;
    bool m_openedServer = false;
};

} // namespace shell
