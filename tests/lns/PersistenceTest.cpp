/*
 * Checks that what the object graph writes goes straight to the network's database. NV values, raw
 * CP bytes, object requests, device state, extension records, component apps, template names and
 * saved monitoring options are read back after a reopen or through a second server's own
 * connection. Extension records are also checked for order, exact key matching, removal, and what
 * happens to a removed device's records.
 */
#include "LnsFixture.h"

using namespace lns;

using Persistence = LnsTest;

TEST_F(Persistence, EverythingWrittenSurvivesAReopen)
{
    {
        const auto device = AddDevice("Dev A");
        const auto itf = device->Interface();
        // The tab-separated bytes 1, 2, 3, 4 are read back as two-digit hex: 01\t02\t03\t04.
        itf->NetworkVariables()->Item("nvoSwitch_2")->SetValue("1\t2\t3\t4");
        itf->lonmarkObjects()
            ->Item("Switch[0]")
            ->ConfigProperties()
            ->Item("Table")
            ->SetRawValues(0, 3, QByteArray::fromHex("0F0E0D0C0B0A"));
        itf->lonmarkObjects()->Item("Switch[1]")->Request(Request::Disabled);
        device->SetState(12);

        auto record = device->Extensions()->Add("HELVOR_SMI");
        record->SetValue1("slots");
        // Value2 is left unset and comes back as an empty string.
        record->SetValue3("third");
        itf->lonmarkObjects()
            ->Item("Switch[0]")
            ->Extensions()
            ->Add("HELVOR_Matrix")
            ->SetValue1("id\\");
        // A 5000-character value checks that long texts are stored whole.
        system->Extensions()->Add("HELVOR_Matrix_1")->SetValue2(QString("x").repeated(5000));
        system->componentApps()->Add("Cmd", "Some.App", 7)->SetCommand(13);
        system->TemplateLibrary()->deviceTemplates()->Item(1)->SetName("70315926");

        const auto nv = itf->NetworkVariables()->Item("nvoSwitch_1");
        nv->SetDsMonitorTag(5);
        nv->SetDsFormatType(Format::RawHexPacked);
        nv->SetDsPollInterval(10);
        // Saving keeps the tag, format and interval current at DsSaveOptions. The later interval
        // of 20 is lost at the reopen, which reads back 10.
        nv->DsSaveOptions();
        nv->SetDsPollInterval(20); // not saved
    }
    Reopen();

    const auto device = subsystem->AppDevices()->Item("Dev A");
    const auto itf = device->Interface();
    EXPECT_EQ(itf->NetworkVariables()->Item("nvoSwitch_2")->Value(), "01\t02\t03\t04");
    EXPECT_EQ(itf->lonmarkObjects()
                  ->Item("Switch[0]")
                  ->ConfigProperties()
                  ->Item("Table")
                  ->RawValue()
                  .toHex(),
        "0f0e0d0c0b0a");
    EXPECT_EQ(itf->lonmarkObjects()->Item("Switch[1]")->Status(), "2,0,1,0");
    EXPECT_EQ(device->State(), 12);

    const auto record = device->Extensions()->Item("HELVOR_SMI");
    EXPECT_EQ(record->Value1(), "slots");
    EXPECT_EQ(record->Value2(), "");
    EXPECT_EQ(record->Value3(), "third");
    EXPECT_EQ(itf->lonmarkObjects()->Item("Switch[0]")->Extensions()->Item(1)->Value1(), "id\\");
    EXPECT_EQ(system->Extensions()->Item("HELVOR_Matrix_1")->Value2(), QString("x").repeated(5000));
    EXPECT_EQ(system->componentApps()->Item("Cmd")->Command(), 13);
    EXPECT_EQ(system->TemplateLibrary()->deviceTemplates()->Item(1)->Name(), "70315926");

    const auto nv = itf->NetworkVariables()->Item("nvoSwitch_1");
    EXPECT_EQ(nv->DsMonitorTag(), 5);
    EXPECT_EQ(nv->DsFormatType(), Format::RawHexPacked);
    EXPECT_EQ(nv->DsPollInterval(), 10);
    EXPECT_FALSE(nv->DsPause());
    // Formats are per session: they start anew.
    EXPECT_EQ(nv->Format(), Format::RawHex);
}

TEST_F(Persistence, ASecondConnectionSeesEveryWriteAtOnce)
{
    const auto device = AddDevice("Dev A");
    const auto nv = device->Interface()->NetworkVariables()->Item("nvoSwitch_2");

    // Another server has its own database connection, as another process would.
    ObjectServer other;
    other.Open();
    const auto otherNetwork = other.Networks()->Item(name);
    otherNetwork->Open();
    const auto otherDevice
        = otherNetwork->Systems()->Item(1)->Subsystems()->Item("Sub")->AppDevices()->Item("Dev A");
    const auto otherNv = otherDevice->Interface()->NetworkVariables()->Item("nvoSwitch_2");

    // Each write through one server is read at once through the other, with no reopen. The letters
    // a to d are written as hex digits and read back as 0A to 0D.
    nv->SetValue("a\tb\tc\td");
    EXPECT_EQ(otherNv->Value(), "0A\t0B\t0C\t0D");
    otherNv->SetValue("1\t1\t1\t1");
    EXPECT_EQ(nv->Value(), "01\t01\t01\t01");
    otherDevice->Extensions()->Add("Key")->SetValue2("from the other side");
    EXPECT_EQ(device->Extensions()->Item("Key")->Value2(), "from the other side");
    // Both connections read the same stored handle for the device.
    EXPECT_EQ(otherDevice->Handle(), device->Handle());
}

TEST_F(Persistence, ExtensionRecords)
{
    const auto device = AddDevice("Dev A");
    const auto ext = device->Extensions();
    EXPECT_EQ(ext->Count(), 0);
    EXPECT_LNS_ERROR(ext->Item("HELVOR_SMI"), Err::NotFound);
    ext->Add("b");
    ext->Add("a");
    EXPECT_LNS_ERROR(ext->Add("a"), Err::AlreadyExists);
    EXPECT_LNS_ERROR(ext->Add(""), Err::InvalidName);
    ASSERT_EQ(ext->Count(), 2);
    EXPECT_EQ(ext->Item(1)->Key(), "b"); // in the order they were added
    EXPECT_EQ(ext->Item(2)->Key(), "a");
    EXPECT_LNS_ERROR(ext->Item("A"), Err::NotFound); // keys match exactly
    ext->Item("a")->SetValue2(QString()); // an unset text is stored as empty
    EXPECT_EQ(ext->Item("a")->Value2(), "");

    const auto b = ext->Item("b");
    // The handle b, taken before the removal, now refuses reads and writes with NotFound instead
    // of returning old values.
    ext->Remove("b");
    EXPECT_EQ(ext->Count(), 1);
    EXPECT_LNS_ERROR(b->Value1(), Err::NotFound);
    EXPECT_LNS_ERROR(b->SetValue1("x"), Err::NotFound);
    // Records belong to their owner only.
    EXPECT_EQ(system->Extensions()->Count(), 0);
    EXPECT_EQ(device->Interface()->lonmarkObjects()->Item(1)->Extensions()->Count(), 0);

    const qint32 removed = device->Handle();
    // Removing the device removes its records. A new device with the same name gets a new handle
    // and an empty record list, and the old handle answers NotFound.
    subsystem->AppDevices()->Remove("Dev A");
    const auto again = AddDevice("Dev A");
    EXPECT_NE(again->Handle(), removed); // handles are never reused
    EXPECT_EQ(again->Extensions()->Count(), 0); // a removed device leaves no records behind
    EXPECT_LNS_ERROR(device->State(), Err::NotFound);
}
