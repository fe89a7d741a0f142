#include "tree/ftree.h"
  #  include "sensor/formSteps.h"
