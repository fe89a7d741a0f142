#include "InstallPages.h"

#include "controller/ControllerPages.h"
#include "sensor/SensorPages.h"
#include "tree/ftree.h"

void InstallPages()
{
    InstallObjectTree();
    InstallSensorPages();
    InstallControllerPages();
}
