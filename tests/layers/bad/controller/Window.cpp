#include "controller/formConfigLoad.h"
#include "mainwindow/fMain.h"
