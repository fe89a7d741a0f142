/*
 * Checks that DecodeNodeKey turns each tree node key into the page requests it opens, where an
 * empty list means nothing opens. It also checks that registering a page entry under a taken name
 * replaces the old one, and that registering null removes it.
 */
#include "shell/PageDispatch.h"

#include <gtest/gtest.h>

namespace {

// Builds the request expected for a plain page: only the name, Number and Offset are set, and
// every other field keeps its default.
shell::PageRequest Req(const char *page, qint16 number = 0, qint16 offset = 0)
{
    shell::PageRequest r { page };
    r.Number = number;
    r.Offset = offset;
    return r;
}

// Builds the request expected for a controller type node, which carries a record and an element
// besides the number.
shell::PageRequest TypeReq(const char *page, int record, qint16 element, qint16 number)
{
    shell::PageRequest r { page };
    r.typeRecord = record;
    r.Element = element;
    r.Number = number;
    return r;
}

TEST(NodeKey, DecodesEveryPageOfTheTree)
{
    // These two requests need a flag that Req cannot set, so they are built by hand.
    shell::PageRequest contact { "DevContactSet" };
    contact.deviceFirstActuator = true;
    shell::PageRequest inOut { "BCoInOut" };
    inOut.Flag = true;
    // Each key is paired with its full list of requests. For example, BCoTypeOutput00100502000
    // must give record 1, element 5 and number 8, while BCoTypeOutput00102000 opens nothing.
    const struct
    {
        const char *key;
        QList<shell::PageRequest> expected;
    } cases[] = {
        { "Dev00000", { Req("Dev") } },
        { "DevContactSet00000", { contact } },
        { "DevLNF300001", { Req("DevLNF3", 3) } },
        { "Nod00001", { Req("Nod") } },
        { "NodVersion00001", { Req("NodVersion") } },
        { "NodUhrzeit00001", { Req("NodUhrzeit") } },
        { "BSe01002", { Req("BSe") } },
        { "BSeEnabled01002", { Req("BSeEnabled") } },
        { "BSeSndHrtbt03000", { Req("BSeSndHrtbt", 2, 4) } },
        { "BSeTastenfunktion03000", { Req("BSeTastenfunktion") } },
        { "BCoInOut00008", { inOut } },
        { "BCoEinstellungenJVD00008", { Req("BCoEinstellungenJVD", 8) } },
        { "BCoEinstellungenFassade00008", { Req("BCoEinstellungenFassade", 8) } },
        { "BCoTypeFile00008", { Req("BCoTypeFile", 8) } },
        { "BAcDelta05015", { Req("BAcDelta") } },
        { "BAcBehangparameter05015", { Req("BAcBehangparameter") } },
        // Controller type nodes: record and element digits.
        { "BCoTypeInput00100302000", { TypeReq("BCoTypeInput", 1, 3, 0) } },
        { "BCoTypeOutput00100502000", { TypeReq("BCoTypeOutput", 1, 5, 8) } },
        { "BCoTypeMatrix00202000", { TypeReq("BCoTypeMatrix", 2, 0, 8) } },
        { "BCoTypeRecHB00102000", { TypeReq("BCoTypeRecHB", 1, 0, 8) } },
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
    // The key is streamed into each expectation so that a failure names its case.
    for (const auto &c : cases)
        EXPECT_EQ(shell::DecodeNodeKey(QString::fromLatin1(c.key)), c.expected) << c.key;
}

TEST(NodeKey, RegistrationReplacesAndRemoves)
{
    int first = 0, second = 0;
    const shell::PageEntry installed
        = shell::RegisterPageEntry("NodVersion", [&](shell::PageArgs &) { ++first; });
    // A second registration under the same name must succeed and take over: only the later
    // callback runs on the call below.
    EXPECT_TRUE(bool(shell::RegisterPageEntry("NodVersion", [&](shell::PageArgs &) { ++second; })));
    shell::PageArgs args;
    EXPECT_TRUE(shell::CallPageEntry("NodVersion", args));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // Registering null removes the name, after which calls report failure.
    shell::RegisterPageEntry("NodVersion", nullptr);
    EXPECT_FALSE(shell::IsPageRegistered("NodVersion"));
    EXPECT_FALSE(shell::CallPageEntry("NodVersion", args));
    // With nothing left installed, registering the kept entry again must yield a value that
    // converts to false.
    EXPECT_FALSE(bool(shell::RegisterPageEntry("NodVersion", installed)));
}

} // namespace
