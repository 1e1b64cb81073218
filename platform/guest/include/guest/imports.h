#pragma once
// Guest addresses of the console's library entry points that the game image reaches through import
// thunks or library code whose own addresses are not fixed anywhere. They are entered in the guest
// function table in a window outside the image (0x8F000000 onwards), so they can never collide with
// a translated function, and game code calls them through the dispatcher like any other guest
// function (tests replace them with fakes). Arguments in r3..r10, results in r3 (f1 for doubles).

#include <cstdint>

namespace guest {

constexpr uint32_t kImportWindow = 0x8F000000u;

// Kernel.
constexpr uint32_t kMmAllocatePhysicalMemoryEx = 0x8F000000u;  // flags, size, protect, min, max, align -> address or 0
constexpr uint32_t kMmFreePhysicalMemory = 0x8F000004u;        // type, address
constexpr uint32_t kMmQueryAddressProtect = 0x8F000008u;       // address -> protection word
constexpr uint32_t kNtCreateMutant = 0x8F00000Cu;              // handle out, attributes, initial owner -> status
constexpr uint32_t kNtReleaseMutant = 0x8F000010u;             // handle, previous count out (or 0) -> status
constexpr uint32_t kNtWaitForSingleObjectEx = 0x8F000014u;     // handle, mode, alertable, timeout ptr (or 0) -> status
constexpr uint32_t kNtCreateEvent = 0x8F000018u;               // handle out, attributes, type (0 manual, 1 auto), initial -> status
constexpr uint32_t kNtSetEvent = 0x8F00001Cu;                  // handle, previous state out (or 0) -> status
constexpr uint32_t kNtClearEvent = 0x8F000020u;                // handle -> status
constexpr uint32_t kNtClose = 0x8F000024u;                     // handle -> status
constexpr uint32_t kKeQueryPerformanceFrequency = 0x8F000028u; // -> ticks per second
constexpr uint32_t kKeQuerySystemTime = 0x8F00002Cu;           // out: 64-bit time in 100 ns since 1601
constexpr uint32_t kKeBugCheck = 0x8F000030u;                  // code; ends the title
constexpr uint32_t kXamLoaderTerminateTitle = 0x8F000034u;     // ends the title
constexpr uint32_t kDbgPrint = 0x8F000038u;                    // format, variadic arguments
constexpr uint32_t kRtlInitializeCriticalSection = 0x8F00003Cu;  // critical section (28 bytes)
constexpr uint32_t kRtlEnterCriticalSection = 0x8F000040u;       // critical section
constexpr uint32_t kRtlLeaveCriticalSection = 0x8F000044u;       // critical section
constexpr uint32_t kRtlTryEnterCriticalSection = 0x8F000048u;    // critical section -> 1 entered, 0 not
constexpr uint32_t kNtPulseEvent = 0x8F00004Cu;                  // handle, previous state out (or 0) -> status

// Win32-style wrappers of the platform library.
constexpr uint32_t kCreateMutexObject = 0x8F001000u;        // attributes, initial owner, name -> handle or 0
constexpr uint32_t kReleaseMutexObject = 0x8F001004u;       // handle -> 1 released, 0 failed
constexpr uint32_t kWaitForObject = 0x8F001008u;            // handle, milliseconds (0xFFFFFFFF forever) -> 0/128/258/0xFFFFFFFF
constexpr uint32_t kCreateEventObject = 0x8F00100Cu;        // attributes, manual reset, initial state, name -> handle or 0
constexpr uint32_t kSetEventObject = 0x8F001010u;           // handle -> 1/0
constexpr uint32_t kResetEventObject = 0x8F001014u;         // handle -> 1/0
constexpr uint32_t kCloseObjectHandle = 0x8F001018u;        // handle -> 1/0
constexpr uint32_t kReadPerformanceCounter = 0x8F00101Cu;   // out u64 -> 1/0
constexpr uint32_t kReadPerformanceFrequency = 0x8F001020u; // out u64 -> 1/0
constexpr uint32_t kCurrentGuestThreadId = 0x8F001024u;     // -> nonzero thread id
constexpr uint32_t kReadTickCount = 0x8F001028u;            // -> milliseconds, 32-bit wrapping
constexpr uint32_t kSleepMs = 0x8F00102Cu;                  // milliseconds
constexpr uint32_t kMemcpyCacheable = 0x8F001030u;          // dst, src, n -> dst: the copy for cached memory

// C run time.
constexpr uint32_t kMemcpy = 0x8F002000u;       // dst, src, n -> dst
constexpr uint32_t kMemmove = 0x8F002004u;      // dst, src, n -> dst
constexpr uint32_t kMemset = 0x8F002008u;       // dst, byte, n -> dst
constexpr uint32_t kMemcmp = 0x8F00200Cu;       // a, b, n -> <0/0/>0
constexpr uint32_t kMemchr = 0x8F002010u;       // p, byte, n -> address or 0
constexpr uint32_t kStrlen = 0x8F002014u;       // s -> length
constexpr uint32_t kStrnlen = 0x8F002018u;      // s, limit -> length
constexpr uint32_t kStrcmp = 0x8F00201Cu;       // a, b -> <0/0/>0
constexpr uint32_t kStrncmp = 0x8F002020u;      // a, b, n -> <0/0/>0
constexpr uint32_t kStrcpy = 0x8F002024u;       // dst, src -> dst
constexpr uint32_t kStrncpy = 0x8F002028u;      // dst, src, n -> dst
constexpr uint32_t kStrcpyBounded = 0x8F00202Cu;  // dst, dst size, src -> 0 or 34 (cut)
constexpr uint32_t kStrstr = 0x8F002030u;       // haystack, needle -> address or 0
constexpr uint32_t kStrtol = 0x8F002034u;       // text, end out (or 0), base -> value
constexpr uint32_t kModf = 0x8F002038u;         // f1 (and its r3 slot), r4 = integer part out (f64) -> f1 fraction
constexpr uint32_t kFloor = 0x8F00203Cu;        // f1 -> f1
constexpr uint32_t kCeil = 0x8F002040u;         // f1 -> f1
constexpr uint32_t kSin = 0x8F002044u;          // f1 -> f1
constexpr uint32_t kCos = 0x8F002048u;          // f1 -> f1
constexpr uint32_t kPow = 0x8F00204Cu;          // f1, f2 -> f1
constexpr uint32_t kLog10 = 0x8F002050u;        // f1 -> f1
constexpr uint32_t kNextafter = 0x8F002054u;    // f1, f2 -> f1
constexpr uint32_t kTime = 0x8F002058u;         // out i64 (or 0) -> r3 seconds since 1970
constexpr uint32_t kGmtimeS = 0x8F00205Cu;      // tm out (36 bytes), time ptr (i64) -> 0 or errno value
constexpr uint32_t kErrnoAddress = 0x8F002060u; // -> address of the calling thread's errno word
constexpr uint32_t kFprintf = 0x8F002064u;      // stream, format, variadic -> characters written or -1
constexpr uint32_t kExit = 0x8F002068u;         // code; runs the exit sequence, ends with KeBugCheck
constexpr uint32_t kStreamStdout = 0x8F00206Cu; // -> the standard output stream designator
constexpr uint32_t kStreamStderr = 0x8F002070u; // -> the standard error stream designator
constexpr uint32_t kIsNan = 0x8F002074u;        // f1 -> 1/0
constexpr uint32_t kIsFinite = 0x8F002078u;     // f1 -> 1/0
constexpr uint32_t kMalloc = 0x8F00207Cu;       // size -> block or 0 (run-time heap)
constexpr uint32_t kFree = 0x8F002080u;         // block (0 allowed)

// C++ standard library: streams.
constexpr uint32_t kOStreamPut = 0x8F004000u;  // stream, character -> stream: the stream's ordinary put

// Compiler run time: exceptions and run-time type information.
constexpr uint32_t kCxxThrowException = 0x8F003000u;  // exception object, throw information
constexpr uint32_t kDynamicCast = 0x8F003004u;        // object, vftable offset, source desc, target desc, is reference
constexpr uint32_t kExceptionDestructor = 0x8F003008u;  // object, flags -> object (vtable slot 0)
constexpr uint32_t kExceptionWhat = 0x8F00300Cu;        // object -> message address (vtable slot 1)

}  // namespace guest
