#include "../../support/TestEnv.h"
#include "../startup/UnwritableRegistry.h"
#include "RegistrationFixture.h"
#include "shell/Startup.h"

#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// The plug-in's entries (some under names registration gives, one in lower case) beside entries
// of another application whose names contain the plug-in's, and a template of another program ID.
void Populate(lns::System &system)
{
    const auto own
        = [](const std::shared_ptr<lns::ComponentAppCollection> &list, const QString &name,
              int objectClass) { list->Add(name, shell::kProgId, objectClass)->SetCommand(13); };
    own(system.componentApps(), "VDK - Controller QTV52804", 7);
    system.componentApps()->Add("VDK - Controller QTV52804 Viewer", "Other.App", 7);
    const auto templates = system.TemplateLibrary()->deviceTemplates();
    const auto t = templates->ItemByProgramId("9FFFB20C0A1B0401");
    own(t->componentApps(), "VDK - Controller QTV52804", 7);
    own(t->componentApps(), "vdk - controller qtv52804 (1)", 7);
    t->componentApps()->Add("VDK - Controller QTV52804 (2)", "Other.App", 7);
    const auto objects = t->Interface()->lonmarkObjects();
    own(objects->Item("BlindsSwitch[0]")->componentApps(), "VDK - Controller QTV52804", 28);
    own(objects->Item("BlindsActrSMI[5]")->componentApps(), "VDK - Controller QTV52804", 28);
    objects->Item("BlindsActrSMI[5]")->componentApps()->Add("Other tool", "Other.App", 28);
    own(templates->Add("Other device")->componentApps(), "VDK - Controller QTV52804", 7);
}

} // namespace

class Removal : public RegistrationTest
{
protected:
    void SetUp() override
    {
        RegistrationTest::SetUp();
        MakeNetworks();
        before = Snapshot("N1");
        // What stays: everything but the plug-in's entries in its own templates.
        for (const QString &line : before)
            if (!line.contains(shell::kProgId) || line.startsWith("Other device |"))
                cleaned << line;
        ASSERT_EQ(before.size() - cleaned.size(), 5);
    }

    static void MakeNetworks()
    {
        for (const char *name : { "N1", "N2", "N3" }) {
            MakeNetwork(name, true);
            WithSystem(name, Populate);
        }
    }

    QStringList before;
    QStringList cleaned;
};

TEST_F(Removal, DialogCleansTheChosenNetworksOnly)
{
    auto dialog = std::make_unique<shell::dlgRemovePluginLnsDb>();
    EXPECT_EQ(dialog->windowTitle(), core::GetResString(1263, { "%1", "QTV52804" }));
    auto *list = dialog->findChild<QListWidget *>("listNetworks");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "N1");
    EXPECT_EQ(list->item(2)->text(), "N3");
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);

    dialog->findChild<QPushButton *>("btnRemove")->click();
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_TRUE(dialog->findChild<QPushButton *>("btnOk")->isEnabled());
    EXPECT_EQ(Text(Snapshot("N1")), Text(cleaned));
    EXPECT_EQ(Text(Snapshot("N2")), Text(before));
    EXPECT_EQ(Text(Snapshot("N3")), Text(cleaned));

    dialog->findChild<QPushButton *>("btnOk")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    dialog.reset();
    EXPECT_FALSE(core::gObjectServer()->IsOpen());
}

TEST_F(Removal, CommandLineCleansEveryNetworkAndReportsTheOneThatCannotOpen)
{
    QFile broken(QDir(DbFolder()).filePath("N0 broken.sqlite"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a network database");
    broken.close();
    ASSERT_TRUE(shell::RegisterPlugInInRegistry(false));

    // The object server stand-in logs the failed opening under its own category; asked here is
    // the plug-in's report.
    QLoggingCategory::setFilterRules(QStringLiteral("vardek.lns.warning=false"));
    WarningCapture warnings;
    EXPECT_EQ(shell::Main({ "/deregplugin" }), shell::StartResult::Done);
    QLoggingCategory::setFilterRules({});

    for (const char *name : { "N1", "N2", "N3" })
        EXPECT_EQ(Text(Snapshot(name)), Text(cleaned)) << name;
    ASSERT_EQ(warnings.messages().size(), 1);
    EXPECT_TRUE(warnings.messages()[0].contains("N0 broken"));
    EXPECT_FALSE(core::gObjectServer()->IsOpen());
}

// An entry that stays in the registry (it cannot be written) fails the switch, after every network
// that can be opened was cleaned and the one that cannot was named. A registry that cannot be read
// either does not say where the networks are: the switch says so and cleans none.
TEST_F(Removal, CommandLineCleansEveryNetworkAlsoWhenTheEntryStays)
{
    const QString db = DbFolder();
    const QString lonWorks = LonWorks();
    for (const UnwritableRegistry &state : UnwritableRegistries()) {
        SCOPED_TRACE(state.what);
        ASSERT_TRUE(QDir(db).removeRecursively() && QDir().mkpath(db));
        MakeNetworks();
        QFile broken(QDir(db).filePath("N0 broken.sqlite"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a network database");
        broken.close();
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const ScopedEnv lonWorksPath("LONWORKS_PATH", lonWorks);
        const QString path = state.make(folder.path());
        ASSERT_FALSE(path.isEmpty());
        QString said;
        {
            const ScopedEnv registry("LONWORKS_REGISTRY", path);
            QLoggingCategory::setFilterRules(QStringLiteral("vardek.lns.warning=false"));
            WarningCapture warnings;
            EXPECT_EQ(shell::Main({ "/deregplugin" }), shell::StartResult::Failed);
            QLoggingCategory::setFilterRules({});
            said = warnings.messages().join(u'\n');
            const WarningCapture unreadable; // a registry that is no file says so
            EXPECT_EQ(platform::Registry::keyExists(shell::PlugInKey()), state.holdsEntry);
        }
        ExpectFailureSaidOnce(state, path, "deregistered", said);
        for (const char *name : { "N1", "N2", "N3" })
            EXPECT_EQ(Text(Snapshot(name)), Text(state.holdsEntry ? cleaned : before)) << name;
        EXPECT_EQ(said.contains("N0 broken"), state.holdsEntry) << said.toStdString();
        if (!state.holdsEntry) {
            EXPECT_TRUE(said.contains("The plug-in could not be removed from the LNS networks: The "
                                      "LonWorks folder "
                + lonWorks + " cannot be entered in the registry " + path))
                << said.toStdString();
        }
        EXPECT_FALSE(core::gObjectServer()->IsOpen());
    }
}
