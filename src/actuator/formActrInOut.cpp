/*
 * Operates one actuator channel directly: a setting trio edits the channel's setpoint network
 * variable, a label shows its feedback variable, and hold-to-run buttons move the blind down, up,
 * stop or to the channel's maximum or minimum angle. PrepareEntry derives the channel number from
 * the object index, and DefineItems uses it to pick the setpoint and feedback variables and loads
 * the operate CP items. A read clears the controls, reads CP and NV items, and fills the angle
 * pair that enables the two angle buttons. Sending marks NV item 1 changed and goes through the
 * page's write path, and the auto-poll box switches monitoring of the NV items.
 */
#include "actuator/formActrInOut.h"

#include "actuator/ActuatorItems.h"
#include "actuator/SettleLayouts.h"
#include "core/BaseRes.h"
#include "core/ShellServices.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/HexText.h"
#include "datapoints/NvPollStates.h"
#include "datapoints/SpinEdit.h"
#include "datapoints/ValueCodecs.h"
#include "lns/Lns.h"
#include "pages/SettingTrio.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace actuator {

namespace {

QPointer<formActrInOut> gActrInOut;

// Object names for the trio's three editors, in function, setting, rotation order.
const char *const kTrioNames[3] = { "SpinEditFunction", "SpinEditSetting", "SpinEditRotation" };

// Creates a named child widget; the "tag" property is set only for a nonzero tag, as decimal text,
// so 1403 becomes "1403".
template <class W> W *Named(QWidget *parent, const char *name, int tag = 0)
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    if (tag)
        w->setProperty("tag", QString::number(tag));
    return w;
}

} // namespace

formActrInOut::formActrInOut()
    : pages::PageSkeleton(QStringLiteral("formActrInOut"))
    , trio(new pages::SettingTrio(this, kTrioNames, 80))
    , SpinEditFunction(trio->Function)
    , SpinEditSetting(trio->Setting)
    , SpinEditRotation(trio->Rotation)
    , lblActrInOut0(Named<QLabel>(this, "lblActrInOut(0)"))
    , lblActrInOut1(Named<QLabel>(this, "lblActrInOut(1)"))
    , lblCtrlInOut(Named<QLabel>(this, "lblCtrlInOut"))
    , cmdDown(Named<QPushButton>(this, "cmdDown", 1403))
    , cmdUp(Named<QPushButton>(this, "cmdUp", 1404))
    , cmdStop(Named<QPushButton>(this, "cmdStop", 1405))
    , btnMinAngle(Named<QPushButton>(this, "btnMinAngle", 1406))
    , btnMaxAngle(Named<QPushButton>(this, "btnMaxAngle", 1407))
    , chkEnableSetOff(Named<QCheckBox>(this, "chkEnableSetOff", 1123))
    , chkAllAutoPoll(Named<QCheckBox>(this, "chkAllAutoPoll", 1124))
{
    // The percent unit goes beside the setting editor in row 2, the degree unit beside the
    // rotation editor in row 3.
    auto *unit0 = Named<QLabel>(this, "lblUnit(0)");
    auto *unit1 = Named<QLabel>(this, "lblUnit(1)");
    unit0->setText(QStringLiteral("%"));
    unit1->setText(QStringLiteral("\u00B0"));
    QGridLayout *body = Body();
    body->addWidget(lblActrInOut0, 0, 0, 1, 2);
    int row = 1;
    // Puts the three trio editors in rows 1 to 3 of column 0.
    for (datapoints::SpinEdit *edit : { SpinEditFunction, SpinEditSetting, SpinEditRotation }) {
        // Sized by the trio itself when the page loads.
        edit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        body->addWidget(edit, row++, 0);
    }
    body->addWidget(unit0, 2, 1);
    body->addWidget(unit1, 3, 1);
    body->addWidget(lblActrInOut1, 4, 0, 1, 2);
    body->addWidget(lblCtrlInOut, 5, 0, 1, 2);
    // Sized to a long sample feedback text so the label does not change width as values arrive.
    lblCtrlInOut->setMinimumWidth(
        lblCtrlInOut->fontMetrics().horizontalAdvance(QStringLiteral("SET_STATE 127.5 -655.36")));
    row = 0;
    // The five buttons fill column 3, rows 0 to 4; column 2 is kept two average characters wide as
    // a gap.
    for (QPushButton *b : { cmdUp, cmdDown, cmdStop, btnMaxAngle, btnMinAngle })
        body->addWidget(b, row++, 3);
    body->setColumnMinimumWidth(2, fontMetrics().averageCharWidth() * 2);
    body->addWidget(chkEnableSetOff, 6, 0, 1, 4);
    body->addWidget(chkAllAutoPoll, 7, 0, 1, 4);
    // Any edit in the trio marks NV item 1 changed, but only once at least two NV items are
    // defined, and refreshes the write button.
    connect(trio, &pages::SettingTrio::Edited, this, [this] {
        if (NvItems().Count() > 1) {
            NvItems().Item(1)->SetChanged(true);
            SetWriteEnabled(m_write);
        }
    });
    trio->SetEnterHandler([this] { ReturnPressed(); });
    // SendSetpoint is handed over as the action that sends the trio's value.
    m_holdToRun = new pages::HoldToRun(this, trio, chkEnableSetOff, [this] { SendSetpoint(); });
    m_holdToRun->Bind(cmdDown, 2, true, 1126);
    m_holdToRun->Bind(cmdUp, 3, true, 1128);
    m_holdToRun->Bind(cmdStop, 4, false, 1127);
    // Builds a getter for the maximum (first) or minimum (second) angle; with angles 80 and -10 it
    // returns "80" or "-10", and an empty string while no angles have been read.
    const auto angle = [this](bool max) {
        return [this, max] {
            return m_angles ? QString::number(max ? m_angles->first : m_angles->second) : QString();
        };
    };
    m_holdToRun->Bind(btnMaxAngle, 5, true, 1129, angle(true));
    m_holdToRun->Bind(btnMinAngle, 5, true, 1125, angle(false));
    connect(chkAllAutoPoll, &QCheckBox::clicked, this, [this] { chkAllAutoPoll_Click(); });
}

formActrInOut *formActrInOut::Load()
{
    return LoadPage(gActrInOut);
}

void formActrInOut::Form_Load()
{
    pages::PageSkeleton::Form_Load();
    lblCtrlInOut->setText(core::gInvalidText());
    chkAllAutoPoll->setToolTip(core::GetResString(1227));
    trio->SetUp();
    for (datapoints::SpinEdit *edit : { SpinEditFunction, SpinEditSetting, SpinEditRotation })
        edit->setFixedSize(edit->size()); // as the trio sized it
}

void formActrInOut::ShowActrInOut(
    const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead)
{
    OpenPage(lmObj, bWrite, bRead, 973);
}

void formActrInOut::PrepareEntry()
{
    // For an object two positions after FirstActuator the channel is 2.
    m_channel = qint16(m_lmObj->Index() - datapoints::DeviceLayout::FirstActuator);
}

void formActrInOut::FinishEntry()
{
    chkAllAutoPoll->setEnabled(m_read);
    EnableOperation();
}

void formActrInOut::SettleEntry()
{
    pages::PageSkeleton::SettleEntry();
    SettleLayouts(); // the sizes set while it opened, before the user sees it
}

void formActrInOut::DefineItems()
{
    // CP and NV items are rebuilt from scratch on each call, so repeated definitions do not add
    // duplicates.
    CpItems().RemoveAll();
    for (const actuator::CpItemDef &def : actuator::kOperateItems)
        CpItems().Add(QLatin1String(def.key), def.byteLength, def.dimension, def.typeIndex,
            QString(), QLatin1String(def.defaultRaw), datapoints::DisplayedCpItem::OwnerObject);
    CpItems().AttachNames(m_lmObj);
    NvItems().RemoveAll();
    NvItems().SetLonmarkObject(m_lmObj);
    // For channel 2 this gives setpoint variable 42 and feedback variable 48.
    const qint16 setpoint = qint16(40 + m_channel);
    const qint16 feedback = qint16(46 + m_channel);
    NvItems().Add(QStringLiteral("1"), setpoint, 4, QStringLiteral("RAW_HEX"), QString(),
        SpinEditFunction, false);
    NvItems().Add(QStringLiteral("2"), feedback, 4, QStringLiteral("RAW_HEX"), QString(),
        lblCtrlInOut, false);
    lblActrInOut0->setText(datapoints::GetNvName(setpoint, false));
    lblActrInOut1->setText(datapoints::GetNvName(feedback, false));
    // Automatic updates are blocked for both variables in their shared poll states.
    for (const auto &item : NvItems())
        datapoints::NvPollStates::Item(item->NvIndex()).UpdatesBlocked = true;
}

void formActrInOut::EnableOperation()
{
    SetWriteEnabled(m_write && HasChangedItems());
    btnReset->setEnabled(m_write);
    for (QPushButton *b : { cmdDown, cmdUp, cmdStop })
        b->setEnabled(m_write);
    // Only the channel's own angle block gives the angles to turn to.
    btnMinAngle->setEnabled(m_write && m_angles.has_value());
    btnMaxAngle->setEnabled(m_write && m_angles.has_value());
}

void formActrInOut::btnRead_Click()
{
    {
        // Blocks the trio's signals so clearing the editors does not emit Edited and mark the
        // setpoint as changed.
        const QSignalBlocker block(trio);
        for (datapoints::SpinEdit *edit : { SpinEditFunction, SpinEditSetting, SpinEditRotation })
            edit->SetText(QString());
    }
    lblCtrlInOut->setText(QStringLiteral(" "));
    // Dropping the angles disables the angle buttons until the new read delivers them again.
    m_angles.reset();
    // The collections report read errors themselves; the guard what fails around them.
    Guard("read", [&] {
        if (CpItems().Count() > 0)
            CpItems().ReadCpItems(*this, m_lmObj);
        if (NvItems().Count() > 0)
            NvItems().ReadNvItems(*this, -1);
    });
    btnRead->setEnabled(m_read);
    EnableOperation();
}

void formActrInOut::SendSetpoint()
{
    // Marked changed so the write path sends the setpoint even if the trio was not edited.
    if (NvItems().Count() > 1)
        NvItems().Item(1)->SetChanged(true);
    btnWrite_Click();
}

void formActrInOut::chkAllAutoPoll_Click()
{
    // Monitoring changes what may be operated, so the buttons are re-enabled afterwards.
    MonitorNvItems(chkAllAutoPoll->isChecked());
    EnableOperation();
}

void formActrInOut::OnNvUpdateOccurs(
    qint32 lMonitorTag, const QVariant &varValue, lns::UpdateInfo *oUpdateInfo)
{
    ShowMonitoredUpdate(lMonitorTag, varValue, oUpdateInfo);
}

void formActrInOut::DisplayValue(const QString &strValue, qint16 iItem, qint16)
{
    // A value that does not decode leaves the controls as they were.
    Guard("showing the actuator's values", [&] {
        if (iItem == 1) {
            trio->Show(datapoints::TabListToHex(strValue), false);
        } else if (iItem == 2) {
            // Feedback text already beginning with "SET_" is shown as it is; anything else is
            // turned from a tab list into hex and decoded as a setting.
            NvItems().Item(2)->DisplayValue(strValue.startsWith(QLatin1String("SET_"))
                    ? strValue
                    : datapoints::MapHexToSNVTsetting(datapoints::TabListToHex(strValue)));
        } else if (iItem == 3) {
            // The first two bytes are read as signed: byte 0 is the maximum and byte 1 the minimum
            // angle, so 0x50 and 0xF6 give 80 and -10; a shorter block leaves the angles unset.
            const QByteArray block = datapoints::HexToByteArray(strValue);
            if (block.size() >= 2)
                m_angles = std::make_pair(qint16(qint8(block[0])), qint16(qint8(block[1])));
        }
    });
}

QString formActrInOut::GetDisplayedValueAsHex(qint16 iItem, qint16)
{
    // Only the setpoint, item 1, is ever written from the page; every other item gives an empty
    // string.
    return iItem == 1 ? trio->Hex() : QString();
}

} // namespace actuator
