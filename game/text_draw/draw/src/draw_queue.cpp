// The deferred draw queue (three queues of 32 slots of command lists, drawn slot by slot in push
// order and destroyed at the next clear), the command base and the flat quad command.
#include <bit>
#include <cstring>

#include <emmintrin.h>

#include "draw_state_internal.h"
#include "game/top_level/addresses.h"
#include "guest/allocation.h"
#include "guest/containers.h"

namespace game::text_draw {
namespace {

namespace gx = graphics::addr;
namespace dq = draw_queue;

uint32_t List(uint32_t index) { return addr::kDrawQueueLists + dq::kListSize * index; }

// Runs each(command) for every non-null command filed in a list, in order. The list's positions are
// re-read each step (a draw may file into the list and move its storage), through one host pointer to
// its header (the lists lie in the image's data); the storage's host place is found again only when
// its start moves (the list's words are one block).
// The command a few places on is asked into the cache meanwhile: a hint only, nothing is read from
// it here (the heap's commands lie below the high window, and a hint at any other place is void).
template <class Each>
[[gnu::always_inline]] inline void ForEachFiled(uint8_t* base, uint32_t list, Each&& each) {
  constexpr uint32_t kAhead = 4;
  const uint8_t* header = rex::HostPtr(base, list);
  uint32_t storage = rex::LoadBE32(header);
  const uint8_t* words = rex::HostPtr(base, storage);
  for (uint32_t i = 0;; ++i) {
    const uint32_t first = rex::LoadBE32(header), last = rex::LoadBE32(header + 4);
    const uint32_t at = first + 4 * i;
    if (at >= last) break;
    if (first != storage) [[unlikely]] storage = first, words = rex::HostPtr(base, first);
    const uint8_t* word = words + 4 * i;
    if (last - at > 4 * kAhead) __builtin_prefetch(base + rex::LoadBE32(word + 4 * kAhead));
    if (const uint32_t command = rex::LoadBE32(word)) each(command);
  }
}

// Finds what a command's virtual slot leads to. A flush or a clear meets long runs of commands of one
// kind, so the function found for the last slot address is kept and looked up again only when that
// address or the dispatcher's stamp differs (every change of an entry moves it, and no two dispatchers
// share one): the same function the dispatcher's look-up gives, without its tables' loads each time.
class SlotCalls {
 public:
  SlotCalls(const uint8_t* base, uint32_t slot) : slot_(slot), slot_word_(rex::HostPtr(base, 4 * slot)) {}

  // The function the command's slot leads to now, for a caller that sets the registers and calls it
  // itself (or runs its body, when it is one of the module's own). An unknown address is called
  // through the dispatcher here, which throws.
  rex::runtime::GuestFunction Found(PPCContext& ctx, uint8_t* base, uint32_t command) {
    // The slot's word is read each time (guest memory may change), through the host place found for
    // the last vtable while the command's vtable is that one.
    const uint32_t vtable = rex::Load32(base, command);
    if (vtable != vtable_) [[unlikely]] vtable_ = vtable, slot_word_ = rex::HostPtr(base, vtable + 4 * slot_);
    const uint32_t address = rex::LoadBE32(slot_word_);
    rex::runtime::FunctionDispatcher* dispatcher = rex::runtime::CurrentDispatcher();
    const uint64_t stamp = dispatcher->stamp();
    if (address != address_ || stamp != stamp_) [[unlikely]] {
      function_ = dispatcher->Lookup(address);
      if (function_ == nullptr) {
        stamp_ = 0;
        dispatcher->Call(ctx, address, base);  // throws as the dispatcher does for an unknown address
      } else {
        address_ = address, stamp_ = stamp;
      }
    }
    return function_;
  }
  // The dispatcher's stamp that the last Found read (the current one until something is called).
  uint64_t stamp() const { return stamp_; }

 private:
  const uint32_t slot_;
  uint32_t vtable_ = 0;
  const uint8_t* slot_word_;  // the slot's word in vtable_
  uint32_t address_ = 0;
  uint64_t stamp_ = 0;  // no dispatcher's stamp is 0
  rex::runtime::GuestFunction function_ = nullptr;
};

// Off the common path: a command filed outside the queues is destroyed, the misuse logged once.
[[gnu::noinline]] void DropMisfiled(PPCContext& ctx, uint8_t* base, uint32_t command, int32_t slot, int64_t queue) {
  NoteMisuse(base, 0, "draw queue: a command filed outside the queues was dropped (slot, queue)", uint32_t(slot),
             uint32_t(queue));
  if (command != 0) rex::CallVirtual(ctx, base, command, kSlotDestroy, {1});
}

// Off the common path: a full list grows through the vector's append.
[[gnu::noinline]] void AppendGrowing(PPCContext& ctx, uint8_t* base, uint32_t list, uint32_t command) {
  guest::GuestVector vector(ctx, base, list, 4);
  uint8_t word[4];
  rex::StoreBE32(word, command);
  vector.PushBack(word);
}

// (command, slot, queue offset, queue or -1 the current queue). A slot outside 0-31 or a queue
// outside 0-2 would write past the lists: the command is destroyed instead and the misuse logged once.
// The body of DrawQueuePush, inlined where the module files directly.
[[gnu::always_inline]] inline void FileCommand(PPCContext& ctx, uint8_t* base) {
  const uint32_t command = uint32_t(ctx.r3);
  const int32_t slot = int32_t(uint32_t(ctx.r4)), offset = int32_t(uint32_t(ctx.r5));
  int32_t queue = int32_t(uint32_t(ctx.r6));
  if (queue == -1) queue = int32_t(rex::Load32(base, addr::kDrawQueueCurrent));
  const int64_t q = int64_t(queue) + offset;
  if (slot < 0 || slot >= int32_t(dq::kSlots) || q < 0 || q >= int64_t(dq::kQueues)) [[unlikely]] {
    DropMisfiled(ctx, base, command, slot, q);
    return;
  }
  const uint32_t address = List(uint32_t(q) * dq::kSlots + uint32_t(slot));
  // With room left in the list's storage the word goes in place, as the vector's append puts it;
  // only a full list goes through the append, which grows the storage.
  uint8_t* words = rex::HostPtr(base, address);
  const uint32_t last = rex::LoadBE32(words + 4), end = rex::LoadBE32(words + 8);
  if (last != 0 && last < end && end - last >= 4) [[likely]] {
    rex::Store32(base, last, command);
    rex::StoreBE32(words + 4, last + 4);
    return;
  }
  AppendGrowing(ctx, base, address, command);
}

}  // namespace

void DrawQueuePush(PPCContext& ctx, uint8_t* base) { FileCommand(ctx, base); }

namespace {

void DrawQueueSaveLayout(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(rex::CallGuest(ctx, base, gx::kCoordSpacePrimary));
  const uint32_t saved = addr::kDrawQueueSavedLayout;
  rex::Store32(base, saved + dq::kSavedIndex, rex::Load32(base, record));
  rex::StoreF32(base, saved + dq::kSavedX, 0.0f);
  rex::StoreF32(base, saved + dq::kSavedY, 0.0f);
  rex::StoreF32(base, saved + dq::kSavedWidth, float(int32_t(rex::Load32(base, record + 4))));
  rex::StoreF32(base, saved + dq::kSavedHeight, float(int32_t(rex::Load32(base, record + 8))));
}

// (command, flags) -> command: the base's destroy only frees.
void DrawCommandDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t command = uint32_t(ctx.r3);
  if (uint32_t(ctx.r4) & 1) guest::GuestDelete(ctx, base, command);
  ctx.r3 = command;
}

void DrawCommandDraw(PPCContext&, uint8_t*) {}

// (record, slot, queue offset, queue)
void DrawQueueAddQuad(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  const uint32_t slot = uint32_t(ctx.r4), offset = uint32_t(ctx.r5), queue = uint32_t(ctx.r6);
  const uint32_t command = guest::GuestNew(ctx, base, quad::kCommandSize);
  // The command is written through one host pointer (a heap block never straddles the high window);
  // the record's bytes are copied as they lie (one record each side, no swap there and back).
  uint8_t* block = rex::HostPtr(base, command);
  rex::StoreBE32(block, addr::kQuadCommandVtable);
  std::memcpy(block + quad::kCommandRecord, rex::HostPtr(base, record), quad::kRecordSize);
  // The push's body runs here while the module's functions stand (the same registers set for it).
  CallOwn<FileCommand>(ctx, base, addr::kDrawQueuePush, {command, slot, offset, queue});
}

// `run`: the answer the caller has for the module's functions (from the stamp it read last).
[[gnu::always_inline]] inline void DrawQuad(PPCContext& ctx, uint8_t* base, OwnCallRun run) {
  // The command's record is read through one host pointer (a record never straddles the high window).
  const uint8_t* rec = rex::HostPtr(base, uint32_t(ctx.r3) + quad::kCommandRecord);
  const uint8_t alpha = rec[quad::kColour + 3];
  if (!AboveThreshold(base, float(alpha))) return;
  auto f = [&](uint32_t field) { return std::bit_cast<float>(rex::LoadBE32(rec + field)); };
  const float x = f(quad::kX), y = f(quad::kY), w = f(quad::kWidth), h = f(quad::kHeight);
  const uint32_t layout = rex::LoadBE32(rec + quad::kLayout), blend = rex::LoadBE32(rec + quad::kBlend);
  // The colour word alpha, c2, c1, c0 from the high byte down is the record's four bytes reversed.
  // A vertex's second doubleword, z (0.0) and then that colour word, is made here as one 64-bit
  // value (kept whole across the calls below: a 32-bit value kept and read back widened would wait
  // for its store).
  uint32_t colour_bytes;
  std::memcpy(&colour_bytes, rec + quad::kColour, 4);
  const uint64_t z_colour = uint64_t(rex::ByteSwap32(colour_bytes)) << 32;

  // Four vertices in strip order A, B, D, C, then a point to convert through. Each vertex is two
  // doublewords as they lie in guest memory: its x and y in guest order, then z (0.0) and the colour
  // word, the same for all four.
  static_assert(quad_vertex::kColour == 12 && quad_vertex::kSize == 16);
  rex::GuestStackFrame frame(ctx, base, 4 * quad_vertex::kSize + 8);
  const uint32_t vertices = frame.Local(), point = frame.Local(4 * quad_vertex::kSize);
  auto guest_pair = [](float first, float second) {
    return rex::ByteSwap64(uint64_t(std::bit_cast<uint32_t>(first)) << 32 | std::bit_cast<uint32_t>(second));
  };
  uint64_t a, b, d, c;
  if (layout == 16) {
    const float right = x + w, bottom = y + h;
    a = guest_pair(x, y), b = guest_pair(x, bottom), d = guest_pair(right, y), c = guest_pair(right, bottom);
  } else {
    float out[4][2] = {{x, y}, {x, y + h}, {x + w, y}, {x + w, y + h}};  // A, B, D, C
    const uint32_t current = CurrentLayout(ctx, base);
    // Corners convert in the order A, B, C, D.
    for (int k : {0, 1, 3, 2}) {
      rex::StoreF32(base, point, out[k][0]);
      rex::StoreF32(base, point + 4, out[k][1]);
      Call(ctx, base, gx::kCoordSpaceMapPoint, {point, current, point, layout});
      out[k][0] = rex::LoadF32(base, point);
      out[k][1] = rex::LoadF32(base, point + 4);
    }
    a = guest_pair(out[0][0], out[0][1]), b = guest_pair(out[1][0], out[1][1]);
    d = guest_pair(out[2][0], out[2][1]), c = guest_pair(out[3][0], out[3][1]);
    run.Passed();
  }
  // The module's functions are asked for only after a call through the dispatcher.
  state::Blend(run, ctx, base, 1);
  state::BlendMode(run, ctx, base, blend);
  uint8_t* v = rex::HostPtr(base, vertices);
  // One store a vertex, made of the two values themselves (a copy of them from memory in wider
  // pieces than they were kept in would wait for their stores).
  for (const uint64_t xy : {a, b, d, c}) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v), _mm_set_epi64x(int64_t(z_colour), int64_t(xy)));
    v += quad_vertex::kSize;
  }
  state::VertexArray(run, ctx, base, 1);
  state::ColorArray(run, ctx, base, 1);
  state::VertexPointer(run, ctx, base, quad_vertex::kSize, vertices);
  state::ColorPointer(run, ctx, base, quad_vertex::kSize, vertices + quad_vertex::kColour);
  run.Call(ctx, base, gx::kGlApplyShaderState);
  run.Call(ctx, base, gx::kGlDrawArrays, {gl::kTriangleStrip, 0, 4});
  state::VertexArray(run, ctx, base, 0);
  state::ColorArray(run, ctx, base, 0);
}

void QuadCommandDraw(PPCContext& ctx, uint8_t* base) { DrawQuad(ctx, base, OwnCallRun()); }

// (queue 0-2): draws every command of the queue's slots in order; the commands stay filed. A command
// whose draw slot leads to the quad's draw has that body run here, with the registers set as for the
// call.
void DrawQueueFlush(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = uint32_t(ctx.r3);
  state::Reset(ctx, base);
  Call(ctx, base, gx::kGlMatrixMode, {gl::kModelView});
  Call(ctx, base, gx::kGlLoadIdentity);
  if (queue < dq::kQueues) {
    SlotCalls calls(base, kSlotDraw);
    for (uint32_t slot = 0; slot < dq::kSlots; ++slot) {
      ForEachFiled(base, List(queue * dq::kSlots + slot), [&](uint32_t command) {
        const rex::runtime::GuestFunction draw = calls.Found(ctx, base, command);
        ctx.r3 = command;
        if (draw == &QuadCommandDraw) [[likely]] {
          DrawQuad(ctx, base, OwnCallRun(calls.stamp()));
        } else {
          draw(ctx, base);
        }
      });
    }
  } else {
    NoteMisuse(base, 1, "draw queue: flush of a queue that does not exist", queue, 0);
  }
  state::Reset(ctx, base);
}

// Destroys and frees every filed command; the lists keep their storage. The deletions run between
// heap 7's deferral and flush of frees, each of which takes and releases that heap's lock itself.
// A command whose destroy slot leads to the base's destroy (a quad) is freed here, with the registers
// set as for the call: the same body, without the call. While the default heap serves the deletes
// (asked again after each call of guest code), a run of such commands is freed together, in order,
// before anything else is called: nothing else runs in between, so nothing can tell.
// The blocks of a run of destroyed commands not yet freed (freed also when a look-up throws).
class HeldFrees {
 public:
  HeldFrees() = default;
  HeldFrees(const HeldFrees&) = delete;
  HeldFrees& operator=(const HeldFrees&) = delete;
  ~HeldFrees() { Free(); }
  void Hold(uint32_t block) {
    blocks_[held_++] = block;
    if (held_ == kRun) Free();
  }
  void Free() {
    if (held_ == 0) return;
    guest::DefaultHeapFreeEach(blocks_, held_);
    held_ = 0;
  }

 private:
  static constexpr uint32_t kRun = 64;
  uint32_t blocks_[kRun];
  uint32_t held_ = 0;
};

void DrawQueueClearAll(PPCContext& ctx, uint8_t* base) {
  Call(ctx, base, top_level::addr::kHeapDeferFrees, {7});
  bool in_host = guest::DefaultHeapServesDelete();
  HeldFrees run;
  SlotCalls calls(base, kSlotDestroy);
  for (uint32_t index = 0; index < dq::kLists; ++index) {
    const uint32_t list = List(index);
    ForEachFiled(base, list, [&](uint32_t command) {
      const rex::runtime::GuestFunction destroy = calls.Found(ctx, base, command);
      ctx.r3 = command;
      ctx.r4 = 1;
      if (destroy != &DrawCommandDestroy) [[unlikely]] {
        run.Free();
        destroy(ctx, base);
        in_host = guest::DefaultHeapServesDelete();
      } else if (in_host) [[likely]] {
        run.Hold(command);
      } else {
        guest::GuestDelete(ctx, base, command);
      }
    });
    run.Free();
    rex::Store32(base, list + 4, rex::Load32(base, list));
  }
  Call(ctx, base, top_level::addr::kHeapFlushFrees, {7});
}

void DrawQueueClearAtExit(PPCContext& ctx, uint8_t* base) { DrawQueueClearAll(ctx, base); }

}  // namespace

// The filing functions call DrawQueuePush directly while no test or hook stands at it (CallOwn).
REX_GUEST_FUNCTION(addr::kDrawQueuePush, DrawQueuePush)
REX_GUEST_FUNCTION(addr::kDrawQueueFlush, DrawQueueFlush)
REX_GUEST_FUNCTION(addr::kDrawQueueClearAll, DrawQueueClearAll)
REX_GUEST_FUNCTION(addr::kDrawQueueClearAtExit, DrawQueueClearAtExit)
REX_GUEST_FUNCTION(addr::kDrawQueueSaveLayout, DrawQueueSaveLayout)
REX_GUEST_FUNCTION(addr::kDrawCommandDestroy, DrawCommandDestroy)
REX_GUEST_FUNCTION(addr::kDrawCommandDraw, DrawCommandDraw)
REX_GUEST_FUNCTION(addr::kDrawQueueAddQuad, DrawQueueAddQuad)
REX_GUEST_FUNCTION(addr::kQuadCommandDraw, QuadCommandDraw)

}  // namespace game::text_draw
