/*
 * Compile-time checks confirm that both interfaces are abstract and have virtual destructors. A
 * test then checks the default button code of CustomQueryUnload through a recording page.
 */
#include "datapoints/IConvert.h"
#include "datapoints/INvForm.h"
#include "support/FormStub.h"

#include <gtest/gtest.h>
#include <type_traits>

static_assert(
    std::is_abstract_v<datapoints::INvForm> && std::has_virtual_destructor_v<datapoints::INvForm>);
static_assert(std::is_abstract_v<
                  datapoints::IConvert> && std::has_virtual_destructor_v<datapoints::IConvert>);

namespace {

// A page that remembers the button code it was asked with.
class RecordingPage : public FormStub
{
public:
    qint16 lastButtons = 0;

    bool CustomQueryUnload(qint16 iButtons = 3) override
    {
        lastButtons = iButtons;
        return true;
    }
};

TEST(PageContract, CustomQueryUnloadDefaultsToYesNoCancel)
{
    RecordingPage page;
    datapoints::INvForm &form = page;
    // A default argument comes from the static type, so this call through INvForm uses INvForm's
    // default of 3.
    EXPECT_TRUE(form.CustomQueryUnload());
    EXPECT_EQ(page.lastButtons, 3);
    EXPECT_TRUE(form.CustomQueryUnload(4));
    EXPECT_EQ(page.lastButtons, 4);
}

} // namespace
