/*
 * Installs the main window, the object tree, and then the sensor, actuator and controller pages by
 * calling their install functions in turn.
 */
#include "InstallPages.h"

#include "actuator/ActuatorPages.h"
#include "controller/ControllerPages.h"
#include "mainwindow/MainWindowLink.h"
#include "sensor/SensorPages.h"
#include "tree/ftree.h"

namespace vardek {

void InstallPages()
{
    mainwindow::InstallMainWindow();
    tree::InstallObjectTree();
    sensor::InstallSensorPages();
    actuator::InstallActuatorPages();
    controller::InstallControllerPages();
}

} // namespace vardek
