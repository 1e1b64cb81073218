// Buffer objects: 5000 records under names 1 to 5000, four binding slots, and storage that is a
// Direct3D vertex buffer (GL_ARRAY_BUFFER), index buffer (GL_ELEMENT_ARRAY_BUFFER) or a block of heap
// 2 (the two pixel-buffer targets); and the small constant vertex buffer of the layer's start-up.

#include <cstring>

#include "draw_internal.h"
#include "game/graphics/addresses.h"
#include "game/graphics/draw_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace game::graphics {
namespace {

using draw::ActiveDevice;
using draw::Arg;
using rex::Load32;
using rex::Store32;

constexpr uint32_t kNoSlot = 4;
constexpr uint32_t kBufferUsage = 8, kIndexFormat = 1, kPool = 0;
constexpr uint32_t kPixelHeap = 2;

// The binding slot of a target, or kNoSlot for a target that is none of the four.
uint32_t SlotOf(uint32_t target) {
  switch (target) {
    case draw::kGlArrayBuffer: return 0;
    case draw::kGlElementArrayBuffer: return 1;
    case draw::kGlPixelPackBuffer: return 2;
    case draw::kGlPixelUnpackBuffer: return 3;
    default: return kNoSlot;
  }
}

uint32_t Bound(const uint8_t* base, uint32_t manager, uint32_t target) {
  const uint32_t slot = SlotOf(target);
  return slot == kNoSlot ? 0 : Load32(base, manager + buffer_manager::kBindings + 4 * slot);
}

// The storage of the target's kind: the field of the record that holds it.
uint32_t StorageField(uint32_t target) {
  if (target == draw::kGlArrayBuffer) return buffer_record::kVertexBuffer;
  if (target == draw::kGlElementArrayBuffer) return buffer_record::kIndexBuffer;
  return buffer_record::kHeapBlock;
}
bool IsDeviceBuffer(uint32_t target) { return target == draw::kGlArrayBuffer || target == draw::kGlElementArrayBuffer; }

uint32_t Lock(PPCContext& ctx, uint8_t* base, uint32_t target, uint32_t buffer) {
  const uint32_t lock = target == draw::kGlArrayBuffer ? guest::kD3DResourceClearA : guest::kD3DResourceClearB;
  return uint32_t(rex::CallGuest(ctx, base, lock, {buffer, 0, 0, draw::kLockNoOverwrite}));
}

void ClearRecord(uint8_t* base, uint32_t record) { rex::FillGuest(base, record, 0, buffer_record::kBytes); }

// (manager, n, names out): n names of free records from the search hint on, or n zeros when the
// records from there to the end cannot give them all (the search does not wrap).
void GlGenBuffersImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), n = Arg(ctx, 1), names = Arg(ctx, 2);
  if (int32_t(n) <= 0 || names == 0 || uint64_t(n) * 4 > 0xFFFFFFFFull ||
      !rex::GuestRangeWritablePointer(base, names, n * 4)) {
    return;
  }
  const uint32_t start = Load32(base, manager + buffer_manager::kSearchHint);
  Store32(base, manager + buffer_manager::kSearchHint, 0);
  uint32_t found = 0;
  for (uint32_t i = start; i < buffer_manager::kRecordCount; ++i) {
    const uint32_t record = manager + buffer_manager::Record(i);
    if (Load32(base, record + buffer_record::kFlags) & buffer_record::kAllocated) continue;
    if (found == n) {
      Store32(base, manager + buffer_manager::kSearchHint, i);
      return;
    }
    ClearRecord(base, record);
    Store32(base, record + buffer_record::kFlags, buffer_record::kAllocated);
    Store32(base, names + 4 * found++, i + 1);
  }
  if (found == n) return;
  for (uint32_t k = 0; k < found; ++k) ClearRecord(base, manager + buffer_manager::Record(Load32(base, names + 4 * k) - 1));
  rex::FillGuest(base, names, 0, size_t(n) * 4);
}

// (manager, target, name): any name up to 5000, generated or not; 0 unbinds.
void GlBindBufferImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), slot = SlotOf(Arg(ctx, 1)), name = Arg(ctx, 2);
  if (slot == kNoSlot || name > buffer_manager::kRecordCount) return;
  const uint32_t record = name == 0 ? 0 : manager + buffer_manager::Record(name - 1);
  Store32(base, manager + buffer_manager::kBindings + 4 * slot, record);
  // Texture images read the buffer bound last, whatever its target.
  Store32(base, addr::kGlLastBoundBuffer, record);
}

void GlBoundBufferRecord(PPCContext& ctx, uint8_t* base) { ctx.r3 = Bound(base, Arg(ctx, 0), Arg(ctx, 1)); }

void GlBoundBufferName(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), record = Bound(base, manager, Arg(ctx, 1));
  ctx.r3 = record == 0 ? 0 : (record - manager - buffer_manager::kRecords) / buffer_record::kBytes + 1;
}

// (manager, target, offset, size, data): into the storage of the target's kind, which must exist and
// hold [offset, offset + size); the data must be readable.
void GlBufferSubDataImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), target = Arg(ctx, 1), offset = Arg(ctx, 2), size = Arg(ctx, 3),
                 data = Arg(ctx, 4);
  const uint32_t record = Bound(base, manager, target);
  if (record == 0) return;
  const uint32_t storage = Load32(base, record + StorageField(target));
  const uint8_t* from = size ? rex::GuestRangePointer(base, data, size) : nullptr;
  if (storage == 0 || uint64_t(offset) + size > Load32(base, record + buffer_record::kStorageSize) || (size && !from)) return;
  const bool device_buffer = IsDeviceBuffer(target);
  const uint32_t at = device_buffer ? Lock(ctx, base, target, storage) : storage;
  if (at == 0) return;
  uint8_t* to = size ? rex::GuestRangeWritablePointer(base, at + offset, size) : nullptr;
  if (to != nullptr) {
    std::memmove(to, from, size);
    rex::CallGuest(ctx, base, guest::kD3DDevice_InvalidateGpuCache, {ActiveDevice(base), at + offset, size, 0});
  }
  if (device_buffer)
    rex::CallGuest(ctx, base, target == draw::kGlArrayBuffer ? guest::kD3DResourceUnlockA : guest::kD3DResourceUnlockB,
                   {storage});
}

void ReleaseStorage(PPCContext& ctx, uint8_t* base, uint32_t record) {
  for (uint32_t field : {buffer_record::kVertexBuffer, buffer_record::kIndexBuffer}) {
    if (const uint32_t buffer = Load32(base, record + field)) rex::CallGuest(ctx, base, guest::kD3DResource_Release, {buffer});
    Store32(base, record + field, 0);
  }
  if (const uint32_t block = Load32(base, record + buffer_record::kHeapBlock)) {
    rex::CallGuest(ctx, base, top_level::addr::kHeapFree, {kPixelHeap, block});
  }
  Store32(base, record + buffer_record::kHeapBlock, 0);
  Store32(base, record + buffer_record::kFlags, Load32(base, record + buffer_record::kFlags) & ~buffer_record::kStorage);
}

// (manager, target, size, data, usage): storage of at least size bytes (a smaller one is replaced, a
// larger one kept with its size), then the data uploaded when given.
void GlBufferDataImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), target = Arg(ctx, 1), size = Arg(ctx, 2), data = Arg(ctx, 3);
  const uint32_t record = Bound(base, manager, target);
  if (record == 0) return;
  if ((Load32(base, record + buffer_record::kFlags) & buffer_record::kStorage) && Load32(base, record + buffer_record::kStorageSize) < size) {
    ReleaseStorage(ctx, base, record);
  }
  if (!(Load32(base, record + buffer_record::kFlags) & buffer_record::kStorage)) {
    uint32_t storage = 0;
    if (target == draw::kGlElementArrayBuffer) {
      storage = uint32_t(rex::CallGuest(ctx, base, guest::kD3DResourceAllocB, {size, kBufferUsage, kIndexFormat, kPool}));
    } else if (target == draw::kGlArrayBuffer) {
      storage = uint32_t(rex::CallGuest(ctx, base, guest::kD3DResourceAllocA, {size, kBufferUsage, kPool}));
    } else {
      storage = uint32_t(
          rex::CallGuest(ctx, base, top_level::addr::kHeapAlloc, {kPixelHeap, size, addr::kGlPixelBufferTag, 0}));
    }
    if (storage == 0) return;
    Store32(base, record + StorageField(target), storage);
    Store32(base, record + buffer_record::kStorageSize, size);
    Store32(base, record + buffer_record::kFlags, Load32(base, record + buffer_record::kFlags) | buffer_record::kStorage);
  }
  if (data != 0) rex::CallGuest(ctx, base, addr::kGlBufferSubDataImpl, {manager, target, 0, size, data});
}

// (manager, target, access) -> the storage's CPU address, or 0 when nothing is bound, the buffer is
// mapped already or has no storage of the target's kind.
void GlMapBufferImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), target = Arg(ctx, 1);
  const uint32_t record = Bound(base, manager, target);
  const uint32_t flags = record ? Load32(base, record + buffer_record::kFlags) : buffer_record::kMapped;
  const uint32_t storage = record ? Load32(base, record + StorageField(target)) : 0;
  if ((flags & buffer_record::kMapped) || storage == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t at = IsDeviceBuffer(target) ? Lock(ctx, base, target, storage) : storage;
  if (at != 0) Store32(base, record + buffer_record::kFlags, flags | buffer_record::kMapped);
  ctx.r3 = at;
}

// (manager, target) -> 1 when a mapped buffer was unmapped, else 0.
void GlUnmapBufferImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), target = Arg(ctx, 1);
  const uint32_t record = Bound(base, manager, target);
  if (record == 0 || !(Load32(base, record + buffer_record::kFlags) & buffer_record::kMapped)) {
    ctx.r3 = 0;
    return;
  }
  Store32(base, record + buffer_record::kFlags, Load32(base, record + buffer_record::kFlags) & ~buffer_record::kMapped);
  if (IsDeviceBuffer(target)) {
    if (const uint32_t buffer = Load32(base, record + StorageField(target)))
      rex::CallGuest(ctx, base,
                     target == draw::kGlArrayBuffer ? guest::kD3DResourceUnlockA : guest::kD3DResourceUnlockB,
                     {buffer});
  }
  ctx.r3 = 1;
}

// (array state): a 192-byte vertex buffer of twelve vertices (i, i, i, i), kept in the array state.
void GlSmallVertexBufferInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  constexpr uint32_t kVertices = 12, kBytes = kVertices * 16;
  const uint32_t buffer = uint32_t(rex::CallGuest(ctx, base, guest::kD3DResourceAllocA, {kBytes, 0, 0}));
  Store32(base, state + vertex_array_state::kSmallVertexBuffer, buffer);
  const uint32_t at = Lock(ctx, base, draw::kGlArrayBuffer, buffer);
  if (at != 0 && rex::GuestRangeWritablePointer(base, at, kBytes)) {
    for (uint32_t i = 0; i < kVertices * 4; ++i) rex::StoreF32(base, at + 4 * i, float(i / 4));
  }
  rex::CallGuest(ctx, base,
                 draw::kGlArrayBuffer == draw::kGlArrayBuffer ? guest::kD3DResourceUnlockA : guest::kD3DResourceUnlockB,
                 {buffer});
}

// ---- public entry points: the single manager ----

void GlGenBuffers(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kGlGenBuffersImpl, {addr::kGlBufferManager, Arg(ctx, 0), Arg(ctx, 1)});
}

void GlBindBuffer(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kGlBindBufferImpl, {addr::kGlBufferManager, Arg(ctx, 0), Arg(ctx, 1)});
}

void GlBufferData(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = Arg(ctx, 0), size = Arg(ctx, 1), data = Arg(ctx, 2), usage = Arg(ctx, 3);
  draw::Bracketed(ctx, base, [&] {
    rex::CallGuest(ctx, base, addr::kGlBufferDataImpl, {addr::kGlBufferManager, target, size, data, usage});
  });
}

void GlMapBuffer(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kGlMapBufferImpl, {addr::kGlBufferManager, Arg(ctx, 0), Arg(ctx, 1)});
}

void GlUnmapBuffer(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kGlUnmapBufferImpl, {addr::kGlBufferManager, Arg(ctx, 0)});
}

}  // namespace

uint32_t draw::BoundBufferRecord(const uint8_t* base, uint32_t manager, uint32_t target) {
  return Bound(base, manager, target);
}

REX_GUEST_FUNCTION(addr::kGlGenBuffersImpl, GlGenBuffersImpl)
REX_GUEST_FUNCTION(addr::kGlBindBufferImpl, GlBindBufferImpl)
// The draw reads the binding through draw::BoundBufferRecord directly; nothing replaces it here.
REX_GUEST_FUNCTION(addr::kGlBoundBufferRecord, GlBoundBufferRecord)
REX_GUEST_FUNCTION(addr::kGlBoundBufferName, GlBoundBufferName)
REX_GUEST_FUNCTION(addr::kGlBufferSubDataImpl, GlBufferSubDataImpl)
REX_GUEST_FUNCTION(addr::kGlBufferDataImpl, GlBufferDataImpl)
REX_GUEST_FUNCTION(addr::kGlMapBufferImpl, GlMapBufferImpl)
REX_GUEST_FUNCTION(addr::kGlUnmapBufferImpl, GlUnmapBufferImpl)
REX_GUEST_FUNCTION(addr::kGlSmallVertexBufferInit, GlSmallVertexBufferInit)
REX_GUEST_FUNCTION(addr::kGlGenBuffers, GlGenBuffers)
REX_GUEST_FUNCTION(addr::kGlBindBuffer, GlBindBuffer)
REX_GUEST_FUNCTION(addr::kGlBufferData, GlBufferData)
REX_GUEST_FUNCTION(addr::kGlMapBuffer, GlMapBuffer)
REX_GUEST_FUNCTION(addr::kGlUnmapBuffer, GlUnmapBuffer)

}  // namespace game::graphics
