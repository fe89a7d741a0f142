#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace core {

// The progress window, shown without a modal loop while the host's commands are processed; its
// label `Status` takes the texts of that work. While it exists the main window shows the
// hourglass.
class fProgress : public QDialog
{
    Q_OBJECT

public:
    explicit fProgress(QWidget *parent = nullptr);
    ~fProgress() override;

    QLabel *Status() const { return m_status; }

private:
    QLabel *m_status;
};

// The communication-failure notice, shown modally after a data-point operation had trouble
// reaching a device while the setting "MsgIfCommFailure" reads "1". Its check box decides whether
// it shows again: OK saves that choice, Esc leaves the setting alone.
class formMsg : public QDialog
{
    Q_OBJECT

public:
    explicit formMsg(QWidget *parent = nullptr);

private:
    void chkShowErrorMsg_Click();
    void cmdClose_Click();

    QLabel *m_lblMsg;
    QCheckBox *m_chkShowErrorMsg;
    QPushButton *m_cmdClose;
};

// The about box.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *parent = nullptr);
};

// A plain message window: title `Label1(0)`, message `Label1(2)`, which the caller fills before
// it shows the window.
class formHelp : public QDialog
{
    Q_OBJECT

public:
    explicit formHelp(QWidget *parent = nullptr);

    QLabel *Label1(int index) const;

private:
    QLabel *m_title;
    QLabel *m_message;
};

} // namespace core
