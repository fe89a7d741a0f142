/*
 * Tests the plug-in's small windows in English. The fixture builds a main window with a checked
 * menu item "menOptionsShowErrorMsg" and removes the Optionen/MsgIfCommFailure setting around each
 * test. The formMsg box starts from that setting. Ticking or unticking it updates the menu item at
 * once, but the setting is written only on OK, never on Esc. The tests also check that fProgress
 * shows the hourglass while it exists, and check the texts and OK buttons of frmAbout and
 * formHelp.
 */
#include "core/SmallWindows.h"

#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "platform/Settings.h"
#include "shell/LNSPlugInAPI.h"
#include "support/WidgetWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString kSection = QStringLiteral("Optionen");
const QString kKey = QStringLiteral("MsgIfCommFailure");

class SmallWindows : public ::testing::Test
{
protected:
    // The setting is deleted, so each test starts with it absent. The menu item is built before
    // m_window, which is given the main window.
    void SetUp() override
    {
        core::SetLanguageFolder(QString());
        core::gLanguage() = 0;
        core::LoadLanguage();
        platform::DeleteSetting(kSection, kKey);
        m_item = m_main.menuBar()
                     ->addMenu(QStringLiteral("Options"))
                     ->addAction(QStringLiteral("Show"));
        m_item->setObjectName(QStringLiteral("menOptionsShowErrorMsg"));
        m_item->setCheckable(true);
        m_item->setChecked(true);
        m_window.emplace(&m_main);
    }
    // m_window is destroyed before m_main, and the setting is removed again so no value reaches
    // later tests.
    void TearDown() override
    {
        m_window.reset();
        platform::DeleteSetting(kSection, kKey);
    }

    static QCheckBox *Box(core::formMsg &dialog)
    {
        return dialog.findChild<QCheckBox *>(QStringLiteral("chkShowErrorMsg"));
    }

    QMainWindow m_main;
    // Held in an optional so it can be built in SetUp after the menu, and ended in TearDown.
    std::optional<WidgetWindow> m_window;
    QAction *m_item = nullptr;
};

TEST_F(SmallWindows, NoticeShowsTheSettingAndItsTexts)
{
    const struct
    {
        QString setting; // empty: absent
        bool ticked;
    } cases[] = { { "", true }, { "1", true }, { "0", false } };
    // A saved setting is not deleted between rounds, so the cases must stay in this order: absent,
    // then "1", then "0". An absent setting ticks the box just as "1" does.
    for (const auto &c : cases) {
        if (!c.setting.isEmpty())
            platform::SaveSetting(kSection, kKey, c.setting);
        core::formMsg dialog;
        EXPECT_EQ(Box(dialog)->isChecked(), c.ticked) << c.setting.toStdString();
        EXPECT_EQ(dialog.windowTitle(), core::PlugInName());
        EXPECT_EQ(
            dialog.findChild<QLabel *>(QStringLiteral("lblMsg"))->text(), core::GetResString(1258));
        EXPECT_EQ(Box(dialog)->text(), QStringLiteral("&Show this message again"));
        EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("cmdClose"))->text(),
            QStringLiteral("&OK"));
        // The menu item stays checked even when the loaded box is unticked.
        EXPECT_TRUE(m_item->isChecked()); // loading changes nothing
    }
}

TEST_F(SmallWindows, UntickAndOkSavesAndUnticksTheMenuItem)
{
    core::formMsg dialog;
    dialog.show();
    QTest::mouseClick(Box(dialog), Qt::LeftButton);
    // The menu item follows the box as soon as it is clicked, while the setting stays absent until
    // OK.
    EXPECT_FALSE(m_item->isChecked()); // at once, before OK
    EXPECT_EQ(platform::GetSetting(kSection, kKey), QString());
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("cmdClose")), Qt::LeftButton);
    EXPECT_EQ(platform::GetSetting(kSection, kKey), QStringLiteral("0"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

// Esc is sent once to the dialog itself and once to its button; each time the dialog is rejected
// and closed.
TEST_F(SmallWindows, EscClosesWithoutSaving)
{
    for (const char *focus : { "formMsg", "cmdClose" }) {
        core::formMsg dialog;
        dialog.show();
        QTest::mouseClick(Box(dialog), Qt::LeftButton);
        QWidget *target = QByteArray(focus) == "formMsg"
            ? static_cast<QWidget *>(&dialog)
            : dialog.findChild<QPushButton *>(QStringLiteral("cmdClose"));
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible()) << focus;
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << focus;
        // The setting is still absent, so the default "1" comes back. The menu item is checked
        // again for the next round.
        EXPECT_EQ(platform::GetSetting(kSection, kKey, QStringLiteral("1")), QStringLiteral("1"));
        EXPECT_FALSE(m_item->isChecked()) << focus; // the menu already followed the box
        m_item->setChecked(true);
    }
}

TEST_F(SmallWindows, ProgressWindowShowsTheHourglassWhileItLives)
{
    // The hourglass lasts from construction until deletion, when the main window's pointer goes
    // back to the default.
    auto *progress = new core::fProgress(&m_main);
    EXPECT_EQ(progress->windowTitle(), core::PlugInName());
    EXPECT_EQ(progress->Status()->objectName(), QStringLiteral("Status"));
    EXPECT_EQ(progress->Status()->text(), QStringLiteral("Initializing plug-in . . ."));
    EXPECT_EQ(core::MousePointer(&m_main), core::vbHourglass);
    delete progress;
    EXPECT_EQ(core::MousePointer(&m_main), core::vbDefault);
}

TEST_F(SmallWindows, AboutAndHelpTexts)
{
    core::frmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About QTV52804"));
    EXPECT_EQ(
        about.findChild<QLabel *>(QStringLiteral("lblTitle"))->text(), QStringLiteral("QTV52804"));
    EXPECT_EQ(about.findChild<QLabel *>(QStringLiteral("lblVersion"))->text(),
        QStringLiteral("Version 1.0.0"));
    EXPECT_EQ(about.findChild<QLabel *>(QStringLiteral("lblDescription"))->text(),
        QStringLiteral("LNS Plugin QTV52804 for VARDEK 9FFFB20C0A1B0401"));
    about.show();
    QTest::mouseClick(about.findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());

    core::formHelp help;
    // The help window is German whatever the loaded language, and Label1(2) is the same label as
    // the one found by its object name.
    EXPECT_EQ(help.windowTitle(), QStringLiteral("QTV52341     Hilfe"));
    EXPECT_EQ(help.findChild<QLabel *>(QStringLiteral("Label1(0)"))->text(),
        QStringLiteral("Eingangszustände"));
    QLabel *message = help.findChild<QLabel *>(QStringLiteral("Label1(2)"));
    EXPECT_EQ(message, help.Label1(2));
    EXPECT_EQ(message->text(), QStringLiteral("<Nachricht>"));
    help.show();
    QTest::mouseClick(help.findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    EXPECT_FALSE(help.isVisible());
}

} // namespace
