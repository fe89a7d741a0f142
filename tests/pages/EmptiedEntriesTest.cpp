// The number entries of every page: an emptied box sends nothing the user did not type, a box
// that shows the invalid text writes what the device holds, a box shows the value that was
// written, and a refused entry is named with the values its field takes.
#include "controllerfile/ControllerMatrix.h"
#include "controllerfile/InputStateRecord.h"
#include "core/BaseRes.h"
#include "datapoints/HexText.h"
#include "datapoints/SpinEdit.h"
#include "platform/Settings.h"
#include "shell/LNSPlugInAPI.h"
#include "shell/OpenedObjects.h"
#include "support/Harness.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace {

const QString kNet = QStringLiteral("EmptiedEntriesNet");
const QString kType = QStringLiteral("9FFFB20C0A1B0401\\22003\\Sun\\1\\1.0\\");

// Input 2 of the type reads a wind speed; the states have names for the heartbeat reactions, and
// state 2 drives a setting.
void StoreType(lns::Network &network)
{
    QString inputs;
    for (int e = 0; e < 24; ++e)
        inputs
            += e == 2 ? QStringLiteral("Wind\\0\\0\\1\\1\\") : QStringLiteral("In\\0\\0\\0\\1\\");
    QString states;
    for (int s = 0; s < 24; ++s)
        states += s < 2 ? QStringLiteral("State%1\\0\\1\\0\\0\\0\\1\\").arg(s)
            : s == 2    ? QStringLiteral("Rest\\0\\0\\1\\0\\0\\1\\")
                        : QStringLiteral("255\\0\\0\\255\\0\\0\\0\\");
    const auto system = network.Systems()->Item(1);
    const auto block = system->Subsystems()
                           ->Item(QStringLiteral("Subsystem 1"))
                           ->AppDevices()
                           ->Item(QStringLiteral("VARDEK 1"))
                           ->Interface()
                           ->lonmarkObjects()
                           ->Item(QStringLiteral("BlindsController[0]"));
    ASSERT_TRUE(
        controllerfile::StoreControllerDescription(system, { kType, inputs, states }, { block }));
}

class EmptiedEntriesTest : public PlugInTest
{
protected:
    static void SetUpTestSuite()
    {
        core::LoadLanguage();
        core::gInvalidText() = core::GetResString(992);
        BuildSuiteNetwork(kNet, { { "Subsystem 1", { "VARDEK 1" } } }, StoreType);
    }
    static void TearDownTestSuite() { RemoveSuiteNetwork(kNet); }

    void SetUp() override
    {
        PlugInTest::SetUp();
        RestoreSuiteNetwork(kNet);
        QLocale::setDefault(QLocale::c());
        platform::SaveSetting(
            QStringLiteral("Optionen"), QStringLiteral("MsgIfCommFailure"), QStringLiteral("0"));
        api = std::make_unique<shell::LNSPlugInAPI>();
        api->SetnetworkName(kNet);
        api->SendCommand(13, 7, DevicePathIn(kNet, "Subsystem 1", "VARDEK 1"));
    }
    void TearDown() override
    {
        if (mainwindow::LoadedMainWindow())
            mainwindow::LoadedMainWindow()->InitForms();
        QLocale::setDefault(QLocale::system());
        PlugInTest::TearDown();
    }

    static std::shared_ptr<lns::LonMarkObject> Object(int index)
    {
        return shell::gOpenedDevices().at(0)->Interface()->lonmarkObjects()->Item(index + 1);
    }
    static std::shared_ptr<lns::ConfigProperty> Cp(int object, const char *name)
    {
        return Object(object)->ConfigProperties()->Item(QLatin1String(name));
    }
    static std::shared_ptr<lns::NetworkVariable> Nv(int index)
    {
        return shell::gOpenedDevices().at(0)->Interface()->NetworkVariables()->Item(index + 1);
    }
    static std::shared_ptr<lns::ConfigProperty> NvCp(int index, const char *name)
    {
        return Nv(index)->ConfigProperties()->Item(QLatin1String(name));
    }
    static QString Status() { return mainwindow::MainWindow()->StatusText(1); }
    // The page's box: a text box of that name, or the text box of the spin edit of that name.
    static QLineEdit *Box(QWidget *page, const char *name)
    {
        if (auto *spin = page->findChild<datapoints::SpinEdit *>(QLatin1String(name)))
            return spin->findChild<QLineEdit *>(QStringLiteral("Text1"));
        return page->findChild<QLineEdit *>(QLatin1String(name));
    }
    static QWidget *Open(const char *node, const char *name, const char *expand = nullptr)
    {
        ui::Select(QLatin1String(node));
        QWidget *page = ui::Page<QWidget>(name);
        if (page && expand)
            page->findChild<QPushButton *>(QLatin1String(expand))->click();
        ui::Tick(1, true);
        return page;
    }
    static QString Packed(const std::shared_ptr<lns::ConfigProperty> &cp)
    {
        return QString::fromLatin1(cp->RawValue().toHex().toUpper());
    }
    static void SetPacked(const std::shared_ptr<lns::ConfigProperty> &cp, const QString &hex)
    {
        cp->SetRawValues(0, cp->Dimension(), QByteArray::fromHex(hex.toLatin1()));
    }
    static void SetNv(int index, const QString &hex)
    {
        Nv(index)->SetFormat(QStringLiteral("RAW_HEX"));
        Nv(index)->SetValue(datapoints::HexToTabList(hex));
    }
    static lns::Channel &Channel() { return mainwindow::MainWindow()->LcaOS->Channel(); }
    // The writes the device took.
    static QStringList Writes()
    {
        QStringList writes;
        for (const lns::CallRecord &r : Channel().CallLog())
            if (r.ok && r.operation.contains(QLatin1String("Write")))
                writes << r.target + QLatin1Char('=') + r.value;
        return writes;
    }
    static inline const QString kPreset = QStringLiteral("00000E10020200003A00020000AA00");
};

TEST_F(EmptiedEntriesTest, AnEmptiedFieldWritesNothingTheUserDidNotType)
{
    using Hex = std::function<QString()>;
    const auto cp = [](int object, const char *name) -> Hex {
        return [=] { return Packed(Cp(object, name)); };
    };
    const auto nv = [](int index) -> Hex { return [=] { return ui::Packed(Nv(index)); }; };
    const auto setCp = [](int object, const char *name, const QString &hex) {
        return [=] { SetPacked(Cp(object, name), hex); };
    };
    const auto setNv
        = [](int index, const char *hex) { return [=] { SetNv(index, QLatin1String(hex)); }; };
    // Input 2 as a wind input: 5.5 and 10 m/s.
    QString inputs = QStringLiteral("FF") + QString(36, u'0');
    inputs = inputs.repeated(2)
        + controllerfile::InputStateElement { 31, 0x40, 55, 100, 0, 3, 4, 0x0102, 0x25 }.ToHex()
        + inputs.repeated(21);
    const QString preset = kPreset;
    const struct
    {
        const char *node;
        const char *page;
        const char *field;
        std::function<void()> device; // the device's value before the page opens
        Hex written;
        const char *typed;
        const char *expand = nullptr; // a button that shows the field first
    } cases[] = {
        { "NodUhrzeit00000", "formTime", "SpinEditDeltaTime",
            setCp(13, "DaylightSavingRule", preset), cp(13, "DaylightSavingRule"), "40",
            "cmdSummerWinter" },
        { "NodUhrzeit00000", "formTime", "SpinEditBeginMonth",
            setCp(13, "DaylightSavingRule", preset), cp(13, "DaylightSavingRule"), "4",
            "cmdSummerWinter" },
        { "BCoTypeInput00000200000", "formControllerInState", "SpinEditValue2",
            setCp(7, "InputStateRecord", inputs), cp(7, "InputStateRecord"), "17" },
        { "BCoTypeRecHB00000000", "formControllerRecHb", "SpinEditWind0",
            setCp(7, "HeartbeatReactionRecord", "FF00FF00FF00FF00"),
            cp(7, "HeartbeatReactionRecord"), "30" },
        { "BAcTiming00000", "formActrTiming", "SpinEditTimingBreak", setCp(14, "TimingBreak", "00"),
            cp(14, "TimingBreak"), "12" },
        { "BAcInOut00000", "formActrInOut", "SpinEditSetting", setNv(40, "05640000"), nv(40),
            "30" },
        { "BCoInOut00000", "formControllerInOut", "SpinEditWind0", setNv(30, "0190"), nv(30),
            "30" },
    };
    for (const bool byWrite : { false, true }) {
        for (const auto &c : cases) {
            const std::string what = std::string(c.field) + (byWrite ? " by Write" : " by Return");
            c.device();
            const QString before = c.written();
            ui::Select(QLatin1String(c.node));
            auto *page = ui::Page<QWidget>(c.page);
            ASSERT_NE(page, nullptr) << what;
            if (c.expand)
                page->findChild<QPushButton *>(QLatin1String(c.expand))->click();
            auto *spin = page->findChild<datapoints::SpinEdit *>(QLatin1String(c.field));
            ASSERT_NE(spin, nullptr) << what;
            QLineEdit *box = spin->findChild<QLineEdit *>(QStringLiteral("Text1"));
            auto *write = page->findChild<QPushButton *>(QStringLiteral("btnWrite"));
            ui::Tick(1, true);

            ui::Type(box, QLatin1String(c.typed));
            QTest::keyClick(box, Qt::Key_Return);
            const QString typed = c.written();
            EXPECT_NE(typed, before) << what << ": the typed value is sent";
            EXPECT_EQ(box->text().toStdString(), c.typed) << what;

            ui::Type(box, QString());
            EXPECT_EQ(box->text(), QString()) << what;
            if (byWrite) {
                ui::ClickOn(write); // leaving the box, then Write
            } else {
                QTest::keyClick(box, Qt::Key_Return);
            }
            EXPECT_EQ(c.written().toStdString(), typed.toStdString())
                << what << ": nothing else is sent";
            EXPECT_EQ(box->text().toStdString(), c.typed) << what;
            EXPECT_FALSE(spin->IsRefused()) << what;
            // Leaving the page asks nothing: nothing is left to send.
            ui::Select(QStringLiteral("NodVersion00000"));
        }
    }
}

// After a Read, a box typed over and emptied, only emptied, or refused and then emptied, gets back
// the value read in its normal colours, and that is no change: Write and the items' changes stay
// as the Read left them, and nothing is sent. The status line stays too, but for a refusal, which
// goes once the box shows a valid text, and a Write pressed, which says that nothing was written.
TEST_F(EmptiedEntriesTest, AnEmptiedBoxGetsBackTheValueReadAndIsNoChange)
{
    SetPacked(NvCp(4, "SendHeartbeat"), QStringLiteral("28"));
    SetPacked(Cp(7, "FacadeDirection"), QStringLiteral("07D0"));
    SetPacked(NvCp(4, "KeyFunctions"), QStringLiteral("033C7FFF").repeated(3));
    SetPacked(Cp(13, "DaylightSavingRule"), kPreset);
    QString inputs = QStringLiteral("FF") + QString(36, u'0');
    inputs = inputs.repeated(2)
        + controllerfile::InputStateElement { 31, 0x40, 55, 100, 0, 3, 4, 0x0102, 0x25 }.ToHex()
        + inputs.repeated(21);
    SetPacked(Cp(7, "InputStateRecord"), inputs);
    SetPacked(Cp(7, "OutputStateRecord"),
        QStringLiteral("FF0000000000000000").repeated(2) + QStringLiteral("020003640000010003")
            + QStringLiteral("FF0000000000000000").repeated(21));
    SetPacked(Cp(7, "HeartbeatReactionRecord"), QStringLiteral("F501F501FFFFFFFF"));
    SetPacked(Cp(14, "TimingBreak"), QStringLiteral("00"));
    SetNv(40, QStringLiteral("05640000"));
    SetNv(30, QStringLiteral("0190"));
    const struct
    {
        const char *node;
        const char *page;
        const char *box;
        const char *shown; // the value read
        const char *typed;
        const char *refused;
        const char *expand = nullptr;
    } cases[] = {
        { "BSeSndHrtbt00000", "formSteps", "txtSteps", "40", "50", "255" },
        { "BCoEinstellungenFassade00000", "formFacadeDir", "txtSteps", "40", "50", "360" },
        { "BSeTastenfunktion00000", "formSensorTastenfunktion", "txtSetting(0)", "30", "70",
            "101" },
        { "BSeTastenfunktion00000", "formSensorTastenfunktion", "txtRotation(1)", "Invalid", "45",
            "200" },
        { "NodUhrzeit00000", "formTime", "SpinEditDeltaTime", "60", "40", "7000",
            "cmdSummerWinter" },
        { "BCoTypeInput00000200000", "formControllerInState", "SpinEditValue2", "10", "17",
            "7000" },
        { "BCoTypeOutput00000200000", "formControllerOutState", "SpinEditSetting", "50", "45",
            "150" },
        { "BCoTypeRecHB00000000", "formControllerRecHb", "SpinEditWind0", "10", "30", "300" },
        { "BAcTiming00000", "formActrTiming", "SpinEditTimingBreak", "0", "12", "40" },
        { "BAcInOut00000", "formActrInOut", "SpinEditSetting", "50", "30", "150" },
        { "BCoInOut00000", "formControllerInOut", "SpinEditWind0", "40", "30", "300" },
    };
    const std::string nothingWritten = "Nothing was written: no value was changed.";
    QApplication::setActiveWindow(mainwindow::MainWindow()); // a click on Write leaves the box
    for (const auto &c : cases) {
        QWidget *page = Open(c.node, c.page, c.expand);
        ASSERT_NE(page, nullptr) << c.page;
        QLineEdit *box = Box(page, c.box);
        ASSERT_NE(box, nullptr) << c.box;
        auto *write = page->findChild<QPushButton *>(QStringLiteral("btnWrite"));
        ui::ClickOn(page->findChild<QPushButton *>(QStringLiteral("btnRead")));
        ASSERT_EQ(box->text().toStdString(), c.shown) << c.box;
        const bool writeBefore = write->isEnabled();
        Channel().ClearCallLog();
        // Write as its access key presses it (the focus stays in the box), Return, Write clicked;
        // after a refusal, Tab and Write pressed.
        for (const int way : { 0, 1, 2, 3, 4 }) {
            const std::string what = std::string(c.page) + " " + c.box
                + (way == 0        ? ": typed over, emptied, Write pressed"
                        : way == 1 ? ": emptied, Return"
                        : way == 2 ? ": emptied, Write clicked"
                        : way == 3 ? ": refused, emptied, Tab"
                                   : ": refused, emptied, Write pressed");
            const std::string statusAtStart = Status().toStdString();
            if (way == 0)
                ui::Type(box, QLatin1String(c.typed));
            if (way >= 3) {
                ui::Type(box, QLatin1String(c.refused));
                QTest::keyClick(box, Qt::Key_Tab);
                QCoreApplication::processEvents(); // a refused box takes the focus back
                EXPECT_NE(Status().toStdString(), statusAtStart) << what;
                EXPECT_EQ(box->palette().color(QPalette::Base), QColor(255, 0, 0)) << what;
            }
            ui::Type(box, QString());
            if (way == 0 || way == 4)
                write->click();
            else if (way == 1)
                QTest::keyClick(box, Qt::Key_Return);
            else if (way == 2)
                ui::ClickOn(write);
            else
                QTest::keyClick(box, Qt::Key_Tab);
            EXPECT_EQ(box->text().toStdString(), c.shown) << what;
            EXPECT_NE(box->palette().color(QPalette::Base), QColor(255, 0, 0)) << what;
            EXPECT_EQ(write->isEnabled(), writeBefore) << what;
            EXPECT_EQ(Status().toStdString(),
                way == 0 || way == 4 ? nothingWritten
                    : way == 3       ? ""
                                     : statusAtStart)
                << what;
            EXPECT_EQ(Writes().join(' ').toStdString(), "") << what;
        }
        // Leaving the page asks nothing: no item is left changed.
        ui::Select(QStringLiteral("NodVersion00000"));
        mainwindow::MainWindow()->InitForms();
    }
}

// A refused entry emptied after another field of the page was edited gets its last text back and
// leaves that edit to be sent.
TEST_F(EmptiedEntriesTest, AnEmptiedRefusedEntryLeavesAnotherFieldsEditToSend)
{
    SetPacked(Cp(13, "DaylightSavingRule"), kPreset);
    QApplication::setActiveWindow(mainwindow::MainWindow()); // Tab moves the focus
    QWidget *page = Open("NodUhrzeit00000", "formTime", "cmdSummerWinter");
    ASSERT_NE(page, nullptr);
    QLineEdit *shift = Box(page, "SpinEditDeltaTime");
    QLineEdit *month = Box(page, "SpinEditBeginMonth");
    auto *write = page->findChild<QPushButton *>(QStringLiteral("btnWrite"));
    for (const auto &[box, text] :
        { std::pair(shift, "7000"), std::pair(month, "4"), std::pair(shift, "") }) {
        ui::Type(box, QLatin1String(text));
        QTest::keyClick(box, Qt::Key_Tab);
    }
    EXPECT_EQ(shift->text(), "60");
    EXPECT_EQ(month->text(), "4");
    ASSERT_TRUE(write->isEnabled());
    Channel().ClearCallLog();
    ui::ClickOn(write);
    EXPECT_EQ(Status(), core::GetResString(933));
    const QString written = Packed(Cp(13, "DaylightSavingRule"));
    EXPECT_NE(written, kPreset);
    EXPECT_EQ(written.left(8), kPreset.left(8)); // the shift as read
}

// On the clock page only the rule fields the user edited go into the rule. A field emptied after
// another field was edited (at once, or after a refused or a valid text was typed into it) gets
// its text back and no longer counts as edited: the Write sends the other field's edit, and the
// emptied field keeps the device's bytes, also where the page could not write back what it shows.
TEST_F(EmptiedEntriesTest, AnEmptiedRuleFieldIsNotWrittenBesideAnotherFieldsEdit)
{
    const struct
    {
        const char *device;
        const char *edited; // typed into, and left unsent
        const char *typed;
        const char *emptied; // never edited before it is emptied
        const char *refused;
        const char *typedOver; // taken, but not committed before the box is emptied
        const char *written;
    } cases[] = {
        // A shift of 17476 minutes, above what the page writes.
        { "000FFFFF020200003A00020000AA00", "SpinEditBeginMonth", "4", "SpinEditDeltaTime", "7000",
            "50", "000FFFFF020200004A00020000AA00" },
        // A begin month of 13, beside a shift of 40 minutes.
        { "00000E1002020000DA00020000AA00", "SpinEditDeltaTime", "40", "SpinEditBeginMonth", "14",
            "5", "0000096002020000DA00020000AA00" },
    };
    QApplication::setActiveWindow(mainwindow::MainWindow()); // Tab and a click leave the box
    for (const auto &c : cases) {
        // The emptied entry ends with Tab or with the click on Write; it may be refused or typed
        // over first.
        for (const int way : { 0, 1, 2, 3 }) {
            const std::string what = std::string(c.emptied) + " of " + c.device
                + (way == 0        ? ": emptied, Tab"
                        : way == 1 ? ": emptied, Write clicked"
                        : way == 2 ? ": refused, emptied, Tab"
                                   : ": typed over, emptied, Write clicked");
            SetPacked(Cp(13, "DaylightSavingRule"), QLatin1String(c.device));
            QWidget *page = Open("NodUhrzeit00000", "formTime", "cmdSummerWinter");
            ASSERT_NE(page, nullptr) << what;
            ui::ClickOn(page->findChild<QPushButton *>(QStringLiteral("btnRead")));
            QLineEdit *edited = Box(page, c.edited);
            QLineEdit *emptied = Box(page, c.emptied);
            auto *write = page->findChild<QPushButton *>(QStringLiteral("btnWrite"));
            const QString shown = emptied->text();
            ui::Type(edited, QLatin1String(c.typed));
            QTest::keyClick(edited, Qt::Key_Tab);
            ASSERT_EQ(Packed(Cp(13, "DaylightSavingRule")).toStdString(), c.device)
                << what << ": nothing is written yet";
            if (way == 2) {
                ui::Type(emptied, QLatin1String(c.refused));
                QTest::keyClick(emptied, Qt::Key_Tab);
                QCoreApplication::processEvents(); // a refused box takes the focus back
            }
            if (way == 3)
                ui::Type(emptied, QLatin1String(c.typedOver));
            ui::Type(emptied, QString());
            if (way == 0 || way == 2)
                QTest::keyClick(emptied, Qt::Key_Tab);
            ASSERT_TRUE(write->isEnabled()) << what;
            ui::ClickOn(write); // leaving a box still being typed in, then Write
            EXPECT_EQ(emptied->text(), shown) << what;
            EXPECT_EQ(Status(), core::GetResString(933)) << what;
            EXPECT_EQ(Packed(Cp(13, "DaylightSavingRule")).toStdString(), c.written) << what;
            ui::Select(QStringLiteral("NodVersion00000")); // nothing left to send: no question
            mainwindow::MainWindow()->InitForms();
        }
    }
}

// A box with nothing read has no text to go back to: emptied, it is refused as empty when it is
// left as on Return, and leaving it does not bring back the entry that was deleted.
TEST_F(EmptiedEntriesTest, AnEmptiedBoxWithNothingReadIsRefusedAsEmpty)
{
    const struct
    {
        const char *node;
        const char *page;
        const char *box;
        const char *status;
    } cases[] = {
        { "BSeSndHrtbt00000", "formSteps", "txtSteps",
            "Send heartbeat (s): the box is empty; nothing was written." },
        { "BCoEinstellungenFassade00000", "formFacadeDir", "txtSteps",
            "Orientation of facade (\xC2\xB0): the box is empty; nothing was written." },
        { "BSeTastenfunktion00000", "formSensorTastenfunktion", "txtSetting(0)",
            "Command for up key, Setting [%]: the box is empty; nothing was written." },
    };
    QApplication::setActiveWindow(mainwindow::MainWindow()); // Tab moves the focus
    for (const auto &c : cases) {
        Channel().SetOffline(*shell::gOpenedDevices().at(0), true);
        QWidget *page = Open(c.node, c.page);
        Channel().SetOffline(*shell::gOpenedDevices().at(0), false);
        ASSERT_NE(page, nullptr) << c.page;
        QLineEdit *box = Box(page, c.box);
        ASSERT_NE(box, nullptr) << c.box;
        ASSERT_EQ(box->text(), QString()) << c.box;
        Channel().ClearCallLog();
        ui::Type(box, QStringLiteral("50"));
        ui::Type(box, QString());
        QTest::keyClick(box, Qt::Key_Tab);
        QCoreApplication::processEvents(); // the refused box takes the focus back
        EXPECT_EQ(Status().toStdString(), c.status) << c.box << ": left";
        EXPECT_EQ(QApplication::focusWidget(), box) << c.box;
        mainwindow::MainWindow()->SetStatusBarText(QString(), 1);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(Status().toStdString(), c.status) << c.box;
        EXPECT_TRUE(Writes().isEmpty()) << c.box;
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(box->text(), QString()) << c.box;
        EXPECT_EQ(Status().toStdString(), c.status) << c.box;
        mainwindow::MainWindow()->InitForms(); // the entry goes unsent with the page
    }
}

// A Read shows the device's values a second time, the ranges set anew; a field the user does not
// touch goes back as the device holds it when another field of its value is written, whatever it
// holds: the page's invalid code, or a code outside the field's range.
TEST_F(EmptiedEntriesTest, AnUntouchedInvalidFieldKeepsTheDevicesBytesAfterARead)
{
    using controllerfile::InputStateElement;
    const InputStateElement none { 0xFF, 0, 0, 0, 0, 0, 0, 0, 0 };
    // Input 2, a wind input: selector, the two speeds in tenths, mode and units.
    const auto wind = [](float v1, float v2, quint8 selector = 31, quint8 modeUnits = 0x25) {
        return InputStateElement { selector, 0x40, v1, v2, 0, 3, 4, 0x0102, modeUnits };
    };
    // Input 0, a generic input: selector 50 and length code 0 have no name, field index 7 and mode
    // code 5 are none, units 2 are none, value 1 is no whole number and value 2 is out of range.
    const auto generic = [](float v3) {
        return InputStateElement { 0x50, 0x07, 1.5f, 2e8f, v3, 3, 4, 0x0102, 0x5A };
    };
    const auto inputs = [&](const InputStateElement &input0, const InputStateElement &input2) {
        return input0.ToHex() + none.ToHex() + input2.ToHex() + none.ToHex().repeated(21);
    };
    const QString outDefault = QStringLiteral("FF0000000000000000").repeated(24);
    const auto outState = [&](const char *state2) {
        return QString(outDefault).replace(2 * 9 * 2, 2 * 9, QLatin1String(state2));
    };
    using Hex = std::function<QString()>;
    using Set = std::function<void(const QString &)>;
    const auto cp = [](int object, const char *name) -> Hex {
        return [=] { return Packed(Cp(object, name)); };
    };
    const auto setCp = [](int object, const char *name) -> Set {
        return [=](const QString &hex) { SetPacked(Cp(object, name), hex); };
    };
    const auto nv = [](int index) -> Hex { return [=] { return ui::Packed(Nv(index)); }; };
    const auto setNv
        = [](int index) -> Set { return [=](const QString &hex) { SetNv(index, hex); }; };
    const QString keysUnset = QStringLiteral("FFFF7FFF").repeated(2);
    const struct
    {
        const char *node;
        const char *page;
        const char *field; // the field the user types into
        const char *typed;
        Hex value; // the value's hex on the device
        QString device; // before
        QString written; // after: only the typed field differs
        Set set;
        const char *expand = nullptr; // a button that shows the field first
    } cases[] = {
        { "BCoTypeRecHB00000000", "formControllerRecHb", "SpinEditWind0", "22",
            cp(7, "HeartbeatReactionRecord"), "F501F501FFFFFFFF", "E901F501FFFFFFFF",
            setCp(7, "HeartbeatReactionRecord") },
        // Next state 30 is no state.
        { "BCoTypeRecHB00000000", "formControllerRecHb", "SpinEditWind0", "22",
            cp(7, "HeartbeatReactionRecord"), "F51EF501FFFFFFFF", "E91EF501FFFFFFFF",
            setCp(7, "HeartbeatReactionRecord") },
        { "BCoTypeInput00000200000", "formControllerInState", "SpinEditValue1", "11",
            cp(7, "InputStateRecord"), inputs(none, wind(55, 65535)),
            inputs(none, wind(110, 65535)), setCp(7, "InputStateRecord") },
        // A speed above the range, a selector that is not a wind input, units 2.
        { "BCoTypeInput00000200000", "formControllerInState", "SpinEditValue1", "11",
            cp(7, "InputStateRecord"), inputs(none, wind(55, 70000, 0x50, 0x2A)),
            inputs(none, wind(110, 70000, 0x50, 0x2A)), setCp(7, "InputStateRecord") },
        { "BCoTypeInput00000000000", "formControllerInState", "SpinEditValue3", "7",
            cp(7, "InputStateRecord"), inputs(generic(0), wind(55, 100)),
            inputs(generic(7), wind(55, 100)), setCp(7, "InputStateRecord") },
        { "BCoTypeOutput00000200000", "formControllerOutState", "SpinEditSetting", "45",
            cp(7, "OutputStateRecord"), outState("020003FFB9E1010003"),
            outState("0200035AB9E1010003"), setCp(7, "OutputStateRecord") },
        { "BCoTypeOutput00000200000", "formControllerOutState", "SpinEditRotation", "-20",
            cp(7, "OutputStateRecord"), outState("0200FFFFB9E1010003"),
            outState("0200FFFFFC18010003"), setCp(7, "OutputStateRecord") },
        // Setting 201 %, rotation 655.34 degrees.
        { "BCoTypeOutput00000200000", "formControllerOutState", "SpinEditRotation", "-20",
            cp(7, "OutputStateRecord"), outState("020003C9B9E1010003"),
            outState("020003C9FC18010003"), setCp(7, "OutputStateRecord") },
        { "BCoTypeOutput00000200000", "formControllerOutState", "SpinEditSetting", "45",
            cp(7, "OutputStateRecord"), outState("020003647FFF010003"),
            outState("0200035A7FFF010003"), setCp(7, "OutputStateRecord") },
        // A source this system does not know (shown as no action), manual operation 5.
        { "BCoTypeOutput00000200000", "formControllerOutState", "SpinEditDelay", "5",
            cp(7, "OutputStateRecord"), outState("023703647FFF050003"),
            outState("023703647FFF050005"), setCp(7, "OutputStateRecord") },
        { "BAcInOut00000", "formActrInOut", "SpinEditSetting", "30", nv(40), "05647FFF", "053C7FFF",
            setNv(40) },
        // Rotation -655.36 degrees; setting 100.5 %.
        { "BAcInOut00000", "formActrInOut", "SpinEditSetting", "30", nv(40), "05648000", "053C8000",
            setNv(40) },
        { "BAcInOut00000", "formActrInOut", "SpinEditRotation", "45", nv(40), "05C90000",
            "05C908CA", setNv(40) },
        { "BCoInOut00000", "formControllerInOut", "SpinEditSetting", "30", nv(10), "FF647FFF",
            "FF3C7FFF", setNv(10) },
        { "BCoInOut00000", "formControllerInOut", "SpinEditSetting", "30", nv(10), "FF648000",
            "FF3C8000", setNv(10) },
        // The feedback shows both as invalid.
        { "BCoInOut00000", "formControllerInOut", "SpinEditSettingFB", "30", nv(16), "05C98000",
            "053C8000", setNv(16) },
        // Elevation -655.36 degrees beside brightness and azimuth.
        { "BCoInOut00000", "formControllerInOut", "SpinEditLux0", "3", nv(28), "03E880001194",
            "05DC80001194", setNv(28) },
        { "BSeTastenfunktion00000", "formSensorTastenfunktion", "txtRotation(0)", "45",
            [] { return Packed(NvCp(4, "KeyFunctions")); }, "05C98000" + keysUnset,
            "05C908CA" + keysUnset,
            [](const QString &hex) { SetPacked(NvCp(4, "KeyFunctions"), hex); } },
        // A shift of 17476 minutes.
        { "NodUhrzeit00000", "formTime", "SpinEditBeginMonth", "4", cp(13, "DaylightSavingRule"),
            "000FFFFF020200003A00020000AA00", "000FFFFF020200004A00020000AA00",
            setCp(13, "DaylightSavingRule"), "cmdSummerWinter" },
    };
    for (const auto &c : cases) {
        const std::string what = std::string(c.page) + " " + c.field + " " + c.device.toStdString();
        c.set(c.device);
        QWidget *page = Open(c.node, c.page, c.expand);
        ASSERT_NE(page, nullptr) << what;
        ui::ClickOn(page->findChild<QPushButton *>(QStringLiteral("btnRead")));
        QLineEdit *box = Box(page, c.field);
        ASSERT_NE(box, nullptr) << what;
        Channel().ClearCallLog();
        ui::Type(box, QLatin1String(c.typed));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_FALSE(Writes().isEmpty()) << what;
        EXPECT_EQ(c.value().toStdString(), c.written.toStdString()) << what;
        ui::Select(QStringLiteral("NodVersion00000")); // nothing left to send: no question
    }
}

TEST_F(EmptiedEntriesTest, AfterAWriteABoxShowsTheValueWritten)
{
    SetPacked(NvCp(4, "KeyFunctions"), QStringLiteral("FFFF7FFF").repeated(3));
    SetPacked(NvCp(4, "SendHeartbeat"), QStringLiteral("1E"));
    SetPacked(Cp(7, "FacadeDirection"), QStringLiteral("1194"));
    SetPacked(Cp(13, "DaylightSavingRule"), kPreset);
    SetPacked(Cp(14, "TimingBreak"), QStringLiteral("00"));
    const struct
    {
        const char *node;
        const char *page;
        const char *box;
        const char *typed;
        const char *shown;
        std::function<QString()> written;
        const char *hex;
        const char *expand = nullptr;
    } cases[] = {
        { "BSeTastenfunktion00000", "formSensorTastenfunktion", "txtSetting(0)", "12.5", "12",
            [] { return Packed(NvCp(4, "KeyFunctions")).left(8); }, "FF187FFF" },
        { "BSeTastenfunktion00000", "formSensorTastenfunktion", "txtRotation(0)", "-9.5", "-10",
            [] { return Packed(NvCp(4, "KeyFunctions")).left(8); }, "FF18FE0C" },
        { "BSeSndHrtbt00000", "formSteps", "txtSteps", "12.5", "12",
            [] { return Packed(NvCp(4, "SendHeartbeat")); }, "0C" },
        { "BCoEinstellungenFassade00000", "formFacadeDir", "txtSteps", "12.5", "12",
            [] { return Packed(Cp(7, "FacadeDirection")); }, "0258" },
        { "NodUhrzeit00000", "formTime", "SpinEditDeltaTime", "40.5", "40",
            [] { return Packed(Cp(13, "DaylightSavingRule")).left(8); }, "00000960",
            "cmdSummerWinter" },
        { "BAcTiming00000", "formActrTiming", "SpinEditTimingBreak", "12.04", "12",
            [] { return Packed(Cp(14, "TimingBreak")); }, "50" },
    };
    for (const auto &c : cases) {
        QWidget *page = Open(c.node, c.page, c.expand);
        ASSERT_NE(page, nullptr) << c.page;
        QLineEdit *box = Box(page, c.box);
        ASSERT_NE(box, nullptr) << c.box;
        ui::Type(box, QLatin1String(c.typed));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(Status(), core::GetResString(933)) << c.box;
        EXPECT_EQ(c.written().toStdString(), c.hex) << c.box;
        EXPECT_EQ(box->text().toStdString(), c.shown) << c.box;
        ui::Select(QStringLiteral("NodVersion00000")); // nothing left to send: no question
    }
}

TEST_F(EmptiedEntriesTest, ARefusedEntryIsNamedWithItsValuesUntilItIsMended)
{
    QString inputs = QStringLiteral("FF") + QString(36, u'0');
    inputs = inputs.repeated(2)
        + controllerfile::InputStateElement { 31, 0x40, 55, 100, 0, 3, 4, 0x0102, 0x25 }.ToHex()
        + inputs.repeated(21);
    SetPacked(Cp(7, "InputStateRecord"), inputs);
    SetPacked(Cp(7, "HeartbeatReactionRecord"), QStringLiteral("FF00FF00FF00FF00"));
    SetPacked(Cp(13, "DaylightSavingRule"), kPreset);
    SetNv(40, QStringLiteral("05640000"));
    const struct
    {
        const char *node;
        const char *page;
        const char *box;
        const char *refused;
        const char *status;
        const char *valid;
        const char *expand = nullptr;
    } cases[] = {
        { "BSeSndHrtbt00000", "formSteps", "txtSteps", "255",
            "Send heartbeat (s): 255 is not a value from 1 to 254 (or Invalid); nothing was "
            "written.",
            "45" },
        { "BCoEinstellungenFassade00000", "formFacadeDir", "txtSteps", "360",
            "Orientation of facade (\xC2\xB0): 360 is not a value from 0 to 359 (or Invalid); "
            "nothing was written.",
            "90" },
        { "BCoInOut00000", "formControllerInOut", "txtScene0", "SC_RECALL 300",
            "nviScene0: SC_RECALL 300 is not a value from SC_RECALL 0 to SC_NUL 255; nothing was "
            "written.",
            "SC_RECALL 3" },
        { "BCoTypeInput00000200000", "formControllerInState", "SpinEditValue2", "7000",
            "Value 2: 7000 is not a value from 0 to 6553.4 (or Invalid); nothing was written.",
            "17" },
        { "BCoTypeRecHB00000000", "formControllerRecHb", "SpinEditWind0", "300",
            "nviWindSpeed0: 300 is not a value from 1 to 255 (or Invalid); nothing was written.",
            "30" },
        { "BAcTiming00000", "formActrTiming", "SpinEditTimingBreak", "40",
            "t Pause: break time [s]: 40 is not a value from 0 to 38.1 (or Invalid); nothing was "
            "written.",
            "12" },
        { "BAcInOut00000", "formActrInOut", "SpinEditSetting", "150",
            "(setting): 150 is not a value from 0 to 100 (or Invalid); nothing was written.",
            "30" },
        // Each side of the rule has a month: the refusal names the side.
        { "NodUhrzeit00000", "formTime", "SpinEditBeginMonth", "13",
            "Begin Summer time, Month: 13 is not a value from 1 to 12; nothing was written.", "4",
            "cmdSummerWinter" },
        { "NodUhrzeit00000", "formTime", "SpinEditEndMonth", "14",
            "End Summer time, Month: 14 is not a value from 1 to 12; nothing was written.", "10",
            "cmdSummerWinter" },
    };
    for (const auto &c : cases) {
        QWidget *page = Open(c.node, c.page, c.expand);
        ASSERT_NE(page, nullptr) << c.page;
        QLineEdit *box = Box(page, c.box);
        ASSERT_NE(box, nullptr) << c.box;
        Channel().ClearCallLog();
        ui::Type(box, QLatin1String(c.refused));
        ui::ClickOn(page->findChild<QPushButton *>(QStringLiteral("btnWrite")));
        EXPECT_EQ(Status().toStdString(), c.status) << c.box;
        EXPECT_EQ(box->text().toStdString(), c.refused) << c.box;
        EXPECT_TRUE(Writes().isEmpty()) << c.box;
        ui::Type(box, QLatin1String(c.valid));
        EXPECT_EQ(Status().toStdString(), "") << c.box;
        mainwindow::MainWindow()->InitForms(); // the entry goes unsent with the page
    }
}

} // namespace
