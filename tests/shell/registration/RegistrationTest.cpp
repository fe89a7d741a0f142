#include "FolderOpenings.h"
#include "RegistrationFixture.h"
#include "core/SmallWindows.h"
#include "shell/AutomationError.h"
#include "support/KernelWaits.h"
#include "support/TiedProcess.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// An import folder whose subfolders link back to it, with no interface file to find: each search
// ends having searched every folder once, and the user is asked for the files, again after OK.
TEST_F(RegistrationTest, LinksBackToTheImportFolderEndTheSearchAndTheFilesAreAskedFor)
{
    MakeNetwork("Net", false);
    const QDir import(ImportFolder());
    const QStringList folders { import.path(), import.filePath("a"), import.filePath("b") };
    QStringList links;
    for (const QString &folder : folders.mid(1)) {
        ASSERT_TRUE(QDir().mkpath(folder));
        links << folder + "/up";
        ASSERT_TRUE(QFile::link("..", links.back()));
    }
    OpenNetwork("Net");
    DialogScript::expectMsgBox(platformwidgets::vbOK, "Please copy the interface files");
    DialogScript::expectMsgBox(platformwidgets::vbCancel, "Please copy the interface files");
    DialogScript::expectMsgBox(platformwidgets::vbOK, "Error during adding command Configure");
    FolderOpenings openings(folders, links, 2); // the search before the request, and after OK
    Register();
    const std::vector<int> counts = openings.Stop();

    ASSERT_FALSE(openings.Cut()) << "the search went round through the links";
    EXPECT_EQ(counts, std::vector<int>(3, 2));
    ASSERT_EQ(DialogScript::shown().size(), 3);
    EXPECT_EQ(DialogScript::shown()[1].prompt,
        core::GetResString(854, { "%1", "70315926", "%2", import.path() }));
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

namespace {

// Gives each named pipe a writer whenever a thread of this process stands in the opening of a
// named pipe, waiting for one, so that the code under test goes on (reading its end) and its test
// ends and fails instead of hanging. Code that looks at a pipe without waiting is never counted,
// however slow the machine.
class PipeReleaser
{
public:
    explicit PipeReleaser(const QStringList &pipes)
        : m_thread([this, pipes] {
            while (!m_stop) {
                if (WaitsOnAPipe(QCoreApplication::applicationPid())) {
                    ++m_released;
                    for (const QString &pipe : pipes)
                        ReleaseWaitOn(pipe);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        })
    {
    }
    ~PipeReleaser()
    {
        m_stop = true;
        m_thread.join();
    }
    PipeReleaser(const PipeReleaser &) = delete;
    PipeReleaser &operator=(const PipeReleaser &) = delete;

    // How often a reader was found waiting.
    int released() const { return m_released; }

private:
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_released = 0;
    std::thread m_thread;
};

enum class Placed { Pipe, LinkToPipe, Folder };

struct BesideCase
{
    const char *name;
    const char *entry; // relative to the import folder
    Placed placed;
    const char *xif; // the good interface file, relative to the import folder
    bool companion; // the entry is the companion of the good file
};

// A failing case names itself.
void PrintTo(const BesideCase &c, std::ostream *os)
{
    *os << c.name;
}

class RegistrationBeside : public RegistrationTest, public ::testing::WithParamInterface<BesideCase>
{
};

} // namespace

// What the registration finds for itself and that is no file is looked at without waiting: in
// the search of the import folder (a link followed) it is passed over, and the next file found is
// taken; as the companion of the file found it is refused, naming it and what it is, and the
// registration asks for the interface files (cancelled here) instead of waiting on it.
TEST_P(RegistrationBeside, WhatIsNoFileIsNotWaitedOn)
{
    const BesideCase &c = GetParam();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString pipe = elsewhere.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString xif = QDir(ImportFolder()).filePath(c.xif);
    CopyXif(xif, !c.companion);
    const QString entry = QDir(ImportFolder()).filePath(c.entry);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).path()));
    switch (c.placed) {
    case Placed::Pipe:
        ASSERT_EQ(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
        break;
    case Placed::LinkToPipe:
        ASSERT_TRUE(QFile::link(pipe, entry));
        break;
    case Placed::Folder:
        ASSERT_TRUE(QDir().mkdir(entry));
        break;
    }
    MakeNetwork("Net", false);
    OpenNetwork("Net");
    if (c.companion) {
        DialogScript::expectMsgBox(platformwidgets::vbOK, "Could not import interface file " + xif);
        DialogScript::expectMsgBox(platformwidgets::vbCancel, "Please copy the interface files");
        DialogScript::expectMsgBox(platformwidgets::vbOK, "Error during adding command");
    }
    {
        const PipeReleaser releaser({ pipe, entry });
        Register();
        EXPECT_EQ(releaser.released(), 0) << "the registration waited on the named pipe";
    }

    const QStringList lines = Snapshot("Net");
    if (c.companion) {
        const QString kind = c.placed == Placed::Folder ? "a folder" : "a named pipe (FIFO)";
        EXPECT_EQ(DialogScript::shown().value(0).prompt,
            core::GetResString(1021, { "%1", xif })
                + QString("Cannot read the device interface companion file %1: it is %2, not a "
                          "regular file")
                      .arg(entry, kind));
        EXPECT_TRUE(lines.isEmpty()) << Text(lines);
    } else {
        EXPECT_TRUE(DialogScript::shown().isEmpty());
        EXPECT_EQ(lines.value(0), "template 70315926 9FFFB20C0A1B0401");
        EXPECT_EQ(Text(lines.mid(1)), Text(OwnEntries("70315926")));
    }
    // Left as it was.
    const QFileInfo left(entry);
    EXPECT_EQ(left.isSymLink(), c.placed == Placed::LinkToPipe);
    EXPECT_EQ(left.isDir(), c.placed == Placed::Folder);
}

const BesideCase kBesideCases[] = {
    // Passed over in the search; the file after it is taken.
    { "LinkToAPipeInTheImportFolder", "a.xif", Placed::LinkToPipe, "b/70315926.XIF", false },
    { "LinkToAPipeInASubfolder", "a/a.xif", Placed::LinkToPipe, "b/70315926.xif", false },
    { "PipeInTheImportFolder", "a.xif", Placed::Pipe, "b/70315926.XIF", false },
    { "FolderInTheImportFolder", "a.xif", Placed::Folder, "b/70315926.XIF", false },
    // Refused as the companion of the file found.
    { "PipeAsTheCompanion", "70315926.XFB", Placed::Pipe, "70315926.XIF", true },
    { "LinkToAPipeAsTheCompanion", "70315926.XFB", Placed::LinkToPipe, "70315926.XIF", true },
    { "FolderAsTheCompanion", "70315926.XFB", Placed::Folder, "70315926.XIF", true },
};

INSTANTIATE_TEST_SUITE_P(Cases, RegistrationBeside, ::testing::ValuesIn(kBesideCases),
    [](const ::testing::TestParamInfo<BesideCase> &info) { return std::string(info.param.name); });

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
