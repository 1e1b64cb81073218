// The coprocessor's command interface: a stream of words, each a command word or a parameter of the
// pending command; the command's handler runs as soon as its last parameter arrives, and the words
// it pushed are copied to the result buffer.
//
// A command number whose entry lies past the command table, or whose entry names no registered
// handler, runs as a no-op without parameters; each such number is logged once between resets.
#include <array>
#include <atomic>

#include "coprocessor_internal.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/logging.h"

namespace game::coprocessor {
namespace {

constexpr uint32_t kCommandCount = (addr::kCommandTableEnd - addr::kCommandTable) / command_entry::kSize;

// Numbers 0-255 each have a flag; every larger one shares the last.
std::array<std::atomic<bool>, 257> g_unknown_noted{};

uint32_t EntryOf(uint32_t number) { return addr::kCommandTable + command_entry::kSize * number; }

// The handler of the entry at `entry`, or null when the entry is not one of the table's or names no
// registered function.
rex::runtime::GuestFunction HandlerAt(const uint8_t* base, uint32_t entry) {
  const uint32_t offset = entry - addr::kCommandTable;
  if (offset >= kCommandCount * command_entry::kSize || offset % command_entry::kSize != 0) return nullptr;
  return rex::runtime::CurrentDispatcher()->Lookup(rex::Load32(base, entry + command_entry::kHandler));
}

// Makes `number` the pending command; answers its parameter count (0 for a number without a
// handler, which is logged).
int32_t Begin(uint8_t* base, uint32_t number) {
  const uint32_t entry = EntryOf(number);
  StoreS32(base, state::kCommand, int32_t(number));
  rex::Store32(base, S(state::kCurrentEntry), entry);
  int32_t count = 0;
  if (HandlerAt(base, entry)) {
    count = int32_t(rex::Load32(base, entry + command_entry::kParamCount));
  } else if (!g_unknown_noted[number < 256 ? number : 256].exchange(true, std::memory_order_relaxed)) {
    rex::LogWarn("core", "coprocessor: command {} names no handler; it runs as a no-op without parameters", number);
  }
  StoreS32(base, state::kParamsDue, count);
  return count;
}

void QueueParameter(uint8_t* base, uint32_t word) {
  const uint32_t start = uint32_t(LoadS32(base, state::kFifoStart));
  const int32_t count = LoadS32(base, state::kFifoCount);
  rex::Store32(base, S(state::kParamFifo) + 4 * ((start + uint32_t(count)) % state::kRingWords), word);
  StoreS32(base, state::kFifoCount, count + 1);
  StoreS32(base, state::kParamsDue, LoadS32(base, state::kParamsDue) - 1);
}

// Runs the current entry's handler, empties the FIFO and goes idle; answers the result bytes.
uint64_t Run(PPCContext& ctx, uint8_t* base) {
  if (const rex::runtime::GuestFunction handler = HandlerAt(base, rex::Load32(base, S(state::kCurrentEntry)))) {
    handler(ctx, base);
  }
  StoreS32(base, state::kFifoStart, 0);
  StoreS32(base, state::kFifoCount, 0);
  StoreS32(base, state::kCommand, state::kIdle);
  return rex::CallGuest(ctx, base, addr::kCoproFlushOutput);
}

void CoproAcceptWord(PPCContext& ctx, uint8_t* base) {
  const uint32_t word = uint32_t(ctx.r3);
  if (LoadS32(base, state::kCommand) == state::kIdle) {
    if (Begin(base, word & 0xFF) != 0) {
      ctx.r3 = uint64_t(int64_t(-1));
      return;
    }
  } else {
    QueueParameter(base, word);
    if (LoadS32(base, state::kParamsDue) > 0) {
      ctx.r3 = uint64_t(int64_t(-1));
      return;
    }
  }
  ctx.r3 = Run(ctx, base);
}

void CoproWrite(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kCoproAcceptWord); }

void CoproBeginCommand(PPCContext& ctx, uint8_t* base) { ctx.r3 = Begin(base, uint32_t(ctx.r3)) == 0 ? 1 : 0; }

void CoproPushParameter(PPCContext& ctx, uint8_t* base) {
  QueueParameter(base, uint32_t(ctx.r3));
  ctx.r3 = LoadS32(base, state::kParamsDue) == 0 ? 1 : 0;
}

void CoproRunCommand(PPCContext& ctx, uint8_t* base) { ctx.r3 = Run(ctx, base); }

void CoproPopParameter(PPCContext& ctx, uint8_t* base) { ctx.r3 = PopWord(base); }

// The word in a float register as a single-precision load leaves it: the value widened, a NaN's bits
// moved as they are (a signalling NaN stays signalling).
double SingleInRegister(uint32_t bits) {
  if ((bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0) {
    return std::bit_cast<double>(uint64_t(bits >> 31) << 63 | uint64_t(0x7FF) << 52 | uint64_t(bits & 0x007FFFFFu) << 29);
  }
  return std::bit_cast<float>(bits);
}

void CoproPopParameterFloat(PPCContext& ctx, uint8_t* base) { ctx.f1 = SingleInRegister(PopWord(base)); }

void CoproPushResult(PPCContext& ctx, uint8_t* base) { PushWord(base, uint32_t(ctx.r3)); }

void CoproPushResultFloat(PPCContext& ctx, uint8_t* base) { PushFloat(base, float(ctx.f1)); }

void CoproFlushOutput(PPCContext& ctx, uint8_t* base) {
  const int32_t n = LoadS32(base, state::kOutCount);
  if (n > 0) {
    const uint32_t start = uint32_t(LoadS32(base, state::kOutStart));
    const uint32_t dest = rex::Load32(base, S(state::kOutDest));
    for (uint32_t i = 0; i < uint32_t(n); ++i) {
      rex::Store32(base, dest + 4 * i, rex::Load32(base, S(state::kOutRing) + 4 * ((start + i) % state::kRingWords)));
    }
    StoreS32(base, state::kOutStart, int32_t((start + uint32_t(n)) % state::kRingWords));
    StoreS32(base, state::kOutCount, 0);
  }
  ctx.r3 = uint64_t(int64_t(4 * n));
}

// (shared memory, result buffer).
void CoproReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t shared = uint32_t(ctx.r3), dest = uint32_t(ctx.r4);
  StoreS32(base, state::kCommand, state::kIdle);
  SetCursor(base, state::kRamReadIndex, 0);
  rex::Store32(base, S(state::kDataRamPtr), DataAddress(0));
  SetCursor(base, state::kRamWriteIndex, 0);
  SetCursor(base, state::kRamWriteOffset, 0);
  rex::Store32(base, S(state::kDataRamUpper), MatrixAddress(0));
  rex::Store32(base, S(state::kCurrentEntry), 0);
  rex::CallGuest(ctx, base, guest::kMemset, {DataAddress(0), 0, 4 * data::kWords});
  for (uint32_t field : {state::kFifoStart, state::kFifoCount, state::kOutStart, state::kOutCount}) {
    StoreS32(base, field, 0);
  }
  rex::Store32(base, S(state::kSharedMemBase), shared);
  rex::Store32(base, S(state::kOutDest), dest);
  for (auto& noted : g_unknown_noted) noted.store(false, std::memory_order_relaxed);
  rex::CallGuest(ctx, base, addr::kCoproDataRamInit);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kCoproWrite, CoproWrite)
REX_GUEST_FUNCTION(addr::kCoproAcceptWord, CoproAcceptWord)
REX_GUEST_FUNCTION(addr::kCoproBeginCommand, CoproBeginCommand)
REX_GUEST_FUNCTION(addr::kCoproPushParameter, CoproPushParameter)
REX_GUEST_FUNCTION(addr::kCoproRunCommand, CoproRunCommand)
REX_GUEST_FUNCTION(addr::kCoproPopParameter, CoproPopParameter)
REX_GUEST_FUNCTION(addr::kCoproPopParameterFloat, CoproPopParameterFloat)
REX_GUEST_FUNCTION(addr::kCoproPushResult, CoproPushResult)
REX_GUEST_FUNCTION(addr::kCoproPushResultFloat, CoproPushResultFloat)
REX_GUEST_FUNCTION(addr::kCoproFlushOutput, CoproFlushOutput)
REX_GUEST_FUNCTION(addr::kCoproReset, CoproReset)

}  // namespace game::coprocessor
