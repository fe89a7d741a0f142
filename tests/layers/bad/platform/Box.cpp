#include "platformwidgets/Colors.h"
