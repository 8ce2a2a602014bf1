#pragma once

// Everything the monitor and card-reader classes use of the device library.

#include "tkcipher.h"
#include "tkcmdsetcsafe.h"
#include "tkcmdsetddi.h"
#include "tkdatalog.h"
#include "tkmessages.h"
#include "tktypes.h"
#include "tkusbplatform.h"
