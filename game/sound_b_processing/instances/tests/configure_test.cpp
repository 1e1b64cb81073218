// Parameter application onto a player whose forwarders record what reaches the voice.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "instances_fixture.h"

namespace game::sound_b_processing {
namespace {

// Runs the instance's configure and pending-update routines on one instance, e_, with one
// parameter block, x_, while fakes stand in for the player's setters. SetUp lays the pan and
// speaker constants in guest memory and then has the speaker layouts initialised. Each fake turns
// its arguments into a line of calls_, an entry of sends_ or a cell of matrix_, so the tests
// compare what was sent and in which order. Configure() empties calls_ and matrix_ before each
// run, while sends_ is overwritten slot by slot.
class ConfigureTest : public InstancesTest {
 protected:
  void SetUp() override {
    fake_configure_ = false;
    InstancesTest::SetUp();
    const float kPi = std::numbers::pi_v<float>;
    LaySingle(addr::kPanHalf, kPi);
    LaySingle(addr::kPanTurn, 2 * kPi);
    LayDouble(addr::kPanTurnDouble, 2 * std::numbers::pi);
    LaySingle(addr::kPanLow, -kPi);
    LaySingle(addr::kPanMid, 0.5f);
    LaySingle(addr::kPanQ, 1.0f);
    LaySingle(addr::kPanQNeg, -1.0f);
    LaySingle(addr::kPanPhase, kPi / 4);
    LaySingle(addr::kSpeakerAngle1, -2.0f);
    LaySingle(addr::kSpeakerAngle2, -0.5f);
    LaySingle(addr::kSpeakerAngle3, 0.5f);
    LaySingle(addr::kSpeakerAngle4, 2.0f);
    Call(addr::kSndBSpeakerLayoutsInit);
    // Builds a fake that writes its name, then the first words of r4 and r5 as unsigned numbers,
    // then the first singles from f1 on. With one of each, r4 = 0 and f1 = 1.5, the name 16C gives
    // "16C 0 1.500000". At most 2 words and 6 singles may be asked for, the sizes of the two
    // arrays.
    auto rec = [this](const char* name, int words, int singles) {
      return [this, name, words, singles](PPCContext& c, uint8_t*) {
        std::string line = name;
        const uint64_t r[] = {c.r4, c.r5};
        const double f[] = {c.f1, c.f2, c.f3, c.f4, c.f5, c.f6};
        for (int i = 0; i < words; ++i) line += " " + std::to_string(uint32_t(r[i]));
        for (int i = 0; i < singles; ++i) line += " " + std::to_string(float(f[i]));
        calls_.push_back(line);
      };
    };
    FakeAt(addr::kSndBPlayerSetParam08).Does(rec("08", 0, 1));
    FakeAt(addr::kSndBPlayerSetParam0C).Does(rec("0C", 0, 1));
    FakeAt(addr::kSndBPlayerSetParam10).Does(rec("10", 0, 1));
    FakeAt(addr::kSndBPlayerSetLevels6).Does(rec("levels", 0, 6));
    FakeAt(addr::kSndBPlayerSetWord19C).Does(rec("19C", 1, 0));
    FakeAt(addr::kSndBPlayerSetArray4C).Does([this](PPCContext& c, uint8_t*) { sends_[uint32_t(c.r4)] = float(c.f1); });
    FakeAt(addr::kSndBPlayerSetMatrix).Does([this](PPCContext& c, uint8_t*) {
      matrix_.push_back({uint32_t(c.r4), uint32_t(c.r5), float(c.f1)});
    });
    FakeAt(addr::kSndBPlayerSetArray16C).Does(rec("16C", 1, 1));
    FakeAt(addr::kSndBPlayerSetParam30).Does(rec("30", 0, 2));
    FakeAt(addr::kSndBPlayerSetSingleLoop).Does(rec("loop", 1, 0));
    FakeAt(addr::kSndBPlayerSetHeldFlag).Does(rec("held", 1, 0));
    FakeAt(addr::kSndBPlayerSetPriority).Does(rec("priority", 1, 0));
    FakeAt(addr::kSndBPlayerMarkChanged).Does(rec("mark", 0, 0));
    unit_ = NewUnit(1, 2, 3);
    e_ = Alloc(instance::kSize);
    Set(e_, addr::kSndBInstanceClass);
    Set(e_ + instance::kManager, manager_);
    player_ = NewPlayer();
    Set(e_ + instance::kPlayer, player_);
    // A factor other than 1 makes the scaling visible in what the player receives.
    rex::StoreF32(base(), e_ + instance::kGainB, 0.5f);
    x_ = NewParams(unit_);
  }
  void F(uint32_t off, float v) { rex::StoreF32(base(), x_ + off, v); }
  void Configure() {
    calls_.clear();
    matrix_.clear();
    Call(addr::kSndBInstanceConfigure, {e_, x_});
  }
  struct Cell {
    uint32_t r, c;
    float v;
  };
  uint32_t unit_ = 0, e_ = 0, player_ = 0, x_ = 0;
  std::vector<std::string> calls_;
  std::map<uint32_t, float> sends_;
  std::vector<Cell> matrix_;
};

TEST_F(ConfigureTest, ValuesReachThePlayerInOrder) {
  // This value is kept unscaled in kGainA, while the player gets it times kGainB: 0.8 * 0.5 = 0.4.
  F(32, 0.8f);
  F(40, 2.0f);
  F(48, 3.0f);
  for (uint32_t i = 0; i < 6; ++i) F(56 + 4 * i, float(i + 1));
  F(116, 0.25f);
  F(124, 0.75f);
  // The words at 152 and 168 are added as signed numbers: 10 + (-3) gives the "priority 7"
  // expected below.
  Set(x_ + 152, 10);
  Set(x_ + 168, uint32_t(-3));
  Set(x_ + 904, 0x42);
  F(764, 1.5f);
  F(768, 2.5f);
  rex::Store8(base(), x_ + 868, 1);
  rex::Store8(base(), x_ + 871, 1);
  // The matrix is stored by rows of eight, so cell (r, c) lies at 244 + 4 * (8r + c). Entry 10
  // must arrive as row 1, column 2.
  for (uint32_t i = 0; i < 64; ++i) F(244 + 4 * i, float(i));
  Set(e_ + instance::kState, 2);
  Configure();
  EXPECT_EQ(rex::LoadF32(base(), e_ + instance::kGainA), 0.8f);
  // The whole list is compared, so an extra, missing or displaced call fails. Sends and matrix
  // cells do not appear here, as their fakes record elsewhere.
  const std::vector<std::string> want = {
      "held 1", "08 " + std::to_string(0.4f), "0C 2.000000", "10 3.000000",
      "levels 1.000000 2.000000 3.000000 4.000000 5.000000 6.000000", "19C 66", "16C 0 1.500000", "16C 1 2.500000",
      "30 0.250000 0.750000", "priority 7", "mark", "loop 1"};
  EXPECT_EQ(calls_, want);
  // Halving a single only lowers its exponent, so the product equals 0.4f exactly and the text
  // built from 0.4f above is the right one.
  EXPECT_EQ(0.5f * 0.8f, 0.4f);
  ASSERT_EQ(matrix_.size(), 64u);
  for (uint32_t i = 0; i < 64; ++i) {
    EXPECT_EQ(matrix_[i].r, i / 8);
    EXPECT_EQ(matrix_[i].c, i % 8);
    EXPECT_EQ(matrix_[i].v, float(i));
  }
  // No change mark outside states 1 to 4.
  for (uint32_t state : {0u, 5u, 6u, 7u, 8u}) {
    Set(e_ + instance::kState, state);
    Configure();
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "mark"), 0) << state;
  }
  // Without a voice nothing at all, not even the name.
  has_voice_ = 0;
  // Laid straight into the instance. A configure that got as far as the name would replace or
  // empty it, so its survival shows that the routine stopped earlier.
  LayString(e_ + instance::kName, "kept");
  Configure();
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(rex::LoadString(base(), e_ + instance::kName, 128), "kept");
}

TEST_F(ConfigureTest, SendLevelsFromThePanLaw) {
  for (uint32_t k = 0; k < 8; ++k) F(180 + 4 * k, 0.125f * float(k + 1));
  // Pan level 0: the base levels.
  F(872, 0.0f);
  Configure();
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(sends_[k], 0.125f * float(k + 1)) << k;
  // Focus 0, pan level 1: slots 0 to 3 gain one half, 4 to 7 keep their base.
  F(872, 1.0f);
  F(888, 0.0f);
  F(880, 0.3f);
  Configure();
  for (uint32_t k = 0; k < 8; ++k) {
    // Slot 0 goes from 0.125 to 0.625, slot 7 stays at 1.0. The pan share is computed, hence the
    // tolerance, where the base levels above are compared exactly.
    EXPECT_NEAR(sends_[k], 0.125f * float(k + 1) + (k < 4 ? 0.5f : 0.0f), 1e-6f) << k;
  }
}

TEST_F(ConfigureTest, NamesOf127And128Characters) {
  const uint32_t text = Alloc(256);
  Set(x_ + instance_fields::kName, text);
  LayString(text, std::string(127, 'n'));
  Configure();
  // Reading up to 200 characters goes past the 128-byte field, so a missing terminator would show
  // as a longer string.
  EXPECT_EQ(rex::LoadString(base(), e_ + instance::kName, 200), std::string(127, 'n'));
  EXPECT_TRUE(notices().empty());
  LayString(text, std::string(128, 'm'));
  Configure();
  // A name that does not fit with its terminator is dropped whole, not cut, and the notice carries
  // the address of the text.
  EXPECT_EQ(rex::Load8(base(), e_ + instance::kName), 0);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].message, addr::kMsgInstanceNameTooLong);
  EXPECT_EQ(notices()[0].words, std::vector<uint32_t>{text});
  Set(x_ + instance_fields::kName, 0);
  // The old text shows that a null name empties the field instead of leaving it alone.
  LayString(e_ + instance::kName, "old");
  Configure();
  EXPECT_EQ(rex::Load8(base(), e_ + instance::kName), 0);
}

TEST_F(ConfigureTest, PendingRefreshCopiesItsFieldsOnly) {
  const uint32_t q = Alloc(instance_params::kSize);
  for (uint32_t off = 0; off < instance_params::kSize; off += 4) Set(q + off, 0xC0C0C0C0);
  // Each source word carries its own offset, such as 0x11000020 at 32, so a word copied to the
  // wrong place is seen.
  for (uint32_t off = 0; off < instance_params::kSize; off += 4) Set(x_ + off, 0x11000000 + off);
  Set(e_ + instance::kParamsCopy, q);
  Call(addr::kSndBInstanceUpdatePending, {e_, x_});
  auto refreshed = [](uint32_t off) {
    // Spans are half open: {32, 56} covers bytes 32 to 55, and the six levels from 56 on are left
    // as they were.
    const uint32_t spans[][2] = {{32, 56}, {116, 132}, {180, 244}, {244, 756}, {764, 772}, {796, 804}, {872, 896}};
    for (const auto& s : spans) if (off >= s[0] && off < s[1]) return true;
    return false;
  };
  for (uint32_t off = 0; off < instance_params::kSize; ++off) {
    const uint8_t got = rex::Load8(base(), q + off);
    // Spans are tested by the word a byte lies in. Byte 871 is copied alone, so 868 to 870 of the
    // same word must still hold 0xC0.
    uint8_t want = refreshed(off & ~3u) || off == 871 ? rex::Load8(base(), x_ + off) : 0xC0;
    EXPECT_EQ(got, want) << off;
  }
  // While the copy exists, the player hears nothing.
  EXPECT_TRUE(calls_.empty());
  // Without its copy the instance is configured through its player.
  Set(e_ + instance::kParamsCopy, 0);
  // The fill above left a pattern here that is no address of a text, and the configure would
  // follow it.
  Set(x_ + instance_fields::kName, 0);
  Take();
  Call(addr::kSndBInstanceUpdatePending, {e_, x_});
  EXPECT_EQ(Take(), "LU");
  EXPECT_FALSE(calls_.empty());
}

}  // namespace
}  // namespace game::sound_b_processing
