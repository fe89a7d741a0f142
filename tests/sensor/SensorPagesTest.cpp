// The sensor output, version and facade direction pages, opened from the tree.
#include "SensorFixture.h"
#include "datapoints/SpinEdit.h"
#include "datapoints/ValueCodecs.h"
#include "sensor/formBSensorInOut.h"
#include "sensor/formFacadeDir.h"
#include "sensor/formVersion.h"

#include <QCheckBox>
#include <QLabel>

using platformwidgets::DialogScript;

namespace {

// Stores tab-separated hex bytes as the value of a network variable of an opened device; device
// and nvIndex are 0-based offsets turned into the 1-based collection positions.
void SetNv(int device, int nvIndex, const char *tabList)
{
    const auto nv = shell::gOpenedDevices()
                        .at(device - 1)
                        ->Interface()
                        ->NetworkVariables()
                        ->Item(nvIndex + 1);
    // The format is set before the value so that the value is taken as raw hex bytes.
    nv->SetFormat(QStringLiteral("RAW_HEX"));
    nv->SetValue(QLatin1String(tabList));
}

// Reads the label's background colour from its palette.
QColor Back(const QLabel *label)
{
    return label->palette().color(QPalette::Window);
}

} // namespace

TEST_F(SensorTest, SensorOutputIsShownAndMonitoredLive)
{
    // Opens two devices, puts a known value into NV 4 of the first, then opens the page by
    // pressing its tree node.
    OpenDevices(2);
    SetNv(1, 4, "01\tC8\t00\t00");
    Press("BSeInOut00000");
    auto *page = Page<sensor::formBSensorInOut>("formBSensorInOut");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->lblSensorOut->text(), "nvoSwitch_1");
    // The label shows the four bytes joined without tabs and mapped by MapHexToSNVTsetting.
    EXPECT_EQ(page->lblSensorOutValue->text(), datapoints::MapHexToSNVTsetting("01C80000"));
    EXPECT_EQ(Back(page->lblSensorOutValue), QColor(192, 192, 192));
    EXPECT_TRUE(page->chkAutoPoll->isEnabled());
    EXPECT_FALSE(page->btnWrite->isEnabled());

    // Without monitoring a change on the device does not show.
    SetNv(1, 4, "06\t00\t00\t00");
    // Virtual time has to pass first so that a poll is due; RunDuePolls then fires it, and
    // processEvents delivers any update to the page.
    platform::AdvanceVirtualTime(2000);
    Server().RunDuePolls();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->lblSensorOutValue->text(), datapoints::MapHexToSNVTsetting("01C80000"));

    page->chkAutoPoll->click();
    platform::AdvanceVirtualTime(2000);
    Server().RunDuePolls();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->lblSensorOutValue->text(), datapoints::MapHexToSNVTsetting("06000000"));
    // The test expects the value that arrived through monitoring to show on this colour, and grey
    // again after an explicit Read.
    EXPECT_EQ(Back(page->lblSensorOutValue), QColor(255, 128, 128));

    // Another NV's update is not this page's.
    page->OnNvUpdateOccurs(5, QStringLiteral("FFFF7FFF"), nullptr);
    EXPECT_EQ(page->lblSensorOutValue->text(), datapoints::MapHexToSNVTsetting("06000000"));

    // Unticking stops the monitoring and leaves status text 903; later device changes stay unseen
    // until Read is pressed.
    page->chkAutoPoll->click();
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(903));
    SetNv(1, 4, "FF\tFF\t7F\tFF");
    platform::AdvanceVirtualTime(2000);
    Server().RunDuePolls();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->lblSensorOutValue->text(), datapoints::MapHexToSNVTsetting("06000000"));
    page->btnRead->click();
    EXPECT_EQ(page->lblSensorOutValue->text(), datapoints::MapHexToSNVTsetting("FFFF7FFF"));
    EXPECT_EQ(Back(page->lblSensorOutValue), QColor(192, 192, 192));

    // Leaving never asks.
    Press("BSeInOut01000");
}

TEST_F(SensorTest, SensorOutputWithoutReadPermissionCannotMonitor)
{
    OpenDevices(1);
    // Loads the page directly, without a tree press; with the last argument false the page offers
    // neither Read nor monitoring, and it must not be left busy.
    auto *page = sensor::formBSensorInOut::Load();
    page->ShowSensorInOut(Object(1, 2), true, false);
    EXPECT_EQ(page->lblSensorOut->text(), "nvoSwitch_2");
    EXPECT_FALSE(page->chkAutoPoll->isEnabled());
    EXPECT_FALSE(page->btnRead->isEnabled());
    EXPECT_FALSE(page->IsBusy());
}

TEST_F(SensorTest, SensorOutputEntryThatFailsLeavesThePageUsable)
{
    OpenDevices(1);
    auto *page = sensor::formBSensorInOut::Load();
    page->ShowSensorInOut(Object(1, 1), true, true);
    ASSERT_FALSE(page->IsBusy());
    // A null object only puts a message in the status bar; the page stays idle with its controls
    // on, and a valid object can then be shown.
    page->ShowSensorInOut(nullptr, true, true);
    EXPECT_FALSE(page->IsBusy());
    EXPECT_TRUE(page->btnRead->isEnabled());
    EXPECT_TRUE(page->chkAutoPoll->isEnabled());
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), "no LonMark object to open");
    page->ShowSensorInOut(Object(1, 2), true, true);
    EXPECT_EQ(page->lblSensorOut->text(), "nvoSwitch_2");
    EXPECT_FALSE(page->IsBusy());
}

TEST_F(SensorTest, VersionShowsTheRawHexAndNeverAsks)
{
    OpenDevices(2);
    // The version page shows the configuration properties as raw hex, not as numbers.
    SetPacked(ObjectCp(1, 0, "MajorVersion"), "03");
    SetPacked(ObjectCp(1, 0, "MinorVersion"), "0A");
    Press("NodVersion00000");
    auto *page = Page<sensor::formVersion>("formVersion");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->txtShowVersion[0]->text(), "03");
    EXPECT_EQ(page->txtShowVersion[1]->text(), "0A");
    EXPECT_EQ(page->lblVersion[0]->text(), "MajVer");
    EXPECT_EQ(page->lblVersion[1]->objectName(), "lblVersion(3)");
    EXPECT_FALSE(page->btnWrite->isEnabled());
    // Syncing the view back must leave the property unchanged, since the page has nothing to
    // write.
    page->SyncDbToCurrentView();
    EXPECT_EQ(Packed(ObjectCp(1, 0, "MajorVersion")), "03");
    // Moving to the second device's node asks no question; that device's version still holds 00.
    Press("NodVersion00001"); // no question
    page = Page<sensor::formVersion>("formVersion");
    EXPECT_EQ(page->txtShowVersion[0]->text(), "00");
}

TEST_F(SensorTest, FacadeDirectionShowsDegreesAndWritesToEveryTickedTarget)
{
    // The C locale makes the degrees print with a dot; it is reset to the system locale at the end
    // of the test.
    QLocale::setDefault(QLocale::c());
    OpenDevices(3);
    SetPacked(ObjectCp(1, 7, "FacadeDirection"), "11AD"); // 90.5 degrees
    Press("BCoEinstellungenFassade00000");
    auto *page = Page<sensor::formFacadeDir>("formFacadeDir");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->lblAll->text(), "VARDEK 1\\BlindsController[0]\\" + core::GetResString(1322));
    // 90.5 degrees shows as 90 because the page keeps whole degrees.
    EXPECT_EQ(page->txtSteps->text(), "90");
    EXPECT_EQ(page->lblSteps->toolTip(), "0, 1, ...359, " + core::gInvalidText());
    EXPECT_EQ(page->GetDisplayedValueAsHex(1, 0), "1194");

    Type(page->txtSteps, "359");
    // Key Up past 359 steps to the invalid text, and once more wraps to 0.
    QTest::keyClick(page->txtSteps, Qt::Key_Up);
    EXPECT_EQ(page->txtSteps->text(), core::gInvalidText());
    QTest::keyClick(page->txtSteps, Qt::Key_Up);
    EXPECT_EQ(page->txtSteps->text(), "0");
    // 360 is out of range: the field turns white on red and yields no hex, so nothing would be
    // written.
    Type(page->txtSteps, "360");
    EXPECT_TRUE(ShowsError(page->txtSteps));
    EXPECT_EQ(page->GetDisplayedValueAsHex(1, 0), ""); // not written
    Type(page->txtSteps, "90");
    EXPECT_FALSE(ShowsError(page->txtSteps));

    // Rows 7 and 13 of the target list are ticked so that the other two devices get the value as
    // well.
    Tick(7, true); // controller 0 of device 2
    Tick(13, true); // controller 0 of device 3
    page->btnWrite->click();
    for (int device = 1; device <= 3; ++device)
        EXPECT_EQ(Packed(ObjectCp(device, 7, "FacadeDirection")), "1194") << device;
    EXPECT_FALSE(page->btnWrite->isEnabled());
    // A full write clears the property's changed flag and turns Write off.
    EXPECT_FALSE(page->GetDisplayedCpItems()->Item(1)->Changed());
    QLocale::setDefault(QLocale::system());
}

TEST_F(SensorTest, FacadeDirectionFailureOnAMiddleTargetIsReported)
{
    OpenDevices(3);
    for (int device = 1; device <= 3; ++device)
        SetPacked(ObjectCp(device, 7, "FacadeDirection"), "7FFF");
    Press("BCoEinstellungenFassade00000");
    auto *page = Page<sensor::formFacadeDir>("formFacadeDir");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->txtSteps->text(), core::gInvalidText());
    Type(page->txtSteps, "180");
    Tick(7, true);
    Tick(13, true);
    // Device 2 is offline, so its write fails while the targets before and after it still get
    // 0x2328 (9000, or 180 degrees).
    Channel().SetOffline(*shell::gOpenedDevices().at(1), true);
    page->btnWrite->click();
    EXPECT_EQ(Packed(ObjectCp(1, 7, "FacadeDirection")), "2328");
    EXPECT_EQ(Packed(ObjectCp(3, 7, "FacadeDirection")), "2328");
    // The last target took it, yet the write failed: Write stays on and the change is kept.
    EXPECT_TRUE(page->btnWrite->isEnabled());
    EXPECT_TRUE(page->GetDisplayedCpItems()->Item(1)->Changed());

    // Once the device is back, a second write reaches every target.
    Channel().SetOffline(*shell::gOpenedDevices().at(1), false);
    // The failed target keeps its old value until Write is pressed again.
    EXPECT_EQ(Packed(ObjectCp(2, 7, "FacadeDirection")), "7FFF");
    page->btnWrite->click();
    EXPECT_EQ(Packed(ObjectCp(2, 7, "FacadeDirection")), "2328");
    EXPECT_FALSE(page->btnWrite->isEnabled());
}

TEST_F(SensorTest, FacadeDirectionWithoutTargetKeepsTheChange)
{
    OpenDevices(1);
    SetPacked(ObjectCp(1, 7, "FacadeDirection"), "7FFF");
    Press("BCoEinstellungenFassade00000");
    auto *page = Page<sensor::formFacadeDir>("formFacadeDir");
    Type(page->txtSteps, "10");
    // With row 1 unticked there is no target: nothing reaches the device, and the change and Write
    // both stay.
    Tick(1, false);
    page->btnWrite->click();
    EXPECT_TRUE(page->btnWrite->isEnabled());
    EXPECT_TRUE(page->GetDisplayedCpItems()->Item(1)->Changed());
    EXPECT_EQ(Packed(ObjectCp(1, 7, "FacadeDirection")), "7FFF");
}
