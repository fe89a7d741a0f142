#include "lns/Lns.h"
#include "shell/AutomationServer.h"
#include "shell/Socket.h"
