#include "core/Session.h"

#include <gtest/gtest.h>

namespace {

struct CountedPart : SessionPart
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
    const Session::Texts texts = CurrentSession().texts;
    EndSession();
    CountedPart::made = CountedPart::ended = 0;

    CurrentSession().part<CountedPart>().value = 5;
    CurrentSession().host.batch = 3;
    CurrentSession().host.lastSelectedKey = QStringLiteral("BSe00001");
    CurrentSession().aliasNames.append({ QStringLiteral("a/b"), QStringLiteral("Kitchen") });
    EXPECT_EQ(CurrentSession().part<CountedPart>().value, 5);
    EXPECT_EQ(CountedPart::made, 1);

    EndSession();
    EXPECT_EQ(CountedPart::ended, 1);
    EXPECT_EQ(CurrentSession().host.batch, 0);
    EXPECT_EQ(CurrentSession().host.lastSelectedKey, "-1");
    EXPECT_TRUE(CurrentSession().aliasNames.isEmpty());
    EXPECT_EQ(CountedPart::made, 1); // not before it is asked for
    EXPECT_EQ(CurrentSession().part<CountedPart>().value, 0);
    EXPECT_EQ(CountedPart::made, 2);

    EndSession();
    EndSession(); // none running: nothing to end
    EXPECT_EQ(CountedPart::ended, 2);
    CurrentSession().texts = texts;
}
