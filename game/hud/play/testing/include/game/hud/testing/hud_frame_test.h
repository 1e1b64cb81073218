#pragma once
// What the heads-up and menu frame tests share over the GL-style layer's fixture: the frame's
// neighbours that take no part in a 2D frame faked (post effects, meshes, model sets, deferred frees,
// resource handles, at-exit registration), the language flag 0, the draw queue's threshold and
// clear-colour scale, a background colour for the clear stage, the text layer's centring factor,
// every layout space the size of the frame with one of them current, and a camera that maps layout
// pixels onto the frame. Each test lays its own blend table.
#include <initializer_list>

#include "game/bridges/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/testing/layer_frame_fixture.h"
#include "game/graphics/testing/pillow_frame.h"
#include "game/graphics/text_layout.h"
#include "game/models/addresses.h"
#include "game/resources/addresses.h"
#include "game/services/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/startup.h"

namespace game::hud::testing {

class HudFrameTest : public graphics::testing::LayerFrameTest {
 protected:
  static constexpr uint32_t kW = kv_plume::kFrameWidth, kH = kv_plume::kFrameHeight;
  static constexpr uint32_t kLayoutSpace = 13;
  // The background word (red, green, blue in its high bytes) and the frame's colour where nothing is drawn.
  static constexpr uint32_t kBackgroundWord = 0x305070FFu;
  static kv_plume::testing::Pixel Background() { return graphics::testing::ClearStageColour(kBackgroundWord); }

  // `more`: further neighbours of the test's own to fake.
  void SetUpFrame(std::initializer_list<uint32_t> more = {}) {
    for (uint32_t a : {bridges::addr::kPostEffectSetup, bridges::addr::kPostEffectBegin, bridges::addr::kPostEffectEnd,
                       bridges::addr::kPostEffectDraw, bridges::addr::kPostEffectRelease, models::addr::kMeshDrawFrame,
                       models::addr::kModelSetDrawFrame, top_level::addr::kHeapDeferFrees, top_level::addr::kHeapFlushFrees,
                       resources::addr::kResourceHandleInit, resources::addr::kResourceRelease,
                       resources::addr::kResourceReleaseEx, guest::kRegisterAtExit}) {
      FakeAt(a);
    }
    for (uint32_t a : more) FakeAt(a);
    FakeAt(bridges::addr::kPostEffectGet).Returns(0);
    FakeAt(services::addr::kLanguageFlag).Returns(0);
    rex::StoreF32(base(), td::kDrawThreshold, 0.001f);
    rex::StoreF32(base(), td::kClearColourScale, 1.0f / 255.0f);
    Call(gfx::kSharedWordSet, {kBackgroundWord});
    rex::StoreF32(base(), gfx::kCentringFactor, 0.5f);
    for (uint32_t i = 0; i < 16; ++i) LayWords(gfx::kCoordSpaceTable + i * graphics::coord_space_entry::kSize, {kW, kH});
    Call(gfx::kCoordSpaceSelect, {kLayoutSpace, kLayoutSpace});
  }
  // Layout pixels onto the frame: x from 0 at the left, y from 0 at the top.
  void PixelCamera() {
    FakeAt(models::addr::kCameraGetMatrix).Does([](PPCContext& c, uint8_t* b) {
      const float rows[16] = {2.0f / kW, 0, 0, -1, 0, -2.0f / kH, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
      for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(b, uint32_t(c.r3) + 4 * i, rows[i]);
    });
  }
};

}  // namespace game::hud::testing
