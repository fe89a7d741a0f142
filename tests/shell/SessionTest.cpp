#include "core/Session.h"

#include <gtest/gtest.h>

namespace {

struct CountedPart : core::SessionPart
{
    CountedPart() { ++made; }
    ~CountedPart() override { ++ended; }
    int value = 0;
    static inline int made = 0;
    static inline int ended = 0;
};

} // namespace

// A layer's part lives as long as the session: made on first use, the same object until the
// session ends, ended with it, and made empty again in the next one; the core's own state goes
// back to its start values alike.
TEST(Session, PartsAndStateLiveExactlyAsLongAsTheSession)
{
    const core::Session::Texts texts = core::CurrentSession().texts;
    core::EndSession();
    CountedPart::made = CountedPart::ended = 0;

    core::CurrentSession().part<CountedPart>().value = 5;
    core::CurrentSession().host.registering = true;
    core::CurrentSession().host.lastSelectedKey = QStringLiteral("BSe00001");
    core::CurrentSession().aliasNames.append({ QStringLiteral("a/b"), QStringLiteral("Kitchen") });
    EXPECT_EQ(core::CurrentSession().part<CountedPart>().value, 5);
    EXPECT_EQ(CountedPart::made, 1);

    core::EndSession();
    EXPECT_EQ(CountedPart::ended, 1);
    EXPECT_FALSE(core::CurrentSession().host.registering);
    EXPECT_EQ(core::CurrentSession().host.lastSelectedKey, "-1");
    EXPECT_TRUE(core::CurrentSession().aliasNames.isEmpty());
    EXPECT_EQ(CountedPart::made, 1); // not before it is asked for
    EXPECT_EQ(core::CurrentSession().part<CountedPart>().value, 0);
    EXPECT_EQ(CountedPart::made, 2);

    core::EndSession();
    core::EndSession(); // none running: nothing to end
    EXPECT_EQ(CountedPart::ended, 2);
    core::CurrentSession().texts = texts;
}
