// Bring-up, switches and teardown of the renderer, on Mesa's software Vulkan driver.

#include "kv_plume/testing/renderer_fixture.h"

namespace kv_plume::testing {
namespace {

using CoreTest = RendererTest;

// The steps build on each other: one bring-up, a repeated call that must change nothing, then
// teardown. The log is read after the first Init() and cleared before the second, so each check
// sees only its own call's lines.
TEST_F(CoreTest, BringsUpVulkanOnceAfterDirect3D12IsUnavailable) {
  setenv("KV_PLUME_WINDOW", "0", 1);
  ASSERT_TRUE(Enabled());
  ASSERT_TRUE(Init());
  EXPECT_TRUE(Logged("bringing up the native renderer (KV_PLUME=0 reverts to Xenos emulation)"));
  EXPECT_TRUE(Logged("plume: Direct3D 12 is not available on this platform"));
  // The device name is taken from the live device because it varies between machines, while the
  // rest of the line is compared as fixed text.
  const auto& d = state().gpu.device->getDescription();
  EXPECT_TRUE(Logged(fmt::format("plume: Vulkan device ready -- \"{}\" (vendor 65541), shaderFormat=2", d.name)));
  EXPECT_EQ(state().gpu.backend, "Vulkan");

  ClearLog();
  EXPECT_TRUE(Init());
  EXPECT_TRUE(LogTexts().empty()) << "a second bring-up neither repeats nor logs";

  // After a completed bring-up, Shutdown() releases the device and bars another Init(). Later
  // hooks must tolerate that state: the OnSwap() below returns without counting a guest swap. The
  // bar lasts until the Reset() in TearDown.
  Shutdown();
  EXPECT_FALSE(state().gpu.device);
  EXPECT_FALSE(Init()) << "teardown is final for the process";
  OnSwap();
  EXPECT_EQ(state().timing.guestSwaps, 0u);
}

// SetUp has removed the KV_PLUME variables, so these lines show the built-in defaults whatever the
// developer's shell exports.
TEST_F(CoreTest, DefaultSwitchStatesAreLogged) {
  ASSERT_TRUE(Init());
  for (const char* line : {
           "plume: a tiled texture's source extent is rexglue's GetTiledAddressUpperBound2D -- the address range the "
           "tiler actually uses (KV_PLUME_TEXEXTENT=1)",
           "plume: per-draw depth state is ON -- RB_DEPTHCONTROL keys the pipeline (KV_PLUME_DEPTHSTATE=1)",
           "plume: the swapchain is presented at the guest's Swap ONLY -- a mid-frame resolve closes and captures the "
           "frame but does not put it on the screen (KV_PLUME_SWAPPRESENT=1)",
           "plume: per-draw uploads come from ONE per-frame arena, bump-allocated (KV_PLUME_ARENA=1)",
           "plume: frame target PERSISTS -- only the guest clear clears it across Swaps (KV_PLUME_PERSIST=1)",
           "plume: the resolve loop closes ON THE GPU -- a bind of a resolve destination samples the mirror "
           "(KV_PLUME_GPULOOP=1)"}) {
    EXPECT_TRUE(Logged(line)) << line;
  }
  // Mesh dumping and the texture cap are announced only when their variables are set, so with
  // defaults neither prefix may appear.
  EXPECT_EQ(CountLogged("plume: MESHDUMP"), 0u);
  EXPECT_EQ(CountLogged("plume: KV_PLUME_TEXCAP"), 0u);
}

// Every switch the renderer reads at bring-up, read repeatedly from a changing environment.
TEST_F(CoreTest, SwitchParsing) {
  // A switch used in a case below must be listed here, or its value would leak from one read into
  // the next.
  const char* names[] = {"KV_PLUME_PERSIST", "KV_PLUME_TEXPROBE", "KV_PLUME_TEXCAP", "KV_PLUME_GPULOOP",
                         "KV_PLUME_RESOLVECLEAR", "KV_PLUME_PROF", "KV_PLUME_MTSCATTER", "KV_PLUME_SCATTER",
                         "KV_PLUME_RING", "KV_PLUME_ARENA", "KV_PLUME_SWAPPRESENT", "KV_PLUME_STATECENSUS",
                         "KV_PLUME_DEPTHSTATE", "KV_PLUME_TEXEXTENT", "KV_PLUME_MESHDUMP", "KV_PLUME_MESHEVERY",
                         "KV_PLUME_MESHFROM", "KV_PLUME_MESHFRAMES", "KV_PLUME_MESHVERTS", "KV_PLUME_MESHMAXN",
                         "KV_PLUME_MESHRECT"};
  // Calls ReadSwitches directly, since Init() does its work once and could not be repeated for
  // each case. Unsetting all names first gives unmentioned switches their defaults, and clearing
  // the log makes a later "not logged" check meaningful.
  auto read = [&](std::initializer_list<std::pair<const char*, const char*>> env) {
    for (const char* n : names) unsetenv(n);
    for (auto [n, v] : env) setenv(n, v, 1);
    ClearLog();
    Switches sw;
    ReadSwitches(sw);
    return sw;
  };

  // The result is kept within 8 to 4096 slots. A word parses as 0 and so gives 8, but a negative
  // number goes to the upper end: -5 gives 4096, not 8.
  struct Cap {
    const char* value;
    int32_t slots;
  } caps[] = {{"0", 8}, {"8", 8}, {"9", 9}, {"100000", 4096}, {"-5", 4096}, {"4096", 4096}, {"word", 8}};
  for (const Cap& c : caps) {
    EXPECT_EQ(read({{"KV_PLUME_TEXCAP", c.value}}).texCap, c.slots) << c.value;
    // The log must name the slot count in effect, not the text given: for "100000" it reports
    // 4096.
    EXPECT_TRUE(Logged(fmt::format("plume: KV_PLUME_TEXCAP -- texture heap capped at {} slots", c.slots)));
  }

  // The message belongs to the conflict only. With KV_PLUME_RING unset, scatter turns the ring off
  // and says so; with KV_PLUME_RING=0 there is nothing to override, so the ring is off silently.
  const std::string ringOff =
      "plume: KV_PLUME_SCATTER=1 forces KV_PLUME_RING off -- the writeback needs this frame's pixels on the CPU, so "
      "its completion cannot be deferred";
  Switches sw = read({{"KV_PLUME_SCATTER", "1"}});
  EXPECT_TRUE(sw.scatter);
  EXPECT_FALSE(sw.ring);
  EXPECT_TRUE(Logged(ringOff));
  sw = read({{"KV_PLUME_SCATTER", "1"}, {"KV_PLUME_RING", "0"}});
  EXPECT_FALSE(sw.ring);
  EXPECT_FALSE(Logged(ringOff));

  // Switches are numeric: "2" counts as on just as "1" does.
  sw = read({{"KV_PLUME_PERSIST", "0"}, {"KV_PLUME_SWAPPRESENT", "zero"}, {"KV_PLUME_PROF", "2"},
             {"KV_PLUME_TEXEXTENT", "0"}, {"KV_PLUME_DEPTHSTATE", "0"}, {"KV_PLUME_ARENA", "0"}, {"KV_PLUME_GPULOOP", "0"}});
  EXPECT_FALSE(sw.persist);
  EXPECT_FALSE(sw.swapPresent) << "a word's atoi is 0";
  EXPECT_TRUE(sw.prof);
  EXPECT_TRUE(Logged("plume: a tiled texture's source extent is OFF -- pitch*height*bpp, which drops rows 16..31 of "
                     "every 32-wide 2-byte texture (KV_PLUME_TEXEXTENT=0)"));
  EXPECT_TRUE(Logged("plume: per-draw depth state is OFF -- every pipeline draws with the depth test disabled "
                     "(KV_PLUME_DEPTHSTATE=0)"));
  EXPECT_TRUE(Logged("plume: the swapchain is presented at every EndFrame, mid-frame resolves included "
                     "(KV_PLUME_SWAPPRESENT=0)"));
  EXPECT_TRUE(Logged("plume: per-draw uploads come from a buffer of their own, one createBuffer each (KV_PLUME_ARENA=0)"));
  EXPECT_TRUE(Logged("plume: frame target is cleared every frame across Swaps (KV_PLUME_PERSIST=0)"));
  EXPECT_TRUE(Logged("plume: the resolve loop closes through guest memory -- every bind re-uploads 1080p from the "
                     "CPU (KV_PLUME_GPULOOP=0)"));

  sw = read({{"KV_PLUME_MESHEVERY", "0"}, {"KV_PLUME_MESHVERTS", "5"}});
  EXPECT_FALSE(sw.meshDump);
  EXPECT_EQ(sw.meshEvery, 300) << "mesh switches are ignored without KV_PLUME_MESHDUMP";
  EXPECT_EQ(sw.meshVerts, 32);

  // With dumping on, the interval is at least 1, so 0 becomes 1, and a rectangle of three numbers
  // is refused as a whole. The unset vertex limit stays at 32.
  sw = read({{"KV_PLUME_MESHDUMP", "/tmp/meshes"}, {"KV_PLUME_MESHEVERY", "0"}, {"KV_PLUME_MESHFRAMES", "2"},
             {"KV_PLUME_MESHRECT", "1,2,3"}});
  EXPECT_EQ(sw.meshEvery, 1);
  EXPECT_FALSE(sw.meshRectOn);
  EXPECT_TRUE(Logged("plume: MESHDUMP to /tmp/meshes -- every 1 frames, 2 frames max, 32 verts/draw, detail cap 0 "
                     "verts, rect off"));
  // Four numbers turn the rectangle on, and fractions are kept.
  sw = read({{"KV_PLUME_MESHDUMP", "d"}, {"KV_PLUME_MESHRECT", "1.5,2,300,400.25"}});
  EXPECT_TRUE(sw.meshRectOn);
  EXPECT_FLOAT_EQ(sw.meshRect[3], 400.25f);
  EXPECT_TRUE(Logged("plume: MESHDUMP to d -- every 300 frames, 0 frames max, 32 verts/draw, detail cap 0 verts, rect on"));
}

// Switched off, the renderer must be silent as well as idle: bring-up fails without a message and
// the shader hook ignores its call.
TEST_F(CoreTest, KvPlumeZeroSwitchesTheRendererOff) {
  setenv("KV_PLUME", "0", 1);
  EXPECT_FALSE(Enabled());
  EXPECT_FALSE(Init());
  OnShaderCreated(0x1234, true);
  EXPECT_TRUE(LogTexts().empty());
}

// The value is read as a number, so "yes" becomes 0 and means off.
TEST_F(CoreTest, KvPlumeWordIsOff) {
  setenv("KV_PLUME", "yes", 1);
  EXPECT_FALSE(Enabled());
}

TEST_F(CoreTest, KvPlumeTwoIsOn) {
  setenv("KV_PLUME", "2", 1);
  EXPECT_TRUE(Enabled());
}

// Disable() comes before the first Enabled(), so it must hold whether or not the variable has been
// read yet.
TEST_F(CoreTest, DisableWinsOverKvPlume) {
  setenv("KV_PLUME", "1", 1);
  Disable();
  EXPECT_FALSE(Enabled());
  EXPECT_FALSE(Init());
}

// The first Enabled() keeps the 0 it read, so the change to 1 shows only after Reset(). The second
// Reset() lifts Disable() in the same way, and the closing Init() proves that no refusal lingers.
TEST_F(CoreTest, KvPlumeIsReadOnceARunAndResetForgetsItAndTheSwitchOff) {
  setenv("KV_PLUME", "0", 1);
  EXPECT_FALSE(Enabled());
  setenv("KV_PLUME", "1", 1);
  EXPECT_FALSE(Enabled()) << "read once";
  Reset();
  EXPECT_TRUE(Enabled());
  Disable();
  EXPECT_FALSE(Enabled());
  Reset();
  EXPECT_TRUE(Enabled());
  EXPECT_TRUE(Init());
}

// Teardown is final only once something was brought up; an early Shutdown() must not use up the
// single bring-up.
TEST_F(CoreTest, ShutdownBeforeBringUpLeavesBringUpPossible) {
  Shutdown();
  EXPECT_TRUE(Init());
}

TEST_F(CoreTest, MissingVulkanDriverIsReportedAndTheProgramGoesOn) {
  // Replaces the driver chosen in SetUp, and has to come before Init() because a failed bring-up
  // is remembered.
  plume::testing::UseLavapipe("/nonexistent/vulkan_icd.json");
  EXPECT_FALSE(Init());
  EXPECT_TRUE(Logged("plume: no render interface could be created"));
  EXPECT_EQ(CountLogged("plume: vkCreateInstance failed"), 1u) << "the reason is reported too";
  ClearLog();
  EXPECT_FALSE(Init()) << "never retried";
  // The hooks keep being called by a running program after the failure, so each must return
  // quietly without a device.
  OnShaderCreated(0x1234, false);
  RetrySwapchain();
  OnSwap();
  EXPECT_TRUE(LogTexts().empty());
}

TEST_F(CoreTest, DriverWithoutDeviceIsReportedAndTheProgramGoesOn) {
  // Intel's driver on a machine without Intel graphics: the loader comes up, no device does.
  plume::testing::UseLavapipe("/usr/share/vulkan/icd.d/intel_icd.x86_64.json");
  // This call is the test's one real bring-up attempt, and its result decides whether the machine
  // suits the test. GTEST_SKIP leaves the test body, so the checks below run only after a failure.
  if (Init()) GTEST_SKIP() << "this machine has a device for that driver";
  EXPECT_TRUE(Logged("plume: Vulkan interface created but createDevice() failed"));
  // Failure comes halfway here, with the interface already created, so it has to be given back
  // before Init() returns.
  EXPECT_FALSE(state().gpu.renderInterface) << "the interface is released";
  EXPECT_FALSE(Init());
}

}  // namespace
}  // namespace kv_plume::testing
