#include "RegistrationFixture.h"
#include "core/SmallWindows.h"
#include "shell/AutomationError.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

using platformwidgets::DialogScript;

namespace {

QString Title850()
{
    return core::GetResString(850, { "%1", "QTV52804", "%2", "9FFFB20C0A1B0401" });
}

} // namespace

struct ImportCase
{
    const char *xif; // relative to the import folder
    bool withXfb;
};

class RegistrationImport : public RegistrationTest, public ::testing::WithParamInterface<ImportCase>
{
};

TEST_P(RegistrationImport, CreatesTheTemplateFromTheImportFolder)
{
    const QString xif = QDir(ImportFolder()).filePath(GetParam().xif);
    CopyXif(xif, GetParam().withXfb);
    if (GetParam().withXfb)
        QFile::remove(Tool()); // starting it now would fail the test with message 1022
    MakeNetwork("Net", false);
    OpenNetwork("Net");
    Register();

    const QStringList lines = Snapshot("Net");
    EXPECT_EQ(lines.value(0), "template 70315926 9FFFB20C0A1B0401");
    EXPECT_EQ(Text(lines.mid(1)), Text(OwnEntries("70315926")));
    // The converter wrote the companion, and it matches the file.
    lns::xfb::Check(xif);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistrationImport,
    ::testing::Values(ImportCase { "70315926.XIF", true }, ImportCase { "70315926.XIF", false },
        ImportCase { "sub/70315926.xif", false }));

TEST_F(RegistrationTest, UpdatesAnExistingTemplateOnceWithoutDuplicatesOrTouchingOthers)
{
    MakeNetwork("Net", true);
    // Another application's entry under the plug-in's name, and a stale entry of the plug-in.
    WithSystem("Net", [](lns::System &system) {
        const auto t
            = system.TemplateLibrary()->deviceTemplates()->ItemByProgramId("9FFFB20C0A1B0401");
        const auto other = t->componentApps()->Add("VDK - Controller QTV52804", "Other.App", 7);
        other->SetIsDefault(true);
        const auto stale = t->Interface()
                               ->lonmarkObjects()
                               ->Item("BlindsSwitch[0]")
                               ->componentApps()
                               ->Add("Old name", shell::kProgId, 28);
        stale->SetCommand(13);
        stale->SetIsDefault(true);
        stale->SetVersion("0.9");
    });
    OpenNetwork("Net");
    Register();
    const QStringList first = Snapshot("Net");

    QStringList expected = OwnEntries("70315926");
    expected[0] = OwnEntry("70315926", 7, "VDK - Controller QTV52804 (1)");
    expected[1] = OwnEntry("70315926/BlindsSwitch[0]", 28, "Old name");
    expected.prepend("70315926 | VDK - Controller QTV52804 | Other.App | 7 | 0 |  |  |  | 1");
    expected.prepend("template 70315926 9FFFB20C0A1B0401");
    EXPECT_EQ(Text(first), Text(expected));

    Register();
    EXPECT_EQ(Text(Snapshot("Net")), Text(first));
}

TEST_F(RegistrationTest, CancelledRequestForTheInterfaceFileChangesNothing)
{
    MakeNetwork("Net", false);
    // A file of another program ID is not taken.
    QDir().mkpath(ImportFolder());
    QFile other(QDir(ImportFolder()).filePath("other.xif"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("a\r\nb\r\nc\r\n80:00:00:00:00:00:00:01\r\n");
    other.close();

    OpenNetwork("Net");
    DialogScript::expectMsgBox(platformwidgets::vbOK, "Please copy the interface files");
    DialogScript::expectMsgBox(platformwidgets::vbCancel, "Please copy the interface files");
    DialogScript::expectMsgBox(platformwidgets::vbOK, "Error during adding command Configure");
    Register();

    const QList<platformwidgets::DialogRecord> shown = DialogScript::shown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].prompt,
        core::GetResString(854, { "%1", "70315926", "%2", QDir(LonWorks()).filePath("Import") }));
    EXPECT_EQ(shown[0].title, Title850());
    EXPECT_EQ(shown[2].prompt,
        "Error during adding command Configure for Application Device objects.\n"
        "Error during adding command Configure for LonMark Object objects.");
    EXPECT_TRUE(Snapshot("Net").isEmpty());
}

TEST_F(RegistrationTest, AConverterThatCannotStartIsReported)
{
    QFile::remove(Tool());
    const QString xif = QDir(ImportFolder()).filePath("70315926.XIF");
    CopyXif(xif, false);
    MakeNetwork("Net", false);
    OpenNetwork("Net");
    DialogScript::expectMsgBox(platformwidgets::vbOK, "Could not find");
    DialogScript::expectMsgBox(platformwidgets::vbCancel, "Please copy the interface files");
    DialogScript::expectMsgBox(platformwidgets::vbOK, "Error during adding command");
    Register();

    const platformwidgets::DialogRecord box = DialogScript::shown().value(0);
    EXPECT_EQ(box.prompt, core::GetResString(1022, { "%1", xif.left(xif.size() - 3) }));
    EXPECT_EQ(box.title, core::GetResString(1023));
    EXPECT_EQ(box.buttons, platformwidgets::vbCritical);
    EXPECT_TRUE(Snapshot("Net").isEmpty());
}

TEST_F(RegistrationTest, AForeignCompanionFileIsNotImported)
{
    const QString xif = QDir(ImportFolder()).filePath("70315926.XIF");
    CopyXif(xif, true);
    QFile xfb(lns::xfb::CompanionPath(xif));
    ASSERT_TRUE(xfb.open(QIODevice::Append));
    xfb.write("tampered\r\n");
    xfb.close();
    MakeNetwork("Net", false);
    OpenNetwork("Net");
    DialogScript::expectMsgBox(platformwidgets::vbOK, "Could not import interface file " + xif);
    DialogScript::expectMsgBox(platformwidgets::vbCancel, "Please copy the interface files");
    DialogScript::expectMsgBox(platformwidgets::vbOK, "Error during adding command");
    Register();
    EXPECT_TRUE(Snapshot("Net").isEmpty());
}

TEST_F(RegistrationTest, ANetworkClosedHalfWayKeepsNothing)
{
    MakeNetwork("Net", true);
    const QStringList before = Snapshot("Net");
    OpenNetwork("Net");

    // Closes the network once ten rows are written (as the plug-in's own connection sees them).
    int written = 0;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!core::gNetwork() || !core::gNetwork()->IsOpen() || !core::gRegistering())
            return;
        const auto t = core::gSystem()->TemplateLibrary()->deviceTemplates()->ItemByProgramId(
            "9FFFB20C0A1B0401");
        written = t->componentApps()->Count();
        const auto objects = t->Interface()->lonmarkObjects();
        for (const auto &o : *objects)
            written += o->componentApps()->Count();
        if (written >= 10)
            core::gNetwork()->Close();
    });
    watcher.start();
    EXPECT_THROW(Register(), shell::AutomationError);
    watcher.stop();

    EXPECT_EQ(written, 10);
    EXPECT_EQ(Text(Snapshot("Net")), Text(before));
}
