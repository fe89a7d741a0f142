#include "LnsFixture.h"
#include "lns/SimDevice.h"
#include "lns/SqliteLibrary.h"
#include "support/FullDisk.h"

#include <functional>
#include <sqlite3.h>

using namespace lns;

namespace {

// The messages of the stand-in's logging category while it lives.
class CapturedLog
{
public:
    CapturedLog() { s_previous = qInstallMessageHandler(Capture); }
    ~CapturedLog()
    {
        qInstallMessageHandler(s_previous);
        s_messages.clear();
    }
    CapturedLog(const CapturedLog &) = delete;
    CapturedLog &operator=(const CapturedLog &) = delete;

    // Takes what was logged so far.
    QStringList Take() { return std::exchange(s_messages, {}); }

private:
    static void Capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (qstrcmp(context.category, "vardek.lns") == 0 && type == QtWarningMsg)
            s_messages << text;
        else if (s_previous)
            s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_messages;
};

class Storage : public LnsTest
{
protected:
    void SetUp() override
    {
        LnsTest::SetUp();
        device = AddDevice("Dev A", VardekXif());
        other = AddDevice("Dev B", VardekXif());
    }
    QString Path() const { return QDir(ObjectServer::DatabaseFolder()).filePath(name + ".sqlite"); }
    static QString Request(int n) { return "SMI " + QString::asprintf("%06X", n) + "00"; }
    static QByteArray RequestBytes(int n)
    {
        return QByteArray::fromHex(QByteArray::number(n, 16).rightJustified(6, '0') + "00");
    }

    std::shared_ptr<AppDevice> device, other;
};

// Each request taken drops the oldest of its device beyond the newest kKeptServiceRequests; the
// other device's log stays, a request through the NV is logged last, and a removed device's log
// goes with it.
TEST_F(Storage, TheRequestLogKeepsTheNewestRequestsOfEachDevice)
{
    NetworkDb db(Path(), false);
    const int logged = kKeptServiceRequests + 5;
    db.Write([&] {
        for (int n = 1; n <= logged; ++n) {
            LogServiceRequest(db, device->Handle(), ServiceProtocol::Smi, RequestBytes(n));
            if (n % 2000 == 0)
                LogServiceRequest(db, other->Handle(), ServiceProtocol::Smi, RequestBytes(n));
        }
    });
    QStringList kept;
    for (int n = logged - kKeptServiceRequests + 1; n <= logged; ++n)
        kept << Request(n);
    EXPECT_EQ(ReceivedServiceRequests(db, device->Handle()), kept);
    EXPECT_EQ(ReceivedServiceRequests(db, other->Handle()),
        QStringList({ Request(2000), Request(4000) }));

    const auto in = device->Interface()->NetworkVariables()->Item("nviService");
    in->SetFormat(Format::RawHexPacked);
    in->SetValue("7F0102");
    kept.removeFirst();
    kept << "automaton 7F0102" + QString("00").repeated(17);
    EXPECT_EQ(ReceivedServiceRequests(db, device->Handle()), kept);
    EXPECT_EQ(db.Value("SELECT count(*) FROM service_requests").toInt(), kKeptServiceRequests + 2);

    subsystem->AppDevices()->Remove(QStringLiteral("Dev A"));
    EXPECT_TRUE(ReceivedServiceRequests(db, device->Handle()).isEmpty());
    EXPECT_EQ(ReceivedServiceRequests(db, other->Handle()).size(), 2);
}

// A device whose count of requests ran out (four thousand million of them) keeps its log in
// order and goes on logging.
TEST_F(Storage, TheRequestLogGoesOnWhenTheCountRunsOut)
{
    NetworkDb db(Path(), false);
    db.Write([&] {
        for (int n = 1; n <= kKeptServiceRequests; ++n)
            LogServiceRequest(db, other->Handle(), ServiceProtocol::Smi, RequestBytes(n));
        db.Run("UPDATE service_requests SET id=id+? WHERE device_id=?",
            { qint64(0xFFFFFFFF) - kKeptServiceRequests, other->Handle() });
        LogServiceRequest(db, other->Handle(), ServiceProtocol::Smi, RequestBytes(0));
    });
    QStringList kept;
    for (int n = 2; n <= kKeptServiceRequests; ++n)
        kept << Request(n);
    kept << Request(0);
    EXPECT_EQ(ReceivedServiceRequests(db, other->Handle()), kept);
    EXPECT_EQ(db.Value("SELECT max(id) - min(id) FROM service_requests").toLongLong(),
        kKeptServiceRequests - 1);
}

// A change the database refuses (here: a connection that may only read) fails the call that
// asked for it with an LnsError, logs why under vardek.lns and changes nothing; the process
// goes on and the next change succeeds.
TEST_F(Storage, AFailedChangeIsAnErrorOfItsCallAndLogged)
{
    NetworkDb &db = device->Ref().ctx->Db();
    const auto nv = device->Interface()->NetworkVariables()->Item("nvoSwitch_1");
    nv->SetFormat(Format::RawHexPacked);
    const QString value = nv->Value();
    const auto in = device->Interface()->NetworkVariables()->Item("nviService");
    in->SetFormat(Format::RawHexPacked);
    const struct
    {
        const char *what;
        std::function<void()> change;
    } cases[] = {
        { "an NV write", [&] { nv->SetValue("01020304"); } },
        { "a service request", [&] { in->SetValue("110303400000"); } },
        { "a new device", [&] { AddDevice("Dev C", VardekXif()); } },
        { "a device's extension record", [&] { device->Extensions()->Add("HELVOR_SMI"); } },
    };
    CapturedLog log;
    db.Value("PRAGMA query_only=ON");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LNS_ERROR(c.change(), Err::Database);
        const QStringList messages = log.Take();
        ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
        EXPECT_TRUE(messages[0].contains("readonly")) << messages[0].toStdString();
    }
    db.Value("PRAGMA query_only=OFF");
    EXPECT_EQ(nv->Value(), value);
    EXPECT_EQ(subsystem->AppDevices()->Count(), 2);
    EXPECT_EQ(device->Extensions()->Count(), 0);
    EXPECT_TRUE(ReceivedServiceRequests(db, device->Handle()).isEmpty());
    for (const auto &c : cases)
        c.change();
    EXPECT_TRUE(log.Take().isEmpty());
    EXPECT_EQ(nv->Value(), "01020304");
}

// A change on a full disk fails its call naming the full disk, in the text and as the cause the
// window side shows, and changes nothing; once there is room again, the change is made.
TEST_F(Storage, AChangeOnAFullDiskNamesTheFullDisk)
{
    const auto nv = device->Interface()->NetworkVariables()->Item("nvoSwitch_1");
    nv->SetFormat(Format::RawHexPacked);
    const QString value = nv->Value();
    CapturedLog log;
    {
        const FullDisk full;
        try {
            nv->SetValue("01020304");
            ADD_FAILURE() << "written";
        } catch (const LnsError &e) {
            EXPECT_EQ(e.number(), int(Err::Database));
            EXPECT_EQ(e.cause(), kDiskFull);
            EXPECT_TRUE(e.description().contains("disk full")) << e.description().toStdString();
        }
        EXPECT_EQ(nv->Value(), value);
    }
    const QStringList messages = log.Take();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages[0].contains("could not be written: disk full"))
        << messages[0].toStdString();
    nv->SetValue("01020304");
    EXPECT_EQ(nv->Value(), "01020304");
}

// Short of space SQLite may meet a full disk as an I/O error: with little room left that is named
// a full disk too; any other failure keeps SQLite's words.
TEST(NetworkDbFailure, TheCauseNamesAFullDisk)
{
    const struct
    {
        int result;
        const char *error;
        qint64 freeBytes;
        QString cause;
    } cases[] = {
        { SQLITE_FULL, "database or disk is full", 1 << 30, kDiskFull },
        { SQLITE_IOERR_WRITE, "disk I/O error", 12 * 1024, kDiskFull },
        { SQLITE_IOERR_SHMSIZE, "disk I/O error", 0, kDiskFull },
        { SQLITE_IOERR_WRITE, "disk I/O error", 1 << 30, "disk I/O error" },
        { SQLITE_IOERR, "disk I/O error", -1, "disk I/O error" },
        { SQLITE_BUSY, "database is locked", 0, "database is locked" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(NetworkDb::FailureCause(c.result, c.error, c.freeBytes), c.cause)
            << c.result << " with " << c.freeBytes << " bytes free";
}

TEST(SqliteLibrary, TheDriverRunsOnThisProgramsLibrary)
{
    CheckSqliteLibrary();
    const SqliteLibrary own = OwnSqliteLibrary();
    const SqliteLibrary driver = DriverSqliteLibrary();
    EXPECT_EQ(driver.version, own.version);
    EXPECT_EQ(driver.sourceId, own.sourceId);
    EXPECT_EQ(driver.vfs, own.vfs);
    EXPECT_TRUE(SqliteLibraryMismatch(driver, own).isEmpty());
}

TEST(SqliteLibrary, AMismatchSaysWhatDiffers)
{
    const SqliteLibrary own = OwnSqliteLibrary();
    int copy = 0;
    const struct
    {
        const char *what;
        SqliteLibrary driver;
        QStringList named; // empty: no mismatch
    } cases[] = {
        { "the same library", own, {} },
        { "another version", { "3.7.17", "2013-05-20 other", own.vfs, {} },
            { "3.7.17", own.version, "2013-05-20 other", own.sourceId } },
        { "the same version from other sources", { own.version, "other source", own.vfs, {} },
            { "other source", own.sourceId } },
        { "a copy of its own", { own.version, own.sourceId, &copy, {} }, { "copy", own.version } },
        // Not taken for a copy of its own: the cause is that it could not be asked.
        { "a connection that does not name its VFS",
            { own.version, own.sourceId, nullptr, "its connection does not name its VFS" },
            { "cannot be checked", "does not name its VFS", own.version } },
        { "no driver", {}, { "QSQLITE", "missing" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = SqliteLibraryMismatch(c.driver, own);
        EXPECT_EQ(text.isEmpty(), c.named.isEmpty()) << text.toStdString();
        for (const QString &part : c.named)
            EXPECT_TRUE(text.contains(part))
                << text.toStdString() << " lacks " << part.toStdString();
    }
}

} // namespace
