#include "InstallPages.h"

#include "configfiles/CImpExpConfig.h"
#include "sensor/SensorPages.h"
#include "tree/ftree.h"

void InstallPages()
{
    InstallObjectTree();
    InstallSensorPages();
    InstallConfigFiles();
}
