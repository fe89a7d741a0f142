#include "InstallPages.h"

#include "sensor/SensorPages.h"
#include "tree/ftree.h"

void InstallPages()
{
    InstallObjectTree();
    InstallSensorPages();
}
