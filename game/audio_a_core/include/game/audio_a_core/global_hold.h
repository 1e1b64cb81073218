#pragma once
// The library's global lock held for a scope, as the players of both the core and the platform layer
// take it around their queue and player steps.
#include <cstdint>

#include "game/audio_a_core/addresses.h"
#include "rex/dispatcher.h"

namespace game::audio_a_core {

// Takes the lock now and leaves it at the end of the scope; leaving keeps the result the scope set
// in r3.
class GlobalHold {
 public:
  GlobalHold(PPCContext& ctx, uint8_t* base) : ctx_(ctx), base_(base) { rex::CallGuest(ctx_, base_, addr::kSndALock); }
  ~GlobalHold() {
    const uint64_t result = ctx_.r3;
    rex::CallGuest(ctx_, base_, addr::kSndAUnlock);
    ctx_.r3 = result;
  }
  GlobalHold(const GlobalHold&) = delete;
  GlobalHold& operator=(const GlobalHold&) = delete;

 private:
  PPCContext& ctx_;
  uint8_t* base_;
};

}  // namespace game::audio_a_core
