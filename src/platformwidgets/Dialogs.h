#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace platformwidgets {

// Message box styles and results, as the runtime numbers them.
constexpr int vbOKOnly = 0;
constexpr int vbOKCancel = 1;
constexpr int vbAbortRetryIgnore = 2;
constexpr int vbYesNoCancel = 3;
constexpr int vbYesNo = 4;
constexpr int vbRetryCancel = 5;
constexpr int vbCritical = 16;
constexpr int vbQuestion = 32;
constexpr int vbExclamation = 48;
constexpr int vbInformation = 64;
constexpr int vbDefaultButton1 = 0;
constexpr int vbDefaultButton2 = 256;
constexpr int vbDefaultButton3 = 512;

constexpr int vbOK = 1;
constexpr int vbCancel = 2;
constexpr int vbAbort = 3;
constexpr int vbRetry = 4;
constexpr int vbIgnore = 5;
constexpr int vbYes = 6;
constexpr int vbNo = 7;

// An empty title shows the default title (see SetDefaultDialogTitle), else the application's
// name. Escape answers Cancel where the box has it.
// A box belongs to the active window, else to the visible main window, and is centred on it.
int MsgBox(const QString &prompt, int buttons = vbOKOnly, const QString &title = QString());
// Cancel gives "".
QString InputBox(const QString &prompt, const QString &title = {}, const QString &defaultText = {});

// The title of a message box or input box that names none. Returns the title it replaces.
QString SetDefaultDialogTitle(const QString &title);

// The texts of the file dialog's own boxes in the user's language: `folderMissing` ("%1" the
// folder) and `createFile` ("%1" the file's name). Returns the texts they replace.
struct FileDialogTexts
{
    QString folderMissing;
    QString createFile;
};
FileDialogTexts SetFileDialogTexts(FileDialogTexts texts);

// Makes `box` as wide as its title with the frame's buttons needs, as far as the screen allows:
// `line`, a widget as wide as the box inside its margins, carries that width.
void WidenForTitle(QDialog *box, QWidget *line);

// Every other modal window runs through here: QDialog::exec, with the notice of the dialogs below
// (the window's title, and the texts of the labels it shows as its prompt).
int ExecModal(QDialog &dialog);

// Told when a message box, an input box, a file dialog or a window of ExecModal opens (open true)
// and when it has closed, scripted ones too: the automation socket tells the host with it that the
// plug-in waits for the user.
using DialogNotifier = std::function<void(const QString &title, const QString &prompt, bool open)>;
// Returns the notifier it replaces.
DialogNotifier SetDialogNotifier(DialogNotifier notifier);

// Error number of a cancelled file dialog with CancelError set.
constexpr int cdlCancel = 32755;

// File dialog flags.
constexpr qint32 cdlOFNReadOnly = 0x1; // no read-only box here: kept for the callers' flag values
constexpr qint32 cdlOFNOverwritePrompt = 0x2;
constexpr qint32 cdlOFNHideReadOnly = 0x4;
constexpr qint32 cdlOFNNoChangeDir = 0x8; // the dialogs never change the current folder
constexpr qint32 cdlOFNPathMustExist = 0x800;
constexpr qint32 cdlOFNFileMustExist = 0x1000;
constexpr qint32 cdlOFNCreatePrompt = 0x2000;
constexpr qint32 cdlOFNLongNames = 0x200000;

// The common file dialog with the members the pages set and read.
class CommonDialog
{
public:
    QString Filter; // "Text (*.txt)|*.txt|All (*.*)|*.*"; patterns separated by ';'
    int FilterIndex = 0; // 1-based; 0 means the first filter. Set to the filter used.
    QString FileName; // proposed name in, chosen full path (with '/') out
    QString InitDir;
    QString DialogTitle;
    QString DefaultExt; // appended ("KDC" or ".KDC") when the chosen name has no extension
    qint32 Flags = 0;
    bool CancelError = false; // Cancel throws VbError(cdlCancel); else FileName stays as it was

    void ShowOpen();
    void ShowSave();

private:
    void Show(bool save);
};

// Test mode: no real dialog ever shows. Tests queue the dialogs they expect, in order, with their
// answers; every dialog shown is recorded. A dialog that does not match the next expectation
// reports a failure through the hook and gets the Cancel answer (Cancel, else No, else the first
// button; "" from an input box; Cancel from a file dialog) and the expectation stays queued.
enum class DialogKind { MessageBox, InputBox, OpenFile, SaveFile };

struct DialogRecord
{
    DialogKind kind;
    QString prompt; // message boxes and input boxes
    QString title; // as passed (empty: the application's name); file dialogs: DialogTitle
    int buttons = 0; // message box style; file dialogs: Flags
    QString text; // input box default text; file dialogs: the proposed FileName
    QString filter; // file dialogs
    QString initDir; // file dialogs
    QString defaultExt; // file dialogs
};

class DialogScript
{
public:
    using FailureHook = std::function<void(const QString &message)>;

    static void setEnabled(bool enabled);
    static bool isEnabled();
    // Returns the hook it replaces. Without a hook failures go to qWarning.
    static FailureHook setFailureHook(FailureHook hook);

    // `promptContains`, when given, must be part of the prompt. `whileShown` runs while the box
    // is up, before it is answered, as what the user or a host does meanwhile.
    static void expectMsgBox(
        int answer, const QString &promptContains = {}, std::function<void()> whileShown = {});
    static void expectInputBox(const QString &text, const QString &promptContains = {});
    // A relative path is taken in the dialog's InitDir, as if typed there. The dialog's flags and
    // default extension apply: a file that must exist but does not is a failure.
    static void expectOpenFile(const QString &path);
    static void expectSaveFile(const QString &path);
    static void expectOpenFileCancel();
    static void expectSaveFileCancel();

    static QList<DialogRecord> shown();
    static int pendingCount();
    // Messages for expected dialogs that never showed; clears the expectations and the records.
    static QStringList finish();
};

} // namespace platformwidgets
