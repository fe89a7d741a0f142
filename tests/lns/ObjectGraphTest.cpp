/*
 * Checks the object graph a server builds over a network database. It covers collections indexed
 * from 1 or by exact name, Parent chains and class IDs up to the network, lazy reads of a device's
 * interface, device templates and component applications. It also covers the rules for naming,
 * creating, opening and closing networks. Network creation is driven through a race with a second
 * server, a zero file size limit and part files left by a dead process, and each case checks which
 * files remain in ObjectServer::DatabaseFolder. Objects taken before a close or a server reset are
 * kept and must then refuse work with NotOpen.
 */
#include "LnsFixture.h"
#include "support/TiedProcess.h"

#include <QProcess>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace lns;

namespace {

// The object path of an alias lookup: walks Parent to the network as the shell does.
QString ObjectPath(const std::shared_ptr<Object> &object)
{
    // Builds the path outwards from the object's own name. Collections and the interface match no
    // branch and add nothing, devices and systems add "/" + name, a subsystem adds "." + name, and
    // the network's name ends the loop. For Switch[0] of Dev A in Sub this gives
    // "<network>/System.Sub/Dev A/Switch[0]".
    QString path = "/" + object->Name();
    for (auto o = object->Parent();; o = o->Parent()) {
        const qint32 id = o->ClassId();
        if (id == ClassIds::AppDevice || id == ClassIds::System)
            path = "/" + o->Name() + path;
        else if (id == ClassIds::Subsystem)
            path = "." + o->Name() + path;
        else if (id == ClassIds::Network)
            return o->Name() + path;
    }
}

} // namespace

using ObjectGraph = LnsTest;

TEST_F(ObjectGraph, CollectionsFindItemsByPositionAndName)
{
    const auto device = AddDevice("Dev A");
    const auto objects = device->Interface()->lonmarkObjects();
    // The small XIF gives three LonMark objects. Positions are 1-based, so Switch[1], whose Index
    // is 2, is item 3, and position and name lead to the same shared object.
    ASSERT_EQ(objects->Count(), 3);
    EXPECT_EQ(objects->Item(1)->Name(), "Node");
    EXPECT_EQ(objects->Item("Switch[1]")->Index(), 2);
    EXPECT_EQ(objects->Item(3), objects->Item("Switch[1]")); // one object, however it is found

    const auto nvs = device->Interface()->NetworkVariables();
    ASSERT_EQ(nvs->Count(), 7);
    // For every NV of this device, the position starts at 1 and the index at 0, so they differ by
    // one.
    for (int i = 0; i < nvs->Count(); ++i)
        EXPECT_EQ(nvs->Item(i + 1)->Index(), i); // item i + 1 is device NV i

    // An object lists its NVs by member index, so request and status come first.
    const auto nodeNvs = objects->Item(1)->NetworkVariables();
    QStringList names;
    for (const auto &nv : *nodeNvs)
        names << nv->Name();
    EXPECT_EQ(
        names, QStringList({ "nviRequest", "nvoStatus", "nviTime", "nviService", "nvoService" }));
    EXPECT_EQ(nodeNvs->Item(2), nvs->Item("nvoStatus"));

    EXPECT_EQ(device->ConfigProperties()->Item("DeviceSetting")->ByteLength(), 2);
    EXPECT_EQ(objects->Item(2)->ConfigProperties()->Item("Table")->Dimension(), 3);
    EXPECT_EQ(nvs->Item("nvoSwitch_1")->ConfigProperties()->Item(1)->Name(), "Heartbeat");
    EXPECT_EQ(subsystem->AppDevices()->Item("Dev A"), device);
    EXPECT_EQ(system->Subsystems()->Item(1), subsystem);
    EXPECT_EQ(subsystem->RouterDevices()->Count(), 0);

    // 0 and -1 fall below the first position and 4 lies past the last of three, so each is
    // refused.
    for (int position : { 0, -1, 4 })
        EXPECT_LNS_ERROR(objects->Item(position), Err::NotFound);
    EXPECT_LNS_ERROR(objects->Item("switch[1]"), Err::NotFound); // names match exactly
    EXPECT_LNS_ERROR(nvs->Item(""), Err::NotFound);
    EXPECT_LNS_ERROR(subsystem->AppDevices()->Item("Dev B"), Err::NotFound);
    EXPECT_LNS_ERROR(network->Systems()->Item(2), Err::NotFound);
    EXPECT_LNS_ERROR(server->Networks()->Item("no such network"), Err::NotFound);
}

TEST_F(ObjectGraph, ParentChainsAndClassIds)
{
    const auto device = AddDevice("Dev A");
    const auto object = device->Interface()->lonmarkObjects()->Item("Switch[0]");
    EXPECT_EQ(object->ClassId(), 28);
    EXPECT_EQ(object->Parent()->ClassId(), ClassIds::LonMarkObjects);
    EXPECT_EQ(object->Parent()->Parent()->ClassId(), ClassIds::Interface);
    EXPECT_EQ(object->Parent()->Parent()->Parent(), device);

    // An NV reached through its object leads up the same way.
    const auto nv = object->NetworkVariables()->Item(1);
    EXPECT_EQ(nv->ClassId(), 22);
    EXPECT_EQ(nv->Parent()->ClassId(), ClassIds::NetworkVariables);
    EXPECT_EQ(nv->Parent()->Parent()->Parent(), device);

    const auto cp = nv->ConfigProperties()->Item("Heartbeat");
    EXPECT_EQ(cp->ClassId(), ClassIds::ConfigProperty);
    EXPECT_EQ(cp->Parent()->ClassId(), ClassIds::ConfigProperties);
    EXPECT_EQ(cp->Parent()->Parent(), nv);

    EXPECT_EQ(device->ClassId(), 7);
    EXPECT_EQ(device->Parent()->ClassId(), ClassIds::AppDevices);
    EXPECT_EQ(device->Parent()->Parent(), subsystem);
    EXPECT_EQ(subsystem->ClassId(), 5);
    EXPECT_EQ(system->ClassId(), 3);
    EXPECT_EQ(network->ClassId(), 1);
    EXPECT_EQ(ObjectPath(object), name + "/System.Sub/Dev A/Switch[0]");
    EXPECT_EQ(subsystem->Path(), "System.Sub");

    const auto record = object->Extensions()->Add("HELVOR_Matrix");
    EXPECT_EQ(record->Parent()->ClassId(), ClassIds::Extensions);
    EXPECT_EQ(record->Parent()->Parent(), object);

    EXPECT_LNS_ERROR(object->Parent()->Name(), Err::NotSupported); // collections have no name
    EXPECT_LNS_ERROR(network->Parent()->Parent(), Err::NotFound); // the top ends the walk
}

// The NVs and CPs of a device are read when first asked for, through the interface or through
// any of its objects; whichever way comes first, the graph is the one a whole read gives.
TEST_F(ObjectGraph, AnInterfaceReadInPartsIsTheOneReadWhole)
{
    AddDevice("Dev A");
    // Lists device CPs, then NVs with their CPs, then objects with their NVs and CPs, in a fixed
    // order. Two reads compare equal only if they found the same members with the same names and
    // indexes.
    const auto members = [](const std::shared_ptr<Interface> &itf) {
        QStringList seen;
        for (const auto &cp : *itf->ConfigProperties())
            seen << "device " + cp->Name();
        for (const auto &nv : *itf->NetworkVariables()) {
            seen << QStringLiteral("nv %1 %2").arg(nv->Index()).arg(nv->Name());
            for (const auto &cp : *nv->ConfigProperties())
                seen << "  " + cp->Name();
        }
        for (const auto &object : *itf->lonmarkObjects()) {
            seen << "object " + object->Name();
            for (const auto &nv : *object->NetworkVariables())
                seen << "  nv " + nv->Name();
            for (const auto &cp : *object->ConfigProperties())
                seen << "  cp " + cp->Name();
        }
        return seen;
    };
    // Reopening first makes the reference a whole read of a fresh graph, with nothing kept from
    // adding the device; it has 23 lines.
    Reopen();
    const QStringList whole = members(subsystem->AppDevices()->Item("Dev A")->Interface());
    EXPECT_EQ(whole.size(), 23);

    // Each entry reads one part first: the interface's NVs, its CPs, or the NVs or CPs of one
    // object.
    const std::function<void(const std::shared_ptr<Interface> &)> firstAsked[] = {
        [](const std::shared_ptr<Interface> &itf) { itf->NetworkVariables(); },
        [](const std::shared_ptr<Interface> &itf) { itf->ConfigProperties(); },
        [](const std::shared_ptr<Interface> &itf) {
            itf->lonmarkObjects()->Item(2)->NetworkVariables();
        },
        [](const std::shared_ptr<Interface> &itf) {
            itf->lonmarkObjects()->Item(3)->ConfigProperties();
        },
    };
    for (const auto &ask : firstAsked) {
        // A reopen before each entry discards the graph, so the part under test is the very first
        // read.
        Reopen();
        const auto device = subsystem->AppDevices()->Item("Dev A");
        const auto itf = device->Interface();
        ask(itf);
        EXPECT_EQ(members(itf), whole);
        const auto object = itf->lonmarkObjects()->Item("Switch[0]");
        const auto nv = object->NetworkVariables()->Item(1);
        // Whether reached through its object or through the interface, nvoSwitch_1 is one shared
        // object, and its device and the object's CP lead back to the same owners.
        EXPECT_EQ(nv, itf->NetworkVariables()->Item("nvoSwitch_1"));
        EXPECT_EQ(nv->Device(), device);
        EXPECT_EQ(object->ConfigProperties()->Item("Mode")->Parent()->Parent(), object);
    }

    // An object kept beyond its network says so, read or not.
    Reopen();
    const auto object
        = subsystem->AppDevices()->Item("Dev A")->Interface()->lonmarkObjects()->Item(2);
    network->Close();
    EXPECT_LNS_ERROR(object->NetworkVariables()->Item(1)->Value(), Err::NotOpen);
}

TEST_F(ObjectGraph, DevicesHaveTheirOwnStableHandles)
{
    const auto a = AddDevice("Dev A");
    const auto b = AddDevice("Dev B");
    EXPECT_NE(a->Handle(), b->Handle());
    const qint32 handleB = b->Handle();
    Reopen();
    EXPECT_EQ(subsystem->AppDevices()->Item("Dev B")->Handle(), handleB);
}

TEST_F(ObjectGraph, DevicesComeWithTheirTemplate)
{
    AddDevice("Dev A");
    AddDevice("Dev B");
    const auto templates = system->TemplateLibrary()->deviceTemplates();
    ASSERT_EQ(templates->Count(), 1); // the second device reuses the first one's template
    const auto tmpl = templates->ItemByProgramId("8000010203040506");
    EXPECT_EQ(tmpl->Name(), "small");
    EXPECT_EQ(templates->ItemByProgramId("8000010203040506")->Name(), tmpl->Name());
    EXPECT_EQ(tmpl->Interface()->lonmarkObjects()->Item("Switch[1]")->Index(), 2);
    EXPECT_LNS_ERROR(templates->ItemByProgramId("9FFFB20C0A1B0401"), Err::NotFound);

    // A template added by name has no program ID until an XIF is imported, which fills in the ID
    // and the interface. Renaming onto a taken name is refused just as adding one is.
    const auto other = templates->Add("other", 1);
    EXPECT_EQ(other->ProgramId(), "");
    EXPECT_LNS_ERROR(templates->Add("small"), Err::AlreadyExists);
    EXPECT_LNS_ERROR(other->SetName("small"), Err::AlreadyExists);
    other->Import(SmallXif());
    EXPECT_EQ(other->ProgramId(), "8000010203040506");
    EXPECT_EQ(other->Interface()->lonmarkObjects()->Count(), 3);
    // A template keeps its program ID.
    ASSERT_TRUE(QFile::exists(VardekXif()));
    EXPECT_LNS_ERROR(other->Import(VardekXif()), Err::InvalidValue);
}

TEST_F(ObjectGraph, ComponentApplicationsOnTemplatesAndTheirObjects)
{
    AddDevice("Dev A");
    const auto tmpl = system->TemplateLibrary()->deviceTemplates()->Item(1);
    const auto apps = tmpl->Interface()->lonmarkObjects()->Item("Switch[0]")->componentApps();
    // A second app with the same name is refused even with another prog ID; a new name with the
    // same prog ID is accepted, so the count reaches 2.
    const auto app = apps->Add("VDK - Controller QTV52804", "QTV52804.LNSPlugInAPI", 28);
    app->SetCommand(13);
    app->SetDeviceType("VDK - Controller");
    app->SetVersion("1.0");
    app->SetManufacturerId("1048498");
    app->SetIsDefault(true);
    EXPECT_LNS_ERROR(apps->Add("VDK - Controller QTV52804", "Other.App", 28), Err::AlreadyExists);
    apps->Add("VDK - Controller QTV52804 (1)", "QTV52804.LNSPlugInAPI", 28);

    // A fresh lookup shows the settings written through the first handle were kept.
    const auto again = tmpl->Interface()->lonmarkObjects()->Item("Switch[0]")->componentApps();
    ASSERT_EQ(again->Count(), 2);
    const auto first = again->Item(1);
    EXPECT_EQ(first->ProgId(), "QTV52804.LNSPlugInAPI");
    EXPECT_EQ(first->ObjectClass(), 28);
    EXPECT_EQ(first->Command(), 13);
    EXPECT_EQ(first->DeviceType(), "VDK - Controller");
    EXPECT_EQ(first->Version(), "1.0");
    EXPECT_EQ(first->ManufacturerId(), "1048498");
    EXPECT_TRUE(first->IsDefault());
    // Lists are separate: the template's own list and the other object's stay empty.
    EXPECT_EQ(tmpl->componentApps()->Count(), 0);
    EXPECT_EQ(tmpl->Interface()->lonmarkObjects()->Item("Switch[1]")->componentApps()->Count(), 0);

    // Removing position 2 before position 1 keeps position 1 on the first app. Afterwards the
    // older list and the kept handle both see the removal.
    again->Remove(2);
    again->Remove(1);
    EXPECT_EQ(apps->Count(), 0);
    EXPECT_LNS_ERROR(first->Command(), Err::NotFound);
    EXPECT_LNS_ERROR(apps->Remove(1), Err::NotFound);
}

TEST_F(ObjectGraph, UnsafeNetworkNamesAreRefused)
{
    // The refused names are the empty name, names with surrounding spaces, a leading dot, a path
    // separator, "..", a line break, a tab or a NUL character.
    const QStringList bad = { "", " lead", "trail ", ".hidden", "a/b", "a\\b", "..", "a..b",
        "../up", "line\nbreak", "tab\there", QString("nul") + QChar(0) };
    // Listing the folder before and after shows that no refused name left a file; the "../up" case
    // is also checked outside the folder.
    const QStringList before = QDir(ObjectServer::DatabaseFolder()).entryList(QDir::Files);
    for (const QString &n : bad)
        EXPECT_LNS_ERROR(server->Networks()->Add(n), Err::InvalidName);
    EXPECT_EQ(QDir(ObjectServer::DatabaseFolder()).entryList(QDir::Files), before);
    EXPECT_FALSE(QFile::exists(QDir(ObjectServer::DatabaseFolder()).filePath("../up.sqlite")));

    EXPECT_LNS_ERROR(server->Networks()->Add(name.toUpper()), Err::AlreadyExists);
    // Non-ASCII letters, an inner space and an inner dot are allowed. Files left from an earlier
    // test run are removed first so that Add does not meet them.
    const QString fine = QString::fromUtf8("Büro 2.OG");
    RemoveNetworkFiles(fine);
    EXPECT_EQ(server->Networks()->Add(fine)->Name(), fine);
    EXPECT_EQ(server->Networks()->Item(fine)->Name(), fine);
    RemoveNetworkFiles(fine);
}

// Made by another process while this one builds a name that differs only in letter case: the
// name is taken once, and the loser leaves nothing behind.
TEST_F(ObjectGraph, ANameTakenMeanwhileInAnotherCaseWins)
{
    const QDir db(ObjectServer::DatabaseFolder());
    RemoveNetworkFiles("Race1");
    RemoveNetworkFiles("race1");
    // AddWhole runs the callback while the new network is being built. Inside it a second server
    // creates "race1", so the outer creation finds its name already taken in the other case.
    EXPECT_LNS_ERROR(server->Networks()->AddWhole("Race1",
                         [](lns::Network &) {
                             ObjectServer other;
                             other.Open();
                             other.Networks()->Add("race1");
                         }),
        Err::AlreadyExists);
    // Only race1.sqlite matches, so the losing creation left no file under that name, and a lookup
    // of "Race1" finds the winner.
    EXPECT_EQ(db.entryList({ "race1*" }, QDir::Files), QStringList { "race1.sqlite" });
    EXPECT_EQ(server->Networks()->Item("Race1")->Name(), "race1");
    RemoveNetworkFiles("race1");
}

// A name whose lock file cannot be written (a full disk, here a file size limit of nothing) is
// refused at once with the system's cause, not as one another process holds.
TEST_F(ObjectGraph, AClaimWhoseLockFileCannotBeWrittenNamesTheCause)
{
    // The soft file size limit drops to 0 while the hard limit stays, so writing any byte fails.
    // SIGXFSZ is ignored so that the failing write returns EFBIG instead of ending the process.
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit none { 0, limit.rlim_max };
    const auto signal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    QString text;
    try {
        // If Add does not throw, text stays empty and the checks below fail.
        server->Networks()->Add("Unclaimed");
    } catch (const LnsError &e) {
        text = e.description();
    }
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, signal);
    EXPECT_TRUE(text.contains("Cannot claim the network name \"Unclaimed\"")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLocal8Bit(strerror(EFBIG)))) << text.toStdString();
    EXPECT_FALSE(text.contains("another process")) << text.toStdString();
    EXPECT_TRUE(QDir(ObjectServer::DatabaseFolder()).entryList({ "*nclaimed*" }).isEmpty());
}

// A creator that was killed leaves the files of its half-built network; the next listing or
// creation, of any name, removes them, but never those of a creator still at work.
TEST_F(ObjectGraph, ListingOrCreatingRemovesWhatKilledCreatorsLeft)
{
    // Running a short process to its end gives the ID of a process that no longer exists; the
    // test's own ID stands for a creator still at work.
    TiedProcess gone;
    gone.start("true");
    ASSERT_TRUE(gone.waitForStarted(10000));
    const QString dead = QString::number(gone.processId());
    ASSERT_TRUE(gone.waitForFinished(10000));
    const QString alive = QString::number(QCoreApplication::applicationPid());
    const QDir db(ObjectServer::DatabaseFolder());
    // A part file carries its creator's process ID after ".part-", and may have WAL and SHM
    // companions. These belong to the dead process and span two network names.
    const QStringList deadFiles = { "Left.sqlite.part-" + dead, "Left.sqlite.part-" + dead + "-wal",
        "Other net.sqlite.part-" + dead + "-shm" };
    const QString working = "Busy.sqlite.part-" + alive;
    // Both a plain count of the networks and the creation of an unrelated network must do the
    // cleanup.
    const std::function<void()> ways[] = {
        [&] { (void)server->Networks()->Count(); },
        [&] {
            RemoveNetworkFiles("Fresh");
            server->Networks()->AddWhole("Fresh", [](lns::Network &) {});
            RemoveNetworkFiles("Fresh");
        },
    };
    for (const auto &way : ways) {
        for (const QString &file : deadFiles + QStringList { working }) {
            QFile f(db.filePath(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("half");
        }
        way();
        for (const QString &file : deadFiles)
            EXPECT_FALSE(db.exists(file)) << file.toStdString();
        EXPECT_TRUE(db.exists(working));
        // The live creator's file survives each way and is removed by hand, so the next way starts
        // from the same set of files.
        QFile::remove(db.filePath(working));
    }
}

TEST_F(ObjectGraph, BadDevicesChangeNothing)
{
    AddDevice("Dev A");
    QFile broken(QDir::temp().filePath("broken-object-graph.xif"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // A short XIF that the reader refuses, used to show that a failed import adds neither a device
    // nor a template.
    broken.write(
        "a\r\nb\r\nc\r\n80:00:01:02:03:04:05:06\r\nOBJECT 0 0 Node\r\nNV 0 x 2 0 1 in 0 ZZZZ\r\n");
    broken.close();

    EXPECT_LNS_ERROR(AddDevice("", SmallXif()), Err::InvalidName);
    EXPECT_LNS_ERROR(AddDevice("a/b", SmallXif()), Err::InvalidName);
    EXPECT_LNS_ERROR(AddDevice("Dev A", SmallXif()), Err::AlreadyExists);
    EXPECT_LNS_ERROR(AddDevice("Dev B", broken.fileName()), Err::XifError);
    EXPECT_LNS_ERROR(AddDevice("Dev B", "/nonexistent.xif"), Err::XifError);
    broken.remove();
    // One device and one template remain, and the reopen shows nothing reached the database
    // either.
    EXPECT_EQ(subsystem->AppDevices()->Count(), 1);
    EXPECT_EQ(system->TemplateLibrary()->deviceTemplates()->Count(), 1);
    Reopen();
    EXPECT_EQ(subsystem->AppDevices()->Count(), 1);
}

TEST_F(ObjectGraph, ClosedThingsReportNotOpen)
{
    const auto device = AddDevice("Dev A");
    const auto nv = device->Interface()->NetworkVariables()->Item(1);
    const auto cp = device->ConfigProperties()->Item(1);
    // Objects taken before the close still exist, but each read, count or add through them is
    // refused with NotOpen.
    network->Close();
    EXPECT_FALSE(network->IsOpen());
    EXPECT_LNS_ERROR(nv->Value(), Err::NotOpen);
    EXPECT_LNS_ERROR(cp->RawValue(), Err::NotOpen);
    EXPECT_LNS_ERROR(device->Extensions()->Count(), Err::NotOpen);
    EXPECT_LNS_ERROR(network->Systems(), Err::NotOpen);
    EXPECT_LNS_ERROR(system->Subsystems()->Add("x"), Err::NotOpen);

    // The server refuses to change its remote flag while open, and closes networks with itself.
    network->Open();
    EXPECT_LNS_ERROR(server->SetRemote(true), Err::NotSupported);
    // Closing the server also closes its open network; afterwards the network cannot be opened and
    // the server lists nothing. Only a closed server accepts the remote flag.
    server->Close();
    EXPECT_FALSE(network->IsOpen());
    EXPECT_LNS_ERROR(server->Networks(), Err::NotOpen);
    EXPECT_LNS_ERROR(network->Open(), Err::NotOpen);
    server->SetRemote(true);
    EXPECT_TRUE(server->Remote());
}

TEST_F(ObjectGraph, NetworkInterfaces)
{
    EXPECT_EQ(server->NetworkInterfaces()->Item("LON1")->ClassId(), ClassIds::NetworkInterface);
    EXPECT_LNS_ERROR(server->NetworkInterfaces()->Item("Internet"), Err::NotFound);
    EXPECT_EQ(server->ActiveNetworkInterface(), nullptr);
    // No interface is active until one of the server's own interfaces is set; one made outside its
    // collection is refused with NotFound.
    server->SetActiveNetworkInterface(server->NetworkInterfaces()->Item(1));
    EXPECT_EQ(server->ActiveNetworkInterface()->Name(), "LON1");
    EXPECT_LNS_ERROR(
        server->SetActiveNetworkInterface(std::make_shared<NetworkInterface>("x", nullptr)),
        Err::NotFound);
}

TEST_F(ObjectGraph, ABrokenDatabaseFileIsReportedAndLeftAlone)
{
    const QString path = QDir(ObjectServer::DatabaseFolder()).filePath("Broken.sqlite");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray garbage(4096, 'x');
    file.write(garbage);
    file.close();

    const auto broken = server->Networks()->Item("broken"); // names are found in any case
    EXPECT_EQ(broken->Name(), "Broken");
    // Opening fails with Err::Database and leaves the network closed. The byte comparison below
    // shows the file was neither rewritten nor repaired.
    EXPECT_LNS_ERROR(broken->Open(), Err::Database);
    EXPECT_FALSE(broken->IsOpen());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
    file.close();
    RemoveNetworkFiles("Broken");
}

TEST_F(ObjectGraph, ObjectsOutliveTheirServerSafely)
{
    const auto networks = server->Networks();
    const auto device = AddDevice("Dev A");
    // The server is reset while the test still holds the network, the network list and a device.
    // This closes the network, and each held object then refuses work with NotOpen.
    server.reset();
    EXPECT_FALSE(network->IsOpen());
    EXPECT_LNS_ERROR(network->Open(), Err::NotOpen);
    EXPECT_LNS_ERROR(networks->Count(), Err::NotOpen);
    EXPECT_LNS_ERROR(device->Reset(), Err::NotOpen);
}
