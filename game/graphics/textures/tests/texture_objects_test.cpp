// Texture names, binding slots, the active unit and the samplers they drive.

#include <bit>
#include <string>
#include <vector>

#include "game/graphics/addresses.h"
#include "game/graphics/matrix_layout.h"
#include "game/graphics/texture_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "sampler_fixture.h"

namespace game::graphics::testing {
namespace {

// Exercises the life of a texture name: it is generated, bound to a target's slot, applied to the
// active unit's sampler and deleted. The manager's state in guest memory, meaning its slots, its
// current record per unit and its search start, is read back directly, and the device calls are
// compared as an ordered trace. Records are often filled by hand with made-up texture addresses,
// so no real texture is needed. Such values go in after the first bind where a test binds at all,
// because that bind writes the defaults.
constexpr uint32_t kManager = addr::kGlTextureManager;
constexpr uint32_t kTex2D = 0x9000, kTexRow = 0x9001, kTexCube = 0x9003, kCubeFace = 0x9007;

class TextureObjectsTest : public SamplerTest {
 protected:
  void SetUp() override {
    SamplerTest::SetUp();
    ASSERT_TRUE(StartUp());
    names = Alloc(64);
    // What the tests hand to the releases is not real storage; the spy only records it.
    FakeAt(guest::kD3DResource_Release);
    FakeAt(top_level::addr::kOperatorDelete);
    FakeAt(top_level::addr::kHeapFree);
    // The sampler's current texture, as the platform's query hands it out.
    FakeAt(guest::kTraceHook101).Does([this](PPCContext& c, uint8_t*) {
      trace.push_back(fmt::format("GetTexture({})", uint32_t(c.r4)));
      c.r3 = sampler_texture;
    });
    SpyOnSamplers();
    Spy({{guest::kD3DResource_Release, "Release", 0, 1},
         {top_level::addr::kOperatorDelete, "Delete", 0, 1},
         {top_level::addr::kHeapFree, "HeapFree", 0, 2}});
  }
  uint32_t Word(uint32_t address) { return rex::Load32(base(), address); }
  // Names start at 1, records at 0, hence the subtraction.
  uint32_t Record(uint32_t name) { return kManager + texture_manager::Record(name - 1); }
  // A slot holds the guest address of the bound record, or 0 for none. The current record of a
  // unit is kept in the same form.
  uint32_t Slot(uint32_t slot) { return Word(kManager + texture_manager::kBindingSlots + 4 * slot); }
  uint32_t UnitRecord(uint32_t unit) { return Word(kManager + texture_manager::kCurrentPerUnit + 4 * unit); }
  uint32_t SearchStart() { return Word(kManager + texture_manager::kSearchStart); }
  // The scratch words are not cleared first, so zeros returned for a failed request were written
  // by the call itself.
  std::vector<uint32_t> Gen(uint32_t n) {
    Call(addr::kGlGenTextures, {n, names});
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(Word(names + 4 * i));
    return out;
  }
  void Delete(std::initializer_list<uint32_t> list) {
    // Uses the same scratch words as Gen and overwrites the names left there.
    LayWords(names, list);
    Call(addr::kGlDeleteTextures, {uint32_t(list.size()), names});
  }
  void Bind(uint32_t target, uint32_t name) { Call(addr::kGlBindTexture, {target, name}); }
  std::vector<std::string> Take() { return std::exchange(trace, {}); }

  uint32_t names = 0;
  uint32_t sampler_texture = 0;
};

TEST_F(TextureObjectsTest, NamesComeFromTheSearchStartAndAFailedRequestTakesNothing) {
  EXPECT_EQ(Gen(3), (std::vector<uint32_t>{1, 2, 3}));
  // The search start is a record index: names 1 to 3 took records 0 to 2, so the search goes on at
  // 3.
  EXPECT_EQ(SearchStart(), 3u);
  EXPECT_EQ(Word(Record(2) + texture_record::kFlags), texture_record::kInUse);
  Delete({2});
  // Freeing name 2 moves the start back to its record, 1. Once that is taken again, the start
  // passes record 2, still in use, and returns to 3.
  EXPECT_EQ(SearchStart(), 1u);
  EXPECT_EQ(Gen(1), (std::vector<uint32_t>{2}));
  EXPECT_EQ(SearchStart(), 3u);

  // Only records 3998 and 3999 free: three names ask too much, and the two stay free.
  for (uint32_t i = 3; i < 3998; ++i) LayWords(Record(i + 1), {texture_record::kInUse});
  LayWords(kManager + texture_manager::kSearchStart, {0});
  EXPECT_EQ(Gen(3), (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_EQ(Word(Record(3999) + texture_record::kFlags), 0u);
  EXPECT_EQ(Word(Record(4000) + texture_record::kFlags), 0u);
  EXPECT_EQ(SearchStart(), 0u);
  // Exactly the rest: handed out, and the search start stays 0 at the end.
  EXPECT_EQ(Gen(2), (std::vector<uint32_t>{3999, 4000}));
  EXPECT_EQ(SearchStart(), 0u);
  // Nothing for n <= 0 or no names.
  LayWords(names, {7});
  Call(addr::kGlGenTextures, {0, names});
  Call(addr::kGlGenTextures, {0xFFFFFFFF, names});
  Call(addr::kGlGenTextures, {1, 0});
  EXPECT_EQ(Word(names), 7u);
}

TEST_F(TextureObjectsTest, TargetsMapToTheirSlots) {
  struct Case { uint32_t target; int slot; };
  // Covers both sides of the accepted range, 0x9000 to 0x900A. The cube target 0x9003 and its
  // faces 0x9005 to 0x900A share slot 2, while 0x9004 between them has slot 3. The standard GL 2D
  // target, 0x0DE1, is not accepted.
  for (const Case c : {Case{0x8FFF, -1}, {0x9000, 0}, {0x9001, 0}, {0x9002, 1}, {0x9003, 2}, {0x9004, 3},
                       {0x9005, 2}, {0x900A, 2}, {0x900B, -1}, {0x0DE1, -1}}) {
    Call(addr::kGlTextureSlotForTarget, {kManager, c.target});
    // The result is the address of the slot, not its content: 0x9003 gives the start of the slots
    // plus 8. An unknown target gives 0.
    EXPECT_EQ(Result(), c.slot < 0 ? 0u : kManager + texture_manager::kBindingSlots + 4u * uint32_t(c.slot))
        << std::hex << c.target;
  }
}

TEST_F(TextureObjectsTest, FirstBindSetsDefaultsQuietlyAndLaterBindsApplyEverything) {
  Gen(1);
  Bind(kTex2D, 1);
  EXPECT_TRUE(Take().empty()) << "the first bind touches no device";
  EXPECT_EQ(Slot(0), Record(1));
  EXPECT_EQ(UnitRecord(0), Record(1));
  EXPECT_EQ(Word(Record(1) + texture_record::kFlags), texture_record::kInUse | texture_record::kDefaultsSet);
  // Eleven consecutive words of the record, starting at the border colour.
  const std::vector<uint32_t> defaults{0, 0, 0, 0, 1, 1, 1, 2, 0, 0, 0};
  for (uint32_t i = 0; i < defaults.size(); ++i) EXPECT_EQ(Word(Record(1) + texture_record::kBorderColor + 4 * i), defaults[i]) << i;

  // A later bind with a texture: the texture, then every sampler state of the record, on the active unit.
  LayWords(Record(1) + texture_record::kBorderColor, {0xFFFFFFFF, std::bit_cast<uint32_t>(0.5f), 2, 5, 4, 0, 4, 1, 1, 2, 6});
  LayWords(Record(1) + texture_record::kMainTexture, {0x40001000});
  // Units count from 0x84C0, so this selects unit 3.
  Call(addr::kGlActiveTexture, {0x84C3});
  Bind(kTex2D, 1);
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        "SetTexture(3,0x40001000)", "State(3,4,0xFFFFFFFF)", "Bias(3,0x3F000000)", "State(3,12,3)",
                        "Smallest(3,5)", "Largest(3,2)", "Min(3,0)", "Mag(3,4)", "State(3,7,1)", "State(3,10,4)",
                        "State(3,1,1)", "State(3,2,2)", "State(3,3,6)"}));
  EXPECT_EQ(UnitRecord(3), Record(1));
  EXPECT_EQ(UnitRecord(0), Record(1)) << "unit 0 keeps what it had";
}

TEST_F(TextureObjectsTest, AlternateTextureIsSampledOnlyWhenAskedFor) {
  // Two adjacent words: the main texture and then the alternate.
  LayWords(Record(4) + texture_record::kMainTexture, {0x40001000, 0x40002000});
  Call(addr::kGlTextureApplyToUnit, {kManager, 1, Record(4)});
  LayWords(Record(4) + texture_record::kFlags, {texture_record::kSampleAlternate});
  Call(addr::kGlTextureApplyToUnit, {kManager, 2, Record(4)});
  // The flag is still set, but with no alternate the main texture is used instead.
  LayWords(Record(4) + texture_record::kAltTexture, {0});
  Call(addr::kGlTextureApplyToUnit, {kManager, 3, Record(4)});
  // Now neither texture is left, so unit 4 gets no call. A null record for unit 5 is ignored in
  // the same way.
  LayWords(Record(4) + texture_record::kMainTexture, {0});
  Call(addr::kGlTextureApplyToUnit, {kManager, 4, Record(4)});
  Call(addr::kGlTextureApplyToUnit, {kManager, 5, 0});
  EXPECT_EQ(Take(), (std::vector<std::string>{"SetTexture(1,0x40001000)", "SetTexture(2,0x40002000)",
                                              "SetTexture(3,0x40001000)"}));
}

TEST_F(TextureObjectsTest, UnsetClearsOnlyTheRecordsOwnTextureAndReleasesTheQuery) {
  LayWords(Record(4) + texture_record::kMainTexture, {0x40001000, 0x40002000});
  struct Case { uint32_t on_sampler; uint32_t result; std::vector<std::string> trace; };
  // The result is 1 where the sampler was cleared and 0 where it was left alone. A texture handed
  // out by the query is released in each case, even when it belongs to another record; an empty
  // sampler gives nothing to release.
  for (const Case& c : {Case{0x40001000, 1, {"GetTexture(2)", "SetTexture(2,0)", "Release(0x40001000)"}},
                        Case{0x40002000, 1, {"GetTexture(2)", "SetTexture(2,0)", "Release(0x40002000)"}},
                        Case{0x40003000, 0, {"GetTexture(2)", "Release(0x40003000)"}},
                        Case{0, 0, {"GetTexture(2)"}}}) {
    sampler_texture = c.on_sampler;
    Call(addr::kGlTextureUnsetFromUnit, {kManager, 2, Record(4)});
    EXPECT_EQ(Result(), c.result);
    EXPECT_EQ(Take(), c.trace);
  }
  // With no record there is nothing to compare, so the sampler is cleared without asking what is
  // on it.
  Call(addr::kGlTextureUnsetFromUnit, {kManager, 2, 0});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"SetTexture(2,0)"}));
}

TEST_F(TextureObjectsTest, BindingEdges) {
  Gen(2);
  Bind(kTex2D, 1);
  // Neither the unknown target nor name 4001, one past the last record, may disturb the binding of
  // name 1.
  Bind(0x0DE1, 2);
  Bind(kTex2D, 4001);
  EXPECT_EQ(Slot(0), Record(1));
  Bind(kTexRow, 2);
  EXPECT_EQ(Slot(0), Record(2)) << "the row target shares slot 0";
  Bind(kCubeFace, 1);
  EXPECT_EQ(Slot(2), Record(1));
  Bind(kTexCube, 7);
  EXPECT_EQ(Slot(2), Record(7)) << "a name need not have been generated";
  // Binding sets the defaults but does not mark the name as in use.
  EXPECT_EQ(Word(Record(7) + texture_record::kFlags), texture_record::kDefaultsSet);
  Take();
  // Name 0 unbinds: the slot, the unit's record and the sampler are all emptied.
  Bind(kTex2D, 0);
  EXPECT_EQ(Slot(0), 0u);
  EXPECT_EQ(UnitRecord(0), 0u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"SetTexture(0,0)"}));
}

TEST_F(TextureObjectsTest, DeletionReleasesEverythingAndUnbinds) {
  Gen(3);
  Bind(kTex2D, 2);
  Bind(kTex2D, 2);
  // Three adjacent words: the image memory, the main texture and the alternate.
  LayWords(Record(2) + texture_record::kImageMemory, {0x50000000, 0x40001000, 0x40002000});
  LayWords(Record(2) + texture_record::kFlags, {texture_record::kInUse | texture_record::kDefaultsSet | texture_record::kOwnsImageMemory});
  LayWords(Record(3) + texture_record::kMainTexture, {0x40003000});
  // The aliased flag changes how the main texture goes: this one is expected to be deleted as
  // plain memory, where the one of name 2 is released through the device.
  LayWords(Record(3) + texture_record::kFlags, {texture_record::kInUse | texture_record::kBufferAliased});
  // The texture of name 2 appears to sit on all sixteen units, so deleting it must clear each of
  // them.
  sampler_texture = 0x40001000;
  Take();
  Delete({3, 2, 0, 4001, 0xFFFFFFFF, 9});
  std::vector<std::string> expected;
  // Names last to first; 9 is not in use; 0, 4001 and 0xFFFFFFFF name no record.
  for (uint32_t unit = 0; unit < 16; ++unit) {
    expected.push_back(fmt::format("GetTexture({})", unit));
    expected.push_back(fmt::format("SetTexture({},0)", unit));
    expected.push_back("Release(0x40001000)");
  }
  expected.push_back("Release(0x40001000)");
  expected.push_back("Delete(0x40002000)");
  expected.push_back("HeapFree(2,0x50000000)");
  // Name 3 does not own the texture the query returns, so no sampler is cleared, but the queried
  // reference is still released for each unit.
  for (uint32_t unit = 0; unit < 16; ++unit) {
    expected.push_back(fmt::format("GetTexture({})", unit));
    expected.push_back("Release(0x40001000)");
  }
  expected.push_back("Delete(0x40003000)");
  EXPECT_EQ(Take(), expected);
  for (uint32_t name : {2u, 3u}) {
    for (uint32_t off = 0; off < texture_record::kSize; off += 4) ASSERT_EQ(Word(Record(name) + off), 0u) << name << " " << off;
  }
  // Name 2 is the lower of the two freed names, so its record index, 1, is the new start. Deleting
  // name 3 after it does not raise the start.
  EXPECT_EQ(SearchStart(), 1u);
  EXPECT_EQ(Slot(0), 0u) << "no slot is left on a cleared record";
  EXPECT_EQ(UnitRecord(0), 0u);
  // Nothing for n <= 0 or no names.
  Call(addr::kGlDeleteTextures, {0, names});
  Call(addr::kGlDeleteTextures, {1, 0});
  EXPECT_EQ(Word(Record(1) + texture_record::kFlags), texture_record::kInUse);
}

TEST_F(TextureObjectsTest, ReapplyUsesSlotZeroOrClearsAnEmptyUnit) {
  Gen(1);
  Bind(kTex2D, 1);
  // Planted after the bind, so the record has its defaults and a texture that the device has not
  // yet seen.
  LayWords(Record(1) + texture_record::kMainTexture, {0x40001000});
  Take();
  Call(addr::kGlTextureReapplyUnit, {kManager});
  // The same thirteen calls a later bind makes, but with Smallest and Largest ahead of Bias. The
  // values are the defaults from the first bind, such as 2 for state 7.
  EXPECT_EQ(Take(), (std::vector<std::string>{"SetTexture(0,0x40001000)", "State(0,4,0)", "Smallest(0,0)",
                                              "Largest(0,0)", "Bias(0,0)", "State(0,12,3)", "Min(0,1)", "Mag(0,1)",
                                              "State(0,7,2)", "State(0,10,1)", "State(0,1,0)", "State(0,2,0)",
                                              "State(0,3,0)"}));
  // A unit without a current record: slot 0 and the sampler are cleared.
  Call(addr::kGlActiveTexture, {0x84C5});
  Call(addr::kGlTextureReapplyUnit, {kManager});
  EXPECT_EQ(Slot(0), 0u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"SetTexture(5,0)"}));
}

TEST_F(TextureObjectsTest, ActiveUnitReselectsTheTextureMatrixAndIgnoresUnitsPastFifteen) {
  std::vector<uint32_t> modes;
  // Replaces the matrix-mode call and keeps each mode it is given, so the test can count how often
  // the mode is selected again.
  FakeAt(addr::kGlMatrixMode).Does([&](PPCContext& c, uint8_t*) { modes.push_back(uint32_t(c.r3)); });
  LayWords(addr::kGlMatrixState + matrix_state::kMode, {0x1702});
  Call(addr::kGlActiveTexture, {0x84C1});
  // Choosing the unit that is already active must not select the matrix mode a second time, hence
  // the single entry expected below.
  Call(addr::kGlActiveTexture, {0x84C1});
  EXPECT_EQ(Word(kManager + texture_manager::kActiveUnit), 1u);
  EXPECT_EQ(modes, (std::vector<uint32_t>{0x1702}));
  // 0x84D0 would be unit 16, 0x84BF lies just below unit 0, and 0 is far outside. Unit 1 must
  // remain active after all three.
  for (uint32_t bad : {0x84D0u, 0x84BFu, 0u}) Call(addr::kGlActiveTexture, {bad});
  EXPECT_EQ(Word(kManager + texture_manager::kActiveUnit), 1u);
  // In a mode other than the texture matrix, 0x1702, the unit still changes, but there is no
  // matrix to select again, so the count stays at one.
  LayWords(addr::kGlMatrixState + matrix_state::kMode, {0x1700});
  Call(addr::kGlActiveTexture, {0x84CF});
  EXPECT_EQ(Word(kManager + texture_manager::kActiveUnit), 15u);
  EXPECT_EQ(modes.size(), 1u);
}

}  // namespace
}  // namespace game::graphics::testing
