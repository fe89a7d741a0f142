// The slat-tracking table and annual shading pages, opened from the tree.
#include "SensorFixture.h"
#include "datapoints/SpinEdit.h"
#include "platform/TextFile.h"
#include "sensor/ShadingCodecs.h"
#include "sensor/formJVD.h"
#include "sensor/formLNF1.h"

#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>

// Readable failures.
inline void PrintTo(const sensor::AnnualShadingTable &t, std::ostream *os)
{
    *os << t.toHex().toStdString();
}

using platformwidgets::DialogScript;
using sensor::AnnualShadingTable;

namespace {

constexpr int kFixed = sensor::formLNF1::FixedRowCount;

QString Cell(sensor::formLNF1 *page, int row, int col)
{
    return page->flgSun->item(kFixed + row, col)->text();
}

QPoint CellCenter(QTableWidget *grid, int row, int col)
{
    return grid->visualItemRect(grid->item(row, col)).center();
}

void ClickCell(QTableWidget *grid, int row, int col, Qt::KeyboardModifiers mods = {})
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, CellCenter(grid, row, col));
}

QStringList Column(sensor::formLNF1 *page, int col)
{
    QStringList texts;
    for (int row = 0; row < 10; ++row)
        texts << Cell(page, row, col);
    return texts;
}

void Mouse(QWidget *w, QEvent::Type type, const QPoint &at, Qt::MouseButton button,
    Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, {});
    QApplication::sendEvent(w, &event);
}

// A file of the annual shading windows: each section a marker line and the twelve period lines.
QString ShadingFile(const QString &dir, const QString &name, const QStringList &sections)
{
    const QString path = dir + '/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(platform::EncodeWindows1252(sections.join(QStringLiteral("\r\n")) + "\r\n"));
    return path;
}

QString Section(const QString &window, const QString &zb1, const QString &zb7 = {})
{
    QStringList lines { "[Nord] Fenster: " + window };
    for (int n = 1; n <= 12; ++n)
        lines << QStringLiteral("ZB%1=").arg(n, 2, 10, QLatin1Char('0'))
                + (n == 1        ? zb1
                        : n == 7 ? zb7
                                 : QString());
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

class ShadingPagesTest : public SensorTest
{
protected:
    static QString Table2(int device) { return Packed(ObjectCp(device, 13, "SlatTrackingTable2")); }

    sensor::formLNF1 *OpenSlatTable()
    {
        OpenDevices(3);
        const QString rows[] = { "2D5A32D3", "FFFFFF7F", "0A0B0380", "5B000000", "00000000",
            "00000000", "00000000", "00000000", "00000000", "01020304" };
        const auto cp = ObjectCp(1, 13, "SlatTrackingTable2");
        cp->SetFormat(QStringLiteral("RAW_HEX_PACKED"));
        for (int e = 0; e < 10; ++e)
            cp->SetElementValue(e, rows[e]);
        // A controller node first, so the device node lists every opened device.
        Press("BCoEinstellungenFassade00000");
        Press("DevLNF200000");
        return Page<sensor::formLNF1>("formLNF1");
    }
};

TEST_F(ShadingPagesTest, SlatTrackingTableIsReadShownAndWrittenToTheBlocksOfTickedDevices)
{
    sensor::formLNF1 *page = OpenSlatTable();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->lblAll->text(), "VARDEK 1\\" + core::GetResString(983) + " 2");
    EXPECT_EQ(page->flgSun->item(0, 0)->text(), core::GetResString(947));
    EXPECT_EQ(page->flgSun->item(1, 3)->text(), core::GetResString(955));
    const QStringList rows[] = { { "45", "90", "25", "-45" },
        { core::gInvalidText(), core::gInvalidText(), core::gInvalidText(), core::gInvalidText() },
        { "10", "11", "2", "-128" }, { core::gInvalidText(), "0", "0", "0" } };
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(Cell(page, row, col), rows[row][col]) << row << " " << col;
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_FALSE(page->cmdLNFEinlesen->isEnabled());

    // Rows 5 to 8 of the length column selected, 40 typed (the 0 from the keypad) and Enter.
    ClickCell(page->flgSun, kFixed + 4, 2);
    ClickCell(page->flgSun, kFixed + 7, 2, Qt::ShiftModifier);
    QTest::keyClick(page->flgSun, Qt::Key_4);
    sensor::SlatCellEditor *editor = page->Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_0, Qt::KeypadModifier);
    EXPECT_EQ(editor->text(), "40");
    EXPECT_EQ(editor->spin->Value(), 40);
    EXPECT_EQ(Cell(page, 4, 2), "0"); // nothing changes before the commit
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(page->Editor(), nullptr);
    EXPECT_EQ(Column(page, 2),
        QStringList({ "25", core::gInvalidText(), "2", "0", "40", "40", "40", "40", "0", "2" }));
    EXPECT_TRUE(page->btnWrite->isEnabled());

    // Device 1 is ticked with its own node; devices 2 and 3 as well.
    Tick(2, true);
    Tick(3, true);
    page->btnWrite->click();
    // The rows not edited keep their bytes as read (an odd length, a sun angle beyond 90).
    const QString written = "2D5A32D3"
                            "FFFFFF7F"
                            "0A0B0380"
                            "5B000000"
                            "00005000"
                            "00005000"
                            "00005000"
                            "00005000"
                            "00000000"
                            "01020304";
    for (int device = 1; device <= 3; ++device)
        EXPECT_EQ(Table2(device), written) << device;
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_FALSE(page->GetDisplayedCpItems()->Item(1)->Changed());
}

TEST_F(ShadingPagesTest, SlatTrackingEditorsTakeEachKeyOnceAndCommitOnlyValidValues)
{
    sensor::formLNF1 *page = OpenSlatTable();
    ASSERT_NE(page, nullptr);
    const QStringList before = Column(page, 0);

    // Typing starts the editor of the column; "&" and "(" are text, not Up and Down.
    ClickCell(page->flgSun, kFixed, 0);
    QTest::keyClick(page->flgSun, Qt::Key_9);
    sensor::SlatCellEditor *editor = page->Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_1);
    EXPECT_EQ(editor->text(), "91");
    EXPECT_TRUE(editor->ShowsError());
    EXPECT_EQ(editor->spin->Value(), 9);
    // "91" is refused: Enter takes the value it started with and moves on.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(page->Editor(), nullptr);
    EXPECT_EQ(Cell(page, 0, 0), "9");
    EXPECT_EQ(page->flgSun->currentRow(), kFixed + 1);
    ClickCell(page->flgSun, kFixed, 0);
    QTest::keyClick(page->flgSun, Qt::Key_1);
    editor = page->Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "&(");
    EXPECT_EQ(editor->text(), "1&(");
    EXPECT_EQ(editor->spin->Value(), 1);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(page->Editor(), nullptr);
    EXPECT_EQ(Cell(page, 0, 0), "9");
    EXPECT_EQ(Column(page, 0).mid(1), before.mid(1));

    // Up and Down wrap through "no value"; in the angle column that is above 126.
    const struct
    {
        int col;
        QString start;
        int key;
        QStringList shown;
    } steps[] = {
        { 1, "90", Qt::Key_Up, { core::gInvalidText(), "0" } },
        { 1, "90", Qt::Key_Down, { "89", "88" } },
        { 3, "-128", Qt::Key_Down, { core::gInvalidText(), "126" } },
        { 3, "126", Qt::Key_Up, { core::gInvalidText(), "-128" } },
    };
    for (const auto &s : steps) {
        ClickCell(page->flgSun, kFixed + 5, s.col);
        QTest::keyClicks(page->flgSun, s.start.left(1));
        editor = page->Editor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, s.start.mid(1));
        for (const QString &shown : s.shown) {
            QTest::keyClick(editor, Qt::Key(s.key));
            EXPECT_EQ(editor->text(), shown) << s.col << " " << s.start.toStdString();
        }
        QTest::keyClick(editor, Qt::Key_Escape);
    }

    // The invalid text typed commits "no value"; Enter moves on, wrapping columns.
    ClickCell(page->flgSun, kFixed + 9, 3);
    QTest::keyClick(page->flgSun, Qt::Key_Minus);
    editor = page->Editor();
    editor->setText(core::gInvalidText());
    QTest::keyClick(editor, Qt::Key_Enter);
    EXPECT_EQ(Cell(page, 9, 3), core::gInvalidText());
    EXPECT_EQ(page->GetDisplayedValueAsHex(1, 9), "0102037F");
    EXPECT_EQ(page->flgSun->currentRow(), kFixed);
    EXPECT_EQ(page->flgSun->currentColumn(), 0);

    // A selection never spans columns.
    ClickCell(page->flgSun, kFixed + 2, 1);
    ClickCell(page->flgSun, kFixed + 4, 2, Qt::ShiftModifier);
    for (const QModelIndex &index : page->flgSun->selectionModel()->selectedIndexes())
        EXPECT_EQ(index.column(), 2);

    // Scrolling drops an edit not committed.
    ClickCell(page->flgSun, kFixed + 1, 2);
    QTest::keyClick(page->flgSun, Qt::Key_7);
    ASSERT_NE(page->Editor(), nullptr);
    // The main window is not shown in tests, so the grid never lays out its scroll range.
    page->flgSun->verticalScrollBar()->setRange(0, 4);
    page->flgSun->verticalScrollBar()->setValue(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->Editor(), nullptr);
    EXPECT_EQ(Cell(page, 1, 2), core::gInvalidText());
}

TEST_F(ShadingPagesTest, SlatTrackingGridKeysMoveFromCellToCell)
{
    sensor::formLNF1 *page = OpenSlatTable();
    ASSERT_NE(page, nullptr);
    // Each key goes where the user's key goes: into the open editor, else to the grid.
    const auto target = [page]() -> QWidget * {
        if (sensor::SlatCellEditor *editor = page->Editor())
            return editor;
        return page->flgSun;
    };
    const auto type = [&](const QString &keys) {
        for (const QChar c : keys) {
            if (c == u'\t')
                QTest::keyClick(target(), Qt::Key_Tab);
            else if (c == u'\n')
                QTest::keyClick(target(), Qt::Key_Return);
            else
                QTest::keyClick(target(), c.toLatin1());
        }
    };
    const auto current = [page] {
        return QPoint(page->flgSun->currentColumn(), page->flgSun->currentRow() - kFixed);
    };

    // Tab moves along the row, so one row is typed in one go.
    ClickCell(page->flgSun, kFixed + 5, 0);
    type("10\t20\t50\t45\t");
    for (int col = 0; col < 4; ++col)
        EXPECT_EQ(Cell(page, 5, col), (QStringList { "10", "20", "50", "45" }[col])) << col;
    EXPECT_EQ(current(), QPoint(0, 6));
    EXPECT_TRUE(page->btnWrite->isEnabled());
    QTest::keyClick(target(), Qt::Key_Backtab);
    EXPECT_EQ(current(), QPoint(3, 5));

    // Enter moves down the column; a refused text gives way to the value it started with.
    ClickCell(page->flgSun, kFixed + 6, 0);
    type("1020504");
    ASSERT_NE(page->Editor(), nullptr);
    EXPECT_TRUE(page->Editor()->ShowsError());
    type("\n30\n40\n");
    EXPECT_EQ(Column(page, 0).mid(6, 3), QStringList({ "10", "30", "40" }));
    EXPECT_EQ(current(), QPoint(0, 9));
    EXPECT_EQ(page->Editor(), nullptr);

    // The arrows move the current cell; in an editor Up and Down step its value.
    QTest::keyClick(target(), Qt::Key_Up);
    QTest::keyClick(target(), Qt::Key_Right);
    EXPECT_EQ(current(), QPoint(1, 8));
    type("5");
    QTest::keyClick(target(), Qt::Key_Up);
    EXPECT_EQ(page->Editor()->text(), "6");
    QTest::keyClick(target(), Qt::Key_Escape);
    EXPECT_EQ(Cell(page, 8, 1), "0");

    // Both wrap round the data cells.
    ClickCell(page->flgSun, kFixed + 9, 3);
    type("\t");
    EXPECT_EQ(current(), QPoint(0, 0));
    QTest::keyClick(target(), Qt::Key_Backtab);
    EXPECT_EQ(current(), QPoint(3, 9));
    type("\n");
    EXPECT_EQ(current(), QPoint(0, 0));
}

TEST_F(ShadingPagesTest, AnnualShadingIsPaintedWithTheMouseAndWrittenToEveryTickedTarget)
{
    QLocale::setDefault(QLocale::c());
    OpenDevices(3);
    sensor::AnnualShadingTable device(true);
    device.setSunlit(0, 3, false);
    SetPacked(ObjectCp(1, 9, "AnnualShading"), device.toHex());
    Press("BCoEinstellungenJVD02000");
    auto *page = Page<sensor::formJVD>("formJVD");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->lblAll->text(), "VARDEK 1\\BlindsController[2]\\" + core::GetResString(984));
    EXPECT_EQ(page->Table(), device);
    EXPECT_TRUE(page->TableKnown());
    EXPECT_FALSE(page->btnWrite->isEnabled());

    // A drag from quarter-hour 3 (shaded) to 6 paints 3 to 6 of January 1-15 sunlit... and a
    // drag from 10 (sunlit) shades 10 to 12; the mirror row (December 16-31) follows.
    sensor::ShadingDiagram *diagram = page->Picture1;
    const auto drag = [&](int row, int from, int to) {
        Mouse(diagram, QEvent::MouseButtonPress, diagram->CellRect(row, from).center(),
            Qt::LeftButton, Qt::LeftButton);
        for (int q = from; q <= to; ++q)
            Mouse(diagram, QEvent::MouseMove, diagram->CellRect(row, q).center(), Qt::NoButton,
                Qt::LeftButton);
        // Beyond the diagram's edge nothing is painted.
        Mouse(diagram, QEvent::MouseMove, QPoint(-3, 5), Qt::NoButton, Qt::LeftButton);
        Mouse(diagram, QEvent::MouseButtonRelease, QPoint(-3, 5), Qt::LeftButton, Qt::NoButton);
    };
    drag(0, 3, 6);
    EXPECT_TRUE(page->Table() == sensor::AnnualShadingTable(true));
    drag(12, 10, 12);
    sensor::AnnualShadingTable expected(true);
    for (int q = 10; q <= 12; ++q)
        expected.setSunlit(12, q, false);
    EXPECT_EQ(page->Table(), expected);
    EXPECT_FALSE(page->Table().sunlit(11, 11)); // July 1-15 and June 16-30: period 12
    EXPECT_TRUE(page->btnWrite->isEnabled());
    EXPECT_EQ(page->lblDate->text().toStdString(), "[ZB12] July 1 - July 15");
    EXPECT_EQ(page->lblTime->text().toStdString(), "03:00 - 03:15");

    // A click inverts one cell; the right button does nothing.
    const QPoint at = diagram->CellRect(5, 40).center();
    Mouse(diagram, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(diagram, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    Mouse(diagram, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    Mouse(diagram, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    expected.setSunlit(5, 40, false);
    EXPECT_EQ(page->Table(), expected);

    // Scrolling shows the afternoon and changes nothing.
    diagram->scrJVDHori->setValue(48);
    EXPECT_TRUE(diagram->CellRect(0, 10).isEmpty());
    EXPECT_EQ(diagram->CellAt(diagram->CellRect(0, 95).center())->quarter, 95);
    EXPECT_EQ(page->findChild<QLabel *>("lblJVD(8)")->text(), "12");
    EXPECT_EQ(page->findChild<QLabel *>("lblJVD(18)")->text(), "22");

    Tick(9, true); // controller 2 of device 2
    Tick(15, true); // controller 2 of device 3
    Channel().SetOffline(*shell::gOpenedDevices().at(1), true);
    page->btnWrite->click();
    EXPECT_EQ(Packed(ObjectCp(3, 9, "AnnualShading")), expected.toHex());
    // A target that failed keeps the change and Write, though the last one took it.
    EXPECT_TRUE(page->btnWrite->isEnabled());
    Channel().SetOffline(*shell::gOpenedDevices().at(1), false);
    page->btnWrite->click();
    for (int d = 1; d <= 3; ++d)
        EXPECT_EQ(Packed(ObjectCp(d, 9, "AnnualShading")), expected.toHex()) << d;
    EXPECT_FALSE(page->btnWrite->isEnabled());
    QLocale::setDefault(QLocale::system());
}

TEST_F(ShadingPagesTest, AnnualShadingReadThatFailsLeavesTheTableUnknownUntilSetAll)
{
    OpenDevices(2);
    Press("BCoEinstellungenFassade00000");
    Channel().SetOffline(*shell::gOpenedDevices().at(0), true);
    Press("BCoEinstellungenJVD00000");
    auto *page = Page<sensor::formJVD>("formJVD");
    ASSERT_NE(page, nullptr);
    Channel().SetOffline(*shell::gOpenedDevices().at(0), false);
    EXPECT_FALSE(page->TableKnown());
    const QPoint at = page->Picture1->CellRect(0, 0).center();
    Mouse(page->Picture1, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(page->Picture1, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_EQ(page->GetDisplayedValueAsHex(1, 0), "");

    page->cmdSunAll->click();
    EXPECT_TRUE(page->TableKnown());
    EXPECT_TRUE(page->btnWrite->isEnabled());
    page->btnWrite->click();
    EXPECT_EQ(Packed(ObjectCp(1, 7, "AnnualShading")), QString(288, u'F'));
    page->btnRead->click();
    EXPECT_TRUE(page->TableKnown());
}

TEST_F(ShadingPagesTest, AnnualShadingFileIsImportedAndAFaultyOneRefused)
{
    QTemporaryDir dir;
    OpenDevices(1);
    mainwindow::MainWindow()->AllowJvdImport = true;
    Press("BCoEinstellungenJVD02000");
    auto *page = Page<sensor::formJVD>("formJVD");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->cmdJVDEinlesen->isEnabled());
    const QString deviceValue = Packed(ObjectCp(1, 9, "AnnualShading"));
    const sensor::AnnualShadingTable read = page->Table();

    const QString good = ShadingFile(dir.path(), "good.dat",
        { Section("VARDEK 1_1", "06:00-08:00;"), Section("VARDEK 1_2", "00:00-24:00;"),
            Section("MAIN VARDEK 1_2", "") });
    DialogScript::expectOpenFile(good);
    auto *bar = mainwindow::MainWindow()->findChild<QProgressBar *>();
    ASSERT_NE(bar, nullptr);
    QList<int> shown;
    const QMetaObject::Connection watch
        = QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { shown << v; });
    page->cmdJVDEinlesen->click();
    QObject::disconnect(watch);
    // The bar steps through the twelve periods read and the twelve converted.
    QList<int> steps;
    for (int s = 1; s <= 24; ++s)
        steps << s;
    EXPECT_EQ(shown.mid(shown.indexOf(1)), steps) << shown.size();
    sensor::AnnualShadingTable expected(true);
    for (int q = 0; q < 96; ++q)
        expected.setSunlit(0, q, false);
    EXPECT_EQ(page->Table(), expected);
    EXPECT_TRUE(page->btnWrite->isEnabled());
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(941));
    EXPECT_EQ(Packed(ObjectCp(1, 9, "AnnualShading")), deviceValue); // nothing sent yet
    EXPECT_EQ(platform::GetSetting("Optionen", "JvdFolder"), dir.path() + '/');

    // Read asks first: Yes with a write that fails (nothing ticked) keeps the import, No drops it.
    Tick(3, false);
    DialogScript::expectMsgBox(platformwidgets::vbYes);
    page->btnRead->click();
    EXPECT_EQ(page->Table(), expected);
    EXPECT_TRUE(page->btnWrite->isEnabled());
    Tick(3, true);
    // A range without its ";" and a missing window: the message, and the table stays.
    DialogScript::expectMsgBox(platformwidgets::vbNo);
    page->btnRead->click();
    const QString faulty
        = ShadingFile(dir.path(), "faulty.dat", { Section("VARDEK 1_2", "", "08:00-09:00") });
    DialogScript::expectOpenFile(faulty);
    DialogScript::expectMsgBox(platformwidgets::vbOK, "faulty.dat");
    page->cmdJVDEinlesen->click();
    EXPECT_EQ(page->Table(), read);
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(942));
    // The error picture stays: no status timer runs to put the idle one back.
    EXPECT_EQ(mainwindow::MainWindow()->StatusPicture(), 3);
    if (mainwindow::MainWindow()->StatusTimerInterval() > 0)
        mainwindow::MainWindow()->Timer1_Timer();
    EXPECT_EQ(mainwindow::MainWindow()->StatusPicture(), 3);

    const QString other
        = ShadingFile(dir.path(), "other.dat", { Section("VARDEK 1_3", "00:00-24:00;") });
    DialogScript::expectOpenFile(other);
    DialogScript::expectMsgBox(platformwidgets::vbOK, "VARDEK 1_2");
    page->cmdJVDEinlesen->click();
    EXPECT_EQ(page->Table(), read);
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_TRUE(DialogScript::finish().isEmpty());
}
