// The kernel's guest entry points: physical memory, mutants, events and waits, handles, clocks,
// the title's end, debug output and critical sections, over the services in kernel.cpp.
#include "guest/kernel.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "files/files_internal.h"
#include "guest/imports.h"
#include "guest/variadic.h"
#include "rex/atomic_word.h"
#include "rex/chrono.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"


namespace guest {

namespace {

// Reads the 64-bit timeout at ptr and leaves it in microseconds in storage. A negative value is
// relative in 100 ns units, so -10,000,000 becomes 1,000,000; a value from zero up is an absolute
// system time, and one already past gives 0. It loads from ptr without a null test, so the caller
// must test it.
int64_t TimeoutFromGuest(uint8_t* base, uint32_t ptr, int64_t* storage) {
  *storage = WaitTimeoutMicroseconds(int64_t(rex::Load64(base, ptr)));
  return *storage;
}

void GuestMmAllocatePhysicalMemoryEx(PPCContext& ctx, uint8_t*) {
  // The registers are not passed in order: r8 goes third, ahead of r6 and r7, and r3 is not read.
  ctx.r3 = AllocatePhysicalMemory(uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r8), uint32_t(ctx.r6),
                                  uint32_t(ctx.r7));
}
void GuestMmFreePhysicalMemory(PPCContext& ctx, uint8_t*) {
  // The address comes from r4, not r3, and the answer is 0 whatever the call did.
  FreePhysicalMemory(uint32_t(ctx.r4));
  ctx.r3 = 0;
}
void GuestMmQueryAddressProtect(PPCContext& ctx, uint8_t*) { ctx.r3 = QueryAddressProtect(uint32_t(ctx.r3)); }

void GuestNtCreateMutant(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  // Only the low byte of r5 counts as the flag, so 0x100 reads as false.
  const uint32_t handle = CreateMutexObject(ctx.r5 & 0xFF);
  if (out) rex::Store32(base, out, handle);
  ctx.r3 = kStatusSuccess;
}
void GuestNtReleaseMutant(PPCContext& ctx, uint8_t* base) {
  HandleRef<Mutant> ref(uint32_t(ctx.r3));
  // This test has to precede the one on get(), which is null both for an unknown handle and for an
  // object of another type; object() tells the two apart.
  if (!ref.object()) {
    ctx.r3 = kStatusInvalidHandle;
    return;
  }
  if (!ref.get()) {
    ctx.r3 = kStatusObjectTypeMismatch;
    return;
  }
  int32_t previous = 0;
  const uint32_t status = ref.get()->ReleaseMutant(&previous);
  // The previous count is written only after a successful release and only if the guest gave an
  // address, so a failed call leaves guest memory untouched.
  if (status == kStatusSuccess && uint32_t(ctx.r4)) rex::Store32(base, uint32_t(ctx.r4), uint32_t(previous));
  ctx.r3 = status;
}
void GuestNtWaitForSingleObjectEx(PPCContext& ctx, uint8_t* base) {
  int64_t timeout_us = 0;
  const uint32_t timeout_ptr = uint32_t(ctx.r6);
  if (timeout_ptr) TimeoutFromGuest(base, timeout_ptr, &timeout_us);
  // A null pointer keeps a missing timeout distinct from a timeout of 0 microseconds.
  ctx.r3 = WaitForHandle(uint32_t(ctx.r3), timeout_ptr ? &timeout_us : nullptr);
}
void GuestNtCreateEvent(PPCContext& ctx, uint8_t* base) {
  // The type is inverted into a flag: type 0, the NT notification event that stays signalled until
  // it is reset, gives true, and any other type gives false.
  const uint32_t handle = CreateEventObject(uint32_t(ctx.r5) == 0, ctx.r6 & 0xFF);
  if (uint32_t(ctx.r3)) rex::Store32(base, uint32_t(ctx.r3), handle);
  ctx.r3 = kStatusSuccess;
}
// Shared body of set, pulse and clear: the operation is a template argument, while handle checks,
// the optional previous state and the status stay the same for all three.
template <void (rex::system::XEvent::*Op)()>
void EventOp(PPCContext& ctx, uint8_t* base, uint32_t previous_out) {
  HandleRef<rex::system::XEvent> ref(uint32_t(ctx.r3));
  if (!ref.get()) {
    ctx.r3 = ref.object() ? kStatusObjectTypeMismatch : kStatusInvalidHandle;
    return;
  }
  // The state must be read before the operation runs; after a Set or Reset it would show the new
  // state instead of the previous one.
  if (previous_out) rex::Store32(base, previous_out, ref.get()->IsSignalled() ? 1u : 0u);
  (ref.get()->*Op)();
  ctx.r3 = kStatusSuccess;
}
void GuestNtSetEvent(PPCContext& ctx, uint8_t* base) { EventOp<&rex::system::XEvent::Set>(ctx, base, uint32_t(ctx.r4)); }
void GuestNtPulseEvent(PPCContext& ctx, uint8_t* base) { EventOp<&rex::system::XEvent::Pulse>(ctx, base, uint32_t(ctx.r4)); }
// Passing 0 means no previous state is written, and r4 is ignored.
void GuestNtClearEvent(PPCContext& ctx, uint8_t* base) { EventOp<&rex::system::XEvent::Reset>(ctx, base, 0); }
void GuestNtClose(PPCContext& ctx, uint8_t*) {
  ctx.r3 = CloseHandle(uint32_t(ctx.r3)) ? kStatusSuccess : kStatusInvalidHandle;
}
void GuestKeQueryPerformanceFrequency(PPCContext& ctx, uint8_t*) { ctx.r3 = PerformanceFrequency(); }
void GuestKeQuerySystemTime(PPCContext& ctx, uint8_t* base) {
  // The time is in 100 ns units since 1601 and goes to guest memory; with a null address nothing
  // happens.
  if (uint32_t(ctx.r3)) rex::Store64(base, uint32_t(ctx.r3), SystemTime());
}
void GuestKeBugCheck(PPCContext& ctx, uint8_t*) { EndTitle(TitleEndKind::kBugCheck, uint32_t(ctx.r3)); }
void GuestXamLoaderTerminateTitle(PPCContext&, uint8_t*) { EndTitle(TitleEndKind::kTerminateTitle, 0); }
void GuestDbgPrint(PPCContext& ctx, uint8_t* base) {
  // The 1 counts the fixed argument, the format string in r3, so the variable arguments start
  // after it.
  VariadicArgs args(ctx, base, 1);
  int written = 0;
  // DebugPrint drops trailing line breaks, so a guest text ending in a newline still logs as one
  // entry.
  DebugPrint(FormatGuest(base, uint32_t(ctx.r3), args, &written));
  ctx.r3 = 0;
}
void GuestRtlInitializeCriticalSection(PPCContext& ctx, uint8_t* base) { InitializeCriticalSection(base, uint32_t(ctx.r3)); }
void GuestRtlEnterCriticalSection(PPCContext& ctx, uint8_t* base) { EnterCriticalSection(base, uint32_t(ctx.r3)); }
void GuestRtlLeaveCriticalSection(PPCContext& ctx, uint8_t* base) { LeaveCriticalSection(base, uint32_t(ctx.r3)); }
void GuestRtlTryEnterCriticalSection(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = TryEnterCriticalSection(base, uint32_t(ctx.r3)) ? 1 : 0;
}

void GuestCreateMutexObject(PPCContext& ctx, uint8_t*) { ctx.r3 = CreateMutexObject(ctx.r4 & 0xFF); }
// Both flags pass through as given, without the inversion GuestNtCreateEvent applies to its type,
// and the handle returns in r3 instead of through a pointer.
void GuestCreateEventObject(PPCContext& ctx, uint8_t*) { ctx.r3 = CreateEventObject(ctx.r4 & 0xFF, ctx.r5 & 0xFF); }
void GuestSetEventObject(PPCContext& ctx, uint8_t*) { ctx.r3 = SetEventObject(uint32_t(ctx.r3)) ? 1 : 0; }
void GuestResetEventObject(PPCContext& ctx, uint8_t*) { ctx.r3 = ResetEventObject(uint32_t(ctx.r3)) ? 1 : 0; }
// Answers 1 or 0, where GuestNtClose turns the same result into a status.
void GuestCloseObjectHandle(PPCContext& ctx, uint8_t*) { ctx.r3 = CloseHandle(uint32_t(ctx.r3)) ? 1 : 0; }
void GuestReadPerformanceCounter(PPCContext& ctx, uint8_t* base) {
  if (!uint32_t(ctx.r3)) {
    ctx.r3 = 0;
    return;
  }
  // Counter and frequency both come from the guest clock, so dividing one by the other gives
  // seconds; the tick count uses the host clock and should not be mixed with them.
  rex::Store64(base, uint32_t(ctx.r3), PerformanceCounter());
  ctx.r3 = 1;
}
void GuestReadPerformanceFrequency(PPCContext& ctx, uint8_t* base) {
  if (!uint32_t(ctx.r3)) {
    ctx.r3 = 0;
    return;
  }
  rex::Store64(base, uint32_t(ctx.r3), PerformanceFrequency());
  ctx.r3 = 1;
}
// The millisecond count is cut to 32 bits, so it wraps to 0 after about 49.7 days.
void GuestReadTickCount(PPCContext& ctx, uint8_t*) { ctx.r3 = TickCountMs(); }
void GuestSleepMs(PPCContext& ctx, uint8_t*) {
  rex::system::XThread::HonourSuspension();  // and at its sleeps
  // Widening before the multiplication matters: 5,000,000 ms is 5,000,000,000 microseconds, which
  // would overflow 32 bits.
  rex::thread::Sleep(uint64_t(uint32_t(ctx.r3)) * 1000);
}

}  // namespace

// This function and the two after it stand outside the unnamed namespace, so other source files
// can link to them.
void GuestReleaseMutexObject(PPCContext& ctx, uint8_t*) { ctx.r3 = ReleaseMutexObject(uint32_t(ctx.r3)) ? 1 : 0; }
void GuestWaitForObject(PPCContext& ctx, uint8_t*) {
  rex::system::XThread::HonourSuspension();  // a thread another one suspended stops at its waits
  // The timeout is the 32-bit value in r4 itself, not a pointer to a 64-bit one as in
  // GuestNtWaitForSingleObjectEx.
  ctx.r3 = WaitForObject(uint32_t(ctx.r3), uint32_t(ctx.r4));
}
void GuestCurrentGuestThreadId(PPCContext& ctx, uint8_t*) { ctx.r3 = CurrentGuestThreadId(); }

}  // namespace guest

using namespace guest;
// Each entry ties a guest routine's constant to its handler here. They sit at global scope after
// the using directive, which is what lets them name handlers from the unnamed namespace; a new
// handler needs its own entry.
REX_GUEST_STANDIN(kMmAllocatePhysicalMemoryEx, GuestMmAllocatePhysicalMemoryEx)
REX_GUEST_STANDIN(kMmFreePhysicalMemory, GuestMmFreePhysicalMemory)
REX_GUEST_STANDIN(kMmQueryAddressProtect, GuestMmQueryAddressProtect)
REX_GUEST_STANDIN(kNtCreateMutant, GuestNtCreateMutant)
REX_GUEST_STANDIN(kNtReleaseMutant, GuestNtReleaseMutant)
REX_GUEST_STANDIN(kNtWaitForSingleObjectEx, GuestNtWaitForSingleObjectEx)
REX_GUEST_STANDIN(kNtCreateEvent, GuestNtCreateEvent)
REX_GUEST_STANDIN(kNtSetEvent, GuestNtSetEvent)
REX_GUEST_STANDIN(kNtPulseEvent, GuestNtPulseEvent)
REX_GUEST_STANDIN(kNtClearEvent, GuestNtClearEvent)
REX_GUEST_STANDIN(kNtClose, GuestNtClose)
REX_GUEST_STANDIN(kKeQueryPerformanceFrequency, GuestKeQueryPerformanceFrequency)
REX_GUEST_STANDIN(kKeQuerySystemTime, GuestKeQuerySystemTime)
REX_GUEST_STANDIN(kKeBugCheck, GuestKeBugCheck)
REX_GUEST_STANDIN(kXamLoaderTerminateTitle, GuestXamLoaderTerminateTitle)
REX_GUEST_STANDIN(kDbgPrint, GuestDbgPrint)
REX_GUEST_STANDIN(kRtlInitializeCriticalSection, GuestRtlInitializeCriticalSection)
REX_GUEST_STANDIN(kRtlEnterCriticalSection, GuestRtlEnterCriticalSection)
REX_GUEST_STANDIN(kRtlLeaveCriticalSection, GuestRtlLeaveCriticalSection)
REX_GUEST_STANDIN(kRtlTryEnterCriticalSection, GuestRtlTryEnterCriticalSection)
REX_GUEST_STANDIN(kCreateMutexObject, GuestCreateMutexObject)
REX_GUEST_STANDIN(kReleaseMutexObject, GuestReleaseMutexObject)
REX_GUEST_STANDIN(kWaitForObject, GuestWaitForObject)
REX_GUEST_STANDIN(kCreateEventObject, GuestCreateEventObject)
REX_GUEST_STANDIN(kSetEventObject, GuestSetEventObject)
REX_GUEST_STANDIN(kResetEventObject, GuestResetEventObject)
REX_GUEST_STANDIN(kCloseObjectHandle, GuestCloseObjectHandle)
REX_GUEST_STANDIN(kReadPerformanceCounter, GuestReadPerformanceCounter)
REX_GUEST_STANDIN(kReadPerformanceFrequency, GuestReadPerformanceFrequency)
REX_GUEST_STANDIN(kCurrentGuestThreadId, GuestCurrentGuestThreadId)
REX_GUEST_STANDIN(kReadTickCount, GuestReadTickCount)
REX_GUEST_STANDIN(kSleepMs, GuestSleepMs)
