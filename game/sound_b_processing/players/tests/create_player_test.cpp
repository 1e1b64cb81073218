// The description a sound instance's parameters give its player.
#include <bit>
#include <vector>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// Checks, word by word, the description that the instance function builds from a hand-made set of
// parameters. The two player creators are replaced by fakes that copy the description and return a
// fixed address, so no real player is made. Each test picks a player kind through Create and then
// looks at the copied words, which the fixture clears before every call.
class CreatePlayerTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    instance_ = Alloc(64);
    manager_ = Alloc(64);
    params_ = Alloc(instance_params::kSize);
    client_ = Alloc(32);
    group_ = Alloc(128);
    rex::Store32(base(), instance_ + 16, manager_);
    rex::Store32(base(), manager_ + 60, 0xC0DE);
    rex::Store32(base(), client_ + 24, 0xC1);
    rex::Store32(base(), group_ + 64, 0xB1);
    rex::Store32(base(), params_ + instance_params::kSourceKind, 5);
    // The upper half is set to 1 and the lower half lies close to the 32-bit limit, so a test can
    // tell that just the low word is used and that adding the offset wraps.
    rex::Store64(base(), params_ + instance_params::kData64, 0x00000001FFFFFF00ull);
    rex::Store32(base(), params_ + instance_params::kDataSize, 0x800);
    rex::Store32(base(), params_ + instance_params::kOffset, 0x200);
    rex::Store8(base(), params_ + instance_params::kChannels, 3);
    rex::StoreF32(base(), params_ + instance_params::kValue28, 0.1f);
    rex::Store32(base(), params_ + instance_params::kPriorityA, 7);
    rex::Store32(base(), params_ + instance_params::kPriorityB, uint32_t(-2));
    rex::Store32(base(), params_ + instance_params::kGroup, group_);
    rex::Store32(base(), params_ + instance_params::kClient, client_);
    // Bits above the low byte are set to show that the whole request word is passed on, not merely
    // the pool number.
    rex::Store32(base(), params_ + instance_params::kPool, 0x101);
    rex::StoreF32(base(), addr::kPlayerRateFactor, 1.5f);
    for (uint32_t creator : {sound_b_engine::addr::kSndBMemoryPlayerCreate, sound_b_engine::addr::kSndBPlayerCreate}) {
      FakeAt(creator).Does([this](PPCContext& c, uint8_t* b) {
        desc_.clear();
        // The description lives in the caller's stack frame, so it has to be copied while the fake
        // creator runs.
        for (uint32_t i = 0; i < player_desc::kFileSize; i += 4) desc_.push_back(rex::Load32(b, uint32_t(c.r3) + i));
        c.r3 = 0x9000;
      });
    }
  }
  uint32_t Create(uint32_t kind) {
    rex::Store32(base(), params_ + instance_params::kPlayerKind, kind);
    // Cleared first, so an empty copy afterwards proves that no creator was called.
    desc_.clear();
    Call(addr::kSndBInstanceCreatePlayer, {instance_, params_});
    return uint32_t(Result());
  }
  uint32_t instance_ = 0, manager_ = 0, params_ = 0, client_ = 0, group_ = 0;
  std::vector<uint32_t> desc_;
};

TEST_F(CreatePlayerTest, DescribesAMemoryPlayerWithAWrappingDataAddress) {
  EXPECT_EQ(Create(0), 0x9000u);
  ASSERT_EQ(desc_.size(), player_desc::kFileSize / 4);
  // The first 5 is the priority sum 7 + (-2), the second the source kind. The 0.1f is compared by
  // its bits, since it is copied and not computed.
  const std::vector<uint32_t> head = {0xC0DE, 0xC1, 3, std::bit_cast<uint32_t>(0.1f), 5, 5, 0x101, 0,
                                      0x100 /* 0xFFFFFF00 + 0x200 */, 0x800};
  EXPECT_EQ(std::vector<uint32_t>(desc_.begin(), desc_.begin() + 10), head);
}

TEST_F(CreatePlayerTest, DescribesAFilePlayerWithItsRateAndPaths) {
  EXPECT_EQ(Create(1), 0x9000u);
  // Grouped as in the code under test, because the result is compared bit for bit.
  const float rate = (0.1f * 3.0f) * 1.5f;
  EXPECT_EQ(desc_[7], 1u);
  EXPECT_EQ(desc_[8], std::bit_cast<uint32_t>(rate));
  EXPECT_EQ(desc_[9], 0xB1u);
  EXPECT_EQ(desc_[10], group_ + 68);
  EXPECT_EQ(desc_[11], 0x200u);
}

TEST_F(CreatePlayerTest, OtherKindsAndMissingClientsAreHandled) {
  EXPECT_EQ(Create(3), 0u);
  // Kind 3 must be turned away before any creator sees a description.
  EXPECT_TRUE(desc_.empty());
  rex::Store32(base(), params_ + instance_params::kClient, 0);
  Create(0);
  EXPECT_EQ(desc_[1], 0u);
}

}  // namespace
}  // namespace game::sound_b_processing
