/*
 * Builds four small dialogs: a progress window, the communication-failure notice, the about box
 * and a plain message window. Each constructor makes its widgets with NewLabel and NewButton, lays
 * them out and then hands the form to LocaliseForm, except formHelp, whose texts are fixed.
 * formMsg reads and writes the "MsgIfCommFailure" setting in section "Optionen" and mirrors its
 * check box onto the main window's menu action. fProgress sets the hourglass on the main window
 * when it is built and the default pointer when it is destroyed, so the pointer follows the
 * dialog's lifetime.
 */
#include "core/SmallWindows.h"

#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "core/IMainWindow.h"
#include "core/PlugInState.h"
#include "platform/Settings.h"
#include "platform/Timing.h"
#include "platformwidgets/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace core {

namespace {

// formMsg reads this setting with the default "1" and writes it back only as "1" or "0".
const QString kSection = QStringLiteral("Optionen");
const QString kMsgIfCommFailure = QStringLiteral("MsgIfCommFailure");
const QString kProgramTitle = QStringLiteral("QTV52804");
// These three parts are joined as "1.0.0" in the about box's version line.
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 0;
constexpr int kVersionRevision = 0;

// Widgets are parented to the dialog, so Qt deletes them with it. The "tag" property is set only
// when a tag is given; an empty tag leaves no property at all.
QLabel *NewLabel(QWidget *parent, const QString &name, const QString &text, const QString &tag = {})
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText); // texts come from the language files, never markup
    label->setText(text);
    label->setObjectName(name);
    if (!tag.isEmpty())
        label->setProperty("tag", tag);
    return label;
}

QPushButton *NewButton(
    QWidget *parent, const QString &name, const QString &text, const QString &tag = {})
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    if (!tag.isEmpty())
        button->setProperty("tag", tag);
    return button;
}

} // namespace

fProgress::fProgress(QWidget *parent)
    : QDialog(parent)
    , m_status(NewLabel(this, QStringLiteral("Status"), QString(), QStringLiteral("861")))
{
    setObjectName(QStringLiteral("fProgress"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    setWindowTitle(PlugInName());
    SetMousePointer(Window().Widget(), vbHourglass);
    LocaliseForm(this);
}

fProgress::~fProgress()
{
    SetMousePointer(Window().Widget(), vbDefault);
}

formMsg::formMsg(QWidget *parent)
    : QDialog(parent)
    , m_lblMsg(NewLabel(this, QStringLiteral("lblMsg"), QString(), QStringLiteral("1258")))
    , m_chkShowErrorMsg(new QCheckBox(this))
    , m_cmdClose(NewButton(this, QStringLiteral("cmdClose"), QString(), QStringLiteral("1232")))
{
    setObjectName(QStringLiteral("formMsg"));
    m_chkShowErrorMsg->setObjectName(QStringLiteral("chkShowErrorMsg"));
    m_chkShowErrorMsg->setProperty("tag", QStringLiteral("1231"));
    m_lblMsg->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblMsg);
    auto *row = new QHBoxLayout;
    row->addWidget(m_chkShowErrorMsg);
    row->addStretch();
    row->addWidget(m_cmdClose);
    layout->addLayout(row);

    setWindowTitle(PlugInName());
    LocaliseForm(this);
    // Set after LocaliseForm, so this text is the one shown, whatever the form-wide pass put on
    // the label.
    m_lblMsg->setText(GetResString(1258));
    platformwidgets::WidenForTitle(this, m_lblMsg);
    // Any stored value other than "0" counts as checked, including a missing setting (default
    // "1").
    m_chkShowErrorMsg->setChecked(
        platform::GetSetting(kSection, kMsgIfCommFailure, QStringLiteral("1"))
        != QLatin1String("0"));
    // As the dialog's default button, Enter runs cmdClose_Click and so saves the choice.
    m_cmdClose->setDefault(true);

    // Connected after setChecked, so the initial state does not fire chkShowErrorMsg_Click and
    // opening the notice leaves the menu item alone.
    connect(m_chkShowErrorMsg, &QCheckBox::toggled, this, &formMsg::chkShowErrorMsg_Click);
    connect(m_cmdClose, &QPushButton::clicked, this, &formMsg::cmdClose_Click);
    // Esc and the close box reject: the window goes without saving the setting.
}

// The main window's menu item follows the box at once; the setting only on OK.
void formMsg::chkShowErrorMsg_Click()
{
    // Does nothing when there is no main widget or no action of that object name.
    if (QWidget *main = Window().Widget())
        if (auto *item = main->findChild<QAction *>(QStringLiteral("menOptionsShowErrorMsg")))
            item->setChecked(m_chkShowErrorMsg->isChecked());
}

void formMsg::cmdClose_Click()
{
    // Written as "1" or "0", the two forms the constructor's comparison expects.
    platform::SaveSetting(kSection, kMsgIfCommFailure,
        m_chkShowErrorMsg->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    platform::DoEvents();
    accept();
}

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    auto *picIcon = NewLabel(this, QStringLiteral("picIcon"), QString());
    // With no application icon, this is an empty pixmap.
    picIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    auto *lblTitle = NewLabel(this, QStringLiteral("lblTitle"), QString());
    auto *lblVersion = NewLabel(this, QStringLiteral("lblVersion"), QString());
    auto *lblDescription = NewLabel(this, QStringLiteral("lblDescription"),
        QStringLiteral("LNS Plugin QTV52804 for VARDEK 9FFFB20C0A1B0401"));
    auto *lblMaker = NewLabel(this, QStringLiteral("lblMaker"), QStringLiteral("HELVOR"));
    auto *cmdOK = NewButton(this, QStringLiteral("cmdOK"), QStringLiteral("OK"));

    auto *layout = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    head->addWidget(picIcon);
    head->addWidget(lblTitle, 1);
    layout->addLayout(head);
    layout->addWidget(lblVersion);
    layout->addWidget(lblDescription);
    layout->addWidget(lblMaker);
    layout->addWidget(cmdOK, 0, Qt::AlignRight);

    // LocaliseForm runs before the title, version and title label are set, so these explicit texts
    // are the ones shown.
    LocaliseForm(this);
    setWindowTitle(GetResString(800, { QStringLiteral("%1"), kProgramTitle }));
    lblVersion->setText(GetResString(968) + QLatin1Char(' ')
        + QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
    lblTitle->setText(kProgramTitle);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

// Never passed to LocaliseForm: the title, the label defaults and the window title stay as written
// here.
formHelp::formHelp(QWidget *parent)
    : QDialog(parent)
    , m_title(NewLabel(this, QStringLiteral("Label1(0)"), QStringLiteral("Eingangszustände")))
    , m_message(NewLabel(this, QStringLiteral("Label1(2)"), QStringLiteral("<Nachricht>")))
{
    setObjectName(QStringLiteral("formHelp"));
    m_message->setWordWrap(true);
    auto *cmdOK = NewButton(this, QStringLiteral("cmdOK"), QStringLiteral("OK"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addWidget(cmdOK, 0, Qt::AlignRight);
    setWindowTitle(QStringLiteral("QTV52341     Hilfe"));
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

QLabel *formHelp::Label1(int index) const
{
    // Only indexes 0 and 2 exist; any other index, such as 1, gives null, so callers must check.
    return index == 0 ? m_title : index == 2 ? m_message : nullptr;
}

} // namespace core
