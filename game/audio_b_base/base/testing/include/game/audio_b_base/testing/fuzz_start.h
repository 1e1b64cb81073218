#pragma once
// The start a fuzz harness of library B makes once per process, before its first input: the base
// services started with no notify callback, so that the notices the input provokes go nowhere.
#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace game::audio_b_base::testing {

inline void StartBaseOnce(rex::fuzzing::Harness& harness, PPCContext& ctx) {
  static const bool started = [&] {
    rex::Store32(harness.base(), addr::kNotifyCallback, 0);
    harness.Call(ctx, addr::kSndBBaseInit, {});
    return true;
  }();
  (void)started;
}

}  // namespace game::audio_b_base::testing
