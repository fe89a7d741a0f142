#include "sensor/formVersion.h"

#include <QLabel>
#include <QLineEdit>

namespace {
QPointer<formVersion> gVersion;
}

formVersion::formVersion()
    : PageSkeleton(QStringLiteral("formVersion"))
{
    static const char *const captions[] = { "MajVer", "MinVer" };
    for (int i = 0; i < 2; ++i) {
        lblVersion[i] = new QLabel(QLatin1String(captions[i]), this);
        lblVersion[i]->setObjectName(QStringLiteral("lblVersion(%1)").arg(i + 2));
        txtShowVersion[i] = new QLineEdit(this);
        txtShowVersion[i]->setObjectName(QStringLiteral("txtShowVersion(%1)").arg(i));
        QPalette palette = txtShowVersion[i]->palette();
        palette.setColor(QPalette::Base, QColor(224, 224, 224));
        txtShowVersion[i]->setPalette(palette);
        Place(lblVersion[i], 840 + i * 2400, 1560, 900, 285);
        Place(txtShowVersion[i], 1800 + i * 2400, 1500, 1000, 315);
    }
}

formVersion *formVersion::Load()
{
    return LoadPage(gVersion);
}

void formVersion::ShowVersion(const LonMarkObjectPtr &lmObj, bool bWrite, bool bRead)
{
    OpenPage(lmObj, bWrite, bRead, 968);
}

void formVersion::DefineItems()
{
    CpItems().Add(QStringLiteral("1"), 1, 1, 165, QString(), QStringLiteral("00"),
        DisplayedCpItem::OwnerObject);
    CpItems().Add(QStringLiteral("2"), 1, 1, 166, QString(), QStringLiteral("00"),
        DisplayedCpItem::OwnerObject);
    CpItems().AttachNames(m_lmObj);
}

void formVersion::DisplayValue(const QString &strValue, qint16 iItem, qint16)
{
    if (iItem == 1 || iItem == 2)
        txtShowVersion[iItem - 1]->setText(strValue);
}
