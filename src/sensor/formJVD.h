#pragma once

#include "pages/PageSkeleton.h"
#include "sensor/ShadingCodecs.h"

#include <array>

class QScrollBar;

namespace sensor {

// The annual shading diagram: 24 half-month rows by 48 of the 96 quarter-hours, the scroll bar
// under it choosing the first quarter-hour shown. A left press starts painting: every cell the
// pointer passes takes the opposite of the pressed cell's value (its mirror row follows).
class ShadingDiagram : public QWidget
{
    Q_OBJECT

public:
    static const QColor kSunlit;
    static const QColor kShaded;

    ShadingDiagram(sensor::AnnualShadingTable &table, QWidget *parent);

    QScrollBar *const scrJVDHori;
    int FirstQuarter() const;
    // The area the cells fill (the widget without the scroll bar).
    QSize CellArea() const;
    // Room for cells a pointer can hit one by one.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The cell under a point of the widget, or nothing.
    std::optional<sensor::ShadingCell> CellAt(const QPoint &point) const;
    // Where a cell is drawn, for tests and clicks; empty when it is scrolled out.
    QRect CellRect(int row, int quarter) const;

signals:
    void Edited();
    // The pointer moved over the diagram; nothing when it is over no cell.
    void Hovered(std::optional<sensor::ShadingCell> cell);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void PaintAt(const QPoint &point);

    sensor::AnnualShadingTable &m_table;
    bool m_painting = false;
    bool m_paintValue = true;
    QPoint m_press;
};

// The annual shading table of one controller block, painted with the mouse, read from and
// written to the devices, or imported from an annual shading file.
class formJVD : public pages::PageSkeleton
{
    Q_OBJECT

public:
    static formJVD *Load();

    // iUnused is accepted and not used.
    void ShowForm(
        const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead, qint16 iUnused);

    ShadingDiagram *const Picture1;
    QLabel *const lblDate; // period and dates of the row under the pointer
    QLabel *const lblTime; // time span of the column under the pointer
    QPushButton *const cmdSunAll;
    QPushButton *const cmdShadeAll;
    QPushButton *const cmdJVDEinlesen;

    const sensor::AnnualShadingTable &Table() const { return m_table; }
    // False after a read that brought no valid table, until a good read, SetAll or an import.
    bool TableKnown() const { return m_known; }

    void btnRead_Click() override;
    QString GetDisplayedValueAsHex(qint16 iItem, qint16 iElement) override;
    void DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement) override;

    void SetAll(bool sunlit);
    // Asks for a file and takes the window's twelve periods from it, or reports why not.
    void ImportJvd();

protected:
    void DefineItems() override;

private:
    friend class pages::PageSkeleton;
    formJVD();

    QString AskJvdFileName();
    void MarkEdited();
    void ShowHover(std::optional<sensor::ShadingCell> cell);
    void ShowHourLabels();

    sensor::AnnualShadingTable m_table;
    bool m_known = false;
    std::array<QLabel *, 11> m_hourLabels {};
};

} // namespace sensor
