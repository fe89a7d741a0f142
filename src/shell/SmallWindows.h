#pragma once

#include <QDialog>

// The communication-failure notice, shown modally after a data-point operation had trouble
// reaching a device while the setting "MsgIfCommFailure" reads "1".
class formMsg : public QDialog
{
    Q_OBJECT

public:
    explicit formMsg(QWidget *parent = nullptr);
};
