#pragma once
// The platform library's thread calls, Win32-style: guest threads made from a start routine and a
// parameter, created running or suspended, with a counted suspension, a priority, a hardware thread
// (0-5) and an exit code; their handles are signalled when they end, so WaitForObject waits for them
// and CloseObjectHandle closes them. The guest entry points (addresses in guest/imports.h) marshal
// registers onto these host functions.

#include <cstdint>
#include <string>

namespace guest {

// Creation flag: the thread starts suspended (suspend count 1).
constexpr uint32_t kCreateThreadSuspended = 4u;
// The pseudo-handle that names the calling thread.
constexpr uint32_t kCurrentThreadHandle = 0xFFFFFFFEu;
// The exit code a thread reports while it runs.
constexpr uint32_t kStillActive = 259u;
// Failure results: of the suspend and resume calls and of the processor call (-1), and of the
// priority query.
constexpr uint32_t kThreadCallFailed = 0xFFFFFFFFu;
constexpr int32_t kPriorityErrorReturn = 0x7FFFFFFF;
// Priorities the platform knows lie in [-15, 15]; hardware threads are 0-5.
constexpr int32_t kLowestPriority = -15;
constexpr int32_t kHighestPriority = 15;
constexpr uint32_t kHardwareThreads = 6u;
// The stack of a thread created with size 0, and the largest stack a thread may ask for.
constexpr uint32_t kDefaultThreadStack = 64u * 1024;
constexpr uint32_t kMaximumThreadStack = 16u << 20;

// Creates a guest thread running start(parameter); stores its thread id when thread_id_out is not 0
// (guest address). Returns its handle, or 0 when the stack size is too large.
uint32_t CreateGuestThread(uint8_t* base, uint32_t stack_size, uint32_t start, uint32_t parameter, uint32_t flags,
                           uint32_t thread_id_out);
// Both return the suspend count before the call, or kThreadCallFailed for a handle that names no
// thread. A thread resumes when its count returns to 0.
uint32_t ResumeGuestThread(uint32_t handle);
uint32_t SuspendGuestThread(uint32_t handle);
// True when the handle names a thread and the priority lies in [-15, 15].
bool SetGuestThreadPriority(uint32_t handle, int32_t priority);
// The thread's priority, or kPriorityErrorReturn.
int32_t GetGuestThreadPriority(uint32_t handle);
// Moves the thread to hardware thread 0-5; returns the one it was on, or kThreadCallFailed for any
// other number (-1 among them) or a handle that names no thread.
uint32_t SetGuestThreadProcessor(uint32_t handle, int32_t processor);
// The hardware thread of the calling thread (0 for a host thread).
uint32_t CurrentProcessorNumber();
// Ends the calling guest thread with the exit code; never returns.
[[noreturn]] void EndGuestThread(uint32_t exit_code);
// False for a handle that names no thread; otherwise stores kStillActive until the thread has ended,
// then its exit code.
bool GetGuestThreadExitCode(uint32_t handle, uint32_t* exit_code);

// The name a thread was given through the debugger's naming exception (kRaiseGuestException), or ""
// when it has none.
std::string GuestThreadName(uint32_t thread_id);
// The exception code of that naming convention and its record type; names are kept up to this length.
constexpr uint32_t kThreadNameException = 0x406D1388u;
constexpr uint32_t kThreadNameRecordType = 0x1000u;
constexpr uint32_t kThreadNameMaxLength = 63u;

}  // namespace guest
