#include "ActuatorFixture.h"
#include "actuator/ActuatorItems.h"
#include "datapoints/DeviceLayout.h"

#include <span>

using actuator::CpItemDef;

namespace {

// The CP of lmObj that an item of def would be named after; null when there is none.
std::shared_ptr<lns::ConfigProperty> FindCp(
    const std::shared_ptr<lns::LonMarkObject> &lmObj, const CpItemDef &def)
{
    const auto cps = lmObj->ConfigProperties();
    for (qint32 i = 1; i <= cps->Count(); ++i) {
        auto cp = cps->Item(i);
        if (cp->TypeIndex() == def.typeIndex && cp->Dimension() == def.dimension
            && cp->ByteLength() == def.byteLength)
            return cp;
    }
    return nullptr;
}

} // namespace

using ActuatorDevicePoints = ActuatorDeviceTest;

// Every CP the actuator pages read is on the objects that carry it, and only there, with the
// items' default value; the pages read the line map from the block of type 20016 and the other
// values from each channel.
TEST_F(ActuatorDevicePoints, PagesFindTheirCpsOnTheirCarriers)
{
    const struct
    {
        const char *page;
        std::span<const CpItemDef> items;
    } pages[] = {
        { "timing", actuator::kTimingItems },
        { "blind parameters", actuator::kBlindParameterItems },
        { "SMI settings", actuator::kSmiSettingsItems },
        { "motor assignment", actuator::kMotorAssignmentItems },
    };
    const int shared = datapoints::DeviceLayout::SharedInputs;
    ASSERT_EQ(Object(shared)->LonMarkType(), datapoints::DeviceLayout::SharedInputsType);
    for (const auto &page : pages) {
        for (const CpItemDef &def : page.items) {
            const std::string where = std::string(page.page) + " item " + def.key;
            for (int index = shared; index < datapoints::DeviceLayout::ObjectCount; ++index) {
                const bool carrier = index == shared ? def.carrier == CpItemDef::SharedBlock
                                                     : def.carrier == CpItemDef::Channel;
                const auto cp = FindCp(Object(index), def);
                ASSERT_EQ(bool(cp), carrier) << where << " on object " << index;
                if (!cp)
                    continue;
                EXPECT_EQ(cp->Name(), QLatin1String(def.name)) << where;
                cp->SetFormat(lns::Format::RawHexPacked);
                EXPECT_EQ(cp->Value(), QString::fromLatin1(def.defaultRaw).repeated(def.dimension))
                    << where << " on object " << index;
            }
        }
    }
}
