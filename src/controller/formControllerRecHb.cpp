/*
 * Builds and runs the heartbeat reaction page: four rows, each a time spin edit with a next-state
 * combo box, shown from the four elements of CP item 1 through HeartbeatReactionModel. A read
 * first calls ReadStarted on the model. DisplayValue then passes each element's hex to the model,
 * which returns the time text and the combo index; the controls are set while m_showing is raised,
 * so these settings do not count as edits. On write, GetDisplayedValueAsHex asks the model for
 * each element's hex, and m_asRead lets unchanged fields keep the device's bytes. Edits, typed
 * entries and writes are ignored until the model reports the read complete.
 */
#include "controller/formControllerRecHb.h"

#include "controller/AutomatonViewTables.h"
#include "controllerfile/ControllerMatrix.h"
#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/SpinEdit.h"
#include "pages/SpinEditFit.h"
#include "platform/Geometry.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <utility>

namespace controller {

namespace {

// Holds the page that Load returns through LoadPage. As a QPointer it becomes null once that page
// is deleted.
QPointer<formControllerRecHb> gRecHb;

// Device NVs of the monitored inputs: nviWindSpeed0, nviWindSpeed1, nviScene0, nviScene1.
constexpr qint16 kFirstMonitoredNv = 30;
// Object names of the four rows, indexed the same way as SpinEdits and Combos. The constructor
// indexes both arrays up to HeartbeatReactionModel::Elements, so they need at least that many
// entries.
const char *const kSpinNames[]
    = { "SpinEditWind0", "SpinEditWind1", "SpinEditScene0", "SpinEditScene1" };
const char *const kComboNames[] = { "cboWind0", "cboWind1", "cboScene0", "cboScene1" };

} // namespace

formControllerRecHb::formControllerRecHb()
    : ControllerTypePage(QStringLiteral("formControllerRecHb"))
{
    lblNextState = new QLabel(this);
    lblNextState->setObjectName(QStringLiteral("lblNextState"));
    lblNextState->setProperty("tag", QStringLiteral("93"));
    // One row per monitored input: its time, the unit and the next state below their caption.
    QGridLayout *rows = AddGroup(0, 0);
    // The caption sits in row 0 above the combo column, so row k of the model goes to grid row k +
    // 1.
    rows->addWidget(lblNextState, 0, 2);
    for (int k = 0; k < HeartbeatReactionModel::Elements; ++k) {
        auto *spin = new datapoints::SpinEdit(this);
        spin->setObjectName(QLatin1String(kSpinNames[k]));
        rows->addWidget(spin, k + 1, 0);
        SpinEdits[k] = spin;
        auto *unit = new QLabel(QStringLiteral("min"), this);
        unit->setObjectName(QStringLiteral("lblUnit(%1)").arg(k));
        rows->addWidget(unit, k + 1, 1);
        auto *combo = new QComboBox(this);
        combo->setObjectName(QLatin1String(kComboNames[k]));
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        rows->addWidget(combo, k + 1, 2);
        // The page filters the combo's key presses so that Return and Enter reach ReturnPressed
        // instead of the combo (see eventFilter).
        combo->installEventFilter(this);
        Combos[k] = combo;
        connect(spin, &datapoints::SpinEdit::SpinChanged, this, [this] { ItemEdited(); });
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { ItemEdited(); });
    }
    // Row by row, then the buttons.
    QWidget *previous = nullptr;
    // Tab order runs through each row's inner line edit and then its combo, and after that through
    // Read, Write and Reset. previous starts as null, so the first widget gets no predecessor; the
    // button loop relies on at least one row having set it.
    for (int k = 0; k < HeartbeatReactionModel::Elements; ++k)
        for (QWidget *w : { static_cast<QWidget *>(SpinEdits[k]->findChild<QLineEdit *>()),
                 static_cast<QWidget *>(Combos[k]) }) {
            if (previous)
                setTabOrder(previous, w);
            previous = w;
        }
    for (QWidget *w : { btnRead, btnWrite, btnReset }) {
        setTabOrder(previous, w);
        previous = w;
    }
    ButtonRow();
}

formControllerRecHb *formControllerRecHb::Load()
{
    return LoadPage(gRecHb);
}

void formControllerRecHb::Form_Load()
{
    core::CMouser mouser;
    // Shows the busy cursor for as long as mouser lives, which is the whole load.
    mouser.SetBusy(this);
    pages::PageSkeleton::Form_Load();
    QStringList names;
    for (int k = 0; k < HeartbeatReactionModel::Elements; ++k)
        names << datapoints::GetNvName(qint16(kFirstMonitoredNv + k), false);
    // One caption width, measured over all four NV names, so that every spin edit lines up with
    // the others.
    const int caption = pages::CaptionTwips(SpinEdits[0], names);
    for (int k = 0; k < HeartbeatReactionModel::Elements; ++k) {
        datapoints::SpinEdit *spin = SpinEdits[k];
        spin->setProperty("tag", QString::number(k + 1));
        // Until an element is read, the spin has an empty range and shows 0. DisplayValue widens
        // the range to 1..255 once the model accepts a value.
        spin->SetSpinRange(0, 0);
        spin->SetMaxTextLen(3);
        spin->SetLabel(names[k]);
        spin->SetText(QStringLiteral("0"));
        // Room for the invalid text in either language.
        pages::FitSpinEdit(spin, 0, caption, core::gInvalidText());
        spin->SetClientReference(this);
    }
}

void formControllerRecHb::ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite,
    bool bRead, const QString &strMatrixKey, qint16 iExtra)
{
    m_matrixKey = strMatrixKey;
    m_extra = iExtra;
    // The key is kept for PrepareEntry, which uses it to look up the state names.
    OpenPage(lmObj, bWrite, bRead, 92);
}

void formControllerRecHb::PrepareEntry()
{
    // The state names are refreshed for this page's matrix key and handed to the model. Each combo
    // is then refilled with no choice selected.
    RefreshStateNames(m_matrixKey);
    m_model.SetStateNames(StateNames(), core::gInvalidText());
    for (int k = 0; k < HeartbeatReactionModel::Elements; ++k)
        FillCombo(k);
}

void formControllerRecHb::DefineItems()
{
    // Item "1" is the heartbeat reaction CP: 2 bytes per element, 4 elements, type index 28, fresh
    // element FFFF. These are the same arguments that HeartbeatReactionCp::AddTo passes.
    CpItems().Add(QStringLiteral("1"), 2, 4, 28, QString(), QStringLiteral("FFFF"),
        datapoints::DisplayedCpItem::OwnerObject);
    CpItems().AttachNames(m_lmObj);
}

// The choices of an element as the model has them; each item keeps its state number as data.
void formControllerRecHb::FillCombo(int element)
{
    QComboBox *combo = Combos[element];
    // clear and addItem emit currentIndexChanged, which would reach ItemEdited. Raising m_showing
    // suppresses that, and restoring the old value rather than false keeps the flag raised when
    // the call comes from DisplayValue.
    const bool showing = std::exchange(m_showing, true);
    combo->clear();
    for (const HeartbeatReactionModel::Choice &choice : m_model.Choices(element))
        combo->addItem(choice.text, int(choice.state));
    // No choice is selected until DisplayValue sets the one that was read.
    combo->setCurrentIndex(-1);
    m_showing = showing;
}

void formControllerRecHb::btnRead_Click()
{
    // A read that fails or stops half way leaves nothing to write.
    m_model.ReadStarted();
    pages::PageSkeleton::btnRead_Click();
}

void formControllerRecHb::DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement)
{
    QString time;
    int choice = -1;
    // The element's remembered bytes are dropped first, so an element the model rejects cannot be
    // written back with the bytes of an earlier read.
    if (iItem == 1 && iElement >= 0 && iElement < HeartbeatReactionModel::Elements)
        m_asRead[iElement].Clear();
    // When the model rejects the value, the row's controls stay as they were.
    if (iItem != 1 || !m_model.ShowElement(iElement, strValue, &time, &choice))
        return;
    const bool showing = std::exchange(m_showing, true);
    datapoints::SpinEdit *spin = SpinEdits[iElement];
    spin->Enable(true);
    spin->SetSpinRange(1, 255);
    spin->SetInvalid(HeartbeatReactionModel::SpinInvalid);
    spin->SetText(time);
    spin->SetWrap(true);
    FillCombo(iElement);
    QComboBox *combo = Combos[iElement];
    combo->setCurrentIndex(choice);
    m_showing = showing;
    // Bytes: time code, next state.
    m_asRead[iElement].Take(strValue,
        { { QStringLiteral("FF00"), [spin] { return spin->GetTextValue(); },
              spin->ShownForValue() },
            { QStringLiteral("00FF"),
                [combo] { return QString::number(combo->currentIndex()); } } });
}

QString formControllerRecHb::GetDisplayedValueAsHex(qint16 iItem, qint16 iElement)
{
    // Empty for any other item or for an element outside the four rows.
    if (iItem != 1 || iElement < 0 || iElement >= HeartbeatReactionModel::Elements)
        return {};
    // A typed time the control refused (shown in red) is not written as the last good one.
    const datapoints::SpinEdit *spin = SpinEdits[iElement];
    if (m_model.TextToSpinValue(spin->GetTextValue()) == HeartbeatReactionModel::SpinRejected)
        return {};
    // A field the user did not change keeps the device's bytes, whatever they are.
    return m_asRead[iElement].Keep(
        m_model.ElementHex(iElement, spin->GetSpinValue(), Combos[iElement]->currentIndex()));
}

// The tag is ignored, because all four spins use the same conversion.
QString formControllerRecHb::SpinValueToText(qint32 lSpinValue, qint16)
{
    return m_model.SpinValueToText(lSpinValue);
}

qint32 formControllerRecHb::TextToSpinValue(const QString &strText, qint16)
{
    return m_model.TextToSpinValue(strText);
}

void formControllerRecHb::ItemEdited()
{
    // Until every element was read there is nothing the page could write back as it was.
    if (m_showing || CpItems().Count() < 1 || !m_model.ReadComplete())
        return;
    // Marks the single CP item as changed, then enables Write only if the page was opened for
    // writing.
    CpItems().Item(1)->SetChanged(true);
    SetWriteEnabled(m_write);
}

// Typed entries reach the base page only after a complete read.
void formControllerRecHb::EntryTyped()
{
    if (m_model.ReadComplete())
        pages::PageSkeleton::EntryTyped();
}

bool formControllerRecHb::WriteChanges()
{
    // Until every element was read there is nothing the page could write back as it was.
    return m_model.ReadComplete() && ControllerTypePage::WriteChanges();
}

bool formControllerRecHb::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the four combos are handled here. Return and Enter are consumed so the
    // combo does not act on them; every other event goes to the base page.
    if (event->type() == QEvent::KeyPress
        && std::find(Combos.begin(), Combos.end(), watched) != Combos.end()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ReturnPressed();
            return true;
        }
    }
    return pages::PageSkeleton::eventFilter(watched, event);
}

} // namespace controller
