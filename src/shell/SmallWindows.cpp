#include "shell/SmallWindows.h"

// Placeholder until the small windows are built.
formMsg::formMsg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("formMsg"));
}
