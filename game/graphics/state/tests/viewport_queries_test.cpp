// Viewport, depth range and scissor as the device receives them, and the state queries.

#include <array>
#include <cmath>
#include <limits>

#include "game/graphics/draw_layout.h"
#include "game/graphics/matrix_layout.h"
#include "game/graphics/texture_layout.h"
#include "state_fixture.h"

namespace game::graphics::testing {
namespace {

class ViewportQueriesTest : public StateTest {
 protected:
  std::array<uint32_t, 6> DeviceViewport() {
    std::array<uint32_t, 6> v{};
    for (uint32_t i = 0; i < 6; ++i) v[i] = DeviceWord(guest::kD3DDeviceViewportOffset + 4 * i);
    return v;
  }
  std::array<uint32_t, 4> DeviceRect() {
    std::array<uint32_t, 4> r{};
    for (uint32_t i = 0; i < 4; ++i) r[i] = DeviceWord(guest::kD3DDeviceScissorRectOffset + 4 * i);
    return r;
  }
  // Gives the float's bits, so depth limits can sit in one array with integer words and -0.0 is
  // told apart from 0.0.
  static uint32_t B(float v) { return std::bit_cast<uint32_t>(v); }
};

TEST_F(ViewportQueriesTest, ViewportReachesTheDeviceOnlyWithPositiveSizes) {
  Call(addr::kGlViewport, {10, 20, 640, 360});
  EXPECT_EQ(DeviceViewport(), (std::array<uint32_t, 6>{10, 20, 640, 360, B(0.0f), B(1.0f)}));
  ClearMask();
  // The sizes are judged as signed numbers: -5 is refused like 0, although as an unsigned word it
  // would be huge.
  for (auto [w, h] : {std::pair{0u, 480u}, std::pair{640u, 0u}, std::pair{uint32_t(-5), 480u}}) {
    Call(addr::kGlViewport, {uint32_t(-5), 0, w, h});
    EXPECT_EQ(DeviceViewport()[2], 640u) << "the device keeps its viewport";
    EXPECT_EQ(State(render_state::kViewport + 8), w) << "the record takes the new values";
  }
  // The refused calls still mark the group, since the record changed even though the device did
  // not.
  EXPECT_EQ(Mask(), 0x800u);
  std::array<uint32_t, 4> out{};
  const uint32_t at = Alloc(16);
  Call(addr::kGlGetIntegerv, {0x0BA2, at});
  for (uint32_t i = 0; i < 4; ++i) out[i] = rex::Load32(base(), at + 4 * i);
  // The query answers from the record: it returns the last call's -5 and 480 while the device
  // still has 640 by 360.
  EXPECT_EQ(out, (std::array<uint32_t, 4>{uint32_t(-5), 0, uint32_t(-5), 480}));
}

TEST_F(ViewportQueriesTest, DepthRangeIsClampedAndSentOnlyWhenAsked) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    // Each limit is clamped to 0 to 1 by itself, with a NaN of either sign going to 0. The last
    // case ends with near 1 above far 0, so the pair is not put in order.
    float near, far, stored_near, stored_far;
  } cases[] = {
      {-0.5f, 2.0f, 0.0f, 1.0f}, {0.25f, 0.75f, 0.25f, 0.75f}, {kNaN, -kNaN, 0.0f, 0.0f}, {1.5f, -0.0f, 1.0f, 0.0f},
  };
  // Gives the record positive sizes, without which the later calls with apply 1 would send
  // nothing.
  Call(addr::kGlViewport, {0, 0, 100, 50});
  for (const Case& c : cases) {
    CallF(addr::kGlDepthRangeImpl, {kState, 0}, {c.near, c.far});
    EXPECT_EQ(StateF(render_state::kDepthRange), c.stored_near);
    // Compared as bits because the far limit -0.0 must be stored as +0.0, which an ordinary float
    // comparison could not tell.
    EXPECT_EQ(B(StateF(render_state::kDepthRange + 4)), B(c.stored_far));
    EXPECT_EQ(DeviceViewport()[4], B(0.0f)) << "apply 0 leaves the device";
  }
  CallF(addr::kGlDepthRangeImpl, {kState, 1}, {-0.5f, 2.0f});
  // With apply 1 the whole viewport is sent again, the rectangle from the record together with the
  // clamped limits.
  EXPECT_EQ(DeviceViewport(), (std::array<uint32_t, 6>{0, 0, 100, 50, B(0.0f), B(1.0f)}));
  CallF(addr::kGlDepthRangeImpl, {kState, 1}, {0.25f, 0.5f});
  EXPECT_EQ(DeviceViewport()[5], B(0.5f));
  // A stored viewport without positive sizes is not re-sent.
  Call(addr::kGlViewport, {0, 0, 0, 0});
  CallF(addr::kGlDepthRangeImpl, {kState, 1}, {0.0f, 0.125f});
  // The device keeps 0.5 from the previous call; 0.125 would appear here if the empty viewport had
  // been sent.
  EXPECT_EQ(DeviceViewport()[5], B(0.5f));
}

TEST_F(ViewportQueriesTest, ScissorGoesOutUnflippedWithTheTestOff) {
  // The result below is for the scissor test being off, so the test stops here if the defaults
  // ever turn it on.
  ASSERT_EQ(StateByte(render_state::kScissorTestEnable), 0);
  ClearMask();
  Call(addr::kGlScissor, {10, 20, 100, 50});
  // The device takes edges where the call takes a size: 10 + 100 = 110 and 20 + 50 = 70. The y of
  // 20 passes through as the top without being turned over.
  EXPECT_EQ(DeviceRect(), (std::array<uint32_t, 4>{10, 20, 110, 70}));
  Call(addr::kGlScissor, {0x7FFFFFFF, 0, 1, uint32_t(-8)});  // sums wrap at 32 bits; no size test
  // 0x7FFFFFFF + 1 becomes 0x80000000, and a height of -8 puts the bottom above the top. The
  // record keeps the size as passed, not the edges.
  EXPECT_EQ(DeviceRect(), (std::array<uint32_t, 4>{0x7FFFFFFF, 0, 0x80000000, uint32_t(-8)}));
  EXPECT_EQ(State(render_state::kScissorBox + 12), uint32_t(-8));
  EXPECT_EQ(Mask(), 0x80000u);
}

TEST_F(ViewportQueriesTest, FloatQueriesReadMatricesAndState) {
  // Distinct values in the modelview, projection and texture-unit-2 matrices.
  auto top = [&](uint32_t stack) { return rex::Load32(base(), addr::kGlMatrixState + stack + matrix_stack::kCurrent); };
  // Starting at 100, 200 and 300, the three matrices share no value, so a query that reads the
  // wrong stack cannot pass.
  auto fill = [&](uint32_t matrix, float first) {
    for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(base(), matrix + 4 * i, first + float(i));
  };
  fill(top(matrix_state::kModelview), 100);
  fill(top(matrix_state::kProjection), 200);
  fill(top(matrix_state::TextureStack(2)), 300);
  // The texture matrix queries follow the active unit, so unit 2 is chosen to match the stack
  // filled above.
  rex::Store32(base(), addr::kGlTextureManager + texture_manager::kActiveUnit, 2);
  // Projection is made current so that the 0x8641 query must return the values from 200, not those
  // of the modelview or texture matrix.
  Call(addr::kGlMatrixMode, {0x1701});  // projection
  CallF(addr::kGlPolygonOffset, {}, {1.0f, 4.0f});
  CallF(addr::kGlClearColor, {}, {0.1f, 0.2f, 0.3f, 0.4f});

  const uint32_t out = Alloc(64);
  auto query = [&](uint32_t pname, uint32_t count) {
    // All 16 floats are reset to -1 before each query. Asking for one value more than the pname
    // has then shows that the query stops in time, as with the fifth value of the clear colour.
    for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(base(), out + 4 * i, -1.0f);
    Call(addr::kGlGetFloatv, {pname, out});
    std::vector<float> v;
    for (uint32_t i = 0; i < count; ++i) v.push_back(rex::LoadF32(base(), out + 4 * i));
    return v;
  };
  // Builds the expected output. The value at column c, row r is first + 4 * c + r; for the matrix
  // from 100, index 1 holds 101 in the plain layout and 104 in the transposed one.
  auto matrix = [](float first, bool transposed) {
    std::vector<float> m(16);
    for (uint32_t c = 0; c < 4; ++c)
      for (uint32_t r = 0; r < 4; ++r) m[transposed ? 4 * r + c : 4 * c + r] = first + float(4 * c + r);
    return m;
  };
  EXPECT_EQ(query(0x0BA6, 16), matrix(100, false));
  EXPECT_EQ(query(0x0BA7, 16), matrix(200, false));
  EXPECT_EQ(query(0x0BA8, 16), matrix(300, false));
  EXPECT_EQ(query(0x84E3, 16), matrix(100, true));
  EXPECT_EQ(query(0x84E4, 16), matrix(200, true));
  EXPECT_EQ(query(0x84E5, 16), matrix(300, true));
  EXPECT_EQ(query(0x8641, 16), matrix(200, false)) << "the stack of the current matrix mode";
  EXPECT_EQ(query(0x0C22, 5), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, -1.0f}));
  EXPECT_EQ(query(0x8038, 2), (std::vector<float>{1.0f, -1.0f}));
  EXPECT_EQ(query(0x2A00, 2), (std::vector<float>{4.0f, -1.0f})) << "the units as passed, not scaled";
  EXPECT_EQ(query(0x1234, 1), (std::vector<float>{-1.0f})) << "unknown pnames write nothing";
  // Written straight into the texture manager to get a unit past the last stack; the query must
  // then leave the output alone instead of reading beyond the stacks.
  rex::Store32(base(), addr::kGlTextureManager + texture_manager::kActiveUnit, 16);
  EXPECT_EQ(query(0x0BA8, 1), (std::vector<float>{-1.0f})) << "no texture stack past unit 15";
}

TEST_F(ViewportQueriesTest, IntegerAndBooleanQueries) {
  Call(addr::kGlBlendFuncSeparate, {0x302, 0x303, 1, 0});
  Call(addr::kGlCullFace, {0x404});
  Call(addr::kGlFrontFace, {0x900});
  // The values 0xFF and 2 are deliberately not 0 or 1: the integer query must return them as
  // passed.
  Call(addr::kGlColorMaskImpl, {kState, 1, 0, 0xFF, 2});
  const uint32_t out = Alloc(16);
  auto query = [&](uint32_t pname, uint32_t count) {
    LayWords(out, {0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE});
    Call(addr::kGlGetIntegerv, {pname, out});
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < count; ++i) v.push_back(rex::Load32(base(), out + 4 * i));
    return v;
  };
  // The destination factor is 0x303 and the source 0x302, so exchanging the two would be seen. The
  // marker in the second word shows that one word is written.
  EXPECT_EQ(query(0x0BE0, 2), (std::vector<uint32_t>{0x303, 0xEEEEEEEE}));
  EXPECT_EQ(query(0x0BE1, 1), (std::vector<uint32_t>{0x302}));
  EXPECT_EQ(query(0x0B45, 1), (std::vector<uint32_t>{0x404}));
  EXPECT_EQ(query(0x0B46, 1), (std::vector<uint32_t>{0x900}));
  EXPECT_EQ(query(0x0C23, 4), (std::vector<uint32_t>{1, 0, 0xFF, 2}));
  EXPECT_EQ(query(0x1234, 1), (std::vector<uint32_t>{0xEEEEEEEE}));

  // GL_ARRAY_BUFFER_BINDING answers the name bound to GL_ARRAY_BUFFER, not another target's.
  EXPECT_EQ(query(0x8894, 1), (std::vector<uint32_t>{0}));
  const uint32_t names = Alloc(8);
  Call(addr::kGlGenBuffers, {2, names});
  const uint32_t first = rex::Load32(base(), names), second = rex::Load32(base(), names + 4);
  // Two different names are bound to the two targets, so an answer taken from the element array
  // binding would be first instead of second.
  Call(addr::kGlBindBuffer, {0x8893, first});
  Call(addr::kGlBindBuffer, {0x8892, second});
  EXPECT_EQ(query(0x8894, 1), (std::vector<uint32_t>{second}));

  const uint32_t flag = Alloc(4);
  auto boolean = [&](uint32_t pname) {
    // The marker 0xEE separates a written 0 from no write at all. This matters because an unknown
    // pname writes 0 here, whereas the float and integer queries leave their output untouched.
    rex::Store8(base(), flag, 0xEE);
    Call(addr::kGlGetBooleanv, {pname, flag});
    return rex::Load8(base(), flag);
  };
  EXPECT_EQ(boolean(0x0BD0), 1) << "dither is on after the defaults";
  EXPECT_EQ(boolean(0x0B71), 0);
  EXPECT_EQ(boolean(0x1234), 0) << "anything else writes 0";
  EXPECT_EQ(boolean(0x0B72), 0) << "the depth write mask is not a capability";
  // A null out does nothing (and reaches nothing).
  Call(addr::kGlGetFloatv, {0x0BA6, 0});
  Call(addr::kGlGetIntegerv, {0x0BA2, 0});
  Call(addr::kGlGetBooleanv, {0x0BD0, 0});
}

}  // namespace
}  // namespace game::graphics::testing
