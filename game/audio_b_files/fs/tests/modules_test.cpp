#include <string>
#include <vector>

#include "game/audio_b_files/testing/files_test.h"

namespace game::audio_b_files {
namespace {

// The base start and stop are recorded (as "+" and "-"), so each test reads the references the file
// layer takes and gives back.
class ModulesTest : public testing::FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    FakeAt(audio_b_base::addr::kSndBBaseInit).Does([this](PPCContext&, uint8_t*) { trace_ += "+"; });
    FakeAt(audio_b_base::addr::kSndBBaseFinish).Does([this](PPCContext&, uint8_t*) { trace_ += "-"; });
    error_ = Alloc(4);
  }
  int32_t Run(uint32_t fn) {
    rex::Store32(base(), error_, 0x55);
    Call(fn, {error_});
    return int32_t(Word(error_));
  }
  std::string trace_;
  uint32_t error_ = 0;
};

TEST_F(ModulesTest, NestedStartsOnlyCountAndTheBaseReferencesBalance) {
  EXPECT_EQ(Run(addr::kSndBDevicesInit), 0);
  EXPECT_EQ(trace_, "+++") << "each module takes one base reference";
  EXPECT_EQ(Run(addr::kSndBDevicesInit), 0);
  EXPECT_EQ(Run(addr::kSndBDevicesFinish), 0);
  EXPECT_EQ(trace_, "+++") << "the inner finish only counts";
  for (uint32_t count : {addr::kModuleCountA, addr::kModuleCountB, addr::kModuleCountC}) EXPECT_EQ(Word(count), 1u);
  rex::Store32(base(), addr::kModuleScratchError, 9);
  EXPECT_EQ(Run(addr::kSndBDevicesFinish), 0);
  EXPECT_EQ(trace_, "+++---");
  EXPECT_EQ(Word(addr::kModuleScratchError), 0u);
  EXPECT_EQ(Word(addr::kDevicesCount), 0u);
  // A finish that stops nothing still reports 0 and drives the count below 0.
  EXPECT_EQ(Run(addr::kSndBDevicesFinish), 0);
  EXPECT_EQ(trace_, "+++---");
  EXPECT_EQ(Run(addr::kSndBDevicesInit), 0);
  EXPECT_EQ(trace_, "+++---") << "the count only came back to 0";
}

TEST_F(ModulesTest, StopOrderIsCBAAndTheScratchWordClearsAroundTheBase) {
  std::vector<std::string> seen;
  FakeAt(audio_b_base::addr::kSndBBaseFinish).Does([&](PPCContext&, uint8_t* b) {
    seen.push_back(std::to_string(rex::Load32(b, addr::kModuleCountA)) + std::to_string(rex::Load32(b, addr::kModuleCountB)) +
                   std::to_string(rex::Load32(b, addr::kModuleCountC)) + ":" +
                   std::to_string(rex::Load32(b, addr::kModuleScratchError)));
    rex::Store32(b, addr::kModuleScratchError, 7);
  });
  Run(addr::kSndBDevicesInit);
  Run(addr::kSndBDevicesFinish);
  // Each stop writes its 0 output there first; C and B clear the word again before the base stops,
  // A after it (so what the base left there is gone too).
  EXPECT_EQ(seen, (std::vector<std::string>{"110:0", "100:0", "000:0"}));
  EXPECT_EQ(Word(addr::kModuleScratchError), 0u);
}

TEST_F(ModulesTest, AFailingModuleStartStopsTheLaterOnes) {
  auto& start_b = FakeAt(addr::kSndBFileModuleStartB).Does([](PPCContext& c, uint8_t* b) {
    rex::Store32(b, uint32_t(c.r3), uint32_t(-1));
  });
  auto& start_c = FakeAt(addr::kSndBFileModuleStartC);
  EXPECT_EQ(Run(addr::kSndBDevicesInit), -1);
  EXPECT_EQ(start_b.count(), 1u);
  EXPECT_EQ(start_c.count(), 0u);
  EXPECT_EQ(Word(addr::kDevicesCount), 1u) << "nothing is undone";
  EXPECT_EQ(Word(addr::kModuleCountA), 1u);
}

}  // namespace
}  // namespace game::audio_b_files
