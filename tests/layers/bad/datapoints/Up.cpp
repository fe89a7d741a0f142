#include "datapoints/HexText.h"
#include "shell/OpenedObjects.h"
