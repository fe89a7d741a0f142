/*
 * Checks polled NV monitoring against virtual time. Once an NV has a monitor tag, a format and a
 * poll interval, ObjectServer::RunDuePolls reads each NV whose interval has passed and returns how
 * many it polled. The resulting NvUpdate or MonitorError signal is queued and reaches listeners
 * only when the event loop runs. Each test therefore moves the clock with
 * platform::AdvanceVirtualTime, calls RunDuePolls, and calls processEvents before counting
 * signals; without processEvents a good poll would still show zero signals. The fixture adds one
 * device and keeps its nvoSwitch_1 for every test.
 */
#include "LnsFixture.h"
#include "platform/Timing.h"

#include <QSignalSpy>

using namespace lns;

namespace {

class Monitoring : public LnsTest
{
protected:
    void SetUp() override
    {
        LnsTest::SetUp();
        device = AddDevice("Dev A");
        nv = device->Interface()->NetworkVariables()->Item("nvoSwitch_1");
    }
    // Switches monitoring on as the data-point layer does.
    void Monitor(qint32 tag, const QString &format, qint32 interval)
    {
        // Pausing first and resuming last means monitoring restarts only after tag, interval and
        // format are all set, never with some of them left from before.
        nv->SetDsPause(true);
        nv->SetDsPollInterval(interval);
        nv->SetDsMonitorTag(tag);
        nv->SetDsFormatType(format);
        nv->SetDsPause(false);
    }

    std::shared_ptr<AppDevice> device;
    std::shared_ptr<NetworkVariable> nv;
};

} // namespace

TEST_F(Monitoring, UpdatesArriveThroughTheEventLoop)
{
    QSignalSpy updates(server.get(), &ObjectServer::NvUpdate);
    // An interval of 10 gives a 1000 ms period: 999 ms later nothing is due, and one more
    // millisecond makes exactly one poll due.
    Monitor(7, Format::RawHexPacked, 10); // every second
    QCoreApplication::processEvents();
    EXPECT_EQ(updates.count(), 0); // nothing inside the setters, nothing before the interval

    platform::AdvanceVirtualTime(999);
    EXPECT_EQ(server->RunDuePolls(), 0);
    platform::AdvanceVirtualTime(1);
    EXPECT_EQ(server->RunDuePolls(), 1);
    EXPECT_EQ(updates.count(), 0); // queued, not raised inside the poll
    QCoreApplication::processEvents();
    ASSERT_EQ(updates.count(), 1);
    EXPECT_EQ(updates[0][0].toInt(), 7);
    EXPECT_EQ(updates[0][1].toString(), "00C80100");
    // The third argument repeats the tag and value and adds the NV, its device, the format and the
    // tick of the poll; that tick equals the current tick because the clock has not moved since
    // the poll.
    const auto info = updates[0][2].value<UpdateInfoPtr>();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->MonitorTag(), 7);
    EXPECT_EQ(info->NetworkVariable(), nv);
    EXPECT_EQ(info->Device(), device);
    EXPECT_EQ(info->Value(), "00C80100");
    EXPECT_EQ(info->Format(), Format::RawHexPacked);
    EXPECT_EQ(info->Tick(), platform::GetTickCount());

    // The written bytes 1, 2, 3, 4 come back from the next poll as packed hex 01020304.
    nv->SetValue("1\t2\t3\t4");
    platform::AdvanceVirtualTime(1000);
    server->RunDuePolls();
    EXPECT_EQ(server->RunDuePolls(), 0); // polled once per interval
    QCoreApplication::processEvents();
    ASSERT_EQ(updates.count(), 2);
    EXPECT_EQ(updates[1][1].toString(), "01020304");

    // A pause, and equally an interval of 0, stops polling however much time passes.
    nv->SetDsPause(true);
    platform::AdvanceVirtualTime(5000);
    EXPECT_EQ(server->RunDuePolls(), 0);
    nv->SetDsPause(false);
    nv->SetDsPollInterval(0);
    platform::AdvanceVirtualTime(5000);
    EXPECT_EQ(server->RunDuePolls(), 0);
}

TEST_F(Monitoring, EmptyFormatMeansTheNvsOwnFormat)
{
    QSignalSpy updates(server.get(), &ObjectServer::NvUpdate);
    Monitor(3, "", 1);
    platform::AdvanceVirtualTime(100);
    server->RunDuePolls();
    QCoreApplication::processEvents();
    ASSERT_EQ(updates.count(), 1);
    EXPECT_EQ(updates[0][1].toString(), "00\tC8\t01\t00");
    EXPECT_LNS_ERROR(nv->SetDsFormatType("SNVT_obj_status"), Err::InvalidFormat);
    EXPECT_LNS_ERROR(nv->SetDsPollInterval(-1), Err::InvalidValue);
}

TEST_F(Monitoring, AFailedPollRaisesMonitorError)
{
    QSignalSpy updates(server.get(), &ObjectServer::NvUpdate);
    QSignalSpy errors(server.get(), &ObjectServer::MonitorError);
    Monitor(9, Format::RawHex, 10);
    // With the device off the channel the poll fails with NoResponse; the error carries tag 9 and
    // no update is raised.
    channel().SetOffline(*device, true);
    platform::AdvanceVirtualTime(1000);
    EXPECT_EQ(server->RunDuePolls(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(updates.count(), 0);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toInt(), 9);
    EXPECT_EQ(errors[0][1].toInt(), Err::NoResponse);

    // Polling goes on and recovers with the device.
    channel().SetOffline(*device, false);
    platform::AdvanceVirtualTime(3000); // the offline poll took the transaction timeout
    server->RunDuePolls();
    QCoreApplication::processEvents();
    EXPECT_EQ(updates.count(), 1);
}

TEST_F(Monitoring, SavedMonitoringResumesAfterReopen)
{
    Monitor(4, Format::RawHex, 2);
    // DsSaveOptions stores the settings so the reopened network resumes them; with interval 2 the
    // first poll is due 200 ms later.
    nv->DsSaveOptions();
    Reopen();
    QSignalSpy updates(server.get(), &ObjectServer::NvUpdate);
    platform::AdvanceVirtualTime(200);
    EXPECT_EQ(server->RunDuePolls(), 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(updates.count(), 1);
    EXPECT_EQ(updates[0][0].toInt(), 4);

    // A closed network polls nothing.
    network->Close();
    platform::AdvanceVirtualTime(200);
    EXPECT_EQ(server->RunDuePolls(), 0);
}

TEST_F(Monitoring, PollsAreDeviceTransactions)
{
    Monitor(1, Format::RawHex, 1);
    channel().ClearCallLog();
    // The next channel call, which is the poll, fails, so the error is Err::Failed and the log
    // holds one failed NvPoll.
    channel().FailNext(1);
    QSignalSpy errors(server.get(), &ObjectServer::MonitorError);
    platform::AdvanceVirtualTime(100);
    server->RunDuePolls();
    QCoreApplication::processEvents();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][1].toInt(), Err::Failed);
    ASSERT_EQ(channel().CallLog().size(), 1);
    EXPECT_EQ(channel().CallLog()[0].operation, "NvPoll");
    EXPECT_FALSE(channel().CallLog()[0].ok);
}
