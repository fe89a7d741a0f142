/*
 * Tests the file-backed registry. Registry keeps keys in an INI-like file found through
 * LONWORKS_REGISTRY or the config folder. Key paths use backslashes and match without regard to
 * case, missing parents are created, and odd names and values are stored with percent escapes.
 * Every call reads the file anew. A write re-reads, changes and rewrites under a lock, and
 * RegistrySnapshot answers many questions from one reading. The cases cover malformed files left
 * untouched, non-files at the registry or lock path failing at once, failed writes reported to the
 * caller, concurrent writers, and very large files.
 */
#include "platform/Registry.h"

#include "support/KernelWaits.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

using namespace Qt::StringLiterals;

namespace {

const QString kPlugIns = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins");

class RegistryFile : public ::testing::Test
{
protected:
    QByteArray fileContents() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Another process writing the file.
    void writeFile(const QByteArray &contents) const
    {
        // The fixture's path lies in a folder that does not exist until the first write, so the
        // folder is made here.
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

    QTemporaryDir m_dir;
    // Members initialize in declaration order: m_dir comes first so the path can be built in it,
    // and m_path before m_registry, which exports it.
    QString m_path = m_dir.filePath("lonworks/registry.ini");
    ScopedEnv m_registry { "LONWORKS_REGISTRY", m_path };
};

} // namespace

TEST_F(RegistryFile, ComesFromTheEnvironmentElseTheConfigFolder)
{
    EXPECT_EQ(Registry::filePath(), m_path);
    // With the variable cleared, the path falls back to XDG_CONFIG_HOME/lonworks/registry.ini.
    ScopedEnv unset("LONWORKS_REGISTRY", QString());
    ScopedEnv config("XDG_CONFIG_HOME", m_dir.filePath("cfg"));
    EXPECT_EQ(Registry::filePath(), m_dir.filePath("cfg/lonworks/registry.ini"));
}

TEST_F(RegistryFile, KeysAreCreatedWithTheirParentsAndMatchWithoutRegardToCase)
{
    // The registry file does not exist yet, so no key exists.
    EXPECT_FALSE(Registry::keyExists("SOFTWARE"));
    ASSERT_TRUE(Registry::createKey(kPlugIns + "\\My Plug"));
    // Case, a leading backslash and a trailing backslash do not stop a match.
    for (const char *key : { "SOFTWARE", "software\\lonworks", "SOFTWARE\\LonWorks\\LCA\\",
             "\\Software\\LONWORKS\\lca\\plug-ins\\MY PLUG" })
        EXPECT_TRUE(Registry::keyExists(key)) << key;
    // A longer name does not match a shorter one: LCAX is not LCA.
    EXPECT_FALSE(Registry::keyExists("SOFTWARE\\LonWorks\\LCAX"));

    // New children keep their own spelling, existing parents theirs.
    ASSERT_TRUE(Registry::setValue("software\\LONWORKS\\lca\\plug-ins\\Other", "Name", "x"));
    EXPECT_EQ(Registry::subKeys("software\\lonworks\\lca\\plug-ins"),
        (QStringList { "My Plug", "Other" }));
    EXPECT_EQ(Registry::subKeys("SOFTWARE"), QStringList { "LonWorks" });
    EXPECT_EQ(Registry::subKeys("SOFTWARE\\Missing"), QStringList {});
    // An empty path is the root, so subKeys lists the top-level keys.
    EXPECT_EQ(Registry::subKeys(""), QStringList { "SOFTWARE" });

    // Beyond ASCII: umlauts, a sign that folds to an ASCII letter, and a letter outside the BMP.
    ASSERT_TRUE(Registry::createKey(kPlugIns + u"\\\u00dcberwachung \u212a \U00010400"_s));
    EXPECT_TRUE(Registry::keyExists(kPlugIns + u"\\\u00fcberwachung K \U00010428"_s));
    ASSERT_TRUE(Registry::createKey(kPlugIns + u"\\\u00fcBERWACHUNG k \U00010428"_s));
    EXPECT_EQ(Registry::subKeys(kPlugIns).size(), 3);
}

TEST_F(RegistryFile, ValuesWithDefaultAndFoundFlag)
{
    const QString key = kPlugIns + "\\My Plug";
    // An empty name addresses the key's default value.
    ASSERT_TRUE(Registry::setValue(key, "", "QTV.ProgId"));
    ASSERT_TRUE(Registry::setValue(key, "Name", "first"));
    ASSERT_TRUE(Registry::setValue(key, "Version", "1.0"));
    // "NAME" replaces the value of "Name" in place: valueNames keeps the first spelling and its
    // position.
    ASSERT_TRUE(Registry::setValue(key, "NAME", "second"));
    // A value literally named "@" stays apart from the default value, which the file stores as
    // "@=".
    ASSERT_TRUE(Registry::setValue(key, "@", "a value named @"));

    bool found = false;
    EXPECT_EQ(Registry::value(key, "", {}, &found), "QTV.ProgId");
    EXPECT_TRUE(found);
    EXPECT_EQ(Registry::value(key, "name"), "second");
    EXPECT_EQ(Registry::value(key, "@"), "a value named @");
    EXPECT_EQ(Registry::valueNames(key), (QStringList { "", "Name", "Version", "@" }));

    // An absent value and a missing key both give the caller's default and clear found.
    EXPECT_EQ(Registry::value(key, "Scope", "def", &found), "def");
    EXPECT_FALSE(found);
    EXPECT_EQ(Registry::value(key + "\\Missing", "Name", "def", &found), "def");
    EXPECT_FALSE(found);

    // Deletion matches the name without regard to case. The second call finds nothing left and
    // returns false.
    EXPECT_TRUE(Registry::deleteValue(key, "VERSION"));
    EXPECT_FALSE(Registry::deleteValue(key, "Version"));
    EXPECT_FALSE(Registry::deleteValue(key + "\\Missing", "Name"));
    EXPECT_TRUE(Registry::deleteValue(key, ""));
    EXPECT_EQ(Registry::valueNames(key), (QStringList { "Name", "@" }));
}

TEST_F(RegistryFile, DeleteKeyRemovesTheWholeSubtreeOnly)
{
    const QString key = kPlugIns + "\\My Plug";
    Registry::setValue(key + "\\Sub\\Deeper", "v", "1");
    Registry::setValue(key, "Name", "x");
    Registry::setValue(kPlugIns + "\\Sibling", "Name", "y");

    // The lowercased path and the uppercased name still find the key. Its whole subtree goes, and
    // the sibling is untouched.
    EXPECT_TRUE(Registry::deleteKey(kPlugIns.toLower() + "\\MY PLUG"));
    EXPECT_FALSE(Registry::keyExists(key));
    EXPECT_FALSE(Registry::keyExists(key + "\\Sub\\Deeper"));
    EXPECT_EQ(Registry::subKeys(kPlugIns), QStringList { "Sibling" });
    EXPECT_EQ(Registry::value(kPlugIns + "\\Sibling", "Name"), "y");

    // Deleting an absent key, a key under a missing top level, or the empty root path returns
    // false and removes nothing.
    EXPECT_FALSE(Registry::deleteKey(key));
    EXPECT_FALSE(Registry::deleteKey("NOWHERE\\x"));
    EXPECT_FALSE(Registry::deleteKey(""));
    EXPECT_TRUE(Registry::keyExists(kPlugIns));
}

TEST_F(RegistryFile, OddNamesAndValuesRoundTrip)
{
    const QString key = QStringLiteral("SOFTWARE\\[odd]=key%41; ä");
    // Each name is stored with the next name's string as its value, wrapping at the end, so any
    // mix-up between names, values or neighbours shows.
    const QStringList odd = {
        "",
        "a=b",
        "[x]",
        "line1\nline2\r\n",
        "%41",
        "; not a comment",
        "  padded  ",
        QStringLiteral("ä€\U0001F600"),
        "C:\\LonWorks\\",
        "@",
        "=",
        "[",
        "\t",
        "x\x01y",
        "ends with %",
        "@x",
    };
    for (qsizetype i = 0; i < odd.size(); ++i) {
        ASSERT_TRUE(Registry::setValue(key, odd.at(i), odd.at((i + 1) % odd.size())));
    }
    // Names come back in the order they were set, each exactly as written.
    EXPECT_EQ(Registry::valueNames(key), odd);
    for (qsizetype i = 0; i < odd.size(); ++i)
        EXPECT_EQ(Registry::value(key, odd.at(i), "<absent>"), odd.at((i + 1) % odd.size()))
            << odd.at(i).toStdString();
    // Brackets, '=', '%41', ';' and a non-ASCII letter in a key name survive: text passed through
    // the API is stored escaped, so "%41" is not decoded on reading.
    EXPECT_EQ(Registry::subKeys("software"), QStringList { "[odd]=key%41; ä" });
}

TEST_F(RegistryFile, EveryCallSeesWhatAnotherProcessWrote)
{
    // The file is written directly, as another process would. It mixes CRLF and LF line ends, a
    // comment and a blank line, and uses a percent escape in a value.
    writeFile("; written by the host\r\n"
              "[SOFTWARE\\LonWorks]\r\n"
              "LonWorks Path=/opt/lonworks\r\n"
              "\r\n"
              "[SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\My Plug]\n"
              "@=My.ProgId\n"
              "Description=two%0Alines\n");
    EXPECT_EQ(Registry::value("SOFTWARE\\LonWorks", "LonWorks Path"), "/opt/lonworks");
    EXPECT_EQ(Registry::value(kPlugIns + "\\My Plug", ""), "My.ProgId");
    // The escape %0A decodes to a newline.
    EXPECT_EQ(Registry::value(kPlugIns + "\\My Plug", "Description"), "two\nlines");
    // LCA exists only as a path element of a longer section, yet counts as a key.
    EXPECT_TRUE(Registry::keyExists("SOFTWARE\\LonWorks\\LCA"));

    // The rewrite drops the plug-in sections, and the next reads see that at once.
    writeFile("[SOFTWARE\\LonWorks]\nLonWorks Path=/srv/lon\n");
    EXPECT_EQ(Registry::value("SOFTWARE\\LonWorks", "LonWorks Path"), "/srv/lon");
    EXPECT_FALSE(Registry::keyExists(kPlugIns));

    // A write keeps what the other process wrote.
    ASSERT_TRUE(Registry::setValue("SOFTWARE\\LonWorks", "Other", "1"));
    // The rewrite keeps the other process's value and adds a [SOFTWARE] section for the implied
    // parent. It writes LF line ends and ends each section with a blank line.
    EXPECT_EQ(
        fileContents(), "[SOFTWARE]\n\n[SOFTWARE\\LonWorks]\nLonWorks Path=/srv/lon\nOther=1\n\n");
}

TEST_F(RegistryFile, AMalformedFileReadsAsEmptyAndIsNeverOverwritten)
{
    // Each case names its first bad line, which the warning must report. The bad lines are: a
    // value before any section, a line without '=', an unclosed bracket, an empty path element, an
    // undecodable or dangling '%', a key repeated in another case, and a value name repeated in a
    // section.
    const struct
    {
        const char *contents;
        const char *error;
    } cases[] = {
        { "Name=value before any key\n[SOFTWARE]\n", "line 1" },
        { "[SOFTWARE]\nLonWorks Path\n", "line 2" },
        { "[SOFTWARE\n", "line 1" },
        { "[SOFTWARE\\\\LonWorks]\n", "line 1" },
        { "[SOFTWARE\\LonWorks\\]\n", "line 1" },
        { "[\\SOFTWARE]\n", "line 1" },
        { "[SOFTWARE\\A]\n[SOFTWARE\\%G1\\B]\n", "line 2" },
        { "[SOFTWARE\\A\\B]\n[SOFTWARE\\A\\b]\n", "line 2" },
        { "[]\n", "line 1" },
        { "[SOFTWARE]\nName=%G1\n", "line 2" },
        { "[SOFTWARE]\nName=50%\n", "line 2" },
        { "[SOFTWARE]\n[software]\n", "line 2" },
        { "[SOFTWARE]\nName=1\n\nNAME=2\n", "line 4" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.contents);
        writeFile(c.contents);
        WarningCapture warnings;
        bool found = true;
        // A malformed file reads as empty, so the default comes back with found cleared.
        EXPECT_EQ(Registry::value("SOFTWARE", "Name", "def", &found), "def");
        EXPECT_FALSE(found);
        EXPECT_FALSE(Registry::keyExists("SOFTWARE\\x"));
        // All writes refuse, and the check below shows the file still holds its bytes unchanged.
        EXPECT_FALSE(Registry::setValue("SOFTWARE", "Name", "new"));
        EXPECT_FALSE(Registry::createKey("SOFTWARE\\New"));
        EXPECT_FALSE(Registry::deleteKey("SOFTWARE"));
        EXPECT_EQ(fileContents(), QByteArray(c.contents));
        ASSERT_FALSE(warnings.messages().isEmpty());
        EXPECT_TRUE(warnings.messages().first().contains(m_path));
        EXPECT_TRUE(warnings.messages().first().contains(c.error))
            << warnings.messages().first().toStdString();
    }
}

// Something else than a file where the registry or its lock file belongs (another program's named
// pipe or folder, a link to one or to nothing) fails the call at once, naming the registry, and a
// lock file also with what it is, and stays as it is: opening a named pipe would wait for a writer
// for good.
TEST_F(RegistryFile, ARegistryOrLockThatIsNoFileFailsAtOnce)
{
    const QString lock = m_path + ".lock";
    const QString rmlock = lock + ".rmlock"; // taken to clear a lock that looks stale
    const QString pipe = m_dir.filePath("pipe");
    enum Made { Pipe, Folder, LinkToPipe, LinkToNothing };
    const struct
    {
        const char *what;
        QString path;
        Made made;
        const char *said;
    } cases[] = {
        { "registry as a named pipe", m_path, Pipe,
            "it is a named pipe (FIFO), not a regular file" },
        { "registry as a folder", m_path, Folder, "it is a folder, not a regular file" },
        { "registry as a link to a named pipe", m_path, LinkToPipe,
            "it is a named pipe (FIFO), not a regular file" },
        { "lock as a named pipe", lock, Pipe, "is a named pipe (FIFO), not a regular file" },
        { "lock as a folder", lock, Folder, "is a folder, not a regular file" },
        { "lock as a link to a named pipe", lock, LinkToPipe,
            "is a link to a named pipe (FIFO), not a regular file" },
        { "lock as a link to nothing", lock, LinkToNothing,
            "is a link to nothing, not a regular file" },
        { "stale lock's clearing lock as a named pipe", rmlock, Pipe,
            "is a named pipe (FIFO), not a regular file" },
    };
    ASSERT_TRUE(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // For lock-path cases the registry itself is a valid file, so the failure can only come
        // from the lock.
        if (c.path != m_path)
            writeFile("[SOFTWARE]\nName=1\n");
        if (c.path == rmlock) { // a lock an hour old, which Qt takes for stale
            QFile old(lock);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            ASSERT_TRUE(old.setFileTime(
                QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        const auto makePipe = [](const QString &at) {
            return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0;
        };
        // The object is built at the case's path: a named pipe, a folder, a link to a named pipe,
        // or a link to a path that does not exist.
        ASSERT_TRUE(c.made == Pipe     ? makePipe(c.path)
                : c.made == Folder     ? QDir().mkdir(c.path)
                : c.made == LinkToPipe ? makePipe(pipe) && QFile::link(pipe, c.path)
                                       : QFile::link(m_dir.filePath("nothing"), c.path));
        bool written = true;
        WarningCapture warnings;
        // A wait is told by the kernel's word, as it begins: the pipe then gets an end that
        // closes at once, so that the call goes on and the case fails instead of hanging.
        const QString opened = c.made == LinkToPipe ? pipe : c.path;
        const QStringList waits = CallWatchingForWaits(
            [&] {
                Registry::value("SOFTWARE", "Name", "def");
                written = Registry::setValue("SOFTWARE", "Name", "new");
            },
            [&] { ReleaseWaitOn(opened); });
        EXPECT_TRUE(waits.isEmpty())
            << "the call waits on the " << c.what << ": " << waits.join("; ").toStdString();
        EXPECT_FALSE(written);
        ASSERT_FALSE(warnings.messages().isEmpty());
        const QString said = warnings.messages().last();
        // Every message starts by naming the registry file. A lock problem adds the lock's path
        // and what it is.
        EXPECT_TRUE(said.startsWith("Registry " + m_path + ": ")) << said.toStdString();
        if (c.path != m_path) {
            EXPECT_TRUE(said.endsWith(": cannot lock it: its lock file " + c.path + " " + c.said))
                << said.toStdString();
        } else {
            EXPECT_TRUE(said.endsWith(c.said)) << said.toStdString();
        }
        const QFileInfo left(c.path);
        // Nothing is removed or replaced: a link stays a link, a folder a folder, a pipe a
        // non-file.
        EXPECT_TRUE(c.made == Folder ? left.isDir()
                                     : left.isSymLink() || (left.exists() && !left.isFile()));
        // Each case cleans up its object, the pipe, the lock and the registry, so the next case
        // starts from an empty folder.
        ASSERT_TRUE(c.made == Folder ? QDir().rmdir(c.path) : QFile::remove(c.path));
        QFile::remove(pipe);
        QFile::remove(lock);
        QFile::remove(m_path);
    }
}

TEST_F(RegistryFile, LonWorksPathIsInstalledOnFirstUse)
{
    const QString folder = m_dir.filePath("LonWorks");
    ScopedEnv lonworks("LONWORKS_PATH", folder);
    // With no stored value, LonWorksPath takes LONWORKS_PATH, stores it under SOFTWARE\LonWorks
    // and creates the bin, Import and Db folders.
    EXPECT_EQ(LonWorksPath(), folder);
    EXPECT_EQ(Registry::value("SOFTWARE\\LonWorks", "LonWorks Path"), folder);
    for (const char *sub : { "bin", "Import", "Db" })
        EXPECT_TRUE(QFileInfo(folder + "/" + sub).isDir()) << sub;

    // Once installed, the registry decides.
    const QString moved = m_dir.filePath("moved");
    // Once a value is stored it wins over the environment, and the Db folder is made under the new
    // path.
    Registry::setValue("SOFTWARE\\LonWorks", "LonWorks Path", moved);
    EXPECT_EQ(LonWorksPath(), moved);
    EXPECT_TRUE(QFileInfo(moved + "/Db").isDir());
}

TEST_F(RegistryFile, LonWorksPathDefaultsToTheDataFolder)
{
    ScopedEnv unset("LONWORKS_PATH", QString());
    ScopedEnv data("XDG_DATA_HOME", m_dir.filePath("data"));
    // With neither the environment variable nor a stored value, the folder is
    // XDG_DATA_HOME/lonworks.
    EXPECT_EQ(LonWorksPath(), m_dir.filePath("data/lonworks"));
}

namespace {

// Leaves the process no file descriptor while it lives.
class NoDescriptorLeft
{
public:
    // Opening /dev/null returns the lowest free descriptor number. Setting the soft limit to that
    // number forbids every further open, because descriptors must lie below the limit. For
    // example, with 0 to 9 in use, the limit becomes 10. The hard limit is left as it was, so the
    // destructor can restore the earlier soft limit.
    NoDescriptorLeft()
    {
        getrlimit(RLIMIT_NOFILE, &m_previous);
        const int lowestFree = open("/dev/null", O_RDONLY);
        close(lowestFree);
        rlimit none = m_previous;
        none.rlim_cur = rlim_t(lowestFree);
        setrlimit(RLIMIT_NOFILE, &none);
    }
    ~NoDescriptorLeft() { setrlimit(RLIMIT_NOFILE, &m_previous); }

private:
    rlimit m_previous {};
};

} // namespace

// A write that does not reach the file is the caller's to know: none passes for done, and a
// delete that failed does not pass for "there was nothing to delete".
TEST_F(RegistryFile, AWriteThatFailsIsReportedToItsCaller)
{
    const QString key = kPlugIns + "\\My Plug";
    writeFile("[SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\My Plug]\n@=My.ProgId\n\n");
    const QByteArray before = fileContents();
    // A plain file named "blocker" makes any path below it impossible to create, which is how the
    // second cause stops the write.
    QFile blocker(m_dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const struct
    {
        const char *cause;
        std::function<void(const std::function<void()> &)> within;
    } causes[] = {
        { "no file descriptor left",
            [](const std::function<void()> &write) {
                const NoDescriptorLeft none;
                write();
            } },
        { "a file where the registry's folder should be",
            [&](const std::function<void()> &write) {
                ScopedEnv registry("LONWORKS_REGISTRY", m_dir.filePath("blocker/registry.ini"));
                write();
            } },
    };
    for (const auto &c : causes) {
        SCOPED_TRACE(c.cause);
        WarningCapture warnings;
        // Results start opposite to what a failure must give, so a call that leaves them untouched
        // cannot pass.
        bool setOne = true, setMany = true, deletedValue = true, deletedKey = true;
        bool deletedKeys = true, valueFailed = false, keyFailed = false;
        QList<bool> gone;
        c.within([&] {
            setOne = Registry::setValue(key, "Name", "new");
            setMany = Registry::setValues({ { key, "Name", "new" }, { key, "Version", "2" } });
            // The out flag tells a write that failed apart from a value that was not there.
            deletedValue = Registry::deleteValue(key, "", &valueFailed);
            deletedKey = Registry::deleteKey(key, &keyFailed);
            deletedKeys = Registry::deleteKeys({ key }, &gone);
        });
        EXPECT_FALSE(setOne);
        EXPECT_FALSE(setMany);
        EXPECT_FALSE(deletedValue);
        EXPECT_TRUE(valueFailed);
        EXPECT_FALSE(deletedKey);
        EXPECT_TRUE(keyFailed);
        EXPECT_FALSE(deletedKeys);
        // deleteKeys reports per key whether it went, and here none did.
        EXPECT_EQ(gone, QList<bool> { false });
        EXPECT_FALSE(warnings.messages().isEmpty());
        EXPECT_EQ(fileContents(), before);
    }

    // The LonWorks folder's default that cannot be stored is not taken silently.
    {
        ScopedEnv registry("LONWORKS_REGISTRY", m_dir.filePath("blocker/registry.ini"));
        ScopedEnv lonworks("LONWORKS_PATH", m_dir.filePath("LonWorks"));
        WarningCapture warnings;
        // When the default folder cannot be stored, LonWorksPath throws RegistryWriteError instead
        // of returning it.
        EXPECT_THROW(LonWorksPath(), RegistryWriteError);
    }

    // Written, the same calls say so.
    bool failed = true;
    EXPECT_TRUE(Registry::setValues({ { key, "Name", "new" }, { key, "Version", "2" } }));
    EXPECT_EQ(Registry::valueNames(key), (QStringList { "", "Name", "Version" }));
    // Nothing to delete returns false with failed cleared, unlike a write that failed.
    EXPECT_FALSE(Registry::deleteValue(key, "Missing", &failed));
    EXPECT_FALSE(failed);
    QList<bool> gone;
    // deleteKeys succeeds even though one key is missing; gone shows which of the keys were
    // removed.
    EXPECT_TRUE(Registry::deleteKeys({ key, "SOFTWARE\\Missing" }, &gone));
    EXPECT_EQ(gone, (QList<bool> { true, false }));
    EXPECT_FALSE(Registry::deleteKey(key, &failed));
    EXPECT_FALSE(failed);
}

// One reading answers every question of an operation; a change made after it is not in it.
TEST_F(RegistryFile, ASnapshotAnswersFromOneReading)
{
    ASSERT_TRUE(
        Registry::setValues({ { kPlugIns + "\\A", "", "a" }, { kPlugIns + "\\B", "", "b" } }));
    // The snapshot is taken before C is written, so it must not see C.
    const RegistrySnapshot snapshot = Registry::read();
    ASSERT_TRUE(Registry::setValue(kPlugIns + "\\C", "", "c"));
    // A snapshot matches paths without regard to case just as Registry calls do.
    EXPECT_EQ(snapshot.subKeys(kPlugIns.toLower()), (QStringList { "A", "B" }));
    bool found = false;
    EXPECT_EQ(snapshot.value(kPlugIns + "\\b", "", {}, &found), "b");
    EXPECT_TRUE(found);
    EXPECT_EQ(snapshot.value(kPlugIns + "\\C", "", "none", &found), "none");
    EXPECT_FALSE(found);
    EXPECT_TRUE(snapshot.keyExists(kPlugIns + "\\A"));
    EXPECT_EQ(snapshot.valueNames(kPlugIns + "\\A"), QStringList { "" });
    // A fresh call reads the file again and sees all three keys.
    EXPECT_EQ(Registry::subKeys(kPlugIns).size(), 3);
}

TEST_F(RegistryFile, ConcurrentWritersLoseNoUpdate)
{
    // Each writer stands for another process: without the lock around read-change-write one
    // writer's file would replace the other's values.
    constexpr int kWriters = 4;
    constexpr int kValues = 3;
    QList<QThread *> threads;
    for (int w = 0; w < kWriters; ++w) {
        // Each thread writes its own three names, so the four writers must leave 4 × 3 = 12
        // values. Fewer would mean a lost update.
        threads.append(QThread::create([w] {
            for (int v = 0; v < kValues; ++v)
                Registry::setValue("SOFTWARE\\Shared", QStringLiteral("w%1v%2").arg(w).arg(v), "x");
        }));
        threads.last()->start();
    }
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    EXPECT_EQ(Registry::valueNames("SOFTWARE\\Shared").size(), kWriters * kValues);
}

TEST_F(RegistryFile, ListedNamesAreStringsOfTheirOwn)
{
    // The raw UTF-8 byte pair and the %41 escape in section names, and %3D in a value name, decode
    // to ä, A and '='.
    writeFile(
        "[SOFTWARE\\Alpha]\n@=1\n[SOFTWARE\\B\xC3\xA4ta]\n[SOFTWARE\\G%41mma]\nx=1\nY%3D=2\n");
    QString kept;
    {
        QStringList names = Registry::subKeys("software");
        ASSERT_EQ(names, (QStringList { "Alpha", u"Bäta"_s, "GAmma" }));
        for (const QString &name : names)
            EXPECT_EQ(name.utf16()[name.size()], u'\0') << name.toStdString();
        names[0] += "XYZ"; // must not run into the next name
        names[1].prepend("<");
        names[2][0] = u'g';
        EXPECT_EQ(names, (QStringList { "AlphaXYZ", u"<Bäta"_s, "gAmma" }));
        // The copy outlives the list and must stay intact and editable on its own.
        kept = names[2];
    }
    kept += "!";
    EXPECT_EQ(kept, "gAmma!");
    // Editing the returned names changes nothing in the registry.
    EXPECT_EQ(Registry::subKeys("SOFTWARE"), (QStringList { "Alpha", u"Bäta"_s, "GAmma" }));
    EXPECT_EQ(Registry::valueNames("SOFTWARE\\gamma"), (QStringList { "x", "Y=" }));
}

TEST_F(RegistryFile, KeysNamedOnlyInPathsAreFoundHoweverMany)
{
    // One section names hundreds of keys: far more than the file has sections.
    QByteArray path = "SOFTWARE";
    QStringList levels;
    for (int i = 0; i < 500; ++i) {
        path += "\\Level " + QByteArray::number(i);
        levels.append(u"level "_s + QString::number(i));
    }
    // Apart from [SOFTWARE\Other], the file has only the one deep section, so every level above it
    // exists only as part of its path.
    writeFile("[" + path + "]\nv=deep\n[SOFTWARE\\Other]\n");
    const RegistrySnapshot snapshot = Registry::read();
    QString key = "software";
    for (const QString &level : levels) {
        key += u'\\' + level;
        // Every intermediate level must be found, here in lower case, down to the deepest.
        ASSERT_TRUE(snapshot.keyExists(key)) << key.toStdString();
    }
    EXPECT_EQ(snapshot.value(key.toUpper(), "V"), "deep");
    // subKeys lists direct children only: Level 0 and Other.
    EXPECT_EQ(snapshot.subKeys("SOFTWARE"), (QStringList { "Level 0", "Other" }));
    EXPECT_FALSE(snapshot.keyExists(key + "\\Level 500"));
}

// A registry large enough for a reading and its listing to take blocks of more than a megabyte
// answers as a small one does: every name in order, escaped and non-ASCII ones among them, each
// a string of its own, values found, and a write over it keeps every key.
TEST_F(RegistryFile, AReadingOfManyKeysAnswersAsAReadingOfFew)
{
    // Every 997th key (0, 997, …, 29910) carries a raw UTF-8 letter and the %41 escape in its
    // name. The others are plain ASCII.
    constexpr int kKeys = 30000;
    QByteArray text = "[SOFTWARE\\LonWorks]\nLonWorks Path=/tmp\n\n";
    QStringList expected;
    for (int i = 0; i < kKeys; ++i) {
        const QByteArray n = QByteArray::number(i);
        const bool odd = i % 997 == 0;
        text += "[" + kPlugIns.toUtf8() + "\\" + (odd ? "B\xC3\xA4ta G%41mma " : "Plug-in entry ")
            + n + " of the benchmark]\n@=Name " + n + "\nx=" + n + "\n\n";
        expected.append((odd ? u"Bäta GAmma "_s : u"Plug-in entry "_s) + QString::number(i)
            + " of the benchmark");
    }
    writeFile(text);
    QString kept;
    {
        const RegistrySnapshot snapshot = Registry::read();
        QStringList names = snapshot.subKeys(kPlugIns);
        // The listing matches file order for all 30000 names, the escaped ones decoded.
        ASSERT_EQ(names, expected);
        for (const QString &name : names)
            ASSERT_EQ(name.utf16()[name.size()], u'\0') << name.toStdString();
        names[997] += "XYZ"; // must not run into the next name
        // Appending to name 997 leaves its neighbour 998 unchanged.
        EXPECT_EQ(names[998], expected[998]);
        kept = names[kKeys - 1];
        // 29910 is 997 × 30, one of the escaped names, looked up in mixed case with the value name
        // in upper case.
        EXPECT_EQ(
            snapshot.value(kPlugIns + u"\\bäta gamma 29910 OF THE BENCHMARK"_s, "X"), "29910");
        EXPECT_EQ(
            snapshot.valueNames(kPlugIns + "\\" + expected[12345]), (QStringList { "", "x" }));
        EXPECT_FALSE(snapshot.keyExists(kPlugIns + "\\Plug-in entry 30000 of the benchmark"));
    }
    EXPECT_EQ(kept, expected[kKeys - 1]);
    // A write into the large file must keep every other key, as the listing after it checks.
    ASSERT_TRUE(Registry::setValue(kPlugIns + "\\" + expected[0], "y", "new"));
    EXPECT_EQ(Registry::subKeys(kPlugIns), expected);
    EXPECT_EQ(Registry::value(kPlugIns + "\\" + expected[0], "Y"), "new");
}
