// The object list send pass and the class routines against their host models, and the worked cases
// of the class choice, the gates, the pre-pass and the second stage.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/emu_hooks/addresses.h"
#include "game/resources/addresses.h"
#include "game/resources/hook_records.h"
#include "native_model.h"
#include "native_test_support.h"
#include "send_fixture.h"

namespace game::emu_native::testing {
namespace {

// Runs the guest's list send pass and its four class routines on randomly laid scenes, and holds
// each run against a host model or against worked numbers. A test lays its scene in model_, copies
// it to the guest, runs the guest routine and then runs the model on the same object, which so
// becomes the expected end state. Because the model changes in place, a test with several runs
// either carries on from the last result or puts back a saved copy. Tests that fake the class
// routines run no model and read guest memory and registers directly.
constexpr uint32_t kClassRoutines[4] = {addr::kObjectSendClass1, addr::kObjectSendClass2, addr::kObjectSendClass3,
                                        addr::kObjectSendClass4};

class ObjectSendTest : public NativeTest {
 protected:
  void RunPassBoth(uint32_t flag) {
    Load(model_);
    Run(addr::kObjectListSendPass, flag);
    ModelObjectListSendPass(model_, flag);
    ExpectSameAs(model_);
    EXPECT_EQ(Result(), 0u);
  }
  // k is the class number from 1 to 4, so the routine table is indexed with k - 1 while the model
  // takes k itself.
  void RunClassBoth(uint32_t k, uint32_t flag) {
    Load(model_);
    Run(kClassRoutines[k - 1], flag);
    ModelObjectSendClass(model_, k, flag);
    ExpectSameAs(model_);
    EXPECT_EQ(Result(), 0u);
  }
  // The fixture is new for each test but not for each round of a loop, so loops assign a fresh
  // Model to drop the memory and registers of the round before.
  Model model_;
};

// The seed alone fixes a scene, so a traced seed is enough to repeat a failure. It also picks one
// of seven scene variants and, by its parity, the entry flag; 7 is odd, so every variant is met
// with both flags.
TEST_F(ObjectSendTest, RandomObjectListsMatchTheModel) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    model_ = Model();
    LaySendScene(model_, rng, seed % 7);
    RunPassBoth(seed % 2);
  }
}

TEST_F(ObjectSendTest, RandomClassRoutinesMatchTheModel) {
  // The class changes with the seed modulo 4 and the flag with the seed modulo 3, so the 80 seeds
  // run each class with and without the flag.
  for (uint32_t seed = 100; seed < 180; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    model_ = Model();
    LaySendWorld(model_, rng);
    LaySlotEntry(model_, rng, SendScene::kEntries);
    // A class routine takes its entry from register 24. The list pass sets that register itself; a
    // direct call has to supply it.
    model_.r[24] = SendScene::kEntries;
    // Open the pre-pass gates often enough to see it run.
    if (seed % 2) {
      model_.mem.Set(0x540027, 2);
      model_.mem.Write(0x5FE5BE, 2, 0);
    }
    RunClassBoth(1 + seed % 4, seed % 3 == 0);
  }
}

// Which class routine runs for the low class bits under the allowances, and what is left.
TEST_F(ObjectSendTest, ClassChoiceFallsBackUnderTheAllowances) {
  struct Case {
    uint8_t class_byte;
    uint8_t allowance[4];
    uint32_t k;
    uint8_t left;  // the chosen class's allowance afterwards
  };
  // The low three bits give the wanted class, and a class with no allowance left passes the entry
  // down to the next lower one. 0x0C asks for 4; classes 4 and 3 have 0 left, so class 2 runs and
  // its 5 becomes 4. Class 1 is the last resort and runs even at 0, where its byte wraps to 255.
  // The values 5 and 7 go straight to class 1.
  const Case cases[] = {
      {0x0C, {9, 5, 0, 0}, 2, 4},  {0x04, {9, 5, 1, 1}, 4, 0},  {0x03, {9, 0, 0, 3}, 1, 8},
      {0x01, {0, 5, 5, 5}, 1, 255}, {0x05, {3, 5, 5, 5}, 1, 2}, {0x07, {3, 5, 5, 5}, 1, 2},
      {0x02, {0, 0, 5, 5}, 1, 255}, {0x03, {1, 1, 1, 0}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(uint32_t(c.class_byte));
    // With the four routines faked, a run shows only the choice made by the pass: which routine
    // was called and how often.
    std::vector<rex::testing::Fake*> routines;
    for (uint32_t r : kClassRoutines) routines.push_back(&FakeAt(r));
    std::mt19937 rng(1);
    model_ = Model();
    LaySendWorld(model_, rng);
    LaySlotEntry(model_, rng, SendScene::kEntries);
    model_.mem.Set(SendScene::kEntries + 0xD0, c.class_byte);
    model_.mem.Set(0x503200, 1);
    model_.mem.Write(0x503208, 4, SendScene::kEntries);
    // The four allowance bytes follow the count byte at 0x503200 directly, so class k has its
    // allowance at 0x503200 + k.
    for (uint32_t k = 0; k < 4; ++k) model_.mem.Set(0x503201 + k, c.allowance[k]);
    model_.mem.Write(0x501090, 4, 0x10000000);
    Load(model_);
    Run(addr::kObjectListSendPass, 0);
    for (uint32_t k = 1; k <= 4; ++k) EXPECT_EQ(routines[k - 1]->count(), k == c.k ? 1u : 0u) << k;
    EXPECT_EQ(mem().Get(0x503200 + c.k), c.left);
    // The class that ran replaces the wanted one in the entry, so 0x0C ends up as 2. The entry
    // also takes the word belonging to that class: for class 2, the one at +0x78 is copied to
    // +0x14.
    EXPECT_EQ(mem().Get(SendScene::kEntries + 0xD0), c.k);
    EXPECT_EQ(mem().Read(SendScene::kEntries + 0x14, 4), mem().Read(SendScene::kEntries + 0x70 + 4 * c.k, 4));
    EXPECT_EQ(Reg(24), SendScene::kEntries);
  }
}

// The two gates and the count: closed gates leave the count at 32 and read no record.
TEST_F(ObjectSendTest, GatesAndTheStoredCount) {
  struct Case {
    uint32_t gate, value, n;
    bool walked;
    uint32_t stored;  // with shift 1 and no counter adjustment
  };
  // A closed gate stores the starting count shifted, 32 >> 1 = 16. For gate 0x00000008 the limit
  // lies between 192, which still walks, and 193, which does not. An open gate with an empty list
  // stores 0.
  const Case cases[] = {
      {0x00000100, 0, 3, false, 16},  {0x00000008, 193, 3, false, 16}, {0x00000008, 192, 3, true, 1},
      {0x10000000, 0xFFFFFFFF, 3, true, 1}, {0x00080000, 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gate);
    std::vector<rex::testing::Fake*> routines;
    for (uint32_t r : kClassRoutines) routines.push_back(&FakeAt(r));
    std::mt19937 rng(2);
    model_ = Model();
    LaySendWorld(model_, rng);
    for (uint32_t i = 0; i < 3; ++i) {
      const uint32_t entry = SendScene::kEntries + SendScene::kEntryStride * i;
      LaySlotEntry(model_, rng, entry);
      model_.mem.Set(entry + 0xD0, i == 1 ? 0 : 1);  // two of three have a class
      model_.mem.Write(0x503208 + 8 * i, 4, entry);
      // The halfword has its top bit set so that the check on 0x501AE0 can tell sign extension
      // from zero extension: 0xFFF0 has to arrive as 0xFFFFFFF0.
      model_.mem.Write(0x503208 + 8 * i + 4, 2, 0xFFF0);
    }
    model_.mem.Set(0x503200, uint8_t(c.n));
    model_.mem.Write(0x501090, 4, c.gate);
    model_.mem.Write(0x501A8C, 4, c.value);
    model_.mem.Set(0x501460, 2);
    model_.mem.Set(0x859E, 1);
    model_.mem.Write(0x501AE0, 4, 0x1234);
    // This and the 0x1234 at 0x501AE0 are marks that survive only if no record is read, which
    // covers both a closed gate and an open one with a count of 0.
    model_.r[24] = 0xAAAA;
    Load(model_);
    Run(addr::kObjectListSendPass, 1);
    EXPECT_EQ(mem().Get(0x5014F7), c.stored);
    EXPECT_EQ(routines[0]->count(), c.walked && c.n == 3 ? 2u : 0u);
    // Register 24 ends on the third entry, the last one walked. The middle entry has class 0 and
    // calls no routine, hence two calls for three records.
    EXPECT_EQ(Reg(24), c.walked && c.n ? SendScene::kEntries + 2 * SendScene::kEntryStride : 0xAAAAu);
    EXPECT_EQ(mem().Read(0x501AE0, 4), c.walked && c.n ? 0xFFFFFFF0u : 0x1234u);
    EXPECT_EQ(returns_, 1u);
  }
}

// The stored count through the wrap counter's own adjustment: the counted wraps come off it in the
// listed phases only, before the shift.
TEST_F(ObjectSendTest, TheStoredCountLosesTheCountedWrapsInTheListedPhases) {
  // The real adjustment routine has to run here, because the fake would leave the count alone.
  // With one counted wrap, phase 22 stores (32 - 1) >> 1 = 15, and phase 23, which is not listed,
  // stores 32 >> 1 = 16.
  Unfake(resources::addr::kWrapAdjust);
  rex::Store32(base(), resources::addr::kHookFlagBlock + resources::hook_flags::kWrapCount, 1);
  for (const auto& [phase, stored] : std::vector<std::pair<uint8_t, uint32_t>>{{22, 15}, {23, 16}}) {
    SCOPED_TRACE(int(phase));
    std::mt19937 rng(2);
    model_ = Model();
    LaySendWorld(model_, rng);
    model_.mem.Set(0x503200, 3);
    model_.mem.Write(0x501090, 4, 0x00000100);  // a closed gate: the count stays 32
    model_.mem.Write(0x501A8C, 4, 0);
    model_.mem.Set(0x5010A0, phase);
    model_.mem.Set(0x501460, 2);
    model_.mem.Set(0x859E, 1);  // shift 1
    Load(model_);
    Run(addr::kObjectListSendPass, 1);
    EXPECT_EQ(mem().Get(0x5014F7), stored);
  }
}

// Starts each test with one entry whose skip byte is clear and whose pre-pass gates are all open,
// so that a test has to change only the value it is about.
class ClassRoutineTest : public ObjectSendTest {
 protected:
  void SetUp() override {
    ObjectSendTest::SetUp();
    std::mt19937 rng(11);
    LaySendWorld(model_, rng);
    LaySlotEntry(model_, rng, SendScene::kEntries);
    model_.r[24] = SendScene::kEntries;
    model_.mem.Set(SendScene::kEntries + 0x2F8, 0);
    // The pre-pass gates open: two slots, slot 0 in the mask, no block, difference 15.
    model_.mem.Set(0x540027, 2);
    model_.mem.Set(SendScene::kEntries + 4, 0);
    model_.mem.Write(0x540030, 4, 1);
    model_.mem.Write(0x5FE5BE, 2, 0);
    model_.mem.Write(0x540058, 4, 15);
  }
  bool PrePassRan() {
    // The pre-pass opens a second pair with 5 right after the first.
    return Commands().size() > 1 && Commands()[1].command == 5;
  }
};

TEST_F(ClassRoutineTest, SkipByteSendsNothing) {
  model_.mem.Set(SendScene::kEntries + 0x2F8, 1);
  // Marks in two registers show that a skipped entry leaves before any register is written,
  // besides sending nothing.
  model_.r[16] = 0x1616;
  model_.r[30] = 0x3030;
  for (uint32_t k = 1; k <= 4; ++k) {
    RunClassBoth(k, 1);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(writes_.empty());
    EXPECT_EQ(Reg(16), 0x1616u);
    EXPECT_EQ(Reg(30), 0x3030u);
  }
}

TEST_F(ClassRoutineTest, PrePassRunsOnlyWhenEveryGateHolds) {
  struct Case {
    const char* what;
    uint8_t slots;
    int8_t c;
    uint32_t mask, block, counter;
    bool runs;
  };
  // The counters of the odd slots are 8 times the slot plus 15: 79 for slot 8, 7 for slot -1 and
  // -320 + 15 for slot -40. These rows thus keep the open row's difference of 15 and vary only
  // slot and mask. Slot -40 reaches bit 24 because -40 modulo 32 is 24.
  const Case cases[] = {
      {"open", 2, 0, 1, 0, 15, true},          {"one slot", 1, 0, 1, 0, 15, false},
      {"slot 8", 2, 8, 0xFFFFFFFF, 0, 79, false}, {"mask bit clear", 2, 0, 2, 0, 15, false},
      {"blocked", 2, 0, 1, 1, 15, false},      {"difference 14", 2, 0, 1, 0, 14, false},
      {"slot -1", 2, -1, 0xFFFFFFFF, 0, 7, false}, {"slot -40 tests bit 24", 2, -40, 1u << 24, 0, 0xFFFFFEC0 + 15, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model_.mem.Set(0x540027, c.slots);
    model_.mem.Set(SendScene::kEntries + 4, uint8_t(c.c));
    model_.mem.Write(0x540030, 4, c.mask);
    model_.mem.Write(0x5FE5BE, 2, c.block);
    model_.mem.Write(0x540058, 4, c.counter);
    // RunClassBoth leaves the end state in model_, so the copy is put back after each case;
    // otherwise a later case would start from the earlier one's results.
    Model start = model_;
    RunClassBoth(1, 0);
    EXPECT_EQ(PrePassRan(), c.runs);
    model_ = start;
  }
}

TEST_F(ClassRoutineTest, PrePassScalesByTheFactorUnderFlagA) {
  model_.mem.Write(0x501AE0, 4, 0xFFFFFFF0);
  for (uint32_t flag_a : {0u, 1u}) {
    Model start = model_;
    model_.mode_flag_a = flag_a;
    RunClassBoth(1, 0);
    const auto two = std::find_if(Commands().begin(), Commands().end(), [](auto& c) { return c.command == 2; });
    ASSERT_NE(two, Commands().end());
    float f;
    std::memcpy(&f, &two->parameters[1], 4);
    // The word is converted as unsigned, since a signed reading would give -16. 4294967280 needs
    // 28 significant bits, more than a float holds, so the literal itself rounds to 4294967296.
    EXPECT_EQ(f, 4294967280.0f);
    const auto& nineteen = *(two + 1);
    ASSERT_EQ(nineteen.command, 19u);
    // The coprocessor double derives its answers from command and parameters, so the first answer
    // to command 2 can be computed here and followed into command 19.
    const uint32_t r = coprocessor::testing::HashAnswer(2, two->parameters, 0);
    float rf;
    std::memcpy(&rf, &r, 4);
    float first;
    std::memcpy(&first, &nineteen.parameters[0], 4);
    if (flag_a) {
      // The answer is an arbitrary bit pattern and may be a NaN, which compares unequal even to
      // itself. Without the flag the raw words are compared, so no such case is needed.
      EXPECT_TRUE(std::isnan(rf) || first == rf * 1.25f);
    } else {
      EXPECT_EQ(nineteen.parameters[0], r);
    }
    EXPECT_EQ(nineteen.parameters[1], r);
    EXPECT_EQ(nineteen.parameters[2], 0x3F800000u);
    // The marker repeats the command number in both bytes: 19 is 0x13.
    EXPECT_EQ(nineteen.marker, 0x1313u);
    model_ = start;
  }
}

TEST_F(ClassRoutineTest, NegativeZeroHeightCountsAsSet) {
  // The word is -0.0, which equals zero as a float but not as an integer. The expected command 18
  // appears only if the routine tests the bits.
  model_.mem.Write(SendScene::kEntries + 0x5C, 4, 0x80000000);
  model_.mem.Write(0x501120, 2, 0);
  for (uint32_t k = 1; k <= 4; ++k) {
    Model start = model_;
    RunClassBoth(k, 0);
    const bool flat_drop = std::any_of(Commands().begin(), Commands().end(), [](auto& c) {
      return c.command == 18 && c.parameters[1] == 0xBF0A3D71;
    });
    EXPECT_TRUE(flat_drop) << k;
    // Classes 2 to 4 raise this counter and class 1 leaves it at 0.
    EXPECT_EQ(mem().Read(0x501120, 2), k >= 2 ? 1u : 0u);
    model_ = start;
  }
}

TEST_F(ClassRoutineTest, FlattenedCopyStopsAtThree) {
  model_.mem.Write(SendScene::kEntries + 0x5C, 4, 0x3F800000);
  model_.mem.Write(0x501120, 2, 0);
  for (uint32_t call = 1; call <= 4; ++call) {
    // No copy is put back here on purpose: the counter at 0x501120 has to carry over from call to
    // call. It goes 1, 2, 3 and then stays at 3, and the fourth call sends no copy.
    RunClassBoth(2, 0);
    const auto copies = std::count_if(Commands().begin(), Commands().end(), [](auto& c) {
      return c.command == 19 && c.parameters[1] == 0x3C23D70A;
    });
    EXPECT_EQ(copies, call <= 3 ? 1 : 0) << call;
    EXPECT_EQ(mem().Read(0x501120, 2), std::min(call, 3u));
  }
}

TEST_F(ClassRoutineTest, TableEntryFromBitsElevenToThirteen) {
  // 0x3800 sets bits 11 to 13, which gives index 7, and with four bytes to an entry that is the
  // table word at +28 filled below.
  model_.mem.Write(SendScene::kEntries + 0x5A, 2, 0x3800);
  std::mt19937 rng(5);
  LayEntryList(model_, rng, 0x2846000, 1);
  model_.mem.Write(0x98B0 + 28, 4, 0x2846000);
  RunClassBoth(3, 0);
  const uint32_t port = SendScene::kDevice + SendScene::kPort;
  const uint32_t w0 = model_.Read(0x2846000, 4);
  // The list's first word turning up at the port proves that this table entry was followed.
  EXPECT_TRUE(std::any_of(writes_.begin(), writes_.end(), [&](auto& w) { return w.address == port && w.value == w0; }));
}

TEST_F(ClassRoutineTest, ClassFourRestoresTheContext) {
  RunClassBoth(4, 1);
  EXPECT_EQ(mem().Read(SendScene::kContextHolder + 0x10, 4), SendScene::kContextA);
  EXPECT_EQ(Reg(30), 0u);
  EXPECT_EQ(returns_, 1u);
}

}  // namespace
}  // namespace game::emu_native::testing
