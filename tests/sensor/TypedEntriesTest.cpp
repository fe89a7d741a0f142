// Every number entry of the sensor and node pages follows one rule: the text typed key by key is
// written as typed on Return, and a refused one writes nothing and never reports a success.
#include "SensorFixture.h"
#include "datapoints/SpinEdit.h"
#include "sensor/formSensorTastenfunktion.h"
#include "sensor/formSteps.h"
#include "sensor/formTime.h"

#include <functional>

namespace {

class TypedEntriesTest : public SensorTest
{
};

} // namespace

TEST_F(TypedEntriesTest, ANumberIsWrittenAsTypedOrRefusedWithoutSuccess)
{
    OpenDevices(1);
    const auto heartbeat = NvCp(1, 4, "SendHeartbeat");
    const auto keys = NvCp(1, 4, "KeyFunctions");
    const auto rule = ObjectCp(1, 13, "DaylightSavingRule");
    // Each case gets a finder rather than a widget, because the page only exists once its node has
    // been pressed. The finder returns nullptr when the page or the named line edit is absent, and
    // the assertion after Press reports that.
    const auto box = [](const char *page, const char *name) {
        return [page, name]() -> QLineEdit * {
            QWidget *w = Page<pages::PageSkeleton>(page);
            return w ? w->findChild<QLineEdit *>(QLatin1String(name)) : nullptr;
        };
    };
    // For a spin edit the typed text goes to the line edit it holds under the name "Text1", so the
    // finder looks that child up inside the named SpinEdit.
    const auto spinBox = [](const char *page, const char *name) {
        return [page, name]() -> QLineEdit * {
            QWidget *w = Page<pages::PageSkeleton>(page);
            auto *spin = w ? w->findChild<datapoints::SpinEdit *>(QLatin1String(name)) : nullptr;
            return spin ? spin->findChild<QLineEdit *>(QStringLiteral("Text1")) : nullptr;
        };
    };
    // Three equal 8-character elements. The setting and rotation cases expect only the first
    // element's characters to change; the rest, mid(8), stays as read.
    const QString keysRead = QStringLiteral("FFFF7FFF").repeated(3);
    const QString preset = QStringLiteral("00000E10020200003A00020000AA00");
    // Per case: the node to press, the edit to type into, the CP under test, the hex it holds
    // beforehand, a text that must be accepted, the packed hex expected after it, and a text that
    // must be refused.
    const struct
    {
        const char *node;
        std::function<QLineEdit *()> edit;
        std::shared_ptr<lns::ConfigProperty> cp;
        QString read;
        const char *typed;
        QString written;
        const char *refused;
    } cases[] = {
        { "BSeSndHrtbt00000", box("formSteps", "txtSteps"), heartbeat, "1E", "45", "2D", "255" },
        { "BSeTastenfunktion00000", box("formSensorTastenfunktion", "txtSetting(0)"), keys,
            keysRead, "25", "FF327FFF" + keysRead.mid(8), "150" },
        { "BSeTastenfunktion00000", box("formSensorTastenfunktion", "txtRotation(0)"), keys,
            keysRead, "-10", "FFFFFE0C" + keysRead.mid(8), "-129" },
        { "NodUhrzeit00000", spinBox("formTime", "SpinEditDeltaTime"), rule, preset, "30",
            "00000708020200003A00020000AA00", "6001" },
    };
    // The status text expected in status field 1 after an accepted write, and not there after a
    // refused one.
    const QString sent = core::GetResString(933);
    // Every element of the CP.
    const auto put = [](const std::shared_ptr<lns::ConfigProperty> &cp, const QString &hex) {
        cp->SetFormat(QStringLiteral("RAW_HEX_PACKED"));
        // The hex is cut into equal slices, one per element. For example, a 24-character string on
        // a CP of dimension 3 gives three 8-character elements.
        const qsizetype length = hex.size() / cp->Dimension();
        for (int i = 0; i < cp->Dimension(); ++i)
            cp->SetElementValue(i, hex.mid(i * length, length));
    };
    for (const auto &c : cases) {
        // Loading the read value before pressing the node gives the page a known starting value in
        // every case.
        put(c.cp, c.read);
        Press(QLatin1String(c.node));
        QLineEdit *edit = c.edit();
        ASSERT_NE(edit, nullptr) << c.node;

        // The text must read as typed both before and after Return. The write is checked as packed
        // hex: typed 45 on the heartbeat leaves "2D" where "1E" stood.
        ui::Type(edit, QLatin1String(c.typed));
        EXPECT_EQ(edit->text(), QLatin1String(c.typed)) << c.node;
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), QLatin1String(c.typed)) << c.node;
        EXPECT_EQ(Packed(c.cp), c.written) << c.node << " " << c.typed;
        EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), sent) << c.node;

        // Clearing the field first means the later check cannot be passed by the success text left
        // over from the accepted entry.
        mainwindow::MainWindow()->SetStatusBarText(QString(), 1);
        ui::Type(edit, QLatin1String(c.refused));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), QLatin1String(c.refused)) << c.node;
        // A refused entry keeps its text and turns the edit's background red. The CP still holds
        // what the accepted entry wrote.
        EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 0, 0)) << c.node;
        EXPECT_EQ(Packed(c.cp), c.written) << c.node << " " << c.refused;
        EXPECT_NE(mainwindow::MainWindow()->StatusText(1), sent) << c.node;
        mainwindow::MainWindow()->InitForms(); // the refused entry goes with the page
    }
}
