/*
 * Edits the annual shading table of a controller block as a clickable grid. The page owns one
 * AnnualShadingTable and lends it by reference to ShadingDiagram, which paints it and changes it
 * under the mouse, emitting Edited for each changed cell and Hovered for the cell under the
 * pointer. The page turns Edited into a pending write of its one configuration item, fills the
 * table from device hex in DisplayValue or from a shading file in ImportJvd, and encodes it back
 * in GetDisplayedValueAsHex. m_known records whether the table came from a read, an import or a
 * fill; without it no change is flagged and no hex is given.
 */
#include "sensor/formJVD.h"

#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "core/Guard.h"
#include "core/IMainWindow.h"
#include "lns/Lns.h"
#include "platform/Settings.h"
#include "platformwidgets/Dialogs.h"
#include "sensor/ShadingFile.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <functional>

namespace sensor {

namespace {

QPointer<formJVD> gJvd;

// Half of the day's 96 quarter-hours fit on screen; the scroll bar moves this window.
constexpr int kVisibleQuarters = 48;

QPushButton *NewButton(QWidget *parent, const char *name, int tag)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setProperty("tag", QString::number(tag));
    return button;
}

void SetBack(QWidget *w, const QColor &color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Button, color);
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
    // Background fill makes the Window color paint behind the widget.
    w->setAutoFillBackground(true);
}

QString QuarterTime(int quarter)
{
    // The user's time format without seconds; the end of the last quarter-hour is midnight.
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // Strips the seconds with their separator, so HH:mm:ss becomes HH:mm; quarter 5 shows 01:15
    // and quarter 96 wraps to 00:00.
    format.remove(QRegularExpression(QStringLiteral("[:.]s+")));
    return QTime(0, 0).addSecs(quarter * 15 * 60).toString(format);
}

// What the labels show for the row and the column under the pointer.
QString PeriodText(int row)
{
    const QLocale locale;
    const QString dayFormat = QStringLiteral("MMMM d");
    // Example in an English locale: row 3 gives "[ZB04] February 16 - February 28".
    return QStringLiteral("[ZB%1] %2 - %3")
        .arg(AnnualShadingTable::PeriodOfRow(row), 2, 10, QLatin1Char('0'))
        .arg(locale.toString(AnnualShadingTable::RowFirstDay(row), dayFormat),
            locale.toString(AnnualShadingTable::RowLastDay(row), dayFormat));
}

QString SpanText(int quarter)
{
    return QuarterTime(quarter) + " - " + QuarterTime(quarter + 1);
}

// A label wide enough for the widest of the texts it may show.
void FitLabel(QLabel *label, int count, const std::function<QString(int)> &text)
{
    const QFontMetrics fm(label->font());
    int widest = 0;
    for (int i = 0; i < count; ++i)
        widest = std::max(widest, fm.horizontalAdvance(text(i)));
    // The two extra pixels keep the widest text from being cut.
    label->setMinimumWidth(widest + 2 * label->frameWidth() + 2 * label->margin() + 2);
}

} // namespace

// ---- the diagram ----

const QColor ShadingDiagram::kSunlit(255, 128, 0);
const QColor ShadingDiagram::kShaded(255, 255, 192);

ShadingDiagram::ShadingDiagram(AnnualShadingTable &table, QWidget *parent)
    : QWidget(parent)
    , scrJVDHori(new QScrollBar(Qt::Horizontal, this))
    , m_table(table)
{
    scrJVDHori->setObjectName(QStringLiteral("scrJVDHori"));
    // 0 to 48, so the last position shows quarters 48 to 95; steps of 4 move by one hour.
    scrJVDHori->setRange(0, AnnualShadingTable::kQuarters - kVisibleQuarters);
    scrJVDHori->setSingleStep(4);
    scrJVDHori->setPageStep(4);
    // Tracking delivers moves without a pressed button, so Hovered follows the pointer.
    setMouseTracking(true);
    // paintEvent fills the whole cell area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(scrJVDHori, &QScrollBar::valueChanged, this, [this] { update(); });
}

int ShadingDiagram::FirstQuarter() const
{
    return scrJVDHori->value();
}

QSize ShadingDiagram::CellArea() const
{
    // The scroll bar takes the bottom strip; the cells share the rest.
    return { width(), height() - scrJVDHori->height() };
}

QSize ShadingDiagram::sizeHint() const
{
    // 8 by 9 pixels a cell, plus one pixel for the closing grid line.
    return { kVisibleQuarters * 8 + 1,
        AnnualShadingTable::kRows * 9 + 1 + scrJVDHori->sizeHint().height() };
}

QSize ShadingDiagram::minimumSizeHint() const
{
    return { kVisibleQuarters * 5 + 1,
        AnnualShadingTable::kRows * 6 + 1 + scrJVDHori->sizeHint().height() };
}

void ShadingDiagram::resizeEvent(QResizeEvent *)
{
    const int h = scrJVDHori->sizeHint().height();
    scrJVDHori->setGeometry(0, height() - h, width(), h);
}

std::optional<sensor::ShadingCell> ShadingDiagram::CellAt(const QPoint &point) const
{
    // Tests the centre of the pixel rather than its corner.
    return sensor::ShadingCellAt(QPointF(point) + QPointF(0.5, 0.5), CellArea(), FirstQuarter());
}

QRect ShadingDiagram::CellRect(int row, int quarter) const
{
    const int k = quarter - FirstQuarter();
    // Quarters scrolled out of view get an empty rect.
    if (k < 0 || k >= kVisibleQuarters)
        return {};
    const QSize area = CellArea();
    // Integer edges tile the width without gaps: at width 500, column 4 spans x 41 to 51 and
    // column 5 starts at 52.
    const auto x = [&](int i) { return i * area.width() / kVisibleQuarters; };
    const auto y = [&](int i) { return i * area.height() / AnnualShadingTable::kRows; };
    return QRect(QPoint(x(k), y(row)), QPoint(x(k + 1) - 1, y(row + 1) - 1));
}

void ShadingDiagram::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSize area = CellArea();
    // The black fill shows between the inset cells as the grid.
    painter.fillRect(QRect(QPoint(0, 0), area), Qt::black);
    const int first = FirstQuarter();
    for (int row = 0; row < AnnualShadingTable::kRows; ++row)
        for (int q = first; q < first + kVisibleQuarters; ++q)
            // The margin leaves the grid lines showing.
            painter.fillRect(CellRect(row, q).adjusted(1, 1, -1, -1),
                m_table.sunlit(row, q) ? kSunlit : kShaded);
}

void ShadingDiagram::PaintAt(const QPoint &point)
{
    const auto cell = CellAt(point);
    // A cell that already holds the paint value is skipped, so Edited fires only for real changes.
    if (!cell || m_table.sunlit(cell->row, cell->quarter) == m_paintValue)
        return;
    // setSunlit also changes the mirror row, which the repaint shows.
    m_table.setSunlit(cell->row, cell->quarter, m_paintValue);
    update();
    emit Edited();
}

void ShadingDiagram::mousePressEvent(QMouseEvent *event)
{
    const auto cell = CellAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !cell)
        return;
    m_press = event->position().toPoint();
    m_painting = true;
    // The drag paints the opposite of the pressed cell, so starting on a sunlit cell shades; the
    // press alone changes nothing.
    m_paintValue = !m_table.sunlit(cell->row, cell->quarter);
}

void ShadingDiagram::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Outside the cell area this sends an empty cell.
    emit Hovered(CellAt(at));
    if (m_painting)
        PaintAt(at);
}

void ShadingDiagram::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A click without a move paints the pressed cell.
    if (m_painting && event->position().toPoint() == m_press)
        PaintAt(m_press);
    // Ends the drag even when the release falls outside the diagram, since the pressed widget
    // keeps the mouse.
    m_painting = false;
}

// ---- the page ----

formJVD::formJVD()
    : pages::PageSkeleton(QStringLiteral("formJVD"))
    , Picture1(new ShadingDiagram(m_table, this))
    , lblDate(NewLabel(this, QStringLiteral("lblJVD(4)")))
    , lblTime(NewLabel(this, QStringLiteral("lblJVD(5)")))
    , cmdSunAll(NewButton(this, "cmdSunAll", 1166))
    , cmdShadeAll(NewButton(this, "cmdShadeAll", 1167))
    , cmdJVDEinlesen(NewButton(this, "cmdJVDEinlesen", 1165))
{
    Picture1->setObjectName(QStringLiteral("Picture1"));
    // Grid rows: 0 captions, 1 the hover labels, 2 the diagram with the months in column 0, 3 the
    // hour numbers, 4 their caption, 5 the buttons.
    QGridLayout *body = Body();
    body->addWidget(NewLabel(this, QStringLiteral("lblJVD(2)"), 1162), 0, 1);
    body->addWidget(NewLabel(this, QStringLiteral("lblJVD(3)"), 1163), 0, 2);
    for (QLabel *info : { lblDate, lblTime })
        info->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Room for the longest period text and time span the pointer can show.
    FitLabel(lblDate, AnnualShadingTable::kRows, PeriodText);
    FitLabel(lblTime, AnnualShadingTable::kQuarters, SpanText);
    const QFontMetrics fm(lblDate->font());
    body->addWidget(lblDate, 1, 1);
    body->addWidget(lblTime, 1, 2);
    body->addWidget(Picture1, 2, 1, 1, 2);
    Picture1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The months beside their rows of the diagram (two rows each), the hours under its columns
    // (four quarter-hours each).
    auto *months = new QVBoxLayout;
    months->setSpacing(0);
    for (int i = 0; i < 12; ++i) {
        QLabel *month = NewLabel(this, QStringLiteral("lblJVD(%1)").arg(19 + i));
        month->setText(QLocale().monthName(i + 1, QLocale::ShortFormat));
        months->addWidget(month, 1);
    }
    // Leaves out the scroll bar's height so the months line up with the cell area only.
    months->addSpacing(Picture1->scrJVDHori->sizeHint().height());
    body->addLayout(months, 2, 0);
    auto *hours = new QHBoxLayout;
    hours->setSpacing(0);
    for (int i = 0; i < int(m_hourLabels.size()); ++i) {
        m_hourLabels[i] = NewLabel(this, QStringLiteral("lblJVD(%1)").arg(8 + i));
        // Each in an equal share of the width, so it stands at the start of its hour.
        m_hourLabels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_hourLabels[i]->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("00")));
        hours->addWidget(m_hourLabels[i], 1);
    }
    hours->addStretch(1);
    body->addLayout(hours, 3, 1, 1, 2);
    // Under the hour numbers, ending with the diagram.
    QLabel *hourCaption = NewLabel(this, QStringLiteral("lblJVD(1)"), 1164);
    body->addWidget(hourCaption, 4, 1, 1, 2, Qt::AlignRight);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdSunAll);
    buttons->addWidget(cmdShadeAll);
    buttons->addWidget(cmdJVDEinlesen);
    buttons->addStretch(1);
    body->addLayout(buttons, 5, 0, 1, 3);
    // The diagram's row and columns take the spare room.
    body->setRowStretch(2, 1);
    body->setColumnStretch(1, 1);
    body->setColumnStretch(2, 1);
    FillBody(true, true);
    SetBack(cmdSunAll, ShadingDiagram::kSunlit);
    SetBack(cmdShadeAll, ShadingDiagram::kShaded);

    connect(Picture1, &ShadingDiagram::Edited, this, [this] { MarkEdited(); });
    connect(Picture1, &ShadingDiagram::Hovered, this,
        [this](std::optional<sensor::ShadingCell> cell) { ShowHover(cell); });
    // The diagram repaints itself on the same signal; this only renumbers the hours.
    connect(Picture1->scrJVDHori, &QScrollBar::valueChanged, this, [this] { ShowHourLabels(); });
    connect(cmdSunAll, &QPushButton::clicked, this, [this] { SetAll(true); });
    connect(cmdShadeAll, &QPushButton::clicked, this, [this] { SetAll(false); });
    connect(cmdJVDEinlesen, &QPushButton::clicked, this, [this] { ImportJvd(); });
    cmdJVDEinlesen->setToolTip(core::GetResString(1222));
    // Numbers the hour labels for scroll position 0.
    ShowHourLabels();
}

formJVD *formJVD::Load()
{
    return LoadPage(gJvd);
}

void formJVD::ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead, qint16)
{
    OpenPage(lmObj, bWrite, bRead, 984);
    // Import needs reading allowed and the main window's consent; the number argument is ignored.
    cmdJVDEinlesen->setEnabled(core::Window().AllowJvdImport() && bRead);
}

void formJVD::DefineItems()
{
    // One item of 144 bytes, 288 hex digits, with a default of 12 repeats of a 24-digit group, one
    // group per period.
    CpItems().Add(QStringLiteral("1"), 144, 1, 16, QString(),
        QStringLiteral("0003FFFFFFFFFFFFFFFFFC00").repeated(12),
        datapoints::DisplayedCpItem::OwnerObject);
    CpItems().AttachNames(m_lmObj);
}

void formJVD::ShowHourLabels()
{
    // Example: a first quarter of 40 numbers the labels from 10 up.
    for (int i = 0; i < int(m_hourLabels.size()); ++i)
        m_hourLabels[i]->setText(QString::number(Picture1->FirstQuarter() / 4 + i));
}

void formJVD::ShowHover(std::optional<sensor::ShadingCell> cell)
{
    // Outside the diagram the labels keep what they showed last.
    if (!cell)
        return;
    lblDate->setText(PeriodText(cell->row));
    lblTime->setText(SpanText(cell->quarter));
}

void formJVD::MarkEdited()
{
    // An edit of a table that was never read is not sent: the device's other cells are unknown.
    if (!m_known || !GetDisplayedCpItems() || GetDisplayedCpItems()->Count() < 1)
        return;
    // Flags item 1 as changed and offers Write when the page may write.
    CpItems().Item(1)->SetChanged(true);
    SetWriteEnabled(m_write);
}

void formJVD::SetAll(bool sunlit)
{
    m_table.setAll(sunlit);
    // A fill defines every cell, so the table may be sent even if it was never read.
    m_known = true;
    Picture1->update();
    MarkEdited();
}

void formJVD::btnRead_Click()
{
    lblDate->setText(core::gText12());
    lblTime->setText(core::gText12());
    // Cancelled, or a write of the changes that failed: the table shown stays.
    if (!CustomQueryUnload(4)) {
        lblDate->clear();
        lblTime->clear();
        return;
    }
    // Cleared and unknown before the read, so a failed read leaves nothing to send:
    // GetDisplayedValueAsHex then gives an empty string.
    m_table.setAll(false);
    m_known = false;
    Picture1->update();
    // The reload starts with no item marked changed.
    if (GetDisplayedCpItems())
        for (const auto &item : *GetDisplayedCpItems())
            item->SetChanged(false);
    pages::PageSkeleton::btnRead_Click();
    lblDate->clear();
    lblTime->clear();
}

void formJVD::DisplayValue(const QString &strValue, qint16 iItem, qint16)
{
    if (iItem != 1)
        return;
    // Hex that does not decode keeps the table and m_known as they were, all shaded and unknown
    // after btnRead_Click.
    if (const auto table = AnnualShadingTable::FromHex(strValue)) {
        m_table = *table;
        m_known = true;
    }
    Picture1->update();
}

QString formJVD::GetDisplayedValueAsHex(qint16 iItem, qint16)
{
    // Any other item gets the default value of DefineItems.
    if (iItem != 1)
        return QStringLiteral("0003FFFFFFFFFFFFFFFFFC00").repeated(12);
    return m_known ? m_table.toHex() : QString();
}

QString formJVD::AskJvdFileName()
{
    return AskFileToOpen(QStringLiteral("JvdFolder"), 937, 938);
}

void formJVD::ImportJvd()
{
    const QString file = AskJvdFileName();
    if (file.isEmpty())
        return;
    sensor::ShadingFileResult result;
    QString window;
    {
        core::CMouser mouser;
        mouser.SetBusy(this);
        DisplayStatusText(core::GetResString(939));
        // 24 steps: 12 period lines found, then 12 periods converted.
        SetStatusProgressRange(0, 24);
        DisplayStatusProgress(0);
        try {
            // Example: device K1 with LonMark index 7 gives window K1_0.
            window
                = sensor::ShadingWindowName(lns::DeviceOfObject(m_lmObj)->Name(), m_lmObj->Index());
            // The whole section is read and checked before the table changes.
            result = sensor::ReadShadingFile(
                file, window, [this](int step) { DisplayStatusProgress(qint16(step)); });
        } catch (const std::exception &e) {
            core::LogFailure("reading the annual shading file", e);
            // An exception counts as an unreadable file; the message box then shows only the file
            // text.
            result.error = sensor::ShadingFileResult::Unreadable;
        }
        // A missing window is no read error here: the bar fills and the message box below reports
        // it.
        if (result.ok() || result.error == sensor::ShadingFileResult::WindowNotFound) {
            if (result.ok())
                DisplayStatusText(core::GetResString(941));
            DisplayStatusProgress(1000);
        } else {
            // No full bar here: its timer would put the idle picture over the error.
            DisplayStatusText(core::GetResString(942));
            ShowStatusError(true);
        }
    }
    // After the busy lock, which would give Write back as it found it.
    if (const auto table = result.ok() ? AnnualShadingTable::FromHex(result.hex) : std::nullopt) {
        m_table = *table;
        m_known = true;
        Picture1->update();
        // The imported table is flagged for writing like a manual edit.
        MarkEdited();
    }
    // The window name goes into the message for a missing window or period.
    if (!result.ok())
        platformwidgets::MsgBox(sensor::ShadingFileMessage(result, file, window),
            platformwidgets::vbExclamation, MessageTitle());
}

} // namespace sensor
