#include "InstallPages.h"

#include "actuator/ActuatorPages.h"
#include "configfiles/CImpExpConfig.h"
#include "controller/ControllerPages.h"
#include "sensor/SensorPages.h"
#include "tree/ftree.h"

void InstallPages()
{
    InstallObjectTree();
    InstallSensorPages();
    InstallActuatorPages();
    InstallConfigFiles();
    InstallControllerPages();
}
