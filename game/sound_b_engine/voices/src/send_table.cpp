// The send table: the mixer at the root of a render tree, a fixed number of send slots rendered into
// one cleared bus; and the member lists of bus units, whose active members' sends are mixed in.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "rex/function_table.h"
#include "engine_internal.h"

namespace game::sound_b_engine {
namespace {

// SndBSendTableFree (r3 table): values, then entries, back to the allocator.
void SndBSendTableFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = uint32_t(ctx.r3);
  const uint32_t allocator = rex::Load32(base, table + send_table::kAllocator);
  for (const uint32_t field : {send_table::kValues, send_table::kEntries}) {
    if (const uint32_t block = rex::Load32(base, table + field); block != 0) {
      rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {allocator, block});
      rex::Store32(base, table + field, 0);
    }
  }
}

// SndBSendTableAllocate (r3 table) -> 1, or 0 with nothing held after an out-of-memory report.
void SndBSendTableAllocate(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = uint32_t(ctx.r3);
  const uint32_t allocator = rex::Load32(base, table + send_table::kAllocator);
  const uint32_t capacity = rex::Load32(base, table + send_table::kCapacity);
  // A capacity whose arrays would not fit the address space is as unobtainable as the memory.
  const uint32_t bytes = capacity > 0x3FFFFFFFu ? 0 : 4 * capacity;
  auto take = [&](uint32_t field) {
    const uint32_t block = capacity > 0x3FFFFFFFu
                               ? 0
                               : uint32_t(rex::CallGuest(ctx, base, ba::kSndBAllocSlot0, {allocator, bytes, addr::kSndBSendTableArrayTag, 8}));
    rex::Store32(base, table + field, block);
    if (block != 0) rex::FillGuest(base, block, 0, bytes);
    return block != 0;
  };
  if (!take(send_table::kEntries) || !take(send_table::kValues)) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgSendTableArrayNoMemory, kNoMemory});
    rex::CallGuest(ctx, base, addr::kSndBSendTableFree, {table});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = 1;
}

// SndBSendTableCreate (r3 allocator, r4 name, r5 capacity, r6 user word) -> table or 0.
void SndBSendTableCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3), name = uint32_t(ctx.r4);
  const uint32_t capacity = uint32_t(ctx.r5), user = uint32_t(ctx.r6);
  const uint32_t table = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {send_table::kSize, allocator, addr::kSndBSendTableTag, send_table::kAlignment}));
  if (table == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgSendTableNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, table + node::kClass, addr::kSndBSendTableClass);
  rex::Store32(base, table + send_table::kName, name);
  for (uint32_t w = 0; w < 4; ++w) rex::Store32(base, table + node::kTreeWords + 4 * w, 0);
  rex::Store32(base, table + send_table::kBaseAllocator, allocator);
  rex::Store32(base, table + send_table::kAllocator, allocator);
  rex::Store32(base, table + send_table::kCapacity, capacity);
  rex::Store32(base, table + send_table::kUserWord, user);
  rex::Store32(base, table + send_table::kEntries, 0);
  rex::Store32(base, table + send_table::kValues, 0);
  if (rex::CallGuest(ctx, base, addr::kSndBSendTableAllocate, {table}) == 0) {
    rex::CallVirtual(ctx, base, table, node::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = table;
}

// SndBSendTableDestroy (r3 table): the arrays, then the object.
void SndBSendTableDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, addr::kSndBSendTableFree, {table});
  rex::CallVirtual(ctx, base, table, node::kSlotDelete, {1});
}

// Deleting destructor (r3 table, r4 flags) -> table.
void SndBSendTableDelete(PPCContext& ctx, uint8_t* base) { NodeDelete(ctx, base, addr::kSndBSendTableClass, send_table::kSize); }

// SndBSendTableAdd (r3 table, r4 send, r5 value) -> the lowest free index, or -1 when none is free.
void SndBSendTableAdd(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = uint32_t(ctx.r3);
  const uint32_t capacity = rex::Load32(base, table + send_table::kCapacity);
  const uint32_t entries = rex::Load32(base, table + send_table::kEntries), values = rex::Load32(base, table + send_table::kValues);
  for (uint32_t i = 0; i < capacity; ++i) {
    if (rex::Load32(base, entries + 4 * i) != 0) continue;
    rex::Store32(base, entries + 4 * i, uint32_t(ctx.r4));
    rex::Store32(base, values + 4 * i, uint32_t(ctx.r5));
    ctx.r3 = i;
    return;
  }
  ctx.r3 = uint64_t(int64_t(-1));
}

// SndBSendTableRemove (r3 table, r4 index) -> 1 when the index named an entry (its value word stays).
void SndBSendTableRemove(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = uint32_t(ctx.r3);
  const int32_t index = int32_t(uint32_t(ctx.r4));
  const int32_t capacity = int32_t(rex::Load32(base, table + send_table::kCapacity));
  if (index < 0 || index >= capacity) {
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, rex::Load32(base, table + send_table::kEntries) + 4 * uint32_t(index), 0);
  ctx.r3 = 1;
}

// The table's render (r3 table, r4 bus): the bus cleared, every send mixed in, every channel produced.
void SndBSendTableRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = uint32_t(ctx.r3), bus = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, bm::kSndBBusClear, {bus});
  const uint32_t capacity = rex::Load32(base, table + send_table::kCapacity);
  const uint32_t entries = rex::Load32(base, table + send_table::kEntries);
  for (uint32_t i = 0; i < capacity; ++i) {
    if (const uint32_t s = rex::Load32(base, entries + 4 * i); s != 0) {
      if (rex::OwnFunctionsStand<kOwnSendMix>()) [[likely]] {
        rex::detail::SetArgumentRegisters(ctx, 3, {bus, s});
        SndBSendMix(ctx, base);
      } else {
        rex::CallGuest(ctx, base, addr::kSndBSendMix, {bus, s});
      }
    }
  }
  rex::Store32(base, bus + sound_b_processing::channel_set::kChannelCount, rex::Load32(base, bus + sound_b_processing::channel_set::kBufferCount));
}

// SndBMemberListCreate (r3 allocator) -> an empty list, or 0 after an out-of-memory report.
void SndBMemberListCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3);
  const uint32_t list = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {member_list::kSize, allocator, addr::kSndBMemberListTag, 4}));
  if (list == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgMemberListNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, list + member_list::kAllocator, allocator);
  rex::Store32(base, list + member_list::kFirst, 0);
  rex::Store32(base, list + member_list::kLast, 0);
  rex::Store32(base, list + member_list::kCount, 0);
  ctx.r3 = list;
}

// SndBMemberListMix (r3 list, r4 bus): the send of every member that says it is to be heard.
void SndBMemberListMix(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = uint32_t(ctx.r3), bus = uint32_t(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, member_list::kScratchSize);
  for (uint32_t link = rex::Load32(base, list + member_list::kFirst); link != 0;) {
    const uint32_t next = rex::Load32(base, link + member_list::kLinkNext);
    const uint32_t member = link - member_list::kMemberLink;
    if (rex::CallVirtual(ctx, base, member, member_list::kSlotIsMixActive, {frame.Local()}) != 0) {
      const uint32_t record = rex::Load32(base, member + member_list::kMemberRecord);
      rex::CallGuest(ctx, base, addr::kSndBSendMix, {bus, record + member_list::kRecordSend});
    }
    link = next;
  }
}

// SndBMemberListDestroy (r3 list): every member unlinked (its link cleared), then the list released.
void SndBMemberListDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = uint32_t(ctx.r3);
  for (uint32_t link = rex::Load32(base, list + member_list::kFirst); link != 0;) {
    const uint32_t previous = rex::Load32(base, link + member_list::kLinkPrevious);
    const uint32_t next = rex::Load32(base, link + member_list::kLinkNext);
    if (rex::Load32(base, list + member_list::kFirst) == link) rex::Store32(base, list + member_list::kFirst, next);
    if (rex::Load32(base, list + member_list::kLast) == link) rex::Store32(base, list + member_list::kLast, previous);
    if (previous != 0) rex::Store32(base, previous + member_list::kLinkNext, next);
    if (next != 0) rex::Store32(base, next + member_list::kLinkPrevious, previous);
    rex::Store32(base, link + member_list::kLinkPrevious, 0);
    rex::Store32(base, link + member_list::kLinkNext, 0);
    rex::Store32(base, list + member_list::kCount, rex::Load32(base, list + member_list::kCount) - 1);
    link = next;
  }
  rex::CallGuest(ctx, base, ba::kSndBDelete, {list, member_list::kSize});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBSendTableCreate, SndBSendTableCreate)
REX_GUEST_FUNCTION(addr::kSndBSendTableAllocate, SndBSendTableAllocate)
REX_GUEST_FUNCTION(addr::kSndBSendTableFree, SndBSendTableFree)
REX_GUEST_FUNCTION(addr::kSndBSendTableDestroy, SndBSendTableDestroy)
REX_GUEST_FUNCTION(addr::kSndBSendTableDelete, SndBSendTableDelete)
REX_GUEST_FUNCTION(addr::kSndBSendTableAdd, SndBSendTableAdd)
REX_GUEST_FUNCTION(addr::kSndBSendTableRemove, SndBSendTableRemove)
REX_GUEST_FUNCTION(addr::kSndBSendTableRender, SndBSendTableRender)
REX_GUEST_FUNCTION(addr::kSndBMemberListCreate, SndBMemberListCreate)
REX_GUEST_FUNCTION(addr::kSndBMemberListMix, SndBMemberListMix)
REX_GUEST_FUNCTION(addr::kSndBMemberListDestroy, SndBMemberListDestroy)

}  // namespace game::sound_b_engine
