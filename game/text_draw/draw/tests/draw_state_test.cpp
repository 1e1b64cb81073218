// The draw-state cache: which wrapper calls reach the GL-style layer, what the cache holds after,
// and the reset's exact sequence.
#include "draw_test.h"

namespace game::text_draw::testing {
namespace {

// Starts each test from a freshly reset cache and an empty log, so a test sees only the calls it
// causes itself.
class DrawStateTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    // Blend rows 0 and 3, wrap codes 0 (clamp to border) and 1 (repeat), filter codes 0 and 1.
    LayWords(addr::kDrawBlendTable, {0x0302, 0x0303, 0x0001, 0x0000});
    // A blend row is four words, 16 bytes, so row 3 starts at byte 48. Rows 1 and 2 are not laid,
    // and the tests here keep to 0 and 3.
    LayWords(addr::kDrawBlendTable + 48, {0x0001, 0x0001, 0x0001, 0x0001});
    LayWords(addr::kDrawWrapTable, {0x812D, 0x2901});
    LayWords(addr::kDrawFilterTable, {0x2600, 0x2601});
    // The reset comes after the tables because it reads blend row 0: the factors 302, 303, 1, 0
    // show up in its expected calls.
    Call(addr::kDrawStateReset);
    TakeLog();
  }
  uint32_t Cache(uint32_t field) { return rex::Load32(base(), addr::kDrawStateCache + field); }
  // The enable flags are single bytes in the cache, unlike the word fields that Cache reads.
  uint8_t CacheByte(uint32_t field) { return rex::Load8(base(), addr::kDrawStateCache + field); }
};

// Just the blend flag and the active unit are changed beforehand, yet the whole sequence is
// expected: the reset makes its calls for all eight units even where the cache already holds the
// default.
TEST_F(DrawStateTest, ResetPutsEveryUnitAndArrayBackInOneOrder) {
  Call(addr::kDrawStateSetBlend, {1});
  Call(addr::kDrawStateSetTextureUnit, {5});
  TakeLog();
  Call(addr::kDrawStateReset);
  std::vector<std::string> want = {"GlDisable(BE2)", "GlBlendFuncSeparate(302,303,1,0)"};
  // Units go from 7 down to 0, 84C7 to 84C0, so unit 0 is the one left active, as the cache must
  // say afterwards. The client units below follow the same order.
  for (int u = 7; u >= 0; --u) {
    want.push_back(fmt::format("GlActiveTexture({:X})", 0x84C0 + u));
    want.push_back("GlBindTexture(9000,0)");
    want.push_back("GlDisable(9000)");
    want.push_back("GlTexEnvi(2300,2200,2100)");
  }
  want.push_back("GlDisableClientState(8074)");
  for (int u = 7; u >= 0; --u) {
    want.push_back(fmt::format("GlClientActiveTexture({:X})", 0x84C0 + u));
    want.push_back("GlDisableClientState(8078)");
  }
  want.push_back("GlDisableClientState(8076)");
  // Comparing whole vectors checks order and count together: 2 blend calls, 8 times 4 for the
  // units, 1 vertex array, 8 times 2 for the client units and 1 colour array make 52.
  EXPECT_EQ(TakeLog(), want);
  EXPECT_EQ(Cache(draw_state::kActiveUnit), 0u);
  EXPECT_EQ(Cache(draw_state::kClientUnit), 0u);
  // The last unit's word, 28 bytes into the field, shows that the target is filled in for the
  // whole row of units.
  EXPECT_EQ(Cache(draw_state::kUnitTarget + 4 * 7), 0x9000u);
  EXPECT_EQ(CacheByte(draw_state::kBlendEnabled), 0);
}

// One row of the table: wrapper calls as address and arguments, with the GL calls wanted from the
// final one. Earlier calls only prepare the cache.
struct CacheCase {
  const char* what;
  std::vector<std::pair<uint32_t, std::vector<uint64_t>>> calls;  // after a reset
  std::vector<std::string> gl;                                  // calls of the last wrapper only
};

// Pins what each wrapper compares. Blend looks at the low byte, so 0x100 equals the cached 0. Bind
// compares the name but not the target, while the enable compares both flag and target. A vertex
// pointer is judged by its address, so a new stride alone calls nothing. Environment code 7
// reaches no GL call but is remembered, which is why 0 after it calls again. Wrap and filter are
// not cached and call each time.
TEST_F(DrawStateTest, WrappersCallOnlyWhenTheValueChanges) {
  const std::vector<CacheCase> cases = {
      {"unit 0 after a reset", {{addr::kDrawStateSetTextureUnit, {0}}}, {}},
      {"another unit", {{addr::kDrawStateSetTextureUnit, {3}}}, {"GlActiveTexture(84C3)"}},
      {"blend on", {{addr::kDrawStateSetBlend, {1}}}, {"GlEnable(BE2)"}},
      {"blend flag compares its low byte", {{addr::kDrawStateSetBlend, {0x100}}}, {}},
      {"blend row", {{addr::kDrawStateSetBlendMode, {3}}}, {"GlBlendFuncSeparate(1,1,1,1)"}},
      {"same blend row", {{addr::kDrawStateSetBlendMode, {3}}, {addr::kDrawStateSetBlendMode, {3}}}, {}},
      {"bind a new name", {{addr::kDrawStateBindTexture, {0x9000, 7}}}, {"GlBindTexture(9000,7)"}},
      {"same name, another target",
       {{addr::kDrawStateBindTexture, {0x9000, 7}}, {addr::kDrawStateBindTexture, {0x9004, 7}}},
       {}},
      {"same flag, another target", {{addr::kDrawStateSetTextureEnabled, {0x9004, 0}}}, {"GlDisable(9004)"}},
      {"enable the unit's target", {{addr::kDrawStateSetTextureEnabled, {0x9000, 1}}}, {"GlEnable(9000)"}},
      {"env code 7 calls nothing", {{addr::kDrawStateSetTexEnvMode, {7}}}, {}},
      {"env code 7 twice", {{addr::kDrawStateSetTexEnvMode, {7}}, {addr::kDrawStateSetTexEnvMode, {7}}}, {}},
      {"env 0 after 7", {{addr::kDrawStateSetTexEnvMode, {7}}, {addr::kDrawStateSetTexEnvMode, {0}}},
       {"GlTexEnvi(2300,2200,2100)"}},
      {"env add", {{addr::kDrawStateSetTexEnvMode, {1}}}, {"GlTexEnvi(2300,2200,104)"}},
      {"env combine, inverted alpha",
       {{addr::kDrawStateSetTexEnvMode, {3}}},
       {"GlTexEnvi(2300,2200,8570)", "GlTexEnvi(2300,8571,1E01)", "GlTexEnvi(2300,8580,8578)",
        "GlTexEnvi(2300,8598,303)"}},
      {"negative env code", {{addr::kDrawStateSetTexEnvMode, {0xFFFFFFFF}}}, {}},
      {"vertex pointer", {{addr::kDrawStateVertexPointer, {16, 0x40001000}}}, {"GlVertexPointer(3,1406,10)"}},
      {"same pointer, other stride",
       {{addr::kDrawStateVertexPointer, {16, 0x40001000}}, {addr::kDrawStateVertexPointer, {24, 0x40001000}}},
       {}},
      {"colour pointer", {{addr::kDrawStateColorPointer, {16, 0x4000100C}}}, {"GlColorPointer(4,1401,10)"}},
      {"tex coords of client unit 2",
       {{addr::kDrawStateSetClientUnit, {2}}, {addr::kDrawStateSetTexCoordArray, {1}}},
       {"GlEnableClientState(8078)"}},
      {"tex coord pointer per client unit",
       {{addr::kDrawStateTexCoordPointer, {24, 0x40001010}}, {addr::kDrawStateSetClientUnit, {1}},
        {addr::kDrawStateTexCoordPointer, {24, 0x40001010}}},
       {"GlTexCoordPointer(2,1406,18)"}},
      {"wrap to border sets the border first",
       {{addr::kDrawStateSetWrap, {0x9000, 0}}},
       {"GlTexParameterv(9000,1004)", "GlTexParameteri(9000,2802,812D)", "GlTexParameteri(9000,2803,812D)"}},
      {"wrap always calls",
       {{addr::kDrawStateSetWrap, {0x9000, 1}}, {addr::kDrawStateSetWrap, {0x9000, 1}}},
       {"GlTexParameteri(9000,2802,2901)", "GlTexParameteri(9000,2803,2901)"}},
      {"filter always calls",
       {{addr::kDrawStateSetFilter, {0x9004, 1}}, {addr::kDrawStateSetFilter, {0x9004, 1}}},
       {"GlTexParameteri(9004,2800,2601)", "GlTexParameteri(9004,2801,2601)"}},
  };
  for (const CacheCase& c : cases) {
    // Makes the rows independent of each other and of their order.
    Call(addr::kDrawStateReset);
    for (size_t i = 0; i < c.calls.size(); ++i) {
      // Emptied before every call, so the log compared at the end holds neither the reset nor the
      // preparing calls.
      TakeLog();
      const auto& [address, args] = c.calls[i];
      // The braced argument list has its length fixed at compile time, hence one branch per count.
      // A row with three arguments would need a new branch; without it no call is made.
      switch (args.size()) {
        case 1: Call(address, {args[0]}); break;
        case 2: Call(address, {args[0], args[1]}); break;
      }
    }
    EXPECT_EQ(TakeLog(), c.gl) << c.what;
  }
}

// Fills unit 2 with values unlike the defaults, then shows that unit 0 neither sees nor disturbs
// them.
TEST_F(DrawStateTest, TheCacheRemembersPerUnit) {
  Call(addr::kDrawStateSetTextureUnit, {2});
  Call(addr::kDrawStateSetTextureEnabled, {0x9004, 1});
  Call(addr::kDrawStateBindTexture, {0x9004, 9});
  Call(addr::kDrawStateSetTexEnvMode, {2});
  Call(addr::kDrawStateSetTextureUnit, {0});
  TakeLog();
  // Name 9 is already cached for unit 2. A single name shared by the units would make this bind
  // look redundant and skip it.
  Call(addr::kDrawStateBindTexture, {0x9000, 9});  // unit 0 holds no texture yet
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"GlBindTexture(9000,9)"});
  // Unit 2's words lie 8 bytes into their fields, its flag byte 2 bytes in.
  EXPECT_EQ(Cache(draw_state::kUnitTarget + 8), 0x9004u);
  EXPECT_EQ(CacheByte(draw_state::kUnitEnabled + 2), 1);
  EXPECT_EQ(Cache(draw_state::kUnitTexture + 8), 9u);
  EXPECT_EQ(Cache(draw_state::kUnitEnvMode + 8), 2u);
  // Unit 0 still has the reset's mode, so mode 2 was stored for unit 2 alone.
  EXPECT_EQ(Cache(draw_state::kUnitEnvMode), 0u);
}

}  // namespace
}  // namespace game::text_draw::testing
