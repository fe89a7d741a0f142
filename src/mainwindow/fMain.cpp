#include "mainwindow/fMain.h"

#include "configfiles/CImpExpConfig.h"
#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "core/Guard.h"
#include "core/PlugInState.h"
#include "core/Session.h"
#include "core/SmallWindows.h"
#include "datapoints/DisplayedCpItems.h"
#include "datapoints/INvForm.h"
#include "lns/Lns.h"
#include "pages/PageSkeleton.h"
#include "platform/Geometry.h"
#include "platform/Settings.h"
#include "platform/Timing.h"
#include "platformwidgets/Dialogs.h"
#include "platformwidgets/InputState.h"
#include "shell/CommandProcessing.h"
#include "shell/Features.h"
#include "shell/OpenedObjects.h"
#include "shell/PageDispatch.h"
#include "shell/Startup.h"
#include "shell/TypeRecords.h"
#include "tree/ftree.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

namespace mainwindow {

namespace {

// The window's own part of the session.
struct MainWindowState : core::SessionPart
{
    QPointer<QAbstractButton> referenceCell;
};

} // namespace

QPointer<QAbstractButton> &gReferenceCell()
{
    return core::CurrentSession().part<MainWindowState>().referenceCell;
}

namespace {

QPointer<fMain> s_mainWindow;
const QString kSection = QStringLiteral("Optionen");
constexpr int kWidthTwips = 11610;
constexpr int kHeightTwips = 8000;
constexpr int kMaxLanguages = 12;

// Runs one step; a failure only skips that step.
template <class F> void Try(F &&step)
{
    try {
        step();
    } catch (const std::exception &e) {
        core::LogFailure("main window step", e);
    }
}

// Sets the flag for the scope and clears it on every way out.
class BusyScope
{
public:
    explicit BusyScope(fMain *window)
        : m_window(window)
    {
        window->SetBusy(true);
    }
    ~BusyScope()
    {
        if (m_window)
            m_window->SetBusy(false);
    }

private:
    QPointer<fMain> m_window;
};

QAction *NewAction(QMenu *menu, const QString &name, bool checkable = false)
{
    auto *action = menu->addAction(QString());
    action->setObjectName(name);
    action->setCheckable(checkable);
    return action;
}

QMenu *NewMenu(QMenuBar *bar, const QString &name)
{
    auto *menu = bar->addMenu(QString());
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

// Whether a loaded window counts as visible: an MDI child by its own state, as its parent may
// still be hidden while the host has not set Visible.
bool IsShown(const QWidget *w)
{
    if (auto *sub = qobject_cast<const QMdiSubWindow *>(w->parentWidget()))
        return !sub->isHidden() && !w->isHidden();
    return w->isVisible();
}

// A status panel's text. It takes the room the progress bar and the picture leave, so a long text
// never runs under them: a text longer than that room ends in "…", and its tooltip holds it whole.
// Long work sets a text at every step: the text is measured only when it or the width changed,
// its size never moves the status bar's layout, and the tooltip is worked out when asked for.
class StatusPanel : public QLabel
{
public:
    explicit StatusPanel(QWidget *parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
    }
    void SetText(const QString &text)
    {
        if (text == this->text())
            return;
        setText(text);
        m_measured = false;
    }
    // One line, whatever the text: the panel takes the width its layout gives it.
    QSize sizeHint() const override
    {
        const int frame = 2 * (frameWidth() + margin());
        return { frame, fontMetrics().height() + frame };
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            const auto *help = static_cast<QHelpEvent *>(event);
            if (Fits())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), text(), this);
            return true;
        }
        return QLabel::event(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        m_measured = false;
    }
    void paintEvent(QPaintEvent *event) override
    {
        if (Fits()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        drawFrame(&painter);
        style()->drawItemText(&painter, Room(),
            QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(),
            m_shown, foregroundRole());
    }

private:
    // Whether the text is shown whole.
    bool Fits() const
    {
        Measure();
        return m_fits;
    }
    QRect Room() const
    {
        return contentsRect().marginsRemoved({ margin(), margin(), margin(), margin() });
    }
    void Measure() const
    {
        if (m_measured)
            return;
        m_measured = true;
        const QRect room = Room();
        const QSize need = text().isEmpty() ? QSize() : fontMetrics().size(0, text());
        m_fits = need.width() <= room.width() && need.height() <= room.height();
        m_shown = m_fits
            ? QString()
            : fontMetrics().elidedText(text().simplified(), Qt::ElideRight, room.width());
    }

    mutable bool m_measured = false;
    mutable bool m_fits = true;
    mutable QString m_shown; // the text cut to the room, when it does not fit
};

// Said where something that is not built yet is asked for all the same.
QString NotAvailableText()
{
    return core::GetResString(1329);
}

// Said instead of text 1205 when the language chosen could not be stored: the settings file and
// the cause the settings give.
QString LanguageNotStoredText(const QString &cause)
{
    return QStringLiteral("The language cannot be stored in the settings file %1: %2.\n"
                          "After a restart the plug-in shows the language stored before.")
        .arg(QDir::toNativeSeparators(platform::SettingsFilePath()), cause);
}

} // namespace

fMain::fMain(QWidget *parent)
    : QMainWindow(parent)
    , LcaOS(new lns::ObjectServer(this))
{
    // Creation.
    m_bBusy = true;
    setObjectName(QStringLiteral("fMain"));
    LcaOS->setObjectName(QStringLiteral("LcaOS"));
    setWindowTitle(QStringLiteral("VDK - Controller"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    m_mdi->setBackground(QColor(0x80, 0x80, 0x80));
    setCentralWidget(m_mdi);

    // Panel 1 the text, panel 2 the progress bar (or a text), panel 3 the status picture.
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = i < 2 ? new StatusPanel(this) : new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusBar1(%1)").arg(i + 1));
    }
    auto *panel2 = new QWidget(this);
    auto *panel2Layout = new QHBoxLayout(panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(panel2);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    m_progress->setValue(0);
    panel2Layout->addWidget(m_panels[1]);
    panel2Layout->addWidget(m_progress);
    m_panels[1]->hide();
    panel2->setFixedWidth(200);
    statusBar()->addWidget(m_panels[0], 1);
    statusBar()->addPermanentWidget(panel2);
    statusBar()->addPermanentWidget(m_panels[2]);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setSingleShot(true);
    connect(m_timer1, &QTimer::timeout, this, &fMain::Timer1_Timer);

    // Menus.
    QMenuBar *bar = menuBar();
    QMenu *menFile = NewMenu(bar, QStringLiteral("menFile"));
    QAction *menClose = NewAction(menFile, QStringLiteral("menClose"));
    menClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    connect(menClose, &QAction::triggered, this, &QWidget::close);

    m_menEdit = NewMenu(bar, QStringLiteral("menEdit"));
    m_menEditSaveCurrent = NewAction(m_menEdit, QStringLiteral("menEditSaveCurrent"));
    m_menEditSaveCurrent->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_menEditSaveConfig = NewAction(m_menEdit, QStringLiteral("menEditSaveConfig"));
    m_menEditImportConfig = NewAction(m_menEdit, QStringLiteral("menEditImportConfig"));
    m_menSearchMotorsOfDevices = NewAction(m_menEdit, QStringLiteral("menSearchMotorsOfDevices"));
    m_menTurnPulses = NewAction(m_menEdit, QStringLiteral("menTurnPulses"));
    connect(m_menEdit, &QMenu::aboutToShow, this, &fMain::menEdit_Click);
    connect(m_menEditSaveCurrent, &QAction::triggered, this, &fMain::menEditSaveCurrent_Click);
    connect(m_menEditSaveConfig, &QAction::triggered, this, &fMain::menEditSaveConfig_Click);
    connect(m_menEditImportConfig, &QAction::triggered, this, &fMain::menEditImportConfig_Click);
    connect(m_menSearchMotorsOfDevices, &QAction::triggered, this,
        &fMain::menSearchMotorsOfDevices_Click);
    connect(m_menTurnPulses, &QAction::triggered, this, &fMain::menTurnPulses_Click);

    QMenu *menOptions = NewMenu(bar, QStringLiteral("menOptions"));
    for (int i = 0; i < kMaxLanguages; ++i) {
        QAction *item = NewAction(menOptions, QStringLiteral("menLanguage(%1)").arg(i), true);
        item->setChecked(i == 0);
        connect(item, &QAction::triggered, this, [this, i] { menLanguage_Click(i); });
        m_menLanguage.append(item);
    }
    menOptions->addSeparator();
    m_menOptionsShowErrorMsg
        = NewAction(menOptions, QStringLiteral("menOptionsShowErrorMsg"), true);
    connect(m_menOptionsShowErrorMsg, &QAction::triggered, this, [this](bool checked) {
        platform::SaveSetting(kSection, QStringLiteral("MsgIfCommFailure"),
            checked ? QStringLiteral("1") : QStringLiteral("0"));
    });

    QAction *menAbout = bar->addAction(QString());
    menAbout->setObjectName(QStringLiteral("menAbout"));
    connect(menAbout, &QAction::triggered, this, &fMain::menAbout_Click);

    m_menpopup = new QMenu(this);
    m_menpopup->setObjectName(QStringLiteral("menpopup"));
    m_menPopReference = NewAction(m_menpopup, QStringLiteral("menPopReference"), true);
    m_menPopReference->setText(QStringLiteral("Referenzmotor"));
    connect(m_menPopReference, &QAction::triggered, this, [](bool checked) {
        if (gReferenceCell())
            gReferenceCell()->setText(checked ? QStringLiteral("R") : QString());
    });

    connect(LcaOS, &lns::ObjectServer::NvUpdate, this,
        [this](qint32 tag, const QVariant &value, const lns::UpdateInfoPtr &info) {
            LcaOS_NvUpdate(tag, value, info.get());
        });
    connect(LcaOS, &lns::ObjectServer::MonitorError, this, &fMain::LcaOS_MonitorError);

    ShowStatusPollActive(false);
    RecallSettings();

    // Loading; a failing step does not stop the next.
    Try([this] { SetMenuCaptions(); });
    m_menEditImportConfig->setEnabled(false);
    m_menEditSaveConfig->setEnabled(true);
    Try([] {
        bool ok = false;
        const qint32 height = platform::GetSetting(
            kSection, QStringLiteral("DestWindowHeight"), QStringLiteral("3510"))
                                  .toInt(&ok);
        if (ok)
            core::gDestWindowHeight() = height;
    });
    ReadShowErrorMsg();
    ResetWindowSize();
    m_bBusy = false;
    // The design enables some edit items; only the permissions may enable them.
    menEdit_Click();
}

fMain::~fMain()
{
    if (core::gObjectServer() == LcaOS)
        core::gObjectServer() = nullptr;
}

void fMain::SetMenuCaptions()
{
    findChild<QMenu *>(QStringLiteral("menFile"))->setTitle(core::GetResString(1100));
    findChild<QAction *>(QStringLiteral("menClose"))->setText(core::GetResString(1111));
    m_menEdit->setTitle(core::GetResString(1101));
    m_menEditSaveCurrent->setText(core::GetResString(160));
    m_menEditSaveConfig->setText(core::GetResString(161));
    m_menEditImportConfig->setText(core::GetResString(162));
    // Text 466 is also the feature's text, which the host's list repeats: the item's caption with
    // its access key is a text of its own.
    m_menSearchMotorsOfDevices->setText(core::GetResString(1401));
    m_menTurnPulses->setText(core::GetResString(505));
    findChild<QMenu *>(QStringLiteral("menOptions"))->setTitle(core::GetResString(1106));
    m_menOptionsShowErrorMsg->setText(core::GetResString(1257));
    findChild<QAction *>(QStringLiteral("menAbout"))->setText(core::GetResString(1110));
    for (QAction *item : std::as_const(m_menLanguage))
        item->setVisible(false);
    for (int i = 0; i < core::gLanguages().size() && i < m_menLanguage.size(); ++i) {
        m_menLanguage[i]->setText(core::gLanguages()[i].Name);
        m_menLanguage[i]->setVisible(true);
    }
}

void fMain::RecallSettings()
{
    for (int i = 0; i < core::gLanguages().size() && i < m_menLanguage.size(); ++i)
        m_menLanguage[i]->setChecked(core::gLanguages()[i].Number == core::gLanguage());
    platform::DoEvents();
}

void fMain::ReadShowErrorMsg()
{
    bool ok = false;
    const qint16 value
        = platform::GetSetting(kSection, QStringLiteral("MsgIfCommFailure"), QStringLiteral("1"))
              .toShort(&ok);
    if (ok)
        m_menOptionsShowErrorMsg->setChecked(value == 1);
}

void fMain::ResetWindowSize()
{
    setFixedSize(platform::TwipsToPixels(kWidthTwips), platform::TwipsToPixels(kHeightTwips));
}

void fMain::ReadFeaturePermissions()
{
    AllowLnfImport = AllowJvdImport = false;
    m_AllowConfigImport = m_AllowConfigExport = m_AllowMotorSearch = false;
    core::gAllowTurnAssistant() = false;
    if (!shell::gFeatures())
        return;
    const QString lnf = core::GetResString(1290), jvd = core::GetResString(1291),
                  config = core::GetResString(1292), search = core::GetResString(466),
                  turn = core::GetResString(454);
    for (const shell::CFeaturePtr &row : *shell::gFeatures()) {
        const QString text = row->FeatureText();
        const qint16 permission = row->Berechtigung();
        if (permission == shell::READ_AND_WRITE_PERMISSION) {
            AllowLnfImport |= text == lnf;
            AllowJvdImport |= text == jvd;
            m_AllowConfigImport |= text == config;
            m_AllowConfigExport |= text == config;
            m_AllowMotorSearch |= text == search;
            core::gAllowTurnAssistant() |= text == turn;
        } else if (permission == shell::READ_ONLY_PERMISSION) {
            m_AllowConfigExport |= text == config;
        }
    }
}

void fMain::Activate()
{
    if (core::gMatrixViewOpen())
        return;
    hide();
    ReadFeaturePermissions();
    setWindowTitle(shell::WindowCaption());
    // The later steps are independent: one failing does not keep the window from showing.
    Try([this] { ResetWindowSize(); });
    Try([] { tree::TreeWindow(); });
    Try([this] {
        ShowProgressInStatusBar(true);
        SetStatusBarText(core::GetResString(903), 1, 0);
    });
    Try([this] { ReadShowErrorMsg(); });
    Try([this] { menEdit_Click(); });
    show();
}

void fMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Every later activation refreshes what the host may have changed; hiding and showing again
    // would only re-raise the activation.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !core::gMatrixViewOpen()
        && !m_bBusy) {
        Try([this] {
            ReadFeaturePermissions();
            setWindowTitle(shell::WindowCaption());
            ReadShowErrorMsg();
            menEdit_Click();
        });
    }
}

// ---------------------------------------------------------------------------------------------
// Pages

QList<QWidget *> fMain::LoadedWindows() const
{
    QList<QWidget *> windows;
    for (QMdiSubWindow *sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (sub->widget())
            windows.append(sub->widget());
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && !qobject_cast<QMenu *>(w) && w->isWindow()
            && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Desktop)
            windows.append(w);
    return windows;
}

QList<datapoints::INvForm *> fMain::VisiblePages() const
{
    QList<datapoints::INvForm *> pages;
    for (QWidget *w : LoadedWindows())
        if (auto *page = dynamic_cast<datapoints::INvForm *>(w); page && IsShown(w))
            pages.append(page);
    return pages;
}

bool fMain::QueryUnloadForms()
{
    // Every visible page is asked, not only the first: each may hold changes of its own.
    for (QWidget *w : LoadedWindows()) {
        QPointer<QWidget> guard(w);
        auto *page = dynamic_cast<datapoints::INvForm *>(w);
        if (!page || !IsShown(w))
            continue;
        if (!page->CustomQueryUnload(3))
            return false;
        if (!guard)
            continue;
    }
    return true;
}

void fMain::InitForms()
{
    BusyScope busy(this);
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : LoadedWindows()) {
        // A page whose question is open returns to itself once it is answered.
        if (const auto *page = qobject_cast<pages::PageSkeleton *>(w); page && page->QuestionOpen())
            continue;
        if (w->objectName().startsWith(QLatin1String("form")))
            windows.append(w);
    }
    for (const QPointer<QWidget> &w : std::as_const(windows)) {
        if (!w)
            continue;
        w->hide();
        w->close();
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            delete sub;
        else
            delete w.data();
    }
}

void fMain::MDIForm_KeyUp(qint16, qint16) { }

void fMain::ShowPropertyChild(bool &bWrite, bool &bRead)
{
    const QString key = tree::gSelectedNode();
    if (key.isEmpty())
        return;
    BusyScope busy(this);
    // What the last node's page said is not about this one. The selection of a rebuild is not
    // the user's: the rebuild says what stands (a failure of the user's work stays).
    const tree::ftree *rebuilt = tree::LoadedTreeWindow();
    if (!rebuilt || !rebuilt->Rebuilding())
        SetStatusBarText(core::GetResString(903), 1, 0);
    try {
        if (tree::ftree *tree = tree::LoadedTreeWindow())
            tree->KeepDestinationColumns({ core::GetResString(904), core::GetResString(905) });
        const auto selected = tree::gSelectedLonMarkObject();
        for (const shell::PageRequest &request : shell::DecodeNodeKey(key)) {
            shell::PageArgs args;
            args.obj = selected;
            args.bWrite = bWrite;
            args.bRead = bRead;
            args.Number = request.Number;
            args.Offset = request.Offset;
            args.Element = request.Element;
            args.Flag = request.Flag;
            if (request.deviceFirstActuator) {
                // The device's first actuator block.
                const auto device = lns::DeviceOfObject(selected);
                args.obj = device->Interface()->lonmarkObjects()->Item(15);
            }
            if (request.typeRecord >= shell::gTypeRecords().size())
                throw std::out_of_range("type record");
            if (request.typeRecord >= 0)
                args.Identity = shell::gTypeRecords()[request.typeRecord].Identity;
            if (!shell::CallPageEntry(request.page, args)) {
                SetStatusBarText(NotAvailableText(), 1, 0);
                continue;
            }
            bWrite = args.bWrite;
            bRead = args.bRead;
        }
    } catch (const std::exception &e) {
        // A failing page or an unknown type record opens nothing more; the status says why.
        core::LogFailure("opening a page", e);
        SetStatusBarText(core::FailureText(e), 1, 0);
        ShowStatusError(true);
    }
}

bool fMain::AskSaveChangedView(datapoints::INvForm *page)
{
    datapoints::DisplayedCpItems *items = page ? page->GetDisplayedCpItems() : nullptr;
    if (!items)
        return true;
    bool changed = false;
    for (qint32 i = 1; i <= items->Count() && !changed; ++i)
        changed = items->Item(i)->Changed();
    if (!changed)
        return true;
    const QString message = core::GetResString(1206) + ' ' + core::GetResString(1267) + ' '
        + core::GetResString(1268) + ' ' + core::GetResString(1269);
    const QString title = core::GetResString(850,
        { QStringLiteral("%1"), QStringLiteral("QTV52804"), QStringLiteral("%2"),
            QStringLiteral("9FFFB20C0A1B0401") });
    switch (platformwidgets::MsgBox(
        message, platformwidgets::vbQuestion | platformwidgets::vbYesNoCancel, title)) {
    case platformwidgets::vbYes:
        page->SyncDbToCurrentView();
        return true;
    case platformwidgets::vbNo:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Status services

void fMain::SetStatusBarText(const QString &text, qint16 panel, qint16)
{
    if (panel < 1 || panel > 3)
        return;
    if (panel == 1) {
        // The failure shown now, written again, stays one; any other text is none.
        SetStatus(text, !text.isEmpty() && text == m_errorText);
        return;
    }
    if (panel == 2) {
        m_progress->hide();
        static_cast<StatusPanel *>(m_panels[1])->SetText(text);
    } else {
        m_panels[2]->setText(text);
    }
    m_panels[panel - 1]->show();
}

void fMain::SetStatus(const QString &text, bool failure)
{
    ++m_statusChanges;
    static_cast<StatusPanel *>(m_panels[0])->SetText(text);
    m_panels[0]->show();
    if (failure) {
        m_errorText = text;
        SetStatusPicture(3);
        return;
    }
    m_errorText.clear();
    if (m_statusPicture == 3)
        SetStatusPicture(2);
}

void fMain::SetProgressbarRange(qint16 min, qint16 max)
{
    m_progress->setMinimum(min);
    m_progress->setMaximum(max);
}

void fMain::SetProgressbarValue(qint16 value)
{
    int v = value;
    if (m_progress->minimum() > v)
        v = m_progress->minimum();
    if (v >= m_progress->maximum()) {
        v = m_progress->maximum();
        m_timer1->start(1000);
    }
    // The bar paints with the next events, not at once: a long operation sets it at every step,
    // and a synchronous paint per step would cost more than the steps.
    m_progress->setUpdatesEnabled(false);
    m_progress->setValue(v);
    m_progress->setUpdatesEnabled(true);
    if (v % 20 == 0 || m_progress->maximum() < 20)
        platform::DoEvents();
}

void fMain::ShowProgressInStatusBar(bool bShow)
{
    if (!bShow)
        return;
    m_panels[1]->hide();
    m_progress->show();
    m_progress->setValue(0);
}

void fMain::SetStatusPicture(int picture)
{
    static const QStyle::StandardPixmap pictures[]
        = { QStyle::SP_BrowserReload, QStyle::SP_DialogApplyButton, QStyle::SP_MessageBoxCritical };
    m_statusPicture = picture;
    // The style draws a picture at some cost; the poll timer asks for them again and again.
    QPixmap &pixmap = m_statusPixmaps[picture - 1];
    if (pixmap.isNull())
        pixmap = style()->standardIcon(pictures[picture - 1]).pixmap(16, 16);
    m_panels[2]->setPixmap(pixmap);
}

void fMain::ShowStatusError(bool bError)
{
    // The picture belongs to the text shown now, and stays while that text does.
    SetStatus(m_panels[0]->text(), bError);
    if (!bError) {
        SetStatusPicture(2);
        return;
    }
    // A failure ends what the bar showed; with the timer stopped a full bar would stay full.
    m_timer1->stop();
    m_progress->setValue(m_progress->minimum());
    platform::DoEvents();
}

bool fMain::ErrorTextShown() const
{
    return !m_errorText.isEmpty() && m_panels[0]->text() == m_errorText;
}

void fMain::ShowStatusPollActive(bool bActive)
{
    // The timer's tick after a full bar, and polling, never put another picture beside an
    // error's text.
    SetStatusPicture(ErrorTextShown() ? 3 : bActive ? 1 : 2);
    if (bActive && !m_timer1->isActive())
        m_timer1->start(500);
}

QString fMain::StatusText(qint16 panel) const
{
    return panel >= 1 && panel <= 3 ? m_panels[panel - 1]->text() : QString();
}

int fMain::ProgressValue() const
{
    return m_progress->value();
}

int fMain::ProgressMaximum() const
{
    return m_progress->maximum();
}

int fMain::StatusTimerInterval() const
{
    return m_timer1->isActive() ? m_timer1->interval() : 0;
}

void fMain::Timer1_Timer()
{
    m_timer1->stop();
    ShowStatusPollActive(false);
    if (m_progress->value() == m_progress->maximum())
        m_progress->setValue(m_progress->minimum());
}

void fMain::LcaOS_NvUpdate(qint32 tag, const QVariant &value, lns::UpdateInfo *updateObject)
{
    if (m_bBusy)
        return;
    BusyScope busy(this);
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : LoadedWindows())
        windows.append(w);
    for (const QPointer<QWidget> &w : std::as_const(windows)) {
        // A page may close while an earlier one pumps events.
        auto *page = w ? dynamic_cast<datapoints::INvForm *>(w.data()) : nullptr;
        if (!page || !IsShown(w))
            continue;
        // One page failing must not keep the update from the others.
        Try([&] { page->OnNvUpdateOccurs(tag, value, updateObject); });
        ShowStatusPollActive(true);
    }
}

void fMain::LcaOS_MonitorError(qint32, qint32)
{
    // The error picture comes with its text, also while the timer runs.
    SetStatus(core::GetResString(1270), true);
    if (!m_timer1->isActive())
        m_timer1->start(500);
}

// ---------------------------------------------------------------------------------------------
// Menus

void fMain::menEdit_Click()
{
    if (m_bBusy)
        return;
    BusyScope busy(this);
    for (QAction *item : { m_menEditSaveCurrent, m_menEditSaveConfig, m_menEditImportConfig,
             m_menSearchMotorsOfDevices, m_menTurnPulses })
        item->setEnabled(false);
    try {
        static const QStringList noCurrentSave { QStringLiteral("formTime"),
            QStringLiteral("formLNF1"), QStringLiteral("formActrSMI"),
            QStringLiteral("formContactSet") };
        for (QWidget *w : LoadedWindows()) {
            auto *page = dynamic_cast<datapoints::INvForm *>(w);
            if (page && IsShown(w) && page->GetDisplayedCpItems() && m_AllowConfigExport
                && !noCurrentSave.contains(w->objectName()))
                m_menEditSaveCurrent->setEnabled(true);
        }
        QList<std::shared_ptr<lns::AppDevice>> devices;
        if (tree::GetSelectedDevices(devices)
            && std::any_of(devices.cbegin(), devices.cend(), [](const auto &d) { return d; }))
            m_menEditSaveConfig->setEnabled(m_AllowConfigExport);
        m_menSearchMotorsOfDevices->setEnabled(m_AllowMotorSearch);
        m_menEditImportConfig->setEnabled(m_AllowConfigImport);
        m_menTurnPulses->setEnabled(core::gAllowTurnAssistant() && !shell::gCommandQueue().isEmpty()
            && shell::gCommandQueue().first().objectClassId == 7);
        DisableWhatIsNotBuilt();
    } catch (const std::exception &e) {
        // The items keep the state the steps before gave them.
        core::LogFailure("menu state", e);
    }
}

void fMain::DisableWhatIsNotBuilt()
{
    const std::pair<QAction *, bool> items[] = {
        { m_menSearchMotorsOfDevices, shell::IsPageRegistered(shell::kMotorSearchTool) },
        { m_menTurnPulses, shell::IsPageRegistered(shell::kTurnPulseTool) },
    };
    for (const auto &[item, built] : items)
        if (!built)
            item->setEnabled(false);
}

void fMain::SetImportConfigEnabled(bool enabled)
{
    m_menEditImportConfig->setEnabled(enabled);
    DisableWhatIsNotBuilt();
}

void fMain::menEditSaveConfig_Click()
{
    // Checked here as well: a shortcut or a stale item must not pass the host's permission.
    if (m_bBusy || !m_AllowConfigExport)
        return;
    BusyScope busy(this);
    for (datapoints::INvForm *page : VisiblePages())
        if (!AskSaveChangedView(page))
            return;
    QList<std::shared_ptr<lns::AppDevice>> devices;
    if (tree::GetSelectedDevices(devices)) {
        configfiles::CImpExpConfig().ExportDeviceConfigToFile(devices);
        KeepResultShown();
        ShowStatusPollActive(true);
    }
}

void fMain::menEditSaveCurrent_Click()
{
    if (m_bBusy || !m_AllowConfigExport)
        return;
    BusyScope busy(this);
    QList<std::shared_ptr<lns::LonMarkObject>> objects;
    tree::GetSelectedObjects(objects);
    for (datapoints::INvForm *page : VisiblePages()) {
        if (!AskSaveChangedView(page))
            return;
        configfiles::CImpExpConfig().ExportDisplayedDataToFile(page, objects);
        KeepResultShown();
        ShowStatusPollActive(true);
    }
}

void fMain::menEditImportConfig_Click()
{
    if (!m_AllowConfigImport)
        return;
    configfiles::CImpExpConfig().ImportDeviceConfigFromFile(tree::gSelectedLonMarkObject());
    // What the import did is what the user wants to read: the rebuild's passing texts leave it
    // (and its picture) alone. Whatever else the rebuild has to say stays.
    KeepResultShown();
    shell::InitFeatures();
    // Clears the tree, builds it again and selects its first node.
    shell::RebuildTree();
}

void fMain::menSearchMotorsOfDevices_Click()
{
    if (!m_AllowMotorSearch)
        return;
    shell::PageArgs args;
    if (!shell::CallPageEntry(shell::kMotorSearchTool, args))
        SetStatusBarText(NotAvailableText(), 1, 0);
}

void fMain::menTurnPulses_Click()
{
    if (!core::gAllowTurnAssistant())
        return;
    shell::PageArgs args;
    args.Number = -1; // all channel objects of the opened devices
    if (!shell::CallPageEntry(shell::kTurnPulseTool, args))
        SetStatusBarText(NotAvailableText(), 1, 0);
}

void fMain::menOptionsShowErrorMsg_Click()
{
    m_menOptionsShowErrorMsg->trigger();
}

void fMain::menAbout_Click()
{
    core::frmAbout about(this);
    platformwidgets::ExecModal(about);
}

void fMain::menLanguage_Click(int index)
{
    if (index < 0 || index >= core::gLanguages().size() || index >= m_menLanguage.size())
        return;
    const platform::SettingsWrite write = platform::SaveSetting(
        kSection, QStringLiteral("Language"), QString::number(core::gLanguages()[index].Number));
    if (!write.stored()) {
        // The next start takes the language the settings still hold: its item keeps the tick,
        // and the user learns why the choice does not last.
        const qint16 stored = shell::StoredLanguage();
        for (int i = 0; i < core::gLanguages().size() && i < m_menLanguage.size(); ++i)
            m_menLanguage[i]->setChecked(core::gLanguages()[i].Number == stored);
        platformwidgets::MsgBox(LanguageNotStoredText(write.cause),
            platformwidgets::vbExclamation | platformwidgets::vbOKOnly);
        return;
    }
    for (int i = 0; i < core::gLanguages().size() && i < m_menLanguage.size(); ++i)
        m_menLanguage[i]->setChecked(i == index);
    platformwidgets::MsgBox(
        core::GetResString(1205), platformwidgets::vbInformation | platformwidgets::vbOKOnly);
}

void fMain::menPopReference_Click()
{
    m_menPopReference->trigger();
}

// ---------------------------------------------------------------------------------------------
// Shutdown

void fMain::closeEvent(QCloseEvent *event)
{
    // Work that runs the event loop (a verification, an import, a host command opening devices)
    // would go on in an ended session: it is stopped as Esc stops it, and the window closes once
    // that work has returned to the event loop.
    if (platform::UserLoopRunning()) {
        event->ignore();
        if (!std::exchange(m_closeAsked, true)) {
            platformwidgets::LatchKeyPress(platformwidgets::VK_ESCAPE);
            CloseWhenWorkEnds();
        }
        return;
    }
    m_closeAsked = false;
    core::CMouser mouser;
    mouser.SetBusy(nullptr);
    if (!core::gRegistering()) {
        Try([] {
            if (tree::ftree *tree = tree::LoadedTreeWindow())
                tree->SaveColumnWidths();
        });
        if (!QueryUnloadForms()) {
            event->ignore();
            return;
        }
        BusyScope busy(this);
        for (QMdiSubWindow *sub : m_mdi->subWindowList()) {
            sub->close();
            delete sub;
        }
        for (QWidget *w : LoadedWindows())
            w->close();
    }
    mouser.ReleaseLinks();
    event->accept();
    shell::EndPlugIn();
}

void fMain::CloseWhenWorkEnds()
{
    const QPointer<fMain> self(this);
    platform::WhenUserLoopsEnd([self] {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (!self || LoadedMainWindow() != self)
                    return; // the session ended meanwhile
                if (!platform::UserLoopRunning()) {
                    self->close();
                    return;
                }
                // Posted from a loop that still runs: told again, as work may discard a press
                // from before its own start.
                platformwidgets::LatchKeyPress(platformwidgets::VK_ESCAPE);
                self->CloseWhenWorkEnds();
            },
            Qt::QueuedConnection);
    });
}

fMain *MainWindow()
{
    if (!s_mainWindow)
        s_mainWindow = new fMain;
    return s_mainWindow;
}

fMain *LoadedMainWindow()
{
    return s_mainWindow;
}

void UnloadMainWindow()
{
    if (fMain *window = s_mainWindow.data()) {
        s_mainWindow = nullptr;
        // Called from the window's own close handler, it must outlive that call.
        window->hide();
        window->deleteLater();
        if (core::gObjectServer() == window->LcaOS)
            core::gObjectServer() = nullptr;
    }
}

} // namespace mainwindow
