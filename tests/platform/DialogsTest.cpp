/*
 * Tests the dialog layer in two modes: scripted and real. In scripted mode, DialogScript holds a
 * queue of expected dialogs with their answers. MsgBox, InputBox and CommonDialog take those
 * answers in order, and the script records every dialog shown. A dialog that does not match, or
 * that nothing expects, becomes a failure that DialogFailureCapture collects, and the dialog gets
 * its cancel answer. The FileDialog fixture checks how a scripted name is resolved against InitDir
 * and DefaultExt, and when CancelError and the must-exist flags raise VbError. RealDialog turns
 * scripting off and drives the real modal dialogs with keys sent from a zero-delay timer.
 */
#include "platformwidgets/Dialogs.h"

#include "platform/VbError.h"
#include "support/TestDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;
using namespace platformwidgets;

TEST(DialogScript, AnswersExpectedDialogsInOrderAndRecordsThem)
{
    // The second argument is text the prompt must contain for this expectation to match: "Wollen
    // Sie das Sichern beenden?" contains "beenden".
    DialogScript::expectMsgBox(vbNo, "beenden");
    DialogScript::expectInputBox("Office");
    DialogScript::expectMsgBox(vbOK);

    // The record keeps the style exactly as passed, so buttons holds the sum vbYesNo + vbQuestion
    // and not a split form.
    EXPECT_EQ(MsgBox("Wollen Sie das Sichern beenden?", vbYesNo + vbQuestion, "Title"), vbNo);
    EXPECT_EQ(InputBox("Name?", "", "default"), "Office");
    // No title is given here, and the record below shows an empty QString rather than a
    // substituted caption.
    EXPECT_EQ(MsgBox("Done", vbCritical), vbOK);
    // All three expectations were consumed in order, so none are left.
    EXPECT_EQ(DialogScript::pendingCount(), 0);

    const QList<DialogRecord> shown = DialogScript::shown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].kind, DialogKind::MessageBox);
    EXPECT_EQ(shown[0].prompt, "Wollen Sie das Sichern beenden?");
    EXPECT_EQ(shown[0].title, "Title");
    EXPECT_EQ(shown[0].buttons, vbYesNo + vbQuestion);
    EXPECT_EQ(shown[1].kind, DialogKind::InputBox);
    EXPECT_EQ(shown[1].text, "default");
    EXPECT_EQ(shown[2].title, QString());
    EXPECT_EQ(shown[2].buttons, vbCritical);
}

TEST(DialogScript, UnexpectedMessageBoxesFailAndGetTheCancelAnswer)
{
    // Each style is paired with the answer an unscripted box gets. That answer is Cancel where the
    // box has it, otherwise OK, Abort or No. A default-button flag does not change it, as the
    // vbDefaultButton2 case shows.
    const struct
    {
        int style;
        int answer;
    } cases[] = {
        { vbOKOnly, vbOK },
        { vbOKCancel + vbDefaultButton1, vbCancel },
        { vbAbortRetryIgnore, vbAbort },
        { vbYesNoCancel + vbDefaultButton2, vbCancel },
        { vbYesNo + vbExclamation, vbNo },
        { vbRetryCancel, vbCancel },
    };
    // From here on, failures are gathered in the capture so the loop can check each message.
    DialogFailureCapture capture;
    for (const auto &c : cases) {
        const QString prompt = QStringLiteral("prompt %1").arg(c.style);
        EXPECT_EQ(MsgBox(prompt, c.style), c.answer) << c.style;
        // Every unexpected box adds a failure, and that failure names the box's prompt.
        ASSERT_FALSE(capture.failures().isEmpty());
        EXPECT_TRUE(capture.failures().last().contains(prompt)) << c.style;
    }
    EXPECT_EQ(capture.failures().size(), std::size(cases));
    // Unexpected boxes are still recorded as shown, one per case.
    EXPECT_EQ(DialogScript::shown().size(), std::size(cases));
}

TEST(DialogScript, AMismatchFailsAndKeepsTheExpectation)
{
    DialogFailureCapture capture;

    DialogScript::expectMsgBox(vbYes, "delete");
    // "Reset the device?" lacks "delete", so this is a failure and the box answers Cancel. The
    // expectation stays at the head of the queue.
    EXPECT_EQ(MsgBox("Reset the device?", vbYesNoCancel), vbCancel);
    // An input box met while a message box is expected also fails. It returns an empty string, and
    // its failure message says "input box".
    EXPECT_EQ(InputBox("Name?"), QString());
    EXPECT_EQ(DialogScript::pendingCount(), 1);
    // The kept expectation now matches a prompt containing "delete" and gives its scripted vbYes.
    EXPECT_EQ(MsgBox("Really delete?", vbYesNo), vbYes);
    ASSERT_EQ(capture.failures().size(), 2);
    EXPECT_TRUE(capture.failures()[0].contains("Reset the device?"));
    EXPECT_TRUE(capture.failures()[1].contains("input box"));

    // An answer the box does not offer is a mistake of the test.
    DialogScript::expectMsgBox(vbYes);
    // vbYes is not a button of an OK-only box, so a third failure is recorded and the box answers
    // vbOK instead.
    EXPECT_EQ(MsgBox("Saved.", vbOKOnly), vbOK);
    ASSERT_EQ(capture.failures().size(), 3);
    EXPECT_TRUE(capture.failures()[2].contains("Saved."));
}

TEST(DialogScript, FinishReportsExpectedDialogsThatNeverShowedAndClears)
{
    DialogFailureCapture capture;
    DialogScript::expectMsgBox(vbOK, "never");
    DialogScript::expectSaveFileCancel();
    MsgBox("x"); // does not match the first expectation
    EXPECT_EQ(capture.failures().size(), 1);
    // finish returns one message per expectation still queued, in queue order. It then empties
    // both the queue and the list of shown dialogs, as the checks below confirm.
    const QStringList unmet = DialogScript::finish();
    ASSERT_EQ(unmet.size(), 2);
    EXPECT_TRUE(unmet[0].contains("never"));
    EXPECT_TRUE(unmet[1].contains("save-file dialog"));
    EXPECT_EQ(DialogScript::pendingCount(), 0);
    EXPECT_TRUE(DialogScript::shown().isEmpty());
}

namespace {

class FileDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dialog.DialogTitle = "Gerätekonfiguration sichern [Office]";
        m_dialog.Filter = "Gerätekonfiguration (*.kdc)|*.kdc|Alle (*.*)|*.*";
        m_dialog.DefaultExt = ".KDC";
        // The trailing slash is kept as given: the record below must show initDir unnormalized.
        m_dialog.InitDir = m_dir.path() + "/";
        m_dialog.FileName = "Office.KDC";
        // With CancelError set, a cancelled file dialog throws VbError instead of returning.
        m_dialog.CancelError = true;
    }

    QTemporaryDir m_dir;
    CommonDialog m_dialog;
};

} // namespace

TEST_F(FileDialog, SaveTakesTheScriptedNameInTheInitialFolderWithTheDefaultExtension)
{
    // The flag value is only passed through: the record's buttons field must carry it unchanged.
    m_dialog.Flags = 0x20280A;
    // Relative names resolve in InitDir. DefaultExt is appended as given (".KDC") only when the
    // name has no extension, so "Office.txt" keeps .txt. An absolute name keeps its own folder,
    // and "./sub/../x" collapses to InitDir/x.KDC.
    const struct
    {
        QString scripted;
        QString expected;
    } cases[] = {
        { "Office", m_dir.filePath("Office.KDC") },
        { "Office.txt", m_dir.filePath("Office.txt") },
        { m_dir.filePath("abs"), m_dir.filePath("abs.KDC") },
        { "./sub/../x", m_dir.filePath("x.KDC") },
    };
    for (const auto &c : cases) {
        DialogScript::expectSaveFile(c.scripted);
        m_dialog.ShowSave();
        EXPECT_EQ(m_dialog.FileName, c.expected);
    }
    // The first record's text is the FileName before that dialog ran, "Office.KDC", not the
    // scripted answer.
    const DialogRecord first = DialogScript::shown().first();
    EXPECT_EQ(first.kind, DialogKind::SaveFile);
    EXPECT_EQ(first.title, m_dialog.DialogTitle);
    EXPECT_EQ(first.buttons, 0x20280A);
    EXPECT_EQ(first.text, "Office.KDC");
    EXPECT_EQ(first.filter, m_dialog.Filter);
    EXPECT_EQ(first.initDir, m_dir.path() + "/");
    EXPECT_EQ(first.defaultExt, ".KDC");
}

TEST_F(FileDialog, CancelThrowsWithCancelErrorAndOtherwiseKeepsTheName)
{
    // Cancel with CancelError throws VbError numbered cdlCancel. ADD_FAILURE catches a ShowOpen
    // that returns instead.
    DialogScript::expectOpenFileCancel();
    try {
        m_dialog.ShowOpen();
        ADD_FAILURE() << "Cancel did not throw";
    } catch (const VbError &e) {
        EXPECT_EQ(e.number(), cdlCancel);
        EXPECT_EQ(e.description(), "Cancel was selected.");
    }
    // Without CancelError, a cancel returns quietly and leaves FileName as it was.
    m_dialog.CancelError = false;
    DialogScript::expectSaveFileCancel();
    m_dialog.ShowSave();
    EXPECT_EQ(m_dialog.FileName, "Office.KDC");
}

TEST_F(FileDialog, OpenEnforcesTheMustExistFlags)
{
    QFile existing(m_dir.filePath("there.INI"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    m_dialog.DefaultExt = ".INI";
    // cdlOFNNoChangeDir is checked by comparing the working folder before and after the dialog.
    m_dialog.Flags = cdlOFNFileMustExist | cdlOFNPathMustExist | cdlOFNNoChangeDir;
    const QString cwd = QDir::currentPath();

    // "there" gets DefaultExt ".INI" appended and so names the file just created.
    DialogScript::expectOpenFile("there");
    m_dialog.ShowOpen();
    EXPECT_EQ(m_dialog.FileName, existing.fileName());
    EXPECT_EQ(QDir::currentPath(), cwd);

    DialogFailureCapture capture;
    DialogScript::expectOpenFile("missing.INI");
    // With cdlOFNFileMustExist, a missing file is both a script failure naming the file and a
    // thrown VbError.
    EXPECT_THROW(m_dialog.ShowOpen(), VbError);
    // cdlOFNPathMustExist alone still refuses a save into a folder that does not exist.
    m_dialog.Flags = cdlOFNPathMustExist;
    DialogScript::expectSaveFile("no/such/folder/x");
    EXPECT_THROW(m_dialog.ShowSave(), VbError);
    ASSERT_EQ(capture.failures().size(), 2);
    EXPECT_TRUE(capture.failures()[0].contains("missing.INI"));
    // The refused dialogs leave FileName at the last accepted path.
    EXPECT_EQ(m_dialog.FileName, existing.fileName());

    // Without the flags any name is taken.
    m_dialog.Flags = 0;
    DialogScript::expectOpenFile("new.INI");
    m_dialog.ShowOpen();
    EXPECT_EQ(m_dialog.FileName, m_dir.filePath("new.INI"));
}

TEST_F(FileDialog, AnUnexpectedFileDialogFailsAndCancels)
{
    DialogFailureCapture capture;
    // Nothing is queued, so the save dialog fails with a message naming its title. Its cancel
    // answer then throws because CancelError is set.
    EXPECT_THROW(m_dialog.ShowSave(), VbError);
    ASSERT_EQ(capture.failures().size(), 1);
    EXPECT_TRUE(capture.failures()[0].contains(m_dialog.DialogTitle));
}

namespace {

// Real dialogs, driven by keys sent once the dialog's modal loop runs.
class RealDialog : public ::testing::Test
{
protected:
    // Scripting is switched off only for the lifetime of each RealDialog test and switched back on
    // after it.
    RealDialog() { DialogScript::setEnabled(false); }
    ~RealDialog() override { DialogScript::setEnabled(true); }

    // Sends the keys, one after the other, to the modal dialog's focus widget.
    static void pressWhenShown(QList<Qt::Key> keys, QString text = {})
    {
        // A zero-delay singleShot runs once the dialog's nested modal event loop processes events,
        // so activeModalWidget is the dialog by then. For this to work, the call must come before
        // the dialog is opened.
        QTimer::singleShot(0, [keys, text] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            // Text is typed into the focus widget before any key is sent.
            if (!text.isEmpty())
                QTest::keyClicks(dialog->focusWidget(), text);
            for (Qt::Key key : keys) {
                // Keys left over after the dialog closes are skipped. A case can therefore list a
                // key that should do nothing before the key that closes the dialog.
                if (dialog->isVisible())
                    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, key);
            }
            // A dialog the keys failed to close is closed here, so the modal call returns instead
            // of hanging the run.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                dialog->close();
            }
        });
    }
};

} // namespace

TEST_F(RealDialog, MessageBoxButtonsDefaultAndEscape)
{
    const struct
    {
        int style;
        QList<Qt::Key> keys;
        int expected;
    } cases[] = {
        { vbOKOnly + vbInformation, { Qt::Key_Escape }, vbOK },
        { vbOKCancel, { Qt::Key_Return }, vbOK },
        { vbOKCancel, { Qt::Key_Escape }, vbCancel },
        { vbYesNoCancel + vbQuestion + vbDefaultButton2, { Qt::Key_Return }, vbNo },
        { vbYesNoCancel + vbDefaultButton3, { Qt::Key_Return }, vbCancel },
        { vbYesNoCancel, { Qt::Key_Escape }, vbCancel },
        // A question without Cancel: Escape answers No, also where Yes is the default.
        { vbYesNo + vbQuestion + vbDefaultButton1, { Qt::Key_Escape, Qt::Key_Return }, vbNo },
        { vbYesNo + vbDefaultButton2, { Qt::Key_Escape }, vbNo },
        { vbYesNo, { Qt::Key_Return }, vbYes },
        // Every button acts: Escape does nothing.
        { vbAbortRetryIgnore + vbDefaultButton3, { Qt::Key_Escape, Qt::Key_Return }, vbIgnore },
        { vbRetryCancel + vbCritical, { Qt::Key_Return }, vbRetry },
    };
    // The keys are queued before MsgBox, whose modal loop then runs the timer.
    for (const auto &c : cases) {
        pressWhenShown(c.keys);
        EXPECT_EQ(MsgBox("Question", c.style, "Title"), c.expected) << c.style;
    }
}

TEST_F(RealDialog, InputBoxGivesTheTextOrEmptyOnCancel)
{
    // The default text is selected: typing replaces it.
    pressWhenShown({ Qt::Key_Return }, "Office");
    EXPECT_EQ(InputBox("Name?", "Title", "default"), "Office");
    pressWhenShown({ Qt::Key_Return });
    EXPECT_EQ(InputBox("Name?", "Title", "default"), "default");
    // Escape cancels even after typing, giving an empty string and not the typed "Office".
    pressWhenShown({ Qt::Key_Escape }, "Office");
    EXPECT_EQ(InputBox("Name?", "Title", "default"), QString());
}

TEST_F(RealDialog, SaveDialogAddsTheDefaultExtensionAndCancelRaises)
{
    QTemporaryDir dir;
    CommonDialog dialog;
    dialog.InitDir = dir.path();
    dialog.FileName = "Office";
    dialog.DefaultExt = ".KDC";
    dialog.Filter = "Gerätekonfiguration (*.kdc)|*.kdc|Alle (*.*)|*.*";
    // FilterIndex 2 selects the all-files filter, yet DefaultExt is still appended to "Office".
    // The index survives the dialog unchanged.
    dialog.FilterIndex = 2;
    dialog.CancelError = true;
    pressWhenShown({ Qt::Key_Return });
    dialog.ShowSave();
    EXPECT_EQ(dialog.FileName, dir.filePath("Office.KDC"));
    EXPECT_EQ(dialog.FilterIndex, 2);

    // Escape cancels, CancelError makes ShowSave throw, and FileName keeps the path accepted
    // before.
    pressWhenShown({ Qt::Key_Escape });
    EXPECT_THROW(dialog.ShowSave(), VbError);
    EXPECT_EQ(dialog.FileName, dir.filePath("Office.KDC"));
}
