#pragma once

#include "actuator/ActuatorCodecs.h"
#include "actuator/ActuatorItems.h"
#include "pages/PageSkeleton.h"

#include <span>
#include <vector>

namespace datapoints {
class SpinEdit;
} // namespace datapoints

namespace actuator {

// The base of the actuator channel pages: spin edits bound to CP items through the actuator
// codecs. An editor's tag is its position among the page's editors (1 first). What an editor
// writes is always the value of the text it shows; a text the codec refuses keeps Write refused
// until it is mended, and a device value out of range is written back as read until edited.
class ActuatorPage : public pages::PageSkeleton
{
    Q_OBJECT

public:
    QString SpinValueToText(qint32 lSpinValue, qint16 iTag) override;
    qint32 TextToSpinValue(const QString &strText, qint16 iTag) override;

    // The editor with that tag; null when there is none.
    datapoints::SpinEdit *Editor(int tag) const;

protected:
    explicit ActuatorPage(const QString &name);

    // Adds the next editor (tag = count + 1), showing its value for CP item `item`; the page
    // puts it into its body.
    datapoints::SpinEdit *AddSpinEdit(const char *name, actuator::ActuatorField field, qint16 item,
        const QString &invalidText = {});
    // Adds the items of the table (each to its object, AttachNames on m_lmObj) and forgets the
    // values shown before.
    void AddItems(std::span<const actuator::CpItemDef> items);
    // The entry's set-up of an editor: range, width, label, "0", converter. The captions of
    // all editors set up take the width of the longest, so the text boxes stand in one column.
    void SetUpEditor(int tag, const QString &label, qint16 editWidth, bool hasInvalid);
    // The width of the editors' caption column; pixels.
    int EditorLabelWidth() const { return m_labelWidth; }
    // Shows a device value in the editor; a text that is not hex leaves the editor alone.
    void ShowInEditor(int tag, const QString &hex);
    // What the editor's text writes; nothing when it is refused.
    std::optional<QString> EditorHex(int tag) const;
    // The editor's item changed (when the item exists), then Write follows the entries.
    void MarkChanged(qint16 item);
    void UpdateWriteState();
    bool WriteChanges() override;
    QString RefusalText(datapoints::SpinEdit *edit) override;

    // Runs f with the busy flag set, so the page's own changes of its controls mark nothing.
    template <class F> void Filling(F &&f)
    {
        const bool was = m_busy;
        m_busy = true;
        f();
        m_busy = was;
    }

private:
    struct Bound
    {
        datapoints::SpinEdit *control;
        actuator::ActuatorField field;
        qint16 item;
        QString invalidText; // empty: the common invalid text
        actuator::ShownValue shown;
        QString label {};
        bool setUp = false;
    };
    const Bound *Find(int tag) const;
    // The first editor whose text is no value it takes; null when all are taken.
    const Bound *FirstRefused() const;
    void ShowRefusalOf(const Bound &b);
    QString InvalidText(const Bound &b) const;
    void FitEditorLabels();

    std::vector<Bound> m_editors;
    int m_labelWidth = 0;
};

} // namespace actuator
