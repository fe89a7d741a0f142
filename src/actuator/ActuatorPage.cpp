/*
 * Binds spin editors to CP items for the actuator pages. A page calls AddSpinEdit, AddItems and
 * SetUpEditor, then shows device values through ShowInEditor and writes through EditorHex. Each
 * editor's tag property holds its 1-based position in m_editors, and the spin edit's converter
 * callbacks resolve it through Find. Filling sets m_busy, so that programmatic updates mark
 * nothing changed. Every edit recomputes whether Write is allowed, and any refused entry blocks
 * it.
 */
#include "actuator/ActuatorPage.h"

#include "core/BaseRes.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/SpinEdit.h"
#include "lns/Lns.h"
#include "platform/Geometry.h"

#include <QLabel>
#include <QPushButton>

namespace actuator {

namespace {

// A step the editor never takes: the converter's answer for a refused text.
qint32 RefusedStep(ActuatorField field)
{
    // Each value lies outside both the field's range and its invalid step. For example, the angle
    // uses 18002 and the deltas use -2, past the invalid -1. StepToText of such a step therefore
    // gives "".
    switch (field) {
    case ActuatorField::Angle:
        return 18002;
    case ActuatorField::Pulses:
        return -1;
    case ActuatorField::DeltaLength:
    case ActuatorField::DeltaAngle:
        return -2;
    default:
        return 256;
    }
}

// The editor's range; a time's invalid step lies inside it, the others' beside it.
void SetRange(datapoints::SpinEdit *control, ActuatorField field)
{
    const FieldRange range = actuator::RangeOf(field);
    if (field == ActuatorField::Time) {
        // The spin range runs 0 to 255, so the invalid step is its top end rather than a
        // separately set invalid value.
        control->SetSpinRange(range.low, *range.invalidStep);
        return;
    }
    control->SetSpinRange(range.low, range.high);
    if (range.invalidStep)
        control->SetInvalid(*range.invalidStep);
}

} // namespace

ActuatorPage::ActuatorPage(const QString &name)
    : pages::PageSkeleton(name)
{
    Body();
}

datapoints::SpinEdit *ActuatorPage::AddSpinEdit(
    const char *name, ActuatorField field, qint16 item, const QString &invalidText)
{
    // The page is the parent, so Qt deletes the editor with it.
    auto *control = new datapoints::SpinEdit(this);
    control->setObjectName(QLatin1String(name));
    // Its size comes from its caption and box (SetUpEditor), not from the grid.
    control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_editors.push_back({ control, field, item, invalidText, ShownValue(field) });
    control->setProperty("tag", QString::number(m_editors.size()));
    // A spin change marks the item changed. A typed text change only recomputes Write, since the
    // text may still be refused.
    connect(control, &datapoints::SpinEdit::SpinChanged, this, [this, item] {
        if (!m_busy)
            MarkChanged(item);
    });
    connect(control, &datapoints::SpinEdit::TextChanged, this, [this] {
        if (!m_busy)
            UpdateWriteState();
    });
    return control;
}

datapoints::SpinEdit *ActuatorPage::Editor(int tag) const
{
    const Bound *b = Find(tag);
    return b ? b->control : nullptr;
}

const ActuatorPage::Bound *ActuatorPage::Find(int tag) const
{
    // Tag 1 is index 0. Tag 0, a negative tag or one past the count gives null.
    return tag >= 1 && size_t(tag) <= m_editors.size() ? &m_editors[size_t(tag - 1)] : nullptr;
}

QString ActuatorPage::InvalidText(const Bound &b) const
{
    return b.invalidText.isEmpty() ? core::gInvalidText() : b.invalidText;
}

void ActuatorPage::AddItems(std::span<const CpItemDef> items)
{
    // The kept values are reset because a hex read for the previous items must not be written back
    // for the new ones.
    CpItems().RemoveAll();
    for (Bound &b : m_editors)
        b.shown = ShownValue(b.field);
    for (const CpItemDef &def : items)
        CpItems().Add(QLatin1String(def.key), def.byteLength, def.dimension, def.typeIndex,
            QString(), QLatin1String(def.defaultRaw), datapoints::DisplayedCpItem::OwnerObject);
    // Items carried by the device's shared block take their names there first.
    if (std::any_of(items.begin(), items.end(),
            [](const CpItemDef &def) { return def.carrier == CpItemDef::SharedBlock; }))
        CpItems().AttachNames(lns::DeviceOfObject(m_lmObj)->Interface()->lonmarkObjects()->Item(
            datapoints::DeviceLayout::SharedInputs + 1));
    CpItems().AttachNames(m_lmObj);
}

void ActuatorPage::SetUpEditor(int tag, const QString &label, qint16 editWidth, bool hasInvalid)
{
    const Bound *b = Find(tag);
    if (!b)
        return;
    // Inside Filling, so setting the range and the text "0" marks nothing changed.
    Filling([&] {
        SetRange(b->control, b->field);
        b->control->SetEditWidth(editWidth);
        b->control->SetMaxTextLen(10);
        b->control->SetLabel(label);
        b->control->SetText(QStringLiteral("0"));
        b->control->SetClientReference(this);
        b->control->HasInvalid(hasInvalid);
    });
    auto *bound = const_cast<Bound *>(b);
    bound->label = label;
    bound->setUp = true;
    // The labels are refitted after every set-up, so each new label can widen the common column.
    FitEditorLabels();
}

void ActuatorPage::FitEditorLabels()
{
    int width = 0;
    for (const Bound &b : m_editors)
        if (b.setUp)
            width = qMax(
                width, b.control->fontMetrics().horizontalAdvance(QString(b.label).remove(u'&')));
    // A gap before the text box.
    m_labelWidth = width + fontMetrics().averageCharWidth();
    for (const Bound &b : m_editors) {
        if (!b.setUp)
            continue;
        // The editor keeps the size its caption and box give it: a size from the grid would
        // shift its box and arrows out of it.
        b.control->setMinimumSize(0, 0);
        b.control->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // AlignLabel takes twips, so the pixel width is converted first.
        b.control->AlignLabel(0, qint16(platform::PixelsToTwips(m_labelWidth) + 1));
        b.control->setFixedSize(b.control->size());
    }
}

void ActuatorPage::ShowInEditor(int tag, const QString &hex)
{
    auto *b = const_cast<Bound *>(Find(tag));
    if (!b)
        return;
    // A refused hex returns before Filling, leaving both the editor and its kept value as they
    // were.
    const std::optional<QString> text = b->shown.Show(hex, InvalidText(*b));
    if (!text)
        return;
    Filling([&] {
        SetRange(b->control, b->field);
        b->control->SetText(*text);
        b->control->SetWrap(true);
    });
}

std::optional<QString> ActuatorPage::EditorHex(int tag) const
{
    const Bound *b = Find(tag);
    if (!b)
        return std::nullopt;
    return b->shown.Hex(b->control->GetTextValue(), InvalidText(*b));
}

QString ActuatorPage::SpinValueToText(qint32 lSpinValue, qint16 iTag)
{
    const Bound *b = Find(iTag);
    return b ? StepToText(b->field, lSpinValue, InvalidText(*b)) : QString();
}

qint32 ActuatorPage::TextToSpinValue(const QString &strText, qint16 iTag)
{
    const Bound *b = Find(iTag);
    if (!b)
        return 0;
    // A refused text maps to a step outside the field's range and invalid step. For example, a
    // time of "40" gives 256, which shows as "".
    return TextToStep(b->field, strText, InvalidText(*b)).value_or(RefusedStep(b->field));
}

void ActuatorPage::MarkChanged(qint16 item)
{
    // Only items up to the count are marked. Write is recomputed in every case.
    if (CpItems().Count() >= item)
        CpItems().Item(item)->SetChanged(true);
    UpdateWriteState();
}

const ActuatorPage::Bound *ActuatorPage::FirstRefused() const
{
    for (size_t i = 0; i < m_editors.size(); ++i)
        if (!EditorHex(int(i + 1)))
            return &m_editors[i];
    return nullptr;
}

QString ActuatorPage::RefusalText(datapoints::SpinEdit *edit)
{
    for (const Bound &b : m_editors) {
        if (b.control != edit)
            continue;
        // The values as the field shows them; the invalid step is named by its text.
        const FieldRange range = RangeOf(b.field);
        // The limits are passed in their shown form, for example "0" and "38.1" for a time. An
        // invalid text is passed only for fields that have one.
        return datapoints::RefusalText(b.label, edit->GetTextValue(),
            StepToText(b.field, range.low, InvalidText(b)),
            StepToText(b.field, range.high, InvalidText(b)),
            range.invalidStep ? InvalidText(b) : QString());
    }
    // An editor that is not one of this page's is handled by the base page.
    return pages::PageSkeleton::RefusalText(edit);
}

void ActuatorPage::ShowRefusalOf(const Bound &b)
{
    ShowRefusal(RefusalText(b.control), b.control);
}

void ActuatorPage::UpdateWriteState()
{
    const Bound *refused = FirstRefused();
    const bool typed = std::any_of(m_editors.cbegin(), m_editors.cend(),
        [](const Bound &b) { return b.control->HasPendingEntry(); });
    // Write also needs the page's write permission and either a changed item or a pending typed
    // entry.
    SetWriteEnabled(m_write && !refused && (HasChangedItems() || typed));
    if (refused) {
        ShowRefusalOf(*refused);
        return;
    }
    for (const Bound &b : m_editors)
        EntryMended(b.control);
}

bool ActuatorPage::WriteChanges()
{
    // A refused entry would write a value the page does not show; nothing goes out.
    if (const Bound *refused = FirstRefused()) {
        SetWriteEnabled(false);
        ShowRefusalOf(*refused);
        return false;
    }
    return pages::PageSkeleton::WriteChanges();
}

} // namespace actuator
