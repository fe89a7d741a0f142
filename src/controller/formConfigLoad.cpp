#include "controller/formConfigLoad.h"

#include "controller/fControllerMatrixView.h"
#include "controllerfile/AutomatonCp.h"
#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "core/Guard.h"
#include "core/IMainWindow.h"
#include "core/PlugInState.h"
#include "core/ShellServices.h"
#include "datapoints/HexText.h"
#include "lns/Lns.h"
#include "platform/Settings.h"
#include "platformwidgets/Dialogs.h"
#include "shell/Features.h"
#include "shell/OpenedObjects.h"
#include "shell/PageDispatch.h"
#include "tree/ftree.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace controller {

namespace {

QPointer<formConfigLoad> gConfigLoad;

constexpr int kTextNotWritten = 1397;
// The four automaton CPs in item order, and the texts of their boxes.
const controllerfile::AutomatonCp *const kCps[4]
    = { &controllerfile::InputStateCp, &controllerfile::TransitConditionCp,
          &controllerfile::OutputStateCp, &controllerfile::HeartbeatReactionCp };
constexpr int kBoxTags[4] = { 24, 25, 26, 91 };

} // namespace

formConfigLoad::formConfigLoad()
    : pages::PageSkeleton(QStringLiteral("formConfigLoad"))
{
    lblMatrix[0] = new QLabel(this);
    lblMatrix[0]->setObjectName(QStringLiteral("lblMatrix(0)"));
    lblMatrix[0]->setProperty("tag", QStringLiteral("18"));
    lblMatrixInfo = new QLabel(this);
    lblMatrixInfo->setObjectName(QStringLiteral("lblMatrixInfo"));
    lblMatrixInfo->setFrameShape(QFrame::Panel);
    lblMatrix[1] = new QLabel(this);
    lblMatrix[1]->setObjectName(QStringLiteral("lblMatrix(1)"));
    lblMatrix[1]->setProperty("tag", QStringLiteral("19"));
    btnSelect = new QPushButton(this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setProperty("tag", QStringLiteral("20"));
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelect_Click(); });
    txtFileInfo = new QPlainTextEdit(this);
    txtFileInfo->setObjectName(QStringLiteral("txtFileInfo"));
    txtFileInfo->setReadOnly(true);
    for (int i = 0; i < 4; ++i) {
        auto *box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("chkWriteDefault(%1)").arg(i));
        box->setProperty("tag", QString::number(kBoxTags[i]));
        connect(box, &QCheckBox::toggled, this, [this, i] { chkWriteDefault_Click(i); });
        chkWriteDefault[i] = box;
    }
    btnRead->hide();
    // The current type, the chosen file with its information, then the records to write.
    QGridLayout *body = Body();
    body->addWidget(lblMatrix[0], 0, 0, 1, 2);
    body->addWidget(lblMatrixInfo, 1, 0, 1, 2);
    body->addWidget(lblMatrix[1], 2, 0);
    body->addWidget(btnSelect, 2, 1, Qt::AlignRight);
    body->addWidget(txtFileInfo, 3, 0, 1, 2);
    for (int i = 0; i < 4; ++i)
        body->addWidget(chkWriteDefault[i], 4 + i / 2, i % 2);
    body->setRowStretch(3, 1);
    lblMatrixInfo->setMinimumHeight(2 * lblMatrixInfo->fontMetrics().lineSpacing() + 6);
    txtFileInfo->setMinimumHeight(4 * txtFileInfo->fontMetrics().lineSpacing());
    FillBody(true, true);
    ButtonRow();
    QWidget *previous = btnSelect;
    for (QWidget *w : { static_cast<QWidget *>(txtFileInfo),
             static_cast<QWidget *>(chkWriteDefault[0]), static_cast<QWidget *>(chkWriteDefault[1]),
             static_cast<QWidget *>(chkWriteDefault[2]), static_cast<QWidget *>(chkWriteDefault[3]),
             static_cast<QWidget *>(btnWrite), static_cast<QWidget *>(btnReset) }) {
        setTabOrder(previous, w);
        previous = w;
    }
}

formConfigLoad *formConfigLoad::Load()
{
    return LoadPage(gConfigLoad);
}

void formConfigLoad::ShowForm(
    const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead, qint16)
{
    m_file.clear();
    m_description.reset();
    OpenPage(lmObj, bWrite, bRead, 1325);
}

void formConfigLoad::FinishEntry()
{
    ShowMatrixInfo();
}

void formConfigLoad::DefineItems()
{
    for (int i = 0; i < 4; ++i)
        kCps[i]->AddTo(CpItems(), QString::number(i + 1));
    CpItems().AttachNames(m_lmObj);
}

void formConfigLoad::ShowMatrixInfo()
{
    const QString identity = core::GetMatrixExtension(m_lmObj);
    const QString sep = QStringLiteral("\\");
    lblMatrixInfo->setText(identity.isEmpty()
            ? core::GetResString(controllerfile::TextNoControllerType)
            : QStringLiteral(" %1 : %2\n %3 : %4")
                  .arg(core::GetResString(controllerfile::TextInfoName),
                      datapoints::GetDelimitedField(identity, 3, sep),
                      core::GetResString(controllerfile::TextInfoRevision),
                      datapoints::GetDelimitedField(identity, 4, sep)));
}

void formConfigLoad::btnSelect_Click()
{
    m_file = AskFileToOpen(QStringLiteral("IniFolder"), 1324, 1323);
    CheckIniFile();
}

void formConfigLoad::CheckIniFile()
{
    txtFileInfo->clear();
    for (QCheckBox *box : chkWriteDefault)
        box->setChecked(false);
    SetWriteEnabled(false);
    if (m_file.isEmpty())
        return;
    QString info;
    if (!controllerfile::CheckIniFile(
            controllerfile::ControllerDescription::Load(m_file), m_lmObj->LonMarkType(), &info)) {
        m_file.clear();
        return;
    }
    txtFileInfo->setPlainText(info);
    for (QCheckBox *box : chkWriteDefault)
        box->setChecked(true);
}

void formConfigLoad::chkWriteDefault_Click(int box)
{
    if (CpItems().Count() > box)
        CpItems().Item(box + 1)->SetChanged(chkWriteDefault[box]->isChecked());
    SetWriteEnabled(m_write && !m_file.isEmpty()
        && std::any_of(chkWriteDefault.cbegin(), chkWriteDefault.cend(),
            [](const QCheckBox *b) { return b->isChecked(); }));
}

QString formConfigLoad::GetDisplayedValueAsHex(qint16 iItem, qint16 iElement)
{
    if (!m_description || iItem < 1 || iItem > 4)
        return {};
    return controllerfile::EncodeDescriptionElement(
        *m_description, kCps[iItem - 1]->TypeIndex, iElement);
}

// Each ticked block takes the ticked CPs alone; its claim is withdrawn first, and only a block
// that took all of them is named by the description's type again (the type record is stored with
// the first, before the claim). A block that fails is named
// in a message and the others go on.
bool formConfigLoad::WriteChanges()
{
    if (!m_write || m_file.isEmpty())
        return false;
    const datapoints::LonMarkObjectList targets = TickedTargets();
    if (NothingTicked(targets))
        return false;
    if (fControllerMatrixView *view = fControllerMatrixView::Loaded();
        view && view->chkAutoPoll->isChecked()) {
        view->chkAutoPoll->setChecked(false);
        view->close();
    }
    m_description = controllerfile::ControllerDescription::Load(m_file);
    if (!controllerfile::ValidateIniFile(*m_description, core::gSystem())) {
        m_description.reset();
        return false;
    }
    SetWriteEnabled(false);
    btnReset->setEnabled(false);
    bool allOk = true;
    {
        core::CMouser mouser;
        mouser.SetBusy(this);
        const controllerfile::ControllerTypeDescription type = m_description->TypeDescription();
        for (const datapoints::LonMarkObjectPtr &target : targets) {
            if (!target)
                continue;
            for (int i = 0; i < 4; ++i)
                CpItems().Item(i + 1)->SetChanged(chkWriteDefault[i]->isChecked());
            bool ok = false;
            QString cause; // what the block's message names as the cause, if known
            try {
                // The block claims no type while its CPs change: an interruption never leaves
                // it naming a type whose CPs it does not hold.
                datapoints::WithdrawMatrixClaim(target);
                // Only a block that takes the transition conditions carries the type: without
                // them its name would stand for transitions it does not have.
                ok = CpItems().SendChangedCpItems(*this, m_lmObj, { target }, -1, true);
                if (!ok)
                    cause = CpItems().DatabaseFailure();
                ok = ok
                    && (!chkWriteDefault[1]->isChecked()
                        || controllerfile::StoreControllerDescription(
                            core::gSystem(), type, { target }));
            } catch (const std::exception &e) {
                // Said below for this block; the others are written all the same.
                core::LogFailure("writing a controller description", e);
                cause = core::FailureText(e);
                // The CPs' success text does not stand for a block that failed.
                DisplayStatusText(cause);
                ShowStatusError(true);
                ok = false;
            }
            if (!ok) {
                allOk = false;
                QString text = core::GetResString(
                    kTextNotWritten, { QStringLiteral("%1"), controllerfile::ObjectTitle(target) });
                if (!cause.isEmpty())
                    text += u'\n' + cause;
                platformwidgets::MsgBox(text, 16);
            }
        }
        for (int i = 0; i < 4; ++i)
            CpItems().Item(i + 1)->SetChanged(chkWriteDefault[i]->isChecked());
    }
    m_description.reset();
    SetWriteEnabled(!allOk && m_write);
    ShowMatrixInfo();
    btnReset->setEnabled(m_write);
    // The tree's rebuild replaces this page: it runs once this click has returned.
    QMetaObject::invokeMethod(
        core::Window().Load(),
        [] {
            try {
                shell::InitFeatures();
            } catch (const std::exception &e) {
                // The tree is built again from the features as they were.
                core::LogFailure("reading the features", e);
            }
            shell::RebuildTree();
            // Then the node at this point of the tree opens, as after a click there.
            tree::PressTree(100, 500);
        },
        Qt::QueuedConnection);
    return allOk;
}

} // namespace controller
