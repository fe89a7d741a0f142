#include "InstallPages.h"

#include "actuator/ActuatorPages.h"
#include "sensor/SensorPages.h"
#include "tree/ftree.h"

void InstallPages()
{
    InstallObjectTree();
    InstallSensorPages();
    InstallActuatorPages();
}
