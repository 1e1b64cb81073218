/*
 * Checks lighting through a text log: the faked GL entry points append one line per call to
 * calls_, and the tests compare those lines, order included, with what they expect. Enums are
 * written in hex and floats with the stream's default six digits, so 1/sqrt(3) reads 0.57735. The
 * light records live in guest memory, reached through Light and F. SetUp installs the fakes and
 * then runs the static initialiser, so each test begins with the start-up defaults.
 */
#include <cmath>
#include <sstream>

#include "game/graphics/addresses.h"
#include "game/shared_store/frame_layout.h"
#include "shared_store_fixture.h"

namespace game::shared_store::testing {
namespace {

using namespace light_record;

class LightingTest : public SharedStoreTest {
 protected:
  void SetUp() override {
    SharedStoreTest::SetUp();
    const auto name = [this](const char* what) {
      return [this, what](PPCContext& c, uint8_t*) { Say(std::string(what) + " " + Hex(uint32_t(c.r3))); };
    };
    FakeAt(gfx::kGlEnable).Does(name("enable"));
    FakeAt(gfx::kGlDisable).Does(name("disable"));
    FakeAt(gfx::kGlLightfv).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t pname = uint32_t(c.r4);
      // GL_AMBIENT to GL_POSITION (0x1200 to 0x1203) take four floats, GL_SPOT_DIRECTION (0x1204)
      // three and the scalars after it one; reading more would log unrelated memory.
      const uint32_t n = pname <= 0x1203 ? 4 : pname == 0x1204 ? 3 : 1;
      Say("light " + Hex(uint32_t(c.r3)) + " " + Hex(pname) + Floats(b, uint32_t(c.r5), n));
    });
    FakeAt(gfx::kGlLightModelfv).Does([this](PPCContext& c, uint8_t* b) {
      Say("model " + Hex(uint32_t(c.r3)) + Floats(b, uint32_t(c.r4), 4));
    });
    // The layer's normalisation, as the GL-style layer does it.
    FakeAt(gfx::kVec3NormalizeInPlace).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t v = uint32_t(c.r3);
      const float x = rex::LoadF32(b, v), y = rex::LoadF32(b, v + 4), z = rex::LoadF32(b, v + 8);
      const float length = std::sqrt(x * x + y * y + z * z);
      // A zero vector stays as it is, which avoids dividing by zero and lets a directional light
      // at zero send 0 0 0 0.
      if (length == 0.0f) return;
      const float inverse = 1.0f / length;
      rex::StoreF32(b, v, x * inverse);
      rex::StoreF32(b, v + 4, y * inverse);
      rex::StoreF32(b, v + 8, z * inverse);
    });
    // This must add nothing to the log, because NoSetSwitchesEverythingOff compares its first
    // calls without clearing.
    Call(addr::kLightSetInitialiser);
  }
  static std::string Hex(uint32_t v) {
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
  }
  static std::string Floats(const uint8_t* b, uint32_t a, uint32_t n) {
    std::ostringstream s;
    for (uint32_t k = 0; k < n; ++k) s << " " << rex::LoadF32(b, a + 4 * k);
    return s.str();
  }
  void Say(const std::string& call) { calls_.push_back(call); }
  uint32_t Light(uint32_t i) const { return addr::kLightSet + kSize * i; }
  float F(uint32_t a) const { return rex::LoadF32(base(), a); }

  std::vector<std::string> calls_;
};

TEST_F(LightingTest, TheSetAfterStartUpLightsOnlyLightZero) {
  // Static construction: defaults, ambient 0.2, light 0 white.
  EXPECT_EQ(F(addr::kLightSet + light_set::kAmbient), 0.2f);
  EXPECT_EQ(F(Light(0) + kDiffuse), 1.0f);
  EXPECT_EQ(F(Light(1) + kDiffuse), 0.0f);
  EXPECT_EQ(F(Light(3) + kSpotCutoff), 180.0f);
  EXPECT_EQ(F(Light(3) + kSpotDirection + 8), -1.0f);
  Call(addr::kSceneLightingInit);
  Call(addr::kLightSetApplyIndex, {0});
  // The ambient sent is 1 although start-up stored 0.2, so the scene initialisation has changed it
  // in between. Position (1, 1, 1) goes out normalised with w = 0, and the spot direction is that
  // vector with y and z negated.
  std::vector<std::string> expected = {
      "model b53 1 1 1 1",
      "light 4000 1200 0 0 0 1",
      "light 4000 1202 1 1 1 1",
      "light 4000 1201 1 1 1 1",
      "light 4000 1203 0.57735 0.57735 0.57735 0",
      "light 4000 1204 0.57735 -0.57735 -0.57735",
      "light 4000 1205 0",
      "light 4000 1206 180",
      "light 4000 1207 1",
      "light 4000 1208 0",
      "light 4000 1209 0",
      "enable 4000",
  };
  for (uint32_t i = 1; i < 8; ++i) expected.push_back("disable " + Hex(0x4000 + i));
  expected.push_back("enable b50");
  EXPECT_EQ(calls_, expected);
  EXPECT_EQ(F(Light(0) + kPosition), 1.0f) << "the stored position is not normalised";
}

TEST_F(LightingTest, NoSetSwitchesEverythingOff) {
  std::vector<std::string> off;
  for (uint32_t i = 0; i < 8; ++i) off.push_back("disable " + Hex(0x4000 + i));
  off.push_back("disable b50");
  Call(addr::kLightSetApply, {0});
  EXPECT_EQ(calls_, off);
  calls_.clear();
  Call(addr::kGlDisableAllLights);
  EXPECT_EQ(calls_, off);
  calls_.clear();
  // An index without a set sends nothing, unlike the null set above, which switches the lights
  // off.
  Call(addr::kLightSetApplyIndex, {1});
  EXPECT_TRUE(calls_.empty()) << "there is no second set";
}

TEST_F(LightingTest, OneLightByKind) {
  struct Case {
    const char* name;
    int32_t kind;
    float cutoff;
    std::array<float, 3> position;
    std::vector<std::string> sent;  // the position, spot-cutoff calls, or every call for kind 0
  };
  // Kind 1 sends w = 0, kinds 2 and 3 send w = 1. Kind 3 uses the stored cutoff up to 90, so 120
  // goes out as 90; kinds 1 and 2 send 180 even with 45 stored.
  const Case cases[] = {
      {"off: one call", 0, 45, {1, 2, 3}, {"disable 4002"}},
      {"spot above the most", 3, 120, {1, 2, 3}, {"light 4002 1203 1 2 3 1", "light 4002 1206 90"}},
      {"spot within", 3, 45, {1, 2, 3}, {"light 4002 1203 1 2 3 1", "light 4002 1206 45"}},
      {"positional: the default cutoff", 2, 45, {1, 2, 3}, {"light 4002 1203 1 2 3 1", "light 4002 1206 180"}},
      {"directional at zero", 1, 45, {0, 0, 0}, {"light 4002 1203 0 0 0 0", "light 4002 1206 180"}},
      {"directional, normalised", 1, 45, {0, 3, 4}, {"light 4002 1203 0 0.6 0.8 0", "light 4002 1206 180"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls_.clear();
    const uint32_t light = Light(2);
    rex::Store32(base(), light + kKind, uint32_t(c.kind));
    rex::StoreF32(base(), light + kSpotCutoff, c.cutoff);
    for (uint32_t k = 0; k < 3; ++k) rex::StoreF32(base(), light + kPosition + 4 * k, c.position[k]);
    Call(addr::kLightApply, {light, 2});
    if (c.kind == 0) {
      EXPECT_EQ(calls_, c.sent);
      continue;
    }
    ASSERT_EQ(calls_.size(), 11u);
    // The parameters go out as 1200, 1202, 1201, 1203, 1204, 1205, 1206 and so on, which puts the
    // position at index 3 and the cutoff at index 6.
    EXPECT_EQ(calls_[3], c.sent[0]);
    EXPECT_EQ(calls_[6], c.sent[1]);
    EXPECT_EQ(calls_.back(), "enable 4002");
    // In the normalised case y is still 3 after 0.6 was sent, so the scaling works on a copy.
    EXPECT_EQ(F(light + kPosition + 4), c.position[1]) << "stored unchanged";
  }
  calls_.clear();
  Call(addr::kLightApply, {0, 2});
  EXPECT_TRUE(calls_.empty());
}

TEST_F(LightingTest, DirectionalLightsSpotDownTheirMirroredDirection) {
  struct Case {
    std::array<float, 3> d, spot;
  };
  // The spot is the normalised direction with y and z negated: (3, 0, -4) has length 5 and gives
  // (0.6, 0, 0.8). The first direction is too short to normalise and falls back to (0, -1, 0)
  // instead of about (0.71, 0.71, 0).
  const Case cases[] = {{{1e-7f, -1e-7f, 0}, {0, -1, 0}}, {{0, 2, 0}, {0, -1, 0}}, {{3, 0, -4}, {0.6f, 0, 0.8f}}};
  const uint32_t d = Alloc(12);
  for (const Case& c : cases) {
    for (uint32_t k = 0; k < 3; ++k) rex::StoreF32(base(), d + 4 * k, c.d[k]);
    Call(addr::kLightSetDirectional, {Light(5), d});
    EXPECT_EQ(int32_t(rex::Load32(base(), Light(5) + kKind)), kDirectional);
    for (uint32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(F(Light(5) + kPosition + 4 * k), c.d[k]);
      EXPECT_FLOAT_EQ(F(Light(5) + kSpotDirection + 4 * k), c.spot[k]) << c.d[0] << " " << k;
    }
  }
}

}  // namespace
}  // namespace game::shared_store::testing
