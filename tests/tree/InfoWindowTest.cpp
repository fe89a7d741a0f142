/*
 * Tests the tree's info window, formInfo. For block nodes it shows only a header; for "Enabled"
 * entries it shows a check box that reads a block's status from the device and changes it through
 * object requests on the channel. The fixture sets up a feature list with sensor and controller
 * blocks and their Enabled entries, and opens one device. Its helpers reach the window, the
 * channel with its call log, and a block by its position in the device's object list.
 */
#include "tree/InfoWindow.h"

#include "TreeFixture.h"

#include <QLabel>

class InfoWindowTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        api->SetFeatures(FeatureList({
            { "Dev00", "Device", "1", "Root" },
            { "BSe&&", "Sensor &", "6", "Dev00" },
            { "BSeEnabled&&", "Enabled", "6", "BSe&&", "", "1" },
            { "BCo&&", "Controller &", "6", "Dev00" },
            { "BCoEnabled&&", "Enabled", "6", "BCo&&" },
        }));
        OpenDevices({ DevA() });
    }
    static tree::formInfo *Info()
    {
        return mainwindow::MainWindow()->findChild<tree::formInfo *>("formInfo");
    }
    static lns::Channel &Channel() { return mainwindow::MainWindow()->LcaOS->Channel(); }
    // By BlockPositionOfKey, sensor 0 sits at position 2 and controller 0 at 8. So position 5 is
    // sensor 3, and positions 9 and 10 are controllers 1 and 2.
    static std::shared_ptr<lns::LonMarkObject> Block(int position)
    {
        return shell::gOpenedDevices()[0]->Interface()->lonmarkObjects()->Item(position);
    }
    static bool Enabled(int position)
    {
        // A block counts as enabled when the third comma-separated field of its status is "0".
        return Block(position)->Status().section(',', 2, 2) == "0";
    }
};

TEST_F(InfoWindowTest, BlockNodesShowTheHeaderOnly)
{
    Press("BSe03000");
    ASSERT_NE(Info(), nullptr);
    EXPECT_EQ(Info()->lblAll->text(), "Dev A\\BlindsSwitch[3]");
    EXPECT_TRUE(Info()->lblAll->font().bold());
    // The box's caption before any entry names it is in the user's language too.
    EXPECT_EQ(Info()->chkEnabled->text(), core::GetResString(1402));
    EXPECT_TRUE(Info()->chkEnabled->isHidden());
    // The box is hidden on a block node, so clicking it must not reach the device: the call log
    // stays empty.
    Channel().ClearCallLog();
    Info()->chkEnabled->click();
    EXPECT_TRUE(Channel().CallLog().isEmpty()) << "the guard stays set";
}

// The box belongs to the "Enabled" entries: the others show neither box nor frame, and a click
// sends no object request, also in a window an "Enabled" entry filled before.
TEST_F(InfoWindowTest, OnlyTheEnabledEntriesOfferTheBox)
{
    using Plain = void (tree::formInfo::*)(const tree::formInfo::ObjectPtr &);
    // Each plain entry's Show method, paired with the block position it receives: 1 is the node
    // object, 2 the first sensor, 9 the second controller and 16 the second actuator.
    const struct
    {
        const char *name;
        Plain show;
        int position;
    } plain[] = {
        { "device", &tree::formInfo::ShowDevice, 1 },
        { "node object", &tree::formInfo::ShowNode, 1 },
        { "sensor", &tree::formInfo::ShowSensor, 2 },
        { "controller", &tree::formInfo::ShowController, 9 },
        { "actuator", &tree::formInfo::ShowActor, 16 },
    };
    const auto requests = [] {
        int n = 0;
        for (const lns::CallRecord &call : Channel().CallLog())
            n += call.operation == "ObjectRequest" ? 1 : 0;
        return n;
    };
    const auto shows = [](tree::formInfo *info) {
        return !info->chkEnabled->isHidden() || !info->Shape1->isHidden()
            || !info->Shape2->isHidden();
    };
    Press("Dev00000");
    tree::formInfo *info = Info();
    ASSERT_NE(info, nullptr);
    // Each plain entry runs twice: once as it comes, and once right after ShowControllerEnabled
    // has shown the box, so a plain entry must also hide what an Enabled entry left visible.
    for (const bool enabledFirst : { false, true }) {
        for (const auto &c : plain) {
            SCOPED_TRACE(std::string(c.name) + (enabledFirst ? " after Enabled" : ""));
            if (enabledFirst) {
                info->ShowControllerEnabled(Block(9), true, true);
                ASSERT_TRUE(shows(info));
            }
            (info->*c.show)(Block(c.position));
            EXPECT_FALSE(shows(info));
            Channel().ClearCallLog();
            const Qt::CheckState before = info->chkEnabled->checkState();
            info->chkEnabled->click();
            EXPECT_EQ(requests(), 0);
            EXPECT_TRUE(Enabled(c.position));
            // The click's check state is put back, so each round starts from the same box.
            info->chkEnabled->setCheckState(before);
        }
    }
    // And the other way round: after a plain entry an "Enabled" one offers the box and acts.
    info->ShowController(Block(9));
    info->ShowControllerEnabled(Block(9), true, true);
    EXPECT_TRUE(shows(info));
    Channel().ClearCallLog();
    info->chkEnabled->click();
    EXPECT_EQ(requests(), 1);
    EXPECT_FALSE(Enabled(9));
}

TEST_F(InfoWindowTest, ControllerEnabledReadsAndChangesTheDevice)
{
    Tree()->trvObjects->expandAll();
    Channel().ClearCallLog();
    Press("BCoEnabled02000");
    ASSERT_NE(Info(), nullptr);
    QCheckBox *box = Info()->chkEnabled;
    EXPECT_FALSE(box->isHidden());
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->checkState(), Qt::Checked);
    EXPECT_EQ(box->text(), "Object \"Dev A\\BlindsController[2]\" &enabled");
    // Showing the entry must have asked the device for the status; the test looks for that request
    // by its exact value among the logged calls.
    bool asked = false;
    for (const lns::CallRecord &call : Channel().CallLog())
        asked |= call.value == "9,RQ_UPDATE_STATUS";
    EXPECT_TRUE(asked);

    // Each click flips the device's state through one request, and the status line reports it with
    // text 933.
    box->click();
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    EXPECT_FALSE(Enabled(10));
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(933));
    box->click();
    EXPECT_TRUE(Enabled(10));

    // A refused request: the box shows what the device still has.
    Channel().FailNext(1);
    // The box does not keep the state the click asked for; it goes back to the state the device
    // still reports.
    box->click();
    EXPECT_TRUE(Enabled(10));
    EXPECT_EQ(box->checkState(), Qt::Checked);
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(934));
    // Its picture stays beside it, through polling and the status timer's tick.
    mainwindow::MainWindow()->ShowStatusPollActive(true);
    mainwindow::MainWindow()->Timer1_Timer();
    EXPECT_EQ(mainwindow::MainWindow()->StatusPicture(), 3);
}

TEST_F(InfoWindowTest, SensorEnabledWithReadOnlyPermission)
{
    Block(5)->Request(1); // sensor block 3 disabled
    Tree()->trvObjects->expandAll();
    Press("BSeEnabled03000");
    ASSERT_NE(Info(), nullptr);
    EXPECT_FALSE(Info()->chkEnabled->isHidden());
    // The box is visible but greyed because the entry may only be read, and it is unticked to
    // match the block disabled above.
    EXPECT_FALSE(Info()->chkEnabled->isEnabled());
    EXPECT_EQ(Info()->chkEnabled->checkState(), Qt::Unchecked);
}

TEST_F(InfoWindowTest, UnreadableStatusLeavesTheBoxGreyed)
{
    Tree()->trvObjects->expandAll();
    // When the status cannot be read, the box stays partly checked, claiming neither state, while
    // the window itself stays usable.
    Channel().FailNext(2);
    Press("BCoEnabled01000");
    ASSERT_NE(Info(), nullptr);
    EXPECT_EQ(Info()->chkEnabled->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(Info()->isEnabled());
}
