// The sound-parameter map against a std::map keyed by the name pointers' addresses, and its pushes
// to the playing sounds.
#include <map>
#include <random>

#include "game/top_level/heap_addresses.h"
#include "sound_layer_test.h"

namespace game::sound::testing {
namespace {

using Strings = std::vector<std::string>;
using Model = std::map<uint32_t, std::pair<float, float>>;

// Runs the guest routines that keep two floats per sound name beside a std::map model, then checks
// how those floats reach playing sounds. The fixture constructs the map in guest memory after the
// base setup, and the small helpers put an id in the first integer register and a float in f1
// before each call. Contents() walks the guest nodes back into a Model, so one equality covers
// keys, values and size. The layer stays off until Up(), so tests without it see the map alone;
// the last tests erase node ranges and run the exit and start-up routines.
class ParamMapTest : public SoundLayerTest {
 protected:
  void SetUp() override {
    SoundLayerTest::SetUp();
    Call(addr::kSoundParamMapConstruct, {addr::kSoundParamMap});
  }
  // Answers the pointer in the table, not the text: this address is the map's key. Entries are 4
  // bytes, so id 4 lies at offset 16.
  uint32_t NameOf(uint32_t id) { return Word(addr::kSoundParamNameTable + 4 * id); }
  std::string NameText(uint32_t id) { return rex::LoadString(base(), NameOf(id)); }
  void SetFirst(uint32_t id, float v) {
    ctx.f1 = double(v);
    Call(addr::kSoundParamSetFirst, {id});
  }
  void SetSecond(uint32_t id, float v) {
    ctx.f1 = double(v);
    Call(addr::kSoundParamSetSecond, {id});
  }
  float GetFirst(uint32_t id) {
    // A value no test stores, so a getter that left f1 alone would show up as -7 and not pass on a
    // leftover argument.
    ctx.f1 = -7.0;
    Call(addr::kSoundParamGetFirst, {id});
    return float(ctx.f1);
  }
  // The guest map in key order.
  Model Contents() {
    Model m;
    guest::GuestMap map(ctx, base(), addr::kSoundParamMap, param_map::kNodeSize);
    for (uint32_t n = map.Begin(); n != map.End(); n = map.Next(n)) {
      m[map.Key(n)] = {Float(map.Payload(n)), Float(map.Payload(n) + 4)};
    }
    // Two nodes with one key would collapse into one element of m, so comparing sizes exposes
    // duplicates as well as a wrong count.
    EXPECT_EQ(map.size(), m.size());
    return m;
  }
};

TEST_F(ParamMapTest, MatchesAnOrderedMapOverRandomOperations) {
  for (const uint32_t seed : {1u, 7u, 2024u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    // Names laid at addresses out of id order; with seed 7 two ids share one name pointer.
    const uint32_t texts = Alloc(0x100);
    const uint32_t order[5] = {3, 0, 4, 1, 2};
    // Id 0 goes to texts + 0x60 and id 1 to texts + 0, so by address the ids run 1, 3, 4, 0, 2.
    for (uint32_t id = 0; id < 5; ++id) {
      LayString(texts + 0x20 * order[id], "n" + std::to_string(id));
      rex::Store32(base(), addr::kSoundParamNameTable + 4 * id, texts + 0x20 * order[id]);
    }
    // Offset 16 is id 4, which now uses id 1's pointer: a write through either id must be seen
    // through the other, and the model holds at most four keys.
    if (seed == 7) rex::Store32(base(), addr::kSoundParamNameTable + 16, NameOf(1));
    Model model;
    // Reads one half of a model entry, or the given default. Writes that create an entry pass 1
    // for the half they don't set, while a read of an absent entry expects 0.
    const auto half = [&](uint32_t key, bool first, float missing) {
      const auto it = model.find(key);
      return it == model.end() ? missing : (first ? it->second.first : it->second.second);
    };
    for (int step = 0; step < 400; ++step) {
      const uint32_t id = random() % 5;
      const uint32_t key = NameOf(id);
      // Eighths from 0 to 124.875 are exact in a float, so the comparisons need no tolerance.
      const float v = float(random() % 1000) / 8.0f;
      switch (random() % 7) {
        case 0:
        case 1:
          SetFirst(id, v);
          // The right side of an assignment is evaluated first since C++17, so half() searches
          // before model[key] inserts. In the other order it would find a fresh {0, 0} and the
          // default 1 would be lost.
          model[key] = {v, half(key, false, 1.0f)};
          break;
        case 2:
        case 3:
          SetSecond(id, v);
          model[key] = {half(key, true, 1.0f), v};
          break;
        case 4:
          Call(addr::kSoundParamResetSecond, {id});
          model[key] = {half(key, true, 1.0f), 0.0f};
          break;
        case 5:
          if (random() % 4 == 0) {
            Call(addr::kSoundParamResetAll);  // the layer is off: only the map is touched
            model.clear();
          } else {
            Call(addr::kSoundParamStartAll);
            for (uint32_t k = 0; k < 5; ++k) model[NameOf(k)] = {half(NameOf(k), true, 1.0f), 0.0f};
          }
          break;
        default:
          ASSERT_EQ(GetFirst(id), half(key, true, 0.0f)) << step;
      }
      ASSERT_EQ(Contents(), model) << "step " << step;
    }
    // The guest map outlives the loop body while the model starts empty for each seed, so
    // leftovers would fail the next seed's first comparison.
    Call(addr::kSoundParamResetAll);
  }
  EXPECT_TRUE(Order().empty()) << "the map alone never reaches the sound layer while it is off";
}

TEST_F(ParamMapTest, EveryWriteReplacesTheEntry) {
  auto& heap = UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
  SetSecond(2, 0.5f);
  EXPECT_EQ(Contents(), (Model{{NameOf(2), {1.0f, 0.5f}}}));
  EXPECT_EQ(GetFirst(2), 1.0f);
  EXPECT_EQ(GetFirst(0), 0.0f);
  const uint32_t allocations = heap.allocations(), frees = heap.frees();
  SetFirst(2, 3.0f);
  EXPECT_EQ(Contents(), (Model{{NameOf(2), {3.0f, 0.5f}}}));
  EXPECT_EQ(heap.allocations(), allocations + 1) << "a new node";
  EXPECT_EQ(heap.frees(), frees + 1) << "the old one freed";
  Call(addr::kSoundParamResetSecond, {1});
  EXPECT_EQ(Contents()[NameOf(1)], (std::pair<float, float>{1.0f, 0.0f}));
  // Ids past the table are outside the design; they change nothing.
  SetFirst(9, 1.0f);
  EXPECT_EQ(Contents().size(), 2u);
  EXPECT_EQ(GetFirst(9), 0.0f);
}

TEST_F(ParamMapTest, StartApplyAndResetDriveTheCategory3Sounds) {
  Up();
  Call(addr::kSoundParamApplyAll);
  EXPECT_TRUE(Order().empty()) << "an empty map calls nothing";
  // Sound 3 already plays with an entry of its own; sound 1 has a parameter value.
  Request(3, NameText(3));
  Call(addr::kSoundLayerUpdate);
  SetFirst(3, 4.0f);
  SetSecond(3, 0.75f);
  SetFirst(1, 2.5f);
  ClearOrder();
  Call(addr::kSoundParamStartAll);
  // Sound 3 keeps 0.75 because it was playing already; each sound that had to be started gets 0 as
  // its second value, and 1 as its first unless one was set.
  Model expected = {{NameOf(3), {4.0f, 0.75f}}, {NameOf(1), {2.5f, 0.0f}}, {NameOf(0), {1.0f, 0.0f}},
                    {NameOf(2), {1.0f, 0.0f}}, {NameOf(4), {1.0f, 0.0f}}};
  EXPECT_EQ(Contents(), expected);
  Call(addr::kSoundLayerUpdate);
  for (uint32_t id : {0u, 1u, 2u, 4u}) EXPECT_EQ(Run(addr::kSoundIsPlaying, {3, NameOf(id)}), 1u) << id;
  EXPECT_EQ(EntryName(0), NameText(3));
  EXPECT_EQ(EntryName(1), NameText(0)) << "requested in id order";

  unit_calls_.clear();
  Call(addr::kSoundParamApplyAll);
  // Entry 0 plays sound 3: level 0.75, the parameter bound once and set to 4.
  EXPECT_EQ(CallsOf(0, audio_b_modules::unit_op::kSetLevel).at(0).f1, 0.75f);
  EXPECT_EQ(CallsOf(0, audio_b_modules::unit_op::kBindParam).at(0).text, rex::LoadString(base(), addr::kSoundParamName));
  EXPECT_EQ(CallsOf(0, audio_b_modules::unit_op::kSetParamByName).at(0).f1, 4.0f);
  EXPECT_EQ(CallsOf(2, audio_b_modules::unit_op::kSetParamByName).at(0).f1, 2.5f) << "entry 2 plays sound 1";
  EXPECT_EQ(CallsOf(2, audio_b_modules::unit_op::kSetLevel).at(0).f1, 0.0f);
  unit_calls_.clear();
  // A second pass sets the value again but must not bind again: the entry remembers the names it
  // has bound.
  Call(addr::kSoundParamApplyAll);
  EXPECT_TRUE(CallsOf(0, audio_b_modules::unit_op::kBindParam).empty()) << "bound already";
  EXPECT_EQ(CallsOf(0, audio_b_modules::unit_op::kSetParamByName).size(), 1u);

  ClearOrder();
  Request(3, "pending");
  Call(addr::kSoundParamResetAll);
  EXPECT_TRUE(Contents().empty());
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(rex::Load32(base(), EntryAt(i) + entry::kParams + kStringField * 0 + 16), 0u) << "forgotten";
    EXPECT_EQ(CallsOf(i, audio_b_modules::unit_op::kStop).size(), 1u) << i;
    EXPECT_EQ(CallsOf(i, audio_b_modules::unit_op::kStop).at(0).r4, 0u) << "the category stop's mode";
  }
  bool pending = false;
  for (uint32_t i = 0; i < 20; ++i) pending |= String(RequestAt(i) + request::kName) == "pending";
  EXPECT_FALSE(pending);
  unit_calls_.clear();
  Call(addr::kSoundParamApplyAll);
  EXPECT_TRUE(unit_calls_.empty());
}

TEST_F(ParamMapTest, EraseRemovesARangeAndAnswersItsEnd) {
  const uint32_t texts = Alloc(0x100);
  for (uint32_t id = 0; id < 5; ++id) {
    LayString(texts + 0x20 * id, "n" + std::to_string(id));
    rex::Store32(base(), addr::kSoundParamNameTable + 4 * id, texts + 0x20 * id);
    SetFirst(id, float(id));
  }
  guest::GuestMap map(ctx, base(), addr::kSoundParamMap, param_map::kNodeSize);
  std::vector<uint32_t> nodes;
  for (uint32_t n = map.Begin(); n != map.End(); n = map.Next(n)) nodes.push_back(n);
  ASSERT_EQ(nodes.size(), 5u);
  const uint32_t out = Alloc(4);
  // The range is half open. The answer goes through the pointer in the first argument, which is
  // also returned; the filler value makes a missing store visible.
  auto erase = [&](uint32_t first, uint32_t last) {
    rex::Store32(base(), out, 0xDEADBEEF);
    Call(addr::kSoundParamMapErase, {out, addr::kSoundParamMap, first, last});
    EXPECT_EQ(Result(), out);
    EXPECT_EQ(Word(out), last);
  };
  erase(nodes[2], nodes[2]);  // an empty range
  EXPECT_EQ(Contents().size(), 5u);
  erase(nodes[1], nodes[3]);  // the second and third sounds
  EXPECT_EQ(Contents(), (Model{{NameOf(0), {0.0f, 1.0f}}, {NameOf(3), {3.0f, 1.0f}}, {NameOf(4), {4.0f, 1.0f}}}));
  erase(nodes[3], map.End());  // to the end
  EXPECT_EQ(Contents(), (Model{{NameOf(0), {0.0f, 1.0f}}}));
  erase(map.Begin(), map.End());  // the whole map
  EXPECT_TRUE(Contents().empty());
  EXPECT_EQ(Word(Word(addr::kSoundParamMap + 4) + 4), Word(addr::kSoundParamMap + 4)) << "the head is empty again";
  // A last node the walk never meets: the walk stops at the end.
  SetFirst(0, 5.0f);
  erase(map.Begin(), texts);
  EXPECT_TRUE(Contents().empty());
}

TEST_F(ParamMapTest, TheExitErasesThroughTheMapsEraseThenFreesTheHead) {
  SetFirst(0, 1.0f);
  auto& erase = FakeAt(addr::kSoundParamMapErase);
  guest::GuestMap map(ctx, base(), addr::kSoundParamMap, param_map::kNodeSize);
  // Taken before the exit runs, because the exit clears the map's head pointer.
  const uint32_t first = map.Begin(), end = map.End();
  Call(addr::kSoundParamMapExit);
  ASSERT_EQ(erase.count(), 1u);
  EXPECT_EQ(erase.calls()[0].r4, addr::kSoundParamMap);
  EXPECT_EQ(erase.calls()[0].r5, first);
  EXPECT_EQ(erase.calls()[0].r6, end);
  EXPECT_EQ(Word(addr::kSoundParamMap + 4), 0u);
}

TEST_F(ParamMapTest, TheMapIsBuiltAtStartUpAndFreedAtExit) {
  // Without this the initialiser would write a new head over the fixture's, and that one would
  // never be freed.
  Call(addr::kSoundParamMapExit);  // the fixture's map
  Call(addr::kSoundParamMapInitialiser);
  EXPECT_EQ(Word(addr::kSoundParamMap + 8), 0u);
  const uint32_t head = Word(addr::kSoundParamMap + 4);
  ASSERT_NE(head, 0u);
  EXPECT_EQ(Word(head + 4), head) << "an empty map's head points to itself";
  SetFirst(0, 1.0f);
  SetFirst(1, 1.0f);
  Call(addr::kSoundParamMapExit);
  EXPECT_EQ(Word(addr::kSoundParamMap + 4), 0u);
  EXPECT_EQ(Word(addr::kSoundParamMap + 8), 0u);
}

}  // namespace
}  // namespace game::sound::testing
