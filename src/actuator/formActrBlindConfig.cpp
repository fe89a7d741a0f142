/*
 * Builds the blind-parameter page of an actuator channel as one shared page instance: seven spin
 * editors in three groups, a comment label beside the no-turn editor, and a small button that
 * starts the turn-pulse assistant for this channel. Items 1 to 5 map one-to-one onto editors,
 * while item 6 is split into a length and an angle editor on display and joined back from their
 * hex on write. The assistant button is enabled only when the assistant is allowed and its tool
 * page is registered, and after the assistant returns the page reads the channel again.
 */
#include "actuator/formActrBlindConfig.h"

#include "actuator/SettleLayouts.h"
#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "datapoints/SpinEdit.h"
#include "shell/PageDispatch.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace actuator {

namespace {

// The single page instance; QPointer clears itself when the page is destroyed.
QPointer<formActrBlindConfig> gInstance;

// MaxDown to NoTurn equal items 1 to 5, so DisplayValue and GetDisplayedValueAsHex pass the item
// number straight on as the editor tag; DeltaLength and DeltaAngle both belong to item 6.
enum Tag { MaxDown = 1, MaxUp, PrefAngle, TurnPulse, NoTurn, DeltaLength, DeltaAngle };

} // namespace

formActrBlindConfig::formActrBlindConfig()
    : ActuatorPage(QStringLiteral("formActrBlindConfig"))
    , SpinEditMaxDown(AddSpinEdit("SpinEditMaxDown", ActuatorField::Angle, 1))
    , SpinEditMaxUp(AddSpinEdit("SpinEditMaxUp", ActuatorField::Angle, 2))
    , SpinEditPrefAngle(AddSpinEdit("SpinEditPrefAngle", ActuatorField::Angle, 3))
    , SpinEditTurnPulse(AddSpinEdit("SpinEditTurnPulse", ActuatorField::Pulses, 4))
    , SpinEditNoTurn(AddSpinEdit("SpinEditNoTurn", ActuatorField::Pulses, 5))
    , SpinEditSndOnDeltaLength(
          AddSpinEdit("SpinEditSndOnDeltaLength", ActuatorField::DeltaLength, 6))
    , SpinEditSndOnDeltaAngle(AddSpinEdit("SpinEditSndOnDeltaAngle", ActuatorField::DeltaAngle, 6))
    , cmdTurnAssi(new QPushButton(QStringLiteral("..."), this))
    , txtNoTurnComment(new QLabel(this))
{
    cmdTurnAssi->setObjectName(QStringLiteral("cmdTurnAssi"));
    // Stays disabled until Form_Load checks whether the assistant can be started.
    cmdTurnAssi->setEnabled(false);
    // A small square beside the turn pulses, as wide as its caption and the style's margins need.
    const int side = cmdTurnAssi->sizeHint().height();
    // Both sides of the button count, so with a button margin of 6 and a frame width of 2 this
    // gives 16 pixels.
    const int margins = 2
        * (style()->pixelMetric(QStyle::PM_ButtonMargin)
            + style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    // With a height of 23, a caption 12 pixels wide and 16 pixels of margins, the button becomes
    // 28 by 23.
    cmdTurnAssi->setFixedSize(
        qMax(side, cmdTurnAssi->fontMetrics().horizontalAdvance(cmdTurnAssi->text()) + margins),
        side);
    txtNoTurnComment->setObjectName(QStringLiteral("txtNoTurnComment"));
    txtNoTurnComment->setProperty("tag", QStringLiteral("Visible"));
    txtNoTurnComment->setWordWrap(true);
    QGridLayout *angles = AddGroup(0, 0);
    angles->addWidget(SpinEditMaxDown, 0, 0);
    angles->addWidget(SpinEditMaxUp, 1, 0);
    angles->addWidget(SpinEditPrefAngle, 2, 0);
    QGridLayout *pulses = AddGroup(1, 0);
    pulses->addWidget(SpinEditTurnPulse, 0, 0);
    pulses->addWidget(cmdTurnAssi, 0, 1);
    // The comment stands where the no-turn editor's own (empty) caption would be.
    pulses->addWidget(SpinEditNoTurn, 1, 0);
    pulses->addWidget(txtNoTurnComment, 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Only the empty third column stretches, so the assistant button stays right next to the
    // turn-pulse editor.
    pulses->setColumnStretch(2, 1);
    QGridLayout *delta = AddGroup(2, 0);
    delta->addWidget(SpinEditSndOnDeltaLength, 0, 0);
    delta->addWidget(SpinEditSndOnDeltaAngle, 1, 0);
    // In the angle and delta groups the empty second column takes up any extra width instead of
    // the editors.
    for (QGridLayout *group : { angles, delta })
        group->setColumnStretch(1, 1);
    QWidget *order[] = { btnWrite, btnRead, btnReset, SpinEditMaxDown, SpinEditMaxUp,
        SpinEditPrefAngle, SpinEditTurnPulse, cmdTurnAssi, SpinEditNoTurn, SpinEditSndOnDeltaLength,
        SpinEditSndOnDeltaAngle };
    // Starts at 1 so each widget is chained after its predecessor: eleven widgets make ten links.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    connect(cmdTurnAssi, &QPushButton::clicked, this, [this] { cmdTurnAssi_Click(); });
}

formActrBlindConfig *formActrBlindConfig::Load()
{
    return LoadPage(gInstance);
}

void formActrBlindConfig::Form_Load()
{
    pages::PageSkeleton::Form_Load();
    cmdTurnAssi->setToolTip(core::GetResString(454));
    // Until the assistant is part of the plug-in, the button has nothing to start.
    cmdTurnAssi->setEnabled(
        core::gAllowTurnAssistant() && shell::IsPageRegistered(shell::kTurnPulseTool));
}

void formActrBlindConfig::ShowForm(
    const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead)
{
    OpenPage(lmObj, bWrite, bRead, 989);
    SettleLayouts(); // the sizes set while it opened, before the user sees it
}

void formActrBlindConfig::DefineItems()
{
    AddItems(kBlindParameterItems);
    SetUpEditor(MaxDown, core::GetResString(456), 1000, true);
    SetUpEditor(MaxUp, core::GetResString(457), 1000, true);
    SetUpEditor(PrefAngle, core::GetResString(467), 1000, true);
    SetUpEditor(TurnPulse, core::GetResString(468), 700, false);
    SetUpEditor(NoTurn, QString(), 1000, false);
    txtNoTurnComment->setText(core::GetResString(469));
    SetUpEditor(DeltaLength, core::GetResString(470), 1000, true);
    SetUpEditor(DeltaAngle, core::GetResString(471), 1000, true);
    // As wide as the captions, as high as its wrapped lines need.
    txtNoTurnComment->setFixedWidth(EditorLabelWidth());
    // The width is fixed first because the height needed for the wrapped lines depends on it.
    txtNoTurnComment->setMinimumHeight(txtNoTurnComment->heightForWidth(EditorLabelWidth()));
}

void formActrBlindConfig::DisplayValue(const QString &strValue, qint16 iItem, qint16)
{
    // Items other than 1 to 6 are ignored.
    if (iItem >= 1 && iItem <= 5) {
        ShowInEditor(iItem, strValue);
    } else if (iItem == 6) {
        // If the value cannot be split, both delta editors keep what they showed before.
        if (const auto halves = SplitSendOnDelta(strValue)) {
            ShowInEditor(DeltaLength, halves->first);
            ShowInEditor(DeltaAngle, halves->second);
        }
    }
}

QString formActrBlindConfig::GetDisplayedValueAsHex(qint16 iItem, qint16)
{
    if (iItem >= 1 && iItem <= 5)
        return EditorHex(iItem).value_or(QString());
    if (iItem == 6) {
        const auto length = EditorHex(DeltaLength);
        const auto angle = EditorHex(DeltaAngle);
        // Both halves must give hex, else nothing is returned; for example "0A" and "05" give
        // "0A05".
        return length && angle ? *length + *angle : QString();
    }
    return {};
}

void formActrBlindConfig::cmdTurnAssi_Click()
{
    shell::PageArgs args;
    args.obj = m_lmObj;
    args.Number = 0; // this channel only
    // The assistant's window runs the event loop: a press on the tree as it closes may take
    // the page away meanwhile.
    const QPointer<formActrBlindConfig> self(this);
    // Stops if the tool could not be called or the page was destroyed while the assistant ran.
    if (!shell::CallPageEntry(shell::kTurnPulseTool, args) || !self)
        return;
    // The assistant may have written new turn pulses.
    btnRead_Click();
}

} // namespace actuator
