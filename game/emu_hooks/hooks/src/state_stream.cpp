// The state stream: one set of transfers that appends values to a growable buffer in write mode and
// takes them from a bounds-checked copy in read mode, least significant byte first.
//
// A read transfer that fails leaves its variable as it was, so a caller that reads on after a
// failure never sees a half-made value. A read copy the heap cannot supply, or whose source does not
// lie in guest memory, gives an empty stream (logged): every read from it fails.
#include <cstring>

#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"
#include "rex/logging.h"

namespace game::emu_hooks {
namespace {

constexpr uint32_t kReadHeap = 7;

guest::GuestVector Buffer(PPCContext& ctx, uint8_t* base, uint32_t stream) {
  return guest::GuestVector(ctx, base, stream + state_stream::kBuffer, 1);
}
bool Writing(const uint8_t* base, uint32_t stream) { return rex::Load8(base, stream + state_stream::kWriting) != 0; }

// Appends `width` bytes of the value, least significant first.
void Append(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t value, uint32_t width) {
  guest::GuestVector buffer = Buffer(ctx, base, stream);
  for (uint32_t b = 0; b < width; ++b) {
    const uint8_t byte = uint8_t(value >> (8 * b));
    buffer.PushBack(&byte);
  }
}

// Takes `width` bytes when all of them are there; false (nothing taken) otherwise.
bool Take(uint8_t* base, uint32_t stream, uint32_t width, uint32_t* value) {
  const uint32_t size = rex::Load32(base, stream + state_stream::kReadSize);
  const uint32_t pos = rex::Load32(base, stream + state_stream::kReadPos);
  if (pos > size || size - pos < width) return false;
  const uint32_t data = rex::Load32(base, stream + state_stream::kReadBuffer);
  uint32_t v = 0;
  for (uint32_t b = 0; b < width; ++b) v |= uint32_t(rex::Load8(base, data + pos + b)) << (8 * b);
  rex::Store32(base, stream + state_stream::kReadPos, pos + width);
  *value = v;
  return true;
}

void StateStreamInitWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = uint32_t(ctx.r3);
  rex::Store8(base, stream + state_stream::kWriting, 1);
  Buffer(ctx, base, stream).Clear();
  rex::Store32(base, stream + state_stream::kReadSize, 0);
  rex::Store32(base, stream + state_stream::kReadBuffer, 0);
  rex::Store32(base, stream + state_stream::kReadPos, 0);
  ctx.r3 = stream;
}

void StateStreamOpenRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = uint32_t(ctx.r3), size = uint32_t(ctx.r4), data = uint32_t(ctx.r5);
  rex::Store8(base, stream + state_stream::kWriting, 0);
  Buffer(ctx, base, stream).Clear();
  rex::Store32(base, stream + state_stream::kReadSize, 0);
  rex::Store32(base, stream + state_stream::kReadBuffer, 0);
  rex::Store32(base, stream + state_stream::kReadPos, 0);
  if (size == 0) return;
  const uint8_t* source = rex::GuestRangePointer(base, data, size);
  if (!source) {
    rex::LogError("core", "state stream: the {} bytes at {:08X} do not lie in guest memory; the stream is empty",
                  size, data);
    return;
  }
  const uint32_t copy = uint32_t(rex::CallGuest(ctx, base, top_level::addr::kHeapAlloc,
                                                {kReadHeap, size, addr::kStateStreamTag, 0}));
  uint8_t* target = copy ? rex::GuestRangeWritablePointer(base, copy, size) : nullptr;
  if (!target) {
    rex::LogError("core", "state stream: heap 7 has no room for a copy of {} bytes; the stream is empty", size);
    return;
  }
  std::memmove(target, source, size);
  rex::Store32(base, stream + state_stream::kReadSize, size);
  rex::Store32(base, stream + state_stream::kReadBuffer, copy);
}

void StateStreamReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = uint32_t(ctx.r3);
  rex::Store32(base, stream + state_stream::kReadSize, 0);
  if (const uint32_t copy = rex::Load32(base, stream + state_stream::kReadBuffer)) {
    rex::CallGuest(ctx, base, top_level::addr::kHeapFree, {kReadHeap, copy});
    rex::Store32(base, stream + state_stream::kReadBuffer, 0);
  }
  Buffer(ctx, base, stream).Release();
  ctx.r3 = stream;
}

void StateStreamData(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = uint32_t(ctx.r3);
  ctx.r3 = Writing(base, stream) ? Buffer(ctx, base, stream).first() : rex::Load32(base, stream + state_stream::kReadBuffer);
}

void StateStreamSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = uint32_t(ctx.r3);
  ctx.r3 = Writing(base, stream) ? Buffer(ctx, base, stream).size() : rex::Load32(base, stream + state_stream::kReadSize);
}

// One transfer of `width` bytes between the stream and the variable (loaded and stored by the two
// functions, which give the variable's big-endian form).
template <uint32_t width, typename Load, typename Store>
void Transfer(PPCContext& ctx, uint8_t* base, Load load, Store store) {
  const uint32_t stream = uint32_t(ctx.r3), variable = uint32_t(ctx.r4);
  if (Writing(base, stream)) {
    Append(ctx, base, stream, load(base, variable), width);
    ctx.r3 = 1;
    return;
  }
  uint32_t value = 0;
  const bool ok = Take(base, stream, width, &value);
  if (ok) store(base, variable, value);
  ctx.r3 = ok ? 1 : 0;
}

uint32_t LoadByte(const uint8_t* base, uint32_t a) { return rex::Load8(base, a); }
void StoreByte(uint8_t* base, uint32_t a, uint32_t v) { rex::Store8(base, a, uint8_t(v)); }
uint32_t LoadWord(const uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
void StoreWord(uint8_t* base, uint32_t a, uint32_t v) { rex::Store32(base, a, v); }

void StateStreamU8(PPCContext& ctx, uint8_t* base) { Transfer<1>(ctx, base, LoadByte, StoreByte); }
void StateStreamBool(PPCContext& ctx, uint8_t* base) {
  Transfer<1>(
      ctx, base, [](const uint8_t* b, uint32_t a) { return uint32_t(rex::Load8(b, a) != 0); },
      [](uint8_t* b, uint32_t a, uint32_t v) { rex::Store8(b, a, v == 1 ? 1 : 0); });
}
void StateStreamU16(PPCContext& ctx, uint8_t* base) {
  Transfer<2>(
      ctx, base, [](const uint8_t* b, uint32_t a) { return uint32_t(rex::Load16(b, a)); },
      [](uint8_t* b, uint32_t a, uint32_t v) { rex::Store16(b, a, uint16_t(v)); });
}
void StateStreamU32(PPCContext& ctx, uint8_t* base) { Transfer<4>(ctx, base, LoadWord, StoreWord); }
// A float moves as its bit pattern.
void StateStreamF32(PPCContext& ctx, uint8_t* base) { Transfer<4>(ctx, base, LoadWord, StoreWord); }

}  // namespace

REX_GUEST_FUNCTION(addr::kStateStreamInitWrite, StateStreamInitWrite)
REX_GUEST_FUNCTION(addr::kStateStreamOpenRead, StateStreamOpenRead)
REX_GUEST_FUNCTION(addr::kStateStreamReset, StateStreamReset)
REX_GUEST_FUNCTION(addr::kStateStreamData, StateStreamData)
REX_GUEST_FUNCTION(addr::kStateStreamSize, StateStreamSize)
REX_GUEST_FUNCTION(addr::kStateStreamU8, StateStreamU8)
REX_GUEST_FUNCTION(addr::kStateStreamBool, StateStreamBool)
REX_GUEST_FUNCTION(addr::kStateStreamU16, StateStreamU16)
REX_GUEST_FUNCTION(addr::kStateStreamU32, StateStreamU32)
REX_GUEST_FUNCTION(addr::kStateStreamF32, StateStreamF32)

}  // namespace game::emu_hooks
