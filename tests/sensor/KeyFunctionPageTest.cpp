// The key function page of a sensor block, opened from the tree.
#include "SensorFixture.h"
#include "datapoints/SpinEdit.h"
#include "sensor/formSensorTastenfunktion.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>

class KeyFunctionPageTest : public SensorTest
{
protected:
    static std::shared_ptr<lns::ConfigProperty> Keys(int device)
    {
        return NvCp(device, 4, "KeyFunctions");
    }

    // The values go into device 1's property before the node is selected, so the page reads them
    // when it opens.
    sensor::formSensorTastenfunktion *Open(const QStringList &elements)
    {
        OpenDevices(3);
        const auto cp = Keys(1);
        // The format is set first so that each element string is taken as packed hex.
        cp->SetFormat(QStringLiteral("RAW_HEX_PACKED"));
        for (int i = 0; i < elements.size(); ++i)
            cp->SetElementValue(i, elements[i]);
        ui::Select(QStringLiteral("BSeTastenfunktion00000"));
        return Page<sensor::formSensorTastenfunktion>("formSensorTastenfunktion");
    }
};

TEST_F(KeyFunctionPageTest, ReadsEditsAndWritesTheThreeCommandsToEveryTickedSensor)
{
    // Rows are function byte, setting byte (value × 2) and signed 16-bit rotation (value × 50): 03
    // 64 0032 is SET_UP, 50 and 1; FE in the function byte shows the invalid text.
    auto *page = Open({ "03640032", "FFFF7FFF", "FE000000" });
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(
        page->lblAll->text(), "VARDEK 1\\" + Object(1, 1)->Name() + "\\" + core::GetResString(976));
    EXPECT_EQ(page->lblSensorFunction[1]->text(), core::GetResString(1171));
    EXPECT_EQ(page->cboSensorFunction[0]->count(), 8);
    EXPECT_EQ(page->cboSensorFunction[0]->currentText(), "SET_UP");
    EXPECT_EQ(page->setting[0].text->text(), "50");
    EXPECT_EQ(page->rotation[0].text->text(), "1");
    EXPECT_EQ(page->cboSensorFunction[1]->currentText(), "SET_NUL");
    EXPECT_EQ(page->setting[1].text->text(), core::gInvalidText());
    EXPECT_EQ(page->rotation[1].text->text(), core::gInvalidText());
    EXPECT_EQ(page->cboSensorFunction[2]->currentText(), core::gInvalidText());
    EXPECT_FALSE(page->btnWrite->isEnabled());
    // Values just read count as unchanged, so Write starts disabled.
    EXPECT_FALSE(page->GetDisplayedCpItems()->Item(1)->Changed());

    // Choosing a function in the third row is a change and enables Write.
    page->cboSensorFunction[2]->setCurrentIndex(2);
    EXPECT_TRUE(page->btnWrite->isEnabled());
    Type(page->setting[2].text, "100");
    Type(page->rotation[2].text, "-10");
    // Function 2, setting 100 stored as C8, rotation -10 stored as -500, which is FE0C.
    EXPECT_EQ(page->GetDisplayedValueAsHex(1, 2), "02C8FE0C");
    Type(page->rotation[0].text, "127"); // the invalid step shows the invalid text
    EXPECT_EQ(page->rotation[0].text->text(), core::gInvalidText());
    Type(page->rotation[1].text, "-128");
    // -1 is the step below the setting's minimum, so it shows the invalid text and is stored as
    // FF.
    Type(page->setting[1].text, "-1");
    EXPECT_EQ(page->setting[1].text->text(), core::gInvalidText());

    Tick(7, true); // sensor 0 of device 2
    Tick(13, true); // sensor 0 of device 3
    ui::ClickOn(page->btnWrite);
    for (int device = 1; device <= 3; ++device)
        EXPECT_EQ(Packed(Keys(device)), "03647FFFFFFFE70002C8FE0C") << device;
    EXPECT_FALSE(page->btnWrite->isEnabled());

    // What is written reads back the same, -128 degrees included.
    page->btnRead->click();
    // -128 reads back from E700, so the signed round trip holds at the minimum.
    EXPECT_EQ(page->rotation[1].text->text(), "-128");
    EXPECT_EQ(page->rotation[0].text->text(), core::gInvalidText());
    EXPECT_EQ(page->cboSensorFunction[2]->currentText(), "SET_DOWN");
    EXPECT_FALSE(page->btnWrite->isEnabled());
}

TEST_F(KeyFunctionPageTest, InvalidEntriesAreRefusedNotWrittenAsInvalid)
{
    auto *page = Open({ "03640032", "01C80000", "00000000" });
    ASSERT_NE(page, nullptr);
    // Unlike -1 above, -5 is refused outright, as are non-numbers and values past either range.
    const struct
    {
        bool rotation;
        const char *text;
    } refused[] = { { true, "200" }, { true, "99999" }, { true, "x" }, { false, "150" },
        { false, "-5" }, { false, "abc" } };
    for (const auto &c : refused) {
        QLineEdit *edit = (c.rotation ? page->rotation : page->setting)[0].text;
        Type(edit, c.text);
        EXPECT_TRUE(ShowsError(edit)) << c.text;
        // A refused entry leaves its row without a displayed value.
        EXPECT_EQ(page->GetDisplayedValueAsHex(1, 0), "") << c.text;
        // A valid entry clears the error before the next case; the last case leaves setting 5,
        // which is written as 0A below.
        Type(edit, "5");
        EXPECT_FALSE(ShowsError(edit));
    }
    Type(page->rotation[0].text, "200");
    page->cboSensorFunction[1]->setCurrentIndex(7); // the invalid entry writes FE
    EXPECT_EQ(page->GetDisplayedValueAsHex(1, 1), "FEC80000");
    // Row 0 still holds the refused 200, so the write sends nothing and Write stays enabled.
    page->btnWrite->click();
    EXPECT_EQ(Packed(Keys(1)),
        "03640032"
        "01C80000"
        "00000000"); // nothing written
    EXPECT_TRUE(page->btnWrite->isEnabled());
    Type(page->rotation[0].text, "2");
    page->btnWrite->click();
    // Rotation 2 is stored as 0064, setting 5 as 0A, and row 1 carries the FE chosen above.
    EXPECT_EQ(Packed(Keys(1)),
        "030A0064"
        "FEC80000"
        "00000000");
}

TEST_F(KeyFunctionPageTest, ArrowKeysWrapThroughTheInvalidStepAndReturnWrites)
{
    // Row 0's rotation 189C is 6300, which is 126 × 50, the maximum; row 1's setting C8 is 100,
    // also the maximum.
    auto *page = Open({ "0300189C", "01C80000", "00000000" });
    ASSERT_NE(page, nullptr);
    QLineEdit *rotation = page->rotation[0].text;
    EXPECT_EQ(rotation->text(), "126");
    // Up from the maximum goes to the invalid step, and the next Up wraps to the minimum -128.
    QTest::keyClick(rotation, Qt::Key_Up);
    EXPECT_EQ(rotation->text(), core::gInvalidText());
    QTest::keyClick(rotation, Qt::Key_Up);
    EXPECT_EQ(rotation->text(), "-128");
    QLineEdit *setting = page->setting[1].text;
    EXPECT_EQ(setting->text(), "100");
    QTest::keyClick(setting, Qt::Key_Up);
    EXPECT_EQ(setting->text(), core::gInvalidText());
    QTest::keyClick(setting, Qt::Key_Down);
    EXPECT_EQ(setting->text(), "100");

    // Return writes while Write is enabled, from a list as from an editor.
    QTest::keyClick(page->cboSensorFunction[0], Qt::Key_Return);
    // Row 0 is written with rotation -128 as E700; the other rows are unchanged.
    EXPECT_EQ(Packed(Keys(1)),
        "0300E700"
        "01C80000"
        "00000000");
    EXPECT_FALSE(page->btnWrite->isEnabled());
    QTest::keyClick(setting, Qt::Key_Return); // Write is off: nothing happens
    EXPECT_EQ(Packed(Keys(1)),
        "0300E700"
        "01C80000"
        "00000000");
}

TEST_F(KeyFunctionPageTest, ARefusedEntryIsNamedWithItsRangeAndKeepsTheFocus)
{
    auto *page = Open({ "03640032", "01C80000", "00000000" });
    ASSERT_NE(page, nullptr);
    api->SetVisible(true);
    QApplication::setActiveWindow(mainwindow::MainWindow());
    const auto *status = mainwindow::MainWindow()->findChild<QLabel *>("StatusBar1(1)");
    ASSERT_NE(status, nullptr);
    const struct
    {
        // A pointer to member selects the setting or the rotation editors, so one loop covers
        // both.
        std::array<sensor::formSensorTastenfunktion::Editor,
            sensor::formSensorTastenfunktion::kRows>
            sensor::formSensorTastenfunktion::*editors;
        int row;
        const char *text;
        int caption;
        qint32 low, high;
    } cases[] = { { &sensor::formSensorTastenfunktion::setting, 1, "150", 88, 0, 100 },
        { &sensor::formSensorTastenfunktion::rotation, 2, "200", 89, -128, 126 } };
    for (const auto &c : cases) {
        QLineEdit *edit = (page->*c.editors)[size_t(c.row)].text;
        Type(edit, c.text);
        ui::ClickOn(page->btnWrite);
        QCoreApplication::processEvents();
        EXPECT_EQ(status->text(),
            core::GetResString(1399,
                { "%1", core::GetResString(c.row == 1 ? 1171 : 1170), "%2",
                    core::GetResString(c.caption).remove('&'), "%4", QString::number(c.low), "%5",
                    QString::number(c.high), "%6", core::gInvalidText(), "%3", c.text }))
            << c.text;
        // Focus stays in the refused editor so that the user can correct it there.
        EXPECT_EQ(QApplication::focusWidget(), edit) << c.text;
        EXPECT_TRUE(page->btnWrite->isEnabled());
        EXPECT_EQ(Packed(Keys(1)), "0364003201C8000000000000") << c.text; // nothing written
        // A valid value clears the refusal before the next case, so each case starts from a
        // writable page.
        Type(edit, "5");
    }
}
