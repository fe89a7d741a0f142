#pragma once

#include "actuator/MotorAssignment.h"

#include <QWidget>

namespace actuator {

// The 12 x 6 assignment matrix of the motor assignment page, painted from a MotorAssignment it
// does not own: one row per motor slot, one column per channel, a check box per cell and "R" on
// the channel's reference motor. It changes nothing itself; it reports what the user asks for.
// Mouse: a left press and release on the same cell, a right press for the reference menu.
// Keyboard: the arrow keys move the current cell, Space acts as the left click, the menu key or
// Shift+F10 opens the reference menu.
class MotorMatrix : public QWidget
{
    Q_OBJECT

public:
    explicit MotorMatrix(const actuator::MotorAssignment &cells, QWidget *parent = nullptr);

    // Where cell (row, channel) lies, in the widget's coordinates.
    QRect CellRect(int row, int channel) const;
    int CurrentRow() const { return m_row; }
    int CurrentChannel() const { return m_channel; }

signals:
    void CellClicked(int row, int channel);
    void ReferenceMenuRequested(int row, int channel, const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The cell at a point, or false outside the cells.
    bool CellAt(const QPoint &pos, int &row, int &channel) const;
    void SetCurrent(int row, int channel);

    const actuator::MotorAssignment &m_cells;
    int m_row = 0;
    int m_channel = 0;
    int m_pressedRow = -1;
    int m_pressedChannel = -1;
};

} // namespace actuator
