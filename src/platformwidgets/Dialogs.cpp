/*
 * Shows message boxes, input boxes and open/save file dialogs in the VB manner. When scripting is
 * on, it instead answers them from a queue of expectations, so tests run without windows. Every
 * entry point first builds a Notice, which holds a UserLoop and tells the optional notifier that a
 * dialog is up. Scripted calls go through Take, which records each dialog and reports any mismatch
 * through the failure hook or a warning. Real calls pick a parent window and translate VB button
 * and icon codes to Qt, and the clicked button back.
 */
#include "platformwidgets/Dialogs.h"

#include "platform/Timing.h"
#include "platform/VbError.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTextDocumentFragment>

namespace platformwidgets {

namespace {

// One scripted answer: `answer` serves message boxes, `text` serves input and file dialogs, and
// `promptContains` narrows which prompt it fits.
struct Expectation
{
    DialogKind kind;
    int answer = 0;
    QString text; // input box text or file path; empty path: Cancel
    QString promptContains;
    std::function<void()> whileShown;
};

// The queue is consumed front first; `shown` keeps every dialog met, matched or not, until finish
// clears it.
struct ScriptState
{
    bool enabled = false;
    DialogScript::FailureHook hook;
    QList<Expectation> queue;
    QList<DialogRecord> shown;
};

ScriptState &Script()
{
    // A function-local static is built on first use, so scripting works before and without any
    // other setup.
    static ScriptState state;
    return state;
}

QString KindName(DialogKind kind)
{
    switch (kind) {
    case DialogKind::MessageBox:
        return QStringLiteral("message box");
    case DialogKind::InputBox:
        return QStringLiteral("input box");
    case DialogKind::OpenFile:
        return QStringLiteral("open-file dialog");
    case DialogKind::SaveFile:
        return QStringLiteral("save-file dialog");
    }
    return {};
}

void Fail(const QString &message)
{
    // Without a hook, a mismatch only warns and the caller goes on with its cancel answer.
    if (Script().hook)
        Script().hook(message);
    else
        qWarning("%s", qPrintable(message));
}

// Records the dialog and hands out the matching expectation, or reports why there is none.
std::optional<Expectation> Take(const DialogRecord &record)
{
    ScriptState &s = Script();
    s.shown.append(record);
    // Names the dialog by its prompt, or by its title when it has none, as file dialogs do.
    const QString shown
        = QStringLiteral("%1 \"%2\"")
              .arg(KindName(record.kind), record.prompt.isEmpty() ? record.title : record.prompt);
    // A mismatch leaves the queue untouched, so the expectation stays for a later dialog and
    // finish still reports it.
    if (s.queue.isEmpty()) {
        Fail(QStringLiteral("Unexpected %1").arg(shown));
        return std::nullopt;
    }
    const Expectation &next = s.queue.first();
    if (next.kind != record.kind) {
        Fail(QStringLiteral("Expected a %1, got the %2").arg(KindName(next.kind), shown));
        return std::nullopt;
    }
    // An empty promptContains matches every prompt, because every string contains the empty
    // string.
    if (!record.prompt.contains(next.promptContains)) {
        Fail(QStringLiteral("Expected a %1 containing \"%2\", got the %3")
                 .arg(KindName(next.kind), next.promptContains, shown));
        return std::nullopt;
    }
    Expectation taken = s.queue.takeFirst();
    // whileShown runs while the caller's Notice still lives, so it sees the dialog as open and any
    // UserLoop as running.
    if (taken.whileShown)
        taken.whileShown();
    return taken;
}

QList<int> Buttons(int style)
{
    // The low three bits choose the button set; any value without a case, including 0, gives OK
    // alone.
    switch (style & 7) {
    case vbOKCancel:
        return { vbOK, vbCancel };
    case vbAbortRetryIgnore:
        return { vbAbort, vbRetry, vbIgnore };
    case vbYesNoCancel:
        return { vbYes, vbNo, vbCancel };
    case vbYesNo:
        return { vbYes, vbNo };
    case vbRetryCancel:
        return { vbRetry, vbCancel };
    default:
        return { vbOK };
    }
}

// Cancel first, then No, else the first button: vbYesNo gives vbNo, and vbAbortRetryIgnore gives
// vbAbort.
int CancelAnswer(int style)
{
    const QList<int> buttons = Buttons(style);
    if (buttons.contains(vbCancel))
        return vbCancel;
    if (buttons.contains(vbNo))
        return vbNo;
    return buttons.first();
}

QMessageBox::StandardButton ToQt(int answer)
{
    switch (answer) {
    case vbCancel:
        return QMessageBox::Cancel;
    case vbAbort:
        return QMessageBox::Abort;
    case vbRetry:
        return QMessageBox::Retry;
    case vbIgnore:
        return QMessageBox::Ignore;
    case vbYes:
        return QMessageBox::Yes;
    case vbNo:
        return QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

QString &DefaultTitle()
{
    static QString title;
    return title;
}

QString WindowTitle(const QString &title)
{
    if (!title.isEmpty())
        return title;
    // An explicit title wins, then the default set through SetDefaultDialogTitle, then the
    // application's display name.
    return DefaultTitle().isEmpty() ? QGuiApplication::applicationDisplayName() : DefaultTitle();
}

// The width a box needs to show its title whole: the title in a bold title font, and room for
// the frame's icon and buttons, which the window manager draws beside it.
int TitleWidth(const QString &title)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics fm(font);
    // Eight line heights leave room for the frame's icon and buttons beside the title text.
    return fm.horizontalAdvance(title) + 8 * fm.height();
}

FileDialogTexts &Texts()
{
    // The %1 in each text is filled in by Show with a folder path or a file name.
    static FileDialogTexts texts { QStringLiteral("The folder \"%1\" does not exist."),
        QStringLiteral("\"%1\" does not exist. Create the file?") };
    return texts;
}

bool HaveWidgets(const QString &prompt)
{
    // Under a QCoreApplication or QGuiApplication no widget can be shown; callers then return
    // their cancel answer.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    qWarning("No window system for the dialog \"%s\"", qPrintable(prompt));
    return false;
}

// Keeps Escape from answering a box whose every button acts.
class EscapeBlocker : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Returning true swallows only Escape key presses; every other event reaches the box.
        return event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    }
};

// "Desc (*.a;*.b)|*.a;*.b|..." as Qt name filters. Patterns match without regard to case and
// "*.*" matches every name, as on Windows.
QStringList NameFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    // Parts come in pairs, description then patterns; an unpaired last part is ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (QString p : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
            p = p.trimmed();
            if (p == u"*.*") {
                patterns.append(QStringLiteral("*"));
                continue;
            }
            QString caseless;
            for (QChar c : p)
                caseless += c.isLetter() ? QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper())
                                         : QString(c);
            patterns.append(caseless);
        }
        // "Text (*.txt)|*.txt" gives "Text (*.txt) (*.[tT][xX][tT])".
        result.append(parts.at(i) + QLatin1String(" (") + patterns.join(u' ') + u')');
    }
    return result;
}

DialogNotifier &Notifier()
{
    static DialogNotifier notifier;
    return notifier;
}

// Tells the notifier that a dialog is up for the life of the object; host commands wait as long.
class Notice
{
public:
    Notice(const QString &title, const QString &prompt)
        : m_title(WindowTitle(title))
        , m_prompt(prompt)
    {
        // A copy is called, so the notifier may replace itself through SetDialogNotifier without
        // destroying the function that is running.
        if (const DialogNotifier notifier = Notifier())
            notifier(m_title, m_prompt, true);
    }
    ~Notice()
    {
        if (const DialogNotifier notifier = Notifier())
            notifier(m_title, m_prompt, false);
    }

private:
    // Declared first, so the loop is counted before the opening notice and ends after the closing
    // one, when end hooks may run.
    platform::UserLoop m_waiting;
    QString m_title;
    QString m_prompt;
};

// Over the active window; when another program is active (the host started the call), over the
// visible main window rather than wherever the window system puts a box without owner.
QWidget *DialogParent()
{
    // An active window of this application comes first; otherwise the first visible main window,
    // else no parent at all.
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && qobject_cast<QMainWindow *>(w))
            return w;
    }
    return nullptr;
}

// A message box over `parent`, as wide as its title needs.
int ShowMsgBox(QWidget *parent, const QString &prompt, int buttons, const QString &title)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Bits 0x70 choose the icon; an unlisted value leaves none.
    switch (buttons & 0x70) {
    case vbCritical:
        icon = QMessageBox::Critical;
        break;
    case vbQuestion:
        icon = QMessageBox::Question;
        break;
    case vbExclamation:
        icon = QMessageBox::Warning;
        break;
    case vbInformation:
        icon = QMessageBox::Information;
        break;
    }
    QMessageBox box(icon, WindowTitle(title), prompt, QMessageBox::NoButton, parent);
    const QList<int> answers = Buttons(buttons);
    for (int answer : answers)
        box.addButton(ToQt(answer));
    // Bits 8 and 9 give the default button's index, clamped to the last button: index 2 in an
    // OK-only box becomes 0.
    const int defaultIndex = std::min<int>((buttons >> 8) & 3, answers.size() - 1);
    box.setDefaultButton(ToQt(answers.at(defaultIndex)));
    WidenForTitle(&box, box.findChild<QDialogButtonBox *>());
    // Escape gives the answer that commits to nothing: Cancel, else No (a question asked with
    // Yes and No only), else the only button. Abort, Retry and Ignore all act, so there it does
    // nothing.
    EscapeBlocker blocker;
    // Sets with Cancel, No or a single button get an escape button; the others get the filter that
    // swallows Escape.
    if (answers.contains(vbCancel) || answers.contains(vbNo) || answers.size() == 1)
        box.setEscapeButton(ToQt(CancelAnswer(buttons)));
    else
        box.installEventFilter(&blocker);
    box.exec();
    // A click that matches none of the offered answers falls through to the cancel answer below.
    const auto clicked = box.standardButton(box.clickedButton());
    for (int answer : answers) {
        if (ToQt(answer) == clicked)
            return answer;
    }
    return CancelAnswer(buttons);
}

} // namespace

void WidenForTitle(QDialog *box, QWidget *line)
{
    // With no line to widen, the box keeps its natural width.
    if (!line)
        return;
    const QStyle *style = box->style();
    const int margins = style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, box)
        + style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, box);
    int width = TitleWidth(box->windowTitle());
    // The width is capped at three quarters of the screen's available width.
    if (const QScreen *screen = box->screen()) // a title longer than the screen stays cut
        width = std::min(width, screen->availableGeometry().width() * 3 / 4);
    // The line sits inside the layout margins, so the margins are taken off the title's width.
    line->setMinimumWidth(width - margins);
}

QString SetDefaultDialogTitle(const QString &title)
{
    return std::exchange(DefaultTitle(), title);
}

FileDialogTexts SetFileDialogTexts(FileDialogTexts texts)
{
    return std::exchange(Texts(), std::move(texts));
}

DialogNotifier SetDialogNotifier(DialogNotifier notifier)
{
    return std::exchange(Notifier(), std::move(notifier));
}

int MsgBox(const QString &prompt, int buttons, const QString &title)
{
    const Notice notice(title, prompt);
    if (Script().enabled) {
        const auto e = Take({ DialogKind::MessageBox, prompt, title, buttons, {}, {}, {}, {} });
        // On a mismatch the code under test gets the cancel answer and carries on.
        if (!e)
            return CancelAnswer(buttons);
        // An answer the box could not give is rejected, so vbYes is refused for an OK-only box.
        if (!Buttons(buttons).contains(e->answer)) {
            Fail(QStringLiteral("Scripted answer %1 is not a button of the message box \"%2\"")
                     .arg(e->answer)
                     .arg(prompt));
            return CancelAnswer(buttons);
        }
        return e->answer;
    }
    if (!HaveWidgets(prompt))
        return CancelAnswer(buttons);
    return ShowMsgBox(DialogParent(), prompt, buttons, title);
}

QString InputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    const Notice notice(title, prompt);
    if (Script().enabled) {
        const auto e = Take({ DialogKind::InputBox, prompt, title, 0, defaultText, {}, {}, {} });
        // A null string stands for Cancel, as it does when the real dialog is rejected.
        return e ? e->text : QString();
    }
    if (!HaveWidgets(prompt))
        return QString();
    QInputDialog dialog(DialogParent());
    dialog.setWindowTitle(WindowTitle(title));
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    WidenForTitle(&dialog, dialog.findChild<QLabel *>()); // the layout comes when it shows
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

namespace {

// What a window says, as the host's waiting line tells it: the texts of the labels it shows, in
// their order, kept short; the window's title when it has none.
QString WindowText(const QDialog &dialog)
{
    QStringList texts;
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        QString text = label->text();
        // Rich text is reduced to plain text; labels set to PlainText are taken literally.
        if (label->textFormat() != Qt::PlainText && Qt::mightBeRichText(text))
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        text = text.simplified();
        // Empty labels and labels hidden within the dialog add nothing.
        if (!text.isEmpty() && label->isVisibleTo(&dialog))
            texts.append(text);
    }
    constexpr qsizetype kMost = 200;
    const QString said = texts.join(u' ');
    if (said.isEmpty())
        return dialog.windowTitle();
    // Longer text is cut to 199 characters plus an ellipsis, 200 in all.
    return said.size() <= kMost ? said : said.left(kMost - 1) + QChar(0x2026);
}

} // namespace

int ExecModal(QDialog &dialog)
{
    // The notice lives across exec, so host commands wait for the whole modal run.
    const Notice notice(dialog.windowTitle(), WindowText(dialog));
    return dialog.exec();
}

void CommonDialog::ShowOpen()
{
    Show(false);
}

void CommonDialog::ShowSave()
{
    Show(true);
}

void CommonDialog::Show(bool save)
{
    // ".txt" and "txt" both give the suffix "txt".
    const QString suffix = DefaultExt.startsWith(u'.') ? DefaultExt.mid(1) : DefaultExt;
    // An empty InitDir means the current directory.
    const QDir initDir(InitDir.isEmpty() ? QDir::currentPath() : InitDir);
    const QStringList filters = NameFilters(Filter);
    QString chosen;
    // An empty title makes the notice fall back to the default or application title.
    const Notice notice(QString(), DialogTitle);

    if (Script().enabled) {
        const DialogKind kind = save ? DialogKind::SaveFile : DialogKind::OpenFile;
        const auto e
            = Take({ kind, {}, DialogTitle, Flags, FileName, Filter, InitDir, DefaultExt });
        if (e && !e->text.isEmpty()) {
            // Scripted relative paths resolve against the initial directory, and cleanPath folds
            // "." and "..".
            chosen = QDir::cleanPath(initDir.absoluteFilePath(e->text));
            // With DefaultExt "txt", "notes" becomes "notes.txt", while "notes.md" keeps its own
            // suffix.
            if (!suffix.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
                chosen += u'.' + suffix;
            const QFileInfo info(chosen);
            // File-must-exist applies to open dialogs only; path-must-exist also applies to save.
            const bool mustExist = !save && (Flags & cdlOFNFileMustExist);
            if ((mustExist && !info.isFile())
                || ((Flags & cdlOFNPathMustExist) && !info.absoluteDir().exists())) {
                Fail(QStringLiteral("The %1 \"%2\" cannot accept \"%3\": it does not exist")
                         .arg(KindName(kind), DialogTitle, chosen));
                // The cleared choice then counts as Cancel below.
                chosen.clear();
            }
        }
    } else if (HaveWidgets(DialogTitle)) {
        QFileDialog dialog(QApplication::activeWindow(), DialogTitle, initDir.absolutePath());
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // ExistingFile makes Qt itself refuse a file that is not there.
        dialog.setFileMode(!save && (Flags & cdlOFNFileMustExist) ? QFileDialog::ExistingFile
                                                                  : QFileDialog::AnyFile);
        // Without the overwrite-prompt flag, Qt asks no question before an existing file is
        // chosen.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !(Flags & cdlOFNOverwritePrompt));
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilters(filters);
        if (!filters.isEmpty())
            dialog.selectNameFilter(filters.value(std::max(FilterIndex, 1) - 1, filters.first()));
        dialog.setDefaultSuffix(suffix);
        if (!FileName.isEmpty())
            dialog.selectFile(FileName);
        // The loop shows the same dialog again after a refused choice and ends on Cancel or on an
        // accepted one.
        while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            const QFileInfo info(dialog.selectedFiles().first());
            if ((Flags & cdlOFNPathMustExist) && !info.absoluteDir().exists()) {
                ShowMsgBox(&dialog,
                    Texts().folderMissing.arg(QDir::toNativeSeparators(info.absolutePath())),
                    vbOKOnly | vbExclamation, DialogTitle);
                continue;
            }
            // Only a Yes to the create question accepts a save to a file that does not yet exist.
            if (save && (Flags & cdlOFNCreatePrompt) && !info.exists()
                && ShowMsgBox(&dialog, Texts().createFile.arg(info.fileName()),
                       vbYesNo | vbQuestion, DialogTitle)
                    != vbYes) {
                continue;
            }
            chosen = info.absoluteFilePath();
            // With the details hidden, Qt names the chosen filter by its description.
            const QString used = dialog.selectedNameFilter();
            const QStringList parts = Filter.split(u'|');
            for (qsizetype i = 0; i < filters.size(); ++i) {
                // Both the full filter and its bare description are compared; every pair has a
                // description part, since filters come from pairs.
                if (filters.at(i) == used || parts.at(2 * i).trimmed() == used)
                    FilterIndex = int(i) + 1;
            }
            break;
        }
    }

    // On Cancel, FileName keeps its old value; with CancelError set, the error number is
    // cdlCancel.
    if (chosen.isEmpty()) {
        if (CancelError)
            throw platform::VbError(cdlCancel, QStringLiteral("Cancel was selected."));
        return;
    }
    FileName = chosen;
}

void DialogScript::setEnabled(bool enabled)
{
    Script().enabled = enabled;
}

bool DialogScript::isEnabled()
{
    return Script().enabled;
}

DialogScript::FailureHook DialogScript::setFailureHook(FailureHook hook)
{
    // The swap hands back the hook it replaces.
    std::swap(hook, Script().hook);
    return hook;
}

void DialogScript::expectMsgBox(
    int answer, const QString &promptContains, std::function<void()> whileShown)
{
    // Only message boxes take a whileShown callback.
    Script().queue.append(
        { DialogKind::MessageBox, answer, {}, promptContains, std::move(whileShown) });
}

void DialogScript::expectInputBox(const QString &text, const QString &promptContains)
{
    Script().queue.append({ DialogKind::InputBox, 0, text, promptContains, {} });
}

void DialogScript::expectOpenFile(const QString &path)
{
    Script().queue.append({ DialogKind::OpenFile, 0, path, {}, {} });
}

void DialogScript::expectSaveFile(const QString &path)
{
    Script().queue.append({ DialogKind::SaveFile, 0, path, {}, {} });
}

void DialogScript::expectOpenFileCancel()
{
    // An empty path is the scripted form of Cancel.
    expectOpenFile(QString());
}

void DialogScript::expectSaveFileCancel()
{
    expectSaveFile(QString());
}

QList<DialogRecord> DialogScript::shown()
{
    // Returns a copy, unaffected by later dialogs.
    return Script().shown;
}

int DialogScript::pendingCount()
{
    return int(Script().queue.size());
}

QStringList DialogScript::finish()
{
    QStringList messages;
    // Each expectation still queued becomes one message, naming its kind and prompt text.
    for (const Expectation &e : std::as_const(Script().queue)) {
        QString what = KindName(e.kind);
        if (!e.promptContains.isEmpty())
            what += QStringLiteral(" containing \"%1\"").arg(e.promptContains);
        messages.append(QStringLiteral("Expected %1 never showed").arg(what));
    }
    // Both lists are emptied, so the next test starts clean even when messages were returned.
    Script().queue.clear();
    Script().shown.clear();
    return messages;
}

} // namespace platformwidgets
