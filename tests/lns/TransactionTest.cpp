#include "LnsFixture.h"
#include "lns/XfbFile.h"

#include <QTemporaryDir>

namespace {

QStringList AppNames(const lns::ComponentAppCollection &list)
{
    QStringList names;
    for (const auto &app : list)
        names << app->Name();
    return names;
}

} // namespace

using TransactionTest = LnsTest;

TEST_F(TransactionTest, KeepsTheChangesOnlyWhenCommitted)
{
    {
        lns::Transaction tx(*system);
        system->componentApps()->Add("A", "X.Y", 7);
    }
    EXPECT_EQ(system->componentApps()->Count(), 0);

    {
        lns::Transaction tx(*system);
        system->componentApps()->Add("A", "X.Y", 7);
        system->TemplateLibrary()->deviceTemplates()->Add("T");
        tx.Commit();
    }
    Reopen();
    EXPECT_EQ(AppNames(*system->componentApps()), QStringList { "A" });
    EXPECT_EQ(system->TemplateLibrary()->deviceTemplates()->Count(), 1);
}

TEST_F(TransactionTest, AFailedChangeInsideUndoesOnlyItself)
{
    lns::Transaction tx(*system);
    const auto apps = system->componentApps();
    apps->Add("A", "X.Y", 7);
    {
        lns::Transaction inner(*system);
        apps->Add("B", "X.Y", 7);
        // Leaving without Commit undoes B only.
    }
    EXPECT_LNS_ERROR(apps->Add("A", "X.Y", 7), lns::Err::AlreadyExists);
    apps->Add("C", "X.Y", 7);
    tx.Commit();
    Reopen();
    EXPECT_EQ(AppNames(*system->componentApps()), QStringList({ "A", "C" }));
}

TEST_F(TransactionTest, ClosingTheNetworkHalfWayKeepsNothing)
{
    auto tx = std::make_unique<lns::Transaction>(*system);
    system->componentApps()->Add("A", "X.Y", 7);
    network->Close();
    EXPECT_LNS_ERROR(tx->Commit(), lns::Err::NotOpen);
    tx.reset();
    network->Open();
    system = network->Systems()->Item(1);
    EXPECT_EQ(system->componentApps()->Count(), 0);
    // The network takes new changes as before.
    system->componentApps()->Add("B", "X.Y", 7);
    EXPECT_EQ(system->componentApps()->Count(), 1);
}

// The statements kept prepared on the connection: values come back as the query layer gives
// them, a single change commits once, and a statement or nested change that fails inside a
// transaction undoes only itself.
TEST(NetworkDbStatements, ValuesChangesAndFailuresInsideATransaction)
{
    QTemporaryDir dir;
    lns::NetworkDb db(dir.filePath("n.sqlite"), true, "N");
    db.Write([&] { db.Exec("CREATE TABLE t(k INTEGER PRIMARY KEY, v, CHECK(k < 100))"); });
    const qint64 commits = lns::NetworkDb::Commits();
    EXPECT_EQ(db.Change("INSERT INTO t(k, v) VALUES(?, ?)", { 1, QByteArray("\x01\x00", 2) }), 1);
    EXPECT_EQ(db.Change("INSERT INTO t(k, v) VALUES(?, ?)", { 2, QByteArray() }), 1);
    EXPECT_EQ(db.Change("INSERT INTO t(k, v) VALUES(?, ?)", { 3, QStringLiteral("drei") }), 1);
    EXPECT_EQ(lns::NetworkDb::Commits(), commits + 3);

    EXPECT_EQ(
        db.Value("SELECT v FROM t WHERE k=?", { 1 }).toByteArray(), QByteArray("\x01\x00", 2));
    const QVariant null = db.Value("SELECT v FROM t WHERE k=?", { 2 });
    EXPECT_TRUE(null.isValid());
    EXPECT_TRUE(null.isNull()); // a null byte array is stored as NULL
    EXPECT_FALSE(db.Value("SELECT v FROM t WHERE k=?", { 9 }).isValid()); // no row
    EXPECT_EQ(db.Value("SELECT count(*) FROM t").metaType(), QMetaType::fromType<qint64>());
    EXPECT_EQ(db.Rows("SELECT k, v FROM t WHERE k>=? ORDER BY k", { 2 }),
        (QList<QVariantList> { { qint64(2), null }, { qint64(3), QStringLiteral("drei") } }));
    EXPECT_EQ(db.Run("UPDATE t SET v=? WHERE k>?", { 7, 1 }), 2);

    db.Write([&] {
        db.Change("UPDATE t SET v=? WHERE k=?", { 10, 1 });
        EXPECT_LNS_ERROR(db.Change("INSERT INTO t(k) VALUES(?)", { 1 }), lns::Err::Database);
        EXPECT_LNS_ERROR(db.Change("INSERT INTO t(k) VALUES(?)", { 200 }), lns::Err::Database);
        EXPECT_THROW(db.Write([&] {
            db.Change("UPDATE t SET v=? WHERE k=?", { 20, 2 });
            throw std::runtime_error("undone");
        }),
            std::runtime_error);
        db.Change("UPDATE t SET v=? WHERE k=?", { 30, 3 });
    });
    EXPECT_EQ(db.Rows("SELECT k, v FROM t ORDER BY k"),
        (QList<QVariantList> {
            { qint64(1), qint64(10) }, { qint64(2), qint64(7) }, { qint64(3), qint64(30) } }));
    EXPECT_LNS_ERROR(db.Value("SELECT nothing FROM t"), lns::Err::Database);
}

// A connection of its own (another tool, an earlier program) shares the network's file: it sees
// every commit whole, a rolled back one not at all, and its own commits are seen in turn, also
// for large transactions and after the log started over.
TEST(NetworkDbFile, CommitsAreSharedWithAConnectionOfTheDefaultKind)
{
    QTemporaryDir dir;
    // A name that a URI would read as a query, a fragment or an escape: it is a plain file name.
    const QString path = dir.filePath(QStringLiteral("n ?vfs=x#%41 \u00fc.sqlite"));
    lns::NetworkDb db(path, true, "N");
    db.Write([&] { db.Exec("CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB NOT NULL)"); });
    {
        RawDb raw(path);

        struct Case
        {
            int rows, bytes;
            bool commit;
        };
        int k = 0;
        qint64 expectedBytes = 0;
        // One short row, a transaction of about 600 KiB, one that fails and one of one page.
        for (const Case c : { Case { 1, 16, true }, Case { 600, 1000, true },
                 Case { 50, 1000, false }, Case { 1, 900, true } }) {
            const auto change = [&] {
                for (int i = 0; i < c.rows; ++i)
                    db.Run("INSERT INTO t(k, v) VALUES(?, ?)",
                        { ++k, QByteArray(c.bytes, char('a' + k % 26)) });
                if (!c.commit)
                    throw std::runtime_error("undone");
            };
            if (c.commit) {
                db.Write(change);
                expectedBytes += qint64(c.rows) * c.bytes;
            } else {
                EXPECT_THROW(db.Write(change), std::runtime_error);
            }
            EXPECT_EQ(raw.Run("SELECT total(length(v)) FROM t").toLongLong(), expectedBytes)
                << c.rows << " rows of " << c.bytes;
            // The other connection writes in turn; this one sees it.
            raw.Run("UPDATE t SET v=x'00' WHERE k=(SELECT max(k) FROM t)");
            EXPECT_EQ(db.Value("SELECT v FROM t WHERE k=(SELECT max(k) FROM t)").toByteArray(),
                QByteArray(1, '\0'));
            expectedBytes = raw.Run("SELECT total(length(v)) FROM t").toLongLong();
        }
        // Past a checkpoint the log starts over at its head; commits still reach the other side.
        raw.Run("PRAGMA wal_checkpoint(TRUNCATE)");
        for (int i = 0; i < 3; ++i)
            db.Change("UPDATE t SET v=? WHERE k=?", { QByteArray(300, char('0' + i)), 2 });
        EXPECT_EQ(raw.Run("SELECT v FROM t WHERE k=2").toByteArray(), QByteArray(300, '2'));
        EXPECT_EQ(raw.Run("PRAGMA integrity_check").toString(), "ok");
    }
}

// A transaction that dirties more pages than the page cache holds writes some of them to the log
// before it ends. Rolled back, they must never reach the file again: another connection's later
// commits take that part of the log. Both connections see exactly the committed rows, and the
// file stays whole, also for a fresh connection after both closed. The rolled back transaction
// overwrites rows of one page each in place, so the file's first page (its size and free list)
// stays as it was.
TEST(NetworkDbFile, ATransactionRolledBackPastThePageCacheLeavesLaterCommitsWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("n.sqlite");
    // The keys and the total length of the values.
    const QString rows = "SELECT group_concat(k) || ':' || sum(length(v)) FROM (SELECT k, v FROM "
                         "t ORDER BY k)";
    QStringList keys;
    for (int k = 1; k <= 60; ++k)
        keys << QString::number(k);
    std::string committed;
    {
        lns::NetworkDb db(path, true, "N");
        db.Write([&] {
            db.Exec("CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB NOT NULL)");
            for (int k = 1; k <= 60; ++k)
                db.Run("INSERT INTO t(k, v) VALUES(?, ?)", { k, QByteArray(900, 'a') });
        });
        db.Value("PRAGMA cache_size=8");
        RawDb raw(path);
        // What this connection reads, or the error it met.
        const auto here = [&](const QString &sql) {
            try {
                return db.Value(sql).toString().toStdString();
            } catch (const lns::LnsError &e) {
                return e.description().toStdString();
            }
        };
        for (int round = 0; round < 3; ++round) {
            // The log copied into the database, as SQLite does every thousand pages: the
            // transaction reads its pages from the database file.
            raw.Run("PRAGMA wal_checkpoint(TRUNCATE)");
            EXPECT_THROW(db.Write([&] {
                for (int k = 1; k <= 60; ++k)
                    db.Run("UPDATE t SET v=? WHERE k=?", { QByteArray(900, 'x'), k });
                throw std::runtime_error("undone");
            }),
                std::runtime_error);
            raw.Run(QStringLiteral("UPDATE t SET v=randomblob(900) WHERE k=%1").arg(round + 1));
            raw.Run(
                QStringLiteral("INSERT INTO t(k, v) VALUES(%1, randomblob(900))").arg(100 + round));
            keys << QString::number(100 + round);
            committed
                = QStringLiteral("%1:%2").arg(keys.join(',')).arg(900 * keys.size()).toStdString();
            EXPECT_EQ(here(rows), committed) << "round " << round;
            EXPECT_EQ(here("PRAGMA integrity_check"), "ok") << "round " << round;
            EXPECT_EQ(raw.Run(rows).toString().toStdString(), committed) << "round " << round;
            EXPECT_EQ(raw.Run("PRAGMA integrity_check").toString().toStdString(), "ok")
                << "round " << round;
        }
    }
    RawDb fresh(path);
    EXPECT_EQ(fresh.Run("PRAGMA integrity_check").toString().toStdString(), "ok");
    EXPECT_EQ(fresh.Run(rows).toString().toStdString(), committed);
}

TEST(XfbFile, MatchesOnlyTheInterfaceFileItWasMadeFrom)
{
    QTemporaryDir dir;
    QFile source(VardekXif());
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray xif = source.readAll();
    const QString xifPath = dir.filePath("70315926.XIF");
    const auto write = [](const QString &path, const QByteArray &data) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    };
    write(xifPath, xif);
    EXPECT_EQ(lns::xfb::CompanionPath(xifPath), dir.filePath("70315926.XFB"));
    EXPECT_LNS_ERROR(lns::xfb::Check(xifPath), lns::Err::XifError); // no companion yet

    const QByteArray xfb = lns::xfb::Make(xif, xifPath);
    EXPECT_TRUE(xfb.startsWith("XFB 1\r\nProgramId 9FFFB20C0A1B0401\r\nXifSize "));
    write(lns::xfb::CompanionPath(xifPath), xfb);
    lns::xfb::Check(xifPath);

    write(xifPath, xif + "# changed\r\n");
    EXPECT_LNS_ERROR(lns::xfb::Check(xifPath), lns::Err::XifError);
    EXPECT_LNS_ERROR(lns::xfb::Make("not an interface file", "bad"), lns::Err::XifError);
}
