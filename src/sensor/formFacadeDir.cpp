/*
 * Edits one facade orientation value through a single editor row. DefineItems registers it as
 * configuration item 1 of the object; DisplayValue and GetDisplayedValueAsHex convert between its
 * hex and the editor text with the facade codecs.
 */
#include "sensor/formFacadeDir.h"

#include "core/BaseRes.h"
#include "sensor/SensorCodecs.h"

#include <QLineEdit>
#include <QPushButton>

namespace sensor {

namespace {

QPointer<formFacadeDir> gFacadeDir;

} // namespace

formFacadeDir::formFacadeDir()
    : pages::PageSkeleton(QStringLiteral("formFacadeDir"))
{
    AddEditorRow(-1, 359, 1208, AddGroup(0, 0), 0);
}

formFacadeDir *formFacadeDir::Load()
{
    return LoadPage(gFacadeDir);
}

void formFacadeDir::ShowForm(
    const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead, qint16 iFirstBlockItem)
{
    m_firstBlockItem = iFirstBlockItem;
    OpenPage(lmObj, bWrite, bRead, 1322);
}

void formFacadeDir::DefineItems()
{
    CpItems().Add(QStringLiteral("1"), 2, 1, 17, QString(), QStringLiteral("7FFF"),
        datapoints::DisplayedCpItem::OwnerObject);
    CpItems().AttachNames(m_lmObj);
}

void formFacadeDir::DisplayValue(const QString &strValue, qint16 iItem, qint16)
{
    if (iItem != 1)
        return;
    // Hex the codec can't convert leaves the editor as it was.
    if (const auto text = sensor::FacadeHexToText(strValue, core::gInvalidText()))
        SetEditorText(*text);
}

QString formFacadeDir::GetDisplayedValueAsHex(qint16 iItem, qint16)
{
    if (iItem != 1)
        return {};
    // Reads the text back from txtSteps.
    return sensor::FacadeTextToHex(txtSteps->text(), core::gInvalidText());
}

} // namespace sensor
