// The coprocessor's ports in rows 0x08 and 0x09 of the emulated address space: the render device's
// command side, commands by address, the command and result port with its control and status
// registers, the window onto the 128 KB shared memory, and the register block; the direct entries
// native code uses instead of the bus; the ports' reset.
//
// The emulated program reaches only what these stores hold: a wide register access moves each word
// to or from its own register's storage (0x980018 onwards and unaligned offsets: the spare word),
// the shared-memory window ends with the shared memory (0x920000-0x97FFFF reach nothing), its base
// and the registers' storage are fixed places rather than pointer words, and result reads past the
// 256-word result buffer give 0.
#include <algorithm>

#include "game/coprocessor/addresses.h"
#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "rex/dispatcher.h"

namespace game::machine {
namespace {

using namespace ports;

bool PortBlocked(const uint8_t* base) { return rex::Load32(base, addr::kCoproControlWord) & kControlBlocked; }

uint32_t ResultWord(const uint8_t* base, uint32_t i) {
  return i < kResultWords ? rex::Load32(base, addr::kCoproOutputBuffer + 4 * i) : 0;
}

// A positive byte count makes that many words readable; 0 and -1 leave the results alone.
void TakeResults(uint8_t* base, uint64_t bytes, bool port) {
  const int32_t n = int32_t(uint32_t(bytes));
  if (n <= 0) return;
  rex::Store32(base, addr::kCoproResultCount, uint32_t(n) >> 2);
  if (port) rex::Store32(base, addr::kCoproStatusWord, 0);
}

void PortWriteWord(PPCContext& ctx, uint8_t* base, uint32_t word) {
  TakeResults(base, rex::CallGuest(ctx, base, cop::kCoproWrite, {word}), true);
}

// Hands out k result words from the read index on; the last readable one sets the status back.
template <typename Deliver>
void PortRead(uint8_t* base, uint32_t k, Deliver deliver) {
  const uint32_t i = rex::Load32(base, addr::kCoproReadIndex);
  for (uint32_t j = 0; j < k; ++j) deliver(j, ResultWord(base, i + j));
  const uint32_t next = i + k;
  rex::Store32(base, addr::kCoproReadIndex, next);
  if (!(rex::Load32(base, addr::kCoproResultCount) > next)) {
    rex::Store32(base, addr::kCoproStatusWord, 1);
    rex::Store32(base, addr::kCoproResultCount, 0);
    rex::Store32(base, addr::kCoproReadIndex, 0);
  }
}

// The storage of the register at a block offset.
uint32_t RegisterStorage(uint32_t offset) {
  if (offset == kControlOffset) return addr::kCoproControlWord;
  if (offset == kStatusOffset) return addr::kCoproStatusWord;
  if (offset % 4 == 0 && offset >= kRenderRegistersOffset && offset < kRenderRegistersEnd) {
    return addr::kRenderRegisterWords + (offset - kRenderRegistersOffset);
  }
  return addr::kCoproSpareWord;
}

// Moves W bytes between the buffer and the register block: a byte or halfword within its register's
// word, wider accesses word by word, each word at its own register; words past the block are not
// moved.
template <uint32_t W>
void RegisterAccess(uint8_t* base, uint32_t buffer, uint32_t offset, bool write) {
  const auto move = [&](uint32_t at, uint32_t storage, uint32_t n) {
    if (write) {
      std::copy_n(rex::HostPtr(base, at), n, rex::HostPtr(base, storage));
    } else {
      std::copy_n(rex::HostPtr(base, storage), n, rex::HostPtr(base, at));
    }
  };
  if constexpr (W <= 2) {
    const uint32_t within = offset % 4;
    move(buffer, RegisterStorage(offset) + within, std::min(W, 4 - within));
  } else {
    for (uint32_t j = 0; j < W / 4 && offset + 4 * j < kRegisterBlockSize; ++j) {
      move(buffer + 4 * j, RegisterStorage(offset + 4 * j), 4);
    }
  }
}

// Moves the bytes of a W-byte window access that lie inside the shared memory.
template <uint32_t W>
void SharedAccess(uint8_t* base, uint32_t buffer, uint32_t offset, bool write) {
  if (offset >= render::kSharedMemorySize) return;
  const uint32_t n = std::min(W, render::kSharedMemorySize - offset);
  uint8_t* shared = rex::HostPtr(base, addr::kMachineSharedMemory + offset);
  if (write) {
    std::copy_n(rex::HostPtr(base, buffer), n, shared);
  } else {
    std::copy_n(shared, n, rex::HostPtr(base, buffer));
  }
}

// (destination, emulated address).
template <uint32_t W>
void CoproPortRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t destination = uint32_t(ctx.r3), a = uint32_t(ctx.r4);
  if (a >= kRenderStart && a < kCommandByAddressStart) {
    if constexpr (W >= 4) {
      for (uint32_t j = 0; j < W / 4; ++j) rex::CallGuest(ctx, base, addr::kRenderListRead, {destination + 4 * j, a + 4 * j});
    }
  } else if (a >= kPortStart && a < kPortEnd) {
    if constexpr (W == 2) {
      PortRead(base, 1, [&](uint32_t, uint32_t word) {
        rex::Store32(base, addr::kCoproHalfwordTemporary, word);
        rex::Store16(base, destination, rex::Load16(base, addr::kCoproHalfwordTemporary));
      });
    } else if constexpr (W >= 4) {
      PortRead(base, W / 4, [&](uint32_t j, uint32_t word) { rex::Store32(base, destination + 4 * j, word); });
    }
  } else if (a >= kSharedWindowStart && a < kRegisterBlockStart) {
    SharedAccess<W>(base, destination, a - kSharedWindowStart, false);
  } else if (a >= kRegisterBlockStart && a < kRegisterBlockStart + kRegisterBlockSize) {
    RegisterAccess<W>(base, destination, a - kRegisterBlockStart, false);
  }
}

// (emulated address, source).
template <uint32_t W>
void CoproPortWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), source = uint32_t(ctx.r4);
  if (a >= kRenderStart && a < kCommandByAddressStart) {
    if constexpr (W >= 4) {
      for (uint32_t j = 0; j < W / 4; ++j) rex::CallGuest(ctx, base, addr::kRenderListWrite, {a + 4 * j, source + 4 * j});
    }
  } else if (a >= kCommandByAddressStart && a < kPortStart) {
    if constexpr (W == 4) {
      if (!PortBlocked(base)) PortWriteWord(ctx, base, (a >> 4) & 0xFF);
    }
  } else if (a >= kPortStart && a < kPortEnd) {
    if constexpr (W >= 2) {
      if (PortBlocked(base)) return;
      if constexpr (W == 2) {
        // The whole source word whose last two bytes are the halfword.
        PortWriteWord(ctx, base, rex::Load32(base, source - 2));
      } else {
        for (uint32_t j = 0; j < W / 4; ++j) PortWriteWord(ctx, base, rex::Load32(base, source + 4 * j));
      }
    }
  } else if (a >= kSharedWindowStart && a < kRegisterBlockStart) {
    SharedAccess<W>(base, source, a - kSharedWindowStart, true);
  } else if (a >= kRegisterBlockStart && a < kRegisterBlockStart + kRegisterBlockSize) {
    RegisterAccess<W>(base, source, a - kRegisterBlockStart, true);
  }
}

// (value): the command number is bits 4-11.
void CoproBusCommand(PPCContext& ctx, uint8_t* base) {
  const uint32_t number = (uint32_t(ctx.r3) >> 4) & 0xFF;
  if (rex::CallGuest(ctx, base, cop::kCoproBeginCommand, {number}) == 1) {
    TakeResults(base, rex::CallGuest(ctx, base, cop::kCoproRunCommand), false);
  }
}

void CoproBusParameter(PPCContext& ctx, uint8_t* base) {
  if (rex::CallGuest(ctx, base, cop::kCoproPushParameter, {uint32_t(ctx.r3)}) == 1) {
    TakeResults(base, rex::CallGuest(ctx, base, cop::kCoproRunCommand), false);
  }
}

void CoproBusReadResult(PPCContext& ctx, uint8_t* base) {
  const uint32_t i = rex::Load32(base, addr::kCoproReadIndex);
  ctx.r3 = ResultWord(base, i);
  rex::Store32(base, addr::kCoproReadIndex, i + 1);
  if (!(rex::Load32(base, addr::kCoproResultCount) > i + 1)) {
    rex::Store32(base, addr::kCoproResultCount, 0);
    rex::Store32(base, addr::kCoproReadIndex, 0);
  }
}

void CoproDeviceReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t shared = uint32_t(rex::CallGuest(ctx, base, addr::kMachineSharedMemoryAddress));
  rex::CallGuest(ctx, base, cop::kCoproReset, {shared, addr::kCoproOutputBuffer});
  rex::Store32(base, addr::kCoproResultCount, 0);
  rex::Store32(base, addr::kCoproReadIndex, 0);
  rex::Store32(base, addr::kCoproControlWord, 0);
  rex::Store32(base, addr::kCoproStatusWord, 1);
  rex::Store32(base, addr::kCoproSharedMemoryPointer, shared);
  rex::Store32(base, addr::kCoproRegisterPointer, addr::kCoproControlWord);
  rex::Store32(base, addr::kCoproSecondRegisterPointer,
               uint32_t(rex::CallGuest(ctx, base, addr::kRenderRegisterWordsAddress)));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kCoproPortRead[0], CoproPortRead<1>)
REX_GUEST_FUNCTION(addr::kCoproPortRead[1], CoproPortRead<2>)
REX_GUEST_FUNCTION(addr::kCoproPortRead[2], CoproPortRead<4>)
REX_GUEST_FUNCTION(addr::kCoproPortRead[3], CoproPortRead<8>)
REX_GUEST_FUNCTION(addr::kCoproPortRead[4], CoproPortRead<12>)
REX_GUEST_FUNCTION(addr::kCoproPortRead[5], CoproPortRead<16>)
REX_GUEST_FUNCTION(addr::kCoproPortWrite[0], CoproPortWrite<1>)
REX_GUEST_FUNCTION(addr::kCoproPortWrite[1], CoproPortWrite<2>)
REX_GUEST_FUNCTION(addr::kCoproPortWrite[2], CoproPortWrite<4>)
REX_GUEST_FUNCTION(addr::kCoproPortWrite[3], CoproPortWrite<8>)
REX_GUEST_FUNCTION(addr::kCoproPortWrite[4], CoproPortWrite<12>)
REX_GUEST_FUNCTION(addr::kCoproPortWrite[5], CoproPortWrite<16>)
REX_GUEST_FUNCTION(addr::kCoproBusCommand, CoproBusCommand)
REX_GUEST_FUNCTION(addr::kCoproBusParameter, CoproBusParameter)
REX_GUEST_FUNCTION(addr::kCoproBusReadResult, CoproBusReadResult)
REX_GUEST_FUNCTION(addr::kCoproDeviceReset, CoproDeviceReset)

}  // namespace game::machine
