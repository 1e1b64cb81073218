// Binding sets over controls whose apply and query record their calls, and unit parameters faked.
#include <map>
#include <string>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// The fake for this address takes a name in r4 and answers a parameter in r3, or 0 for none, so
// the tests decide by name which parameters a unit has.
constexpr uint32_t kFindChild = 0x824A5A80;
// The fakes sit one word apart in the kit's window. Nothing reads these words; the addresses only
// have to differ, because each one selects the fake that runs when a class slot holding it is
// called.
constexpr uint32_t kFakes = testing::kKitWindow + 0xC00;
constexpr uint32_t kApply = kFakes, kQuery = kFakes + 4, kParamMark = kFakes + 8, kParamOverride = kFakes + 12,
                   kParamTakesPart = kFakes + 16, kParamSetName = kFakes + 20, kParamUpdate = kFakes + 24,
                   kSourceInput = kFakes + 28;

// Controls and parameters here are guest memory with a class word whose slots lead to fakes. The
// real binding-set code runs over them, and the tests judge it by its return values, its notices
// and the order of entries in log_.
class BindingTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    LayUnitCells();
    control_class_ = NewClass({{curve_control::kSlotApply, kApply}, {curve_control::kSlotQuery, kQuery}});
    // Records x from f1 and the flag from r6. std::to_string prints six decimals, so an expected
    // entry must read 0.500000 and not 0.5.
    FakeAt(kApply).Does([this](PPCContext& c, uint8_t*) {
      log_.push_back("apply " + Name(uint32_t(c.r3)) + " x=" + std::to_string(float(c.f1)) + " flag=" +
                     std::to_string(uint32_t(c.r6)));
    });
    FakeAt(kQuery).Does([this](PPCContext& c, uint8_t*) {
      log_.push_back("query " + Name(uint32_t(c.r3)) + " x=" + std::to_string(float(c.f1)) + " kind=" +
                     std::to_string(uint32_t(c.r5)));
      // The answer goes back in f1, the register x came in. A control without an entry in queries_
      // answers 0.
      c.f1 = queries_[uint32_t(c.r3)];
    });
    // Slot 15 shares the fake of the set-name slot, so a call through either one logs "named" and
    // registers the parameter.
    param_class_ = NewClass({{unit_param::kSlotMark, kParamMark}, {unit_param::kSlotOverride, kParamOverride},
                             {unit_param::kSlotTakesPart, kParamTakesPart}, {unit_param::kSlotSetName, kParamSetName},
                             {unit_param::kSlotUpdate, kParamUpdate}, {15, kParamSetName}});
    FakeAt(kParamMark).Does([this](PPCContext& c, uint8_t*) { log_.push_back("mark " + std::to_string(c.r4)); });
    FakeAt(kParamSetName).Does([this](PPCContext& c, uint8_t* b) {
      log_.push_back("named " + rex::LoadString(b, uint32_t(c.r4)));
      // Registering the name lets the find-child fake answer this parameter from now on, as if it
      // had joined the unit.
      names_[uint32_t(c.r3)] = rex::LoadString(b, uint32_t(c.r4));
    });
    // The 5 is a marker: it turns up as flag=5 in the apply entry of a control that has a
    // parameter taking part.
    FakeAt(kParamOverride).Does([](PPCContext& c, uint8_t*) { c.r3 = 5; });
    FakeAt(kParamTakesPart).Does([this](PPCContext& c, uint8_t*) { c.r3 = takes_part_[uint32_t(c.r3)]; });
    FakeAt(kParamUpdate).Does([this](PPCContext& c, uint8_t*) {
      log_.push_back("update " + std::to_string(float(c.f1)) + " force=" + std::to_string(c.r5));
      // Doubling tells the updated value from the one passed in: 0.5 goes in and 1.0 must reach
      // apply.
      c.f1 = c.f1 * 2;
    });
    FakeAt(kSourceInput).Does([](PPCContext& c, uint8_t*) { c.f1 = 0.75; });
    FakeAt(kFindChild).Does([this](PPCContext& c, uint8_t* b) {
      const std::string name = rex::LoadString(b, uint32_t(c.r4));
      c.r3 = 0;
      // Walks the parameters by rising address and takes the first name that matches whole. The
      // unit in r3 is ignored, so one name table serves every unit.
      for (const auto& [param, n] : names_) {
        if (n == name) {
          c.r3 = param;
          break;
        }
      }
    });
  }
  std::string Name(uint32_t control) const { return rex::LoadString(base(), rex::Load32(base(), control + curve_control::kName)); }
  // Name and label point at one text, but each call allocates its own. Two controls named "vol"
  // therefore have different name pointers, which lets a test tell which of them was found.
  uint32_t Control(const char* name, float value) {
    const uint32_t c = Alloc(curve_control::kSize);
    const uint32_t text = Alloc(32);
    LayString(text, name);
    rex::Store32(base(), c, control_class_);
    rex::Store32(base(), c + curve_control::kName, text);
    rex::Store32(base(), c + curve_control::kLabel, text);
    rex::StoreF32(base(), c + curve_control::kValue, value);
    return c;
  }
  // Answers 0 when the set could not be made, which the failure test relies on.
  uint32_t NewSet(uint32_t count) {
    Call(addr::kSndBCreateObj16, {allocator(), 2, count});
    return uint32_t(Result());
  }
  bool Add(uint32_t set, uint32_t control, uint32_t index, uint32_t word = 0) {
    Call(addr::kSndBBindingSetAddAt, {set, control, index, word});
    return Result() != 0;
  }
  uint32_t Text(const char* t) {
    const uint32_t a = Alloc(32);
    LayString(a, t);
    return a;
  }
  // The combined value comes back in f1, not r3, so it is read from ctx rather than through
  // Result(). The word at found is written only on a match.
  float Evaluate(uint32_t set, const char* name, uint32_t kind, uint32_t source, uint32_t found) {
    Call(addr::kSndBBindingSetEvaluate, {set, Text(name), kind, source, found});
    return float(ctx.f1);
  }

  uint32_t control_class_ = 0, param_class_ = 0;
  std::vector<std::string> log_;
  std::map<uint32_t, double> queries_;
  // Parameter address to name. The order of the keys matters too: ParameterPassAndEnsure erases
  // the last entry to drop the parameter made last.
  std::map<uint32_t, std::string> names_;
  std::map<uint32_t, uint32_t> takes_part_, units_;
};

// Fills slots 0 and 2 of three and leaves 1 empty, so that filled, empty and out-of-range indexes
// are all tried on one set.
TEST_F(BindingTest, SlotsAddRemoveAndNames) {
  const uint32_t set = NewSet(3);
  ASSERT_NE(set, 0u);
  EXPECT_EQ(rex::Load32(base(), set + binding_set::kClass), addr::kSndBBindingSetClass);
  EXPECT_EQ(rex::Load32(base(), set + binding_set::kCount), 3u);
  const uint32_t gain = Control("gain", 0.5f), pitch = Control("pitch", 2.0f);
  // 0xAA and 0xBB are marker words kept beside the control in its slot. Reading slot 2 back must
  // give 0xBB, and an empty slot gives 0.
  EXPECT_TRUE(Add(set, gain, 0, 0xAA));
  EXPECT_TRUE(Add(set, pitch, 2, 0xBB));
  EXPECT_FALSE(Add(set, pitch, 2));  // taken
  EXPECT_FALSE(Add(set, pitch, 3));  // beyond the count
  EXPECT_EQ(NoticeMessages(), (std::vector<uint32_t>{addr::kMsgBindingSlotTaken, addr::kMsgBindingAddRange}));
  // The range notice carries the index and the count. Both are 3 here, the first index that no
  // longer fits.
  EXPECT_EQ(notices()[1].words, (std::vector<uint32_t>{3, 3}));
  Call(addr::kSndBArrayAt8, {set, 2});
  EXPECT_EQ(Result(), 0xBBu);
  Call(addr::kSndBArrayAt8, {set, 1});
  EXPECT_EQ(Result(), 0u);
  Call(addr::kSndBBindingSetNameAt, {set, 0});
  // The set hands out the control's own name pointer, not a copy, so the text has to live as long
  // as the name is used.
  EXPECT_EQ(Result(), rex::Load32(base(), gain + curve_control::kName));
  Call(addr::kSndBBindingSetNameAt, {set, 1});
  EXPECT_EQ(Result(), 0u);
  // Without this the two notices of the refused adds would stand before the two range notices
  // expected below.
  ClearNotices();
  Call(addr::kSndBBindingSetNameAt, {set, 7});
  EXPECT_EQ(Result(), 0u);
  Call(addr::kSndBBindingSetRemoveAt, {set, 9});
  EXPECT_EQ(NoticeMessages(), (std::vector<uint32_t>{addr::kMsgBindingIndexRange, addr::kMsgBindingIndexRange}));
  // Removal empties the slot without moving the others: the word 0xAA reads as 0 afterwards.
  Call(addr::kSndBBindingSetRemoveAt, {set, 0});
  Call(addr::kSndBArrayAt8, {set, 0});
  EXPECT_EQ(Result(), 0u);
  Call(addr::kSndBBindingSetDestroy, {set});
  ExpectNoLeaks();
}

TEST_F(BindingTest, SharedNamesCombineByKind) {
  const uint32_t set = NewSet(4);
  const uint32_t a = Control("vol", 1.0f), b = Control("vol", 1.0f), c = Control("pan", 1.0f);
  queries_[a] = 0.5;
  queries_[b] = 0.25;
  queries_[c] = 9.0;
  // Slot 0 stays empty and "pan" sits between the two "vol" controls, so a scan has to pass over
  // an empty slot and go on after its first match.
  Add(set, a, 1);
  Add(set, c, 2);
  Add(set, b, 3);
  Call(addr::kSndBBindingSetCountName, {set, Text("vol")});
  EXPECT_EQ(Result(), 2u);
  Call(addr::kSndBBindingSetFindName, {set, Text("vol")});
  // The pointer is that of a, in slot 1. The equal text of b in slot 3 would give another address,
  // so this proves that the lowest slot wins.
  EXPECT_EQ(Result(), rex::Load32(base(), a + curve_control::kName));
  // A prefix is no match; names are compared to their end.
  Call(addr::kSndBBindingSetHasName, {set, Text("vo")});
  EXPECT_EQ(Result(), 0u);
  Call(addr::kSndBBindingSetHasName, {set, Text("pan")});
  EXPECT_EQ(Result(), 1u);
  const uint32_t found = Alloc(4);
  const uint32_t source = Alloc(64);
  rex::Store32(base(), source, NewClass({{unit_param::kSourceSlotInput, kSourceInput}}));
  // With answers 0.5 and 0.25 for "vol", kind 0 gives 1.0 x 0.5 x 0.25 = 0.125, and kinds 5 and 23
  // give 0.0 + 0.5 + 0.25 = 0.75.
  const struct {
    const char* name;
    uint32_t kind, source;
    float value;
    uint32_t found;
  } cases[] = {
      {"vol", 0, 0, 0.125f, 1},     // multiplies from 1.0
      {"vol", 5, 0, 0.75f, 1},      // adds from 0.0
      {"vol", 23, 0, 0.75f, 1},     // kind 23 adds from 0.0 too
      {"none", 0, 0, 1.0f, 0xEE},   // no match: 1.0, found untouched
      {"none", 5, 0, 0.0f, 0xEE},
      {"pan", 3, source, 9.0f, 1},  // the source's input reaches the query
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.kind));
    rex::Store32(base(), found, 0xEE);
    // Clearing in each round leaves only the last case in the log for the check after the loop, so
    // the "pan" row has to stay last.
    log_.clear();
    EXPECT_EQ(Evaluate(set, k.name, k.kind, k.source, found), k.value);
    EXPECT_EQ(rex::Load32(base(), found), k.found);
  }
  EXPECT_EQ(log_, std::vector<std::string>{"query pan x=0.750000 kind=3"});
  Call(addr::kSndBBindingSetDestroy, {set});
  // An empty set: no array words, every scan returns at once.
  const uint32_t empty = NewSet(0);
  ASSERT_NE(empty, 0u);
  EXPECT_EQ(Evaluate(empty, "vol", 0, 0, found), 1.0f);
  Call(addr::kSndBBindingSetCountName, {empty, Text("vol")});
  EXPECT_EQ(Result(), 0u);
  Call(addr::kSndBBindingSetDestroy, {empty});
  ExpectNoLeaks();
}

TEST_F(BindingTest, ParameterPassAndEnsure) {
  const uint32_t set = NewSet(3);
  const uint32_t a = Control("vol", 0.5f), b = Control("pan", 0.25f), c = Control("lost", 1.0f);
  Add(set, a, 0);
  Add(set, b, 1);
  Add(set, c, 2);
  // The unit has "vol" already; the others are made as randomised parameters.
  const uint32_t unit = Alloc(audio_b_modules::unit_layout::kSize);
  const uint32_t source = Alloc(16);
  // The unit's source carries an allocator here, and the creation fake below checks that r3 holds
  // the same one.
  rex::Store32(base(), source + 4, allocator());
  rex::Store32(base(), unit + audio_b_modules::unit_layout::kSource, source);
  const uint32_t vol = Alloc(64);
  rex::Store32(base(), vol, param_class_);
  // Makes the lookup find this parameter, so "vol" is marked without being created or named.
  names_[vol] = "vol";
  FakeAt(addr::kSndBCreateObj52).Does([this](PPCContext& c, uint8_t*) {
    EXPECT_EQ(uint32_t(c.r3), allocator());
    EXPECT_EQ(c.f1, 0.0);
    const uint32_t p = Alloc(64);
    // The new parameter gets the faked class, so the naming and marking that follow land in the
    // log.
    rex::Store32(base(), p, param_class_);
    c.r3 = p;
  });
  Call(addr::kSndBBindingSetEnsureParams, {set, unit});
  // "vol" is only marked. "pan" and "lost" are each named first and marked afterwards, in slot
  // order.
  EXPECT_EQ(log_, (std::vector<std::string>{"mark 1", "named pan", "mark 1", "named lost", "mark 1"}));
  EXPECT_EQ(rex::Load32(base(), unit + audio_b_modules::unit_layout::kControls + 8), 2u);  // both linked on the unit's list
  log_.clear();
  // The pass: "vol" takes part, "pan" does not (slot 8 gives 2), "lost" has no parameter now.
  names_.erase(std::prev(names_.end()));  // "lost" gone again
  for (const auto& [p, n] : names_) takes_part_[p] = n == "vol" ? 1 : 2;
  const uint32_t block = Alloc(audio_b_modules::param_block::kSize);
  rex::Store32(base(), block + audio_b_modules::param_block::kOwnerUnit, unit);
  rex::Store8(base(), block + audio_b_modules::param_block::kStartFlag, 1);
  Call(addr::kSndBBindingSetApply, {set, block});
  // "vol" updates 0.5 to 1.0 and is applied with the override 5. "pan" is updated but not applied,
  // so the update does not depend on taking part. "lost" has nothing to update and is applied with
  // x 0 and flag 0, not with its own value 1.0.
  EXPECT_EQ(log_, (std::vector<std::string>{"update 0.500000 force=1", "apply vol x=1.000000 flag=5",
                                            "update 0.250000 force=1", "apply lost x=0.000000 flag=0"}));
  Call(addr::kSndBBindingSetDestroy, {set});
  ExpectNoLeaks();
}

TEST_F(BindingTest, FailuresAreReportedAndUndone) {
  for (uint32_t n = 1; n <= 2; ++n) {  // the set, its array
    // Whichever of the two allocations fails, the creation answers 0 and whatever was already
    // taken must be given back.
    FailNthAllocation(n);
    EXPECT_EQ(NewSet(2), 0u);
    ExpectNoLeaks();
  }
  const uint32_t set = NewSet(2);
  ClearNotices();
  FailNthAllocation(1);
  // Control() runs after the failure is armed, so the test relies on the kit's Alloc not counting
  // as an allocation; the first one counted is the set's own.
  EXPECT_FALSE(Add(set, Control("x", 1), 0));
  EXPECT_EQ(NoticeMessages(), (std::vector<uint32_t>{addr::kMsgBindingNoMemory, addr::kMsgBindingNotMade}));
  Call(addr::kSndBBindingSetDestroy, {set});
  // A slot count from sound data is capped before it sizes the array.
  const uint32_t big = NewSet(0x40000001);
  ASSERT_NE(big, 0u);
  EXPECT_EQ(rex::Load32(base(), big + binding_set::kCount), binding_set::kMaxCount);
  Call(addr::kSndBBindingSetDestroy, {big});
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_processing
