#include "lns/NetworkDb.h"
#include "platform/Registry.h"
#include "platformwidgets/Dialogs.h"
