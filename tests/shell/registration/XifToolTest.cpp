#include "FolderOpenings.h"
#include "RegistrationFixture.h"
#include "support/TiedProcess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <sys/stat.h>

// What the registration relies on: the program ID of an interface file and where it is found.
TEST(XifFiles, ReadXifProgramId)
{
    struct Case
    {
        const char *name;
        QByteArray content;
        QString expected;
    };
    const QList<Case> cases = {
        { "a.XIF", "1\r\n2\r\n3\r\n9F:FF:B2:0C:0A:1B:04:01\r\n", "9FFFB20C0A1B0401" },
        { "b.xif", "1\n2\n3\n  \n9f-ff-b2-0c-0a-1b-04-01\n", "9FFFB20C0A1B0401" },
        // A first digit below 8: eight characters, "00" giving a blank, and eight blanks.
        { "c.xif", "1\r2\r3\r41:42:00:43:44:45:46:47\r", "AB CDEFG        " },
        { "d.txt", "1\r\n2\r\n3\r\n9F:FF:B2:0C:0A:1B:04:01\r\n", "" },
        { "e.xif", "1\r\n2\r\n3\r\n9F:FF:B2:0C:0A:1B:04\r\n", "" },
        { "f.xif", "1\r\n2\r\n3\r\n9F:FF:B2:0C:0A:1B:04:G1\r\n", "" },
        { "g.xif", "", "" },
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        QFile f(dir.filePath(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        EXPECT_EQ(shell::ReadXifProgramId(f.fileName()), c.expected) << c.name;
    }
    EXPECT_EQ(shell::ReadXifProgramId(dir.filePath("missing.xif")), "");
}

TEST(XifFiles, FindXifFileSearchesTheFolderBeforeItsSubfolders)
{
    QTemporaryDir dir;
    const auto put = [&](const QString &path, const char *id) {
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(path)).path());
        QFile f(dir.filePath(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("1\r\n2\r\n3\r\n") + id + "\r\n");
    };
    put(".hidden/x.xif", "9F:FF:B2:0C:0A:1B:04:01");
    EXPECT_EQ(shell::FindXifFile(dir.path(), "9fffb20c0a1b0401"), "");
    put("a/deeper.xif", "9F:FF:B2:0C:0A:1B:04:01");
    EXPECT_EQ(shell::FindXifFile(dir.path(), "9fffb20c0a1b0401"), dir.filePath("a/deeper.xif"));
    put("z.XIF", "9F:FF:B2:0C:0A:1B:04:01");
    put("m.xif", "80:00:00:00:00:00:00:01");
    EXPECT_EQ(shell::FindXifFile(dir.path(), "9FFFB20C0A1B0401"), dir.filePath("z.XIF"));
    EXPECT_EQ(shell::FindXifFile(dir.filePath("missing"), "9FFFB20C0A1B0401"), "");
}

// Links are followed, but every folder is searched once, however many paths reach it: a link back
// to a parent, or to a folder searched already, is passed over; the search keeps its order (a
// folder's files, then its subfolders in listing order) and a folder reached only through a link
// is searched.
TEST(XifFiles, FindXifFileSearchesEachFolderOnce)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString tree = elsewhere.filePath("tree");
    struct Link
    {
        const char *path; // in the searched folder
        QString target; // "@" stands for the searched folder
    };
    const struct
    {
        const char *what;
        QStringList folders; // in the searched folder; "~/" puts one in the tree beside it
        QList<Link> links;
        QStringList matches; // files with the wanted program ID
        const char *found; // relative to the searched folder; "" for none
    } cases[] = {
        { "two links back to the parent", { "a", "b" }, { { "a/up", ".." }, { "b/up", ".." } }, {},
            "" },
        { "two absolute links back to the parent", { "a", "b" },
            { { "a/up", "@" }, { "b/up", "@" } }, {}, "" },
        { "two links back in one subfolder", { "a", "a/b" },
            { { "a/up", ".." }, { "a/b/up", "../.." }, { "a/b/top", "@" } }, {}, "" },
        { "a match after the links", { "a", "b", "c" }, { { "a/up", ".." }, { "b/up", ".." } },
            { "c/70315926.xif" }, "c/70315926.xif" },
        { "a match reached only through a link", { "a", "c", "~/deep" },
            { { "a/up", ".." }, { "c/tree", tree } }, { "~/deep/70315926.xif" },
            "c/tree/deep/70315926.xif" },
        { "a tree beside, linked twice and back", { "a", "b", "~/deep", "~/deep/x" },
            { { "a/tree", tree }, { "b/tree", tree }, { "~/deep/x/up", "@" } }, {}, "" },
        { "a sibling reached through a link first", { "a", "b" }, { { "a/b", "../b" } },
            { "b/70315926.xif" }, "a/b/70315926.xif" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(tree).removeRecursively() && QDir().mkpath(tree));
        const auto place = [&](QString path) {
            return path.startsWith("~/") ? tree + path.mid(1) : dir.filePath(path);
        };
        QStringList folders { dir.path(), tree };
        for (const QString &folder : c.folders) {
            ASSERT_TRUE(QDir().mkpath(place(folder)));
            folders << place(folder);
        }
        QStringList links;
        for (const Link &link : c.links) {
            links << place(link.path);
            ASSERT_TRUE(QFile::link(link.target == "@" ? dir.path() : link.target, links.back()));
        }
        for (const QString &match : c.matches) {
            QFile f(place(match));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("1\r\n2\r\n3\r\n9F:FF:B2:0C:0A:1B:04:01\r\n");
        }
        FolderOpenings openings(folders, links, 1);
        const QString found = shell::FindXifFile(dir.path(), "9FFFB20C0A1B0401");
        const std::vector<int> counts = openings.Stop();
        if (openings.Cut()) {
            ADD_FAILURE() << "the search went round through the links";
            continue;
        }
        EXPECT_EQ(found, *c.found ? dir.filePath(c.found) : QString());
        // Without a match every folder reached is searched, once; the tree beside only when a
        // link reaches it.
        const bool beside = std::any_of(
            c.links.begin(), c.links.end(), [&](const Link &l) { return l.target == tree; });
        for (int i = 0; i < folders.size(); ++i) {
            SCOPED_TRACE(folders[i].toStdString());
            if (*c.found)
                EXPECT_LE(counts[i], 1);
            else
                EXPECT_EQ(counts[i], folders[i].startsWith(tree) && !beside ? 0 : 1);
        }
    }
}

TEST(XifFiles, NamesOfCommandsAndClasses)
{
    EXPECT_EQ(shell::GetCommandIdName(13), "Configure");
    EXPECT_EQ(shell::GetCommandIdName(70), "Security Level");
    EXPECT_EQ(shell::GetCommandIdName(99), "Custom command 99");
    EXPECT_EQ(shell::GetClassIdName(0), "Object Server");
    EXPECT_EQ(shell::GetClassIdName(28), "LonMark Object");
    EXPECT_EQ(shell::GetClassIdName(52), "Recovery Status");
    EXPECT_EQ(shell::GetClassIdName(49), "Custom ID = 49");
    EXPECT_EQ(shell::GetClassIdName(-1), "Custom ID = -1");
}

// The converter writes the companion for a good file only.
TEST(XifTool, WritesTheCompanionOnlyForAGoodInterfaceFile)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("70315926.XIF");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/devices/VARDEK.xif", good));
    const QString bad = dir.filePath("bad.XIF");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1\r\n2\r\n3\r\n9F:FF:B2:0C:0A:1B:04:01\r\n\r\nOBJECT x\r\n");
    f.close();

    struct Case
    {
        QStringList args;
        int exitCode;
    };
    const QList<Case> cases = {
        { { good, dir.filePath("70315926.XFB") }, 0 },
        { { bad, dir.filePath("bad.XFB") }, 1 },
        { { dir.filePath("missing.XIF"), dir.filePath("missing.XFB") }, 1 },
        { { good }, 1 },
    };
    for (const Case &c : cases) {
        TiedProcess tool;
        tool.start(QStringLiteral(XIF32BIN_PATH), c.args);
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), c.exitCode) << c.args.join(' ').toStdString();
        if (c.exitCode != 0) {
            EXPECT_FALSE(tool.readAllStandardError().isEmpty());
        }
    }
    lns::xfb::Check(good);
    EXPECT_FALSE(QFile::exists(dir.filePath("bad.XFB")));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.XFB")));
}

// An interface file that is a named pipe (also behind a link) is refused at once, naming what it
// is, and no companion is written: the converter never waits on it for a writer.
TEST(XifTool, RefusesANamedPipeAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath("pipe.XIF");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = dir.filePath("link.XIF");
    ASSERT_TRUE(QFile::link(pipe, link));
    for (const QString &xif : { pipe, link }) {
        SCOPED_TRACE(xif.toStdString());
        const QString xfb = xif.left(xif.size() - 3) + "XFB";
        const TiedRun tool = RunTied(QStringLiteral(XIF32BIN_PATH), { xif, xfb });
        EXPECT_FALSE(tool.waitedOnAPipe) << "the converter waits on the named pipe";
        EXPECT_EQ(tool.exitCode, 1);
        const QString err = QString::fromLocal8Bit(tool.err);
        EXPECT_TRUE(err.contains(
            QString("cannot read %1: it is a named pipe (FIFO), not a regular file").arg(xif)))
            << err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(xfb));
    }
}
