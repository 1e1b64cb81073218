// The message stream: one transfer routine that measures, writes or reads a message field by
// field, the 6-byte header every message opens with, and the member state message (type 5).
#include "game/online/addresses.h"
#include "game/screens/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "lobby_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::online {
namespace {

int32_t Transfer(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t field, uint32_t count, bool peek) {
  const int32_t status = int32_t(rex::Load32(base, stream + net_stream::kStatus));
  if (status != 0) return status;
  const uint32_t buffer = rex::Load32(base, stream + net_stream::kBuffer);
  const uint32_t position = rex::Load32(base, stream + net_stream::kPosition);
  if (buffer != 0) {
    const uint32_t capacity = rex::Load32(base, stream + net_stream::kCapacity);
    // Never adds position and count: a count read from the wire may be near 2^32.
    if (position > capacity || count > capacity - position) {
      rex::Store32(base, stream + net_stream::kStatus, 0xFFFFFFFFu);
    } else if (count != 0) {
      const bool writing = rex::Load8(base, stream + net_stream::kWriting) != 0;
      if (writing) {
        rex::CallGuest(ctx, base, top_level::addr::kMemCopy, {buffer + position, field, count});
      } else {
        rex::CallGuest(ctx, base, top_level::addr::kMemCopy, {field, buffer + position, count});
      }
    }
  }
  if (!peek) rex::Store32(base, stream + net_stream::kPosition, position + count);
  return int32_t(rex::Load32(base, stream + net_stream::kStatus));
}

// NetStreamReadWrite (r3 = stream, r4 = field, r5 = byte count, r6 = peek, low byte) -> r3 = status
void NetStreamReadWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = uint32_t(ctx.r3), field = uint32_t(ctx.r4), count = uint32_t(ctx.r5);
  const bool peek = (ctx.r6 & 0xFF) != 0;
  ctx.r3 = uint64_t(int64_t(Transfer(ctx, base, stream, field, count, peek)));
}

void Header(PPCContext& ctx, uint8_t* base, uint32_t message, uint32_t stream) {
  rex::CallGuest(ctx, base, addr::kNetStreamReadWrite, {stream, message + net_message::kType, 1, 0});
  rex::CallGuest(ctx, base, addr::kNetStreamReadWrite, {stream, message + net_message::kForward, 1, 0});
  rex::CallGuest(ctx, base, addr::kNetStreamReadWrite, {stream, message + net_message::kSendFlags, 4, 0});
}

// NetMessageSerializeHeader (r3 = message, r4 = stream) -> r3 = status
void NetMessageSerializeHeader(PPCContext& ctx, uint8_t* base) {
  const uint32_t message = uint32_t(ctx.r3), stream = uint32_t(ctx.r4);
  Header(ctx, base, message, stream);
  ctx.r3 = uint64_t(int64_t(int32_t(rex::Load32(base, stream + net_stream::kStatus))));
}

// MemberStateMessageSerialize (r3 = message, r4 = stream) -> r3 = status
void MemberStateMessageSerialize(PPCContext& ctx, uint8_t* base) {
  const uint32_t message = uint32_t(ctx.r3), stream = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, addr::kNetMessageSerializeHeader, {message, stream});
  rex::CallGuest(ctx, base, addr::kNetStreamReadWrite,
                 {stream, message + member_state_message::kAddressBlock, member::kAddressBlockSize, 0});
  rex::CallGuest(ctx, base, addr::kNetStreamReadWrite,
                 {stream, message + member_state_message::kForwardRequest, 1, 0});
  rex::CallGuest(ctx, base, addr::kNetStreamReadWrite,
                 {stream, message + member_state_message::kTimestamp, 8, 0});
  rex::CallGuest(ctx, base, addr::kNetStreamReadWrite,
                 {stream, message + member_state_message::kStateBlock, 16, 0});
  ctx.r3 = uint64_t(int64_t(int32_t(rex::Load32(base, stream + net_stream::kStatus))));
}

// NetMessageStepPass (r3 = message, r4 = stream) -> r3 = the stream's status, nothing moved
void NetMessageStepPass(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint64_t(int64_t(int32_t(rex::Load32(base, uint32_t(ctx.r4) + net_stream::kStatus))));
}

// MemberStateMessageDestroy (r3 = message, r4 = flags) -> r3 = message
void MemberStateMessageDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t message = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, screens::addr::kNetMessageBaseInit, {message});
  if (flags & 1) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {message});
  ctx.r3 = message;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kNetStreamReadWrite, NetStreamReadWrite)
REX_GUEST_FUNCTION(addr::kNetMessageSerializeHeader, NetMessageSerializeHeader)
REX_GUEST_FUNCTION(addr::kMemberStateMessageSerialize, MemberStateMessageSerialize)
REX_GUEST_FUNCTION(addr::kNetMessageStepPass, NetMessageStepPass)
REX_GUEST_FUNCTION(addr::kMemberStateMessageDestroy, MemberStateMessageDestroy)

}  // namespace game::online
