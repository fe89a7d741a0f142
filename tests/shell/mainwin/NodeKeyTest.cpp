#include "shell/PageDispatch.h"

#include <gtest/gtest.h>

namespace {

PageRequest Req(PageId page, qint16 number = 0, qint16 offset = 0)
{
    PageRequest r { page };
    r.Number = number;
    r.Offset = offset;
    return r;
}

PageRequest TypeReq(PageId page, int record, qint16 element, qint16 number)
{
    PageRequest r { page };
    r.typeRecord = record;
    r.Element = element;
    r.Number = number;
    return r;
}

TEST(NodeKey, DecodesEveryPageOfTheTree)
{
    PageRequest contact { PageId::formContactSet_ShowForm };
    contact.deviceFirstActuator = true;
    PageRequest inOut { PageId::formControllerInOut_ShowControllerInOut };
    inOut.Flag = true;
    const struct
    {
        const char *key;
        QList<PageRequest> expected;
    } cases[] = {
        { "Dev00000", { Req(PageId::formInfo_ShowDevice) } },
        { "DevContactSet00000", { contact } },
        { "DevLNF300001", { Req(PageId::formLNF1_ShowForm, 3) } },
        { "Nod00001", { Req(PageId::formInfo_ShowNode) } },
        { "NodVersion00001", { Req(PageId::formVersion_ShowVersion) } },
        { "NodUhrzeit00001", { Req(PageId::formTime_ShowUhrzeit) } },
        { "BSe01002", { Req(PageId::formInfo_ShowSensor) } },
        { "BSeEnabled01002", { Req(PageId::formInfo_ShowSensorEnabled) } },
        { "BSeSndHrtbt03000", { Req(PageId::formSteps_ShowForm, 2, 4) } },
        { "BSeTastenfunktion03000", { Req(PageId::formSensorTastenfunktion_ShowForm) } },
        { "BCoInOut00008", { inOut } },
        { "BCoEinstellungenJVD00008", { Req(PageId::formJVD_ShowForm, 8) } },
        { "BCoEinstellungenFassade00008", { Req(PageId::formFacadeDir_ShowForm, 8) } },
        { "BCoTypeFile00008", { Req(PageId::formConfigLoad_ShowForm, 8) } },
        { "BAcDelta05015", { Req(PageId::formActrSMI_ShowForm) } },
        { "BAcBehangparameter05015", { Req(PageId::formActrBlindConfig_ShowForm) } },
        // Controller type nodes: record and element digits.
        { "BCoTypeInput00100302000", { TypeReq(PageId::formControllerInState_ShowForm, 1, 3, 0) } },
        { "BCoTypeOutput00100502000",
            { TypeReq(PageId::formControllerOutState_ShowForm, 1, 5, 8) } },
        { "BCoTypeMatrix00202000",
            { TypeReq(PageId::formControllerTransitState_ShowForm, 2, 0, 8) } },
        { "BCoTypeRecHB00102000", { TypeReq(PageId::formControllerRecHb_ShowForm, 1, 0, 8) } },
        // Nothing opens: folders, type captions, unknown words, short or broken keys.
        { "BCoTypeInput00102000", {} },
        { "BCoTypeOutput00102000", {} },
        { "BCoType00102000", {} },
        { "DevLNF00000", {} },
        { "DevEinstellen00000", {} },
        { "Met00000", {} },
        { "BSeUhrzeit01002", {} },
        { "devVersion00001", {} },
        { "Dev0000", {} },
        { "", {} },
        { "BCoTypeInput0010x302000", {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeNodeKey(QString::fromLatin1(c.key)), c.expected) << c.key;
}

TEST(NodeKey, RegistrationReplacesAndRemoves)
{
    int first = 0, second = 0;
    const PageEntry installed
        = RegisterPageEntry(PageId::formVersion_ShowVersion, [&](PageArgs &) { ++first; });
    EXPECT_TRUE(
        bool(RegisterPageEntry(PageId::formVersion_ShowVersion, [&](PageArgs &) { ++second; })));
    PageArgs args;
    EXPECT_TRUE(CallPageEntry(PageId::formVersion_ShowVersion, args));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    RegisterPageEntry(PageId::formVersion_ShowVersion, nullptr);
    EXPECT_FALSE(IsPageRegistered(PageId::formVersion_ShowVersion));
    EXPECT_FALSE(CallPageEntry(PageId::formVersion_ShowVersion, args));
    EXPECT_FALSE(bool(RegisterPageEntry(PageId::formVersion_ShowVersion, installed)));
    EXPECT_EQ(PageName(PageId::formControllerRecHb_ShowForm), "formControllerRecHb.ShowForm");
}

} // namespace
