#include "actuator/fSearchMotors.h"

#include "actuator/SmiRequests.h"
#include "actuator/formContactSet.h"
#include "core/BaseRes.h"
#include "core/IMainWindow.h"
#include "pages/PageSkeleton.h"
#include "platform/Geometry.h"
#include "platform/Timing.h"
#include "platformwidgets/Dialogs.h"
#include "platformwidgets/InputState.h"
#include "shell/PageDispatch.h"
#include "tree/ftree.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTime>

namespace actuator {

namespace {

constexpr int kTextCloseAfterSearch = 1414;

// The contact-set page shows the table the search has just stored.
void RefreshContactSet()
{
    if (QWidget *main = core::Window().Widget())
        for (auto *page : main->findChildren<formContactSet *>())
            if (page->isVisible())
                page->btnRead_Click();
}

QString TimeOfDay()
{
    // The user's time with seconds, without the zone Qt's long format may carry.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
    return QLocale::system().toString(QTime::currentTime(), format.trimmed());
}

} // namespace

fSearchMotors::fSearchMotors(QWidget *parent)
    : QDialog(parent)
    , rtbSearchReport(new QTextEdit(this))
    , cmdSearch(new QPushButton(this))
    , cmdEnd(new QPushButton(this))
    , lblAbort(new QLabel(this))
    , lblReport(new QLabel(this))
{
    setObjectName(QStringLiteral("fSearchMotors"));
    rtbSearchReport->setObjectName(QStringLiteral("rtbSearchReport"));
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    cmdEnd->setObjectName(QStringLiteral("cmdEnd"));
    lblAbort->setObjectName(QStringLiteral("lblAbort"));
    lblReport->setObjectName(QStringLiteral("lblReport"));
    cmdSearch->setProperty("tag", QStringLiteral("490"));
    cmdEnd->setProperty("tag", QStringLiteral("124"));
    lblAbort->setProperty("tag", QStringLiteral("Visible"));
    lblReport->setProperty("tag", QStringLiteral("201"));
    rtbSearchReport->setReadOnly(true);
    // A long line (German, a device's long name) wraps instead of running out of sight.
    rtbSearchReport->setLineWrapMode(QTextEdit::WidgetWidth);
    for (QPushButton *b : { cmdSearch, cmdEnd })
        b->setAutoDefault(false);
    lblAbort->setWordWrap(true);
    QFont bold = lblAbort->font();
    bold.setBold(true);
    lblAbort->setFont(bold);
    // The hint keeps its room while hidden, so the report does not jump when a search starts.
    QSizePolicy keepRoom = lblAbort->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    lblAbort->setSizePolicy(keepRoom);
    lblAbort->setVisible(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSearch);
    buttons->addWidget(cmdEnd);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblReport);
    layout->addWidget(rtbSearchReport, 1);
    layout->addWidget(lblAbort);
    layout->addLayout(buttons);
    resize(platform::TwipsToPixels(8880), platform::TwipsToPixels(6300));
    connect(cmdSearch, &QPushButton::clicked, this, &fSearchMotors::cmdSearch_Click);
    connect(cmdEnd, &QPushButton::clicked, this, &QDialog::close);

    core::LocaliseForm(this);
    setWindowTitle(core::GetResString(466));
    lblAbort->setText(core::GetResString(455));
    RefreshContactSet();
}

void fSearchMotors::Show()
{
    fSearchMotors window;
    platformwidgets::ExecModal(window);
}

void fSearchMotors::AppendReport(const QString &text, actuator::ReportColour colour)
{
    static const QColor colours[] = { Qt::black, QColor(0, 0, 255), QColor(255, 0, 0) };
    QTextCursor cursor(rtbSearchReport->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(colours[int(colour)]);
    cursor.insertText(
        text.isEmpty() ? QStringLiteral("\n") : TimeOfDay() + QStringLiteral(" : ") + text + u'\n',
        format);
    rtbSearchReport->setTextCursor(cursor);
    rtbSearchReport->ensureCursorVisible();
    // The status line says what the search does now, over what a page's last write said; a
    // red line is a failure and shows as one.
    if (!text.isEmpty()) {
        core::Window().SetStatusBarText(text, 1);
        core::Window().ShowStatusError(colour == actuator::ReportColour::Red);
    }
}

void fSearchMotors::cmdSearch_Click()
{
    if (m_searching)
        return;
    QList<datapoints::LonMarkObjectPtr> objects;
    tree::GetSelectedObjects(objects);
    rtbSearchReport->clear();
    m_searching = true;
    m_closeAsked = false;
    cmdSearch->setEnabled(false);
    cmdEnd->setEnabled(false);
    lblAbort->setText(core::GetResString(455));
    lblAbort->setVisible(true);
    // Drawn now: the first exchanges may keep the window from drawing for seconds.
    repaint();

    platformwidgets::GetAsyncKeyState(
        platformwidgets::VK_ESCAPE); // an earlier press does not count
    actuator::MotorSearchLink link;
    link.exchange = actuator::ExchangeSmiRequest;
    link.aborted = actuator::EscapePressed;
    link.pumpEvents = [] { platform::DoEvents(); };
    link.report = [this](const QString &text, actuator::ReportColour colour) {
        AppendReport(text, colour);
    };
    const actuator::MotorSearchEnd end = actuator::SearchMotorsOfDevices(objects, link);
    AppendReport({}, actuator::ReportColour::Black);
    if (end != actuator::MotorSearchEnd::Aborted) {
        // A device that failed makes the whole search a failure; its line above says which.
        const bool failed = end == actuator::MotorSearchEnd::Failed;
        AppendReport(core::GetResString(452),
            failed ? actuator::ReportColour::Red : actuator::ReportColour::Black);
        RefreshContactSet();
        // The page's read does not outshine how the search ended.
        core::Window().SetStatusBarText(core::GetResString(452), 1);
        if (failed)
            core::Window().ShowStatusError(true);
    } else {
        AppendReport(core::GetResString(453), actuator::ReportColour::Red);
    }
    m_searching = false;
    cmdSearch->setEnabled(true);
    cmdEnd->setEnabled(true);
    lblAbort->setVisible(false);
    if (m_closeAsked)
        close();
}

void fSearchMotors::closeEvent(QCloseEvent *event)
{
    if (!m_searching) {
        QDialog::closeEvent(event);
        return;
    }
    // The search holds the window until it ends; it closes then, and Esc ends it sooner.
    event->ignore();
    m_closeAsked = true;
    lblAbort->setText(core::GetResString(kTextCloseAfterSearch));
}

void fSearchMotors::keyPressEvent(QKeyEvent *event)
{
    // Esc stops a search; it does not close the window.
    if (event->key() != Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}

} // namespace actuator
