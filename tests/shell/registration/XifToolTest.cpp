#include "RegistrationFixture.h"
#include "support/TiedProcess.h"

#include <QProcess>
#include <QTemporaryDir>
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
