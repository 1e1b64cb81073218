// The commands' direct calls of the module's own functions: a frame drawn while they stand makes the
// same GL-style calls with the same vertices as one drawn with every such call going through the
// dispatcher, and a stand-in put at one of their addresses after a direct frame sees the next calls.
#include "draw_test.h"
#include "guest/containers.h"

namespace game::text_draw::testing {
namespace {

namespace sd = sprite_desc;
namespace bd = batch_desc;
namespace bv = batch_vertex;

constexpr uint32_t kKeyA = 0x00510001, kKeyB = 0x00520001;

// The module functions the commands call directly while they stand.
const std::vector<uint32_t>& OwnAddresses() {
  static const std::vector<uint32_t> addresses = {
      addr::kDrawStateSetBlend,        addr::kDrawStateSetBlendMode,   addr::kDrawStateSetTextureUnit,
      addr::kDrawStateSetTextureEnabled, addr::kDrawStateBindTexture,  addr::kDrawStateSetTexEnvMode,
      addr::kDrawStateSetVertexArray,  addr::kDrawStateVertexPointer,  addr::kDrawStateSetClientUnit,
      addr::kDrawStateSetTexCoordArray, addr::kDrawStateTexCoordPointer, addr::kDrawStateSetColorArray,
      addr::kDrawStateColorPointer,    addr::kDrawStateSetWrap,        addr::kDrawStateSetFilter,
      addr::kDrawStateReset,           addr::kDrawQueuePush,           addr::kSpriteCommandInit,
      addr::kQuadBatchCommandInit,     addr::kVec3TransformInPlace,    addr::kSpriteVertexBuild,
      addr::kQuadOnScreen,
  };
  return addresses;
}

class OwnCallsTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    LayF(addr::kDrawThreshold, {0.001f});
    LayF(addr::kDrawCentreFactor, {0.5f});
    LayF(addr::kBatchBoundsMinStart, {1e30f});
    LayF(addr::kBatchBoundsMaxStart, {-1e30f});
    textures_[kKeyA] = Texture(7, 256, 128);
    textures_[kKeyB] = Texture(9, 64, 32, 0x9004);
  }

  uint32_t SpriteDesc(uint32_t key, float x, float angle, uint32_t flags, uint32_t next) {
    const uint32_t d = Alloc(sd::kSize);
    LayWords(d, {key});
    LayF(d + sd::kSource, {4, 2, 40, 20});
    LayWords(d + sd::kBlend, {2, 1, 1, 0, flags});
    LayF(d + sd::kBase, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    LayF(d + sd::kTranslation, {x, 60, 0, 0, 0, angle, 1.5f, 1, 1, 0, 0, 0});
    LayWords(d + sd::kColour, {0x80C0FF40, 16, 13, next});
    return d;
  }
  uint32_t BatchDesc() {
    const uint32_t d = Alloc(bd::kSize);
    LayWords(d, {kKeyB, 0});
    guest::GuestVector v(ctx, base(), d + bd::kVertices, bv::kSize);
    v.Construct();
    for (uint32_t i = 0; i < 8; ++i) {
      uint8_t e[bv::kSize];
      const float f[5] = {float(10 * i), float(3 * (i % 4)), 0.25f, float(2 * i), float(i)};
      for (int k = 0; k < 5; ++k) rex::StoreBE32(e + 4 * k, std::bit_cast<uint32_t>(f[k]));
      e[20] = uint8_t(i), e[21] = 9, e[22] = 8, e[23] = 250;
      v.PushBack(e);
    }
    LayF(d + bd::kTranslation, {5, 6, 0, 0, 0, 0.5f, 2, 2, 1});
    LayWords(d + bd::kBlend, {1, 0, 16, 0});
    return d;
  }

  // One frame: a quad, a one-layer sprite, a two-layer sprite asking for the off-screen test and a
  // two-glyph batch, filed, flushed and cleared.
  std::pair<std::vector<std::string>, std::vector<Draw>> Frame() {
    const uint32_t quad = Alloc(quad::kRecordSize);
    LayF(quad, {10, 20, 30, 40});
    LayWords(quad + quad::kBlend, {3, 0x11223380, 16});
    Call(addr::kDrawQueueAddQuad, {quad, 0, 0, 0});
    Call(addr::kDrawQueueAddDesc, {SpriteDesc(kKeyA, 100, 0.3f, 0, 0), 1, 0, 0});
    Call(addr::kSpriteCommandCreate, {SpriteDesc(kKeyB, 120, 0.0f, 0, 0)});
    const uint32_t layer = uint32_t(Result());
    Call(addr::kDrawQueueAddDesc, {SpriteDesc(kKeyA, 90, -0.2f, sprite::kCullOffScreen, layer), 2, 0, 0});
    Call(addr::kDrawQueueAddQuadBatch, {BatchDesc(), 3, 0, 0});
    TakeLog();
    draws_.clear();
    Call(addr::kDrawQueueFlush, {0});
    Call(addr::kDrawQueueClearAll);
    return {TakeLog(), std::exchange(draws_, {})};
  }
};

TEST_F(OwnCallsTest, DirectCallsMakeTheCallsOfTheDispatchedOnes) {
  const auto direct = Frame();
  ASSERT_EQ(direct.second.size(), 4u);

  // Every own function behind a forwarding stand-in that counts its calls.
  std::map<uint32_t, int> passed;
  for (uint32_t a : OwnAddresses()) {
    const rex::runtime::GuestFunction body = dispatcher().Lookup(a);
    ASSERT_NE(body, nullptr);
    FakeAt(a).Does([&passed, a, body](PPCContext& c, uint8_t* b) {
      ++passed[a];
      body(c, b);
    });
  }
  const auto dispatched = Frame();
  for (uint32_t a : OwnAddresses()) EXPECT_GT(passed[a], 0) << std::hex << a;

  EXPECT_EQ(direct.first, dispatched.first);
  ASSERT_EQ(direct.second.size(), dispatched.second.size());
  for (size_t i = 0; i < direct.second.size(); ++i) {
    EXPECT_EQ(direct.second[i].count, dispatched.second[i].count) << i;
    EXPECT_EQ(direct.second[i].bytes, dispatched.second[i].bytes) << i;
  }
}

TEST_F(OwnCallsTest, AStandInPutAfterADirectFrameSeesTheNextCalls) {
  Frame();
  int blends = 0;
  FakeAt(addr::kDrawStateSetBlendMode).Does([&](PPCContext&, uint8_t*) { ++blends; });
  const auto frame = Frame();
  EXPECT_EQ(blends, 4);  // one per drawn command
  // What remains of the blend factors is the two resets of the flush.
  EXPECT_EQ(std::count_if(frame.first.begin(), frame.first.end(),
                          [](const std::string& line) { return line.rfind("GlBlendFuncSeparate", 0) == 0; }),
            2);
}

}  // namespace
}  // namespace game::text_draw::testing
