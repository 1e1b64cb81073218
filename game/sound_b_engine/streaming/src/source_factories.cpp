// The two source factories of an owner's sources: kind 0 built in line (72 bytes), kind 1 by its own
// constructor (80 bytes); each runs the common set-up, is dropped again when that fails, and otherwise
// clears its attached object's held word and joins the owner's source list.
#include "game/sound_b_processing/addresses.h"
#include "rex/function_table.h"
#include "streaming_internal.h"

namespace game::sound_b_engine {
namespace {

using namespace streaming;

void Finish(PPCContext& ctx, uint8_t* base, uint32_t source, uint32_t record) {
  if (rex::CallGuestU32(ctx, base, bp::kSndBPlayerSetup, {source, record}) == 0) {
    rex::CallVirtual(ctx, base, source, source::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, bp::kSndBVoiceSetWord190, {L(base, source + source::kAttached), 0});
  const uint32_t owner = L(base, record);
  rex::CallGuest(ctx, base, bp::kSndBListAppendInner, {L(base, owner + source::kOwnerList), source});
  ctx.r3 = source;
}

uint32_t New(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t size, uint32_t tag, uint32_t message) {
  const uint32_t allocator = L(base, L(base, record) + source::kOwnerAllocator);
  const uint32_t source = rex::CallGuestU32(ctx, base, ba::kSndBNew, {size, allocator, 2, tag, 4});
  if (source == 0) rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, message, uint64_t(int64_t(-3))});
  return source;
}

// SndBCreateSourceKind0 (r3 configuration record) -> source or 0. Record words 4 and 6 are not read.
void SndBCreateSourceKind0(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = rex::Low32(ctx.r3);
  const uint32_t source = New(ctx, base, record, source::kKind0Size, addr::kSndBSourceKind0Tag, addr::kMsgSourceKind0NoMemory);
  if (source == 0) {
    ctx.r3 = 0;
    return;
  }
  S(base, source, bp::kSndBPlayerBaseClass);
  rex::FillGuest(base, source + 4, 0, source::kKind0Size - 4);
  S(base, source + source::kOwner, L(base, record));
  const std::pair<uint32_t, uint32_t> words[] = {{source::kWord1, 1}, {source::kWord2, 2}, {source::kWord3, 3}, {source::kWord5, 5},
                                                 {source::kWord7, 7}, {source::kWord8, 8}, {source::kWord9, 9}};
  for (const auto& [field, word] : words) S(base, source + field, L(base, record + 4 * word));
  S(base, source, bp::kSndBMemoryPlayerClass);
  Finish(ctx, base, source, record);
}

// SndBCreateSourceKind1 (r3 configuration record) -> source or 0.
void SndBCreateSourceKind1(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = rex::Low32(ctx.r3);
  const uint32_t source = New(ctx, base, record, source::kKind1Size, addr::kSndBSourceKind1Tag, addr::kMsgSourceKind1NoMemory);
  if (source == 0) {
    ctx.r3 = 0;
    return;
  }
  if (rex::CallGuestU32(ctx, base, bp::kSndBFilePlayerConstruct, {source, record}) == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgSourceKind1NoMemory, uint64_t(int64_t(-3))});
    rex::CallGuest(ctx, base, ba::kSndBDelete, {source, source::kKind1Size});  // nothing was made in it
    ctx.r3 = 0;
    return;
  }
  Finish(ctx, base, source, record);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBCreateSourceKind0, SndBCreateSourceKind0)
REX_GUEST_FUNCTION(addr::kSndBCreateSourceKind1, SndBCreateSourceKind1)

}  // namespace game::sound_b_engine
