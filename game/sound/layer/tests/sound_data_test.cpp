// Sound-data slots (load, build, unload) and the layer's shutdown.
#include <algorithm>

#include "sound_layer_test.h"

namespace game::sound::testing {
namespace {

using Strings = std::vector<std::string>;

// Follows a sound-data file from load through poll to unload, and the layer through shutdown, by
// the order of logged calls. The fakes replace the resource loader and the creation of data
// objects, and tests steer them with busy_, data_ and size_. A load claims one of 16 slots by
// name; polling answers 1 while the read runs, then builds the data object once, releases the
// resource and attaches the object to the manager. Unloading a built file has to empty all entries
// before that object goes, and shutdown destroys the units before it and the manager after it.
class SoundDataTest : public SoundLayerTest {
 protected:
  void SetUp() override {
    SoundLayerTest::SetUp();
    start_ = &FakeAt(res::kResourceLoadStartSimple).Does([this](PPCContext& c, uint8_t*) {
      Note("LoadStart");
      c.r3 = 1;
    });
    FakeAt(res::kResourceIsBusy).Does([this](PPCContext& c, uint8_t*) { c.r3 = busy_ ? 1 : 0; });
    FakeAt(res::kResourceGetData).Does([this](PPCContext& c, uint8_t*) { c.r3 = data_; });
    FakeAt(res::kResourceGetSize).Does([this](PPCContext& c, uint8_t*) { c.r3 = size_; });
    release_ = &FakeAt(res::kResourceReleaseEx).Does([this](PPCContext&, uint8_t*) { Note("ReleaseEx"); });
    // Data objects are made before any call: a fake must not be laid while another one runs.
    for (int k = 0; k < 2; ++k) {
      std::vector<std::string> ops(audio_b_modules::data_object_op::kSlots);
      ops[audio_b_modules::data_object_op::kDestroy] = "Destroy";
      ops[audio_b_modules::data_object_op::kLoadFromMemory] = "LoadFromMemory";
      ops[audio_b_modules::data_object_op::kRelease] = "Release";
      // Runs on each call to the object. The arguments of a load are copied out at once, since the
      // guest string and registers may change after the call returns.
      objects_.push_back(MakeObject("data", ops, [this](uint32_t slot, uint32_t, PPCContext& call, uint8_t* m) {
        if (slot == audio_b_modules::data_object_op::kLoadFromMemory) {
          loaded_.push_back({rex::LoadString(m, uint32_t(call.r4)), uint32_t(call.r5), uint32_t(call.r6)});
        }
      }));
    }
    create_object_ = &FakeAt(bm::kSndBCreateDataObject2).Does([this](PPCContext& c, uint8_t*) {
      Note("CreateDataObject");
      c.r3 = objects_.at(made_++);
    });
  }
  // Answers 1 when a read was started and 0 when the name is already held or no slot is free.
  uint32_t Load(const std::string& name) { return Run(addr::kSoundDataLoad, {Text(name)}); }
  // Answers 1 only while the read runs; a built, failed or unknown name gives 0.
  uint32_t Poll(const std::string& name) { return Run(addr::kSoundDataPoll, {Text(name)}); }
  // A loaded sound-data file built into a data object.
  void Loaded(const std::string& name) {
    ASSERT_EQ(Load(name), 1u);
    // Stays false afterwards, so later reads in the same test finish at their first poll.
    busy_ = false;
    ASSERT_EQ(Poll(name), 0u);
    ClearOrder();
  }

  struct LoadCall {
    std::string name;
    uint32_t data, size;
  };
  rex::testing::Fake* start_ = nullptr;
  rex::testing::Fake* release_ = nullptr;
  rex::testing::Fake* create_object_ = nullptr;
  // Reads start out busy, so a test decides when one finishes. The fakes only pass data_ and size_
  // on; a data_ of 0 plays a failed read.
  bool busy_ = true;
  uint32_t data_ = 0x40E00000u, size_ = 1234;
  std::vector<LoadCall> loaded_;
  std::vector<uint32_t> objects_;
  size_t made_ = 0;
};

TEST_F(SoundDataTest, ALoadIsPolledUntilItsDataObjectIsBuilt) {
  Up();
  ASSERT_EQ(Load("bank"), 1u);
  ASSERT_EQ(start_->count(), 1u);
  const auto& s = start_->calls()[0];
  EXPECT_EQ(uint32_t(s.r3), DataSlotAt(0) + data_slot::kHandle);
  EXPECT_EQ(rex::LoadString(base(), uint32_t(s.r4)), "bank");
  EXPECT_EQ(uint32_t(s.r5), 7u) << "heap index";
  EXPECT_EQ(Load("bank"), 0u) << "already loading";
  EXPECT_EQ(start_->count(), 1u);

  ClearOrder();
  EXPECT_EQ(Poll("bank"), 1u);
  EXPECT_TRUE(Order().empty());
  busy_ = false;
  EXPECT_EQ(Poll("bank"), 0u);
  // The object takes the bytes in before the resource is released, and is attached only once it is
  // filled.
  EXPECT_EQ(Order(), (Strings{"CreateDataObject", "data.LoadFromMemory", "ReleaseEx", "manager.AttachData"}));
  ASSERT_EQ(loaded_.size(), 1u);
  EXPECT_EQ(loaded_[0].name, "bank");
  EXPECT_EQ(loaded_[0].data, data_);
  EXPECT_EQ(loaded_[0].size, size_);
  EXPECT_EQ(uint32_t(release_->calls()[0].r4), 1u);
  EXPECT_EQ(Word(DataSlotAt(0) + data_slot::kDataObject), objects_[0]);
  ClearOrder();
  EXPECT_EQ(Poll("bank"), 0u);
  EXPECT_EQ(Poll("other"), 0u);
  EXPECT_TRUE(Order().empty()) << "built once";
  EXPECT_EQ(Load("bank"), 0u) << "already loaded";
}

TEST_F(SoundDataTest, AFailedReadLeavesTheSlotReadyWithoutAnObject) {
  Up();
  data_ = 0;
  Load("bank");
  busy_ = false;
  ClearOrder();
  EXPECT_EQ(Poll("bank"), 0u);
  EXPECT_EQ(Order(), (Strings{"ReleaseEx"}));
  // Ready means that polling is over, not that an object exists, so a failed read doesn't keep its
  // caller waiting.
  EXPECT_EQ(rex::Load8(base(), DataSlotAt(0) + data_slot::kReady), 1u);
  // Releasing it touches no entry.
  Request(1, "a");
  Call(addr::kSoundLayerUpdate);
  ClearOrder();
  EXPECT_EQ(Run(addr::kSoundDataUnload, {Text("bank")}), 1u);
  EXPECT_EQ(Order(), (Strings{"ReleaseEx"}));
  EXPECT_EQ(String(DataSlotAt(0) + data_slot::kName), "");
  EXPECT_EQ(rex::Load8(base(), DataSlotAt(0) + data_slot::kReady), 0u);
  EXPECT_EQ(EntryName(0), "a");
}

TEST_F(SoundDataTest, SixteenNamesFillTheSlots) {
  Up();
  for (uint32_t i = 0; i < 16; ++i) ASSERT_EQ(Load("bank" + std::to_string(i)), 1u);
  EXPECT_EQ(Run(addr::kSoundDataFindFree), 0u);
  EXPECT_EQ(Load("bank16"), 0u);
  EXPECT_EQ(Run(addr::kSoundDataFind, {Text("bank7")}), DataSlotAt(7));
  EXPECT_EQ(Run(addr::kSoundDataFind, {Text("BANK7")}), 0u) << "names compare byte for byte";
  EXPECT_EQ(Run(addr::kSoundDataUnload, {Text("missing")}), 0u);
  // Unloading is what frees a slot: bank3 sat in slot 3, and BANK7 can then load there beside
  // bank7.
  EXPECT_EQ(Run(addr::kSoundDataUnload, {Text("bank3")}), 1u);
  EXPECT_EQ(Run(addr::kSoundDataFindFree), DataSlotAt(3));
  EXPECT_EQ(Load("BANK7"), 1u);
}

TEST_F(SoundDataTest, UnloadingStopsAndResetsEveryEntry) {
  Up();
  Loaded("bank");
  // Twenty requests over categories 0 to 3 occupy each entry, which shows that the unload picks
  // none by category.
  for (uint32_t i = 0; i < 20; ++i) Request(int32_t(i % 4), "s" + std::to_string(i));
  Call(addr::kSoundLayerUpdate);
  ClearOrder();
  EXPECT_EQ(Run(addr::kSoundDataUnload, {Text("bank")}), 1u);
  const Strings order = Order();
  Strings expected;
  for (uint32_t i = 0; i < 20; ++i) {
    const std::string u = "u" + std::to_string(i);
    for (const std::string& op : {u + ".Stop(1)", std::string("SndBUpdateAll"), u + ".ResetStep1", u + ".ResetStep2",
                                  std::string("SndBUpdateAll"), u + ".GetStatus"}) {
      expected.push_back(op);
    }
  }
  // Only after the last unit is reset may the data object be detached and destroyed, as a unit
  // could still be playing from it.
  for (const char* op : {"manager.DetachData", "data.Release", "data.Destroy", "ReleaseEx"}) expected.push_back(op);
  EXPECT_EQ(order, expected);
  for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(EntryName(i), "") << i;
  EXPECT_EQ(Word(DataSlotAt(0) + data_slot::kDataObject), 0u);
}

TEST_F(SoundDataTest, ShutdownDestroysEveryUnitAndTheManagerAndSwitchesTheLayerOff) {
  Up();
  Loaded("bank");  // still held: the teardown did not unload it
  Request(1, "a");
  Call(addr::kSoundLayerUpdate);
  // Gives entry 0 a bound parameter, which is what brings UnbindParam into its expected calls
  // below.
  Call(addr::kSoundEntryBindParam, {EntryAt(0), Text("p")});
  ClearOrder();
  Call(addr::kSoundLayerShutdown);
  const Strings order = Order();
  const Strings first = {"u0.Stop(1)",     "SndBUpdateAll",  "u0.UnbindParam", "u0.ResetStep1",
                         "u0.ResetStep2",  "SndBUpdateAll",  "u0.GetStatus",   "u0.Destroy"};
  ASSERT_GE(order.size(), first.size());
  EXPECT_EQ(Strings(order.begin(), order.begin() + long(first.size())), first);
  // The data object goes without a call to any unit: they are destroyed by then.
  const auto last_unit_destroy = std::find(order.begin(), order.end(), "u19.Destroy");
  ASSERT_NE(last_unit_destroy, order.end());
  Strings after = {"manager.DetachData", "data.Release", "data.Destroy"};
  // One release for each of the 16 slots, though only one was loaded.
  after.insert(after.end(), 16, "ReleaseEx");
  after.insert(after.end(), {"manager.Shutdown", "manager.Destroy"});
  EXPECT_EQ(Strings(last_unit_destroy + 1, order.end()), after);
  EXPECT_FALSE(Enabled());
  for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(Word(EntryAt(i) + entry::kUnit), 0u) << i;
  // Nothing reaches the destroyed objects afterwards.
  ClearOrder();
  EXPECT_EQ(Request(1, "b"), 0u);
  Call(addr::kSoundLayerUpdate);
  // With the unit pointers cleared and the layer off, a repeated shutdown finds nothing to do.
  Call(addr::kSoundLayerShutdown);
  Call(addr::kSoundStopAllExceptCategory0);
  ctx.f1 = 0.5;
  Call(addr::kSoundApplyLevel);
  Call(addr::kSoundCategorySetPaused, {1, 1});
  EXPECT_TRUE(Order().empty());
}

TEST_F(SoundDataTest, EntryDestroyReportsLibraryBsError) {
  Up();
  EXPECT_EQ(Run(addr::kSoundEntryDestroy, {EntryAt(0)}), 1u);
  destroy_error_ = uint32_t(-1);
  EXPECT_EQ(Run(addr::kSoundEntryDestroy, {EntryAt(1)}), 0u);
  // A refused destroy answers 0 and leaves the pointer, so the entry doesn't lose a unit that
  // still exists.
  EXPECT_EQ(Word(EntryAt(1) + entry::kUnit), units_[1]) << "the entry keeps its unit pointer";
}

TEST_F(SoundDataTest, TheBlockIsBuiltAndDestroyedByItsStartUpAndExitRoutines) {
  auto& init = FakeAt(res::kResourceHandleInit);
  auto& release = FakeAt(res::kResourceRelease);
  Call(addr::kSoundBlockInitialiser);
  EXPECT_EQ(init.count(), 16u);
  EXPECT_EQ(init.calls()[0].r3, DataSlotAt(0) + data_slot::kHandle);
  for (uint32_t i = 0; i < 20; ++i) {
    // Each entry has a cell that points back to it; the cell's address is the handle that lookups
    // give out.
    const uint32_t cell = Word(EntryAt(i) + entry::kHandle);
    ASSERT_NE(cell, 0u);
    EXPECT_EQ(Word(cell), EntryAt(i));
  }
  EXPECT_EQ(String(RequestAt(19) + request::kName), "");
  EXPECT_FALSE(Enabled());
  Call(addr::kSoundBlockExit);
  EXPECT_EQ(release.count(), 16u);
  // The release starts from slot 15, the order in which C++ destroys array elements.
  EXPECT_EQ(release.calls()[0].r3, DataSlotAt(15) + data_slot::kHandle) << "the last slot first";
  EXPECT_EQ(Word(EntryAt(0) + entry::kHandle), 0u);
}

}  // namespace
}  // namespace game::sound::testing
