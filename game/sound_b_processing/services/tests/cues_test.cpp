// Cues against a unit, a table lookup and a data-object creator that record what reaches them.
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

// These three routines are called at fixed guest addresses, so SetUp puts a fake at each one, and
// creation and destruction run without the real lookup table or sound data.
constexpr uint32_t kLookup = 0x824A4178, kStopUses = 0x8249F980, kDataCreate = 0x824BCD28;
// The fake class methods get four separate addresses, one word apart, so that each virtual call
// reaches its own recorder.
constexpr uint32_t kFakes = testing::kKitWindow + 0xE00;
constexpr uint32_t kAttached = kFakes, kDetached = kFakes + 4, kDataRelease = kFakes + 8, kDataForward = kFakes + 12;

// The recorders write to one shared log, so a single string checks both which calls came and their
// order. "+" and "-" are a unit's attach and detach, followed by 1 for unit_ or 2 for another
// unit; "r" is the data object's release, "F" its forwarded call and "S" the stop routine. "S-1r"
// therefore reads: uses stopped, unit_ told of the detach, data released.
class CueTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    // The cue list is a global of three words. It is zeroed here because the tests check its count
    // and first word exactly.
    for (uint32_t off = 0; off < 12; off += 4) rex::Store32(base(), addr::kSndBCueList + off, 0);
    unit_class_ = NewClass({{cue::kUnitSlotAttached, kAttached}, {cue::kUnitSlotDetached, kDetached}});
    data_class_ = NewClass({{cue::kDataSlotRelease, kDataRelease}, {cue::kDataSlotForward, kDataForward}});
    auto log_unit = [this](char c) {
      // unit_ is read when the fake runs, not when the lambda is made, so the fakes can be set up
      // before unit_ has its value.
      return [this, c](PPCContext& ctx, uint8_t*) { log_ += c + std::to_string(uint32_t(ctx.r3) == unit_ ? 1 : 2); };
    };
    FakeAt(kAttached).Does(log_unit('+'));
    FakeAt(kDetached).Does(log_unit('-'));
    FakeAt(kDataRelease).Does([this](PPCContext&, uint8_t*) { log_ += "r"; });
    FakeAt(kDataForward).Does([this](PPCContext& c, uint8_t*) {
      log_ += "F" + std::to_string(uint32_t(c.r4)) + "," + std::to_string(uint32_t(c.r5));
      c.r3 = 0x55;
    });
    FakeAt(kStopUses).Does([this](PPCContext&, uint8_t*) { log_ += "S"; });
    // The fake answers in two places: r3 says whether the name was found, and the record at r5
    // receives the kind and the has-data word. The record is filled even when found_ is 0, so the
    // "name not found" case must be refused on r3 alone.
    FakeAt(kLookup).Does([this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(rex::Load32(b, uint32_t(c.r5) + 12), 0u);  // cleared before
      c.r3 = found_;
      rex::Store32(b, uint32_t(c.r5) + cue::kLookupKind, 1);
      rex::Store32(b, uint32_t(c.r5) + cue::kLookupHasData, has_data_);
    });
    FakeAt(kDataCreate).Does([this](PPCContext& c, uint8_t* b) {
      // r3 points to an argument record: its first word is the allocator and its word at 8 points
      // to the lookup's result. The kind of 1 expected there was stored by the lookup fake, which
      // shows that the result is passed on.
      const uint32_t r = uint32_t(c.r3);
      EXPECT_EQ(rex::Load32(b, r), allocator());  // the cue's allocator, which the sound is made with
      EXPECT_EQ(rex::Load32(b, rex::Load32(b, r + 8) + cue::kLookupKind), 1u);
      c.r3 = make_data_ ? NewData() : 0;
    });
    unit_ = NewUnit();
    other_ = NewUnit();
    name_ = Alloc(16);
    LayString(name_, "bang");
    request_ = Alloc(20);
    LayWords(request_, {1, 2, name_, 4, 5});
    error_ = Alloc(4);
  }
  uint32_t NewUnit() {
    const uint32_t u = Alloc(64);
    rex::Store32(base(), u, unit_class_);
    return u;
  }
  uint32_t NewData() {
    const uint32_t d = Alloc(16);
    rex::Store32(base(), d, data_class_);
    return d;
  }
  // The error word starts as 0xEEEE, so a later 0 proves that creation wrote it.
  uint32_t Create(uint32_t unit) {
    rex::Store32(base(), error_, 0xEEEE);
    Call(addr::kSndBCueCreate, {allocator(), 2, unit, request_, error_});
    return uint32_t(Result());
  }
  // Creation leaves a cue unregistered, so tests that need a listed one do both halves here:
  // append its embedded link to the global list and set its registered word.
  void Register(uint32_t c) {
    Call(audio_b_modules::addr::kSndBListAppend, {addr::kSndBCueList, c + cue::kLink});
    rex::Store32(base(), c + cue::kRegistered, 1);
  }
  uint32_t Word(uint32_t a) const { return rex::Load32(base(), a); }
  // Reading the log also empties it, so each expectation covers just the calls since the previous
  // Take.
  std::string Take() {
    std::string out;
    out.swap(log_);
    return out;
  }

  uint32_t unit_class_ = 0, data_class_ = 0, unit_ = 0, other_ = 0, name_ = 0, request_ = 0, error_ = 0;
  // The defaults let creation succeed; the failure cases change them.
  uint32_t found_ = 1, has_data_ = 1;
  bool make_data_ = true;
  std::string log_;
};

TEST_F(CueTest, CreationKeepsUnitDataAndRequest) {
  const uint32_t c = Create(unit_);
  ASSERT_NE(c, 0u);
  EXPECT_EQ(Word(error_), 0u);
  EXPECT_EQ(Take(), "+1");
  EXPECT_EQ(Word(c + cue::kClass), addr::kSndBCueClass);
  EXPECT_EQ(Word(c + cue::kAllocator), allocator());
  EXPECT_EQ(Word(c + cue::kUnit), unit_);
  EXPECT_NE(Word(c + cue::kData), 0u);
  EXPECT_EQ(Word(c + cue::kRefs), 1u);
  EXPECT_EQ(Word(c + cue::kRegistered), 0u);
  // The cue holds its own copy of the five request words, including the name's address in the
  // third.
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(Word(c + cue::kRequest + 4 * i), Word(request_ + 4 * i));
  // The two arguments after the cue reach the data object unchanged, and the method's result,
  // 0x55, comes back to the caller.
  Call(addr::kSndBCueForward16, {c, 7, 8});
  EXPECT_EQ(Result(), 0x55u);
  EXPECT_EQ(Take(), "F7,8");
  // The count goes from 1 to 2 and back; DropRef returns the references that remain, here 1.
  Call(addr::kSndBCueAddRef, {c});
  Call(addr::kSndBCueDropRef, {c});
  EXPECT_EQ(Result(), 1u);
  // An unregistered cue with one reference: parts released, deleted, no notice.
  const uint32_t out = Alloc(4);
  Call(addr::kSndBCueDestroy, {c, out});
  EXPECT_EQ(Take(), "-1r");
  EXPECT_TRUE(notices().empty());
  ExpectNoLeaks();
}

// Each case makes one step of creation fail and expects a result of 0, exactly one notice and no
// block left allocated.
TEST_F(CueTest, FailedCreationsDeleteTheCue) {
  const struct {
    const char* what;
    uint32_t found, has_data;
    bool data, no_memory;
    uint32_t level, message, error;
  } cases[] = {
      {"name not found", 0, 1, true, false, 0, addr::kMsgCueNameUnknown, 0},
      {"row without data", 1, 0, true, false, 1, addr::kMsgCueNoData, 0},
      {"no data object", 1, 1, false, false, 0, addr::kMsgCueDataNotMade, 0},
      {"out of memory", 1, 1, true, true, 0, addr::kMsgCueNoMemory, uint32_t(-3)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    found_ = k.found;
    has_data_ = k.has_data;
    make_data_ = k.data;
    if (k.no_memory) FailNthAllocation(1);
    ClearNotices();
    EXPECT_EQ(Create(unit_), 0u);
    // Only the failed allocation sets an error code, -3. The other three cases return no cue with
    // an error word of 0, so a caller has to test the returned cue and not the error word alone.
    EXPECT_EQ(Word(error_), k.error);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].level, k.level);
    EXPECT_EQ(notices()[0].message, k.message);
    // The empty log shows that the unit was not told of an attach, so a failed creation owes it no
    // detach either.
    EXPECT_EQ(Take(), "");
    ExpectNoLeaks();
  }
}

TEST_F(CueTest, DestroyRegisteredOnceReferenced) {
  const uint32_t c = Create(unit_);
  Register(c);
  Take();
  const uint32_t out = Alloc(4);
  // The 9 is a marker: the 0 read after the call must have been stored by the destroy.
  rex::Store32(base(), out, 9);
  Call(addr::kSndBCueDestroy, {c, out});
  EXPECT_EQ(Word(out), 0u);
  EXPECT_EQ(Take(), "-1r");
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(Word(addr::kSndBCueList + list::kCount), 0u);
  EXPECT_EQ(Word(addr::kSndBCueList + list::kFirst), 0u);
  ExpectNoLeaks();
}

// A cue destroyed while others still hold it is stopped in its units and goes with the last
// reference, not under its holders.
TEST_F(CueTest, DestroyWhileReferencedFreesAtTheLastReference) {
  const uint32_t c = Create(unit_);
  Register(c);
  // Creation gave one reference, so the count is now 3. The destroy gives up one, leaving 2, and
  // the two DropRef calls below return 1 and then 0.
  Call(addr::kSndBCueAddRef, {c});
  Call(addr::kSndBCueAddRef, {c});
  Take();
  Call(addr::kSndBCueDestroy, {c, Alloc(4)});
  // The stop comes first, before the unit is detached and the data released. With a single
  // reference, as in the test above, there is no "S" and no notice.
  EXPECT_EQ(Take(), "S-1r");
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgCueStillReferenced});
  EXPECT_EQ(notices()[0].level, 1u);
  EXPECT_EQ(Word(addr::kSndBCueList + list::kCount), 0u);
  EXPECT_EQ(live_blocks().size(), 1u);  // still held
  EXPECT_EQ(Word(c + cue::kRefs), 2u);
  Call(addr::kSndBCueDropRef, {c});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(live_blocks().size(), 1u);
  Call(addr::kSndBCueDropRef, {c});
  EXPECT_EQ(Result(), 0u);
  ExpectNoLeaks();
}

TEST_F(CueTest, DetachByUnitLeavesTheCuesListed) {
  // Two cues share unit_ and the third belongs to other_, so the detach has both matches and a cue
  // it must leave alone.
  const uint32_t a = Create(unit_), b = Create(unit_), c = Create(other_);
  for (uint32_t x : {a, b, c}) Register(x);
  Take();
  Call(addr::kSndBDetachMatching, {unit_});
  EXPECT_EQ(Take(), "-1r-1r");
  for (uint32_t x : {a, b}) {
    EXPECT_EQ(Word(x + cue::kUnit), 0u);
    EXPECT_EQ(Word(x + cue::kData), 0u);
  }
  EXPECT_EQ(Word(c + cue::kUnit), other_);
  // Detaching clears the unit and data words but does not unlink, so all three cues still count as
  // listed and each still has to be destroyed.
  EXPECT_EQ(Word(addr::kSndBCueList + list::kCount), 3u);
  for (uint32_t x : {a, b, c}) Call(addr::kSndBCueDestroy, {x, Alloc(4)});
  // The first two cues have no unit or data left, so their destruction logs nothing; only the
  // third gives "-2r". A second "-1r" would mean that parts were released twice.
  EXPECT_EQ(Take(), "-2r");
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_processing
