/*
 * Keeps the main window in a QPointer, so it reads null once destroyed.
 */
#include "core/MainForm.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget> g_mainForm;
}

QWidget *MainForm()
{
    return g_mainForm.data();
}

void SetMainForm(QWidget *mainForm)
{
    g_mainForm = mainForm;
}
