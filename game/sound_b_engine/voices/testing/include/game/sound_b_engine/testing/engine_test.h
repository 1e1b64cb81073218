#pragma once
// What the engine's tests share: the kit's fixture with the base services, fakes of the first
// part's and the modules' kernels that behave as those do, bus records in guest memory, chain nodes
// that render what a test scripts, and the oracle.

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_engine/layouts.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "rex/testing/oracle.h"

namespace game::sound_b_engine {

// Guest addresses of the tests' own scripted renderers.
constexpr uint32_t kTestWindow = 0x8FFD8000;
constexpr uint32_t kScriptedRender = kTestWindow + 0x00;

class SoundBEngineTest : public sound_b_processing::testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    FakeAt(bp::kSndBBaseDestruct).Does([](PPCContext& c, uint8_t* b) { rex::Store32(b, uint32_t(c.r3), bp::kSndBRootClass); });
    clear_ = &FakeAt(bm::kSndBBusClear).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t bus = uint32_t(c.r3);
      for (uint32_t i = 0; i < rex::Load32(b, bus + sound_b_processing::channel_set::kBufferCount) && i < 16; ++i) {
        const uint32_t buf = rex::Load32(b, bus + 4 * i);
        for (uint32_t k = 0; k < rex::Load32(b, bus + sound_b_processing::channel_set::kSampleCount); ++k) rex::StoreF32(b, buf + 4 * k, 0.0f);
        rex::Store8(b, bus + sound_b_processing::channel_set::kPresence + i, 0);
      }
    });
    add_ = &FakeAt(bm::kSndBMixAdd).Does([](PPCContext& c, uint8_t* b) {
      for (uint32_t k = 0; k < uint32_t(c.r5); ++k) {
        const uint32_t d = uint32_t(c.r3) + 4 * k;
        rex::StoreF32(b, d, rex::LoadF32(b, d) + rex::LoadF32(b, uint32_t(c.r4) + 4 * k));
      }
    });
    scaled_ = &FakeAt(bp::kSndBMixScaledAdd).Does([](PPCContext& c, uint8_t* b) {
      const float g = float(c.f1);
      for (uint32_t k = 0; k < uint32_t(c.r5); ++k) {
        const uint32_t d = uint32_t(c.r3) + 4 * k;
        const float p = rex::LoadF32(b, uint32_t(c.r4) + 4 * k) * g;
        rex::StoreF32(b, d, p + rex::LoadF32(b, d));
      }
    });
    FakeAt(kScriptedRender).Does([this](PPCContext& c, uint8_t*) {
      if (render_) render_(uint32_t(c.r3), uint32_t(c.r4));
    });
    scripted_class_ = NewClass({{0, kScriptedRender}});
  }

  // A bus record with `channels` buffers of `samples` floats (16-byte aligned), filled with `fill`.
  uint32_t NewBus(uint32_t channels, uint32_t samples, float fill = 0.0f, uint32_t buffers = 0xFFFFFFFF) {
    const uint32_t bus = Alloc(sound_b_processing::channel_set::kSize);
    rex::Store32(base(), bus + sound_b_processing::channel_set::kBufferCount, channels);
    rex::Store32(base(), bus + sound_b_processing::channel_set::kSampleCount, samples);
    rex::StoreF32(base(), bus + sound_b_processing::channel_set::kSingle76, 48000.0f);
    for (uint32_t i = 0; i < std::min(channels, 16u) && i < buffers; ++i) {
      const uint32_t b = Alloc(4 * std::max(samples, 1u) + 64);
      rex::Store32(base(), bus + 4 * i, b);
      SetFloats(b, std::vector<float>(samples, fill));
    }
    return bus;
  }
  uint32_t Channel(uint32_t bus, uint32_t i) { return rex::Load32(base(), bus + 4 * i); }
  uint8_t WrittenFlag(uint32_t bus, uint32_t i) { return rex::Load8(base(), bus + sound_b_processing::channel_set::kPresence + i); }
  uint32_t Produced(uint32_t bus) { return rex::Load32(base(), bus + sound_b_processing::channel_set::kChannelCount); }
  void SetFloats(uint32_t at, const std::vector<float>& v) {
    for (size_t i = 0; i < v.size(); ++i) rex::StoreF32(base(), at + uint32_t(4 * i), v[i]);
  }
  std::vector<float> Floats(uint32_t at, size_t n) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = rex::LoadF32(base(), at + uint32_t(4 * i));
    return v;
  }

  // A renderable object whose Render runs the test's script (object, bus).
  uint32_t NewScripted(std::function<void(uint32_t, uint32_t)> render) {
    render_ = std::move(render);
    const uint32_t object = Alloc(64);
    rex::Store32(base(), object, scripted_class_);
    return object;
  }
  // Links `node` to `parent` as the node before it (a link record whose first word is the parent).
  void LinkParent(uint32_t node, uint32_t parent) {
    const uint32_t link = Alloc(16);
    rex::Store32(base(), link, parent);
    rex::Store32(base(), node + node::kParentLink, link);
  }

  static uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
  static bool HasScipy() { return rex::testing::RunCommand("/usr/bin/python3 -c 'import scipy.signal' 2>/dev/null"); }
  bool Oracle(const rex::testing::OracleFiles& files, const std::string& command, const std::string& extra = "") {
    return rex::testing::RunCommand(std::string("/usr/bin/python3 ") + ENGINE_ORACLE + " " + command + " " +
                                    files.folder().string() + " " + extra);
  }

  rex::testing::Fake* clear_ = nullptr;
  rex::testing::Fake* add_ = nullptr;
  rex::testing::Fake* scaled_ = nullptr;
  std::function<void(uint32_t, uint32_t)> render_;
  uint32_t scripted_class_ = 0;
};

}  // namespace game::sound_b_engine
