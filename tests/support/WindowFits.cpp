#include "support/WindowFits.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QTextDocument>
#include <QToolTip>
#include <cstdlib>

namespace fits {
namespace {

QString Name(const QWidget *w)
{
    QString name = w->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    else if (const auto *group = qobject_cast<const QGroupBox *>(w))
        text = group->title();
    if (!text.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(text.left(40));
    return name;
}

// The scroll area whose viewport is `w`, when its content can be scrolled to (not the MDI area,
// which shows its windows where they are).
const QAbstractScrollArea *ScrollingArea(const QWidget *w)
{
    const auto *area = w ? qobject_cast<const QAbstractScrollArea *>(w->parentWidget()) : nullptr;
    if (!area || area->viewport() != w || qobject_cast<const QMdiArea *>(area))
        return nullptr;
    return area;
}

// Whether the whole of `w` can be seen: clipped by every widget it lies in up to its window (for a
// page: the MDI area's viewport), or up to the content of a scroll area, which the user reaches by
// scrolling.
bool WhollyVisible(const QWidget *w)
{
    QRect shown(QPoint(0, 0), w->size()); // in the coordinates of p
    for (const QWidget *p = w; !p->isWindow();) {
        const QWidget *parent = p->parentWidget();
        if (!parent || ScrollingArea(parent))
            break;
        shown = shown.translated(p->pos()) & parent->rect();
        p = parent;
    }
    return shown.size() == w->size();
}

// The text's size as the widget's font draws it; '&' marks an access key.
QSize TextSize(const QWidget *w, const QString &text)
{
    return w->fontMetrics().size(Qt::TextShowMnemonic, text);
}

// The main window's status panels end a text longer than their room in "…" and hold it whole in
// their tooltip, which they work out when it is asked for.
bool IsStatusPanel(const QLabel *label)
{
    return label->objectName().startsWith(QLatin1String("StatusBar1("));
}

bool ToolTipHoldsText(QLabel *label)
{
    const QPoint at = label->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, label->mapToGlobal(at));
    QCoreApplication::sendEvent(label, &help);
    const bool whole = QToolTip::isVisible() && QToolTip::text() == label->text();
    QToolTip::hideText();
    return whole;
}

void CheckText(QWidget *w, QStringList &faults, const QString &where)
{
    QSize need;
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->text().isEmpty())
            return;
        if (IsStatusPanel(label)) {
            const int frame = 2 * (label->frameWidth() + label->margin());
            need = label->fontMetrics().size(0, label->text()) + QSize(frame, frame);
            if ((need.width() > w->width() || need.height() > w->height())
                && ToolTipHoldsText(label))
                return;
        } else if (label->wordWrap()) {
            const int height = label->heightForWidth(label->width());
            if (height > label->height())
                faults << where
                        + QStringLiteral(": the wrapped text needs %1 px, has %2")
                              .arg(height)
                              .arg(label->height());
            return;
        } else {
            need = label->sizeHint();
        }
    } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
        if (check->text().isEmpty())
            return;
        need = check->sizeHint();
    } else if (auto *option = qobject_cast<QRadioButton *>(w)) {
        if (option->text().isEmpty())
            return;
        need = option->sizeHint();
    } else if (auto *button = qobject_cast<QPushButton *>(w)) {
        if (button->text().isEmpty())
            return;
        // Not the button's size hint: styles give a button a least width its text does not need.
        const QStyle *style = button->style();
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        const QSize text = TextSize(button, button->text());
        int width = text.width() + margin + 2 * frame;
        if (!button->icon().isNull())
            width += button->iconSize().width() + 4;
        if (button->menu())
            width += style->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button);
        need = QSize(width, text.height() + 2 * frame);
    } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
        need = group->minimumSizeHint();
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        // As the box lays out its text: the contents rectangle less its text margins and its own
        // margin of 2 px on either side, with room for the cursor.
        if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal)
            return;
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->hasFrame()
            ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
            : 0;
        const QRect contents = edit->style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                                   .marginsRemoved(edit->textMargins());
        const int has = contents.width() - 2 * 2;
        const int text = edit->fontMetrics().horizontalAdvance(edit->text()) + 1;
        if (text > has)
            faults << where
                    + QStringLiteral(": text \"%1\" needs %2 px, has %3")
                          .arg(edit->text().left(40))
                          .arg(text)
                          .arg(has);
        return;
    } else {
        return;
    }
    if (need.width() > w->width() || need.height() > w->height())
        faults << where
                + QStringLiteral(": needs %1 x %2 px, has %3 x %4")
                      .arg(need.width())
                      .arg(need.height())
                      .arg(w->width())
                      .arg(w->height());
}

void CheckHeader(QHeaderView *header, QStringList &faults, const QString &where)
{
    const QAbstractItemModel *model = header->model();
    if (!model || header->isHidden())
        return;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int count = header->count();
    for (int i = 0; i < count; ++i) {
        if (header->isSectionHidden(i) || header->sectionSize(i) <= 0)
            continue;
        const QString text = model->headerData(i, header->orientation()).toString();
        if (text.isEmpty())
            continue;
        QFont font = header->font();
        const QVariant itemFont = model->headerData(i, header->orientation(), Qt::FontRole);
        if (itemFont.canConvert<QFont>())
            font = qvariant_cast<QFont>(itemFont).resolve(font);
        const QSize size = QFontMetrics(font).size(0, text);
        const int need = size.width() + 2 * margin;
        const int has
            = header->orientation() == Qt::Horizontal ? header->sectionSize(i) : header->width();
        if (need > has)
            faults << where
                    + QStringLiteral(": section \"%1\" needs %2 px, has %3")
                          .arg(text.simplified())
                          .arg(need)
                          .arg(has);
    }
}

// A caption beside its box (a spin edit's "Label1" left of its "Text1") stands on the box's
// line: its text centred on the box, not above or below it.
void CheckCaption(QWidget *w, QStringList &faults, const QString &where)
{
    if (w->objectName() != QLatin1String("Label1") || !w->parentWidget())
        return;
    const auto *label = qobject_cast<const QLabel *>(w);
    const auto *box = w->parentWidget()->findChild<const QLineEdit *>(
        QStringLiteral("Text1"), Qt::FindDirectChildrenOnly);
    if (!label || label->text().isEmpty() || !box || !box->isVisibleTo(w->parentWidget())
        || label->geometry().right() >= box->geometry().left())
        return;
    const int text = label->alignment() & Qt::AlignTop
        ? label->y() + TextSize(label, label->text()).height() / 2
        : label->alignment() & Qt::AlignBottom
        ? label->geometry().bottom() - TextSize(label, label->text()).height() / 2
        : label->geometry().center().y();
    const int line = box->geometry().center().y();
    if (std::abs(text - line) > 2)
        faults << where
                + QStringLiteral(": caption %1 px off the line of its box").arg(text - line);
}

// Whether the user can bring every control of a scrolled content into view, and whether the
// view's scroll bars are the ones the user sees: one per direction, its thumb moving the
// content the same way.
void CheckScrolling(QAbstractScrollArea *area, QStringList &faults, const QString &where)
{
    auto *scroll = qobject_cast<QScrollArea *>(area);
    QWidget *content = scroll ? scroll->widget() : nullptr;
    if (!content)
        return;
    const QSize view = area->viewport()->size();
    // The part of the content the scroll bars reach.
    const QScrollBar *h = area->horizontalScrollBar(), *v = area->verticalScrollBar();
    const QRect reach(0, 0, view.width() + (h->isVisibleTo(area) ? h->maximum() : 0),
        view.height() + (v->isVisibleTo(area) ? v->maximum() : 0));
    for (QWidget *w : content->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(content) || w->width() <= 0 || w->height() <= 0)
            continue;
        const QRect at(w->mapTo(content, QPoint(0, 0)), w->size());
        if (!reach.contains(at))
            faults << where + QStringLiteral("/") + Name(w)
                    + QStringLiteral(": out of reach of the scroll bars (%1,%2 %3x%4, reach %5x%6)")
                          .arg(at.x())
                          .arg(at.y())
                          .arg(at.width())
                          .arg(at.height())
                          .arg(reach.width())
                          .arg(reach.height());
    }
    // Scrolled to the far end, the content's far edge meets the view's.
    for (QScrollBar *bar : { area->horizontalScrollBar(), area->verticalScrollBar() }) {
        if (!bar->isVisibleTo(area) || bar->maximum() <= bar->minimum())
            continue;
        const int was = bar->value();
        bar->setValue(bar->maximum());
        const bool across = bar->orientation() == Qt::Horizontal;
        const int offset = across ? -content->x() : -content->y();
        if (offset != bar->maximum())
            faults << where
                    + QStringLiteral(
                        ": the %1 scroll bar at its end shows the content from %2, not %3")
                          .arg(across ? QStringLiteral("horizontal") : QStringLiteral("vertical"))
                          .arg(offset)
                          .arg(bar->maximum());
        bar->setValue(was);
    }
}

// Two visible scroll bars of one direction drawn over each other.
void CheckOverlappingBars(QWidget *window, QStringList &faults)
{
    QList<QScrollBar *> bars;
    for (QScrollBar *bar : window->findChildren<QScrollBar *>())
        if (bar->isVisibleTo(window) && bar->width() > 0 && bar->height() > 0)
            bars << bar;
    for (qsizetype i = 0; i < bars.size(); ++i)
        for (qsizetype j = i + 1; j < bars.size(); ++j) {
            const QRect a(bars[i]->mapTo(window, QPoint(0, 0)), bars[i]->size());
            const QRect b(bars[j]->mapTo(window, QPoint(0, 0)), bars[j]->size());
            if (bars[i]->orientation() == bars[j]->orientation() && a.intersects(b))
                faults << window->objectName()
                        + QStringLiteral(": two scroll bars over each other at %1,%2")
                              .arg(a.intersected(b).x())
                              .arg(a.intersected(b).y());
        }
}

// A dialog as wide as its title in a bold title font, with room for the frame's icon and
// buttons, which the window manager draws beside it; a narrower one shows the title cut.
void CheckTitle(QWidget *window, QStringList &faults)
{
    if (!qobject_cast<QDialog *>(window) || window->windowTitle().isEmpty())
        return;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics fm(font);
    const int need = fm.horizontalAdvance(window->windowTitle()) + 8 * fm.height();
    if (need > window->width())
        faults << Name(window)
                + QStringLiteral(": title \"%1\" needs %2 px, has %3")
                      .arg(window->windowTitle())
                      .arg(need)
                      .arg(window->width());
}

} // namespace

QStringList WindowFaults(QWidget *window)
{
    QStringList faults;
    const QString windowName = window->objectName();
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->isWindow() || !w->isVisibleTo(window) || w->width() <= 0 || w->height() <= 0)
            continue;
        // A scroll bar is part of its scroll area.
        if (qobject_cast<QScrollBar *>(w))
            continue;
        const QString where = windowName + QLatin1Char('/') + Name(w);
        if (!WhollyVisible(w))
            faults << where + QStringLiteral(": not wholly visible");
        CheckText(w, faults, where);
        CheckCaption(w, faults, where);
        if (auto *header = qobject_cast<QHeaderView *>(w))
            CheckHeader(header, faults, where);
        if (auto *scrolled = qobject_cast<QAbstractScrollArea *>(w))
            CheckScrolling(scrolled, faults, where);
        if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget()) {
            const QSize content = area->widget()->size();
            const QSize view = area->viewport()->size();
            if ((area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                    && content.width() > view.width())
                || (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                    && content.height() > view.height()))
                faults << where + QStringLiteral(": content cut where it cannot scroll");
        }
    }
    CheckOverlappingBars(window, faults);
    CheckTitle(window, faults);
    return faults;
}

} // namespace fits
