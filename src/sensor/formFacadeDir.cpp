#include "sensor/formFacadeDir.h"

#include "sensor/SensorCodecs.h"
#include "core/BaseRes.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

namespace {

QPointer<formFacadeDir> gFacadeDir;

QFrame *Shape(QWidget *parent, const char *name)
{
    auto *shape = new QFrame(parent);
    shape->setObjectName(QLatin1String(name));
    shape->setFrameShape(QFrame::Box);
    return shape;
}

} // namespace

formFacadeDir::formFacadeDir()
    : PageSkeleton(QStringLiteral("formFacadeDir"))
    , Shape1(Shape(this, "Shape1"))
    , Shape2(Shape(this, "Shape2"))
{
    Place(Shape2, 670, 1270, 5535, 975);
    Place(Shape1, 600, 1200, 5535, 975);
    AddEditor(-1, 359, 1208, 840, 1530);
}

formFacadeDir *formFacadeDir::Load()
{
    return LoadPage(gFacadeDir);
}

void formFacadeDir::ShowForm(
    const LonMarkObjectPtr &lmObj, bool bWrite, bool bRead, qint16 iFirstBlockItem)
{
    m_firstBlockItem = iFirstBlockItem;
    OpenPage(lmObj, bWrite, bRead, 1322);
}

void formFacadeDir::DefineItems()
{
    CpItems().Add(QStringLiteral("1"), 2, 1, 17, QString(), QStringLiteral("7FFF"),
        DisplayedCpItem::OwnerObject);
    CpItems().AttachNames(m_lmObj);
}

void formFacadeDir::DisplayValue(const QString &strValue, qint16 iItem, qint16)
{
    if (iItem != 1)
        return;
    if (const auto text = sensor::FacadeHexToText(strValue, gInvalidText))
        SetEditorText(*text);
}

QString formFacadeDir::GetDisplayedValueAsHex(qint16 iItem, qint16)
{
    if (iItem != 1)
        return {};
    return sensor::FacadeTextToHex(txtSteps->text(), gInvalidText);
}

bool formFacadeDir::WriteChanges()
{
    // One target at a time, the angle marked changed before each, so that every ticked target
    // gets the value shown; the result counts every target, not only the last.
    if (!m_write)
        return false;
    SetWriteEnabled(false);
    btnRead->setEnabled(false);
    btnReset->setEnabled(false);
    bool ok = true;
    int written = 0;
    try {
        const auto item = CpItems().Item(1);
        for (const LonMarkObjectPtr &target : TickedTargets()) {
            if (!target)
                continue;
            item->SetChanged(true);
            ok = CpItems().SendChangedCpItems(*this, m_lmObj, { target }, -1, true) && ok;
            ++written;
        }
        // Nothing written, or a target that did not take it: the change is still to be sent.
        ok = ok && written > 0;
        item->SetChanged(!ok);
    } catch (...) {
        ok = false;
    }
    SetWriteEnabled(!ok && m_write);
    btnRead->setEnabled(m_read);
    btnReset->setEnabled(m_write);
    return ok;
}
