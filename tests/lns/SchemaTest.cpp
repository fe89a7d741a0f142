#include "LnsFixture.h"
#include "lns/AutomatonResponder.h"
#include "lns/SmiBus.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <functional>

using namespace lns;

namespace {

const QStringList kDeviceTables
    = { "automaton_state", "smi_bus", "smi_motors", "service_requests" };

// A file of notes as a writer that did not finish leaves it: with a rollback journal ("-journal"
// in `left`), part of its transaction already in the file; else with its commits only in its
// WAL ("-wal"), and with the shared memory file when "-shm" is in `left`. The files are copied
// while the writer is at that point; `walBytes` cuts the WAL, as a writer killed while it wrote it.
void LeaveAsACrash(const QString &path, const QStringList &left, qint64 walBytes = -1)
{
    const QString source = path + ".source";
    const bool journal = left.contains("-journal");
    {
        RawDb raw(source);
        if (!journal) {
            raw.Run("PRAGMA journal_mode=WAL");
            raw.Run("PRAGMA wal_autocheckpoint=0");
        }
        raw.Run("CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT)");
        raw.Run("INSERT INTO notes(text) VALUES('kept')");
        if (journal) {
            // A small cache writes changed pages into the file before the commit.
            raw.Run("PRAGMA cache_size=1");
            raw.Run("BEGIN");
            for (int i = 0; i < 300; ++i)
                raw.Run("INSERT INTO notes(text) VALUES(hex(randomblob(200)))");
        }
        for (const QString &suffix : QStringList { "" } + left)
            EXPECT_TRUE(QFile::copy(source + suffix, path + suffix)) << suffix.toStdString();
        if (walBytes >= 0) {
            EXPECT_TRUE(QFile::resize(path + "-wal", walBytes));
        }
        if (journal)
            raw.Run("ROLLBACK");
    }
    for (const char *suffix : { "", "-journal", "-wal", "-shm" })
        QFile::remove(source + suffix);
}

class Schema : public LnsTest
{
protected:
    QString Path() const { return QDir(ObjectServer::DatabaseFolder()).filePath(name + ".sqlite"); }
};

TEST_F(Schema, ANewNetworkHoldsEveryTableOfTheDeviceAndTheVersion)
{
    network->Close();
    RawDb raw(Path());
    EXPECT_EQ(raw.Run("PRAGMA user_version").toInt(), 3);
    for (const QString &table : kDeviceTables)
        EXPECT_TRUE(raw.HasTable(table)) << table.toStdString();
    EXPECT_FALSE(raw.Run("SELECT value FROM meta WHERE key='schema'").isValid());
}

TEST_F(Schema, ReadingTheDeviceOpensNoWriteTransaction)
{
    const auto device = AddDevice("Dev A");
    NetworkDb db(Path(), false);
    const qint64 before = NetworkDb::Commits();
    EXPECT_EQ(ReadAutomatonState(db, device->Handle(), 0).State, 0);
    EXPECT_TRUE(LoadSmiBus(db, device->Handle()).motors.isEmpty());
    EXPECT_TRUE(SmiBusOf(*device).motors.isEmpty());
    EXPECT_TRUE(ReceivedServiceRequests(db, device->Handle()).isEmpty());
    NetworkDb again(Path(), false); // an up-to-date database is only read when opened
    EXPECT_EQ(NetworkDb::Commits(), before);
    // Readers work also where the process may change nothing more.
    NetworkDb::EndChangesAfter(0);
    bool read = false;
    try {
        read = LoadSmiBus(db, device->Handle()).motors.isEmpty()
            && ReceivedServiceRequests(db, device->Handle()).isEmpty();
    } catch (const LnsError &) {
    }
    NetworkDb::EndChangesAfter(-1);
    EXPECT_TRUE(read);
}

// A database of the first version: the version in meta, user_version 0, and of the device's
// tables only those its responders had made by then.
TEST_F(Schema, AnEarlierDatabaseIsBroughtUpToDateAndKeepsItsData)
{
    const struct
    {
        const char *what;
        QStringList kept; // the device's tables that existed
    } cases[] = {
        { "no table of the device", {} },
        { "the SMI tables, with a motor", { "smi_bus", "smi_motors" } },
        { "every table of the device", kDeviceTables },
    };
    SmiBus bus;
    bus.lines = 3;
    bus.motors = { { 0x1234, 2, 1, 5, 40 } };
    AutomatonState state;
    state.State = 7;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString deviceName = QString::fromLatin1(c.what);
        const auto device = AddDevice(deviceName);
        const qint32 handle = device->Handle();
        {
            NetworkDb db(Path(), false);
            if (c.kept.contains("smi_motors"))
                StoreSmiBus(db, handle, bus);
            if (c.kept.contains("automaton_state"))
                StoreAutomatonState(db, handle, 1, state);
        }
        network->Close();
        {
            RawDb raw(Path());
            for (const QString &table : kDeviceTables)
                if (!c.kept.contains(table))
                    raw.Run("DROP TABLE " + table);
            raw.Run("INSERT INTO meta(key, value) VALUES('schema', '1')");
            raw.Run("PRAGMA user_version=0");
        }

        const qint64 before = NetworkDb::Commits();
        Reopen();
        EXPECT_EQ(NetworkDb::Commits(), before + 1); // the migration is one transaction
        {
            RawDb raw(Path());
            EXPECT_EQ(raw.Run("PRAGMA user_version").toInt(), 3);
            EXPECT_FALSE(raw.Run("SELECT value FROM meta WHERE key='schema'").isValid());
            for (const QString &table : kDeviceTables)
                EXPECT_TRUE(raw.HasTable(table)) << table.toStdString();
        }
        const auto reopened = subsystem->AppDevices()->Item(deviceName);
        EXPECT_EQ(reopened->Handle(), handle);
        NetworkDb db(Path(), false);
        const SmiBus stored = LoadSmiBus(db, handle);
        EXPECT_EQ(stored.motors.size(), c.kept.contains("smi_motors") ? 1 : 0);
        if (c.kept.contains("smi_motors")) {
            EXPECT_EQ(stored.lines, 3);
            EXPECT_EQ(stored.motors[0], bus.motors[0]);
        }
        EXPECT_EQ(
            ReadAutomatonState(db, handle, 1).State, c.kept.contains("automaton_state") ? 7 : 0);
        // The device answers and logs as on a new network.
        const auto in = reopened->Interface()->NetworkVariables()->Item("nviService");
        in->SetFormat(Format::RawHexPacked);
        in->SetValue("7F0100");
        EXPECT_EQ(ReceivedServiceRequests(db, handle).size(), 1);
    }
}

// A database of the second version numbered the request log's rows across all devices and kept
// every one: each device keeps its newest requests, in their order, and logs on after them.
TEST_F(Schema, TheRequestLogOfTheSecondVersionKeepsTheNewestOfEachDevice)
{
    const qint32 a = AddDevice("Dev A")->Handle();
    const qint32 b = AddDevice("Dev B")->Handle();
    network->Close();
    {
        RawDb raw(Path());
        raw.Run("DROP TABLE service_requests");
        raw.Run("CREATE TABLE service_requests(id INTEGER PRIMARY KEY, device_id INTEGER, "
                "protocol TEXT, request BLOB)");
        // Device A's requests 1 to n, with one of B's after every thousandth, and a row of no
        // device.
        raw.Run(QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
                               "WHERE n < %1) INSERT INTO service_requests(device_id, protocol, "
                               "request) SELECT CASE WHEN n % 1001 = 0 THEN %2 ELSE %3 END, ")
                    .arg(kKeptServiceRequests + 6)
                    .arg(b)
                    .arg(a)
            + "'SMI', zeroblob(2) || CAST(printf('%06X', n) AS BLOB) FROM r");
        raw.Run("INSERT INTO service_requests(device_id, protocol, request) VALUES(NULL, 'SMI', "
                "x'00')");
        raw.Run("PRAGMA user_version=2");
    }
    Reopen();
    QStringList keptA, keptB;
    for (int n = 1; n <= kKeptServiceRequests + 6; ++n)
        (n % 1001 == 0 ? keptB : keptA) << "SMI 0000"
                + QString::fromLatin1(QString::asprintf("%06X", n).toLatin1().toHex().toUpper());
    keptA = keptA.mid(keptA.size() - kKeptServiceRequests);
    NetworkDb db(Path(), false);
    EXPECT_EQ(RawDb(Path()).Run("PRAGMA user_version").toInt(), 3);
    EXPECT_EQ(ReceivedServiceRequests(db, b), keptB);
    EXPECT_EQ(ReceivedServiceRequests(db, a), keptA);
    EXPECT_EQ(db.Value("SELECT count(*) FROM service_requests").toInt(),
        kKeptServiceRequests + keptB.size());

    const auto in = subsystem->AppDevices()->Item("Dev A")->Interface()->NetworkVariables()->Item(
        "nviService");
    in->SetFormat(Format::RawHexPacked);
    in->SetValue("7F0102");
    keptA.removeFirst();
    keptA << "automaton 7F0102" + QString("00").repeated(17);
    EXPECT_EQ(ReceivedServiceRequests(db, a), keptA);
}

TEST_F(Schema, ADatabaseOfALaterVersionOrOfNoneIsRefusedAndLeftAsItIs)
{
    AddDevice("Dev A");
    network->Close();
    const struct
    {
        const char *what;
        QStringList change, undo;
        const char *error;
    } cases[] = {
        { "a later version", { "PRAGMA user_version=4" }, { "PRAGMA user_version=3" },
            "made by a later version (schema 4" },
        { "no version", { "PRAGMA user_version=0" }, { "PRAGMA user_version=3" },
            "is not a network database" },
        { "no meta table", { "ALTER TABLE meta RENAME TO other", "PRAGMA user_version=0" },
            { "ALTER TABLE other RENAME TO meta", "PRAGMA user_version=3" },
            "is not a network database" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            RawDb raw(Path());
            for (const QString &sql : c.change)
                raw.Run(sql);
        }
        const qint64 before = NetworkDb::Commits();
        try {
            NetworkDb db(Path(), false);
            ADD_FAILURE() << "opened";
        } catch (const LnsError &e) {
            EXPECT_EQ(e.number(), int(Err::Database));
            EXPECT_TRUE(e.description().contains(c.error)) << e.description().toStdString();
        }
        EXPECT_EQ(NetworkDb::Commits(), before);
        RawDb raw(Path());
        EXPECT_EQ(raw.Run("SELECT count(*) FROM devices").toInt(), 1);
        for (const QString &sql : c.undo)
            raw.Run(sql);
    }
    Reopen();
    EXPECT_EQ(subsystem->AppDevices()->Count(), 1);
}

// A file in the database folder that is refused, as the networks are listed and opened, keeps
// every byte, and gets no companion files.
TEST_F(Schema, AFileThatIsRefusedIsLeftByteForByte)
{
    const QDir folder(ObjectServer::DatabaseFolder());
    const auto sqlite = [&](const QString &file, const QStringList &statements) {
        RawDb raw(folder.filePath(file));
        for (const QString &sql : statements)
            raw.Run(sql);
    };
    const auto bytes = [&](const QString &file, const QByteArray &content) {
        QFile out(folder.filePath(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    };
    // What a writer that did not finish leaves of a file of notes: its rollback journal with
    // part of a transaction already in the file, or commits only in its WAL (with or without
    // the shared memory file).
    const auto crashed = [&](const QString &file, const QStringList &left, qint64 walBytes = -1) {
        LeaveAsACrash(folder.filePath(file), left, walBytes);
    };
    // Another program's file that carries a number of ours.
    const auto numbered = [&](int version) {
        return [&, version](const QString &f) {
            sqlite(f, { "CREATE TABLE t(x)", QString("PRAGMA user_version=%1").arg(version) });
        };
    };
    const struct
    {
        const char *file;
        std::function<void(const QString &)> make;
        const char *error;
    } cases[] = {
        { "Foreign.sqlite",
            [&](const QString &f) {
                sqlite(f,
                    { "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT)",
                        "INSERT INTO notes(text) VALUES('kept')" });
            },
            "is not a network database" },
        { "Empty.sqlite", [&](const QString &f) { bytes(f, {}); }, "is not a network database" },
        { "Garbage.sqlite", [&](const QString &f) { bytes(f, QByteArray(3000, 'x')); },
            "not a database" },
        { "Later.sqlite",
            [&](const QString &f) {
                sqlite(f,
                    { "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                        "INSERT INTO meta VALUES('name', 'Later')", "PRAGMA user_version=99" });
            },
            "later version" },
        // Another program's files whose number or meta table looks like ours.
        { "Version1.sqlite", numbered(1), "is not a network database" },
        { "Version2.sqlite", numbered(2), "is not a network database" },
        { "Version3.sqlite", numbered(3), "is not a network database" },
        { "OtherMeta.sqlite",
            [&](const QString &f) {
                sqlite(f,
                    { "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                        "INSERT INTO meta VALUES('schema', '1')",
                        "INSERT INTO meta VALUES('name', 'Other')" });
            },
            "is not a network database" },
        { "Journal.sqlite", [&](const QString &f) { crashed(f, { "-journal" }); },
            "is not a network database" },
        { "Wal.sqlite",
            [&](const QString &f) {
                crashed(f, { "-wal", "-shm" });
            },
            "is not a network database" },
        { "WalAlone.sqlite", [&](const QString &f) { crashed(f, { "-wal" }); },
            "is not a network database" },
        // Killed as it started its WAL: the header, no frame; with the shared memory file, and
        // nobody attached.
        { "WalHeader.sqlite",
            [&](const QString &f) {
                crashed(f, { "-wal", "-shm" }, 32);
            },
            "is not a network database" },
        { "WalPartFrame.sqlite",
            [&](const QString &f) {
                crashed(f, { "-wal", "-shm" }, 100);
            },
            "is not a network database" },
    };
    const auto read = [&](const QString &file) {
        QFile in(folder.filePath(file));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    for (const auto &c : cases)
        c.make(c.file);
    const QStringList files = folder.entryList(QDir::Files);
    QHash<QString, QByteArray> before;
    for (const QString &file : files)
        before.insert(file, read(file));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const auto listed = server->Networks()->Item(QString::fromLatin1(c.file).chopped(7));
        try {
            listed->Open();
            ADD_FAILURE() << "opened";
        } catch (const LnsError &e) {
            EXPECT_EQ(e.number(), int(Err::Database));
            EXPECT_TRUE(e.description().contains(c.error)) << e.description().toStdString();
        }
        for (const QString &file : files)
            if (file.startsWith(QLatin1String(c.file))) {
                EXPECT_TRUE(read(file) == before.value(file)) << file.toStdString() << " changed";
            }
    }
    EXPECT_EQ(folder.entryList(QDir::Files), files);
    for (const auto &c : cases)
        for (const char *suffix : { "", "-journal", "-wal", "-shm" })
            QFile::remove(folder.filePath(c.file) + suffix);
}

// A network whose writer ended before its commits reached the file is opened with them, with or
// without the shared memory file it left. One whose writer was killed while it wrote its WAL (the
// header alone, a frame in part, a shared memory file of an earlier WAL) is opened at once with
// what the file holds.
TEST_F(Schema, ANetworkLeftByACrashIsOpenedWithItsCommits)
{
    AddDevice("Dev A");
    const QDir folder(ObjectServer::DatabaseFolder());
    // The shared memory file of the WAL the device's addition made, kept after it went.
    const QString earlierShm = folder.filePath("earlier-shm");
    ASSERT_TRUE(QFile::copy(Path() + "-shm", earlierShm));
    network->Close();
    network->Open();
    subsystem = network->Systems()->Item(1)->Subsystems()->Item("Sub");
    AddDevice("Dev B");
    const struct
    {
        const char *name;
        QStringList left;
        qint64 walBytes; // -1: as it is
        int devices;
    } cases[] = {
        { "Crashed", { "-wal", "-shm" }, -1, 2 },
        { "CrashedNoShm", { "-wal" }, -1, 2 },
        { "CrashedWalHeader", { "-wal", "-shm" }, 32, 1 },
        { "CrashedWalHeaderNoShm", { "-wal" }, 32, 1 },
        { "CrashedPartFrame", { "-wal", "-shm" }, 32 + 24 + 100, 1 },
        { "CrashedEarlierShm", { "-wal", "earlier" }, 32, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The network's own connection keeps the commits in the WAL while it is open.
        const QString copy = folder.filePath(QString::fromLatin1(c.name) + ".sqlite");
        for (const QString &suffix : QStringList { "" } + c.left)
            ASSERT_TRUE(suffix == "earlier" ? QFile::copy(earlierShm, copy + "-shm")
                                            : QFile::copy(Path() + suffix, copy + suffix));
        if (c.walBytes >= 0) {
            ASSERT_TRUE(QFile::resize(copy + "-wal", c.walBytes));
        }
        ASSERT_GT(QFileInfo(copy + "-wal").size(), 0);
        QElapsedTimer timer;
        timer.start();
        const auto crashed = server->Networks()->Item(QString::fromLatin1(c.name));
        crashed->Open();
        EXPECT_LT(timer.elapsed(), 20000) << "the opening waited";
        EXPECT_EQ(crashed->Systems()->Item(1)->Subsystems()->Item("Sub")->AppDevices()->Count(),
            c.devices);
        crashed->Close();
        EXPECT_FALSE(QFileInfo::exists(copy + "-wal")) << "the WAL was not brought in";
        RemoveNetworkFiles(QString::fromLatin1(c.name));
    }
    QFile::remove(earlierShm);
}

} // namespace
