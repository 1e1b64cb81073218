#include "guest/startup.h"

#include <mutex>

#include "guest/exceptions.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/kernel.h"
#include "rex/logging.h"

namespace guest {
namespace {

constexpr size_t kMaxExitEntries = 1u << 20;

struct ExitList {
  explicit ExitList(rex::system::KernelState*) {}
  std::recursive_mutex lock;  // the exit lock; functions run under it may register more
  std::vector<uint32_t> functions;
};
ExitList& Exits() { return rex::system::kernel_state()->Extension<ExitList>(); }

void CallNoArgs(PPCContext& ctx, uint8_t* base, uint32_t function) {
  PPCContext c = ctx;
  c.r3 = 0;
  rex::CallGuest(c, base, function);
}

void RunTable(PPCContext& ctx, uint8_t* base, uint32_t first, uint32_t end) {
  for (uint32_t slot = first; slot < end; slot += 4) {
    if (const uint32_t f = rex::Load32(base, slot)) CallNoArgs(ctx, base, f);
  }
}

// The program's name as the title sees it in its argument vector: the image it was started from.
constexpr const char* kTitleProgramName = "game:\\default.xex";

// The title's entry on the guest main thread: the whole run of the title; the thread ends with the
// status the process is to end with.
void TitleEntry(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint32_t(TitleExitStatus(RunTitle(ctx, base, {kTitleProgramName})));
}

void GuestRegisterAtExit(PPCContext& ctx, uint8_t*) { ctx.r3 = uint32_t(RegisterAtExit(uint32_t(ctx.r3))); }
void GuestExit(PPCContext& ctx, uint8_t* base) { Exit(ctx, base, uint32_t(ctx.r3)); }

}  // namespace

int32_t RegisterAtExit(uint32_t function) {
  ExitList& e = Exits();
  std::lock_guard lock(e.lock);
  if (e.functions.size() >= kMaxExitEntries) return -1;
  e.functions.push_back(function);
  return 0;
}

uint32_t RunInitialisers(PPCContext& ctx, uint8_t* base) {
  if (const uint32_t init = rex::Load32(base, kRunTimeInitWord)) {
    PPCContext c = ctx;
    c.r3 = 1;
    rex::CallGuest(c, base, init);
  }
  for (uint32_t slot = kEarlyInitialisersFirst; slot < kEarlyInitialisersEnd; slot += 4) {
    const uint32_t f = rex::Load32(base, slot);
    if (!f) continue;
    PPCContext c = ctx;
    c.r3 = 0;
    rex::CallGuest(c, base, f);
    if (const uint32_t result = uint32_t(c.r3)) return result;
  }
  for (uint32_t slot = kObjectInitialisersFirst; slot < kObjectInitialisersEnd; slot += 4) {
    const uint32_t f = rex::Load32(base, slot);
    if (f != 0 && f != 0xFFFFFFFFu) CallNoArgs(ctx, base, f);
  }
  return 0;
}

void RunExitSequence(PPCContext& ctx, uint8_t* base, bool quick) {
  ExitList& e = Exits();
  std::lock_guard lock(e.lock);
  if (!quick) {
    // Newest first; the list is re-read after every call, so what a call registers runs next.
    while (!e.functions.empty()) {
      const uint32_t f = e.functions.back();
      e.functions.pop_back();
      if (f) CallNoArgs(ctx, base, f);
    }
    RunTable(ctx, base, kPreTerminatorsFirst, kPreTerminatorsEnd);
  }
  RunTable(ctx, base, kTerminatorsFirst, kTerminatorsEnd);
}

void Exit(PPCContext& ctx, uint8_t* base, uint32_t code) {
  RunExitSequence(ctx, base, false);
  // The title ends as a normal end with the exit code rather than as a system bug check: exit()
  // is how the game leaves after printing its usage text.
  EndTitle(TitleEndKind::kTerminateTitle, code);
}

TitleEndRecord RunTitle(PPCContext& ctx, uint8_t* base, const std::vector<std::string>& arguments) {
  try {
    try {
      if (RunInitialisers(ctx, base) == 0) {
        // The argument vector and its texts, in the run time's own memory.
        rex::memory::Memory* memory = rex::system::kernel_state()->memory();
        uint32_t bytes = uint32_t(4 * (arguments.size() + 1));
        for (const auto& a : arguments) bytes += uint32_t(a.size() + 1);
        const uint32_t argv = memory->SystemHeapAlloc(bytes);
        if (argv == 0) {
          rex::LogError("core", "no guest memory for the title's {} arguments ({} bytes)", arguments.size(), bytes);
          EndTitle(TitleEndKind::kBugCheck, rex::system::X_STATUS_NO_MEMORY);
        }
        uint32_t text = argv + uint32_t(4 * (arguments.size() + 1));
        for (size_t i = 0; i < arguments.size(); ++i) {
          rex::Store32(base, argv + uint32_t(4 * i), text);
          rex::StoreString(base, text, arguments[i]);
          text += uint32_t(arguments[i].size() + 1);
        }
        rex::Store32(base, argv + uint32_t(4 * arguments.size()), 0);
        PPCContext c = ctx;
        c.r3 = arguments.size();
        c.r4 = argv;
        c.r5 = 0;
        rex::CallGuest(c, base, kGameMain);
        const uint32_t result = uint32_t(c.r3);
        RunExitSequence(ctx, base, false);
        c = ctx;
        c.r3 = kMainResultFormat;
        c.r4 = result;
        rex::CallGuest(c, base, kDbgPrint);
      }
      CallNoArgs(ctx, base, kXamLoaderTerminateTitle);
      EndTitle(TitleEndKind::kTerminateTitle, 0);  // the terminate call came back
    } catch (const GuestThrow& e) {
      rex::LogError("core", "{}", e.what());
      EndTitle(TitleEndKind::kBugCheck, kUncaughtExceptionCode);
    }
  } catch (const TitleEnd&) {
  }
  return LastTitleEnd();
}

int TitleExitStatus(const TitleEndRecord& end) {
  return end.kind == TitleEndKind::kBugCheck ? 1 : int(end.code & 0xFF);
}

}  // namespace guest

REX_GUEST_STANDIN(guest::kTitleEntry, guest::TitleEntry)
REX_GUEST_STANDIN(guest::kRegisterAtExit, guest::GuestRegisterAtExit)
REX_GUEST_STANDIN(guest::kExit, guest::GuestExit)
