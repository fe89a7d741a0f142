// The page base on its own: a page with no items of its own beyond what a test gives it.
#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "lns/Lns.h"
#include "mainwindow/fMain.h"
#include "pages/PageSkeleton.h"
#include "shell/LNSPlugInAPI.h"
#include "support/Harness.h"
#include "support/TestEnv.h"

#include <QFrame>
#include <QPushButton>
#include <QTimer>

namespace {

// Test page that exposes the base's protected frame and polling helpers and counts each
// PollTimer_Timer call in polls, so the timer's behaviour can be checked without any page items of
// its own.
class PollingPage : public pages::PageSkeleton
{
public:
    // LoadPage is handed the QPointer slot, which Qt nulls once the page is destroyed.
    static PollingPage *Load() { return LoadPage(s_instance); }
    using pages::PageSkeleton::AddFrame;
    using pages::PageSkeleton::StartPolling;
    using pages::PageSkeleton::StopPolling;

    int polls = 0;
    void PollTimer_Timer() override { ++polls; }

protected:
    // Left empty so the page holds only what the base and the test add.
    void DefineItems() override { }

private:
    // The constructor is private, so PageSkeleton code needs friendship to reach it.
    friend class pages::PageSkeleton;
    PollingPage()
        : pages::PageSkeleton(QStringLiteral("formPolling"))
    {
    }
    static inline QPointer<PollingPage> s_instance;
};

// A page whose entry fails at the step a test names, and otherwise records the steps it ran.
class EntryPage : public pages::PageSkeleton
{
public:
    // None is never passed to Run, so failAt == None lets every step succeed.
    enum Step { None, Prepare, Items, Read, Finish };
    static EntryPage *Load() { return LoadPage(s_instance); }
    using pages::PageSkeleton::OpenPage;

    Step failAt = None;
    QList<Step> ran;

    // Records Read before the base read runs, so a failing Read throws before any base work; the
    // entry test expects Read to land between Items and Finish.
    void btnRead_Click() override
    {
        Run(Read);
        pages::PageSkeleton::btnRead_Click();
    }

protected:
    void PrepareEntry() override { Run(Prepare); }
    void DefineItems() override { Run(Items); }
    void FinishEntry() override { Run(Finish); }

private:
    friend class pages::PageSkeleton;
    EntryPage()
        : pages::PageSkeleton(QStringLiteral("formEntry"))
    {
    }
    // The check comes before the append, so ran holds only the steps that passed: with failAt ==
    // Items, Prepare is appended and then Items throws a NotFound LnsError whose text carries the
    // step number.
    void Run(Step step)
    {
        if (step == failAt)
            throw lns::LnsError(lns::Err::NotFound, QStringLiteral("step %1 failed").arg(step));
        ran << step;
    }
    static inline QPointer<EntryPage> s_instance;
};

// Builds one network with a single device for the whole suite and deletes its files afterwards;
// each test gets a fresh API bound to that network and a no-op end-process hook, with the earlier
// hook restored in TearDown.
class PageBase : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        core::LoadLanguage();
        BuildNetwork("PageNet", { { "Subsystem 1", { "VARDEK 1" } } });
    }
    static void TearDownTestSuite() { RemoveNetworkFiles("PageNet"); }
    void SetUp() override
    {
        // The previous hook is kept so TearDown can put it back after the shared plug-in state is
        // reset.
        m_previousEnd = shell::SetEndProcessHook([] {});
        api = std::make_unique<shell::LNSPlugInAPI>();
        api->SetnetworkName("PageNet");
    }
    void TearDown() override
    {
        api.reset();
        ResetPlugInState();
        shell::SetEndProcessHook(m_previousEnd);
    }

    std::unique_ptr<shell::LNSPlugInAPI> api;

private:
    std::function<void()> m_previousEnd;
};

} // namespace

// No tmrPoll timer exists until StartPolling creates one with the given interval, and StopPolling
// clears IsPolling.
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
    // Closing the parent window may destroy the page, so the check runs only while the QPointer
    // still holds it.
    QPointer<PollingPage> alive(page);
    page->parentWidget()->close();
    if (alive) {
        EXPECT_FALSE(page->IsPolling());
    }
}

// The frame shapes ignore the mouse, so childAt at the button's centre finds btnRead and not a
// shape drawn over it.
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
    EXPECT_EQ(pages::PageSkeleton::MessageTitle(),
        core::GetResString(850,
            { QStringLiteral("%1"), QStringLiteral("QTV52804"), QStringLiteral("%2"),
                QStringLiteral("9FFFB20C0A1B0401") }));
}

TEST_F(PageBase, EntryRunsTheStepsInOrderAndAFailingStepLeavesThePageUsable)
{
    // The next line reads the first opened device, so this command must leave one open.
    api->SendCommand(13, 7, "PageNet/System/Subsystem 1/VARDEK 1");
    const auto object = shell::gOpenedDevices().at(0)->Interface()->lonmarkObjects()->Item(2);
    EntryPage *page = EntryPage::Load();
    // A clean entry runs Prepare, Items, Read and Finish in that order, leaves the page idle and
    // shows it in the main window.
    page->OpenPage(object, true, true, 973);
    EXPECT_EQ(page->ran,
        (QList<EntryPage::Step> {
            EntryPage::Prepare, EntryPage::Items, EntryPage::Read, EntryPage::Finish }));
    EXPECT_FALSE(page->IsBusy());
    EXPECT_TRUE(page->isVisibleTo(mainwindow::MainWindow()));

    // Each step that throws: the failure is logged and shown, and the page takes input again
    // with the buttons its permissions give.
    for (const auto step :
        { EntryPage::Prepare, EntryPage::Items, EntryPage::Read, EntryPage::Finish }) {
        SCOPED_TRACE(step);
        page->failAt = step;
        // Collects warnings for this pass, so each failing step must log exactly one "page entry
        // failed".
        WarningCapture warnings;
        page->OpenPage(object, true, true, 973);
        EXPECT_FALSE(page->IsBusy());
        EXPECT_EQ(
            mainwindow::MainWindow()->StatusText(1), QStringLiteral("step %1 failed").arg(step));
        EXPECT_EQ(warnings.messages().filter("page entry failed").size(), 1);
        // After any failed step, read and reset stay usable and write stays off.
        EXPECT_TRUE(page->btnRead->isEnabled());
        EXPECT_TRUE(page->btnReset->isEnabled());
        EXPECT_FALSE(page->btnWrite->isEnabled());
    }

    // No object is a clear error, not a crash.
    page->failAt = EntryPage::None;
    WarningCapture warnings;
    // A null object fails entry and logs the same warning, but leaves the page idle.
    page->OpenPage(nullptr, true, true, 973);
    EXPECT_FALSE(page->IsBusy());
    EXPECT_EQ(warnings.messages().filter("page entry failed").size(), 1);
    // With the third argument false, btnRead ends up disabled while the page is still shown.
    page->OpenPage(object, true, false, 973);
    EXPECT_FALSE(page->btnRead->isEnabled());
    EXPECT_TRUE(page->isVisibleTo(mainwindow::MainWindow()));
}
