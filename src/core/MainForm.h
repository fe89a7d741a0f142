#pragma once

class QWidget;

// The main window, once it exists: the default target of the busy cursor and the owner of the
// menu items that small windows tick. Null until the main window registers itself.
QWidget *MainForm();
void SetMainForm(QWidget *mainForm);
