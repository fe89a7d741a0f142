/*
 * Tests the simulated channel's faults as callers of the device objects meet them: an offline
 * device, a failing, late or corrupted answer, each set on channel() before a transaction, must
 * come back as an LnsError with its number. The fixture adds one device and takes its nvoSwitch_2
 * variable. Other cases check that a fault counts operations, that offline is per device, that
 * latency is spent on the virtual tick count, and what the call log records for each transaction.
 */
#include "LnsFixture.h"
#include "platform/Timing.h"

using namespace lns;

namespace {

class ChannelFaults : public LnsTest
{
protected:
    void SetUp() override
    {
        LnsTest::SetUp();
        device = AddDevice("Dev A");
        nv = device->Interface()->NetworkVariables()->Item("nvoSwitch_2");
    }
    void TearDown() override
    {
        // Faults and latency are undone before the base TearDown, so a case that stopped midway
        // leaves none of them for the next test.
        channel().ClearFaults();
        channel().SetLatency(0);
        LnsTest::TearDown();
    }
    std::shared_ptr<AppDevice> device;
    std::shared_ptr<NetworkVariable> nv;
};

} // namespace

TEST_F(ChannelFaults, EachFaultReachesTheCallerAsAnError)
{
    struct Case
    {
        const char *fault;
        std::function<void(Channel &)> inject;
        int number;
        // Late and corrupted answers still reach the device; offline and failing ones never do.
        bool writeApplied; // whether the device acted although the caller got an error
        // Offline and late wait 2000 virtual ms before their error; failing and corrupted end at
        // once.
        quint32 timeTaken; // virtual milliseconds the failed write took
    };
    const Case cases[] = {
        { "offline", [&](Channel &c) { c.SetOffline(*device, true); }, Err::NoResponse, false,
            2000 },
        { "failing", [](Channel &c) { c.FailNext(1); }, Err::Failed, false, 0 },
        { "late", [](Channel &c) { c.AnswerLate(1); }, Err::Timeout, true, 2000 },
        { "corrupted", [](Channel &c) { c.CorruptNext(1); }, Err::Corrupted, true, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        // Zeros first, so the read at the end shows only this case's write.
        nv->SetValue("0\t0\t0\t0");
        c.inject(channel());
        const quint32 start = platform::GetTickCount();
        EXPECT_LNS_ERROR(nv->SetValue("1\t1\t1\t1"), c.number);
        EXPECT_EQ(platform::GetTickCount() - start, c.timeTaken);
        // Injected again for the read: FailNext, AnswerLate and CorruptNext each cover one
        // operation.
        c.inject(channel());
        EXPECT_LNS_ERROR(nv->Value(), c.number);
        channel().ClearFaults();
        // Read back in hex with two digits, so a write of "1" shows as "01".
        EXPECT_EQ(nv->Value(), c.writeApplied ? "01\t01\t01\t01" : "00\t00\t00\t00");
    }
}

TEST_F(ChannelFaults, FaultsCoverEveryKindOfTransaction)
{
    const auto object = device->Interface()->lonmarkObjects()->Item("Switch[0]");
    const auto cp = object->ConfigProperties()->Item("Table");
    const std::function<void()> operations[] = {
        [&] { nv->Value(); },
        [&] { nv->SetValue("1\t2\t3\t4"); },
        [&] { cp->Value(); },
        [&] { cp->ElementValue(0); },
        [&] { cp->RawValue(); },
        [&] { cp->SetElementValue(0, "01\t02"); },
        [&] { cp->SetRawValues(0, 1, QByteArray(2, '\0')); },
        [&] { object->Request(Request::Enable); },
        [&] { object->Status(); },
        [&] { device->Reset(); },
    };
    for (const auto &operation : operations) {
        // Only the first call fails; the repeat of the same operation must pass, proving one count
        // is used up by one transaction of each kind.
        channel().FailNext(1);
        EXPECT_LNS_ERROR(operation(), Err::Failed);
        EXPECT_NO_THROW(operation());
    }
}

TEST_F(ChannelFaults, FailNextCountsOperations)
{
    channel().FailNext(2);
    EXPECT_LNS_ERROR(nv->Value(), Err::Failed);
    EXPECT_LNS_ERROR(nv->SetValue("1\t1\t1\t1"), Err::Failed);
    // Both counts are used up; the write never reached the device, so the value stays zero.
    EXPECT_EQ(nv->Value(), "00\t00\t00\t00");
}

TEST_F(ChannelFaults, OfflineIsPerDevice)
{
    const auto other = AddDevice("Dev B");
    channel().SetOffline(*device, true);
    EXPECT_TRUE(channel().IsOffline(*device));
    // Another device on the same channel still answers while this one is offline.
    EXPECT_FALSE(channel().IsOffline(*other));
    EXPECT_NO_THROW(other->Interface()->NetworkVariables()->Item(1)->Value());
    EXPECT_LNS_ERROR(device->Reset(), Err::NoResponse);
}

TEST_F(ChannelFaults, LatencyIsSpentOnTheServerClock)
{
    channel().SetLatency(25);
    const quint32 start = platform::GetTickCount();
    nv->Value();
    nv->SetValue("1\t2\t3\t4");
    // Two transactions at 25 ms each: 50 ms.
    EXPECT_EQ(platform::GetTickCount() - start, 50u);
}

TEST_F(ChannelFaults, CallLogRecordsEachTransactionInOrder)
{
    const auto object = device->Interface()->lonmarkObjects()->Item("Switch[0]");
    const auto cp = object->ConfigProperties()->Item("Table");
    channel().ClearCallLog();
    nv->SetValue("a\tb\tc\td");
    nv->Value();
    cp->SetFormat(Format::RawHexPacked);
    cp->ElementValue(2);
    cp->SetFormat(Format::Raw);
    cp->SetElementValue(1, "7\t8");
    // Logged as packed hex, though the property's format is Raw at this point.
    cp->SetRawValues(0, 3, QByteArray::fromHex("010203040506"));
    object->Request(Request::Disabled);
    device->Reset();
    channel().FailNext(1);
    EXPECT_ANY_THROW(nv->Value());

    const QList<CallRecord> log = channel().CallLog();
    struct Expected
    {
        QString operation, target, format, value;
        bool ok;
    };
    // A write logs the text as given and a read logs the text returned, each in the format of that
    // moment; the failed read logs an empty value and ok false.
    const Expected expected[] = {
        { "NvWrite", "nvoSwitch_2", "RAW_HEX", "a\tb\tc\td", true },
        { "NvRead", "nvoSwitch_2", "RAW_HEX", "0A\t0B\t0C\t0D", true },
        { "CpRead", "Table[2]", "RAW_HEX_PACKED", "0506", true },
        { "CpElementWrite", "Table[1]", "RAW", "7\t8", true },
        { "CpRawWrite", "Table", "RAW_HEX_PACKED", "010203040506", true },
        { "ObjectRequest", "Switch[0]", "SNVT_obj_request", "1,RQ_DISABLED", true },
        { "Reset", "Dev A", "", "", true },
        { "NvRead", "nvoSwitch_2", "RAW_HEX", "", false },
    };
    ASSERT_EQ(log.size(), qsizetype(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].device, "Dev A");
        EXPECT_EQ(log[i].operation, expected[i].operation);
        EXPECT_EQ(log[i].target, expected[i].target);
        EXPECT_EQ(log[i].format, expected[i].format);
        EXPECT_EQ(log[i].value, expected[i].value);
        EXPECT_EQ(log[i].ok, expected[i].ok);
    }
    channel().ClearCallLog();
    EXPECT_TRUE(channel().CallLog().isEmpty());
}
