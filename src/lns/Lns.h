#pragma once

// The LNS object server stand-in: include this for the whole object graph.

#include "lns/Channel.h"
#include "lns/Device.h"
#include "lns/Formats.h"
#include "lns/LnsError.h"
#include "lns/Network.h"
#include "lns/ObjectServer.h"
#include "lns/Records.h"
#include "lns/SimDevice.h"
