#pragma once

#include "actuator/MotorSearchRun.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;

namespace actuator {

// The motor search tool of the Edit menu: searches the SMI motors of every device ticked in the
// destination list and shows a timed, coloured report. Modal; a close asked for while it searches
// is kept until the search ends (Esc ends it).
class fSearchMotors : public QDialog
{
    Q_OBJECT

public:
    explicit fSearchMotors(QWidget *parent = nullptr);

    // Shows the window modally, as the menu does.
    static void Show();

    void cmdSearch_Click();
    // One report line: the time, " : " and the text; an empty text gives an empty line.
    void AppendReport(const QString &text, actuator::ReportColour colour);
    bool IsSearching() const { return m_searching; }

    QTextEdit *const rtbSearchReport;
    QPushButton *const cmdSearch;
    QPushButton *const cmdEnd;
    QLabel *const lblAbort;
    QLabel *const lblReport;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_searching = false;
    bool m_closeAsked = false;
};

} // namespace actuator
