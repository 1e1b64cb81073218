#pragma once
// The run time's start-up and exit: the initialiser tables walked before the game's main, the exit
// list that RegisterAtExit fills, the exit sequence, exit(), and the title's entry that ties them
// together and ends the title.

#include <cstdint>
#include <string>
#include <vector>

#include "guest/kernel.h"
#include "rex/ppc_context.h"

namespace guest {

constexpr uint32_t kRegisterAtExit = 0x824D9A48u;
constexpr uint32_t kGameMain = 0x8214D738u;
// The run time's start-up code: the title's entry point, where the guest main thread starts.
constexpr uint32_t kTitleEntry = 0x8F002084u;
constexpr uint32_t kRunTimeInitWord = 0x820FB47Cu;
// Tables of guest function addresses: first slot and the first address past the table.
constexpr uint32_t kObjectInitialisersFirst = 0x82500010u, kObjectInitialisersEnd = 0x82500324u;
constexpr uint32_t kEarlyInitialisersFirst = 0x82500328u, kEarlyInitialisersEnd = 0x82500334u;
constexpr uint32_t kPreTerminatorsFirst = 0x82500338u, kPreTerminatorsEnd = 0x82500344u;
constexpr uint32_t kTerminatorsFirst = 0x82500348u, kTerminatorsEnd = 0x8250034Cu;
// The format of the debug print of main's result, in the platform's data page.
constexpr uint32_t kMainResultFormat = 0x8345F0A0u;
// The bug-check code of a guest exception that nothing caught.
constexpr uint32_t kUncaughtExceptionCode = 0xE06D7363u;

// Appends a function to the exit list; 0, or -1 when the list cannot grow.
int32_t RegisterAtExit(uint32_t function);
// Run-time initialisation: the function named by the init word (r3 = 1), the early initialisers
// (a nonzero result stops both walks and is returned), then every object initialiser slot that is
// neither 0 nor 0xFFFFFFFF. Returns 0 when the walks ran to the end.
uint32_t RunInitialisers(PPCContext& ctx, uint8_t* base);
// Walks the exit list newest first (a function registered during the walk runs next), then the
// pre-terminators, then the terminators. A quick exit skips the list and the pre-terminators.
void RunExitSequence(PPCContext& ctx, uint8_t* base, bool quick);
// The C run time's exit(code): the full exit sequence, then the title ends with the code.
[[noreturn]] void Exit(PPCContext& ctx, uint8_t* base, uint32_t code);

// The title's entry on the guest main thread: initialisers, GameMain(argc, argv, 0) with the
// arguments laid into guest memory, the exit sequence, the debug print of main's result and the
// end of the title. A guest exception that nothing catches is logged ("uncaught <type>: <text>")
// and ends the title with a bug check. Returns how the title ended.
TitleEndRecord RunTitle(PPCContext& ctx, uint8_t* base, const std::vector<std::string>& arguments);
// The status a process ends with after the title ended so: the code of a normal end (its low byte,
// as a process status holds it), 1 for a bug check.
int TitleExitStatus(const TitleEndRecord& end);

}  // namespace guest
