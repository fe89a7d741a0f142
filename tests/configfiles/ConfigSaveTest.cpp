/*
 * Tests the saving of a configuration file and the helpers that name and filter such files. Each
 * fixture test starts with an earlier export already on disk in a temporary folder. The save tests
 * check three things: a writer callback that returns true replaces that file, a callback that
 * returns false or a missing folder makes SaveConfigFile fail with an error text, and a process
 * killed part-way through writing leaves the earlier bytes in place. The last two tests check
 * SafeConfigFileName against a table of cases and check the four parts of the open-dialog filter.
 */
#include "configfiles/DeviceConfigFile.h"
#include "core/BaseRes.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using configfiles::SaveConfigFile;

namespace {

QByteArray Contents(const QString &path)
{
    QFile file(path);
    // Returns "<missing>" when the file cannot be opened, so a comparison fails with readable
    // output instead of matching empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ASSERT_TRUE ends only this helper; the calling SetUp or test goes on, and the failure is
    // still recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class ConfigSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The name has a space in it, and Names() expects exactly this string back.
        path = dir.filePath("VARDEK 1.KDC");
        WriteFile(path, earlier);
    }
    // Lists files only, so a temporary file left beside the target shows up in the comparisons
    // while folders do not.
    QStringList Names() const { return QDir(dir.path()).entryList(QDir::Files); }

    QTemporaryDir dir;
    QString path;
    // The earlier export ends with CRLF and the end marker, the same shape as the files the tests
    // read back.
    const QByteArray earlier = "earlier export\r\n<Dateiende>\r\n";
};

} // namespace

TEST_F(ConfigSaveTest, ACompleteWriteReplacesTheFile)
{
    QString error;
    // The writer reports success only when all five bytes were written.
    EXPECT_TRUE(configfiles::SaveConfigFile(
        path, [](QIODevice &out) { return out.write("new\r\n") == 5; }, &error))
        << error.toStdString();
    EXPECT_EQ(Contents(path), "new\r\n");
    // After a successful save only the target is left in the folder, with no temporary file beside
    // it.
    EXPECT_EQ(Names(), QStringList { "VARDEK 1.KDC" });
}

TEST_F(ConfigSaveTest, AFailedWriteLeavesTheEarlierFileAndNoOther)
{
    QString error;
    EXPECT_FALSE(configfiles::SaveConfigFile(
        path,
        [](QIODevice &out) {
            // Bytes are written before the callback reports failure, so a failed save must also
            // throw away output that was already produced.
            out.write("half a file\r\n");
            return false;
        },
        &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Contents(path), earlier);
    // The partial output must not remain under any name.
    EXPECT_EQ(Names(), QStringList { "VARDEK 1.KDC" });

    // A folder that does not exist.
    EXPECT_FALSE(configfiles::SaveConfigFile(
        dir.filePath("gone/x.KDC"), [](QIODevice &) { return true; }, &error));
    // The save fails because the folder "gone" does not exist, and an error text is set again.
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ConfigSaveTest, AWriterKilledHalfWayLeavesTheEarlierFile)
{
    int ready[2];
    // The child uses this pipe to tell the parent that the data is half written, so the kill lands
    // in the middle of a save.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        configfiles::SaveConfigFile(path, [&](QIODevice &out) {
            out.write(QByteArray(100000, 'x'));
            // The flush pushes the 100000 bytes to disk before the signal, so the killed process
            // leaves them behind. The cast relies on SaveConfigFile handing the callback a
            // QFileDevice.
            static_cast<QFileDevice &>(out).flush();
            // Half written: tell the parent, then wait to be killed.
            (void)!write(ready[1], "1", 1);
            // Only SIGKILL ends the child from here, so the return below is never reached.
            for (;;)
                pause();
            return true;
        });
        // Reached only if SaveConfigFile returns; _exit ends the child without running gtest
        // teardown or static destructors.
        _exit(0);
    }
    // With the write end closed in the parent, a child that dies before signalling gives
    // end-of-file instead of blocking the read.
    close(ready[1]);
    // A child stuck before its write must not hang the test.
    pollfd wait { ready[0], POLLIN, 0 };
    char c = 0;
    // The child counts as half written only if poll reports one ready descriptor within 30000 ms
    // and one byte is read.
    const bool halfWritten = poll(&wait, 1, 30000) == 1 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
    // The kill happens even when the signal never came, so no child outlives the test.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A status from the signal, not from _exit, shows that the save was cut off.
    EXPECT_TRUE(WIFSIGNALED(status));
    // This is checked only after the child is reaped, so a failure here still leaves no process
    // behind.
    ASSERT_TRUE(halfWritten);

    EXPECT_EQ(Contents(path), earlier);
    // What the writer left is its temporary file, under another name.
    for (const QString &name : Names())
        if (name != "VARDEK 1.KDC") {
            // Any other file is the writer's temporary file, holding exactly the 100000 flushed
            // bytes.
            EXPECT_EQ(QFile(dir.filePath(name)).size(), 100000) << name.toStdString();
        }
}

TEST(ConfigFileNameTest, MakesTheProposedNameSafe)
{
    // Slash and NUL become an underscore, a backslash is kept, "." and ".." and the empty name
    // become empty, and "..KDC" is kept because it is not a bare dot name.
    const struct
    {
        QString proposed, safe;
    } cases[] = {
        { "VARDEK 1.KDC", "VARDEK 1.KDC" },
        { "Halle/Süd.KDC", "Halle_Süd.KDC" },
        { "../../etc/passwd", ".._.._etc_passwd" },
        { "/", "_" },
        { QString("a") + QChar(u'\0') + "b.KDC", "a_b.KDC" },
        { "back\\slash.KDC", "back\\slash.KDC" },
        { "..KDC", "..KDC" },
        { ".", "" },
        { "..", "" },
        { "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(configfiles::SafeConfigFileName(c.proposed), c.safe) << c.proposed.toStdString();
}

TEST(ConfigFileNameTest, TheFilterMatchesBothLetterCases)
{
    // The language resources must be loaded before GetResString can return the filter description.
    core::LoadLanguage();
    const QStringList parts = configfiles::ConfigFileFilter().split(u'|');
    // Four parts: description and patterns for the configuration files, then description and
    // patterns for all files.
    ASSERT_EQ(parts.size(), 4);
    // The first part is the description from resource 1000, taken up to that resource's own first
    // '|'.
    EXPECT_EQ(parts.at(0), core::GetResString(1000).split(u'|').at(0));
    auto matches = [](const QString &patterns, const QString &name) {
        // Several patterns are separated by ';'. wildcardToRegularExpression anchors each one, so
        // a pattern has to match the whole name.
        for (const QString &p : patterns.split(u';'))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p))
                    .match(name)
                    .hasMatch())
                return true;
        return false;
    };
    EXPECT_TRUE(matches(parts.at(1), "VARDEK 1.KDC"));
    // The lower-case name must match as well, so the patterns cover both letter cases.
    EXPECT_TRUE(matches(parts.at(1), "vardek 1.kdc"));
    EXPECT_FALSE(matches(parts.at(1), "vardek 1.txt"));
    // The fourth part accepts any file name.
    EXPECT_TRUE(matches(parts.at(3), "anything.txt"));
}
