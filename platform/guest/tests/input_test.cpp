// The input library without devices: force-feedback requests on a scripted back end finish at the
// next call, cancels finish at once, and guest pointers and counts are checked before use.

#include "guest/imports.h"
#include "guest/input.h"
#include "guest/kernel.h"
#include "rex/input.h"
#include "rex/testing/guest_test.h"

namespace guest {
namespace {

namespace rb = input::request_block;

// Stands in for a device: Start answers with whatever outcome the test set last and records the
// request, so a test can check both what the library made of the answer and whether a call got as
// far as the back end.
class ScriptedForce : public rex::input::ForceFeedbackBackend {
 public:
  bool Capabilities(uint32_t, std::array<uint32_t, 4>& words) override {
    // Four different values, so a word stored at the wrong offset would show.
    words = {1, 2, 3, 4};
    return true;
  }
  rex::input::ForceOutcome Start(const rex::input::ForceRequest& request) override {
    requests.push_back(request);
    return outcome;
  }
  rex::input::ForceOutcome outcome{997, 0};
  std::vector<rex::input::ForceRequest> requests;
};

class InputLibraryTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The fixture keeps its own reference, so a test can change the outcome or read the requests
    // after installing the back end.
    rex::input::SetForceFeedbackBackend(backend);
    block = Alloc(rb::kSize);
    event = CreateEventObject(false, false);
    rex::Store32(base(), block + rb::kEvent, event);
  }
  void TearDown() override {
    rex::input::SetForceFeedbackBackend(nullptr);
    GuestTest::TearDown();
  }
  uint32_t Status() { return rex::Load32(base(), block + rb::kStatus); }
  // The zero timeout keeps this from blocking, but a successful wait consumes the auto-reset
  // event, so a second call reads false until the event is set again.
  bool EventSet() { return WaitForObject(event, 0) == kWaitObject0; }

  std::shared_ptr<ScriptedForce> backend = std::make_shared<ScriptedForce>();
  uint32_t block = 0, event = 0;
};

TEST_F(InputLibraryTest, ARequestReadsPendingUntilTheNextCallFinishesIt) {
  // Both passes use the same block and event. The second can expect an unset event only because
  // EventSet consumed the first pass's signal.
  for (uint32_t extended_error : {0u, 1627u}) {
    backend->outcome = {997, extended_error};
    Call(kForceFeedbackReset, {2, block});
    EXPECT_EQ(Result(), 997u);
    EXPECT_EQ(Status(), 997u);
    EXPECT_FALSE(EventSet());
    // This call finishes the request: the scripted extended error, 0 or 1627, becomes the result,
    // replaces 997 in the status and is stored in its own field, and the event is set.
    Call(kOverlappedExtendedError, {block});
    EXPECT_EQ(Result(), extended_error);
    EXPECT_EQ(Status(), extended_error);
    EXPECT_EQ(rex::Load32(base(), block + rb::kExtendedError), extended_error);
    EXPECT_TRUE(EventSet());
  }
  ASSERT_EQ(backend->requests.size(), 2u);
  EXPECT_EQ(backend->requests[0].port, 2u);
}

TEST_F(InputLibraryTest, ARefusedRequestLeavesTheBlockAlone) {
  backend->outcome = {1167, 0};
  // A marker that differs from 997 and 1167, so any write to the status would show.
  rex::Store32(base(), block + rb::kStatus, 0x1234);
  Call(kForceFeedbackSetGain, {0, 12, block});
  EXPECT_EQ(Result(), 1167u);
  EXPECT_EQ(Status(), 0x1234u);
  Call(kOverlappedExtendedError, {block});
  EXPECT_FALSE(EventSet());
}

TEST_F(InputLibraryTest, CancelFinishesAPendingBlockAtOnce) {
  rex::Store32(base(), block + rb::kStatus, 997);  // nothing of the library's behind it
  Call(kCancelAsyncRequest, {block});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(Status(), input::kErrorOperationAborted);
  EXPECT_TRUE(EventSet());
  // The first cancel replaced the pending status, so the same block now has nothing left to
  // cancel.
  Call(kCancelAsyncRequest, {block});
  EXPECT_EQ(Result(), input::kErrorNotFound);
}

TEST_F(InputLibraryTest, RecordsAndCountsAreCheckedBeforeUse) {
  const uint32_t out = Alloc(64);
  const uint32_t unmapped = 0x7FF00000u;
  struct Row {
    const char* name;
    uint32_t function;
    std::vector<uint64_t> args;
    uint64_t result;
  };
  // Port 3 passes the range check and reports no device, while port 4 is a bad argument. The rows
  // run in order and share one output buffer, which is read after the loop.
  const std::vector<Row> rows = {
      {"state: no device", kInputGetState, {0, out}, input::kErrorDeviceNotConnected},
      {"state: port 4", kInputGetState, {4, out}, input::kErrorBadArguments},
      {"state: unmapped record", kInputGetState, {0, unmapped}, input::kErrorBadArguments},
      {"capabilities: no device", kInputGetCapabilities, {1, 1, out}, input::kErrorDeviceNotConnected},
      {"capabilities: null record", kInputGetCapabilities, {1, 1, 0}, input::kErrorBadArguments},
      {"motors: no device", kInputSetState, {3, out}, input::kErrorDeviceNotConnected},
      {"raw state: no wheel", kInputGetRawState, {0, out, out + 4}, 0},
      {"property: no device", kInputDeviceGetInt, {1, 0, 0, out}, 0},
      {"force caps: null", kForceFeedbackGetCaps, {0, 0}, input::kErrorBadArguments},
      {"force caps", kForceFeedbackGetCaps, {0, out}, 0},
      {"reset: port 4", kForceFeedbackReset, {4, block}, input::kErrorBadArguments},
      {"reset: unmapped block", kForceFeedbackReset, {0, unmapped}, input::kErrorBadArguments},
      {"define: too many", kForceFeedbackDefineEffects, {0, out, 65, block}, input::kErrorBadArguments},
      {"define: unmapped table", kForceFeedbackDefineEffects, {0, unmapped, 6, block}, input::kErrorBadArguments},
      {"play: too many", kForceFeedbackPlayEffects, {0, out, 65, 1, block}, input::kErrorBadArguments},
      {"play: unmapped pairs", kForceFeedbackPlayEffects, {0, unmapped, 2, 1, block}, input::kErrorBadArguments},
      {"extended error: unmapped", kOverlappedExtendedError, {unmapped}, input::kErrorBadArguments},
      {"cancel: unmapped", kCancelAsyncRequest, {unmapped}, input::kErrorBadArguments},
  };
  for (const Row& row : rows) {
    unsigned reg = 3;
    // Arguments go into consecutive registers from r3, so {4, out} puts 4 in r3 and out in r4.
    for (uint64_t a : row.args) ctx.gpr(reg++) = a;
    Call(row.function);
    EXPECT_EQ(Result(), row.result) << row.name;
  }
  // Word 3 lies at 3 * 4 = 12 bytes, and the script's value there is 4.
  EXPECT_EQ(rex::Load32(base(), out + 12), 4u);  // the capability words
  // The rejected reset, define and play rows must stop before Start, which would have recorded
  // them.
  EXPECT_TRUE(backend->requests.empty());
}

}  // namespace
}  // namespace guest
