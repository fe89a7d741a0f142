#include "pages/PageSkeleton.h"
#include "controller/Records.h"
