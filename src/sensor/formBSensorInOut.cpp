/*
 * Shows the output network variable of one sensor block, read on request or monitored while the
 * check box is on. ShowSensorInOut opens the page through PageSkeleton, whose hooks PrepareEntry,
 * DefineItems and FinishEntry are overridden here to pick the variable at object index + 3,
 * register it as item 1 and enable the check box when reading is allowed. Values arrive in
 * DisplayValue, from a read or through OnNvUpdateOccurs, and are colored by whether they form a
 * valid setting.
 */
#include "sensor/formBSensorInOut.h"

#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "core/ShellServices.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/HexText.h"
#include "datapoints/NvPollStates.h"
#include "datapoints/ValueCodecs.h"
#include "lns/Lns.h"
#include "sensor/SensorCodecs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace sensor {

namespace {

// Holds the one page instance; QPointer drops to null if the page is deleted.
QPointer<formBSensorInOut> gSensorInOut;

void SetBackColor(QLabel *label, const QColor &color)
{
    // The Window color shows only because the value label fills its background.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, color);
    label->setPalette(palette);
}

} // namespace

formBSensorInOut::formBSensorInOut()
    : pages::PageSkeleton(QStringLiteral("formBSensorInOut"))
    , lblSensorOut(new QLabel(this))
    , lblSensorOutValue(new QLabel(this))
    , chkAutoPoll(new QCheckBox(this))
{
    lblSensorOut->setObjectName(QStringLiteral("lblSensorOut"));
    lblSensorOutValue->setObjectName(QStringLiteral("lblSensorOutValue"));
    lblSensorOutValue->setAutoFillBackground(true);
    SetBackColor(lblSensorOutValue, QColor(192, 192, 192));
    chkAutoPoll->setObjectName(QStringLiteral("chkAutoPoll"));
    chkAutoPoll->setProperty("tag", QStringLiteral("1147"));
    QGridLayout *group = AddGroup(0, 0);
    group->addWidget(lblSensorOut, 0, 0);
    group->addWidget(lblSensorOutValue, 0, 1);
    group->addWidget(chkAutoPoll, 1, 0, 1, 2);
    // Room for a value of the sensor's widest kind beside its caption.
    lblSensorOutValue->setMinimumWidth(
        lblSensorOutValue->fontMetrics().horizontalAdvance(QStringLiteral("000000000000000000")));
    // toggled also fires when the box is checked from code, not only on a click.
    connect(chkAutoPoll, &QCheckBox::toggled, this, [this] { chkAutoPoll_Click(); });
}

formBSensorInOut *formBSensorInOut::Load()
{
    return LoadPage(gSensorInOut);
}

void formBSensorInOut::Form_Load()
{
    pages::PageSkeleton::Form_Load();
    lblSensorOutValue->setText(core::gInvalidText());
    chkAutoPoll->setToolTip(core::GetResString(1227));
}

void formBSensorInOut::ShowSensorInOut(
    const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead)
{
    m_busy = true;
    OpenPage(lmObj, bWrite, bRead, 973);
}

void formBSensorInOut::PrepareEntry()
{
    const qint32 idx = m_lmObj->Index();
    // Example: object index 1 gives sensor 0 and variable 4.
    m_sensor = qint16(idx - 1);
    // Updates show only while the user asks for them.
    datapoints::NvPollStates::Item(idx + 3).UpdatesBlocked = true;
    lblSensorOut->setText(datapoints::GetNvName(qint16(idx + 3), false));
    // Stays off until FinishEntry enables it for a readable page.
    chkAutoPoll->setEnabled(false);
}

void formBSensorInOut::FinishEntry()
{
    chkAutoPoll->setEnabled(m_read);
}

void formBSensorInOut::DefineItems()
{
    NvItems().SetLonmarkObject(m_lmObj);
    // The variable's value is handled as raw hex and shown in lblSensorOutValue.
    NvItems().Add(QStringLiteral("1"), qint16(m_lmObj->Index() + 3), 4, QStringLiteral("RAW_HEX"),
        QString(), lblSensorOutValue, false);
}

void formBSensorInOut::btnRead_Click()
{
    // The override returns true, so nothing stops the read.
    CustomQueryUnload(3);
    lblSensorOutValue->setText(QStringLiteral(" "));
    // The collection reports read errors itself.
    Guard("read", [&] { NvItems().ReadNvItems(*this, -1); });
    SetWriteEnabled(false);
    btnRead->setEnabled(m_read);
    btnReset->setEnabled(m_write);
}

void formBSensorInOut::chkAutoPoll_Click()
{
    // No item exists before DefineItems has run.
    if (NvItems().Count() == 0)
        return;
    core::CMouser mouser;
    mouser.SetBusy(this);
    const bool on = chkAutoPoll->isChecked();
    NvItems().Item(1)->EnablePoll(on, QString());
    if (!on)
        DisplayStatusText(core::GetResString(903));
}

void formBSensorInOut::OnNvUpdateOccurs(
    qint32 lMonitorTag, const QVariant &varValue, lns::UpdateInfo *oUpdateInfo)
{
    Guard("monitored update", [&] {
        // Updates of any other variable are ignored.
        if (NvItems().Count() > 0 && lMonitorTag == NvItems().Item(1)->NvIndex())
            NvItems().ProcessNvUpdateEvent(1, *this, oUpdateInfo, varValue);
    });
}

void formBSensorInOut::DisplayValue(const QString &strValue, qint16 iItem, qint16)
{
    if (iItem != 1)
        return;
    Guard("showing the sensor output", [&] {
        const QString hex = datapoints::TabListToHex(strValue);
        // Grey for a valid setting, light red otherwise; the value is shown in both cases.
        SetBackColor(lblSensorOutValue,
            sensor::IsValidSettingHex(hex) ? QColor(192, 192, 192) : QColor(255, 128, 128));
        NvItems().Item(1)->DisplayValue(datapoints::MapHexToSNVTsetting(hex));
    });
}

QString formBSensorInOut::GetDisplayedValueAsHex(qint16 iItem, qint16)
{
    if (iItem != 1)
        return {};
    // Text the mapping refuses gives an empty hex string.
    return datapoints::MapSNVTsettingToHex(lblSensorOutValue->text()).value_or(QString());
}

} // namespace sensor
