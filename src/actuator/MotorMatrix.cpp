/*
 * Paints the 12 by 6 matrix from a MotorAssignment that it holds only by reference, so the
 * assignment must outlive the widget. It turns mouse and key input into CellClicked and
 * ReferenceMenuRequested signals. Cell geometry comes from CellRect and CellAt, which divide the
 * widget evenly. The widget repaints itself only when the current cell moves, through SetCurrent.
 * A left click is a press and a release on the same cell, tracked in m_pressedRow and
 * m_pressedChannel.
 */
#include "actuator/MotorMatrix.h"

#include "platformwidgets/Colors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace actuator {

using actuator::MotorAssignment;

MotorMatrix::MotorMatrix(const MotorAssignment &cells, QWidget *parent)
    : QWidget(parent)
    , m_cells(cells)
{
    // A strong focus lets the arrow keys, Space and the menu key reach keyPressEvent after a Tab
    // or a click.
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole rect before drawing, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect MotorMatrix::CellRect(int row, int channel) const
{
    // Each edge is computed from the full width, so the cells tile without gaps. With a width of
    // 100, channel 0 spans 0 to 16 and channel 1 spans 16 to 33.
    const int left = channel * width() / MotorAssignment::kChannels;
    const int right = (channel + 1) * width() / MotorAssignment::kChannels;
    const int top = row * height() / MotorAssignment::kRows;
    const int bottom = (row + 1) * height() / MotorAssignment::kRows;
    return QRect(left, top, right - left, bottom - top);
}

bool MotorMatrix::CellAt(const QPoint &pos, int &row, int &channel) const
{
    if (!rect().contains(pos))
        return false;
    // This is the inverse of CellRect. With a height of 240, y = 239 gives 239 * 12 / 240 = 11,
    // the last row. qBound keeps the result in range.
    row = qBound(0, pos.y() * MotorAssignment::kRows / height(), MotorAssignment::kRows - 1);
    channel
        = qBound(0, pos.x() * MotorAssignment::kChannels / width(), MotorAssignment::kChannels - 1);
    return true;
}

void MotorMatrix::SetCurrent(int row, int channel)
{
    // Clamping lets an arrow key at the edge leave the current cell where it is, then repaints it.
    m_row = qBound(0, row, MotorAssignment::kRows - 1);
    m_channel = qBound(0, channel, MotorAssignment::kChannels - 1);
    update();
}

void MotorMatrix::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The Base colour is used while enabled and the Window colour while disabled, so a disabled
    // matrix looks greyed.
    painter.fillRect(rect(), palette().color(isEnabled() ? QPalette::Base : QPalette::Window));
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    for (int channel = 0; channel < MotorAssignment::kChannels; ++channel) {
        for (int row = 0; row < MotorAssignment::kRows; ++row) {
            const QRect cell = CellRect(row, channel);
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            QStyleOptionButton box;
            box.initFrom(this);
            // Each box loses the widget's focus state, because focus is drawn only as a frame on
            // the current cell.
            box.state &= ~QStyle::State_HasFocus;
            box.state |= m_cells.checked(row, channel) ? QStyle::State_On : QStyle::State_Off;
            // The indicator sits 6 px from the cell's left edge and is centred vertically.
            box.rect = QRect(
                cell.left() + 6, cell.center().y() - indicator / 2 + 1, indicator, indicator);
            style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
            if (m_cells.isReference(row, channel)) {
                // The "R" is drawn in a fixed colour while enabled and in the disabled text colour
                // otherwise.
                painter.setPen(isEnabled() ? platformwidgets::VbColor(0x404080)
                                           : palette().color(QPalette::Disabled, QPalette::Text));
                // The "R" is placed to the right of the indicator with a 12 px gap.
                painter.drawText(cell.adjusted(indicator + 12, 0, 0, 0),
                    Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("R"));
            }
            // The focus frame is drawn only while the widget has focus, and only on the current
            // cell.
            if (hasFocus() && row == m_row && channel == m_channel) {
                QStyleOptionFocusRect focus;
                focus.initFrom(this);
                focus.rect = cell.adjusted(2, 2, -2, -2);
                style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
            }
        }
    }
}

void MotorMatrix::mousePressEvent(QMouseEvent *event)
{
    int row = 0;
    int channel = 0;
    // A press outside the cells is ignored.
    if (!CellAt(event->position().toPoint(), row, channel))
        return;
    // Any press on a cell makes it current. A right press opens the menu at once, without waiting
    // for the release.
    SetCurrent(row, channel);
    if (event->button() == Qt::LeftButton) {
        m_pressedRow = row;
        m_pressedChannel = channel;
    } else if (event->button() == Qt::RightButton) {
        emit ReferenceMenuRequested(row, channel, event->globalPosition().toPoint());
    }
}

void MotorMatrix::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The pressed cell is reset on every left release, so a release without a matching press on
    // this widget emits nothing.
    const int pressedRow = std::exchange(m_pressedRow, -1);
    const int pressedChannel = std::exchange(m_pressedChannel, -1);
    int row = 0;
    int channel = 0;
    // A press dragged off its cell is no click.
    if (CellAt(event->position().toPoint(), row, channel) && row == pressedRow
        && channel == pressedChannel)
        emit CellClicked(row, channel);
}

void MotorMatrix::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        SetCurrent(m_row - 1, m_channel);
        break;
    case Qt::Key_Down:
        SetCurrent(m_row + 1, m_channel);
        break;
    case Qt::Key_Left:
        SetCurrent(m_row, m_channel - 1);
        break;
    case Qt::Key_Right:
        SetCurrent(m_row, m_channel + 1);
        break;
    // Space acts on the current cell without a press and release.
    case Qt::Key_Space:
        emit CellClicked(m_row, m_channel);
        break;
    case Qt::Key_Menu:
    case Qt::Key_F10:
        // The menu key works alone, but F10 works only with exactly Shift held. Any other F10
        // falls through to the base handler.
        if (event->key() == Qt::Key_Menu || event->modifiers() == Qt::ShiftModifier) {
            emit ReferenceMenuRequested(
                m_row, m_channel, mapToGlobal(CellRect(m_row, m_channel).center()));
            break;
        }
        [[fallthrough]];
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace actuator
