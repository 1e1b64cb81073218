// The message stream's transfers, the header and the member state message, whose bytes are checked
// against python3's struct encoding of the same fields.
#include <cstring>

#include "game/screens/addresses.h"
#include "game/support/testing/oracle.h"
#include "game/top_level/addresses.h"
#include "lobby_test.h"

namespace game::online::testing {
namespace {

// Runs the message stream's transfer routine and the member state message through guest calls,
// checking status, position and bytes. A stream with no buffer only measures, and otherwise its
// writing byte sets the direction, so the same pass over a message can size, write or read it. The
// fixture lays the stream's fields directly, which lets a test start at any position, capacity or
// status. `stream_`, `message_` and `field_` are allocated once per test and laid again before
// each use.
class NetStreamTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    FakeAt(screens_base_init_);
    stream_ = Alloc(net_stream::kSize);
    message_ = Alloc(member_state_message::kSize);
    field_ = Alloc(256);
  }
  // Sets all five fields each time, so neither a position nor a failed status survives from an
  // earlier transfer. A buffer of 0 makes it a measuring stream.
  void Stream(uint32_t buffer, uint32_t capacity, uint32_t position, uint8_t writing, int32_t status = 0) {
    rex::Store32(base(), stream_ + net_stream::kBuffer, buffer);
    rex::Store32(base(), stream_ + net_stream::kCapacity, capacity);
    rex::Store32(base(), stream_ + net_stream::kPosition, position);
    rex::Store8(base(), stream_ + net_stream::kWriting, writing);
    rex::Store32(base(), stream_ + net_stream::kStatus, uint32_t(status));
  }
  uint32_t Position() const { return rex::Load32(base(), stream_ + net_stream::kPosition); }
  int32_t Status() const { return int32_t(rex::Load32(base(), stream_ + net_stream::kStatus)); }
  // A member state message with recognisable fields.
  void LayMessage(uint32_t send_flags, uint64_t timestamp) {
    rex::Store32(base(), message_, addr::kMemberStateMessageVtable);
    rex::Store8(base(), message_ + net_message::kType, member_state_message::kType);
    rex::Store8(base(), message_ + net_message::kForward, 0);
    rex::Store32(base(), message_ + net_message::kSendFlags, send_flags);
    // The 36 bytes run from 0xA0 to 0xC3 without repeating, so a shifted or shortened copy does
    // not compare equal.
    for (uint32_t i = 0; i < 36; ++i) rex::Store8(base(), message_ + member_state_message::kAddressBlock + i, uint8_t(0xA0 + i));
    rex::Store8(base(), message_ + member_state_message::kForwardRequest, 1);
    rex::Store64(base(), message_ + member_state_message::kTimestamp, timestamp);
    rex::Store64(base(), message_ + member_state_message::kStateBlock, 0x1122334455667788ull);
    rex::Store64(base(), message_ + member_state_message::kStateBlock + 8, 0x99AABBCCDDEEFF00ull);
  }
  // Makes one pass of the message over the stream and returns its status; whether it measures,
  // writes or reads depends on how `Stream` was last called.
  int32_t Pass() {
    Call(top_level::addr::kHandlerQueryChain, {stream_, message_});
    return int32_t(Result());
  }
  // Copies guest memory as it lies, with no byte swapping, so results compare directly with wire
  // bytes.
  std::string Bytes(uint32_t at, uint32_t n) const {
    return std::string(reinterpret_cast<const char*>(rex::HostPtr(base(), at)), n);
  }

  uint32_t screens_base_init_ = screens::addr::kNetMessageBaseInit;
  uint32_t stream_ = 0, message_ = 0, field_ = 0;
};

TEST_F(NetStreamTest, TransferCases) {
  struct Case {
    const char* name;
    uint32_t buffer_size;  // 0: measuring stream
    uint32_t capacity, position;
    uint8_t writing;
    int32_t status;
    uint32_t count;
    uint32_t peek;
    int32_t status_after;
    uint32_t position_after;
    bool copied;
  };
  // A transfer that does not fit copies nothing yet still moves the position: 9 + 8 gives 17
  // against a capacity of 16. The sum may wrap, as 8 + 0xFFFFFFF9 gives 1, and must fail although
  // 1 is within 16. A failed peek leaves the position alone, and a status other than 0 on entry
  // stops the transfer before anything changes.
  const Case cases[] = {
      {"write fits", 16, 16, 4, 1, 0, 8, 0, 0, 12, true},
      {"read fits", 16, 16, 8, 0, 0, 8, 0, 0, 16, true},
      {"zero bytes at the end", 16, 16, 16, 0, 0, 0, 0, 0, 16, false},
      {"one byte too many", 16, 16, 9, 0, 0, 8, 0, -1, 17, false},
      {"count near 2^32 at 0", 16, 16, 0, 0, 0, 0xFFFFFFFFu, 0, -1, 0xFFFFFFFFu, false},
      {"count near 2^32 later", 16, 16, 8, 1, 0, 0xFFFFFFF9u, 0, -1, 1, false},
      {"peek on an empty payload", 16, 0, 0, 0, 0, 1, 1, -1, 0, false},
      {"peek keeps the position", 16, 16, 3, 0, 0, 1, 1, 0, 3, true},
      {"only the low byte of peek counts", 16, 16, 3, 0, 0, 1, 0x100, 0, 4, true},
      {"sticky status", 16, 16, 2, 0, -1, 1, 0, -1, 2, false},
      {"a step's status stops it too", 16, 16, 2, 1, 5, 1, 0, 5, 2, false},
      {"measuring counts anything", 0, 0, 10, 1, 0, 0xFFFFFFF0u, 0, 0, 0xFFFFFFFAu, false},
  };
  for (const Case& c : cases) {
    const uint32_t buffer = c.buffer_size ? Alloc(c.buffer_size) : 0;
    // The buffer holds 0 to 15 and the field 0xF0 to 0xFF, so the two share no value and a copy in
    // either direction is visible.
    for (uint32_t i = 0; i < c.buffer_size; ++i) rex::Store8(base(), buffer + i, uint8_t(i));
    for (uint32_t i = 0; i < 16; ++i) rex::Store8(base(), field_ + i, uint8_t(0xF0 + i));
    Stream(buffer, c.capacity, c.position, c.writing, c.status);
    Call(addr::kNetStreamReadWrite, {stream_, field_, c.count, c.peek});
    EXPECT_EQ(int32_t(Result()), c.status_after) << c.name;
    EXPECT_EQ(Status(), c.status_after) << c.name;
    EXPECT_EQ(Position(), c.position_after) << c.name;
    // A measuring row has no buffer to compare, so only its status and position count.
    if (c.buffer_size == 0) continue;
    // The field's pattern is 16 bytes long, which caps the comparison for the rows with counts
    // near 2^32.
    const uint32_t n = std::min<uint32_t>(c.count, 16);
    // A write is seen by the buffer matching the field at the old position; a read is seen by the
    // field's first byte no longer being 0xF0, a value the buffer never holds.
    const bool changed = c.writing ? Bytes(buffer + c.position, n) == Bytes(field_, n)
                                   : Bytes(field_, 1) != std::string(1, char(0xF0));
    EXPECT_EQ(changed, c.copied) << c.name;
  }
  Stream(0, 0, 0, 1);
  Call(addr::kNetStreamReadWrite, {stream_, field_, 0xFFFFFFF0u, 0});
  // 0xFFFFFFF0 + 0x20 is 0x100000010, which leaves 0x10 in 32 bits.
  Call(addr::kNetStreamReadWrite, {stream_, field_, 0x20u, 0});
  EXPECT_EQ(Status(), 0) << "a measuring stream never overflows";
  EXPECT_EQ(Position(), 0x10u) << "its position wraps as the count does";
}

TEST_F(NetStreamTest, MemberStateMessageBytesEqualPythonStruct) {
  LayMessage(0x01020304u, 0x01D9F00DCAFEBABEull);
  // The first pass only measures; its position must equal the wire size before a buffer of that
  // size is allocated and written.
  Stream(0, 0, 0, 1);
  EXPECT_EQ(Pass(), 0);
  ASSERT_EQ(Position(), member_state_message::kWireSize);
  const uint32_t buffer = Alloc(member_state_message::kWireSize);
  Stream(buffer, member_state_message::kWireSize, 0, 1);
  EXPECT_EQ(Pass(), 0);
  EXPECT_EQ(Position(), member_state_message::kWireSize);

  // The '>' format is big-endian without padding, so the fields take 1 + 1 + 4 + 36 + 1 + 8 + 8 +
  // 8 = 67 bytes.
  const auto r = support::testing::RunPython(R"(
import struct, sys
address = bytes(range(0xA0, 0xA0 + 36))
sys.stdout.buffer.write(struct.pack('>BBI36sBQQQ', 5, 0, 0x01020304, address, 1, 0x01D9F00DCAFEBABE,
                                    0x1122334455667788, 0x99AABBCCDDEEFF00))
)", "");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(Bytes(buffer, member_state_message::kWireSize), r.out);

  // Reading the bytes back into a blank message restores every field.
  const uint32_t original = Alloc(member_state_message::kSize);
  std::memcpy(rex::HostPtr(base(), original), rex::HostPtr(base(), message_), member_state_message::kSize);
  // Clearing starts after the first word, because the vtable address there is not among the wire
  // bytes and reading could not bring it back.
  rex::FillGuest(base(), message_ + 4, 0, member_state_message::kSize - 4);
  Stream(buffer, member_state_message::kWireSize, 0, 0);
  EXPECT_EQ(Pass(), 0);
  EXPECT_EQ(Bytes(message_, member_state_message::kSize), Bytes(original, member_state_message::kSize));
}

TEST_F(NetStreamTest, A66BytePayloadLeavesTheStateBlockAndFails) {
  LayMessage(7, 0x55);
  const uint32_t buffer = Alloc(member_state_message::kWireSize);
  // The full message is written first, with flags 7 and timestamp 0x55, so that the short read
  // below has known bytes to take.
  Stream(buffer, member_state_message::kWireSize, 0, 1);
  Pass();
  // The message is then given other values, so a field that was read can be told from one left
  // alone. LayMessage fills the address block with the same bytes as before, which is why that
  // block is cleared separately.
  LayMessage(0, 0);
  rex::FillGuest(base(), message_ + member_state_message::kAddressBlock, 0, 36);
  rex::Store64(base(), message_ + member_state_message::kStateBlock, 0xDEAD);
  rex::Store64(base(), message_ + member_state_message::kStateBlock + 8, 0xBEEF);
  // The fields ahead of the state block take 51 bytes and the block takes 16, so with 66 bytes
  // available only the block fails to fit.
  Stream(buffer, 66, 0, 0);
  EXPECT_EQ(Pass(), -1);
  EXPECT_EQ(Status(), -1);
  // The failed step still advances the position, from 51 to 67.
  EXPECT_EQ(Position(), member_state_message::kWireSize);
  EXPECT_EQ(rex::Load32(base(), message_ + net_message::kSendFlags), 7u);
  EXPECT_EQ(rex::Load8(base(), message_ + member_state_message::kAddressBlock + 35), 0xA0 + 35);
  EXPECT_EQ(rex::Load64(base(), message_ + member_state_message::kTimestamp), 0x55u);
  // The first 8 bytes would have fitted, since 51 + 8 is 59; keeping 0xDEAD shows that the 16
  // bytes move as one transfer.
  EXPECT_EQ(rex::Load64(base(), message_ + member_state_message::kStateBlock), 0xDEADu) << "the block that did not fit keeps its bytes";
  EXPECT_EQ(rex::Load64(base(), message_ + member_state_message::kStateBlock + 8), 0xBEEFu);
}

TEST_F(NetStreamTest, DestroyPutsTheBaseBackAndFreesWithBit0) {
  auto& base_init = FakeAt(screens_base_init_);
  // The block comes from the guest's operator new, so the test heap tracks it and can tell that
  // the destroy call released it.
  const uint32_t block = uint32_t(rex::CallGuest(ctx, base(), top_level::addr::kOperatorNew, {member_state_message::kSize}));
  Call(addr::kMemberStateMessageDestroy, {block, 1});
  EXPECT_EQ(Result(), block);
  EXPECT_EQ(base_init.Args().at(0).first, block);
  EXPECT_EQ(heap_->live_blocks().count(block), 0u);
  Call(addr::kMemberStateMessageDestroy, {message_, 0});
  // The count stays at the one free made by the first call, so flag 0 ran the destroy without
  // releasing `message_`.
  EXPECT_EQ(heap_->frees(), 1u);
}

}  // namespace
}  // namespace game::online::testing
