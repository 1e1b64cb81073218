// Best values at the end of a run, the variant's rate, and the music track query.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/input/addresses.h"
#include "game/online/addresses.h"
#include "game/screens/addresses.h"
#include "game/sound/addresses.h"
#include "game/sound/layer_records.h"
#include "game/top_level/heap_addresses.h"
#include "run_test.h"

namespace game::shell::testing {
namespace {

// Runs the guest routines that keep three best values, pick a variant's rate and tell whether a
// music track is playing, with their neighbours faked. The first fixture backs the stored values
// with three guest words and logs the award, the save and the pending call in one list, so that
// their order can be compared too. A test sets variant, run value or mode, calls the routine and
// compares words and logs. The second fixture fakes the sound stream and the track names and
// watches the heap for strings left behind.
class BestValuesTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    words_ = Alloc(12);
    FakeAt(addr::kOptionsBestValues).Returns(words_);
    // Copies the three words r3 points at into the block the getter hands out, so a store shows up
    // in Words(). The calls are counted as well, because storing equal words would otherwise go
    // unseen.
    FakeAt(addr::kOptionsSetBestValues).Does([this](PPCContext& c, uint8_t* b) {
      for (uint32_t k = 0; k < 3; ++k) rex::Store32(b, words_ + 4 * k, rex::Load32(b, uint32_t(c.r3) + 4 * k));
      ++stores_;
    });
    // The pair is copied during the call, since r3 points at guest memory the caller may reuse
    // once the call returns.
    FakeAt(emu_hooks::addr::kModeSetAuxPair).Does([this](PPCContext& c, uint8_t* b) {
      pairs_.push_back({rex::Load32(b, uint32_t(c.r3)), rex::Load32(b, uint32_t(c.r3) + 4)});
    });
    FakeAt(emu_hooks::addr::kAwardForActiveUser).Does([this](PPCContext& c, uint8_t*) {
      events_.push_back("award " + std::to_string(c.r3));
    });
    FakeAt(input::addr::kInputPlayerPad).Returns(2);
    FakeAt(addr::kOptionsSave).Does([this](PPCContext& c, uint8_t*) {
      events_.push_back("save " + std::to_string(c.r3) + " " + std::to_string(c.r4));
    });
    FakeAt(screens::addr::kSetProfileSavePending).Does([this](PPCContext& c, uint8_t*) {
      events_.push_back("pending " + std::to_string(c.r3));
    });
  }
  std::vector<uint32_t> Words() const {
    return {rex::Load32(base(), words_), rex::Load32(base(), words_ + 4), rex::Load32(base(), words_ + 8)};
  }
  uint32_t words_ = 0, stores_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> pairs_;
  std::vector<std::string> events_;
};

// The run value loses its fraction before it is compared: 4000.7 becomes 4000, equals the stored
// word and causes no store. The pair holds the stored word before the call and the best one after
// it, so 5000 over 4000 gives {4000, 5000}. The award goes by the run value, not by a new best:
// 5500 earns it although 6000 stays stored, while 4999.99 becomes a new best without it. NaN and
// negative values leave the word as it was.
TEST_F(BestValuesTest, RecordsTheBestOfTheRunsVariant) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    uint8_t variant;
    double value;
    std::vector<uint32_t> words_after;
    std::pair<uint32_t, uint32_t> pair;
    bool award;
  };
  // Stored: 4000 for slot 0, 6000 for slot 1, 100 for slot 2; variant bytes 2 -> slot 1, 1 -> slot 2.
  const Case cases[] = {
      {"equal", 0, 4000.7, {4000, 6000, 100}, {4000, 4000}, false},
      {"better", 0, 5000.0, {5000, 6000, 100}, {4000, 5000}, true},
      {"just below the award", 1, 4999.99, {4000, 6000, 4999}, {100, 4999}, false},
      {"worse, still awarded", 2, 5500.0, {4000, 6000, 100}, {6000, 6000}, true},
      {"variant 3 keeps slot 0", 3, 4500.0, {4500, 6000, 100}, {4000, 4500}, false},
      {"NaN", 1, kNaN, {4000, 6000, 100}, {100, 100}, false},
      {"negative", 1, -3.0, {4000, 6000, 100}, {100, 100}, false},
      {"very negative", 0, -1e12, {4000, 6000, 100}, {4000, 4000}, false},
  };
  for (const Case& c : cases) {
    LayWords(words_, {4000, 6000, 100});
    pairs_.clear();
    events_.clear();
    stores_ = 0;
    SetVariant(c.variant);
    run_value_ = c.value;
    Call(addr::kBestValueRecord);
    EXPECT_EQ(Words(), c.words_after) << c.name;
    const std::vector<uint32_t> stored_before{4000, 6000, 100};
    // One store when a word changes and none otherwise, whereas the save and the pending call are
    // expected in each case.
    EXPECT_EQ(stores_, c.words_after != stored_before ? 1u : 0u) << c.name;
    ASSERT_EQ(pairs_.size(), 1u) << c.name;
    EXPECT_EQ(pairs_[0], c.pair) << c.name;
    // Comparing the whole list fixes the order: the award first if it is earned, then the save,
    // then the pending call.
    std::vector<std::string> expected;
    if (c.award) expected.push_back("award 9");
    expected.push_back("save 1 2");
    expected.push_back("pending 0");
    EXPECT_EQ(events_, expected) << c.name;
  }
}

TEST_F(BestValuesTest, ActsOnlyInModeThreeAndClears) {
  mode_ = 1;
  // 9000 is far above the award's limit, so only mode 1 can keep the lists empty.
  run_value_ = 9000;
  Call(addr::kBestValueRecord);
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(pairs_.empty());
  LayWords(words_, {1, 2, 3});
  // mode_ is still 1 here, which shows that the clear does not need mode 3.
  Call(addr::kBestValuesClear, {words_});
  EXPECT_EQ(Words(), (std::vector<uint32_t>{0, 0, 0}));
}

// The byte picks the rate directly: 1 gives 3840 and 2 gives 3200, while 3 and 255 get the 2560 of
// byte 0.
TEST_F(BestValuesTest, RateByTheRawVariantByte) {
  const std::pair<uint8_t, uint32_t> cases[] = {{0, 2560}, {1, 3840}, {2, 3200}, {3, 2560}, {255, 2560}};
  for (auto [variant, rate] : cases) {
    SetVariant(variant);
    Call(addr::kPhaseRateValue);
    EXPECT_EQ(Result(), rate) << int(variant);
  }
}

class MusicTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    FakeAt(sound::addr::kSoundStreamIsActive).Does([this](PPCContext& c, uint8_t*) { c.r3 = active_ ? 1 : 0; });
    // A failed query returns 0 and leaves the name unwritten, so the caller has to look at the
    // result before the string.
    FakeAt(sound::addr::kSoundStreamQueryInfo).Does([this](PPCContext& c, uint8_t* b) {
      if (!query_ok_) {
        c.r3 = 0;
        return;
      }
      guest::GuestString(c, b, uint32_t(c.r3) + sound::stream_info::kName).Assign(playing_);
      c.r3 = 1;
    });
    // Track 16 and the tracks from 18 up are refused without touching the string; 17 still has a
    // name.
    FakeAt(online::addr::kMusicTrackName).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t track = uint32_t(c.r4);
      if (track == 16 || track >= 18) {
        c.r3 = 0;
        return;
      }
      guest::GuestString(c, b, uint32_t(c.r3)).Assign(names_[track]);
      c.r3 = 1;
    });
    // Guest allocations go through this heap, so a string buffer that is not freed stays among its
    // live blocks.
    heap_ = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
  }
  uint64_t Ask(uint32_t track) {
    Call(addr::kMusicIsTrackPlaying, {track});
    return Result();
  }
  bool active_ = true, query_ok_ = true;
  std::string playing_;
  std::map<uint32_t, std::string> names_;
  rex::testing::FakeHeap* heap_ = nullptr;
};

// In the idle and failed-query cases the names do match, so the 0 can only come from the earlier
// checks. Track 16 is listed in names_ with the name being played, yet the faked lookup refuses
// it. "bgm0" against "bgm01", and the long name against itself plus "x", check that the length
// counts and not just the common start.
TEST_F(MusicTest, ComparesStreamZerosNameWithTheTracks) {
  const std::string long_name = "music/stream_title_theme_long.xma";
  names_ = {{1, "bgm01"}, {2, "bgm02"}, {3, long_name}, {4, long_name + "x"}, {16, "bgm16"}};
  struct Case {
    const char* name;
    bool active, query_ok;
    std::string playing;
    uint32_t track;
    uint64_t expected;
  };
  const Case cases[] = {
      {"idle, even with the same name", false, true, "bgm01", 1, 0},
      {"failed query", true, false, "bgm01", 1, 0},
      {"inline names equal", true, true, "bgm01", 1, 1},
      {"inline names differ", true, true, "bgm01", 2, 0},
      {"prefix differs", true, true, "bgm0", 1, 0},
      {"heap names equal", true, true, long_name, 3, 1},
      {"heap names differ in length", true, true, long_name, 4, 0},
      {"track 16 has no name", true, true, "bgm16", 16, 0},
      {"track past the list", true, true, "bgm01", 40, 0},
  };
  for (const Case& c : cases) {
    active_ = c.active;
    query_ok_ = c.query_ok;
    playing_ = c.playing;
    EXPECT_EQ(Ask(c.track), c.expected) << c.name;
    // Checked after the early exits too, where a name already fetched would be easy to leave
    // unfreed.
    EXPECT_TRUE(heap_->live_blocks().empty()) << c.name;
  }
}

}  // namespace
}  // namespace game::shell::testing
