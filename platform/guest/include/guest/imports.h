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

// Win32-style wrappers: files over the game data folder (guest/files.h). File and find handles
// close with kCloseObjectHandle; closing a file waits for its overlapped reads in flight.
constexpr uint32_t kFileCreate = 0x8F006000u;            // path, access, share, security, disposition, flags, template -> handle or -1
constexpr uint32_t kFileRead = 0x8F006004u;              // handle, buffer, count, count out (or 0), request (or 0) -> 1/0
constexpr uint32_t kOverlappedGetResult = 0x8F006008u;   // handle, request, count out, wait flag -> 1/0
constexpr uint32_t kFileSetPosition = 0x8F00600Cu;       // handle, distance (s64), new position out (u64, or 0), method -> 1/0
constexpr uint32_t kFileGetInfoByHandle = 0x8F006010u;   // handle, record (52 bytes) -> 1/0
constexpr uint32_t kFileFindFirst = 0x8F006014u;         // path, find record (320 bytes) -> handle or -1
constexpr uint32_t kThreadLastError = 0x8F006018u;       // -> the calling thread's last error
constexpr uint32_t kFileCacheSetSize = 0x8F00601Cu;      // bytes -> 1
constexpr uint32_t kPlatformWorkerStart = 0x8F006020u;   // configuration record (36 bytes) -> 1/0
constexpr uint32_t kPlatformWorkerStop = 0x8F006024u;    // finishes the queued reads, ends the I/O thread
// Win32-style wrappers: writing and managing files. Writes, creation and moves stay on the user data
// device ("usr:"); the game data device is read-only to them. Failures answer 0 (all ones where noted)
// and leave the last error.
constexpr uint32_t kFileCreateWriteThrough = 0x8F006028u;  // as kFileCreate; adds the write-through flag
constexpr uint32_t kFileWrite = 0x8F00602Cu;               // handle, buffer, count, count out (or 0), request (or 0) -> 1/0
constexpr uint32_t kFileGetSize = 0x8F006030u;             // handle, high word out (or 0) -> low word, or all ones
constexpr uint32_t kFileSetPointer = 0x8F006034u;          // handle, low distance, high in/out (or 0), method -> new low, or all ones
constexpr uint32_t kFileSetEnd = 0x8F006038u;              // handle -> 1/0: the end of file at the file pointer
constexpr uint32_t kFileFlush = 0x8F00603Cu;               // handle -> 1/0
constexpr uint32_t kFileSetTimes = 0x8F006040u;            // handle, creation, access, last write (each u64 ptr or 0) -> 1/0
constexpr uint32_t kFileGetAttributes = 0x8F006044u;       // path -> attributes, or all ones
constexpr uint32_t kFileMove = 0x8F006048u;                // source path, destination path -> 1/0
constexpr uint32_t kFlushCacheStorage = 0x8F00604Cu;       // -> 1 (nothing to flush here)
// The process heap: a fixed handle; blocks of the default heap, 16-byte aligned.
constexpr uint32_t kProcessHeapGet = 0x8F006050u;          // -> heap handle
constexpr uint32_t kProcessHeapAllocate = 0x8F006054u;     // heap, flags (8 zero-fills), size -> block or 0
constexpr uint32_t kProcessHeapFree = 0x8F006058u;         // heap, flags, block -> 1/0
// Win32-style wrappers: removing files and making directories, on the user data device only.
constexpr uint32_t kFileDelete = 0x8F00605Cu;              // path -> 1/0 (a directory is refused)
constexpr uint32_t kDirectoryCreate = 0x8F006060u;         // path, security (0) -> 1/0 (its parent must exist)

// Win32-style wrappers: guest threads (guest/threads.h). Handles close with kCloseObjectHandle and
// are waited for with kWaitForObject; -2 names the calling thread.
constexpr uint32_t kCreateGuestThread = 0x8F001100u;        // attributes, stack size, start, parameter, flags (4 suspended), id out -> handle or 0
constexpr uint32_t kResumeGuestThread = 0x8F001104u;        // handle -> previous suspend count or 0xFFFFFFFF
constexpr uint32_t kSuspendGuestThread = 0x8F001108u;       // handle -> previous suspend count or 0xFFFFFFFF
constexpr uint32_t kSetGuestThreadPriority = 0x8F00110Cu;   // handle, priority (-15..15) -> 1/0
constexpr uint32_t kGetGuestThreadPriority = 0x8F001110u;   // handle -> priority or 0x7FFFFFFF
constexpr uint32_t kSetGuestThreadProcessor = 0x8F001114u;  // handle, hardware thread 0-5 -> previous or 0xFFFFFFFF
constexpr uint32_t kCurrentProcessorNumber = 0x8F001118u;   // -> the calling thread's hardware thread
constexpr uint32_t kEndGuestThread = 0x8F00111Cu;           // exit code; ends the calling thread
constexpr uint32_t kGetGuestThreadExitCode = 0x8F001120u;   // handle, code out -> 1/0 (code 259 while running)
// The debugger's exception call: code, flags, argument count, arguments. The thread-naming exception
// (0x406D1388, record {0x1000, name, thread id, flags}) names the thread; every call continues.
constexpr uint32_t kRaiseGuestException = 0x8F001180u;

// The kernel's audio render clients, served by the application's audio system: a client's callback
// (record of two words: guest function, argument) runs once for every frame the output can take and
// submits one frame of 256 samples x 6 channels, big-endian floats, channel after channel.
constexpr uint32_t kXAudioRegisterRenderDriverClient = 0x8F000100u;    // callback record, driver out -> status
constexpr uint32_t kXAudioUnregisterRenderDriverClient = 0x8F000104u;  // driver -> status
constexpr uint32_t kXAudioSubmitRenderDriverFrame = 0x8F000108u;       // driver, frame -> status

// The platform audio engine (guest/audio_engine.h): its creation, the render callback its output
// voice registers, the operations its tables name, and those tables in the platform's data.
constexpr uint32_t kAudioEngineCreate = 0x8F005000u;        // engine out, flags, processor word -> status
constexpr uint32_t kAudioEngineRenderFrame = 0x8F005004u;   // engine: mixes and submits one frame
constexpr uint32_t kAudioEngineUnsupported = 0x8F005008u;   // the slots this platform does not provide
constexpr uint32_t kAudioEngineRelease = 0x8F00500Cu;
constexpr uint32_t kAudioEngineCreateSourceVoice = 0x8F005010u;
constexpr uint32_t kAudioEngineCreateMasteringVoice = 0x8F005014u;
constexpr uint32_t kAudioEngineCommitChanges = 0x8F005018u;
constexpr uint32_t kAudioVoiceGetDetails = 0x8F00501Cu;
constexpr uint32_t kAudioVoiceSetVolume = 0x8F005020u;
constexpr uint32_t kAudioVoiceSetOutputMatrix = 0x8F005024u;
constexpr uint32_t kAudioVoiceDestroy = 0x8F005028u;
constexpr uint32_t kAudioVoiceStart = 0x8F00502Cu;
constexpr uint32_t kAudioVoiceStop = 0x8F005030u;
constexpr uint32_t kAudioVoiceSubmitBuffer = 0x8F005034u;
constexpr uint32_t kAudioVoiceFlushBuffers = 0x8F005038u;
constexpr uint32_t kAudioVoiceGetState = 0x8F00503Cu;
constexpr uint32_t kAudioVoiceSetFrequencyRatio = 0x8F005040u;
// Data: the block of the platform's data window that holds the engine's three operation tables
// (no image address fixes them).
constexpr uint32_t kAudioEngineData = 0x7C0A0000u;
constexpr uint32_t kAudioEngineVtable = kAudioEngineData + 0x000u;       // 16 slots
constexpr uint32_t kAudioOutputVoiceVtable = kAudioEngineData + 0x040u;  // 19 slots
constexpr uint32_t kAudioInputVoiceVtable = kAudioEngineData + 0x100u;   // 29 slots

// The voice chat engine's operations (guest/voice_engine.h; no image address fixes them), and its
// operation table in the platform's data.
constexpr uint32_t kVoiceEngineUnsupported = 0x8F007000u;  // the slots this engine does not provide
constexpr uint32_t kVoiceEngineRelease = 0x8F007004u;
constexpr uint32_t kVoiceEngineLocalModes = 0x8F007008u;
constexpr uint32_t kVoiceEngineRemoteModes = 0x8F00700Cu;
constexpr uint32_t kVoiceEngineRegisterLocal = 0x8F007010u;
constexpr uint32_t kVoiceEngineUnregisterLocal = 0x8F007014u;
constexpr uint32_t kVoiceEngineRegisterRemote = 0x8F007018u;
constexpr uint32_t kVoiceEngineUnregisterRemote = 0x8F00701Cu;
constexpr uint32_t kVoiceEngineListRemote = 0x8F007020u;
constexpr uint32_t kVoiceEngineCapturedMask = 0x8F007024u;
constexpr uint32_t kVoiceEngineReadCaptured = 0x8F007028u;
constexpr uint32_t kVoiceEngineHeardBy = 0x8F00702Cu;
constexpr uint32_t kVoiceEngineSubmit = 0x8F007030u;
constexpr uint32_t kVoiceEngineData = 0x7C0C0000u;
constexpr uint32_t kVoiceEngineVtable = kVoiceEngineData + 0x000u;  // 23 slots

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
// C run time: further math, string and scanning routines.
constexpr uint32_t kAtan2 = 0x8F002200u;        // f1 = y, f2 = x -> f1
constexpr uint32_t kSqrt = 0x8F002204u;         // f1 -> f1
constexpr uint32_t kTan = 0x8F002208u;          // f1 -> f1
constexpr uint32_t kFmod = 0x8F00220Cu;         // f1, f2 -> f1
constexpr uint32_t kStrchr = 0x8F002210u;       // s, character -> address or 0 (0 finds the terminator)
constexpr uint32_t kSscanf = 0x8F002214u;       // text, format, variadic places -> conversions or -1
// C run time: the arc tangent.
constexpr uint32_t kAtan = 0x8F002218u;         // f1 -> f1
// C run time: the natural logarithm.
constexpr uint32_t kLog = 0x8F00221Cu;          // f1 -> f1

// C run time: the checked string copies and appends, and formatting into a bounded buffer. A checked
// routine answers 0, or an error number with the destination left empty (22 a null pointer, a size
// of 0 or an unterminated destination; 34 a text that does not fit).
constexpr uint32_t kStrncpyBounded = 0x8F002300u;  // dst, dst size, src, count -> 0/22/34: at most count characters
constexpr uint32_t kStrcatBounded = 0x8F002304u;   // dst, dst size, src -> 0/22/34
constexpr uint32_t kStrncatBounded = 0x8F002308u;  // dst, dst size, src, count -> 0/22/34: at most count characters
constexpr uint32_t kVsnprintf = 0x8F00230Cu;       // buffer, size, format, argument list -> length it needed, or -1
// C run time: the plain append and the quick sort (the comparison is a guest function of two element
// addresses answering <0/0/>0).
constexpr uint32_t kStrcat = 0x8F002310u;          // dst, src -> dst
constexpr uint32_t kQsort = 0x8F002314u;           // base, count, element width, comparison
// C run time: compare with ASCII letters folded to lower case.
constexpr uint32_t kStringCompareNoCaseN = 0x8F002318u;  // a, b, n -> -1/0/1

// C++ standard library: streams.
constexpr uint32_t kOStreamPut = 0x8F004000u;  // stream, character -> stream: the stream's ordinary put
// String streams (layout in guest/streams.h); every operation answers the stream unless noted.
constexpr uint32_t kStringStreamConstruct = 0x8F004010u;  // stream, mode, text, length: over a copy of the text
constexpr uint32_t kStringStreamDestruct = 0x8F004014u;   // stream
constexpr uint32_t kStringStreamStr = 0x8F004018u;        // out GuestString (constructed here), stream -> out
constexpr uint32_t kOStreamWrite = 0x8F00401Cu;           // stream, bytes, count: unformatted
constexpr uint32_t kOStreamInsertChars = 0x8F004020u;     // stream, bytes, count: formatted (width, fill)
constexpr uint32_t kOStreamInsertText = 0x8F004024u;      // stream, 0-terminated text: formatted
constexpr uint32_t kOStreamInsertStream = 0x8F004028u;    // stream, source stream: what the source has left
constexpr uint32_t kIStreamGetline = 0x8F00402Cu;         // stream, GuestString, delimiter
constexpr uint32_t kIStreamReadToken = 0x8F004030u;       // stream, GuestString: a whitespace-delimited word

// Compiler run time: exceptions and run-time type information.
constexpr uint32_t kCxxThrowException = 0x8F003000u;  // exception object, throw information
constexpr uint32_t kDynamicCast = 0x8F003004u;        // object, vftable offset, source desc, target desc, is reference
constexpr uint32_t kExceptionDestructor = 0x8F003008u;  // object, flags -> object (vtable slot 0)
constexpr uint32_t kExceptionWhat = 0x8F00300Cu;        // object -> message address (vtable slot 1)

// Users, notifications, region and language, network start-up and the system's in-process queries
// (src/system/xam.cpp answers them from rex::system::XamState).
constexpr uint32_t kXamUserGetSigninState = 0x8F00C000u;    // user -> 0 signed out, 1 locally, 2 online
constexpr uint32_t kXamUserCheckPrivilege = 0x8F00C004u;    // user, privilege, result out (u32) -> status
constexpr uint32_t kXamUserAreUsersFriends = 0x8F00C008u;   // user, ids (u64 each), count, answer out (u32), request -> status
constexpr uint32_t kXamNotifyCreateListener = 0x8F00C00Cu;  // area mask, capacity -> handle (0 or -1: failed)
constexpr uint32_t kXNotifyGetNext = 0x8F00C010u;           // listener, id wanted (0 any), id out, parameter out -> 1/0
constexpr uint32_t kXNotifyPositionUI = 0x8F00C014u;        // position
constexpr uint32_t kXGetGameRegion = 0x8F00C018u;           // -> region code
constexpr uint32_t kXGetLanguage = 0x8F00C01Cu;             // -> language (the region's when the setting is 0 or above 12)
constexpr uint32_t kXOnlineStartup = 0x8F00C020u;           // -> result, negative on failure
constexpr uint32_t kXOnlineCleanup = 0x8F00C024u;           // -> result
constexpr uint32_t kNetXNetCleanup = 0x8F00C028u;           // -> 0
constexpr uint32_t kNetWsaCleanup = 0x8F00C02Cu;            // -> 0
constexpr uint32_t kXUserSetContext = 0x8F00C030u;          // user, context id, value -> status
constexpr uint32_t kXInviteGetAcceptedInfo = 0x8F00C034u;   // user, info out (84 bytes) -> status
constexpr uint32_t kOnlineStateQuery = 0x8F00C038u;         // value out (u32) -> status
constexpr uint32_t kMediaPlayerStateQuery = 0x8F00C03Cu;    // state out (u32: 0 idle, 1 playing, 2 paused) -> status
constexpr uint32_t kSystemExport2815 = 0x8F00C040u;         // 1, member list (3848 bytes) -> status (0x80004001: missing)
// The network library's random source: (buffer, byte count) -> 0 when the buffer was filled, else
// an error code (src/net/net_random.cpp; KV_NET_RANDOM_FAIL makes it fail).
constexpr uint32_t kNetXNetRandom = 0x8F00C084u;

// ---- Online play's network and string services (src/net/net_standins.cpp) ----
// Secure-network address translation: (address block, session identifier, address out) -> 0 on
// success; without a secure network here it fails.
constexpr uint32_t kNetXNetXnAddrToInAddr = 0x8F009000u;
constexpr uint32_t kNetGenericFailure = 0x80004005u;  // the generic failure word of online play
constexpr uint32_t kNetDllCloseSocket = 0x8F009004u;  // socket -> 0
constexpr uint32_t kNetXNetQosRelease = 0x8F009008u;  // quality result -> 0
// (code page, flags, wide source, units or -1, narrow destination, size, 0, 0) -> bytes written
// including the terminator, 0 when the destination is too small
constexpr uint32_t kWideToNarrowConvert = 0x8F00900Cu;
// (code page, flags, narrow source, bytes or -1, wide destination, size in units) -> units written
// including the terminator, 0 when the destination is too small
constexpr uint32_t kNarrowToWideConvert = 0x8F009010u;
// Sockets over the host's non-blocking POSIX sockets, inside the selected network context
// (guest/net.h). Results as the console's: -1 on failure with the error in NetDll_WSAGetLastError.
constexpr uint32_t kNetDllSocket = 0x8F009014u;          // family, type, protocol -> socket or -1
constexpr uint32_t kNetDllBind = 0x8F009018u;            // socket, address (16 bytes), length -> 0 / -1
constexpr uint32_t kNetDllSetSockOpt = 0x8F00901Cu;      // socket, level, option, value, length -> 0 / -1
constexpr uint32_t kNetDllIoctlSocket = 0x8F009020u;     // socket, command, value (u32 in/out) -> 0 / -1
constexpr uint32_t kNetDllSendTo = 0x8F009024u;          // socket, buffer, length, flags, address, length -> bytes / -1
constexpr uint32_t kNetDllRecvFrom = 0x8F009028u;        // socket, buffer, length, flags, address out, length in/out -> bytes / -1
constexpr uint32_t kNetDllWsaGetLastError = 0x8F00902Cu; // -> the calling thread's last socket error
constexpr uint32_t kNetIoctlNonBlocking = 0x8004667Eu;  // ioctlsocket command: value 1 non-blocking, 0 blocking
constexpr uint32_t kNetIoctlBytesWaiting = 0x4004667Fu; // ioctlsocket command: value out = bytes waiting
constexpr uint32_t kNetErrorFacility = 0x80070000u;     // a positive socket error e is reported as this | e
// (address block out, 36 bytes) -> 4: the context's own title address
constexpr uint32_t kNetXNetGetTitleXnAddr = 0x8F009030u;
// (flags, event, result pointer out) -> 0: a one-entry probe result of the matchmaking service
constexpr uint32_t kNetXNetQosServiceLookup = 0x8F009034u;
// Link probes, answered and sent on the network service thread (src/net/net_probes.cpp).
// (session identifier (8 bytes), data, data size, bits per second, flags) -> 0: flags 0x01 answer
// probes for the session, 0x02 stop answering, 0x10 forget it; 0x04 and 0x08 (data, rate) are accepted.
constexpr uint32_t kNetXNetQosListen = 0x8F009038u;
// (count, address block pointers, session identifier pointers, key pointers, 0, 0, 0, probes per
// target, bits per second, flags, event, result pointer out) -> 0: a probe result record of `count`
// entries that the service thread fills (arguments 8 to 11 on the guest stack).
constexpr uint32_t kNetXNetQosLookup = 0x8F00903Cu;

// The network messaging library (src/msglib/msglib.cpp, guest/msglib.h): connections on host TCP between
// network contexts, guest port 1001 at host port base + 1001. Results 0 or negative unless noted.
constexpr uint32_t kMsgLibCreate = 0x8F009100u;           // open parameters {u32 0, u16 port}, 0, handle out
constexpr uint32_t kMsgLibRelease = 0x8F009104u;          // instance or connection (0: 0x807A1009)
constexpr uint32_t kMsgLibNextEvent = 0x8F009108u;        // instance, 0, event slot out -> 0 event, 1 none
constexpr uint32_t kMsgLibReleaseEvent = 0x8F00910Cu;     // event record
// instance, destination {u32 address word, u16 port}, payload, length, options, context, handle out
constexpr uint32_t kMsgLibConnect = 0x8F009110u;
constexpr uint32_t kMsgLibAccept = 0x8F009114u;           // request event, reply, length, options, context, handle out
constexpr uint32_t kMsgLibReject = 0x8F009118u;           // request event, reply, length (at most 1200)
constexpr uint32_t kMsgLibSend = 0x8F00911Cu;             // connection, target, buffer list, count, 0, tag, flags
constexpr uint32_t kMsgLibConnectionState = 0x8F009120u;  // connection, state word out -> 0
constexpr uint32_t kMsgLibClose = 0x8F009124u;            // connection -> 0
constexpr uint32_t kMsgLibSetFlag = 0x8F009128u;          // instance, value: the instance takes requests
constexpr uint32_t kMsgLibNullObject = 0x807A1009u;       // MsgLibRelease of a null object
// The synchronous user-context setting: (user, context id, value) -> 0; a created session carries
// its user's contexts (src/net/sessions.cpp).
constexpr uint32_t kUserContextSet = 0x8F009180u;

// ---- The session service (src/net/sessions.cpp and session_requests.cpp, guest/sessions.h) ----
// Requests with a block answer 997 (the block completes on the service thread), without one their
// status; a failure also sets the calling thread's last error, which kOverlappedExtendedError with
// block 0 returns. kSessionCreate (below) is the create request. Session handles close with
// kCloseObjectHandle. Buffer sizes are in/out words: 122 with the size needed when too small.
constexpr uint32_t kSessionRequestDelete = 0x8F009200u;       // handle, block or 0
constexpr uint32_t kSessionRequestAddRemote = 0x8F009204u;    // handle, count, ids (u64), private flags (u32), block or 0
constexpr uint32_t kSessionRequestRemoveRemote = 0x8F009208u; // handle, count, ids (u64), block or 0
constexpr uint32_t kSessionRequestBegin = 0x8F00920Cu;        // handle, flags, block or 0
constexpr uint32_t kSessionRequestFinish = 0x8F009210u;       // handle, block or 0
constexpr uint32_t kSessionRequestRegister = 0x8F009214u;     // handle, flags, nonce (u64 in r5), size in/out, buffer, block
constexpr uint32_t kSessionRequestSearchById = 0x8F009218u;   // id (u64 in r3), user, size in/out, buffer, block
// procedure, user, max results, user count, property count, context count, properties, contexts,
// [stack] size in/out, buffer, block
constexpr uint32_t kSessionRequestSearch = 0x8F00921Cu;
constexpr uint32_t kSessionRequestWriteScore = 0x8F009220u;   // handle, player id (u64 in r4), view count, views, block
constexpr uint32_t kUserPropertySet = 0x8F009224u;            // user, property id, value size, value -> 0
constexpr uint32_t kSessionRequestAddLocal = 0x8F009228u;     // handle, count, user indexes (u32), private flags (u32), block or 0
constexpr uint32_t kSessionRequestRemoveLocal = 0x8F00922Cu;  // handle, count, user indexes (u32), block or 0

}  // namespace guest

namespace guest {

// ---- System UI, awards and profile settings ----
// The platform's message box stands at kUiShowMessageBoxEx; the six system views are the image's
// import thunks (host stubs answer them). Requests on a request block answer 997 when accepted.
constexpr uint32_t kXamUserGetXUID = 0x8F00C044u;             // user, id out (u64) -> status (1317: not signed in)
// user, name out, size -> status: the name, cut to size - 1 bytes, always terminated (at most 16 bytes)
constexpr uint32_t kXamUserGetName = 0x8F00C088u;
// value out (u32) -> status: in-process message 0x58006 of service 252, this console's link word
constexpr uint32_t kLinkWordQuery = 0x8F00C08Cu;
// user, player id (u64), flag out (u32) -> status: in-process message 0x5800E, whether the user
// blocked that player (this platform keeps no block list: never)
constexpr uint32_t kUserRemoteBlockedQuery = 0x8F00C090u;
// parameter block (13 words), 0, engine out -> status: the voice chat engine (guest/voice_engine.h)
constexpr uint32_t kVoiceEngineCreate = 0x8F00C094u;
constexpr uint32_t kXamUserReadProfileSettings = 0x8F00C048u; // title, user, count, ids, size in/out, results or 0, block or 0 -> status (122: size query)
constexpr uint32_t kXamWriteGamerTile = 0x8F00C04Cu;          // user, 0, large id, small id, 1, block -> 997
constexpr uint32_t kWriteAchievements = 0x8F00C050u;          // count, AwardEntry list {user, id}, block -> 997
constexpr uint32_t kXamShowDirtyDiscErrorUI = 0x8F00C054u;    // user or 255; returns once the screen is closed
constexpr uint32_t kSystemExport773 = 0x8F00C058u;            // user -> status (120: missing)
constexpr uint32_t kSystemExport779 = 0x8F00C05Cu;            // user, 1 -> status (120: missing)
// address word -> connection status (3: lost): an import thunk; the host's zero stub answers 0
constexpr uint32_t kLobbyConnectStatus = 0x824FF25Cu;
constexpr uint32_t kXamShowFriendsUI = 0x824FE91Cu;           // user -> 0 opened
constexpr uint32_t kXamShowQuickChatUI = 0x824FE93Cu;         // user -> 0 opened
constexpr uint32_t kXamShowGamerCardUIForXUID = 0x824FE94Cu;  // user, player id (u64), 0 -> 0 opened
constexpr uint32_t kXamShowAchievementsUI = 0x824FE95Cu;      // user, 0 -> 0 opened
constexpr uint32_t kXamShowPlayerReviewUI = 0x824FE96Cu;      // user, player id (u64) -> 0 opened
constexpr uint32_t kXamShowGameInviteUI = 0x824FE9ACu;        // user, 0, 0, 0 -> 0 opened

}  // namespace guest

namespace guest {

// ---- The platform's routines inside the image ----
// Direct3D, the shader compiler, input, audio, network, system UI and the C run time's stream and
// save routines have fixed addresses in the game image. The hooks stand at these addresses and run
// what stood there before them; where no translated code stands there yet, a stand-in that only
// returns does (src/*_standins.cpp).

// Direct3D 9: driver and ring set-up.
constexpr uint32_t kD3D_VideoModeInitialize = 0x82237F18u;
constexpr uint32_t kD3D_DriverInitialize = 0x82238028u;
constexpr uint32_t kD3DDevice_SetRingBufferParameters = 0x82235EA0u;
constexpr uint32_t kD3DDeviceInitialization = 0x822297D8u;
constexpr uint32_t kD3DBootBind = 0x822203B8u;
// Direct3D 9: the device's ring, present and interrupt machinery.
constexpr uint32_t kD3D_WorkerThread = 0x8223CF68u;
constexpr uint32_t kD3D_CDevice_BeginRingBig = 0x82235D58u;
constexpr uint32_t kD3D_CDevice_KickOff = 0x82235B20u;
constexpr uint32_t kD3D_CDevice_AddCallsToPrimaryBuffer = 0x82234FA8u;
constexpr uint32_t kD3D_InterruptCallback = 0x822346A0u;
constexpr uint32_t kD3DDevice_SynchronizeToPresentationInterval = 0x82233C78u;
constexpr uint32_t kD3DSwapNotify = 0x82233568u;
constexpr uint32_t kD3DPresentWait = 0x822337C0u;
constexpr uint32_t kD3DRingWaitPoll = 0x82228FB0u;
constexpr uint32_t kD3DRingRangeWait = 0x82234418u;
constexpr uint32_t kD3DXpsPlay = 0x8223CCA8u;
constexpr uint32_t kD3DXpsEnd = 0x8223BFE0u;
constexpr uint32_t kD3DXpsInterruptCallback = 0x8223C150u;  // the XPS worker's pending-interrupt callback
// Direct3D 9: render state, surfaces and resources of the boot path.
constexpr uint32_t kD3DDevice_SetRenderState_PresentInterval = 0x8221E940u;
constexpr uint32_t kD3DDeviceRenderStateB = 0x8221E950u;
constexpr uint32_t kD3DDevice_SetRenderState_HalfPixelOffset = 0x8221E658u;
constexpr uint32_t kD3DDeviceBackbuffer = 0x822337E8u;
constexpr uint32_t kD3DDeviceSceneSetup = 0x8222C4C8u;
constexpr uint32_t kD3DDevice_SetShaderGPRAllocation = 0x82223F28u;
constexpr uint32_t kD3DDevice_CreateSurface = 0x8222AF38u;
constexpr uint32_t kD3DDevice_CreateTexture = 0x8222AE18u;
constexpr uint32_t kD3DDevice_SetDepthStencilSurface = 0x822200E0u;
constexpr uint32_t kD3DDevice_EndTiling = 0x8222CB88u;
constexpr uint32_t kD3DResourceAllocA = 0x82220730u;
constexpr uint32_t kD3DResourceClearA = 0x82221780u;
constexpr uint32_t kD3DResourceUnlockA = 0x822207F8u;
constexpr uint32_t kD3DResourceAllocB = 0x82220808u;
constexpr uint32_t kD3DResourceClearB = 0x822217D0u;
constexpr uint32_t kD3DResourceUnlockB = 0x822208B8u;
// Direct3D 9: the draw path and the frame.
constexpr uint32_t kD3DDevice_SetStreamSource = 0x8221F490u;
constexpr uint32_t kD3DDevice_InvalidateGpuCache = 0x82221818u;
constexpr uint32_t kD3DDevice_DrawVertices = 0x82221918u;
constexpr uint32_t kD3DDevice_SetPixelShader = 0x82223A10u;
constexpr uint32_t kD3DDevice_SetVertexShader = 0x82223BD0u;
constexpr uint32_t kD3DDevice_SetVertexDeclaration = 0x82223DA0u;
// The fixed-function render-state setters the GL-style layer reaches through their trace wrappers.
constexpr uint32_t kD3DDevice_SetViewport = 0x8221FC20u;     // (device, viewport)
constexpr uint32_t kD3DDevice_SetScissorRect = 0x8221F398u;  // (device, rectangle)
constexpr uint32_t kD3DSetFillMode = 0x8221D100u;            // (device, 0 solid, 1 point, 0x25 wireframe)
constexpr uint32_t kD3DSetAlphaRef = 0x8221D590u;            // (device, reference on the 8-bit scale)
constexpr uint32_t kD3DSetAlphaFunc = 0x8221D5F0u;           // (device, comparison 0-7)
constexpr uint32_t kD3DSetBlendFactor = 0x8221D620u;         // (device, A8R8G8B8)
constexpr uint32_t kD3DSetColorWriteEnable = 0x8221DD98u;    // (device, 4-bit mask of render target 0)
constexpr uint32_t kD3DSetPointSize = 0x8221DEA8u;           // (device, f32 bits)
constexpr uint32_t kD3DSetPointSizeMin = 0x8221DF00u;        // (device, f32 bits)
constexpr uint32_t kD3DSetPointSizeMax = 0x8221DF50u;        // (device, f32 bits)
constexpr uint32_t kGpuBeginShaderConstantF4 = 0x822298B0u;
constexpr uint32_t kD3DDevice_ClearF = 0x8222C390u;
constexpr uint32_t kD3DDevice_ResolveEx = 0x8222DA70u;
constexpr uint32_t kD3DDevice_Resolve = 0x8222EBC0u;
constexpr uint32_t kD3DDevice_Swap = 0x82233C80u;
// Direct3D 9: the device hand-over, presentation, resources and platform objects the GL-style layer
// reaches (each with a trace wrapper in front of it).
constexpr uint32_t kD3DDevice_Suspend = 0x82229388u;
constexpr uint32_t kD3DDevice_Resume = 0x82229420u;
constexpr uint32_t kD3DDeviceFlagRoutine = 0x822337F0u;         // (device, 0 or 1)
constexpr uint32_t kD3DResource_Release = 0x82221700u;          // (resource) -> references left
constexpr uint32_t kD3DDevice_SetPredication = 0x8222C6A8u;     // (device, mask)
// Direct3D 9: samplers and their textures, reached by the GL-style layer's texture code.
constexpr uint32_t kD3DDevice_SetTexture = 0x8222B070u;  // (device, sampler, texture or 0, 64-bit update mask)
constexpr uint32_t kTraceHook101 = 0x8222B200u;          // (device, sampler) -> texture with a reference, or 0
constexpr uint32_t kTraceHook24 = 0x8221E970u;           // (device, sampler, minification filter)
constexpr uint32_t kTraceHook25 = 0x8221EB18u;           // (device, sampler, magnification filter)
constexpr uint32_t kTraceHook26 = 0x8221EED8u;           // (device, sampler, mip LOD bias f32 bits)
constexpr uint32_t kTraceHook27 = 0x8221EF78u;           // (device, sampler, largest mip index 0-15)
constexpr uint32_t kTraceHook28 = 0x8221EFF8u;           // (device, sampler, smallest mip index 0-15)
// Texture locks: the level's {row pitch, data address} go to the output; the address stays usable.
constexpr uint32_t kTraceHook98 = 0x8222ADD8u;           // (texture, level, output)
constexpr uint32_t kTraceHook99 = 0x8222ADF8u;           // (cube texture, face 0-5, level, output)
constexpr uint32_t kTraceHook91 = 0x82229A70u;           // (texture, level)
// The default target's surfaces, each with a reference added.
constexpr uint32_t kD3DDevice_GetRenderTarget = 0x8221F640u;        // (device, index 0) -> surface
constexpr uint32_t kD3DDevice_GetDepthStencilSurface = 0x8221F688u; // (device) -> surface
constexpr uint32_t kD3DDevice_BeginTiling = 0x8222C818u; // (device, flags, tile count, rectangles, colour, f1 depth, stencil)
// The sampler states the platform's own code writes inline (guest::sampler_state); our layer reaches
// them through one call.
constexpr uint32_t kSetSamplerState = 0x8F00F000u;       // (device, sampler, state, value)
// The platform's texture-layout library. Arguments past the eighth lie in the caller's argument area.
// A 2D header: (width, height, levels, usage, format word, pool, base offset, mip offset, pitch, header,
// 0, 0); the flags variant takes a flags word after the pool and returns the bytes the texture needs.
constexpr uint32_t kLayoutSetTextureHeader = 0x8F00F010u;
constexpr uint32_t kLayoutSetTextureHeaderEx = 0x8F00F014u;  // (..., pool, flags, base, mips, pitch, header, 0, 0) -> bytes
// (edge or width, levels, usage, format word, pool, base offset, mip offset, header, 0, 0)
constexpr uint32_t kLayoutSetCubeTextureHeader = 0x8F00F018u;
constexpr uint32_t kLayoutSetRowTextureHeader = 0x8F00F01Cu;
constexpr uint32_t kLayoutPointHeaderAt = 0x8F00F020u;     // (header, address)
constexpr uint32_t kLayoutPointBaseAt = 0x8F00F024u;  // (header, address, 0)
// (level-0 width, level-0 height, level, GPU format, flags, destination, point or 0, source, source row
// pitch, rectangle or 0): lays one mip level out tiled.
constexpr uint32_t kLayoutTileLevel = 0x8F00F028u;
// A render surface's header: (width, height, format word, multisample type, parameters {EDRAM base in
// 5120-byte units, ...} or 0, header, tile count); then its sample mode: (header, multisample type).
constexpr uint32_t kLayoutSetSurfaceHeader = 0x8F00F02Cu;
constexpr uint32_t kLayoutSetSurfaceSampleMode = 0x8F00F030u;
constexpr uint32_t kD3DPlatformAllocate = 0x822289E0u;          // (size, 0) -> block or 0
constexpr uint32_t kD3DCreatePlatformObject = 0x82230DB0u;      // (device, kind, count) -> object or 0
// Direct3D 9: the shader and stream routines of the draw path (each with a trace wrapper in front).
constexpr uint32_t kD3DPixelShaderGetFunction = 0x822253C0u;    // (shader, buffer or 0, byte count in/out) -> 0 or error
constexpr uint32_t kD3DVertexShaderGetFunction = 0x82225418u;   // (shader, buffer or 0, byte count in/out) -> 0 or error
constexpr uint32_t kD3DVertexShader_Bind = 0x82233260u;         // (shader, flags, declaration, strides, 0)
constexpr uint32_t kD3DSetPrimitiveResetEnable = 0x8221E690u;   // (device, 0 or 1)
// Direct3D 9 and the shader compiler: shaders and vertex declarations.
constexpr uint32_t kCreateVertexDeclaration = 0x82223EA8u;
constexpr uint32_t kD3DDevice_CreateVertexShader = 0x82225658u;
constexpr uint32_t kD3DDevice_CreatePixelShader = 0x82225470u;
constexpr uint32_t kIncrementalShaderPatchAndLoad = 0x822324F8u;
constexpr uint32_t kD3DVertexFetchPatch = 0x82231BF8u;
constexpr uint32_t kShaderProfileVertex = 0x82241750u;
constexpr uint32_t kShaderProfilePixel = 0x82241740u;
constexpr uint32_t kShaderCompilerGateFlag = 0x82242A30u;
constexpr uint32_t kCompileShaderText = 0x822429C8u;
constexpr uint32_t kShaderCompilerErrorEntry = 0x822F8D48u;   // reached on the error path of four compiler routines
constexpr uint32_t kShaderCompilerCompareKeys = 0x82342258u;  // the compiler's sort callback
// System entry points: audio driver, input, network, system UI, sessions, platform information, hashing.
constexpr uint32_t kAudioInitDriver = 0x8242E438u;
constexpr uint32_t kAudioSubmitRenderFrame = 0x8242E038u;
constexpr uint32_t kXmaDecoderContextRoutine = 0x824140B8u;
constexpr uint32_t kInputGetCapabilities = 0x82210450u;
constexpr uint32_t kInputGetState = 0x82210458u;
constexpr uint32_t kInputSetState = 0x82210468u;
constexpr uint32_t kInputGetRawState = 0x8245D500u;
constexpr uint32_t kInputGetCapabilitiesEx = 0x8245D348u;
constexpr uint32_t kNetXNetStartup = 0x8240DA60u;  // parameters (or 0) -> 0 started
constexpr uint32_t kNetWsaStartup = 0x8240DC38u;   // version asked, data out (its first halfword: version) -> 0 started
constexpr uint32_t kUiShowMessageBoxEx = 0x82210B78u;
constexpr uint32_t kUiShowSignin = 0x8220F1D0u;       // panes, flags -> 0 opened
constexpr uint32_t kUserGetSigninInfo = 0x8220EC88u;  // user, flags, info out (u64 id, u32 flags) -> 0, 1317 no such user
constexpr uint32_t kVoiceCheckHeadset = 0x82461C58u;
constexpr uint32_t kSessionCreate = 0x82459FD0u;
constexpr uint32_t kSysPlatformInfo = 0x82210CB0u;
constexpr uint32_t kCryptoSha = 0x824F0110u;
// The C run time inside the image: two stream routines and the register-save routine (setjmp).
constexpr uint32_t kCrtStreamRoutineA = 0x824DC8A8u;
constexpr uint32_t kCrtStreamRoutineB = 0x824EB2B8u;
constexpr uint32_t kCrtSetjmp = 0x824DFC40u;

// A platform routine of the image that answers its second argument (r4); the null-hook instruction
// handler passes (slot, 4) through it.
constexpr uint32_t kPlatformSecondArgument = 0x8241BD40u;

// ---- Direct3D 9 routines no image address fixes ----
// The render-state setters the GL-style layer calls that have no image address, and the video-mode
// query of the system library.
constexpr uint32_t kD3DSetCullMode = 0x8F00D000u;          // (device, 3-bit cull control)
constexpr uint32_t kD3DSetAlphaTestEnable = 0x8F00D004u;   // (device, flag: bit 0)
constexpr uint32_t kD3DSetBlendEnable = 0x8F00D008u;       // (device, render target, blend-control word)
constexpr uint32_t kD3DSetDepthTestEnable = 0x8F00D00Cu;   // (device, flag: bit 0)
constexpr uint32_t kD3DSetDepthWriteEnable = 0x8F00D010u;  // (device, flag: bit 0)
constexpr uint32_t kD3DSetDepthFunc = 0x8F00D014u;         // (device, comparison 0-7)
constexpr uint32_t kD3DSetDepthBiasSlope = 0x8F00D018u;    // (device, f32 bits)
constexpr uint32_t kD3DSetDepthBias = 0x8F00D01Cu;         // (device, f32 bits)
constexpr uint32_t kD3DSetPointSpriteEnable = 0x8F00D020u; // (device, flag word)
constexpr uint32_t kD3DSetScissorTestEnable = 0x8F00D024u; // (device, flag word)
constexpr uint32_t kXGetVideoMode = 0x8F00D100u;           // (video-mode record out)

// ---- The shader utility library (no image address fixes it) ----
// The compiler's container readers and the methods of its objects (slots: guest/shader_compiler.h),
// with the objects' tables and the profile texts in the platform's data.
constexpr uint32_t kCreateShaderConstantTable = 0x8F00D200u;      // (function) -> constant table or 0
constexpr uint32_t kReadShaderInputSemantics = 0x8F00D204u;       // (function, pairs out or 0, count in/out) -> 0 or error
constexpr uint32_t kShaderBufferRelease = 0x8F00D208u;            // (buffer) -> references left
constexpr uint32_t kShaderBufferPointer = 0x8F00D20Cu;            // (buffer) -> bytes
constexpr uint32_t kShaderBufferSize = 0x8F00D210u;               // (buffer) -> byte count
constexpr uint32_t kConstantTableGetDesc = 0x8F00D214u;           // (table, description out) -> 0 or error
constexpr uint32_t kConstantTableGetConstant = 0x8F00D218u;       // (table, parent, index) -> handle or 0
constexpr uint32_t kConstantTableGetConstantDesc = 0x8F00D21Cu;   // (table, handle, description out, count) -> 0/error
constexpr uint32_t kConstantTableGetConstantByName = 0x8F00D220u; // (table, parent, name) -> handle or 0
constexpr uint32_t kShaderCompilerData = 0x7C0B0000u;
constexpr uint32_t kShaderBufferVtable = kShaderCompilerData + 0x00u;   // 3 slots
constexpr uint32_t kConstantTableVtable = kShaderCompilerData + 0x20u;  // 4 slots
constexpr uint32_t kVertexShaderProfileText = kShaderCompilerData + 0x40u;
constexpr uint32_t kPixelShaderProfileText = kShaderCompilerData + 0x50u;

}  // namespace guest

namespace guest {

// ---- The input library: device properties and force feedback ----
// Entry points without an image address of their own (the state, capability, motor and raw-state
// routines stand in the image, above). Request blocks and records: guest/input.h.
constexpr uint32_t kInputDeviceGetInt = 0x8F00E000u;    // device, property id (16 bytes in r4:r5), out s32 -> 1/0
constexpr uint32_t kInputDeviceGetFloat = 0x8F00E004u;  // device, property id (r4:r5), out f32 -> 1/0
constexpr uint32_t kInputDeviceGetBool = 0x8F00E008u;   // device, property id (r4:r5), out 32-bit truth value -> 1/0
constexpr uint32_t kForceFeedbackGetCaps = 0x8F00E00Cu;        // port, out 16 bytes -> 0 or an error
constexpr uint32_t kForceFeedbackReset = 0x8F00E010u;          // port, block -> 997 started, or an error
constexpr uint32_t kForceFeedbackDefineEffects = 0x8F00E014u;  // port, effect records, count, block -> 997 or an error
constexpr uint32_t kForceFeedbackPlayEffects = 0x8F00E018u;    // port, {id, operation} pairs, count, mode, block -> 997/error
constexpr uint32_t kForceFeedbackSetGain = 0x8F00E01Cu;        // port, gain 0-31, block -> 997 or an error
constexpr uint32_t kOverlappedExtendedError = 0x8F00E020u;     // block -> 997 while pending, else its extended error
constexpr uint32_t kCancelAsyncRequest = 0x8F00E024u;          // block -> 0 cancelled, 1168 when nothing was pending

// Device property identifiers (16 bytes each) in the image's data; the library knows a property by
// comparing the identifier it is given with these.
constexpr uint32_t kInputPropertyRotationRange = 0x820EA150u;  // integer
constexpr uint32_t kInputPropertySelectorKind = 0x820E9FC0u;   // integer
constexpr uint32_t kInputPropertySelectorFitted = 0x820E9FD0u; // integer
constexpr uint32_t kInputPropertySelectorPosition = 0x820E9FB0u;  // integer
constexpr uint32_t kInputPropertyPedalOne = 0x820E9EB0u;       // float
constexpr uint32_t kInputPropertyPedalTwo = 0x820E9EC0u;       // float
constexpr uint32_t kInputPropertySteering = 0x820E9E00u;       // float
constexpr uint32_t kInputPropertyShiftDown = 0x820E9F70u;      // truth value
constexpr uint32_t kInputPropertyShiftUp = 0x820E9F80u;        // truth value

// The running module and its named sections (sections registered by the host or a test).
constexpr uint32_t kXGetModuleHandle = 0x8F00F800u;   // name or 0 (the running module) -> handle or 0
constexpr uint32_t kXGetModuleSection = 0x8F00F804u;  // module, name, data out, size out -> 1 found, 0 not

}  // namespace guest

namespace guest {

// ---- Saved content (src/system/content.cpp, guest/content.h) ----
// Requests on a request block answer 997 and are finished before the call returns.
constexpr uint32_t kXamShowDeviceSelectorUI = 0x8F00C060u;     // user, type, flags, bytes needed (u64), device out, block -> 997
constexpr uint32_t kXamContentGetDeviceData = 0x8F00C064u;     // device, device data out (80 bytes) -> status
constexpr uint32_t kXamContentGetDeviceState = 0x8F00C068u;    // device, block or 0 -> status (nonzero: gone)
constexpr uint32_t kXamContentCreateEnumerator = 0x8F00C06Cu;  // user, device, type, flags, per call, size out, handle out -> status
constexpr uint32_t kXamEnumerate = 0x8F00C070u;                // handle, flags, buffer, size, count out or 0, block or 0 -> status (18: the end)
// user, root name, content data, flags, disposition out, license out, cache size, size (u64), [ninth] block -> status
constexpr uint32_t kXamContentCreateEx = 0x8F00C074u;
constexpr uint32_t kXamContentClose = 0x8F00C078u;             // root name, block or 0 -> status
constexpr uint32_t kXamContentGetCreator = 0x8F00C07Cu;        // user, content data, answer out, creator out or 0, block or 0 -> status
constexpr uint32_t kXamContentSetThumbnail = 0x8F00C080u;      // user, content data, image, size, block or 0 -> status

}  // namespace guest

namespace guest {

// ---- The online statistics service (src/net/online*.cpp, guest/online.h) ----
// No run has the service: every call logs and fails. Requests on a request block answer 997.
// flags, user, public slots, private slots, nonce out (u64), session information out (60 bytes), block, handle out -> status
// (the body behind the hook at kSessionCreate)
constexpr uint32_t kXamSessionRefObjByHandle = 0x8F00C100u;  // session handle, object out -> status
constexpr uint32_t kXMsgStartIORequest = 0x8F00C104u;        // object, message, block or 0, parameters, parameter size -> status
constexpr uint32_t kXMsgCancelIORequest = 0x8F00C108u;       // block, wait -> status
// title, user id (u64), rows, spec count, specs, size out, handle out -> status
constexpr uint32_t kXamUserCreateStatsEnumeratorByXuid = 0x8F00C10Cu;
// title, first rank, rows, spec count, specs, size out, handle out -> status
constexpr uint32_t kXamUserCreateStatsEnumeratorByRank = 0x8F00C110u;
constexpr uint32_t kXamFriendsCreateEnumerator = 0x8F00C114u;  // user, start, count, size out, handle out -> status
constexpr uint32_t kXUserEstimateRankForRating = 0x8F00C118u;  // count, rank requests, result size, results, block -> status
// user, facility, information, information size, item name, path out, capacity -> status
constexpr uint32_t kXStorageBuildServerPath = 0x8F00C11Cu;
// user id (u64), facility, information, information size, item name, path out, capacity -> status
constexpr uint32_t kXStorageBuildServerPathByXuid = 0x8F00C120u;
constexpr uint32_t kXStorageUploadFromMemory = 0x8F00C124u;  // user, path, size, bytes, block -> status
// user, path, capacity, buffer, report size, report out, block -> status
constexpr uint32_t kXStorageDownloadToMemory = 0x8F00C128u;

}  // namespace guest
