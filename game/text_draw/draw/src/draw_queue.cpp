// The deferred draw queue (three queues of 32 slots of command lists, drawn slot by slot in push
// order and destroyed at the next clear), the command base and the flat quad command.
#include <bit>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

#include "draw_state_internal.h"
#include "game/top_level/heap_addresses.h"
#include "guest/allocation.h"
#include "guest/containers.h"
#include "rex/guest_simd.h"

namespace game::text_draw {
namespace {

uint32_t List(uint32_t index) { return addr::kDrawQueueLists + draw_queue::kListSize * index; }

// Runs each(command) for every non-null command filed in a list, in order, through one host pointer
// to the list's header (the lists lie in the image's data); the storage's host place is found again
// only when its start moves (the list's words are one block). The list's positions are read again
// after each command (a draw may file into the list and move its storage), unless each returns false
// to say that it ran no guest code: then nothing can have changed them.
// The command a few places on is asked into the cache meanwhile: a hint only, nothing is read from
// it here (the heap's commands lie below the high window, and a hint at any other place is void).
template <class Each>
[[gnu::always_inline]] inline void ForEachFiled(uint8_t* base, uint32_t list, Each&& each) {
  constexpr uint32_t kAhead = 4;
  const uint8_t* header = rex::HostPtr(base, list);
  uint32_t storage = rex::LoadBE32(header);
  uint32_t first = storage, last = rex::LoadBE32(header + 4);
  const uint8_t* words = rex::HostPtr(base, storage);
  for (uint32_t i = 0;; ++i) {
    const uint32_t at = first + 4 * i;
    if (at >= last) break;
    const uint8_t* word = words + 4 * i;
    if (last - at > 4 * kAhead) __builtin_prefetch(base + rex::LoadBE32(word + 4 * kAhead));
    const uint32_t command = rex::LoadBE32(word);
    if (command == 0) continue;
    bool ran = true;
    if constexpr (std::is_void_v<decltype(each(command))>) {
      each(command);
    } else {
      ran = each(command);
    }
    if (ran) {
      first = rex::LoadBE32(header), last = rex::LoadBE32(header + 4);
      if (first != storage) [[unlikely]] storage = first, words = rex::HostPtr(base, first);
    }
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
  // `ran`: whether guest code may have run since the last look (false: the dispatcher's entries are
  // the ones that look found, as nothing was called on this thread since; a change another thread
  // makes meanwhile is the same as one made a moment later).
  rex::runtime::GuestFunction Found(PPCContext& ctx, uint8_t* base, uint32_t command, bool ran = true) {
    // The slot's word is read each time (guest memory may change), through the host place found for
    // the last vtable while the command's vtable is that one.
    const uint32_t vtable = rex::Load32(base, command);
    if (vtable != vtable_) [[unlikely]] vtable_ = vtable, slot_word_ = rex::HostPtr(base, vtable + 4 * slot_);
    const uint32_t address = rex::LoadBE32(slot_word_);
    if (!ran && address == address_ && stamp_ != 0) [[likely]] return function_;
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
  if (slot < 0 || slot >= int32_t(draw_queue::kSlots) || q < 0 || q >= int64_t(draw_queue::kQueues)) [[unlikely]] {
    DropMisfiled(ctx, base, command, slot, q);
    return;
  }
  const uint32_t address = List(uint32_t(q) * draw_queue::kSlots + uint32_t(slot));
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
  const uint32_t record = uint32_t(rex::CallGuest(ctx, base, gfx::kCoordSpacePrimary));
  const uint32_t saved = addr::kDrawQueueSavedLayout;
  rex::Store32(base, saved + draw_queue::kSavedIndex, rex::Load32(base, record));
  rex::StoreF32(base, saved + draw_queue::kSavedX, 0.0f);
  rex::StoreF32(base, saved + draw_queue::kSavedY, 0.0f);
  rex::StoreF32(base, saved + draw_queue::kSavedWidth, float(int32_t(rex::Load32(base, record + 4))));
  rex::StoreF32(base, saved + draw_queue::kSavedHeight, float(int32_t(rex::Load32(base, record + 8))));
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
  const uint32_t command = guest::GuestNew(ctx, base, quad::kCommandSize);
  // The command is written through one host pointer (a heap block never straddles the high window);
  // the record's bytes are copied as they lie (one record each side, no swap there and back). The
  // allocation leaves the caller's registers as they are (a call made for it runs on a copy of them),
  // so they are read after it.
  uint8_t* block = rex::HostPtr(base, command);
  rex::StoreBE32(block, addr::kQuadCommandVtable);
  std::memcpy(block + quad::kCommandRecord, rex::HostPtr(base, uint32_t(ctx.r3)), quad::kRecordSize);
  // The push's body runs here while the module's functions stand, with the registers set for it:
  // the command, then the caller's slot, queue offset and queue words.
  ctx.r3 = command;
  ctx.r4 = uint32_t(ctx.r4), ctx.r5 = uint32_t(ctx.r5), ctx.r6 = uint32_t(ctx.r6);
  CallOwn<FileCommand>(ctx, base, addr::kDrawQueuePush);
}

// `run`: the answer the caller has for the module's functions (from the stamp it read last).
[[gnu::always_inline]] inline void DrawQuad(PPCContext& ctx, uint8_t* base, OwnCallRun run) {
  // The command's record is read through one host pointer (a record never straddles the high window).
  const uint8_t* rec = rex::HostPtr(base, uint32_t(ctx.r3) + quad::kCommandRecord);
  const uint8_t alpha = rec[quad::kColour + 3];
  if (!AboveThreshold(base, float(alpha))) return;
  const uint32_t layout = rex::LoadBE32(rec + quad::kLayout), blend = rex::LoadBE32(rec + quad::kBlend);
  // The colour word alpha, c2, c1, c0 from the high byte down is the record's four bytes reversed.
  // A vertex's second doubleword, z (0.0) and then that colour word, is the same for all four.
  uint32_t colour_bytes;
  std::memcpy(&colour_bytes, rec + quad::kColour, 4);
  const __m128i z_colour = _mm_set1_epi64x(int64_t(uint64_t(rex::ByteSwap32(colour_bytes)) << 32));

  // Four vertices in strip order A, B, D, C, then a point to convert through. Each vertex is two
  // doublewords as they lie in guest memory: its x and y in guest order, then z and the colour word.
  // The corners' x and y words are kept in guest order, A and B in `ab`, D and C in `dc`.
  static_assert(quad_vertex::kColour == 12 && quad_vertex::kSize == 16);
  static_assert(quad::kX == 0 && quad::kY == 4 && quad::kWidth == 8 && quad::kHeight == 12);
  rex::GuestStackFrame frame(ctx, base, 4 * quad_vertex::kSize + 8);
  const uint32_t vertices = frame.Local(), point = frame.Local(4 * quad_vertex::kSize);
  __m128i ab, dc;
  if (layout == 16) {
    // x, y, w, h as host floats; the sums x + w and y + h, each as one float addition; then the
    // words x, y, x + w, y + h back in guest order, from which the corners are picked.
    const __m128 xywh =
        _mm_castsi128_ps(rex::SwapBE32x4Sse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rec + quad::kX))));
    const __m128 sums = _mm_add_ps(xywh, _mm_movehl_ps(xywh, xywh));  // x + w, y + h in the low lanes
    const __m128i words = rex::SwapBE32x4Sse2(_mm_castps_si128(_mm_movelh_ps(xywh, sums)));
    ab = _mm_shuffle_epi32(words, _MM_SHUFFLE(3, 0, 1, 0));  // (x, y), (x, y + h)
    dc = _mm_shuffle_epi32(words, _MM_SHUFFLE(3, 2, 1, 2));  // (x + w, y), (x + w, y + h)
  } else {
    auto f = [&](uint32_t field) { return std::bit_cast<float>(rex::LoadBE32(rec + field)); };
    const float x = f(quad::kX), y = f(quad::kY), w = f(quad::kWidth), h = f(quad::kHeight);
    float out[4][2] = {{x, y}, {x, y + h}, {x + w, y}, {x + w, y + h}};  // A, B, D, C
    const uint32_t current = CurrentLayout(ctx, base);
    // Corners convert in the order A, B, C, D.
    for (int k : {0, 1, 3, 2}) {
      rex::StoreF32(base, point, out[k][0]);
      rex::StoreF32(base, point + 4, out[k][1]);
      rex::CallGuest(ctx, base, gfx::kCoordSpaceMapPoint, {point, current, point, layout});
      out[k][0] = rex::LoadF32(base, point);
      out[k][1] = rex::LoadF32(base, point + 4);
    }
    const __m128i words[2] = {_mm_castps_si128(_mm_loadu_ps(out[0])), _mm_castps_si128(_mm_loadu_ps(out[2]))};
    ab = rex::SwapBE32x4Sse2(words[0]), dc = rex::SwapBE32x4Sse2(words[1]);
    run.Passed();
  }
  // The module's functions are asked for only after a call through the dispatcher.
  state::Blend(run, ctx, base, 1);
  state::BlendMode(run, ctx, base, blend);
  uint8_t* v = rex::HostPtr(base, vertices);
  auto store = [&](uint32_t k, __m128i vertex) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + k * quad_vertex::kSize), vertex);
  };
  store(0, _mm_unpacklo_epi64(ab, z_colour));
  store(1, _mm_unpackhi_epi64(ab, z_colour));
  store(2, _mm_unpacklo_epi64(dc, z_colour));
  store(3, _mm_unpackhi_epi64(dc, z_colour));
  state::VertexArray(run, ctx, base, 1);
  state::ColorArray(run, ctx, base, 1);
  state::VertexPointer(run, ctx, base, quad_vertex::kSize, vertices);
  state::ColorPointer(run, ctx, base, quad_vertex::kSize, vertices + quad_vertex::kColour);
  run.Call(ctx, base, gfx::kGlApplyShaderState);
  run.Call(ctx, base, gfx::kGlDrawArrays, {gl::kTriangleStrip, 0, 4});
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
  rex::CallGuest(ctx, base, gfx::kGlMatrixMode, {gl::kModelView});
  rex::CallGuest(ctx, base, gfx::kGlLoadIdentity);
  if (queue < draw_queue::kQueues) {
    SlotCalls calls(base, kSlotDraw);
    for (uint32_t slot = 0; slot < draw_queue::kSlots; ++slot) {
      ForEachFiled(base, List(queue * draw_queue::kSlots + slot), [&](uint32_t command) {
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
  rex::CallGuest(ctx, base, top_level::addr::kHeapDeferFrees, {7});
  bool in_host = guest::DefaultHeapServesDelete();
  HeldFrees run;
  SlotCalls calls(base, kSlotDestroy);
  // The vtable of the command held last, while no guest code has run since it was looked at: a
  // command with the same vtable is held in turn without a look (nothing can have changed the slot's
  // word or the dispatcher's entries on this thread since; a change another thread makes meanwhile
  // is the same as one made a moment later).
  uint32_t held_vtable = 0;
  bool ran = true;  // whether guest code may have run since the last look at a slot
  for (uint32_t index = 0; index < draw_queue::kLists; ++index) {
    const uint32_t list = List(index);
    ForEachFiled(base, list, [&](uint32_t command) {
      if (!ran && rex::Load32(base, command) == held_vtable) [[likely]] {
        ctx.r3 = command;
        ctx.r4 = 1;
        run.Hold(command);  // frees in the default heap only: no guest code
        return false;
      }
      const rex::runtime::GuestFunction destroy = calls.Found(ctx, base, command, ran);
      ctx.r3 = command;
      ctx.r4 = 1;
      if (destroy == &DrawCommandDestroy && in_host) [[likely]] {
        held_vtable = rex::Load32(base, command);
        run.Hold(command);
        ran = false;
        return false;
      }
      if (destroy != &DrawCommandDestroy) {
        run.Free();
        destroy(ctx, base);
        in_host = guest::DefaultHeapServesDelete();
      } else {
        guest::GuestDelete(ctx, base, command);
      }
      ran = true;
      return true;
    });
    run.Free();
    rex::Store32(base, list + 4, rex::Load32(base, list));
  }
  rex::CallGuest(ctx, base, top_level::addr::kHeapFlushFrees, {7});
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
