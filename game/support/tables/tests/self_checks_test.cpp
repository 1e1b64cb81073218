// The start-up self-checks: every comparison they make holds, they answer their object, they keep
// nothing, and the reference strings they make once are released by the exit thunks they register.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guest/allocation.h"
#include "guest/startup.h"
#include "tables_fixture.h"

namespace {

// Runs the start-up self-checks with string equality replaced by a recording fake, and follows the
// two Expand strings from their first use to their release. Heap block counts taken before and
// after show whether a check kept memory.
class SelfChecksTest : public game::support::tables::fixtures::TablesTest {};

TEST_F(SelfChecksTest, EveryComparisonHoldsAndNothingIsKept) {
  std::vector<std::pair<std::string, std::string>> compared;
  // The fake has to give a true answer as well as record, since the checks go on with r3. Both
  // operands are read before r3 is overwritten.
  FakeAt(game::sup::kStringEquals).Does([&](PPCContext& c, uint8_t* b) {
    compared.emplace_back(guest::GuestString(c, b, uint32_t(c.r3)).Get(), guest::GuestString(c, b, uint32_t(c.r4)).Get());
    c.r3 = compared.back().first == compared.back().second;
  });
  // The Expand strings outlive the checks; everything else is given back.
  Call(game::sup::kStaticStringsInstance);
  // Counted after the strings exist, so their blocks belong to the baseline.
  const uint32_t live = guest::DefaultHeapLiveBlocks();
  const std::pair<uint32_t, uint32_t> checks[] = {{game::sup::kStaticSetup9FE7, game::sup::kSelfCheckObject9FE7},
                                                  {game::sup::kStaticSetup9FE8, game::sup::kSelfCheckObject9FE8},
                                                  {game::sup::kStaticSetupC130, game::sup::kSelfCheckObjectC130}};
  for (auto [check, object] : checks) {
    compared.clear();
    const uint64_t r1 = ctx.r1;
    Call(check, {object});
    EXPECT_EQ(Result(), object);
    EXPECT_EQ(ctx.r1, r1);
    // Without a minimum, the loop below would pass on an empty list.
    EXPECT_GE(compared.size(), 2u);
    for (const auto& [got, want] : compared) EXPECT_EQ(got, want) << std::hex << check;
  }
  EXPECT_EQ(guest::DefaultHeapLiveBlocks(), live);
}

TEST_F(SelfChecksTest, TheReferenceStringsAreMadeOnceAndReleasedAtExit) {
  // With registration faked, the thunks are only recorded; the test calls them itself further
  // down.
  auto& at_exit = FakeAt(guest::kRegisterAtExit);
  Call(game::sup::kStaticStringsInstance);
  EXPECT_EQ(Result(), game::sup::kExpandOpener);
  Call(game::sup::kStaticStringsInstance);
  ASSERT_EQ(at_exit.count(), 2u) << "registered on the first use only";
  EXPECT_EQ(at_exit.calls()[0].r3, game::sup::kStaticStringC0F8Release);
  EXPECT_EQ(at_exit.calls()[1].r3, game::sup::kStaticStringC114Release);
  EXPECT_EQ(Get(game::sup::kExpandOpener), "${");
  EXPECT_EQ(Get(game::sup::kExpandCloser), "}");
  Call(game::sup::kStaticStringC0F8Release);
  Call(game::sup::kStaticStringC114Release);
  EXPECT_EQ(Get(game::sup::kExpandOpener), "");
  EXPECT_EQ(Get(game::sup::kExpandCloser), "");
}

}  // namespace
