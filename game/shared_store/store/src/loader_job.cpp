// The loader job: start-up's state machine that primes the shared buffer with the initial device
// tables, enters the three fixed texture sets a few words per step with the emulated mode byte set
// to each set's bank, and then runs the loader worker thread and waits for it. One call does at most
// one state's work and never blocks.
#include "game/top_level/heap_addresses.h"
#include "guest/imports.h"
#include "guest/kernel.h"
#include "guest/threads.h"
#include "loader_internal.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"
#include "rex/logging.h"
#include "shared_store_internal.h"

namespace game::shared_store {
namespace {

using namespace loader_job;

constexpr uint32_t kPrepareBudget = 5;
constexpr uint32_t kWorkerHardwareThread = 3;
// The mode byte that selects each set's texture bank, in the order the sets are prepared.
constexpr uint32_t kSetModes[entry_set::kSetCount] = {0, 2, 1};

// States 1, 3 and 5: the set's bank into the emulated texture memory, published into the buffer,
// and the set's first words entered (whether that finished the set is seen by the next state).
void BeginSet(PPCContext& ctx, uint8_t* base, uint32_t set) {
  rex::CallGuest(ctx, base, addr::kBridgeWriteByte501460, {kSetModes[set]});
  rex::CallGuest(ctx, base, addr::kBridgeEmuCopyBlockByMode);
  rex::CallGuest(ctx, base, addr::kMachineDeviceMemoryPublishIfDirty);
  rex::CallGuest(ctx, base, addr::kEntrySetPrepareStep, {set, kPrepareBudget, 1u});
}

// State 7: the worker thread, created suspended, pinned and resumed; its handle is not kept.
uint32_t StartWorker(PPCContext& ctx, uint8_t* base, uint32_t job) {
  rex::AtomicByte running(base, job + kRunning);
  running.Store(1, std::memory_order_relaxed);
  const uint32_t handle = uint32_t(rex::CallGuest(
      ctx, base, guest::kCreateGuestThread, {0, 0, addr::kLoaderWorkerThread, job, guest::kCreateThreadSuspended, 0}));
  if (handle == 0) {
    running.Store(0, std::memory_order_relaxed);
    return kDone;
  }
  if (auto* thread = guest::HandleRef<rex::system::XThread>(handle).get()) Workers().Track(thread);
  rex::CallGuest(ctx, base, guest::kSetGuestThreadProcessor, {handle, kWorkerHardwareThread});
  rex::CallGuest(ctx, base, guest::kResumeGuestThread, {handle});
  rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {handle});
  return 8;
}

uint32_t Step(PPCContext& ctx, uint8_t* base, uint32_t job) {
  const uint32_t state = rex::Load32(base, job + kState);
  if (state > 8) return 0;
  const uint32_t buffer = SharedBuffer(base);
  if (buffer == 0) {
    rex::LogError("core", "shared store: no shared buffer; the loader job ends without textures or models");
    rex::Store32(base, job + kState, kDone);
    return 1;
  }
  uint32_t next = state;
  switch (state) {
    case 0:
      rex::CallGuest(ctx, base, top_level::addr::kMemCopy,
                     {buffer + buffer::kColourBlock, addr::kInitialColourBlock, buffer::kColourBlockSize});
      rex::CallGuest(ctx, base, top_level::addr::kMemCopy,
                     {buffer + buffer::kIntensityTables, addr::kInitialIntensityTables, buffer::kIntensityTablesSize});
      rex::Store8(base, job + kSavedMode, uint8_t(rex::CallGuest(ctx, base, addr::kBridgeReadByte501460)));
      next = 1;
      break;
    case 1:
    case 3:
    case 5:
      BeginSet(ctx, base, state / 2);
      next = state + 1;
      break;
    case 2:
    case 4:
      if (rex::CallGuestU32(ctx, base, addr::kEntrySetPrepareStep,
                            {uint32_t(state / 2 - 1), kPrepareBudget, 0u}) == 1)
        next = state + 1;
      break;
    case 6:
      if (rex::CallGuestU32(ctx, base, addr::kEntrySetPrepareStep, {2, kPrepareBudget, 0u}) == 1) {
        rex::CallGuest(ctx, base, addr::kBridgeWriteByte501460, {rex::Load8(base, job + kSavedMode)});
        rex::Store32(base, buffer + buffer::kCurrentSet, buffer + buffer::kEntrySets);
        next = 7;
      }
      break;
    case 7:
      next = StartWorker(ctx, base, job);
      break;
    default:  // 8: the worker's clear of the flag hands its results over
      if (rex::AtomicByte(base, job + kRunning).Load(std::memory_order_acquire) == 0) next = kDone;
      break;
  }
  rex::Store32(base, job + kState, next);
  return 1;
}

void LoaderJobReset(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, addr::kLoaderJob + kState, 0);
  ctx.r3 = addr::kLoaderJob;
}

void LoaderJobStep(PPCContext& ctx, uint8_t* base) { ctx.r3 = Step(ctx, base, uint32_t(ctx.r3)); }

void LoaderStep(PPCContext& ctx, uint8_t* base) { ctx.r3 = Step(ctx, base, addr::kLoaderJob); }

}  // namespace

REX_GUEST_FUNCTION(addr::kLoaderJobReset, LoaderJobReset)
REX_GUEST_FUNCTION(addr::kLoaderJobStep, LoaderJobStep)
REX_GUEST_FUNCTION(addr::kLoaderStep, LoaderStep)

}  // namespace game::shared_store
