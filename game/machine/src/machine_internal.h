#pragma once
// The handler families' shared accessors live with the subsystem's headers, where its group modules
// reach them too.
#include "game/machine/emulated_bytes.h"
