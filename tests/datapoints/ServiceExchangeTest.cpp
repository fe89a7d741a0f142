#include "datapoints/ServiceExchange.h"

#include "DataPointFixture.h"
#include "datapoints/HexText.h"
#include "lns/ServiceDispatch.h"
#include "lns/SimDevice.h"
#include "platform/Timing.h"
#include "support/FullDisk.h"

#include <QTimer>
#include <functional>

namespace {

// Answers SMI requests as the test says: the request echoed with a status byte, a reply with
// another first byte, or nothing.
class ScriptedResponder : public lns::ServiceResponder
{
public:
    enum Mode { Echo, WrongByte, Silent };
    Mode mode = Echo;
    std::function<void()> whileAnswering;
    QList<QByteArray> taken;

    QByteArray Respond(lns::SimDevice &, const QByteArray &request) override
    {
        taken << request;
        if (const auto once = std::exchange(whileAnswering, nullptr))
            once();
        if (mode == Silent)
            return {};
        QByteArray reply = request.left(4);
        reply[3] = char(0x18);
        if (mode == WrongByte)
            reply[0] = char(quint8(reply[0]) + 1);
        return reply;
    }
};

class ServiceExchangeTest : public DataPointTest
{
protected:
    void SetUp() override
    {
        DataPointTest::SetUp();
        lns::SetTestResponder(lns::ServiceProtocol::Smi, &responder);
    }
    void TearDown() override
    {
        lns::SetTestResponder(lns::ServiceProtocol::Smi, nullptr);
        DataPointTest::TearDown();
    }
    datapoints::LonMarkObjectPtr ServiceObject(int device = 0) const
    {
        return Object(device, "SharedInputs");
    }
    QByteArray Reply(int device = 0) const
    {
        return QByteArray::fromHex(
            datapoints::TabListToHex(Nv(device, "nvoService")->Value()).toLatin1());
    }
    int ReadsOfReply() const
    {
        int reads = 0;
        for (const lns::CallRecord &r : server->Channel().CallLog())
            reads += r.operation == QLatin1String("NvRead")
                && r.target == QLatin1String("nvoService");
        return reads;
    }

    ScriptedResponder responder;
};

TEST_F(ServiceExchangeTest, AnAnswerEchoingTheTransactionByteIsTaken)
{
    const auto reply
        = datapoints::ExchangeServiceRequest(ServiceObject(), QByteArray::fromHex("10220335"));
    ASSERT_TRUE(reply.ok()) << reply.text.toStdString();
    EXPECT_EQ(reply.bytes.size(), datapoints::kServiceRequestLength);
    EXPECT_EQ(reply.bytes.left(4), QByteArray::fromHex("10220318"));
    EXPECT_EQ(reply.Byte(3), 0x18);
    EXPECT_EQ(reply.Byte(20), -1);
    // The device got the request padded to its full length.
    ASSERT_EQ(responder.taken.size(), 1);
    EXPECT_EQ(responder.taken[0], QByteArray::fromHex("10220335") + QByteArray(16, '\0'));
}

// No answer, an answer to another transaction, an old reply left in place with the same first
// byte: each is a time-out after the wait, with no reply bytes and a text naming the device.
TEST_F(ServiceExchangeTest, NoMatchingReplyIsATimeOutNeverAStaleAnswer)
{
    const struct
    {
        ScriptedResponder::Mode mode;
        const char *left; // nvoService before the request
    } cases[] = {
        { ScriptedResponder::Silent, "00" },
        { ScriptedResponder::WrongByte, "00" },
        { ScriptedResponder::Silent, "10\t22\t03\t18" },
    };
    for (const auto &c : cases) {
        responder.mode = c.mode;
        Nv(0, "nvoService")->SetValue(QString::fromLatin1(c.left));
        channel().ClearCallLog();
        const quint32 start = platform::GetTickCount();
        const auto reply
            = datapoints::ExchangeServiceRequest(ServiceObject(), QByteArray::fromHex("10220335"));
        EXPECT_EQ(reply.status, datapoints::ServiceReply::TimedOut) << c.left;
        EXPECT_TRUE(reply.bytes.isEmpty());
        EXPECT_TRUE(reply.text.contains(QStringLiteral("Dev A"))) << reply.text.toStdString();
        EXPECT_GE(platform::GetTickCount() - start, 300u);
        EXPECT_EQ(ReadsOfReply(), 4); // at 0, 100, 200 and 300 ms
        EXPECT_NE(Reply().left(1), QByteArray::fromHex("10"));
    }
}

TEST_F(ServiceExchangeTest, ADeviceThatCannotBeReachedIsACommunicationError)
{
    channel().SetOffline(*devices[0], true);
    const auto reply
        = datapoints::ExchangeServiceRequest(ServiceObject(), QByteArray::fromHex("0144034000"));
    EXPECT_EQ(reply.status, datapoints::ServiceReply::CommError);
    EXPECT_FALSE(reply.text.isEmpty());
    EXPECT_TRUE(responder.taken.isEmpty());
    channel().SetOffline(*devices[0], false);

    // A request that does not fit the NV is refused before anything is sent.
    EXPECT_EQ(datapoints::ExchangeServiceRequest(ServiceObject(), QByteArray(21, '\x01')).status,
        datapoints::ServiceReply::CommError);
    EXPECT_EQ(datapoints::ExchangeServiceRequest(ServiceObject(), {}).status,
        datapoints::ServiceReply::CommError);
    EXPECT_EQ(datapoints::ExchangeServiceRequest(nullptr, QByteArray(1, '\x01')).status,
        datapoints::ServiceReply::CommError);
    EXPECT_TRUE(responder.taken.isEmpty());
}

// A request the network database cannot take (its disk is full) is not laid to the device: the
// text names the database and the full disk.
TEST_F(ServiceExchangeTest, AFullDiskIsNamedNotLaidToTheDevice)
{
    const QByteArray request = QByteArray::fromHex("0144034000");
    const struct
    {
        const char *what;
        std::function<datapoints::ServiceReply()> send;
    } cases[] = {
        { "an exchange",
            [&] { return datapoints::ExchangeServiceRequest(ServiceObject(), request); } },
        { "a request alone",
            [&] { return datapoints::SendServiceRequest(ServiceObject(), request); } },
    };
    const FullDisk full;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto reply = c.send();
        EXPECT_EQ(reply.status, datapoints::ServiceReply::CommError);
        EXPECT_EQ(reply.text, "Network database error: disk full");
    }
}

// Two exchanges asked for at the same moment run one after the other, each with its own reply.
// One asked for from inside a running exchange of the same device cannot wait for it: Busy, and
// the running one still gets its answer; another device is not held up.
TEST_F(ServiceExchangeTest, TwoExchangesAskedAtOnce)
{
    QList<QByteArray> replies;
    const auto ask = [&](const char *hex) {
        return [&, hex] {
            replies << datapoints::ExchangeServiceRequest(ServiceObject(), QByteArray::fromHex(hex))
                           .bytes;
        };
    };
    QTimer::singleShot(0, ask("11110740"));
    QTimer::singleShot(0, ask("12220740"));
    for (int i = 0; i < 10 && replies.size() < 2; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(replies[0].left(2), QByteArray::fromHex("1111"));
    EXPECT_EQ(replies[1].left(2), QByteArray::fromHex("1222"));

    datapoints::ServiceReply nested, other;
    responder.whileAnswering = [&] {
        nested = datapoints::ExchangeServiceRequest(ServiceObject(), QByteArray::fromHex("13"));
        other = datapoints::SendServiceRequest(ServiceObject(1), QByteArray::fromHex("14"));
    };
    const auto outer
        = datapoints::ExchangeServiceRequest(ServiceObject(), QByteArray::fromHex("15"));
    EXPECT_EQ(nested.status, datapoints::ServiceReply::Busy);
    EXPECT_FALSE(nested.text.isEmpty());
    EXPECT_TRUE(other.ok());
    ASSERT_TRUE(outer.ok());
    EXPECT_EQ(outer.Byte(0), 0x15);
    // The device is free again once the exchange has ended.
    EXPECT_TRUE(
        datapoints::ExchangeServiceRequest(ServiceObject(), QByteArray::fromHex("16")).ok());
}

TEST_F(ServiceExchangeTest, SendingWithoutAReplyOnlyWrites)
{
    responder.mode = ScriptedResponder::Silent;
    EXPECT_TRUE(
        datapoints::SendServiceRequest(ServiceObject(), QByteArray::fromHex("0211035102")).ok());
    ASSERT_EQ(responder.taken.size(), 1);
    EXPECT_EQ(responder.taken[0].left(5), QByteArray::fromHex("0211035102"));
}

} // namespace
