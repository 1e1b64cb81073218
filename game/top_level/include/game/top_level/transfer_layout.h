#pragma once
// What the staged message transfer uses of a message stream and a network message.

#include <cstdint>

namespace game::top_level {

// The stream's error word.
constexpr uint32_t kNetStreamErrorWord = 16;
// The message's three stage operations, each (message, stream) -> status, 0 to go on.
constexpr uint32_t kNetMessageStageSlots[3] = {1, 2, 3};

}  // namespace game::top_level
