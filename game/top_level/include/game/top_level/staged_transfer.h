#pragma once
// Staged transfer of one network message through a message stream.

#include <cstdint>

#include "rex/ppc_context.h"

namespace game {

// (stream, message) -> the stream's error word after the stages.
inline constexpr uint32_t kHandlerQueryChain = 0x8219C600u;

// What the transfer uses of the stream and the message.
inline constexpr uint32_t kNetStreamErrorWord = 16;
inline constexpr uint32_t kNetMessageStageSlots[3] = {1, 2, 3};

void HandlerQueryChain(PPCContext& ctx, uint8_t* base);

}  // namespace game
