/*
 * Calls the guest thread functions at their guest addresses and checks what a caller would see. A
 * test fakes the code at an entry address, creates a thread there, steers it by its handle and
 * joins it before reading what its body stored. The body runs beside the test, so the locals the
 * two share are atomics. The last test starts no thread and covers naming one through a raised
 * exception.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "guest/imports.h"
#include "guest/kernel.h"
#include "guest/threads.h"
#include "rex/testing/guest_test.h"

namespace {

using rex::testing::GuestTest;
using namespace guest;

constexpr uint32_t kEntry = 0x82F10000u;

class ThreadsTest : public GuestTest {
 protected:
  // The second argument is the stack size, left at 0 here. The result is the handle, or 0 when
  // creation is refused.
  uint32_t Create(uint32_t parameter, uint32_t flags, uint32_t id_out = 0) {
    Call(kCreateGuestThread, {0, 0, kEntry, parameter, flags, id_out});
    return uint32_t(Result());
  }
  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args) {
    Call(address, args);
    return uint32_t(Result());
  }
  // The call's own result only tells whether a code was written; the code itself comes back
  // through a guest word.
  uint32_t ExitCode(uint32_t handle) {
    const uint32_t out = Alloc(4);
    EXPECT_EQ(Run(kGetGuestThreadExitCode, {handle, out}), 1u);
    return rex::Load32(base(), out);
  }
  // Reads the count from the kernel object, since the guest calls report only the count before
  // their own change. A handle that names no thread gives ~0u, which no test expects.
  uint32_t SuspendCount(uint32_t handle) {
    HandleRef<rex::system::XThread> ref(handle);
    return ref.get() ? ref.get()->suspend_count() : ~0u;
  }
  void Join(uint32_t handle) { EXPECT_EQ(Run(kWaitForObject, {handle, kInfinite}), kWaitObject0); }
};

TEST_F(ThreadsTest, ASuspendedThreadRunsOnceItsCountReturnsToZeroAndSignalsItsHandleAtTheEnd) {
  // The starting values differ from the expected ones, so a body that never ran cannot pass.
  std::atomic<uint32_t> seen_parameter{0}, seen_processor{99};
  std::atomic<int32_t> seen_priority{0};
  FakeAt(kEntry).Does([&](PPCContext& c, uint8_t* b) {
    seen_parameter = uint32_t(c.r3);
    seen_processor = uint32_t(rex::CallGuest(c, b, kCurrentProcessorNumber));
    seen_priority = int32_t(uint32_t(rex::CallGuest(c, b, kGetGuestThreadPriority, {kCurrentThreadHandle})));
    // What the entry leaves in r3 becomes the exit code.
    c.r3 = 77;
  });
  const uint32_t id_out = Alloc(4);
  const uint32_t h = Create(0x1234, kCreateThreadSuspended, id_out);
  ASSERT_NE(h, 0u);
  EXPECT_NE(rex::Load32(base(), id_out), 0u);
  EXPECT_EQ(ExitCode(h), kStillActive);
  // A timeout of 0 polls: the handle is not signalled while the thread is unfinished.
  EXPECT_EQ(Run(kWaitForObject, {h, 0}), kWaitTimeout);

  // Both are set before the first resume, so the body finds them in place.
  EXPECT_EQ(Run(kSetGuestThreadPriority, {h, 2}), 1u);
  EXPECT_EQ(Run(kSetGuestThreadProcessor, {h, 5}), 0u);  // the hardware thread it was on
  // The count is kept: one more suspend needs one more resume.
  EXPECT_EQ(Run(kSuspendGuestThread, {h}), 1u);
  // Creation left the count at 1 and the suspend made it 2. This resume returns 2 and leaves 1, so
  // the thread still waits; the next returns 1, leaves 0 and lets it run.
  EXPECT_EQ(Run(kResumeGuestThread, {h}), 2u);
  EXPECT_EQ(SuspendCount(h), 1u);
  EXPECT_EQ(ExitCode(h), kStillActive);
  EXPECT_EQ(Run(kResumeGuestThread, {h}), 1u);
  Join(h);

  EXPECT_EQ(seen_parameter.load(), 0x1234u);
  EXPECT_EQ(seen_processor.load(), 5u);
  EXPECT_EQ(seen_priority.load(), 2);
  EXPECT_EQ(ExitCode(h), 77u);
  EXPECT_EQ(Run(kResumeGuestThread, {h}), 0u);  // nothing left to resume
  EXPECT_EQ(Run(kCloseObjectHandle, {h}), 1u);
  EXPECT_EQ(Run(kCloseObjectHandle, {h}), 0u);
}

TEST_F(ThreadsTest, PriorityAndProcessorTakeOnlyTheirRanges) {
  FakeAt(kEntry);
  const uint32_t h = Create(0, kCreateThreadSuspended);
  struct Case {
    int32_t priority;
    bool accepted;
  };
  // -15 and 15 are the ends of the range. The refused values come last, so the read below gives 0
  // only if neither changed the priority.
  for (const Case& c : {Case{-15, true}, Case{15, true}, Case{0, true}, Case{-16, false}, Case{16, false}}) {
    EXPECT_EQ(Run(kSetGuestThreadPriority, {h, uint32_t(c.priority)}), c.accepted ? 1u : 0u) << c.priority;
  }
  EXPECT_EQ(int32_t(Run(kGetGuestThreadPriority, {h})), 0);  // the last accepted one
  uint32_t previous = 0;
  // Each call returns the processor it replaces: 0, then 0, then 5. The first result also shows
  // that the new thread began on 0.
  for (int32_t processor : {0, 5, 3}) {
    EXPECT_EQ(Run(kSetGuestThreadProcessor, {h, uint32_t(processor)}), previous) << processor;
    previous = uint32_t(processor);
  }
  for (int32_t processor : {-1, 6}) {
    EXPECT_EQ(Run(kSetGuestThreadProcessor, {h, uint32_t(processor)}), kThreadCallFailed) << processor;
  }
  EXPECT_EQ(Run(kSetGuestThreadProcessor, {h, 4}), 3u);  // the refusals moved nothing
  // The join has no time limit, so the thread must be resumed first or the test would hang.
  Run(kResumeGuestThread, {h});
  Join(h);
  Run(kCloseObjectHandle, {h});
}

TEST_F(ThreadsTest, CallsOnAHandleThatNamesNoThreadFail) {
  const uint32_t event = CreateEventObject(true, false);
  const uint32_t out = Alloc(4);
  // An event, an unknown handle, and the calling thread's pseudo-handle on a thread that is no
  // guest thread.
  for (uint32_t h : {event, 0x12345678u, kCurrentThreadHandle}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(Run(kResumeGuestThread, {h}), kThreadCallFailed);
    EXPECT_EQ(Run(kSuspendGuestThread, {h}), kThreadCallFailed);
    EXPECT_EQ(Run(kSetGuestThreadPriority, {h, 1}), 0u);
    // 0 is a valid priority, so this call reports failure with a value of its own.
    EXPECT_EQ(int32_t(Run(kGetGuestThreadPriority, {h})), kPriorityErrorReturn);
    EXPECT_EQ(Run(kSetGuestThreadProcessor, {h, 1}), kThreadCallFailed);
    EXPECT_EQ(Run(kGetGuestThreadExitCode, {h, out}), 0u);
  }
  EXPECT_EQ(Run(kCurrentProcessorNumber, {}), 0u);
  EXPECT_EQ(Run(kCreateGuestThread, {0, kMaximumThreadStack + 1, kEntry, 0, 0, 0}), 0u);
}

TEST_F(ThreadsTest, EndingAThreadStopsItWithItsCode) {
  std::atomic<bool> after_end{false};
  // Stands one call below the entry, so ending the thread must leave both functions. The flag
  // stays false only if the call never returns here.
  FakeAt(0x82F10010u).Does([&](PPCContext& c, uint8_t* b) {
    rex::CallGuest(c, b, kEndGuestThread, {0xC0FFEEu});
    after_end = true;
  });
  FakeAt(kEntry).Does([](PPCContext& c, uint8_t* b) { rex::CallGuest(c, b, 0x82F10010u); });
  const uint32_t h = Create(0, 0);
  Join(h);
  EXPECT_EQ(ExitCode(h), 0xC0FFEEu);
  EXPECT_FALSE(after_end.load());
  Run(kCloseObjectHandle, {h});
}

TEST_F(ThreadsTest, AThreadThatSuspendsItselfWaitsForAResume) {
  std::atomic<int> stage{0};
  FakeAt(kEntry).Does([&](PPCContext& c, uint8_t* b) {
    stage = 1;
    c.r3 = rex::CallGuest(c, b, kSuspendGuestThread, {kCurrentThreadHandle});
    stage = 2;
  });
  const uint32_t h = Create(0, 0);
  // The thread has raised its own count once it stops; then nothing moves it but a resume.
  while (SuspendCount(h) != 1) std::this_thread::yield();
  // The count rises inside the suspend call, after the first store, so stage is already 1 and
  // cannot reach 2 before the resume.
  EXPECT_EQ(stage.load(), 1);
  EXPECT_EQ(ExitCode(h), kStillActive);
  EXPECT_EQ(Run(kResumeGuestThread, {h}), 1u);
  Join(h);
  EXPECT_EQ(stage.load(), 2);
  EXPECT_EQ(ExitCode(h), 0u);  // the suspend's result: the count before it
  Run(kCloseObjectHandle, {h});
}

}  // namespace

namespace {

TEST_F(ThreadsTest, TheNamingExceptionNamesAThreadAndEveryExceptionContinues) {
  const uint32_t name = Alloc(128), record = Alloc(16);
  // 70 characters are more than a name keeps, so the result is cut to kThreadNameMaxLength.
  LayString(name, std::string(70, 'n'));
  LayWords(record, {kThreadNameRecordType, name, 1234, 0});
  Call(kRaiseGuestException, {kThreadNameException, 0, 4, record});
  EXPECT_EQ(GuestThreadName(1234), std::string(kThreadNameMaxLength, 'n'));
  LayString(name, "second");
  Call(kRaiseGuestException, {0xC0000005u, 0, 4, record});  // another code: nothing named
  // The new text is in place for both refused calls, so a name that still reads as n's shows that
  // neither was taken.
  LayWords(record, {0x2000, name, 1234, 0});
  Call(kRaiseGuestException, {kThreadNameException, 0, 4, record});  // another record type
  EXPECT_EQ(GuestThreadName(1234), std::string(kThreadNameMaxLength, 'n'));
  EXPECT_EQ(GuestThreadName(99), "");
}

}  // namespace
