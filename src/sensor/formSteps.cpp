/*
 * Shows one single-byte CP of a sensor block's output NV in one editor row, converting between hex
 * and shown text with the heartbeat codec. formRecHrtBt is the same page built with another object
 * name, type index, header text and label, kept in its own QPointer.
 */
#include "sensor/formSteps.h"

#include "core/BaseRes.h"
#include "lns/Lns.h"
#include "sensor/SensorCodecs.h"

#include <QLineEdit>

namespace sensor {

namespace {

QPointer<formSteps> gSteps;
QPointer<formRecHrtBt> gRecHrtBt;

} // namespace

formSteps::formSteps(const QString &name, qint16 typeIndex, int headerTextId, int labelTag)
    : pages::PageSkeleton(name)
    , m_typeIndex(typeIndex)
    , m_headerTextId(headerTextId)
{
    AddEditorRow(0, 254, labelTag, AddGroup(0, 0), 0);
}

formSteps::formSteps()
    : formSteps(QStringLiteral("formSteps"), 11, 975, 1182)
{
}

formSteps *formSteps::Load()
{
    return LoadPage(gSteps);
}

void formSteps::ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead,
    qint16 iFirstBlockItem, qint16 iFirstNvIndex)
{
    m_firstBlockItem = iFirstBlockItem;
    m_firstNvIndex = iFirstNvIndex;
    OpenPage(lmObj, bWrite, bRead, m_headerTextId);
}

void formSteps::DefineItems()
{
    const qint32 idx = m_lmObj->Index();
    // Example: Index() 2 with the defaults 2 and 4 gives 4 + (2 - 1) + 1 = 6.
    const qint16 nvPosition = qint16(m_firstNvIndex + (idx - (m_firstBlockItem - 1)) + 1);
    CpItems().Add(QStringLiteral("1"), 1, 1, m_typeIndex, QString(), QStringLiteral("FF"),
        datapoints::DisplayedCpItem::OwnerNv, nvPosition);
    CpItems().AttachNames(m_lmObj);
}

void formSteps::DisplayValue(const QString &strValue, qint16 iItem, qint16)
{
    if (iItem != 1)
        return;
    // A value the codec cannot turn into text leaves the editor as it was.
    if (const auto text = sensor::HeartbeatHexToText(strValue, core::gInvalidText()))
        SetEditorText(*text);
}

QString formSteps::GetDisplayedValueAsHex(qint16 iItem, qint16)
{
    // Any item but 1 goes out as a single zero byte.
    if (iItem != 1)
        return QStringLiteral("00");
    return sensor::HeartbeatTextToHex(txtSteps->text(), core::gInvalidText());
}

formRecHrtBt::formRecHrtBt()
    : formSteps(QStringLiteral("formRecHrtBt"), 12, 1188, 1295)
{
}

formRecHrtBt *formRecHrtBt::Load()
{
    return LoadPage(gRecHrtBt);
}

} // namespace sensor
