#include "datapoints/HexText.h"
#include "shell/fMain.h"
