#include "controllerfile/AutomatonCp.h"
#include "datapoints/HexText.h"
#include "controller/ControllerPages.h"
