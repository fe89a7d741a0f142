#include "lns/LnsError.h"
