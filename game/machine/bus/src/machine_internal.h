#pragma once
// The handler families' shared accessors live with the subsystem's headers, where its group modules
// reach them too.
#include "game/machine/emulated_bytes.h"

namespace game::machine {

// The bus logs the first access of each row and width that finds no handler once per process; this
// lets the next one log again.
void ResetBusNoticesForTest();

}  // namespace game::machine
