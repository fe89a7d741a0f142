/*
 * Tests core services that read extension records from network objects, build a label's caption
 * from a device and object, and report mouse buttons. The extension lookups use the ShellNetwork
 * fixture and check exact, case-sensitive key matching, SMI parts 1 to 3, and empty text for a
 * missing record, a missing object or a closed network. The label tests check the caption,
 * tooltip, bold font and visibility. The mouse test drives the simulated input state of
 * platformwidgets.
 */
#include "core/ShellServices.h"

#include "ShellNetwork.h"
#include "platformwidgets/InputState.h"

#include <QLabel>

namespace {

using ExtensionLookups = ShellNetwork;

// The device, the controller and the system each give empty text when they hold no records.
TEST_F(ExtensionLookups, NoRecordsGiveEmptyText)
{
    for (const std::shared_ptr<lns::Object> &obj : { std::shared_ptr<lns::Object>(device),
             std::shared_ptr<lns::Object>(controller), std::shared_ptr<lns::Object>(system) }) {
        EXPECT_EQ(core::GetMatrixExtension(obj), QString());
        EXPECT_EQ(core::GetExtensionByKey(obj, QStringLiteral("HELVOR_Matrix")), QString());
        for (qint16 part = 1; part <= 3; ++part)
            EXPECT_EQ(core::GetSmiExtension(obj, part), QString());
    }
}

// Only the whole key matches, with the same case. "HELVOR_Matrix_1", "helvor_matrix" and the
// prefix "HELVOR_Matri" do not count as "HELVOR_Matrix", so the controller's matrix value is "id".
TEST_F(ExtensionLookups, ReadTheWantedValueOfTheWholeKey)
{
    AddRecord(controller->Extensions(), QStringLiteral("HELVOR_Matrix_1"), QStringLiteral("long"));
    AddRecord(controller->Extensions(), QStringLiteral("helvor_matrix"), QStringLiteral("case"));
    AddRecord(controller->Extensions(), QStringLiteral("HELVOR_Matrix"), QStringLiteral("id"));
    AddRecord(device->Extensions(), QStringLiteral("HELVOR_SMI"), QStringLiteral("a"),
        QStringLiteral("b"), QStringLiteral("c"));
    AddRecord(system->Extensions(), QStringLiteral("HELVOR_Matrix_3"), QStringLiteral("three"));

    EXPECT_EQ(core::GetMatrixExtension(controller), QStringLiteral("id"));
    EXPECT_EQ(core::GetExtensionByKey(controller, QStringLiteral("HELVOR_Matrix_1")),
        QStringLiteral("long"));
    EXPECT_EQ(core::GetExtensionByKey(controller, QStringLiteral("HELVOR_Matri")), QString());
    EXPECT_EQ(core::GetExtensionByKey(system, QStringLiteral("HELVOR_Matrix_3")),
        QStringLiteral("three"));
    EXPECT_EQ(
        core::GetMatrixExtension(system), QString()); // "HELVOR_Matrix_3" is not "HELVOR_Matrix"

    const struct
    {
        qint16 part;
        QString value;
    } parts[] = { { 1, "a" }, { 2, "b" }, { 3, "c" }, { 4, "" }, { 0, "" }, { -1, "" } };
    for (const auto &c : parts)
        EXPECT_EQ(core::GetSmiExtension(device, c.part), c.value) << c.part;
    EXPECT_EQ(core::GetSmiExtension(controller, 1), QString());
}

// The device interface holds no Extensions collection, and a null object is accepted. Once the
// network is closed, even an existing record reads as empty.
TEST_F(ExtensionLookups, AClosedNetworkOrAnObjectWithoutRecordsGivesEmptyText)
{
    AddRecord(device->Extensions(), QStringLiteral("HELVOR_SMI"), QStringLiteral("a"));
    EXPECT_EQ(core::GetSmiExtension(device, 1), QStringLiteral("a"));
    EXPECT_EQ(core::GetMatrixExtension(device->Interface()), QString()); // no Extensions at all
    EXPECT_EQ(core::GetMatrixExtension(nullptr), QString());
    network->Close();
    EXPECT_EQ(core::GetSmiExtension(device, 1), QString());
}

using LabelName = ShellNetwork;

// Showing sets the caption and tooltip to device\object, plus \suffix when one is given, in bold,
// and unhides the label. Passing false hides it again.
TEST_F(LabelName, WritesDeviceObjectAndSuffixBoldAsCaptionAndTooltip)
{
    const struct
    {
        QString suffix;
        QString text;
    } cases[] = {
        { "", "Dev1\\BlindsController[0]" },
        { "Up", "Dev1\\BlindsController[0]\\Up" },
    };
    for (const auto &c : cases) {
        QWidget page;
        auto *lblAll = new QLabel(&page);
        lblAll->hide();
        core::SetLabelName(lblAll, controller, true, c.suffix);
        EXPECT_EQ(lblAll->text(), c.text);
        EXPECT_EQ(lblAll->toolTip(), c.text);
        EXPECT_TRUE(lblAll->font().bold());
        EXPECT_FALSE(lblAll->isHidden());
        core::SetLabelName(lblAll, controller, false, c.suffix);
        EXPECT_TRUE(lblAll->isHidden());
    }
}

// Neither a system, which has no device above it, nor the device interface gives a name, so the
// text and font stay as they were.
TEST_F(LabelName, AFailureLeavesTheLabelAsItWas)
{
    QLabel label(QStringLiteral("before"));
    core::SetLabelName(&label, system, true, QString()); // no device above it
    core::SetLabelName(&label, device->Interface(), true, QString());
    EXPECT_EQ(label.text(), QStringLiteral("before"));
    EXPECT_FALSE(label.font().bold());
}

// When several buttons are down, left wins over right, and right over middle. A latched press is
// reported once and then cleared.
TEST(MouseButton, FirstButtonDownOrPressedSinceTheLastQuery)
{
    constexpr int middle = 0x04;
    const struct
    {
        QList<int> down;
        qint16 expected;
    } cases[] = {
        { {}, 0 },
        { { platformwidgets::VK_LBUTTON }, 1 },
        { { platformwidgets::VK_RBUTTON }, 2 },
        { { middle }, 4 },
        { { platformwidgets::VK_RBUTTON, platformwidgets::VK_LBUTTON }, 1 },
        { { middle, platformwidgets::VK_RBUTTON }, 2 },
    };
    for (const auto &c : cases) {
        platformwidgets::ResetInputState();
        for (int vk : c.down)
            platformwidgets::SetKeyDown(vk, true);
        EXPECT_EQ(core::GetMouseButton(), c.expected) << c.down.size();
    }

    platformwidgets::ResetInputState();
    platformwidgets::LatchKeyPress(
        platformwidgets::VK_RBUTTON); // pressed and released between two queries
    EXPECT_EQ(core::GetMouseButton(), 2);
    EXPECT_EQ(core::GetMouseButton(), 0);
}

} // namespace
