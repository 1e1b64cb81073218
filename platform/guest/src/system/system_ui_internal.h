#pragma once
// What the request cancel of the input library asks of the system UI.

#include <cstdint>

namespace guest {

// Cancels the message box shown on the request block, if one is: the block finishes as cancelled
// under the system UI's lock before this returns. False when no box runs on that block.
bool CancelSystemUiRequest(uint8_t* base, uint32_t block);

}  // namespace guest
