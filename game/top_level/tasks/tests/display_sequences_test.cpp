// The display sequence tasks over the real registry, with the display objects' wrappers scripted per
// call.

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/graphics/addresses.h"
#include "game/top_level/tasks_layout.h"
#include "game/top_level/testing/registry_fixture.h"

namespace game::top_level {
namespace {

using namespace registry_object;
using Strings = std::vector<std::string>;

// Drives two display sequence tasks frame by frame and a further task through its entry points
// alone. The fixture swaps the display object wrappers for scripts that append to one shared log,
// while the registry that runs the tasks stays real. A test chooses which ids are finished and
// what value an id reports, runs frames or calls the task entries directly, then compares the
// drained log and the task's state word. Ids are handed out from 40 upward, so a test can set up
// an object's answers before that object exists.
class SequenceTest : public testing::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // The checked descriptor words are the same for both tasks. The element key is what differs,
    // so it goes into the log with the new id: element 80 as the first object logs "create 80 ->
    // 40".
    FakeAt(assets::addr::kIdObjectCreate).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t desc = uint32_t(c.r3);
      EXPECT_EQ(rex::Load32(b, desc + assets::id_desc::kKey), 4u);
      EXPECT_EQ(int32_t(rex::Load32(b, desc + assets::id_desc::kStartMarker)), -1);
      EXPECT_EQ(int32_t(rex::Load32(b, desc + assets::id_desc::kEndMarker)), -1);
      EXPECT_EQ(rex::Load32(b, desc + assets::id_desc::kFlags), 0x20000u);
      EXPECT_EQ(rex::Load32(b, desc + assets::id_desc::kQueueSlot), 25u);
      EXPECT_EQ(rex::Load32(b, desc + assets::id_desc::kSpace), 13u);
      const uint32_t id = next_id_++;
      Note("create " + std::to_string(rex::Load32(b, desc + assets::id_desc::kElementKey)) + " -> " + std::to_string(id));
      c.r3 = id;
    });
    FakeAt(assets::addr::kIdObjectQueueDestroy).Does([this](PPCContext& c, uint8_t*) {
      Note("destroy " + std::to_string(uint32_t(c.r3)));
    });
    // Indexing the map inserts false for an id it has not seen, so an object keeps playing until a
    // test marks it finished.
    FakeAt(assets::addr::kIdObjectVcall13).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = finished_[uint32_t(c.r3)] ? 1 : 0;
    });
    FakeAt(assets::addr::kIdObjectVcall15).Does([this](PPCContext& c, uint8_t*) {
      Note("pulse " + std::to_string(uint32_t(c.r3)) + " " + std::to_string(uint32_t(c.r4)));
    });
    value_ = Alloc(16);
    // The answer is a guest address, not a float. One slot is rewritten on each call, and address
    // 0 means no value at all, which is different from a value of 0.0.
    FakeAt(assets::addr::kIdObjectVcall24).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t id = uint32_t(c.r3);
      if (!values_.count(id)) {
        c.r3 = 0;  // a gone object
        return;
      }
      rex::StoreF32(b, value_, values_[id]);
      c.r3 = value_;
    });
    // Index 25 gives the level a test can change and other indexes give 3.5, so the two levels the
    // task stores can be told apart.
    FakeAt(assets::addr::kAssetItemFloat).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), 4u);
      EXPECT_EQ(uint32_t(c.r4), 24u);
      c.f1 = uint32_t(c.r5) == 25 ? level_ : 3.5;
    });
    FakeAt(graphics::addr::kSharedWordSet).Does([this](PPCContext& c, uint8_t*) {
      Note("shared " + std::to_string(uint32_t(c.r3)));
    });
    for (uint32_t task : {addr::kGlobalTask3088, addr::kGlobalTask30E0}) {
      Call(addr::kRegistryObjectConstruct, {task});
    }
    // Stored after the constructor calls, so nothing the constructor writes to the first word can
    // replace the task's own vtable.
    rex::Store32(base(), addr::kGlobalTask3088, addr::kGlobalTask3088Vtable);
    rex::Store32(base(), addr::kGlobalTask30E0, addr::kGlobalTask30E0Vtable);
  }
  void Note(const std::string& s) { notes_.push_back(s); }
  // Reading the log also empties it, so each expectation covers just what happened since the
  // previous read.
  Strings Notes() { return std::exchange(notes_, {}); }
  bool Add(uint32_t task) {
    Call(addr::kRegistryAdd, {task, 0, addr::kRegistryDefaultName, 2});
    return Result() != 0;
  }
  // Fits any entry that answers with a flag in the low byte, which is why the tests also pass
  // Begin and Stop entries here. The upper bits of the result are ignored.
  bool Alive(uint32_t entry) {
    Call(entry);
    return (Result() & 0xFF) != 0;
  }
  int32_t State(uint32_t task) { return int32_t(rex::Load32(base(), task + sequence_task::kState)); }

  Strings notes_;
  std::map<uint32_t, bool> finished_;
  std::map<uint32_t, float> values_;
  uint32_t next_id_ = 40, value_ = 0;
  double level_ = 0.5;
};

// The task polls its object in the same update that creates it. With id 40 finished beforehand,
// one frame logs both the create and the destroy and reaches state 2; the following frame takes
// the task out. The shared word is set before the create and again after the destroy.
TEST_F(SequenceTest, Task3088EndsInTheUpdateThatCreatedAFinishedObject) {
  const uint32_t holder = Alloc(8);
  rex::Store32(base(), holder, 77);
  // The default is a pointer to a word, not the word itself, so 77 is reached through the holder.
  rex::Store32(base(), addr::kSharedWordDefaultPointer, holder);
  finished_[40] = true;
  ASSERT_TRUE(Add(addr::kGlobalTask3088));
  EXPECT_TRUE(Alive(addr::kGlobalTask3088Alive));
  Frame();
  EXPECT_EQ(Notes(), (Strings{"shared 77", "create 80 -> 40", "destroy 40", "shared 77"}));
  EXPECT_EQ(State(addr::kGlobalTask3088), 2);
  Frame();
  EXPECT_FALSE(Alive(addr::kGlobalTask3088Alive));
}

// The second frame adds no note because object 40 is still playing. After the stop, one more frame
// destroys it and clears the stored id. No default pointer is stored here, so both shared notes
// carry 0.
TEST_F(SequenceTest, Task3088WaitsThenIsStoppedAndAnUnsetDefaultGivesZero) {
  ASSERT_TRUE(Add(addr::kGlobalTask3088));
  Frame();
  Frame();
  EXPECT_EQ(Notes(), (Strings{"shared 0", "create 80 -> 40"}));
  EXPECT_TRUE(Alive(addr::kGlobalTask3088Stop));
  Frame();
  EXPECT_EQ(Notes(), (Strings{"destroy 40", "shared 0"}));
  EXPECT_EQ(rex::Load32(base(), addr::kGlobalTask3088 + sequence_task::kObject), 0u);
}

// State 1 waits for the level, 3 for the first object to finish, and 4 for the second. A value of
// 0.25 against level 0.5 holds the task; exactly 0.5 releases it, so equality is enough.
TEST_F(SequenceTest, Task30E0PulsesOnceTheLevelIsReachedAndPlaysTheSecondObject) {
  ASSERT_TRUE(Add(addr::kGlobalTask30E0));
  values_[40] = 0.25f;
  Frame();
  EXPECT_EQ(Notes(), (Strings{"create 24 -> 40"}));
  EXPECT_EQ(rex::LoadF32(base(), addr::kGlobalTask30E0 + sequence_task::kLevelA), 3.5f);
  EXPECT_EQ(rex::LoadF32(base(), addr::kGlobalTask30E0 + sequence_task::kLevel), 0.5f);
  EXPECT_EQ(int32_t(rex::Load32(base(), addr::kGlobalTask30E0 + sequence_task::kHold)), 180);
  values_.erase(40);
  Frame();
  EXPECT_EQ(Notes(), Strings{}) << "a gone object's value is no value: keep waiting";
  EXPECT_EQ(State(addr::kGlobalTask30E0), 1);
  values_[40] = 0.5f;
  Frame();
  EXPECT_EQ(Notes(), (Strings{"pulse 40 1", "pulse 40 0"})) << "both pulses in one call";
  EXPECT_EQ(State(addr::kGlobalTask30E0), 3);
  finished_[40] = true;
  Frame();
  EXPECT_EQ(Notes(), (Strings{"destroy 40", "create 23 -> 41"}));
  EXPECT_EQ(State(addr::kGlobalTask30E0), 4);
  Frame();
  EXPECT_EQ(State(addr::kGlobalTask30E0), 4);
  finished_[41] = true;
  Frame();
  EXPECT_EQ(Notes(), (Strings{"destroy 41"}));
  Frame();
  EXPECT_FALSE(Alive(addr::kGlobalTask30E0Alive));
}

// These calls bypass the registry. The second case starts from whatever the first left behind, so
// Start has to reset the task. NaN compares false with everything, so the wait must behave as
// "hold while the value is below the level" for that case to pass.
TEST_F(SequenceTest, Task30E0LevelEdgesAndEnds) {
  struct Case {
    double level;
    float value;
  };
  // An absent entry gives level 0.0, passed at once; a value that is not a number passes too.
  for (const Case& c : {Case{0.0, 0.0f}, Case{0.5, std::numeric_limits<float>::quiet_NaN()}}) {
    level_ = c.level;
    // Restarting the ids gives both cases object 40 and therefore the same expected log.
    next_id_ = 40;
    values_[40] = c.value;
    Call(addr::kGlobalTask30E0Start, {addr::kGlobalTask30E0});
    Call(addr::kGlobalTask30E0Update, {addr::kGlobalTask30E0});
    EXPECT_EQ(Notes(), (Strings{"create 24 -> 40", "pulse 40 1", "pulse 40 0"})) << c.level;
  }
  // Ending in state 4 destroys the second object; ending before the first update destroys nothing.
  finished_[40] = true;
  Call(addr::kGlobalTask30E0Update, {addr::kGlobalTask30E0});
  EXPECT_EQ(State(addr::kGlobalTask30E0), 4);
  // Discards the notes of the change from object 40 to 41, so the next check sees End's work
  // alone.
  Notes();
  Call(addr::kGlobalTask30E0End, {addr::kGlobalTask30E0});
  EXPECT_EQ(Notes(), (Strings{"destroy 41"}));
  Call(addr::kGlobalTask30E0Start, {addr::kGlobalTask30E0});
  Call(addr::kGlobalTask30E0End, {addr::kGlobalTask30E0});
  EXPECT_EQ(Notes(), Strings{});
  EXPECT_EQ(Result(), 1u);
}

// SetUp constructs the other two tasks, so this one is constructed here. No frame is run: the
// alive answer turns true through Begin alone.
TEST_F(SequenceTest, Task322CEntryPoints) {
  Call(addr::kRegistryObjectConstruct, {addr::kGlobalTask322C});
  EXPECT_FALSE(Alive(addr::kGlobalTask322CAlive));
  EXPECT_TRUE(Alive(addr::kGlobalTask322CBegin));
  EXPECT_TRUE(Alive(addr::kGlobalTask322CAlive));
  EXPECT_TRUE(Alive(addr::kGlobalTask322CStop));
}

}  // namespace
}  // namespace game::top_level
