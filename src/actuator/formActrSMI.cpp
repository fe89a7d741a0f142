#include "actuator/formActrSMI.h"

#include "actuator/SettleLayouts.h"
#include "core/BaseRes.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/SpinEdit.h"
#include "lns/Lns.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace actuator {

namespace {

QPointer<formActrSMI> gInstance;

QLabel *Caption(QWidget *parent, const char *name, int tag)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setProperty("tag", QString::number(tag));
    return label;
}

QLineEdit *Box(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true); // shown only; the page never reads it back
    return box;
}

} // namespace

formActrSMI::formActrSMI()
    : ActuatorPage(QStringLiteral("formActrSMI"))
    , lblReadAdr(Caption(this, "lblReadAdr", 473))
    , txtReadAdr(Box(this, "txtReadAdr"))
    , lblReadChannel(Caption(this, "lblReadChannel", 474))
    , txtReadChannel(Box(this, "txtReadChannel"))
    , lblWriteAdr(Caption(this, "lblWriteAdr", 475))
    , txtWriteAdr(Box(this, "txtWriteAdr"))
    , lblWriteChannel(Caption(this, "lblWriteChannel", 476))
    , txtWriteChannel(Box(this, "txtWriteChannel"))
    , SpinEditReadTime(
          AddSpinEdit("SpinEditReadTime", ActuatorField::Time, 3, core::GetResString(85)))
{
    QGridLayout *group = AddGroup(0, 0);
    const std::pair<QLabel *, QLineEdit *> rows[]
        = { { lblReadAdr, txtReadAdr }, { lblReadChannel, txtReadChannel },
              { lblWriteAdr, txtWriteAdr }, { lblWriteChannel, txtWriteChannel } };
    int row = 0;
    for (const auto &[caption, box] : rows) {
        group->addWidget(caption, row, 0);
        group->addWidget(box, row++, 1, Qt::AlignLeft);
        // The longest the boxes show: every slot of a motor mask.
        FitTextBox(box, QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12"));
    }
    group->addWidget(SpinEditReadTime, row, 0, 1, 2);
}

formActrSMI *formActrSMI::Load()
{
    return LoadPage(gInstance);
}

void formActrSMI::ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead)
{
    OpenPage(lmObj, bWrite, bRead, 439);
    SettleLayouts(); // the sizes set while it opened, before the user sees it
}

void formActrSMI::DefineItems()
{
    AddItems(kSmiSettingsItems);
    SetUpEditor(1, core::GetResString(472), 1000, false);
}

void formActrSMI::btnRead_Click()
{
    // Each item is read from the object that carries it: the line map from the device's shared
    // block, the rest from the channel. An item whose name the object read does not carry would
    // end the read before the others.
    SetWriteEnabled(false);
    btnRead->setEnabled(false);
    btnReset->setEnabled(false);
    // The collection reports read errors itself; the buttons come back below.
    Guard("read", [&] {
        const datapoints::LonMarkObjectPtr block
            = lns::DeviceOfObject(m_lmObj)->Interface()->lonmarkObjects()->Item(
                datapoints::DeviceLayout::SharedInputs + 1);
        QStringList names;
        for (qint32 i = 1; i <= CpItems().Count(); ++i)
            names << CpItems().Item(i)->Name();
        for (const auto &[object, carrier] :
            { std::pair(m_lmObj, CpItemDef::Channel), std::pair(block, CpItemDef::SharedBlock) }) {
            for (qint32 i = 1; i <= CpItems().Count(); ++i)
                CpItems().Item(i)->SetName(
                    kSmiSettingsItems[i - 1].carrier == carrier ? names[i - 1] : QString());
            const bool read = CpItems().ReadCpItems(*this, object);
            for (qint32 i = 1; i <= CpItems().Count(); ++i)
                CpItems().Item(i)->SetName(names[i - 1]);
            if (!read)
                break;
        }
    });
    SetWriteEnabled(false);
    btnRead->setEnabled(m_read);
    btnReset->setEnabled(m_write);
}

void formActrSMI::DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement)
{
    switch (iItem) {
    case 1:
        if (iElement == ActuatorChannel(qint16(m_lmObj->Index())))
            if (const auto lines = LineMapTexts(strValue)) {
                txtReadChannel->setText(lines->first);
                txtWriteChannel->setText(lines->second);
            }
        break;
    case 2:
        if (const auto text = ReferenceMotorText(strValue))
            txtReadAdr->setText(*text);
        break;
    case 3:
        ShowInEditor(1, strValue);
        break;
    case 4:
        if (const auto text = MotorMaskSlots(strValue))
            txtWriteAdr->setText(*text);
        break;
    default:
        break;
    }
}

QString formActrSMI::GetDisplayedValueAsHex(qint16 iItem, qint16)
{
    // Only the read time is edited here; the other items are never written from this page.
    return iItem == 3 ? EditorHex(1).value_or(QString()) : QString();
}

} // namespace actuator
