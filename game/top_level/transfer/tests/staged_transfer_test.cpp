/*
 * Checks the staged transfer against real guest memory, with fake functions standing at the three
 * stage addresses. Each case lays a stream, a message and its virtual table, runs the handler
 * once, then compares the result, the stored error word and how often each stage ran.
 */
#include "game/top_level/addresses.h"
#include "game/top_level/transfer_layout.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::top_level {
namespace {

class StagedTransferTest : public rex::testing::GuestTest {};

TEST_F(StagedTransferTest, StagesRunInOrderUntilTheErrorWordIsSet) {
  constexpr uint32_t kStage[3] = {0x82400100u, 0x82400110u, 0x82400120u};
  constexpr uint32_t kOverflow = 0xFFFFFFFFu;
  struct Case {
    const char* what;
    uint32_t initial_error;
    uint32_t results[3];
    // Counted from 0, so 1 means the second stage.
    int overflowing_stage;  // the stage during which the stream's own transfer overflows, or -1
    uint32_t expected;
    size_t calls[3];
  };
  const Case cases[] = {
      {"three stages succeed", 0, {0, 0, 0}, -1, 0, {1, 1, 1}},
      {"stream already failed", 5, {0, 0, 0}, -1, 5, {0, 0, 0}},
      {"first stage fails", 0, {kOverflow, 0, 0}, -1, kOverflow, {1, 0, 0}},
      {"second stage fails", 0, {0, 7, 0}, -1, 7, {1, 1, 0}},
      {"overflow during a stage that returns 0", 0, {0, 0, 0}, 1, kOverflow, {1, 1, 0}},
      {"overflow during a stage that fails", 0, {0, 9, 0}, 1, kOverflow, {1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t stream = Alloc(32), message = Alloc(16), vtable = Alloc(64);
    // The fifth word is the error word; starting it at 5 must keep all three stages from running.
    LayWords(stream, {0x40100000u, 256, 0, 0x01000000u, c.initial_error});
    LayWords(message, {vtable});
    // Slot 0 is skipped: the stages sit in slots 1 to 3, at byte offsets 4, 8 and 12.
    LayWords(vtable + 4, {kStage[0], kStage[1], kStage[2]});
    std::vector<rex::testing::Fake*> stages;
    for (int i = 0; i < 3; ++i) {
      // The index is captured by value because it changes before the handler runs the fakes.
      stages.push_back(&FakeAt(kStage[i]).Does([&, i](PPCContext& ctx, uint8_t* b) {
        // The handler takes (stream, message) but passes each stage (message, stream).
        EXPECT_EQ(ctx.r3, message);
        EXPECT_EQ(ctx.r4, stream);
        // Set before the stage returns, so in the last case the later status 9 must not replace
        // 0xFFFFFFFF.
        if (i == c.overflowing_stage) rex::Store32(b, stream + kNetStreamErrorWord, kOverflow);
        ctx.r3 = c.results[i];
      }));
    }
    Call(addr::kHandlerQueryChain, {stream, message});
    EXPECT_EQ(Result(), c.expected);
    EXPECT_EQ(rex::Load32(base(), stream + kNetStreamErrorWord), c.expected);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(stages[i]->count(), c.calls[i]) << i;
  }
}

}  // namespace
}  // namespace game::top_level
