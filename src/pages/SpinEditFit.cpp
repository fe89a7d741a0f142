#include "pages/SpinEditFit.h"

#include "datapoints/SpinEdit.h"
#include "platform/Geometry.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace pages {

int CaptionTwips(const datapoints::SpinEdit *spin, const QStringList &captions)
{
    const QLabel *label = spin->findChild<QLabel *>(QStringLiteral("Label1"));
    QFont bold = label->font();
    bold.setBold(true);
    const QFontMetrics normal(label->font());
    const QFontMetrics wide(bold);
    int pixels = 0;
    for (QString caption : captions) {
        caption.remove(u'&');
        pixels = std::max(
            { pixels, normal.horizontalAdvance(caption), wide.horizontalAdvance(caption) });
    }
    // A little air between the caption and the box.
    return platform::PixelsToTwips(pixels + label->margin() * 2 + 6);
}

void FitSpinEdit(
    datapoints::SpinEdit *spin, int alignment, int captionTwips, const QString &longest)
{
    auto *label = spin->findChild<QLabel *>(QStringLiteral("Label1"));
    auto *text = spin->findChild<QLineEdit *>(QStringLiteral("Text1"));
    // As the text box reckons its own size, for the longest text instead of its standard width.
    const QFontMetrics fm(text->font());
    const QMargins margins = text->textMargins();
    const int inner
        = fm.horizontalAdvance(longest + QLatin1Char('0')) + 4 + margins.left() + margins.right();
    QStyleOptionFrame option;
    option.initFrom(text);
    option.lineWidth = text->hasFrame()
        ? text->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, text)
        : 0;
    const QSize box = text->style()->sizeFromContents(
        QStyle::CT_LineEdit, &option, QSize(inner, fm.height()), text);
    if (!longest.isEmpty())
        spin->SetEditWidth(qint16(platform::PixelsToTwips(box.width())));
    spin->SetEditHeight(qint16(platform::PixelsToTwips(std::max(box.height(), text->height()))));
    // Beside the box the caption is as high as the box and centred on it; above, a line high.
    label->resize(
        label->width(), alignment == 0 ? text->height() : QFontMetrics(label->font()).height() + 2);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Above the box the caption also spans the box, so the up-down beside the box stays inside.
    if (alignment == 1)
        captionTwips = std::max(captionTwips, platform::PixelsToTwips(text->width()));
    spin->AlignLabel(qint16(alignment), qint16(captionTwips));
    spin->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    spin->setMinimumSize(spin->size());
    spin->updateGeometry();
}

} // namespace pages
