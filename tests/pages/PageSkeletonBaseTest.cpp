// The page base on its own: a page with no items of its own beyond what a test gives it.
#include "core/BaseRes.h"
#include "pages/PageSkeleton.h"
#include "shell/LNSPlugInAPI.h"
#include "support/Harness.h"

#include <QFrame>
#include <QPushButton>
#include <QTimer>

namespace {

class PollingPage : public PageSkeleton
{
public:
    static PollingPage *Load() { return LoadPage(s_instance); }
    using PageSkeleton::AddFrame;
    using PageSkeleton::StartPolling;
    using PageSkeleton::StopPolling;

    int polls = 0;
    void PollTimer_Timer() override { ++polls; }

protected:
    void DefineItems() override { }

private:
    friend class PageSkeleton;
    PollingPage()
        : PageSkeleton(QStringLiteral("formPolling"))
    {
    }
    static inline QPointer<PollingPage> s_instance;
};

class PageBase : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        LoadLanguage();
        BuildNetwork("PageNet", { { "Subsystem 1", { "VARDEK 1" } } });
    }
    static void TearDownTestSuite() { RemoveNetworkFiles("PageNet"); }
    void SetUp() override
    {
        m_previousEnd = SetEndProcessHook([] {});
        api = std::make_unique<LNSPlugInAPI>();
        api->SetnetworkName("PageNet");
    }
    void TearDown() override
    {
        api.reset();
        ResetPlugInState();
        SetEndProcessHook(m_previousEnd);
    }

    std::unique_ptr<LNSPlugInAPI> api;

private:
    std::function<void()> m_previousEnd;
};

} // namespace

TEST_F(PageBase, PollTimerRunsUntilStoppedOrClosed)
{
    PollingPage *page = PollingPage::Load();
    auto *timer = page->findChild<QTimer *>("tmrPoll");
    EXPECT_EQ(timer, nullptr); // a page that does not poll has no timer
    EXPECT_FALSE(page->IsPolling());
    page->StartPolling(500);
    timer = page->findChild<QTimer *>("tmrPoll");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 500);
    EXPECT_TRUE(page->IsPolling());
    page->StopPolling();
    EXPECT_FALSE(page->IsPolling());
    page->StartPolling(200);
    QPointer<PollingPage> alive(page);
    page->parentWidget()->close();
    if (alive) {
        EXPECT_FALSE(page->IsPolling());
    }
}

TEST_F(PageBase, FrameLiesBeneathTheControlsAndTakesNoInput)
{
    PollingPage *page = PollingPage::Load();
    page->AddFrame(100, 3900, 6000, 800); // around the buttons
    ASSERT_NE(page->Shape1, nullptr);
    ASSERT_NE(page->Shape2, nullptr);
    EXPECT_TRUE(page->Shape1->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(page->Shape2->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QPoint centre = page->btnRead->geometry().center();
    EXPECT_EQ(page->childAt(centre), static_cast<QWidget *>(page->btnRead));
    EXPECT_EQ(PageSkeleton::MessageTitle(),
        GetResString(850,
            { QStringLiteral("%1"), QStringLiteral("QTV52804"), QStringLiteral("%2"),
                QStringLiteral("9FFFB20C0A1B0401") }));
}
