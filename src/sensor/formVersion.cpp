/*
 * Builds the page showing the major and minor version of a node object. The constructor lays out
 * two caption and grey text box pairs, DefineItems registers the two CP items 1 and 2 owned by the
 * object, and DisplayValue puts each item's value into its box. Load hands out the one shared
 * page, and ShowVersion opens it for an object.
 */
#include "sensor/formVersion.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace sensor {

namespace {
// The single page instance; a QPointer turns null once the page is deleted.
QPointer<formVersion> gVersion;
}

formVersion::formVersion()
    : pages::PageSkeleton(QStringLiteral("formVersion"))
{
    static const char *const captions[] = { "MajVer", "MinVer" };
    QGridLayout *group = AddGroup(0, 0);
    for (int i = 0; i < 2; ++i) {
        lblVersion[i] = new QLabel(QLatin1String(captions[i]), this);
        lblVersion[i]->setObjectName(QStringLiteral("lblVersion(%1)").arg(i + 2));
        txtShowVersion[i] = new QLineEdit(this);
        txtShowVersion[i]->setObjectName(QStringLiteral("txtShowVersion(%1)").arg(i));
        QPalette palette = txtShowVersion[i]->palette();
        palette.setColor(QPalette::Base, QColor(224, 224, 224));
        txtShowVersion[i]->setPalette(palette);
        FitTextBox(txtShowVersion[i], QStringLiteral("000"));
        group->addWidget(lblVersion[i], 0, 2 * i);
        group->addWidget(txtShowVersion[i], 0, 2 * i + 1);
    }
    // Column 2 holds the second caption, so four digit widths keep the two pairs apart.
    group->setColumnMinimumWidth(2, lblVersion[0]->fontMetrics().horizontalAdvance('0') * 4);
}

formVersion *formVersion::Load()
{
    return LoadPage(gVersion);
}

void formVersion::ShowVersion(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead)
{
    OpenPage(lmObj, bWrite, bRead, 968);
}

void formVersion::DefineItems()
{
    CpItems().Add(QStringLiteral("1"), 1, 1, 165, QString(), QStringLiteral("00"),
        datapoints::DisplayedCpItem::OwnerObject);
    CpItems().Add(QStringLiteral("2"), 1, 1, 166, QString(), QStringLiteral("00"),
        datapoints::DisplayedCpItem::OwnerObject);
    CpItems().AttachNames(m_lmObj);
}

void formVersion::DisplayValue(const QString &strValue, qint16 iItem, qint16)
{
    // Item 1 goes to box 0 and item 2 to box 1; other items are ignored.
    if (iItem == 1 || iItem == 2)
        txtShowVersion[iItem - 1]->setText(strValue);
}

} // namespace sensor
