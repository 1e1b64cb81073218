// Guest Direct3D 9 calls through the hooks: the trace count, the renderer feeds with their registers,
// frames drawn on lavapipe and presented; the Swap hook's schedule; the behaviour patches.

#include <bit>

#include "d3d9_feeds/feeds.h"
#include "kv_plume/testing/draw_fixture.h"
#include "guest/d3d9.h"
#include "corvane_debug/census.h"
#include "kv_d3d9_trace/kv_d3d9_trace.h"
#include "kv_shader_dump/kv_shader_dump.h"
#include "kv_shader_patchtest/kv_shader_patchtest.h"

namespace kv_plume::testing {
namespace {

constexpr uint32_t kSetStreamSource = 0x8221F490u, kDrawVertices = 0x82221918u, kSetPixelShader = 0x82223A10u,
                   kSetVertexShader = 0x82223BD0u, kBeginConstants = 0x822298B0u, kClearF = 0x8222C390u,
                   kVfetchPatch = 0x82231BF8u, kSwap = 0x82233C80u;

// The hooks' process-wide counters (the swap count, the trace, the census, the shader dump and the
// patch test) start anew for every test of this program, whatever its fixture, as they do for a run
// of the game: a test's counts never depend on the tests that ran before it in the process.
class ResetHookCounters : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    d3d9_feeds::testing::ResetFeeds();
    kv_d3d9_trace::testing::ResetTrace();
    corvane_debug::testing::ResetCensus();
    kv_shader_dump::testing::ResetShaderDump();
    kv_shader_patchtest::testing::ResetPatchTest();
  }
};
[[maybe_unused]] const bool kHookCountersResetPerTest =
    (::testing::UnitTest::GetInstance()->listeners().Append(new ResetHookCounters), true);

class FeedsTest : public DrawTest {
 protected:
  // The shaders through the renderer, their layout through the vertex-fetch patch hook.
  void CreateShaders() {
    ASSERT_TRUE(Init());
    OnShaderCreated(kVsPositionColor, true);
    OnShaderCreated(kPsColor, false);
    code_ = ContainerCode(5);
    RegisterShaderObject(vertexObject, kVsPositionColor, code_.data(), uint32_t(code_.size()));
    RegisterShaderObject(pixelObject, kPsColor, nullptr, 0);
    const uint32_t patched =
        PatchedCode({MakeFetch(0x1003, 95, kPositionFormat, 4, 0), MakeFetch(0x1004, 95, kColorFormat, 4, 3)});
    Call(kVfetchPatch, {vertexObject, patched, 0x50000000, 0, 2});
    Call(kSetVertexShader, {device, vertexObject});
    Call(kSetPixelShader, {device, pixelObject});
  }

  // Vertex data in a vertex buffer of the platform's device bound as stream 0 through the guest's
  // SetStreamSource.
  void BindVertices(const std::vector<Vertex>& vertices) {
    const uint32_t bytes = uint32_t(vertices.size()) * kStride;
    Call(guest::kD3DResourceAllocA, {bytes, 0, 0});
    const uint32_t buffer = uint32_t(Result());
    const uint32_t data = WriteVertexBuffer(vertices);
    rex::CopyToGuest(base(), rex::Load32(base(), buffer + guest::kD3DResourceDataOffset), At(data), bytes);
    Call(kSetStreamSource, {device, 0, buffer, 0, kStride});
  }

  // The guest writes the transform's registers c72..c75 (one column each) where
  // GpuBeginShaderConstantF4 tells it to.
  void GuestTransform(float xScale) {
    Call(kBeginConstants, {device, 0, 72, 4});
    const uint32_t at = uint32_t(Result());
    ASSERT_NE(at, 0u);
    const float columns[4][4] = {{xScale, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) rex::StoreF32(base(), at + uint32_t(c * 16 + r * 4), columns[c][r]);
    }
  }
};

TEST_F(FeedsTest, GuestDrawsThroughTheHooksReachThePresentedFrame) {
  AppWindow();
  CreateShaders();
  GuestTransform(1.0f);
  std::vector<Vertex> all = Band(13, -1.0f, 0.0f, 255, 0, 0);
  const auto fan = Band(5, 0.0f, 1.0f, 0, 0, 255);
  all.insert(all.end(), fan.begin(), fan.end());
  BindVertices(all);
  Call(kDrawVertices, {device, 13, 0, 4});
  Call(kDrawVertices, {device, 5, 4, 4});
  Call(kSwap, {device});  // builds the pipelines and index buffers of the new combinations
  EXPECT_TRUE(Logged("plume: pipelines (new combination) -- built 2 / waiting on layout 0 / failed 0 (of 2 observed "
                     "combinations)"));

  Call(kDrawVertices, {device, 13, 0, 4});
  Call(kDrawVertices, {device, 5, 4, 4});
  // A clear in the middle of the frame: colour from guest memory, depth from f1, stencil from r8.
  const uint32_t colour = Alloc(16);
  LayWords(colour, {0, std::bit_cast<uint32_t>(1.0f), 0, std::bit_cast<uint32_t>(1.0f)});
  ctx.f1 = 0.5;
  Call(kClearF, {device, 0x31, 0, colour, 99, 7});
  EXPECT_TRUE(Logged("plume: CLEAR #1 flags 0x31 target z stencil colour (0.000,1.000,0.000,1.000) z=0.500 stencil=7 "
                     "rect=00000000 (frame 0 open)"));
  Call(kDrawVertices, {device, 5, 4, 4});
  Call(kSwap, {device});
  const Image frame = Presented();
  ASSERT_EQ(frame.width, 1280u);
  EXPECT_EQ(frame.at(320, 360), (Pixel{0, 255, 0, 255})) << "the quad was cleared over";
  EXPECT_EQ(frame.at(960, 360), (Pixel{255, 0, 0, 255})) << "the fan was drawn after the clear";
  EXPECT_EQ(kv_d3d9_trace::testing::CallCount(39), 5u);
  EXPECT_EQ(kv_d3d9_trace::testing::CallCount(102), 1u);
  EXPECT_EQ(kv_d3d9_trace::testing::DrawCount(), 5u);
  EXPECT_EQ(state().draw.draws, 5u);
  EXPECT_EQ(state().draw.vfetchPatches, 1u) << "the patch hook reaches the renderer, untraced";
}

TEST_F(FeedsTest, ConstantsReachTheRendererAfterTheBodyReturned) {
  // A body that moves r4-r6 before it returns: the renderer still gets the registers of the call.
  static uint32_t destination = 0;
  destination = Alloc(64);
  dispatcher().SetReplaced(kBeginConstants, [](PPCContext& c, uint8_t*) {
    c.r4 = c.r5 = c.r6 = 0x1234;
    c.r3 = destination;
  });
  Call(kBeginConstants, {device, 0, 72, 1});
  EXPECT_EQ(state().draw.pendingCount, 1u);
  EXPECT_EQ(state().draw.pending[0].start, 72u);
  EXPECT_EQ(state().draw.pending[0].count, 1u);
  EXPECT_EQ(state().draw.pending[0].address, destination);
  EXPECT_TRUE(Logged(fmt::format("plume: first vertex constant block -- start=72 count=1 dest={:08X}", destination)));
  // A body returning 0 hands 0 on: nothing is recorded.
  dispatcher().SetReplaced(kBeginConstants, [](PPCContext& c, uint8_t*) { c.r3 = 0; });
  Call(kBeginConstants, {device, 1, 0, 4});
  EXPECT_EQ(state().draw.pendingCount, 1u);
  EXPECT_EQ(kv_d3d9_trace::testing::CallCount(90), 2u);
}

TEST_F(FeedsTest, SwapHookSchedulesThePeriodicWork) {
  ASSERT_TRUE(Init());
  OnShaderCreated(kVsPositionColor, true);
  code_ = ContainerCode(5);
  RegisterShaderObject(vertexObject, kVsPositionColor, code_.data(), uint32_t(code_.size()));
  auto rebuilds = [&](const char* reason) {
    return CountLogged(std::string("plume: vertex layouts (") + reason + ") -- derived 0 / pending 1");
  };
  for (uint32_t s = 1; s <= 599; ++s) Call(kSwap, {device});
  EXPECT_EQ(rebuilds("periodic"), 0u);
  Call(kSwap, {device});
  EXPECT_EQ(rebuilds("periodic"), 1u) << "swap 600";
  EXPECT_EQ(rebuilds("new combination"), 0u);
  Call(kDrawVertices, {device, 4, 0, 3});  // a new combination
  Call(kSwap, {device});
  EXPECT_EQ(rebuilds("new combination"), 1u) << "swap 601";
  Call(kSwap, {device});
  EXPECT_EQ(rebuilds("new combination"), 1u) << "the combination is no longer new";
  for (uint32_t s = 603; s <= 1799; ++s) Call(kSwap, {device});
  EXPECT_EQ(CountLogged("Corvane hook census (periodic)"), 0u);
  Call(kSwap, {device});
  EXPECT_EQ(CountLogged("Corvane hook census (periodic)"), 1u) << "swap 1800";
  EXPECT_EQ(CountLogged("===== shader inventory (periodic) ====="), 1u);
  EXPECT_EQ(rebuilds("periodic"), 3u) << "600, 1200, 1800";
  for (uint32_t s = 1801; s <= 3600; ++s) Call(kSwap, {device});
  EXPECT_EQ(CountLogged("Corvane hook census (periodic)"), 2u);
  EXPECT_EQ(rebuilds("periodic"), 6u);
  EXPECT_EQ(d3d9_feeds::testing::SwapCount(), 3600u);
  EXPECT_EQ(kv_d3d9_trace::testing::CallCount(39), 1u);
  // The census logs the first 16 swaps and then every 1000th.
  EXPECT_EQ(CountLogged("Corvane VdSwap caller enter #"), 16u + 3u);
}

TEST_F(FeedsTest, PatchTestRunsAtSwaps600And3600AfterThatSwapsReports) {
  kv_shader_patchtest::testing::ResetPatchTest();
  corvane_debug::testing::ResetCensus();
  setenv("KV_PATCHTEST", "1", 1);
  for (uint32_t s = 1; s <= 4200; ++s) Call(kSwap, {device});
  unsetenv("KV_PATCHTEST");
  kv_shader_patchtest::testing::ResetPatchTest();
  // The report and check headers in the order they were written.
  std::vector<std::string> order;
  for (const std::string& t : LogTexts()) {
    if (t.rfind("===== patchtest", 0) == 0 || t.rfind("Corvane hook census (", 0) == 0 ||
        t.rfind("===== shader inventory", 0) == 0) {
      order.push_back(t.substr(0, t.find(')') + 1));
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"===== patchtest (frame 600)", "Corvane hook census (periodic)",
                                             "===== shader inventory (periodic)", "Corvane hook census (periodic)",
                                             "===== shader inventory (periodic)", "===== patchtest (frame 3600)"}));
  EXPECT_TRUE(Logged("===== patchtest (frame 3600) check #2 over 0 snapshots ====="));
}

TEST_F(FeedsTest, ShaderCreationHashesSnapshotsAndRegistersOnlyPlausibleContainers) {
  ASSERT_TRUE(Init());
  kv_shader_dump::testing::ResetShaderDump();
  kv_shader_patchtest::testing::ResetPatchTest();
  corvane_debug::testing::ResetCensus();
  kv_shader_dump::SetRendererLinks({&kv_plume::Enabled, &kv_plume::OnShaderCreated});
  setenv("KV_PATCHTEST", "", 1);
  struct Case {
    uint32_t hook;
    uint32_t census;
    uint32_t virtualSize, physicalSize;
    bool handled;
  } cases[] = {
      {0x82225658u, 55, 0x20, 0x30, true},
      {0x82225470u, 57, 0x40, 0x00, true},  // no microcode: hashed, nothing to snapshot
      {0x82225658u, 55, 0x20, 0x1F, false},
      {0x82225470u, 57, 0xFFFFFF00u, 0x200, false},  // sizes no guest memory could hold
  };
  uint32_t object = 0x9000;
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{:08X} {:X}+{:X}", c.hook, c.virtualSize, c.physicalSize));
    const uint32_t container = Alloc(0x100);
    for (uint32_t i = 0; i < 0x100; ++i) rex::Store8(base(), container + i, uint8_t(i * 13 + object));
    LayWords(container + 4, {c.virtualSize, c.physicalSize});
    ++object;
    FakeBodyAt(c.hook).Returns(object);
    ClearLog();
    const uint32_t hitsBefore = corvane_debug::Snapshot().entries[c.census].hits;
    Call(c.hook, {container});
    EXPECT_EQ(Result(), object) << "the creation ran and its object is the result";
    EXPECT_EQ(corvane_debug::Snapshot().entries[c.census].hits, hitsBefore + 1);
    const bool vertex = c.hook == 0x82225658u;
    const std::string remembered =
        c.handled && c.physicalSize != 0
            ? fmt::format("patchtest: {} {:016X} container@{:08X} object@{:08X} code {} bytes", vertex ? "VS" : "PS",
                          kv_shader_dump::ContainerHash(base() + container, c.virtualSize + c.physicalSize), container,
                          object, c.physicalSize)
            : std::string("patchtest: ");
    EXPECT_EQ(CountLogged(remembered), c.handled && c.physicalSize != 0 ? 1u : 0u);
    EXPECT_EQ(CountLogged(fmt::format("shader dump REJECTED {} ea={:08X} virtual={:08X} physical={:08X} -- implausible "
                                      "size, is r3 really the container pointer?",
                                      vertex ? "VS" : "PS", container, c.virtualSize, c.physicalSize)),
              c.handled ? 0u : 1u);
  }
  unsetenv("KV_PATCHTEST");
  ClearLog();
  kv_shader_dump::Dump("periodic");
  EXPECT_TRUE(Logged("   CreateVertexShader calls=2  unique=0"));
  EXPECT_TRUE(Logged("   CreatePixelShader  calls=2  unique=0"));
  EXPECT_TRUE(Logged("   REJECTED 2 blobs on implausible size"));
  kv_shader_patchtest::testing::ResetPatchTest();
  kv_shader_dump::SetRendererLinks({});
}

TEST_F(FeedsTest, DeclarationsAreDumpedOnceEach) {
  static uint32_t next;  // the declaration the body makes; set anew by every run of the test
  next = 0x7000;
  dispatcher().SetReplaced(0x82223EA8u, [](PPCContext& c, uint8_t*) { c.r3 = next; });
  const uint32_t elements = Alloc(64);
  LayWords(elements, {0x00000000, 0x002A0023, 0x00000000, 0x0000000C, 0x00040006, 0x000A0000, 0x00FF0000, 0, 0});
  Call(0x82223EA8u, {elements});
  Call(0x82223EA8u, {elements});  // the same declaration again
  EXPECT_EQ(CountLogged("===== D3DVERTEXELEMENT9[] #1 decl=00007000 elements@"), 1u);
  EXPECT_TRUE(Logged("   [ 0] stream=0  offset=0    type=0x002A0023 method=0 usage=0 (POSITION) index=0"));
  EXPECT_TRUE(Logged("   [ 1] stream=0  offset=12   type=0x00040006 method=0 usage=10 (COLOR) index=0"));
  EXPECT_TRUE(Logged("   [ 2] END (stream=0xFF)"));
  EXPECT_TRUE(Logged("   stream 0 highest element offset = 12"));
  // An element array that runs off mapped memory ends the dump there.
  next = 0x7004;
  Call(0x82223EA8u, {0x7FFFFFF8u});
  EXPECT_EQ(CountLogged("===== end D3DVERTEXELEMENT9[] ====="), 2u);
}

TEST_F(FeedsTest, BehaviourPatches) {
  // Comparison of two objects by the largest key in their lists; larger keys first.
  const uint32_t heap = Alloc(0x1000);
  auto object = [&](uint32_t at, std::initializer_list<uint32_t> keys) {
    uint32_t node = 0;
    uint32_t n = 0;
    for (uint32_t key : keys) {
      const uint32_t record = at + 0x100 + 16 * n, cell = at + 0x200 + 16 * n;
      LayWords(record, {key << 13});
      LayWords(cell, {record, node});
      node = cell;
      ++n;
    }
    LayWords(at + 32, {node});
    const uint32_t handle = at + 0x300;
    LayWords(handle, {at});
    return handle;
  };
  const uint32_t a = object(heap, {5, 2}), b = object(heap + 0x400, {7}), empty = object(heap + 0x800, {});
  struct Case {
    uint32_t first, second;
    uint64_t result;
  } cases[] = {{a, b, 1}, {b, a, ~0ull}, {empty, empty, 0}, {a, a, 0}};
  for (const Case& c : cases) {
    Call(0x82342258u, {c.first, c.second});
    EXPECT_EQ(Result(), c.result);
  }
  // A list that loops back on itself is walked a bounded number of steps.
  LayWords(heap + 0x200 + 4, {heap + 0x210});
  Call(0x82342258u, {a, b});
  EXPECT_EQ(Result(), 1u);

  // The compiler's save routine returns 0 for the error code 2496 on its two call sites.
  dispatcher().SetReplaced(0x824DFC40u, [](PPCContext& c, uint8_t*) { c.r3 = 5; });
  struct Setjmp {
    uint64_t lr, r4, r5, result;
  } setjmps[] = {{0x822F9484u, 0, 2496, 0}, {0x822F9304u, 0, 2496, 0}, {0x822F9484u, 0, 2495, 5},
                 {0x822F9484u, 1, 2496, 5}, {0x82000000u, 0, 2496, 5}};
  for (const Setjmp& s : setjmps) {
    ctx.lr = s.lr;
    Call(0x824DFC40u, {0, s.r4, s.r5});
    EXPECT_EQ(Result(), s.result) << std::hex << s.lr << " " << s.r5;
  }

  // The compile-entry patch sets bit 28 at O+40 and flips bit 0 at O+52 when it equals A.
  dispatcher().SetReplaced(0x822F8D48u, [](PPCContext&, uint8_t*) {});
  const uint32_t record = heap + 0xC00, obj = heap + 0xD00;
  LayWords(record, {0xABCD, obj});
  LayWords(obj + 40, {0x00000001, 0, 0, 0xABCD});
  Call(0x822F8D48u, {record});
  EXPECT_EQ(rex::Load32(base(), obj + 40), 0x10000001u);
  EXPECT_EQ(rex::Load32(base(), obj + 52), 0xABCCu);
  LayWords(record, {0x1111, obj});
  Call(0x822F8D48u, {record});
  EXPECT_EQ(rex::Load32(base(), obj + 52), 0xABCCu) << "left alone when it differs from A";
  LayWords(record, {0, 0x7FFFFFF0u});
  Call(0x822F8D48u, {record});  // an object outside mapped memory is not written

  // The bypass leaves every register as it came.
  Call(0x8212AD80u, {0x5555});
  EXPECT_EQ(Result(), 0x5555u);
}

}  // namespace
}  // namespace kv_plume::testing
