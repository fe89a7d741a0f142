// The simulated device's answers to automaton requests on its service NV pair.
#include "lns/AutomatonResponder.h"

#include "LnsFixture.h"

using namespace lns;

namespace {

class AutomatonAnswers : public LnsTest
{
protected:
    void SetUp() override
    {
        LnsTest::SetUp();
        device = AddDevice("Dev A");
        in = device->Interface()->NetworkVariables()->Item("nviService");
        out = device->Interface()->NetworkVariables()->Item("nvoService");
        in->SetFormat(Format::RawHexPacked);
        out->SetFormat(Format::RawHexPacked);
    }
    // The state as lns-host sets it: through a database of its own.
    void Set(int controller, const AutomatonState &state)
    {
        NetworkDb db(QDir(ObjectServer::DatabaseFolder()).filePath(name + ".sqlite"), false);
        StoreAutomatonState(db, device->Handle(), controller, state);
    }
    QString Ask(const QString &request)
    {
        in->SetValue(request);
        return out->Value();
    }

    std::shared_ptr<AppDevice> device;
    std::shared_ptr<NetworkVariable> in;
    std::shared_ptr<NetworkVariable> out;
};

QString Zeros(int bytes)
{
    return QString("00").repeated(bytes);
}

} // namespace

TEST_F(AutomatonAnswers, StateAndInputsOfEachControllerAreAnsweredWithTheEcho)
{
    AutomatonState two;
    two.State = 5;
    two.Timer = 10;
    two.Inputs = { 0, 1, 2, 3 };
    for (int i = 20; i < 24; ++i)
        two.Inputs[i] = 3;
    Set(2, two);
    AutomatonState five;
    five.State = 0xFF;
    Set(5, five);

    EXPECT_EQ(Ask("830200"), "830200050A" + Zeros(15));
    EXPECT_EQ(Ask("850204"), "8502041B00000000FF" + Zeros(11));
    EXPECT_EQ(Ask("7F0500"), "7F0500FFFF" + Zeros(15));
    // A controller never set: state 0, no valid timer, inputs 0.
    EXPECT_EQ(Ask("FD0000"), "FD000000FF" + Zeros(15));
    EXPECT_EQ(Ask("810004"), "810004" + Zeros(17));

    // Another code or controller gets no answer: the last one stays.
    EXPECT_EQ(Ask("830201"), "810004" + Zeros(17));
    EXPECT_EQ(Ask("830600"), "810004" + Zeros(17));

    // The state survives the network closing; a new store replaces it.
    Reopen();
    device = subsystem->AppDevices()->Item("Dev A");
    EXPECT_EQ(ReadAutomatonState(
                  *std::make_unique<NetworkDb>(
                      QDir(ObjectServer::DatabaseFolder()).filePath(name + ".sqlite"), false),
                  device->Handle(), 2),
        two);
}

TEST(AutomatonAnswer, BitOrderOfTheInputs)
{
    AutomatonState s;
    s.Inputs[0] = 1; // top bits of byte 3
    s.Inputs[23] = 2; // low bits of byte 8
    const QByteArray a = AutomatonAnswer(QByteArray::fromHex("810104"), s);
    EXPECT_EQ(a.toHex().toUpper(), "810104400000000002" + Zeros(11).toLatin1());
    EXPECT_TRUE(AutomatonAnswer(QByteArray::fromHex("8101"), s).isEmpty());
}
