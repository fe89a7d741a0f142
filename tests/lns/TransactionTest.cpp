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
