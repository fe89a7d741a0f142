#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QPushButton;

namespace shell {

// Start-up of the process: language texts, the command-line switches of a start by hand and the
// recognition of the automation start.

// Unit of the controller timers; -1 until a controller page learns it.
qint16 &ControllerTimerUnit();

// The language the setting "Optionen"/"Language" holds (default "0"), the one a start takes; a
// text that is not a number 0 to 99 reads as 0.
qint16 StoredLanguage();
// gLanguage() = StoredLanguage().
void ReadLanguageSetting();
// The texts a session starts with: the language of the setting, its text table, gInvalidText()
// (text 992), gText12() and Qt's own texts in that language (InstallQtTranslation). Main begins
// with them.
void LoadStartTexts();
// Qt's own texts (the buttons of message boxes, the file dialogs) in the language of the loaded
// language file: Qt's translation of its base library for the file's language code, from
// `folder` (empty: Qt's translations folder), replacing the one installed before. False, with
// Qt's own English texts, when there is no application, no code or no such file.
bool InstallQtTranslation(const QString &folder = {});

// True when the arguments hold "-Embedding" or "/Embedding" (any case): the process was started
// to serve automation clients.
bool IsAutomationStart(const QStringList &arguments);
// The command line after the program name: arguments joined by blanks, trimmed, lower case.
QString NormalisedCommandLine(const QStringList &arguments);

enum class StartResult {
    Done, // a switch did its job: end the process with status 0
    Failed, // a switch or the start's texts failed (a registry that cannot be written, so that
            // "/regplugin" wrote no entry or one stays after "/deregplugin"; a language file that
            // is a named pipe), named in the log: end with a non-zero status
    Dialog, // the register dialog is shown: run the event loop
    Automation, // serve automation clients: run the event loop
};

// The entry: arguments are those after the program name.
StartResult Main(const QStringList &arguments);

// Removal of the plug-in from every LNS network (opening and closing the object server around
// it), run by "/deregplugin" after the registry's entry, also when there was none or the registry
// could not be written. Returns the hook it replaces.
std::function<void()> SetRemovePlugInFromAllNetworks(std::function<void()> hook);
// The removal dialog shown modally by the register dialog after deregistering, owned by it
// (by default dlgRemovePluginLnsDb). Returns the hook it replaces.
std::function<void(QWidget *owner)> SetRemovalDialog(std::function<void(QWidget *owner)> hook);

// The register dialog of a start by hand; shown without a modal loop. Closing it ends the
// plug-in (EndPlugIn).
class fRegisterPlugIn : public QDialog
{
    Q_OBJECT

public:
    explicit fRegisterPlugIn(QWidget *parent = nullptr);

    // Escape closes the dialog like its window button.
    void reject() override { close(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void bRegister_Click();
    void bDeregister_Click();

    QPushButton *m_bRegister;
    QPushButton *m_bDeregister;
    QPushButton *m_bExit;
};

} // namespace shell
