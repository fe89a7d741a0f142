// What the user sees of every page at its opening size, and what the mouse reaches.
#include "SensorFixture.h"
#include "sensor/formBSensorInOut.h"
#include "sensor/formTime.h"
#include "support/WindowFits.h"

#include <QCheckBox>

TEST_F(SensorTest, EveryPageShowsAllItsControlsAtItsOpeningSize)
{
    OpenDevices(2);
    const struct
    {
        const char *key, *page;
    } pages[] = { { "BSeSndHrtbt00000", "formSteps" }, { "BSeInOut00000", "formBSensorInOut" },
        { "NodVersion00001", "formVersion" }, { "BCoEinstellungenFassade00000", "formFacadeDir" },
        { "DevLNF100000", "formLNF1" }, { "BCoEinstellungenJVD00000", "formJVD" },
        { "NodUhrzeit00000", "formTime" },
        { "BSeTastenfunktion00000", "formSensorTastenfunktion" } };
    // The main window at its own size, as the host shows it.
    mainwindow::MainWindow()->Activate();
    for (const auto &[key, name] : pages) {
        Press(key);
        auto *page = Page<QWidget>(name);
        ASSERT_NE(page, nullptr) << name;
        EXPECT_EQ(fits::WindowFaults(page), QStringList()) << key;
    }
    // The clock page with its daylight-saving section open as well.
    Press("NodUhrzeit00000");
    auto *clock = Page<sensor::formTime>("formTime");
    ASSERT_NE(clock, nullptr);
    clock->cmdSummerWinter->click();
    ASSERT_TRUE(clock->IsSectionExpanded());
    EXPECT_EQ(fits::WindowFaults(clock), QStringList());
}

TEST_F(SensorTest, FramesTakeNoClicks)
{
    OpenDevices(1);
    Press("BSeInOut00000");
    auto *page = Page<sensor::formBSensorInOut>("formBSensorInOut");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->chkAutoPoll->isEnabled());
    ui::ClickOn(page->chkAutoPoll);
    EXPECT_TRUE(page->chkAutoPoll->isChecked());
    ui::ClickOn(page->chkAutoPoll);
    EXPECT_FALSE(page->chkAutoPoll->isChecked());
}
