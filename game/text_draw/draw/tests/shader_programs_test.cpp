// The shader program sets: the selection's indices and rebinds, disabling, and the load.
#include "draw_test.h"
#include "game/resources/addresses.h"

namespace game::text_draw::testing {
namespace {

// The fixture lays out program sets by hand in memory, sets the two parameters and runs the
// selection. Since program names are the base 0x10 or 0x20 plus the index, the bind calls in the
// log show directly which index was picked.
class ShaderProgramsTest : public DrawTest {
 protected:
  // A set entry with one variant of key 9 and the given maxima over parameters 0 and 1 (n of them);
  // vertex program i is named 0x10 + i, fragment program i 0x20 + i.
  uint32_t Set(uint32_t n, std::vector<uint32_t> vmax, std::vector<uint32_t> fmax, uint32_t vcount, uint32_t fcount) {
    const uint32_t set = Alloc(shader_set::kSize), variant = Alloc(shader_variant::kSize), ids = Alloc(8);
    const uint32_t vm = Alloc(8), fm = Alloc(8), vn = Alloc(4 * vcount), fn = Alloc(4 * fcount);
    // The set's n says how many of these two parameter ids count, so a set with n = 1 looks at
    // parameter 0 alone.
    LayWords(ids, {0, 1});
    for (uint32_t i = 0; i < vmax.size(); ++i) LayWords(vm + 4 * i, {vmax[i]});
    for (uint32_t i = 0; i < fmax.size(); ++i) LayWords(fm + 4 * i, {fmax[i]});
    for (uint32_t i = 0; i < vcount; ++i) LayWords(vn + 4 * i, {0x10 + i});
    for (uint32_t i = 0; i < fcount; ++i) LayWords(fn + 4 * i, {0x20 + i});
    // The order is key, vertex maxima, fragment maxima, the two program counts and the two name
    // lists. The load test's source description uses the same order, with file names in place of
    // program names.
    LayWords(variant, {9, vm, fm, vcount, fcount, vn, fn});
    LayWords(set, {0, 0, 1, variant, n, ids, 0});
    return set;
  }
  void Params(int32_t p0, int32_t p1) { LayWords(addr::kShaderParams, {uint32_t(p0), uint32_t(p1)}); }
  int32_t Select(uint32_t set, uint32_t key = 9) {
    Call(addr::kShaderProgramsSelect, {set, key});
    return int32_t(uint32_t(Result()));
  }
};

TEST_F(ShaderProgramsTest, TheParametersPickTheProgramsByMixedRadixClampedToTheMaxima) {
  struct Case {
    uint32_t n;
    std::vector<uint32_t> vmax, fmax;
    int32_t p0, p1;
    uint32_t vertex, fragment;
  };
  // In the second row 7 is clamped to 1 for the vertex program and to 3 for the fragment program.
  // In the third, maxima 1 and 2 allow 2 * 3 = 6 combinations, and both parameters at their
  // maximum give the last index, 5; the fragment maxima 0 and 2 allow 1 * 3, so the last is 2.
  // Without parameters both indices are 0.
  const Case cases[] = {
      {1, {1}, {3}, 2, 0, 1, 2},
      {1, {1}, {3}, 7, 0, 1, 3},
      {2, {1, 2}, {0, 2}, 1, 2, 5, 2},
      {0, {}, {}, 5, 5, 0, 0},
  };
  for (const Case& c : cases) {
    // The first two rows pick the same vertex program, 0x11. Without the reset the second row
    // would find it already bound and its bind call would be absent from the log.
    Call(addr::kShaderProgramsReset);
    Params(c.p0, c.p1);
    TakeLog();
    EXPECT_EQ(Select(Set(c.n, c.vmax, c.fmax, 6, 4)), 0);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{fmt::format("GlBindProgram(8620,{:X})", 0x10 + c.vertex),
                                                   fmt::format("GlBindProgram(8804,{:X})", 0x20 + c.fragment),
                                                   "GlEnable(8620)", "GlEnable(8804)"}))
        << c.p0 << "," << c.p1;
  }
}

TEST_F(ShaderProgramsTest, TheSameProgramsAreBoundOnceAndEnabledEachTime) {
  const uint32_t set = Set(1, {1}, {3}, 2, 4);
  Params(1, 0);
  Select(set);
  TakeLog();
  EXPECT_EQ(Select(set), 0);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"GlEnable(8620)", "GlEnable(8804)"}));
  // Outside the counts or an unknown key: -1 and nothing changes.
  Params(1, 0);
  // The maximum of 3 lets parameter value 1 through, but the set has one vertex program, so index
  // 1 lies outside the count.
  EXPECT_EQ(Select(Set(1, {3}, {3}, 1, 4)), -1);
  EXPECT_EQ(Select(set, 4), -1);
  EXPECT_TRUE(TakeLog().empty());
  Call(addr::kShaderProgramsDisable);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"GlDisable(8620)", "GlDisable(8804)"}));
  // The enabled state is remembered, so a second disable makes no calls.
  Call(addr::kShaderProgramsDisable);
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(ShaderProgramsTest, LoadCreatesSetOneOnceAndSkipsAFileThatCouldNotBeRead) {
  // The load start fake fills this map, and the size and data fakes look the handle up in it, so
  // each file's outcome depends on its name.
  std::map<uint32_t, std::string> files;  // handle -> name
  const uint32_t data = Alloc(16);
  FakeAt(res::kResourceHandleInit);
  FakeAt(res::kResourceLoadStart).Does([&](PPCContext& c, uint8_t* b) {
    files[uint32_t(c.r3)] = rex::LoadString(b, uint32_t(c.r5), 64);
    EXPECT_EQ(uint32_t(c.r4), addr::kShaderSourceString);
    EXPECT_EQ(uint32_t(c.r6), 7u);
  });
  FakeAt(res::kResourceWait);
  // A failed read shows up as size 0 and data 0; the good files report 16 bytes, logged as 10 in
  // hexadecimal.
  FakeAt(res::kResourceGetSize).Does([&](PPCContext& c, uint8_t*) { c.r3 = files[uint32_t(c.r3)] == "bad" ? 0 : 16; });
  FakeAt(res::kResourceGetData).Does([&](PPCContext& c, uint8_t*) { c.r3 = files[uint32_t(c.r3)] == "bad" ? 0 : data; });
  auto& released = FakeAt(res::kResourceRelease);
  FakeAt(res::kResourceReleaseEx);
  FakeAt(gfx::kGlGenPrograms).Does([](PPCContext& c, uint8_t* b) {
    // The counter runs on across calls, so the two vertex programs become 0x50 and 0x51 and the
    // fragment program 0x52.
    static uint32_t next = 0x50;
    for (uint32_t i = 0; i < uint32_t(c.r3); ++i) rex::Store32(b, uint32_t(c.r4) + 4 * i, next++);
  });
  const uint32_t names = Alloc(64), vfiles = Alloc(8), ffiles = Alloc(4), source = Alloc(36), ids = Alloc(4);
  LayString(names, "v0");
  LayString(names + 16, "bad");
  LayString(names + 32, "f0");
  LayWords(vfiles, {names, names + 16});
  LayWords(ffiles, {names + 32});
  const uint32_t vm = Alloc(4), fm = Alloc(4);
  LayWords(vm, {1});
  LayWords(fm, {0});
  LayWords(source, {3, vm, fm, 2, 1, vfiles, ffiles});
  LayWords(addr::kShaderSetDescription, {0xA, 0xB, 1, source, 1, ids});

  Call(addr::kShaderProgramsReset);
  Call(addr::kShaderProgramsUse, {1});  // not loaded yet: disables only
  TakeLog();
  Call(addr::kShaderProgramsLoad);
  // Program 51 belongs to the file that could not be read, so it is neither bound nor filled,
  // while the load goes on to the fragment program.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"GlBindProgram(8620,50)",
                                                 "GlProgramBinary(8620,10)", "GlBindProgram(8804,52)",
                                                 "GlProgramBinary(8804,10)"}));
  // All three handles are released, the failed one included.
  EXPECT_EQ(released.count(), 3u);
  EXPECT_TRUE(Logged("shader program bad could not be read; it stays empty"));
  EXPECT_EQ(rex::Load8(base(), addr::kProgramSetsLoaded), 1);
  // The loaded flag is set by now, so a second load makes no calls.
  Call(addr::kShaderProgramsLoad);
  EXPECT_TRUE(TakeLog().empty());

  // No selection function for B: the built-in selection with the first variant's key.
  Params(1, 0);
  Call(addr::kShaderProgramsUse, {1});
  // Parameter value 1 picks the second vertex program, 0x51, even though it stayed empty. The
  // fragment maximum of 0 clamps the same value to the first, 0x52, which is bound again although
  // the load bound it last.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"GlBindProgram(8620,51)", "GlBindProgram(8804,52)", "GlEnable(8620)",
                                                 "GlEnable(8804)"}));
  Call(addr::kShaderProgramsUse, {0});
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"GlDisable(8620)", "GlDisable(8804)"}));
}

}  // namespace
}  // namespace game::text_draw::testing
