// Playback: the update's loop, hold and done rules in both directions, restart, range by markers,
// the flag and field accessors, and the evaluation walk.
#include <cmath>
#include <limits>

#include "id_object_fixture.h"

namespace game::assets::testing {
namespace {
constexpr uint32_t kKey = 0x00120034;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every test gets one item under kKey whose only element, key 7, carries three markers. An object
// built from a descriptor naming kKey therefore starts with the range [2, 10] and moves 1.0 per
// update at speed 1.
class PlaybackTest : public IdObjectTest {
 protected:
  void SetUp() override {
    IdObjectTest::SetUp();
    // With the 2.0 passed to NewItem this gives the step of 1.0: 0.5 * 2.0. Changing either one
    // shifts every expected time below.
    F(addr::kStepFactor, 0.5f);
    ElementSpec marked = Element(7, 0.0f, 20.0f);
    // Marker 3 lies before marker 2 on purpose: asking for the range 2 to 3 then yields a
    // descending pair.
    marked.markers = {{1, 4.0f}, {2, 6.0f}, {3, 1.0f}};
    std::vector<uint32_t> els;
    NewItem(kKey, 2.0f, 11.0f, {NewList({marked}, &els)}, 100, 50, 2.0f);  // range [2, 10], step 1.0
    element_ = els[0];
  }
  uint32_t Object(uint32_t flags = 0) {
    const uint32_t obj = Construct(NewDesc(kKey));
    // The whole flag word is replaced after construction, so a case starts with exactly the bits
    // it names, whatever the constructor left there.
    W(obj + id_object::kFlags, flags);
    return obj;
  }
  uint32_t element_ = 0;
};

// The new time is time + speed * 1.0, and an end counts as passed only when the time lies strictly
// beyond it: 9.0 moves to 10.0 and stays, 9.5 moves to 10.5 and is done. Only the end in the
// direction of travel is checked, so a forward object at -3.0 simply climbs to -2.0. A loop jumps
// to the exact opposite end, 2.0 rather than 2.5, and a hold clamps to the end and sets kFinished
// while still answering 0.
TEST_F(PlaybackTest, UpdateByDirectionModeAndPlace) {
  const uint32_t R = id_object::kReversed, L = id_object::kLoop, H = id_object::kHold;
  struct Case {
    const char* what;
    uint32_t flags;
    float time, speed;
    float time_after;
    uint32_t done;
    bool finished;
  } cases[] = {
      {"forward inside", 0, 5.0f, 1.0f, 6.0f, 0, false},
      {"forward onto the end stays", 0, 9.0f, 1.0f, 10.0f, 0, false},
      {"forward past the end is done", 0, 9.5f, 1.0f, 10.5f, 1, false},
      {"forward loop drops the overshoot", L, 9.5f, 1.0f, 2.0f, 0, false},
      {"forward hold", H, 9.5f, 1.0f, 10.0f, 0, true},
      {"loop wins over hold", L | H, 9.5f, 1.0f, 2.0f, 0, false},
      {"forward below the start keeps rising", 0, -3.0f, 1.0f, -2.0f, 0, false},
      {"speed 0 beyond the end is done", 0, 11.0f, 0.0f, 11.0f, 1, false},
      {"speed 0 inside", 0, 5.0f, 0.0f, 5.0f, 0, false},
      {"speed scales the step", 0, 5.0f, 2.5f, 7.5f, 0, false},
      {"NaN time changes nothing", 0, kNaN, 1.0f, kNaN, 0, false},
      {"backward inside", R, 5.0f, 1.0f, 4.0f, 0, false},
      {"backward onto the start stays", R, 3.0f, 1.0f, 2.0f, 0, false},
      {"backward past the start is done", R, 2.5f, 1.0f, 1.5f, 1, false},
      {"backward loop", R | L, 2.5f, 1.0f, 10.0f, 0, false},
      {"backward hold", R | H, 2.5f, 1.0f, 2.0f, 0, true},
      {"backward above the end keeps falling", R, 12.0f, 1.0f, 11.0f, 0, false},
  };
  for (const Case& c : cases) {
    const uint32_t obj = Object(c.flags);
    F(obj + id_object::kTime, c.time);
    F(obj + id_object::kSpeed, c.speed);
    Call(addr::kIdObjectUpdate, {obj});
    EXPECT_EQ(Result(), c.done) << c.what;
    // NaN never compares equal to itself, so this case needs its own check.
    if (std::isnan(c.time_after)) {
      EXPECT_TRUE(std::isnan(F(obj + id_object::kTime))) << c.what;
    } else {
      EXPECT_EQ(F(obj + id_object::kTime), c.time_after) << c.what;
    }
    EXPECT_EQ((W(obj + id_object::kFlags) & id_object::kFinished) != 0, c.finished) << c.what;
  }
}

TEST_F(PlaybackTest, UpdateAsksSlot37ForItsFactorAndSkipsPausedOrItemless) {
  const uint32_t obj = Object();
  const uint32_t table = OwnTable(obj);
  // Table slots are 4 bytes wide, so the slot number times 4 is the offset of the entry that the
  // fake replaces.
  W(table + 4 * id_object::kSlotStepScale, 0x8FFE1000);
  // The factor comes back in f1 and multiplies the step: 4.0 + 3.0 * 1.0 = 7.0.
  auto& scale = FakeAt(0x8FFE1000).Does([](PPCContext& c, uint8_t*) { c.f1 = 3.0; });
  F(obj + id_object::kTime, 4.0f);
  Call(addr::kIdObjectUpdate, {obj});
  EXPECT_EQ(F(obj + id_object::kTime), 7.0f);
  EXPECT_EQ(scale.count(), 1u);

  W(obj + id_object::kFlags, id_object::kPaused);
  Call(addr::kIdObjectUpdate, {obj});
  EXPECT_EQ(F(obj + id_object::kTime), 7.0f);
  EXPECT_EQ(scale.count(), 1u) << "a paused object does not step";

  // No item is made under 0x404 in this test. The time of 20.0 would be past the end of the usual
  // range, yet the answer is 0 and the time stays, so an object without an item is never reported
  // done.
  const uint32_t itemless = Construct(NewDesc(0x404));
  F(itemless + id_object::kTime, 20.0f);
  Call(addr::kIdObjectUpdate, {itemless});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(F(itemless + id_object::kTime), 20.0f);
}

// Restart picks its time from the direction: forward takes the start but not less than 0.0,
// backward takes the larger of start and end. It clears kFinished and keeps the other flags, here
// kReversed.
TEST_F(PlaybackTest, Restart) {
  struct Case {
    const char* what;
    uint32_t flags;
    float start, end, time_after;
  } cases[] = {
      {"forward goes to the start", id_object::kFinished, 2.0f, 10.0f, 2.0f},
      {"forward with a negative start goes to 0.0", 0, -3.0f, 10.0f, 0.0f},
      {"backward goes to the end", id_object::kReversed | id_object::kFinished, 2.0f, 10.0f, 10.0f},
      {"backward with an end below the start takes the start", id_object::kReversed, 2.0f, 1.0f, 2.0f},
  };
  for (const Case& c : cases) {
    const uint32_t obj = Object(c.flags);
    F(obj + id_object::kStart, c.start);
    F(obj + id_object::kEnd, c.end);
    // 99.0 is none of the expected results, so a restart that leaves the time alone fails every
    // case.
    F(obj + id_object::kTime, 99.0f);
    Call(addr::kIdObjectRestart, {obj});
    EXPECT_EQ(F(obj + id_object::kTime), c.time_after) << c.what;
    EXPECT_EQ(W(obj + id_object::kFlags), c.flags & ~id_object::kFinished) << c.what;
  }
}

TEST_F(PlaybackTest, RangeByMarkers) {
  const uint32_t desc = NewDesc(kKey);
  // The markers belong to element 7, so the descriptor has to name that element before the object
  // is constructed from it.
  W(desc + id_desc::kElementKey, 7);
  const uint32_t obj = Construct(desc);
  F(obj + id_object::kTime, 9.0f);
  // Marker 2 is at 6.0 and marker 3 at 1.0. The descending pair is stored in rising order as [1,
  // 6], and kReversed records that playback runs from 6 down to 1.
  Call(addr::kIdObjectSetRangeByMarkers, {obj, 2, 3});
  EXPECT_EQ(F(obj + id_object::kStart), 1.0f);
  EXPECT_EQ(F(obj + id_object::kEnd), 6.0f);
  EXPECT_TRUE(W(obj + id_object::kFlags) & id_object::kReversed);
  EXPECT_EQ(F(obj + id_object::kTime), 9.0f) << "the time is not moved";
  // A key of -1 keeps the end already stored, 6.0. With marker 1 at 4.0 the pair rises, so
  // kReversed is cleared again.
  Call(addr::kIdObjectSetRangeByMarkers, {obj, 1, 0xFFFFFFFF});
  EXPECT_EQ(F(obj + id_object::kStart), 4.0f);
  EXPECT_EQ(F(obj + id_object::kEnd), 6.0f);
  EXPECT_FALSE(W(obj + id_object::kFlags) & id_object::kReversed);
  // (-1, -1) only re-derives the direction; an unknown key leaves its end.
  F(obj + id_object::kStart, 8.0f);
  // Neither key changes an end, so the stored pair is 8.0 and 6.0. It descends, which swaps the
  // two and sets kReversed.
  Call(addr::kIdObjectSetRangeByMarkers, {obj, 0xFFFFFFFF, 77});
  EXPECT_EQ(F(obj + id_object::kStart), 6.0f);
  EXPECT_EQ(F(obj + id_object::kEnd), 8.0f);
  EXPECT_TRUE(W(obj + id_object::kFlags) & id_object::kReversed);
}

TEST_F(PlaybackTest, FlagsAndFields) {
  // This bit is none of the three flags under test. It must survive each setter, which shows that
  // only the setter's own bit is touched.
  const uint32_t obj = Object(0x00400000);
  struct Flag {
    uint32_t set, test, bit;
  } flags[] = {{addr::kIdObjectSetPaused, addr::kIdObjectIsPaused, id_object::kPaused},
               {addr::kIdObjectSetHidden, addr::kIdObjectIsHidden, id_object::kHidden},
               {addr::kIdObjectSetLooping, addr::kIdObjectIsLooping, id_object::kLoop}};
  for (const Flag& f : flags) {
    // The low byte of 0x201 is 1, so this is true. The higher bits must not leak into the flag
    // word.
    Call(f.set, {obj, 0x201});
    EXPECT_EQ(W(obj + id_object::kFlags), 0x00400000u | f.bit);
    Call(f.test, {obj});
    EXPECT_EQ(Result(), 1u);
    Call(f.set, {obj, 0x100});  // only the low byte counts: false
    EXPECT_EQ(W(obj + id_object::kFlags), 0x00400000u);
    Call(f.test, {obj});
    EXPECT_EQ(Result(), 0u);
  }
  W(obj + id_object::kFlags, id_object::kFinished);
  Call(addr::kIdObjectIsFinished, {obj});
  EXPECT_EQ(Result(), 1u);

  // A getter answers the address of the field inside the object, not its value; a setter copies
  // the given number of 4-byte words from the address it receives. The rows with a setter of 0
  // check the getter alone.
  struct Field {
    uint32_t get, set, offset, words;
  } fields[] = {{addr::kIdObjectGetPosition, addr::kIdObjectSetPosition, id_object::kPosition, 3},
                {addr::kIdObjectGetScale, addr::kIdObjectSetScale, id_object::kScale, 3},
                {addr::kIdObjectGetRotation, addr::kIdObjectSetRotation, id_object::kRotation, 3},
                {addr::kIdObjectGetColor, addr::kIdObjectSetColor, id_object::kColour, 4},
                {addr::kIdObjectGetSpeed, addr::kIdObjectSetSpeed, id_object::kSpeed, 1},
                {addr::kIdObjectGetTime, addr::kIdObjectSetTime, id_object::kTime, 1},
                {addr::kIdObjectGetStart, 0, id_object::kStart, 0},
                {addr::kIdObjectGetEnd, 0, id_object::kEnd, 0}};
  // Five distinct words, one more than the largest field of four, so a copy that runs one word too
  // far reads a recognisable value and shows up in the word after the field.
  const uint32_t value = Take(20);
  for (uint32_t k = 0; k < 5; ++k) W(value + 4 * k, 0x51000000 + k);
  for (const Field& f : fields) {
    Call(f.get, {obj});
    EXPECT_EQ(Result(), obj + f.offset);
    if (f.set == 0) continue;
    const uint32_t after = W(obj + f.offset + 4 * f.words);
    Call(f.set, {obj, value});
    for (uint32_t k = 0; k < f.words; ++k) EXPECT_EQ(W(obj + f.offset + 4 * k), 0x51000000 + k);
    EXPECT_EQ(W(obj + f.offset + 4 * f.words), after) << "no word past the field";
  }
  // The default factor is 1.0, which is why the update cases above need no factor in their
  // arithmetic.
  Call(addr::kIdObjectStepScale, {obj});
  EXPECT_EQ(ctx.f1, 1.0);
}

// A list is walked from its last element to its first, and a nested list is walked right after the
// element that holds it, before the elements listed ahead of that one. Elements 4 and 3 still
// reach the slot but leave the time at 2.5. Element 2 maps 2.5 to 100 + 2 * 2.5 = 105, the time at
// which 31 is seen.
TEST_F(PlaybackTest, EvaluationWalkVisitsActiveElementsAtTheirTimes) {
  // Root list: [plain 0-10, nested 0-10 starting at local 100 with rate 2, inactive 20-30,
  // not evaluated]; the nested list holds one element 103-110.
  ElementSpec inner = Element(31, 103.0f, 110.0f);
  const uint32_t child = NewList({inner});
  ElementSpec nested = Element(2, 0.0f, 10.0f, id_element::kKindList, child);
  nested.base = 100.0f;
  nested.rate = 2.0f;
  ElementSpec quiet = Element(4, 0.0f, 10.0f);
  quiet.flags = id_element::kDrawn;
  NewItem(0x77, 0.0f, 10.0f, {NewList({Element(1, 0.0f, 10.0f), nested, Element(3, 20.0f, 30.0f), quiet})});
  const uint32_t obj = Construct(NewDesc(0x77));
  const uint32_t table = OwnTable(obj);
  W(table + 4 * id_object::kSlotEvaluateElement, 0x8FFE1100);
  std::vector<std::pair<uint32_t, float>> seen;
  // The key and the time are recorded before the real operation runs, because that call writes the
  // element's local time to f1. Without passing the call on, the nested list would not get its
  // time.
  FakeAt(0x8FFE1100).Does([&](PPCContext& c, uint8_t* b) {
    seen.push_back({rex::Load32(b, uint32_t(c.r4) + 4), float(c.f1)});
    rex::CallGuest(c, b, addr::kIdObjectEvaluateElement);
  });
  F(obj + id_object::kTime, 2.5f);
  Call(addr::kIdObjectEvaluateNow, {obj});
  const std::vector<std::pair<uint32_t, float>> expected = {{4, 2.5f}, {3, 2.5f}, {2, 2.5f}, {31, 105.0f}, {1, 2.5f}};
  EXPECT_EQ(seen, expected);

  seen.clear();
  Call(addr::kIdObjectSetPaused, {obj, 1});
  Call(addr::kIdObjectEvaluateNow, {obj});
  EXPECT_TRUE(seen.empty()) << "a paused object evaluates nothing";

  // The leaf's answer: its local time, or the time unchanged when it is not evaluated.
  std::vector<uint32_t> els;
  ElementSpec shifted = Element(9, 1.0f, 5.0f);
  shifted.base = 10.0f;
  shifted.rate = 3.0f;
  NewList({shifted}, &els);
  // The local time is base + rate * (t - start): 10 + 3 * (2 - 1) = 13. The start is inside the
  // element's span and the end is not, so 5.0 comes back unchanged just as 0.5 does. The object is
  // still paused here; the leaf itself does not look at that flag.
  for (auto [t, expected_f1] : {std::pair{2.0f, 13.0f}, {0.5f, 0.5f}, {5.0f, 5.0f}}) {
    ctx.f1 = t;
    Call(addr::kIdObjectEvaluateElement, {obj, els[0]});
    EXPECT_EQ(float(ctx.f1), expected_f1) << t;
  }
}

// List pointers and counts come from package data. The walk over a list whose record or element
// array is not readable, or that leads back to a list it is inside, or nests too deep, visits
// nothing of that list and leaves f1 at t; everything readable beside it is walked as before.
TEST_F(PlaybackTest, EvaluationWalkEndsCleanlyOnListsItCannotRead) {
  const uint32_t guard = UnreadablePageAfterReadable();
  // Two readable elements that end where the readable page ends, keys 51 and 52, whose local time
  // is 100 past t.
  const uint32_t pair = guard - 2 * id_element::kSize;
  std::vector<uint32_t> els;
  ElementSpec first = Element(51, 0.0f, 10.0f), second = Element(52, 0.0f, 10.0f);
  first.base = second.base = 100.0f;
  NewList({first, second}, &els);
  for (uint32_t k = 0; k < 2 * id_element::kSize; k += 4) W(pair + k, W(els[0] + k));
  // A list record is two words: the element count, then the address of the element array.
  auto list_at = [&](uint32_t at, uint32_t count, uint32_t elements) {
    W(at, count);
    W(at + 4, elements);
    return at;
  };
  const uint32_t obj = Construct(NewDesc(kKey));
  const uint32_t table = OwnTable(obj);
  W(table + 4 * id_object::kSlotEvaluateElement, 0x8FFE1100);
  std::vector<uint32_t> seen;
  FakeAt(0x8FFE1100).Does([&](PPCContext& c, uint8_t* b) {
    seen.push_back(rex::Load32(b, uint32_t(c.r4) + id_element::kKey));
    rex::CallGuest(c, b, addr::kIdObjectEvaluateElement);
  });
  // Each walk starts with an empty record and t = 2.5 in f1. The returned f1 tells whether an
  // element was evaluated, since an untouched walk leaves 2.5.
  auto walk = [&](uint32_t list) {
    seen.clear();
    ctx.f1 = 2.5;
    Call(addr::kIdObjectEvaluateList, {obj, list});
    return float(ctx.f1);
  };
  const struct {
    const char* what;
    uint32_t list;
    std::vector<uint32_t> seen;
  } cases[] = {
      {"the two elements up to the page's end", list_at(Take(8), 2, pair), {52, 51}},
      {"a list record of 0 (an item without groups)", 0, {}},
      {"a list record on the unreadable page", guard, {}},
      {"a list record running into the unreadable page", guard - 4, {}},
      {"a count one past the readable elements", list_at(Take(8), 3, pair), {}},
      {"a count whose array passes the end of memory", list_at(Take(8), 0x7FFFFFFF, pair), {}},
      {"a count with bit 31 set (the signed index is negative at once)", list_at(Take(8), 0x80000001u, pair), {}},
  };
  for (const auto& c : cases) {
    // Both elements have base 100 and rate applied from start 0, so a completed walk ends with 100
    // + 2.5 in f1.
    EXPECT_EQ(walk(c.list), c.seen.empty() ? 2.5f : 102.5f) << c.what;
    EXPECT_EQ(seen, c.seen) << c.what;
  }

  // A nested list leading back to the list it is in is not walked again; a list reached twice
  // without a cycle is walked both times. Root: [leads back to root (61), reaches shared (62),
  // reaches shared (63)]; shared: [leads back to root (71), plain (72)].
  const uint32_t root = Take(8), shared = Take(8);
  std::vector<uint32_t> shared_els, root_els;
  const uint32_t shared_list = NewList({Element(71, 0.0f, 10.0f, id_element::kKindList, root), Element(72, 0.0f, 10.0f)},
                                       &shared_els);
  list_at(shared, 2, W(shared_list + 4));
  const uint32_t root_list = NewList({Element(61, 0.0f, 10.0f, id_element::kKindList, root),
                                      Element(62, 0.0f, 10.0f, id_element::kKindList, shared),
                                      Element(63, 0.0f, 10.0f, id_element::kKindList, shared)},
                                     &root_els);
  list_at(root, 3, W(root_list + 4));
  walk(root);
  // Walking backwards, 63 enters shared and gives 72 and 71, and 62 does the same. Elements 71 and
  // 61 are themselves visited; only the list they lead back to is skipped, because root is still
  // being walked.
  EXPECT_EQ(seen, (std::vector<uint32_t>{63, 72, 71, 62, 72, 71, 61}));

  // A chain of distinct nested lists is walked 256 lists deep, the first list included; the walk
  // then goes on beside it.
  constexpr uint32_t kChain = 300;
  std::vector<uint32_t> chain(kChain);
  for (uint32_t& l : chain) l = Take(8);
  for (uint32_t k = 0; k < kChain; ++k) {
    // The last list holds a plain element, so the chain has a proper end that lies beyond the
    // depth limit.
    const uint32_t next = k + 1 < kChain ? chain[k + 1] : 0;
    const uint32_t one = NewList({Element(1000 + k, 0.0f, 10.0f, next ? id_element::kKindList : uint8_t(0), next)});
    list_at(chain[k], 1, W(one + 4));
  }
  // Element 8 is listed second and so walked first. Element 9 comes after the whole chain and
  // proves that the cut-off does not end the outer walk.
  const uint32_t top = NewList({Element(9, 0.0f, 10.0f), Element(8, 0.0f, 10.0f, id_element::kKindList, chain[0])});
  walk(top);
  // The top list is the first of the 256, which leaves 255 from the chain, keys 1000 to 1254. With
  // 8 before them and 9 after, that makes 257 visits.
  ASSERT_EQ(seen.size(), 1u + 255u + 1u);
  EXPECT_EQ(seen[0], 8u);
  EXPECT_EQ(seen[1], 1000u);
  EXPECT_EQ(seen[255], 1000u + 254u) << "the deepest list walked";
  EXPECT_EQ(seen.back(), 9u) << "the walk goes on after the chain";

  // Lists sharing lists: 20 levels of two elements that both lead to the next level would visit
  // 2^21 - 2 elements; one walk visits 65536 and skips the rest, and the next walk starts afresh.
  uint32_t next_level = NewList({Element(2000, 0.0f, 10.0f)});
  // The nesting here is only 21 lists deep, far below the depth limit, and has no cycle, so the
  // cap on visits is what stops this walk.
  for (uint32_t level = 0; level < 20; ++level) {
    next_level = NewList({Element(2001, 0.0f, 10.0f, id_element::kKindList, next_level),
                          Element(2001, 0.0f, 10.0f, id_element::kKindList, next_level)});
  }
  walk(next_level);
  EXPECT_EQ(seen.size(), 65536u);
  walk(top);
  EXPECT_EQ(seen.size(), 1u + 255u + 1u) << "a later walk has its own budget";
}

}  // namespace
}  // namespace game::assets::testing
