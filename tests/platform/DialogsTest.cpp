#include "platform/Dialogs.h"

#include "platform/VbError.h"
#include "support/TestDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

TEST(DialogScript, AnswersExpectedDialogsInOrderAndRecordsThem)
{
    DialogScript::expectMsgBox(vbNo, "beenden");
    DialogScript::expectInputBox("Office");
    DialogScript::expectMsgBox(vbOK);

    EXPECT_EQ(MsgBox("Wollen Sie das Sichern beenden?", vbYesNo + vbQuestion, "Title"), vbNo);
    EXPECT_EQ(InputBox("Name?", "", "default"), "Office");
    EXPECT_EQ(MsgBox("Done", vbCritical), vbOK);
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
    DialogFailureCapture capture;
    for (const auto &c : cases) {
        const QString prompt = QStringLiteral("prompt %1").arg(c.style);
        EXPECT_EQ(MsgBox(prompt, c.style), c.answer) << c.style;
        ASSERT_FALSE(capture.failures().isEmpty());
        EXPECT_TRUE(capture.failures().last().contains(prompt)) << c.style;
    }
    EXPECT_EQ(capture.failures().size(), std::size(cases));
    EXPECT_EQ(DialogScript::shown().size(), std::size(cases));
}

TEST(DialogScript, AMismatchFailsAndKeepsTheExpectation)
{
    DialogFailureCapture capture;

    DialogScript::expectMsgBox(vbYes, "delete");
    EXPECT_EQ(MsgBox("Reset the device?", vbYesNoCancel), vbCancel);
    EXPECT_EQ(InputBox("Name?"), QString());
    EXPECT_EQ(DialogScript::pendingCount(), 1);
    EXPECT_EQ(MsgBox("Really delete?", vbYesNo), vbYes);
    ASSERT_EQ(capture.failures().size(), 2);
    EXPECT_TRUE(capture.failures()[0].contains("Reset the device?"));
    EXPECT_TRUE(capture.failures()[1].contains("input box"));

    // An answer the box does not offer is a mistake of the test.
    DialogScript::expectMsgBox(vbYes);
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
        m_dialog.InitDir = m_dir.path() + "/";
        m_dialog.FileName = "Office.KDC";
        m_dialog.CancelError = true;
    }

    QTemporaryDir m_dir;
    CommonDialog m_dialog;
};

} // namespace

TEST_F(FileDialog, SaveTakesTheScriptedNameInTheInitialFolderWithTheDefaultExtension)
{
    m_dialog.Flags = 0x20280A;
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
    DialogScript::expectOpenFileCancel();
    try {
        m_dialog.ShowOpen();
        ADD_FAILURE() << "Cancel did not throw";
    } catch (const VbError &e) {
        EXPECT_EQ(e.number(), cdlCancel);
        EXPECT_EQ(e.description(), "Cancel was selected.");
    }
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
    m_dialog.Flags = cdlOFNFileMustExist | cdlOFNPathMustExist | cdlOFNNoChangeDir;
    const QString cwd = QDir::currentPath();

    DialogScript::expectOpenFile("there");
    m_dialog.ShowOpen();
    EXPECT_EQ(m_dialog.FileName, existing.fileName());
    EXPECT_EQ(QDir::currentPath(), cwd);

    DialogFailureCapture capture;
    DialogScript::expectOpenFile("missing.INI");
    EXPECT_THROW(m_dialog.ShowOpen(), VbError);
    m_dialog.Flags = cdlOFNPathMustExist;
    DialogScript::expectSaveFile("no/such/folder/x");
    EXPECT_THROW(m_dialog.ShowSave(), VbError);
    ASSERT_EQ(capture.failures().size(), 2);
    EXPECT_TRUE(capture.failures()[0].contains("missing.INI"));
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
    EXPECT_THROW(m_dialog.ShowSave(), VbError);
    ASSERT_EQ(capture.failures().size(), 1);
    EXPECT_TRUE(capture.failures()[0].contains(m_dialog.DialogTitle));
}
