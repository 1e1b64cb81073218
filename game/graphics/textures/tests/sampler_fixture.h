#pragma once
// The texture tests' fixture: the layer started on the platform's stand-in device, and the trace of the
// calls that set a unit's texture and sampler states.

#include "game/graphics/testing/device_fixture.h"
#include "guest/imports.h"

namespace game::graphics::testing {

class SamplerTest : public DeviceTest {
 protected:
  // "SetTexture(unit,texture)", "State(unit,state,value)" and one entry per state setter.
  void SpyOnSamplers() {
    Spy({{guest::kD3DDevice_SetTexture, "SetTexture", 1, 2},
         {guest::kSetSamplerState, "State", 1, 3},
         {guest::kTraceHook24, "Min", 1, 2},
         {guest::kTraceHook25, "Mag", 1, 2},
         {guest::kTraceHook26, "Bias", 1, 2},
         {guest::kTraceHook27, "Largest", 1, 2},
         {guest::kTraceHook28, "Smallest", 1, 2}});
  }
};

}  // namespace game::graphics::testing
