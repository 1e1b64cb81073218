// The online messages: the base class, the factory that turns a peer's bytes into a message object,
// and one transfer step per layout, which measures, writes or reads the message through the stream.
//
// Peers' bytes are bounded before use: a count, a length or a name length beyond what the object
// holds fails the transfer (status -1) instead of writing past the object, and a message object
// whose own counts or lengths are out of range is refused the same way when it is written.
#include <array>

#include "game/online/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/net_message_layout.h"
#include "game/top_level/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::screens {
namespace {

constexpr uint32_t kFailed = 0xFFFFFFFF;

// One message's pass through a stream.
class Transfer {
 public:
  Transfer(PPCContext& ctx, uint8_t* base, uint32_t message, uint32_t stream)
      : ctx_(ctx), base_(base), message_(message), stream_(stream),
        writing_(rex::Load8(base, stream + net_message::stream::kWriting) != 0) {}

  bool writing() const { return writing_; }
  bool failed() const { return rex::Load32(base_, stream_ + net_message::stream::kStatus) != 0; }
  uint32_t status() const { return rex::Load32(base_, stream_ + net_message::stream::kStatus); }

  void Header() { rex::CallGuest(ctx_, base_, online::addr::kNetMessageSerializeHeader, {message_, stream_}); }
  // Moves `count` bytes of the field at `address` (an absolute guest address).
  void MoveAt(uint32_t address, uint32_t count) {
    rex::CallGuest(ctx_, base_, online::addr::kNetStreamReadWrite, {stream_, address, count, 0});
  }
  void Move(uint32_t offset, uint32_t count) { MoveAt(message_ + offset, count); }

  // Moves a u8 count and checks it against the capacity; false when the pass is over.
  bool Count(uint32_t offset, uint32_t* n) {
    if (writing_ && rex::Load8(base_, message_ + offset) > net_message::kMaxCount) return Fail();
    Move(offset, 1);
    if (failed()) return false;
    *n = rex::Load8(base_, message_ + offset);
    return *n <= net_message::kMaxCount || Fail();
  }
  // Moves a u16 length and checks it against the data's capacity.
  bool Length(uint32_t offset, uint32_t capacity, uint32_t* n) {
    if (writing_ && rex::Load16(base_, message_ + offset) > capacity) return Fail();
    Move(offset, 2);
    if (failed()) return false;
    *n = rex::Load16(base_, message_ + offset);
    return *n <= capacity || Fail();
  }
  // A 0-terminated name of at most 16 bytes (terminator included), sent with its length.
  void Name(uint32_t offset) {
    rex::GuestStackFrame frame(ctx_, base_, 4);
    const uint32_t length_word = frame.Local();
    const uint32_t name = message_ + offset;
    if (writing_) {
      uint32_t length = 0;
      while (length < net_message::kNameSize && rex::Load8(base_, name + length) != 0) ++length;
      if (length == net_message::kNameSize) {
        Fail();
        return;
      }
      rex::Store32(base_, length_word, length + 1);
    }
    MoveAt(length_word, 4);
    if (failed()) return;
    const uint32_t length = rex::Load32(base_, length_word);
    if (length == 0 || length > net_message::kNameSize) {
      Fail();
      return;
    }
    Move(offset, length);
    if (failed() || writing_) return;
    for (uint32_t i = 0; i < length; ++i) {
      if (rex::Load8(base_, name + i) == 0) return;
    }
    Fail();
  }
  bool Fail() {
    rex::Store32(base_, stream_ + net_message::stream::kStatus, kFailed);
    return false;
  }
  void Finish() { ctx_.r3 = status(); }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t message_, stream_;
  bool writing_;
};

// NetMessageTransferList (message, stream) -> status: type 0
void NetMessageTransferList(PPCContext& ctx, uint8_t* base) {
  Transfer t(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4));
  t.Header();
  uint32_t n = 0;
  if (!t.failed() && t.Count(net_message::list::kCount, &n)) {
    for (uint32_t i = 0; i < n && !t.failed(); ++i) {
      const uint32_t e = net_message::list::kEntries + i * net_message::entry::kSize;
      t.Move(e + net_message::entry::kBlockA, 36);
      t.Move(e + net_message::entry::kWordA, 4);
      t.Move(e + net_message::entry::kWordB, 4);
      t.Move(e + net_message::entry::kByteA, 1);
      t.Move(e + net_message::entry::kWordC, 4);
      t.Move(e + net_message::entry::kByteB, 1);
      t.Move(e + net_message::entry::kBlockB, 8);
      t.Name(e + net_message::entry::kName);
      if (t.failed()) break;
      t.Move(e + net_message::entry::kByteC, 1);
      t.Move(e + net_message::entry::kWordD, 4);
      t.Move(e + net_message::entry::kBlockC, 8);
      t.Move(e + net_message::entry::kBlockD, 16);
    }
    t.Move(net_message::list::kTail, 28);
  }
  t.Finish();
}

void TransferBlob(PPCContext& ctx, uint8_t* base, uint32_t capacity) {
  Transfer t(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4));
  t.Header();
  t.Move(net_message::blob::kByte, 1);
  uint32_t n = 0;
  if (!t.failed() && t.Length(net_message::blob::kLength, capacity, &n)) t.Move(net_message::blob::kData, n);
  t.Finish();
}

// NetMessageTransferBlob448 (message, stream) -> status: type 1
void NetMessageTransferBlob448(PPCContext& ctx, uint8_t* base) { TransferBlob(ctx, base, net_message::blob::kCapacity1); }

// NetMessageTransferBlob512 (message, stream) -> status: type 2
void NetMessageTransferBlob512(PPCContext& ctx, uint8_t* base) { TransferBlob(ctx, base, net_message::blob::kCapacity2); }

// NetMessageTransferWordList (message, stream) -> status: type 3
void NetMessageTransferWordList(PPCContext& ctx, uint8_t* base) {
  Transfer t(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4));
  t.Header();
  uint32_t n = 0;
  if (!t.failed() && t.Count(net_message::word_list::kCount, &n)) {
    for (uint32_t i = 0; i < n; ++i) t.Move(net_message::word_list::kWords + 4 * i, 4);
  }
  t.Finish();
}

void TransferBlock(PPCContext& ctx, uint8_t* base, uint32_t size) {
  Transfer t(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4));
  t.Header();
  if (size != 0) t.Move(net_message::kBlock, size);
  t.Finish();
}

// NetMessageTransferBlock36 (message, stream) -> status: types 4, 6, 9 and 11
void NetMessageTransferBlock36(PPCContext& ctx, uint8_t* base) { TransferBlock(ctx, base, 36); }

// NetMessageTransferHeaderOnly (message, stream) -> status: type 7
void NetMessageTransferHeaderOnly(PPCContext& ctx, uint8_t* base) { TransferBlock(ctx, base, 0); }

// NetMessageTransferBlock8 (message, stream) -> status: type 8
void NetMessageTransferBlock8(PPCContext& ctx, uint8_t* base) { TransferBlock(ctx, base, 8); }

// NetMessageTransferWord (message, stream) -> status: type 12
void NetMessageTransferWord(PPCContext& ctx, uint8_t* base) { TransferBlock(ctx, base, 4); }

// NetMessageTransferPairList (message, stream) -> status: type 10
void NetMessageTransferPairList(PPCContext& ctx, uint8_t* base) {
  Transfer t(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4));
  t.Header();
  t.Move(net_message::pair_list::kBlock, 24);
  uint32_t n = 0;
  if (!t.failed() && t.Count(net_message::pair_list::kCount, &n)) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t pair = net_message::pair_list::kPairs + i * net_message::pair_list::kPairSize;
      t.Move(pair, 4);
      t.Move(pair + 4, 16);
    }
  }
  t.Finish();
}

// NetMessageTransferTaggedBlob (message, stream) -> status: type 13
void NetMessageTransferTaggedBlob(PPCContext& ctx, uint8_t* base) {
  Transfer t(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4));
  t.Header();
  t.Move(net_message::blob::kTagBlock, 8);
  uint32_t n = 0;
  if (!t.failed() && t.Length(net_message::blob::kTaggedLength, net_message::blob::kCapacity13, &n)) t.Move(net_message::blob::kTaggedData, n);
  t.Finish();
}

// NetMessageBaseInit (message) -> message: the base class's table
void NetMessageBaseInit(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, uint32_t(ctx.r3), addr::kNetMessageBaseVtable);
}

// NetMessageDestroy (message, flags) -> message: back to the base; bit 0 frees the object
void NetMessageDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t message = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::Store32(base, message, addr::kNetMessageBaseVtable);
  if (flags & 1) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {message});
  ctx.r3 = message;
}

struct TypeInfo {
  uint32_t size;
  uint8_t header_byte;
};
constexpr std::array<TypeInfo, net_message::kTypeCount> kTypes = {{
    {net_message::list::kSize, 0},         {net_message::blob::kSize1, 255},       {net_message::blob::kSize2, 255},
    {net_message::word_list::kSize, 0},    {net_message::kBlock36Size, 0},         {net_message::kMemberStateSize, 0},
    {net_message::kBlock36Size, 255},      {net_message::kHeaderOnlySize, 0},      {net_message::kBlock8Size, 255},
    {net_message::kBlock36Size, 255},      {net_message::pair_list::kSize, 255},   {net_message::kBlock36Size, 0},
    {net_message::kWordSize, 0},           {net_message::blob::kSize13, 255},
}};

// NetMessageCreate (data, length, out) -> 0, or -1 (unknown or unreadable type, no memory, or a
// message that the stream could not read whole; that object is still stored through out)
void NetMessageCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t data = uint32_t(ctx.r3), length = uint32_t(ctx.r4), out = uint32_t(ctx.r5);
  rex::GuestStackFrame frame(ctx, base, net_message::stream::kSize + 4);
  const uint32_t stream = frame.Local(), type_byte = frame.Local(net_message::stream::kSize);
  rex::Store32(base, stream + net_message::stream::kBuffer, data);
  rex::Store32(base, stream + net_message::stream::kCapacity, length);
  rex::Store32(base, stream + net_message::stream::kPosition, 0);
  rex::Store32(base, stream + net_message::stream::kWriting, 0);
  rex::Store32(base, stream + net_message::stream::kStatus, 0);
  rex::Store32(base, type_byte, 0);
  // The type byte is peeked: the message's own header transfer reads it again.
  if (rex::CallGuest(ctx, base, online::addr::kNetStreamReadWrite, {stream, type_byte, 1, 1}) != 0) {
    ctx.r3 = kFailed;
    return;
  }
  const uint8_t type = rex::Load8(base, type_byte);
  if (type >= net_message::kTypeCount) {
    ctx.r3 = kFailed;
    return;
  }
  const uint32_t message = uint32_t(rex::CallGuest(ctx, base, top_level::addr::kOperatorNew, {kTypes[type].size}));
  if (message == 0) {
    rex::Store32(base, out, 0);
    ctx.r3 = kFailed;
    return;
  }
  rex::CallGuest(ctx, base, addr::kNetMessageBaseInit, {message});
  rex::Store32(base, message + net_message::kVtable,
               type == 5 ? online::addr::kMemberStateMessageVtable : addr::NetMessageVtable(type));
  rex::Store8(base, message + net_message::kType, type);
  rex::Store8(base, message + net_message::kHeaderByte, kTypes[type].header_byte);
  rex::Store32(base, message + net_message::kHeaderWord, 0);
  rex::Store32(base, out, message);
  ctx.r3 = rex::CallGuest(ctx, base, top_level::addr::kHandlerQueryChain, {stream, message});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kNetMessageBaseInit, NetMessageBaseInit)
REX_GUEST_FUNCTION(addr::kNetMessageDestroy, NetMessageDestroy)
REX_GUEST_FUNCTION(addr::kNetMessageCreate, NetMessageCreate)
REX_GUEST_FUNCTION(addr::kNetMessageTransferList, NetMessageTransferList)
REX_GUEST_FUNCTION(addr::kNetMessageTransferBlob448, NetMessageTransferBlob448)
REX_GUEST_FUNCTION(addr::kNetMessageTransferBlob512, NetMessageTransferBlob512)
REX_GUEST_FUNCTION(addr::kNetMessageTransferWordList, NetMessageTransferWordList)
REX_GUEST_FUNCTION(addr::kNetMessageTransferBlock36, NetMessageTransferBlock36)
REX_GUEST_FUNCTION(addr::kNetMessageTransferHeaderOnly, NetMessageTransferHeaderOnly)
REX_GUEST_FUNCTION(addr::kNetMessageTransferBlock8, NetMessageTransferBlock8)
REX_GUEST_FUNCTION(addr::kNetMessageTransferPairList, NetMessageTransferPairList)
REX_GUEST_FUNCTION(addr::kNetMessageTransferWord, NetMessageTransferWord)
REX_GUEST_FUNCTION(addr::kNetMessageTransferTaggedBlob, NetMessageTransferTaggedBlob)

}  // namespace game::screens
