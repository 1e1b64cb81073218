// The commands' direct calls of the module's own functions and their host forms of the core's matrix
// routines: a frame drawn while they stand makes the same GL-style calls with the same vertices (and
// the same matrices, bit for bit) as one drawn with every such call going through the dispatcher, and
// a stand-in put at one of their addresses after a direct frame sees the next calls.
#include <algorithm>
#include <limits>
#include <random>

#include "draw_test.h"
#include "game/core/addresses.h"
#include "guest/allocation.h"
#include "guest/containers.h"

namespace game::text_draw::testing {
namespace {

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

// The core's routines whose host forms the commands run while they stand.
const std::vector<uint32_t>& CoreAddresses() {
  static const std::vector<uint32_t> addresses = {
      cr::kMat4TransformPoint, cr::kSinCos,       cr::kMat4Translation, cr::kMat4RotateX,  cr::kMat4RotateY,
      cr::kMat4RotateZ,        cr::kMat4ScaleAxes, cr::kMat4Translate,  cr::kMat4Multiply,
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
    const uint32_t d = Alloc(sprite_desc::kSize);
    LayWords(d, {key});
    LayF(d + sprite_desc::kSource, {4, 2, 40, 20});
    LayWords(d + sprite_desc::kBlend, {2, 1, 1, 0, flags});
    LayF(d + sprite_desc::kBase, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    LayF(d + sprite_desc::kTranslation, {x, 60, 0, 0, 0, angle, 1.5f, 1, 1, 0, 0, 0});
    LayWords(d + sprite_desc::kColour, {0x80C0FF40, 16, 13, next});
    return d;
  }
  uint32_t BatchDesc() {
    const uint32_t d = Alloc(batch_desc::kSize);
    LayWords(d, {kKeyB, 0});
    guest::GuestVector v(ctx, base(), d + batch_desc::kVertices, batch_vertex::kSize);
    v.Construct();
    for (uint32_t i = 0; i < 8; ++i) {
      uint8_t e[batch_vertex::kSize];
      const float f[5] = {float(10 * i), float(3 * (i % 4)), 0.25f, float(2 * i), float(i)};
      for (int k = 0; k < 5; ++k) rex::StoreBE32(e + 4 * k, std::bit_cast<uint32_t>(f[k]));
      e[20] = uint8_t(i), e[21] = 9, e[22] = 8, e[23] = 250;
      v.PushBack(e);
    }
    LayF(d + batch_desc::kTranslation, {5, 6, 0, 0, 0, 0.5f, 2, 2, 1});
    LayWords(d + batch_desc::kBlend, {1, 0, 16, 0});
    return d;
  }

  // Puts a stand-in that counts its calls and runs the body it replaced at each address.
  void Forward(const std::vector<uint32_t>& addresses, std::map<uint32_t, int>& passed) {
    for (uint32_t a : addresses) {
      const rex::runtime::GuestFunction body = dispatcher().Lookup(a);
      ASSERT_NE(body, nullptr);
      FakeAt(a).Does([&passed, a, body](PPCContext& c, uint8_t* b) {
        ++passed[a];
        body(c, b);
      });
    }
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

  // Every own function and every core routine with a host form behind a forwarding stand-in that
  // counts its calls (the frame rotates about z only).
  std::map<uint32_t, int> passed;
  Forward(OwnAddresses(), passed);
  Forward(CoreAddresses(), passed);
  const auto dispatched = Frame();
  for (uint32_t a : OwnAddresses()) EXPECT_GT(passed[a], 0) << std::hex << a;
  for (uint32_t a : CoreAddresses()) {
    if (a != core::addr::kMat4RotateX && a != core::addr::kMat4RotateY) {
      EXPECT_GT(passed[a], 0) << std::hex << a;
    }
  }

  EXPECT_EQ(direct.first, dispatched.first);
  ASSERT_EQ(direct.second.size(), dispatched.second.size());
  for (size_t i = 0; i < direct.second.size(); ++i) {
    EXPECT_EQ(direct.second[i].count, dispatched.second[i].count) << i;
    EXPECT_EQ(direct.second[i].bytes, dispatched.second[i].bytes) << i;
  }
}

// The flush runs a quad's draw, and the clear its destroy, in place while the command's slot leads to
// the module's own: the same calls, vertices and freed blocks (so the same blocks for the next
// commands, in the same order) as through a stand-in at each slot's address, which is reached.
TEST_F(OwnCallsTest, QuadsDrawnAndFreedInPlaceMatchTheirSlotsCalledThroughTheDispatcher) {
  UseDefaultHeap();
  ASSERT_TRUE(guest::DefaultHeapServesDelete());
  struct Run {
    std::vector<std::string> log;
    std::vector<Draw> draws;
    uint32_t live = 0;
    std::vector<size_t> reused;  // for each block handed out after the clear, the filed command it was
  };
  auto run = [&] {
    Run r;
    std::vector<uint32_t> filed;
    for (uint32_t i = 0; i < 6; ++i) {
      const uint32_t quad = Alloc(quad::kRecordSize);
      LayF(quad, {10.0f + float(i), 20, 30, 40});
      // One alpha at the threshold's byte value 0 (drawn nothing), one on a mapped layout.
      LayWords(quad + quad::kBlend, {i % 3, i == 2 ? 0x11223300u : 0x11223380u + i, i == 4 ? 3u : 16u});
      Call(addr::kDrawQueueAddQuad, {quad, i % 2 == 0 ? 0u : 5u, 0, 0});
      if (i == 3) Call(addr::kDrawQueueAddDesc, {SpriteDesc(kKeyA, 100, 0.3f, 0, 0), 5, 0, 0});
    }
    for (uint32_t slot : {0u, 5u}) {
      const uint32_t list = addr::kDrawQueueLists + draw_queue::kListSize * slot;
      for (uint32_t at = rex::Load32(base(), list); at < rex::Load32(base(), list + 4); at += 4) {
        filed.push_back(rex::Load32(base(), at));
      }
    }
    TakeLog();
    draws_.clear();
    Call(addr::kDrawQueueFlush, {0});
    Call(addr::kDrawQueueClearAll);
    r.log = TakeLog();
    r.draws = std::exchange(draws_, {});
    r.live = guest::DefaultHeapLiveBlocks();
    std::vector<uint32_t> next;
    for (size_t k = 0; k < filed.size(); ++k) next.push_back(guest::GuestNew(ctx, base(), quad::kCommandSize));
    for (auto it = next.rbegin(); it != next.rend(); ++it) guest::GuestDelete(ctx, base(), *it);
    for (uint32_t block : next) r.reused.push_back(size_t(std::find(filed.begin(), filed.end(), block) - filed.begin()));
    return r;
  };
  const Run direct = run();
  ASSERT_EQ(direct.draws.size(), 6u);  // five of the six quads and the sprite
  std::map<uint32_t, int> passed;
  Forward({addr::kQuadCommandDraw, addr::kDrawCommandDestroy}, passed);
  const Run dispatched = run();
  EXPECT_EQ(passed[addr::kQuadCommandDraw], 6);
  EXPECT_EQ(passed[addr::kDrawCommandDestroy], 6);
  EXPECT_EQ(direct.log, dispatched.log);
  ASSERT_EQ(direct.draws.size(), dispatched.draws.size());
  for (size_t i = 0; i < direct.draws.size(); ++i) EXPECT_EQ(direct.draws[i].bytes, dispatched.draws[i].bytes) << i;
  EXPECT_EQ(direct.live, dispatched.live);
  EXPECT_EQ(direct.reused, dispatched.reused);
}

// One core routine at a time behind a stand-in, the others standing: the routine is still reached
// (a stand-in at the sine and cosine alone takes the rotations off their host form but not the
// rest of the placement), and the frame is the direct one.
TEST_F(OwnCallsTest, AStandInAtOneCoreRoutineAloneSeesItsCalls) {
  const auto direct = Frame();
  for (uint32_t a : CoreAddresses()) {
    if (a == core::addr::kMat4RotateX || a == core::addr::kMat4RotateY) continue;  // the frame turns about z only
    const rex::runtime::GuestFunction body = dispatcher().Lookup(a);
    std::map<uint32_t, int> passed;
    Forward({a}, passed);
    const auto frame = Frame();
    dispatcher().SetFunction(a, body);
    EXPECT_GT(passed[a], 0) << std::hex << a;
    EXPECT_EQ(frame.first, direct.first) << std::hex << a;
    ASSERT_EQ(frame.second.size(), direct.second.size()) << std::hex << a;
    for (size_t i = 0; i < frame.second.size(); ++i) EXPECT_EQ(frame.second[i].bytes, direct.second[i].bytes) << i;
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

// The module's functions are asked for before each direct call, not once per draw: a stand-in that a
// GL-style call puts in part way through a quad's draw is reached by that draw's next wrapper calls.
TEST_F(OwnCallsTest, AStandInPutByAGlStyleCallMidDrawSeesTheDrawsNextCalls) {
  constexpr uint32_t kVertexArray = 0x8074, kColorArray = 0x8076;  // the client states
  const uint32_t quad = Alloc(quad::kRecordSize);
  LayF(quad, {10, 20, 30, 40});
  LayWords(quad + quad::kBlend, {3, 0x11223380, 16});
  const rex::runtime::GuestFunction colour_array = dispatcher().Lookup(addr::kDrawStateSetColorArray);
  std::vector<uint64_t> colour_arrays;
  std::vector<uint32_t> client_states;
  FakeAt(gfx::kGlEnableClientState).Does([&](PPCContext& c, uint8_t*) {
    client_states.push_back(uint32_t(c.r3));
    if (uint32_t(c.r3) != kVertexArray) return;
    FakeAt(addr::kDrawStateSetColorArray).Does([&, colour_array](PPCContext& c2, uint8_t* b) {
      colour_arrays.push_back(c2.r3);
      colour_array(c2, b);
    });
  });
  Call(addr::kDrawQueueAddQuad, {quad, 0, 0, 0});
  Call(addr::kDrawQueueFlush, {0});
  Call(addr::kDrawQueueClearAll);
  EXPECT_EQ(colour_arrays, (std::vector<uint64_t>{1, 0}));  // the same draw's enabling and disabling
  EXPECT_EQ(client_states, (std::vector<uint32_t>{kVertexArray, kColorArray}));  // the body ran
}

// A quad's draw asks for the module's functions again only after a call through the dispatcher, the
// wrappers' own and the flush's before the draw included: a stand-in that the GL-style call made
// inside one wrapper puts at the next wrapper is reached by it (and by the draw's later calls there).
TEST_F(OwnCallsTest, AStandInPutByTheCallInsideAQuadsWrapperSeesTheNextWrapper) {
  constexpr uint32_t kBlend = 0x0BE2;
  struct Case {
    const char* name;
    uint32_t gl;       // the GL-style call that puts the stand-in, made inside a wrapper
    uint32_t nth;      // the how-manyth such call of the flush (the reset makes some first)
    uint32_t wrapper;  // where the stand-in goes: the wrapper the draw calls next
    std::vector<uint64_t> seen;  // r3 at each of its calls
  };
  const Case cases[] = {
      {"enable blend, then blend mode", gfx::kGlEnable, 1, addr::kDrawStateSetBlendMode, {3}},
      {"blend factors, then vertex array", gfx::kGlBlendFuncSeparate, 2, addr::kDrawStateSetVertexArray, {1, 0}},
      {"vertex pointer, then colour pointer", gfx::kGlVertexPointer, 1, addr::kDrawStateColorPointer, {16}},
      // The flush's reset ends with ten client-state disablings; the draw's first wrapper comes next.
      {"the reset's last call, then the draw's blend", gfx::kGlDisableClientState, 10, addr::kDrawStateSetBlend, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t quad = Alloc(quad::kRecordSize);
    LayF(quad, {10, 20, 30, 40});
    LayWords(quad + quad::kBlend, {3, 0x11223380, 16});
    const rex::runtime::GuestFunction wrapper = dispatcher().Lookup(c.wrapper), gl = dispatcher().Lookup(c.gl);
    std::vector<uint64_t> seen;
    uint32_t calls = 0;
    FakeAt(c.gl).Does([&](PPCContext& ctx2, uint8_t*) {
      if (c.gl == gfx::kGlEnable && uint32_t(ctx2.r3) != kBlend) return;
      if (++calls != c.nth) return;
      FakeAt(c.wrapper).Does([&seen, wrapper](PPCContext& c2, uint8_t* b) {
        seen.push_back(c2.r3);
        wrapper(c2, b);
      });
    });
    Call(addr::kDrawQueueAddQuad, {quad, 0, 0, 0});
    Call(addr::kDrawQueueFlush, {0});
    Call(addr::kDrawQueueClearAll);
    EXPECT_GE(calls, c.nth);
    EXPECT_EQ(seen, c.seen);
    // Both entries as they were, for the next case to start with its functions standing.
    dispatcher().SetFunction(c.wrapper, wrapper);
    dispatcher().SetFunction(c.gl, gl);
  }
}

// The batch draw runs its four steps directly while they stand and the batch's vtable leads to
// them: a stand-in at each step alone, and a vtable slot leading to another function, are reached,
// and the frame (calls, vertices) and the command's guest bytes are those of the direct frame.
TEST_F(OwnCallsTest, BatchStepsBehindAStandInOrAnotherVtableSlotAreReached) {
  // One batch drawn on its own: the draw's calls, the strip it draws and the command's bytes after it.
  auto drawn = [&] {
    const uint32_t c = Alloc(batch::kSize);
    Call(addr::kQuadBatchCommandInit, {c, BatchDesc()});
    Call(addr::kDrawStateReset);  // every run starts from the same cache
    TakeLog();
    draws_.clear();
    rex::CallVirtual(ctx, base(), c, kSlotDraw);
    const uint32_t vertices = rex::Load32(base(), c + batch::kVertices);
    std::vector<uint8_t> bytes(base() + c, base() + c + batch::kSize);
    std::fill_n(bytes.begin() + batch::kVertices, 12, 0);  // the vertex block's address differs from run to run
    bytes.insert(bytes.end(), base() + vertices, base() + vertices + 8 * batch_vertex::kSize);
    rex::CallVirtual(ctx, base(), c, kSlotDestroy, {0});
    return std::make_tuple(TakeLog(), std::exchange(draws_, {}), bytes);
  };
  const auto direct = drawn();
  ASSERT_EQ(std::get<1>(direct).size(), 1u);
  auto same = [&](const auto& other, uint32_t a) {
    EXPECT_EQ(std::get<0>(other), std::get<0>(direct)) << std::hex << a;
    ASSERT_EQ(std::get<1>(other).size(), 1u) << std::hex << a;
    EXPECT_EQ(std::get<1>(other)[0].bytes, std::get<1>(direct)[0].bytes) << std::hex << a;
    EXPECT_EQ(std::get<2>(other), std::get<2>(direct)) << std::hex << a;
  };
  constexpr uint32_t kSteps[4] = {addr::kQuadBatchCommandToLayout, addr::kQuadBatchCommandBounds,
                                  addr::kQuadBatchCommandBuildMatrix, addr::kQuadBatchCommandTransform};
  for (uint32_t a : kSteps) {
    const rex::runtime::GuestFunction body = dispatcher().Lookup(a);
    std::map<uint32_t, int> passed;
    Forward({a}, passed);
    const auto frame = drawn();
    dispatcher().SetFunction(a, body);
    EXPECT_EQ(passed[a], 1) << std::hex << a;
    same(frame, a);
  }

  // Each step's vtable slot leading elsewhere: that function makes the step.
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t slot = addr::kQuadBatchCommandVtable + 4 * (batch::kSlotToLayout + k);
    const uint32_t step = rex::Load32(base(), slot);
    constexpr uint32_t kOther = addr::kWindow + 0xFFF0;
    const rex::runtime::GuestFunction body = dispatcher().Lookup(step);
    int others = 0;
    FakeAt(kOther).Does([&](PPCContext& c, uint8_t* b) {
      ++others;
      body(c, b);
    });
    rex::Store32(base(), slot, kOther);
    const auto elsewhere = drawn();
    rex::Store32(base(), slot, step);
    EXPECT_EQ(others, 1) << k;
    same(elsewhere, step);
  }
}

// Random placements, special values among them (NaNs in matrices, angles, scales and vertices),
// behind every step of the placement.
class RandomPlacementTest : public OwnCallsTest {
 protected:
  static constexpr int kSprites = 48, kBatches = 24;

  float Value(float scale) {
    switch (random_() % 24) {
      case 0: return 0.0f;
      case 1: return -0.0f;
      case 2: return 1e-41f;  // subnormal
      case 3: return -3e30f;
      case 4: return specials_ ? std::numeric_limits<float>::infinity() : 1.0f;
      default: return std::uniform_real_distribution<float>(-scale, scale)(random_);
    }
  }
  float Angle() {
    switch (random_() % 10) {
      case 0: return 0.001f;  // the threshold: skipped
      case 1: return -0.0009f;
      case 2: return 123456.7f;
      default: return std::uniform_real_distribution<float>(-7.0f, 7.0f)(random_);
    }
  }
  // Up to two values of the item may be NaNs of their own payloads (where several meet in a step, the
  // result carries the one the step's operand order picks, the same both ways).
  void MaybeNaN(uint32_t fields, uint32_t count) {
    for (int k = 0; k < 2; ++k) {
      if (random_() % 5 == 0) {
        rex::Store32(base(), fields + 4 * (random_() % count), 0x7FC00000u | (random_() & 0x3FFFFF) | (random_() % 2) << 31);
      }
    }
  }

  uint32_t Sprite() {
    specials_ = random_() % 3 == 0;
    const uint32_t d = Alloc(sprite_desc::kSize);
    LayWords(d, {random_() % 2 ? kKeyA : kKeyB});
    LayF(d + sprite_desc::kSource, {Value(8), Value(8), 1 + float(random_() % 64), 1 + float(random_() % 64)});
    const uint32_t flags = (random_() % 2 ? sprite::kMirrorX : 0) | (random_() % 2 ? sprite::kMirrorY : 0) |
                           (random_() % 3 ? (1u << (18 + random_() % 9)) : 0) |
                           (random_() % 4 == 0 ? sprite::kCullOffScreen : 0);
    LayWords(d + sprite_desc::kBlend, {uint32_t(random_() % 3), 1, 1, 0, flags});
    for (uint32_t k = 0; k < 16; ++k) LayF(d + sprite_desc::kBase + 4 * k, {Value(2)});
    LayF(d + sprite_desc::kTranslation, {Value(400), Value(300), Value(10), Angle(), Angle(), Angle(), Value(3), Value(3), Value(3),
                                Value(20), Value(20), Value(20)});
    MaybeNaN(d + sprite_desc::kBase, 28);  // base, translation, rotation, scale
    LayWords(d + sprite_desc::kColour, {0x80C0FF40, 16, 16, 0});
    return d;
  }
  uint32_t Batch() {
    specials_ = random_() % 3 == 0;
    const uint32_t d = Alloc(batch_desc::kSize);
    LayWords(d, {kKeyB, random_() % 3 ? (1u << (18 + random_() % 9)) : 0});
    guest::GuestVector v(ctx, base(), d + batch_desc::kVertices, batch_vertex::kSize);
    v.Construct();
    for (uint32_t i = 0; i < 4 * (1 + random_() % 5); ++i) {
      const uint32_t e = v.PushBack();
      LayF(e, {Value(200), Value(200), Value(5), float(random_() % 64), float(random_() % 32)});
      MaybeNaN(e, 2);
      LayWords(e + batch_vertex::kColour, {0xFF808080});
    }
    LayF(d + batch_desc::kTranslation, {Value(400), Value(300), Value(10), Angle(), Angle(), Angle(), Value(3), Value(3), Value(3)});
    MaybeNaN(d + batch_desc::kTranslation, 9);
    LayWords(d + batch_desc::kBlend, {1, 0, 16, 0});
    return d;
  }

  struct Placed {
    std::vector<std::string> log;
    std::vector<Draw> draws;
    std::vector<std::vector<uint8_t>> records;  // each filed command's matrix and corners or vertices
  };
  Placed Frame() {
    for (int k = 0; k < kSprites; ++k) {
      if (layers_[k] != 0) {  // a two-layer chain; the clear destroys the layer with its head
        Call(addr::kSpriteCommandCreate, {layers_[k]});
        LayWords(sprites_[k] + sprite_desc::kNext, {uint32_t(Result())});
      }
      Call(addr::kDrawQueueAddDesc, {sprites_[k], uint32_t(k % 32), 0, 0});
    }
    for (int k = 0; k < kBatches; ++k) Call(addr::kDrawQueueAddQuadBatch, {batches_[k], uint32_t(k % 32), 0, 0});
    TakeLog();
    draws_.clear();
    Call(addr::kDrawQueueFlush, {0});
    Placed placed{TakeLog(), std::exchange(draws_, {}), {}};
    auto bytes = [&](uint32_t a, uint32_t n) { return std::vector<uint8_t>(base() + a, base() + a + n); };
    for (uint32_t slot = 0; slot < draw_queue::kSlots; ++slot) {
      const uint32_t list = addr::kDrawQueueLists + draw_queue::kListSize * slot;
      for (uint32_t w = rex::Load32(base(), list); w < rex::Load32(base(), list + 4); w += 4) {
        for (uint32_t c = rex::Load32(base(), w); c != 0;) {
          if (rex::Load32(base(), c) == addr::kQuadBatchCommandVtable) {
            const uint32_t first = rex::Load32(base(), c + batch::kVertices);
            placed.records.push_back(bytes(c + batch::kMatrix, 64));
            placed.records.push_back(bytes(first, rex::Load32(base(), c + batch::kVertices + 4) - first));
            break;
          }
          placed.records.push_back(bytes(c + sprite::kMatrix, 64));
          placed.records.push_back(bytes(c + sprite::kCorners, 48 + 32));  // corners, texture coordinates
          c = rex::Load32(base(), c + sprite::kNext);
        }
      }
    }
    Call(addr::kDrawQueueClearAll);
    return placed;
  }

  // The bytes a draw reads: a two-layer vertex's pairs past its two layers are never written (the
  // stack's earlier bytes stay there) and never read.
  static std::vector<uint8_t> Drawn(const Draw& d) {
    if (d.stride != sprite_vertex::kSize) return d.bytes;
    std::vector<uint8_t> bytes;
    for (size_t v = 0; v + d.stride <= d.bytes.size(); v += d.stride) {
      bytes.insert(bytes.end(), d.bytes.begin() + long(v), d.bytes.begin() + long(v + sprite_vertex::kTexCoords + 16));
    }
    return bytes;
  }

  std::mt19937 random_{56};
  bool specials_ = false;
  std::vector<uint32_t> sprites_, layers_, batches_;
};

TEST_F(RandomPlacementTest, HostFormsMakeTheRoutinesResultsBitForBit) {
  for (int k = 0; k < kSprites; ++k) {
    layers_.push_back(k % 4 == 3 ? Sprite() : 0);
    sprites_.push_back(Sprite());
  }
  for (int k = 0; k < kBatches; ++k) batches_.push_back(Batch());

  const Placed direct = Frame();
  std::map<uint32_t, int> passed;
  Forward(CoreAddresses(), passed);
  const Placed dispatched = Frame();
  for (uint32_t a : CoreAddresses()) EXPECT_GT(passed[a], 0) << std::hex << a;

  EXPECT_EQ(direct.log, dispatched.log);
  ASSERT_GT(direct.draws.size(), size_t(kBatches));
  ASSERT_EQ(direct.draws.size(), dispatched.draws.size());
  for (size_t i = 0; i < direct.draws.size(); ++i) EXPECT_EQ(Drawn(direct.draws[i]), Drawn(dispatched.draws[i])) << i;
  ASSERT_EQ(direct.records.size(), dispatched.records.size());
  for (size_t i = 0; i < direct.records.size(); ++i) EXPECT_EQ(direct.records[i], dispatched.records[i]) << i;
}

// Vertices that overlap the batch's own matrix change it as they are transformed one by one: the
// host form, which reads the matrix once, must not be taken for them.
TEST_F(OwnCallsTest, BatchVerticesOverTheirOwnMatrixTransformOneByOne) {
  auto transformed = [&] {
    const uint32_t c = Alloc(batch::kSize + 64);
    Call(addr::kQuadBatchCommandInit, {c, BatchDesc()});
    LayF(c + batch::kMatrix, {1, 0.5f, 0, 3, 0.25f, 1, 0, 4, 0, 0, 1, 0, 0, 0, 0, 1});
    // The vertex array from the matrix's second row on: vertex 0's x and y are words 4 and 5, vertex
    // 1's words 10 and 11.
    const uint32_t first = c + batch::kMatrix + 16, own = rex::Load32(base(), c + batch::kVertices);
    LayWords(c + batch::kVertices, {first, first + 2 * batch_vertex::kSize, first + 2 * batch_vertex::kSize});
    rex::CallVirtual(ctx, base(), c, batch::kSlotTransform);
    std::vector<uint8_t> bytes(base() + c + batch::kMatrix, base() + c + batch::kMatrix + 16 + 2 * batch_vertex::kSize);
    LayWords(c + batch::kVertices, {own, own + 8 * batch_vertex::kSize, own + 8 * batch_vertex::kSize});
    rex::CallVirtual(ctx, base(), c, kSlotDestroy, {0});
    return bytes;
  };
  const auto direct = transformed();
  std::map<uint32_t, int> passed;
  Forward({core::addr::kMat4TransformPoint}, passed);
  EXPECT_EQ(direct, transformed());
  EXPECT_EQ(passed[core::addr::kMat4TransformPoint], 2);
}


// The sprite draw runs each layer's placement steps directly while they stand and the layer's
// vtable leads to them: a stand-in at one step alone, one put there while a layer is being placed
// (by the screen look-up of the layout step), and a vtable slot leading to another function are
// each reached, and the frame with a forwarding stand-in is the direct one.
TEST_F(OwnCallsTest, PlacementStepsBehindAStandInOrAnotherVtableSlotAreReached) {
  const auto direct = Frame();
  constexpr uint32_t kSteps[4] = {addr::kSpriteCommandToLayout, addr::kSpriteCommandBuildMatrix,
                                  addr::kSpriteCommandBuildCorners, addr::kSpriteCommandBuildTexCoords};
  for (uint32_t a : kSteps) {
    const rex::runtime::GuestFunction body = dispatcher().Lookup(a);
    std::map<uint32_t, int> passed;
    Forward({a}, passed);
    const auto frame = Frame();
    dispatcher().SetFunction(a, body);
    EXPECT_EQ(passed[a], 3) << std::hex << a;  // three layers placed
    EXPECT_EQ(frame.first, direct.first) << std::hex << a;
    ASSERT_EQ(frame.second.size(), direct.second.size()) << std::hex << a;
    for (size_t i = 0; i < frame.second.size(); ++i) EXPECT_EQ(frame.second[i].bytes, direct.second[i].bytes) << i;
  }

  // Put in while the first layer's layout step looks the screen up: that layer's matrix step on is
  // reached already.
  const rex::runtime::GuestFunction matrix = dispatcher().Lookup(addr::kSpriteCommandBuildMatrix);
  int matrices = 0;
  FakeAt(gfx::kCoordSpacePrimary).Does([&](PPCContext& c, uint8_t*) {
    c.r3 = layout_record_;
    if (dispatcher().Lookup(addr::kSpriteCommandBuildMatrix) != matrix) return;
    FakeAt(addr::kSpriteCommandBuildMatrix).Does([&](PPCContext& c2, uint8_t* b) {
      ++matrices;
      matrix(c2, b);
    });
  });
  const auto turned = Frame();
  EXPECT_EQ(matrices, 3);
  EXPECT_EQ(turned.first, direct.first);
  dispatcher().SetFunction(addr::kSpriteCommandBuildMatrix, matrix);
  FakeAt(gfx::kCoordSpacePrimary).Returns(layout_record_);

  // The corner slot of the sprite vtable leading elsewhere: that function makes the corners.
  const uint32_t slot = addr::kSpriteCommandVtable + 4 * sprite::kSlotBuildCorners;
  const uint32_t corners = rex::Load32(base(), slot);
  constexpr uint32_t kOther = addr::kWindow + 0xFFF0;
  const rex::runtime::GuestFunction body = dispatcher().Lookup(corners);
  int others = 0;
  FakeAt(kOther).Does([&](PPCContext& c, uint8_t* b) {
    ++others;
    body(c, b);
  });
  rex::Store32(base(), slot, kOther);
  const auto elsewhere = Frame();
  rex::Store32(base(), slot, corners);
  EXPECT_EQ(others, 3);
  EXPECT_EQ(elsewhere.first, direct.first);
}

}  // namespace
}  // namespace game::text_draw::testing
