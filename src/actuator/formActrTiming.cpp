/*
 * Builds the timing page of an actuator channel and ties its controls to the channel's items.
 * Editor tags 1 to 4 carry items 1, 2, 3 and 5, and item 4, the American drive mode, is shown by a
 * check box. Values read from the device arrive through DisplayValue and leave through
 * GetDisplayedValueAsHex, and both look items up in the same tag table. Ticking the American mode
 * hides the break and short pulse editors and marks item 4 changed; the factory preset button
 * fills every control at once.
 */
#include "actuator/formActrTiming.h"

#include "actuator/SettleLayouts.h"
#include "core/BaseRes.h"
#include "datapoints/SpinEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>

namespace actuator {

namespace {

// Handed to LoadPage by Load; QPointer turns null once the page is destroyed.
QPointer<formActrTiming> gInstance;

// Item of each editor tag.
constexpr qint16 kEditorItems[] = { 1, 2, 3, 5 };

} // namespace

formActrTiming::formActrTiming()
    : ActuatorPage(QStringLiteral("formActrTiming"))
    , SpinEditTimingDelay(AddSpinEdit("SpinEditTimingDelay", ActuatorField::Time, 1))
    , SpinEditTimingHold(AddSpinEdit("SpinEditTimingHold", ActuatorField::Time, 2))
    , SpinEditTimingBreak(AddSpinEdit("SpinEditTimingBreak", ActuatorField::Time, 3))
    , SpinEditShortPulse(AddSpinEdit("SpinEditShortPulse", ActuatorField::ShortPulses, 5))
    , chkAmerican(new QCheckBox(this))
    , btnFactoryPresets(new QPushButton(this))
{
    chkAmerican->setObjectName(QStringLiteral("chkAmerican"));
    chkAmerican->setProperty("tag", QStringLiteral("509"));
    btnFactoryPresets->setObjectName(QStringLiteral("btnFactoryPresets"));
    btnFactoryPresets->setProperty("tag", QStringLiteral("1131"));
    QGridLayout *group = AddGroup(0, 0);
    int row = 0;
    for (QWidget *w : std::initializer_list<QWidget *> { SpinEditTimingDelay, SpinEditTimingHold,
             SpinEditTimingBreak, SpinEditShortPulse, chkAmerican })
        group->addWidget(w, row++, 0);
    group->addWidget(btnFactoryPresets, row, 0, Qt::AlignLeft);
    // Keyboard order runs through the Write, Read and Reset buttons, then down the editors as laid
    // out, then the check box and the preset button.
    setTabOrder(btnWrite, btnRead);
    setTabOrder(btnRead, btnReset);
    setTabOrder(btnReset, SpinEditTimingDelay);
    setTabOrder(SpinEditTimingDelay, SpinEditTimingHold);
    setTabOrder(SpinEditTimingHold, SpinEditTimingBreak);
    setTabOrder(SpinEditTimingBreak, SpinEditShortPulse);
    setTabOrder(SpinEditShortPulse, chkAmerican);
    setTabOrder(chkAmerican, btnFactoryPresets);
    // A toggle made from code, as in DisplayValue or the presets, also runs the handler, since
    // toggled fires on any change of state.
    connect(chkAmerican, &QCheckBox::toggled, this, [this] { chkAmerican_Click(); });
    connect(btnFactoryPresets, &QPushButton::clicked, this, [this] { btnFactoryPresets_Click(); });
}

formActrTiming *formActrTiming::Load()
{
    return LoadPage(gInstance);
}

void formActrTiming::ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead)
{
    OpenPage(lmObj, bWrite, bRead, 991);
    SettleLayouts(); // the sizes set while it opened, before the user sees it
}

void formActrTiming::DefineItems()
{
    AddItems(kTimingItems);
    // The editor tags here are indexes into kEditorItems, so editor 4 shows item 5.
    SetUpEditor(1, "t1: " + core::GetResString(477), 1000, false);
    SetUpEditor(2, "t2: " + core::GetResString(478), 1000, false);
    SetUpEditor(3, "t Pause: " + core::GetResString(479), 1000, false);
    SetUpEditor(4, "Impuls: " + core::GetResString(480), 1000, false);
}

void formActrTiming::DisplayValue(const QString &strValue, qint16 iItem, qint16)
{
    // Item 4 has no editor; the check box shows it, and its toggled signal then sets the editors'
    // visibility to match.
    if (iItem == 4) {
        Filling([&] { chkAmerican->setChecked(AmericanModeFromHex(strValue)); });
        return;
    }
    // For example, item 5 is found at tag 4 and goes to editor 4; an item in no slot, such as 6,
    // is ignored.
    for (int tag = 1; tag <= 4; ++tag)
        if (kEditorItems[tag - 1] == iItem)
            ShowInEditor(tag, strValue);
}

QString formActrTiming::GetDisplayedValueAsHex(qint16 iItem, qint16)
{
    if (iItem == 4)
        return AmericanModeToHex(chkAmerican->isChecked());
    // The same table in reverse; an item that is neither 4 nor in the table gives an empty string.
    for (int tag = 1; tag <= 4; ++tag)
        if (kEditorItems[tag - 1] == iItem)
            return EditorHex(tag).value_or(QString());
    return {};
}

void formActrTiming::chkAmerican_Click()
{
    // Break time and short pulses play no part in the American drive mode.
    const bool american = chkAmerican->isChecked();
    // Hidden editors keep their values, and GetDisplayedValueAsHex still returns them.
    SpinEditShortPulse->setVisible(!american);
    SpinEditTimingBreak->setVisible(!american);
    if (!m_busy)
        MarkChanged(4);
}

void formActrTiming::btnFactoryPresets_Click()
{
    SpinEditTimingDelay->SetText(StepToText(ActuatorField::Time, TimingPresets::kDelay, {}));
    SpinEditTimingHold->SetText(StepToText(ActuatorField::Time, TimingPresets::kHold, {}));
    SpinEditTimingBreak->SetText(StepToText(ActuatorField::Time, TimingPresets::kBreak, {}));
    SpinEditShortPulse->SetText(
        StepToText(ActuatorField::ShortPulses, TimingPresets::kShortPulses, {}));
    // If this changes the box's state, toggled runs chkAmerican_Click, which marks item 4 unless
    // m_busy is set; an unchanged box marks nothing.
    chkAmerican->setChecked(TimingPresets::kAmerican);
    // The presets always reach the device, also when the page showed them already.
    MarkChanged(1);
}

} // namespace actuator
