// The online messages against bytes that python's struct module packs from the wire format: every
// type read into its object and written back, the measured length, truncation at every length,
// and the refusal of counts, lengths and names that the object cannot hold.
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "game/online/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/net_message_layout.h"
#include "game/support/testing/oracle.h"
#include "game/top_level/addresses.h"
#include "rex/testing/guest_test.h"

namespace game::screens {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kFailed = 0xFFFFFFFF;
constexpr uint32_t kFakeTypeFive = 0x8F157F00;  // the fake member state message's transfer
[[maybe_unused]] constexpr uint32_t kFakeTypeFiveSteps = 0x8F157F04;

// One sample message of each type, and three that break the limits; each line "name hex".
constexpr const char* kOracle = R"PY(
import struct, sys
def hdr(t, b, w): return struct.pack('>BBI', t, b, w)
def blk(n, seed): return bytes((seed + i * 7) & 0xFF for i in range(n))
def entry(i, name):
    n = name + b'\0'
    return (blk(36, i) + struct.pack('>IIBIB', 0x11111111 * (i + 1), 0xA0B0C0D0 + i, 0x20 + i, 7 + i, 0x30 + i)
            + blk(8, 50 + i) + struct.pack('>I', len(n)) + n + struct.pack('>BI', 0x40 + i, 0xDEAD0000 + i)
            + blk(8, 60 + i) + blk(16, 70 + i))
out = {}
out['t0'] = hdr(0, 9, 0x01020304) + bytes([3]) + entry(0, b'abc') + entry(1, b'') + entry(2, b'fifteen_letters') + blk(28, 90)
out['t0_one'] = hdr(0, 0, 0) + bytes([1]) + entry(0, b'Player') + blk(28, 91)
out['t0_eight'] = hdr(0, 0, 0) + bytes([8]) + b''.join(entry(i, b'n' * (2 * i)) for i in range(8)) + blk(28, 92)
out['t1'] = hdr(1, 255, 5) + bytes([0x77]) + struct.pack('>H', 5) + b'hello'
out['t2'] = hdr(2, 0, 6) + bytes([1]) + struct.pack('>H', 512) + blk(512, 3)
out['t3'] = hdr(3, 0, 7) + bytes([3]) + struct.pack('>III', 1, 0x80000000, 0xFFFFFFFF)
out['t3_empty'] = hdr(3, 0, 7) + bytes([0])
for t in (4, 6, 9, 11): out['t%d' % t] = hdr(t, 1, t) + blk(36, t)
out['t5'] = hdr(5, 0, 8) + blk(36, 5) + bytes([1]) + struct.pack('>Q', 0x0123456789ABCDEF) + blk(16, 6)
out['t7'] = hdr(7, 255, 0xFFFFFFFF)
out['t8'] = hdr(8, 255, 0) + blk(8, 8)
out['t10'] = hdr(10, 255, 10) + blk(24, 10) + bytes([2]) + struct.pack('>I', 0xCAFE0001) + blk(16, 11) + struct.pack('>I', 2) + blk(16, 12)
out['t12'] = hdr(12, 0, 12) + struct.pack('>I', 0x12345678)
out['t13'] = hdr(13, 255, 13) + blk(8, 13) + struct.pack('>H', 518) + blk(518, 14)
out['t13_empty'] = hdr(13, 255, 13) + blk(8, 13) + struct.pack('>H', 0)
for k in sorted(out): print(k, out[k].hex())
)PY";

class NetMessagesTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    heap_ = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete, 4u << 20,
                         rex::testing::FakeHeapMode::kGuardPages);
    // The message stream as online play specifies it: a sticky status, a bound check that cannot
    // wrap, the position advancing unless peeking (also after an overflow and when measuring).
    FakeAt(online::addr::kNetStreamReadWrite).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t s = uint32_t(c.r3), field = uint32_t(c.r4), count = uint32_t(c.r5);
      const bool peek = (c.r6 & 0xFF) != 0;
      if (rex::Load32(b, s + net_message::stream::kStatus) != 0) {
        c.r3 = rex::Load32(b, s + net_message::stream::kStatus);
        return;
      }
      const uint32_t buffer = rex::Load32(b, s + net_message::stream::kBuffer), pos = rex::Load32(b, s + net_message::stream::kPosition);
      if (buffer != 0) {
        const uint32_t cap = rex::Load32(b, s + net_message::stream::kCapacity);
        if (count > cap - pos) {
          rex::Store32(b, s + net_message::stream::kStatus, kFailed);
        } else if (rex::Load8(b, s + net_message::stream::kWriting)) {
          std::memmove(rex::HostPtr(b, buffer + pos), rex::HostPtr(b, field), count);
        } else {
          std::memmove(rex::HostPtr(b, field), rex::HostPtr(b, buffer + pos), count);
        }
      }
      if (!peek) rex::Store32(b, s + net_message::stream::kPosition, pos + count);
      c.r3 = rex::Load32(b, s + net_message::stream::kStatus);
    });
    FakeAt(online::addr::kNetMessageSerializeHeader).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t message = uint32_t(c.r3), s = uint32_t(c.r4);
      rex::CallGuest(c, b, online::addr::kNetStreamReadWrite, {s, message + net_message::kType, 1, 0});
      rex::CallGuest(c, b, online::addr::kNetStreamReadWrite, {s, message + net_message::kHeaderByte, 1, 0});
      rex::CallGuest(c, b, online::addr::kNetStreamReadWrite, {s, message + net_message::kHeaderWord, 4, 0});
      c.r3 = rex::Load32(b, s + net_message::stream::kStatus);
    });
    FakeAt(online::addr::kNetMessageStepPass).Does([](PPCContext& c, uint8_t* b) {
      c.r3 = rex::Load32(b, uint32_t(c.r4) + net_message::stream::kStatus);
    });
    // Type 5's class is online play's: a fake one with its 61 bytes of fields.
    FakeAt(kFakeTypeFive).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t message = uint32_t(c.r3), s = uint32_t(c.r4);
      rex::CallGuest(c, b, online::addr::kNetMessageSerializeHeader, {message, s});
      const std::pair<uint32_t, uint32_t> fields[] = {{12, 36}, {48, 1}, {56, 8}, {64, 16}};
      for (auto [at, n] : fields) rex::CallGuest(c, b, online::addr::kNetStreamReadWrite, {s, message + at, n, 0});
      c.r3 = rex::Load32(b, s + net_message::stream::kStatus);
    });
    LayWords(online::addr::kMemberStateMessageVtable,
             {addr::kNetMessageDestroy, kFakeTypeFive, online::addr::kNetMessageStepPass,
              online::addr::kNetMessageStepPass, online::addr::kNetMessageStepPass});
    out_ = Alloc(16);
    input_end_ = GuardedInput(std::span<const uint8_t>(Bytes(kInputSpace))) + kInputSpace;
    stream_ = Alloc(net_message::stream::kSize);
  }

  // The oracle's messages by name.
  static const std::map<std::string, Bytes>& Samples() {
    static const std::map<std::string, Bytes> samples = [] {
      std::map<std::string, Bytes> m;
      const auto r = support::testing::RunPython(kOracle, "");
      std::istringstream in(r.out);
      std::string name, hex;
      while (in >> name >> hex) {
        Bytes bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
        m[name] = bytes;
      }
      return m;
    }();
    return samples;
  }

  // NetMessageCreate over a copy of the bytes that ends at a no-access page.
  uint32_t Create(const Bytes& bytes, uint32_t length) {
    rex::Store32(base(), out_, 0x5A5A5A5A);
    EXPECT_LE(length, kInputSpace);
    const uint32_t data = input_end_ - length;
    rex::CopyToGuest(base(), data, bytes.data(), length);
    Call(addr::kNetMessageCreate, {data, length, out_});
    return uint32_t(Result());
  }
  uint32_t Created() { return rex::Load32(base(), out_); }
  void Destroy(uint32_t message) { rex::CallVirtual(ctx, base(), message, net_message::kSlotDestroy, {1}); }

  // Runs the message through a stream (buffer 0: measuring) -> status; the position in *position.
  uint32_t Pass(uint32_t message, uint32_t buffer, uint32_t capacity, uint32_t* position = nullptr) {
    LayWords(stream_, {buffer, capacity, 0, 0x01000000, 0});
    Call(top_level::addr::kHandlerQueryChain, {stream_, message});
    if (position) *position = rex::Load32(base(), stream_ + net_message::stream::kPosition);
    return uint32_t(Result());
  }
  // Measures the message and writes it into a buffer of the measured size.
  Bytes Write(uint32_t message) {
    uint32_t length = 0;
    EXPECT_EQ(Pass(message, 0, 0, &length), 0u);
    const uint32_t buffer = Alloc(length + 1);
    uint32_t written = 0;
    EXPECT_EQ(Pass(message, buffer, length, &written), 0u);
    EXPECT_EQ(written, length);
    Bytes bytes(length);
    rex::CopyFromGuest(base(), buffer, bytes.data(), length);
    return bytes;
  }

  rex::testing::FakeHeap* heap_ = nullptr;
  static constexpr uint32_t kInputSpace = 4096;
  uint32_t out_ = 0, stream_ = 0, input_end_ = 0;
};

TEST_F(NetMessagesTest, EveryTypeReadsAndWritesTheOraclesBytes) {
  ASSERT_EQ(Samples().size(), 18u) << "python3 oracle did not run";
  for (const auto& [name, bytes] : Samples()) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Create(bytes, uint32_t(bytes.size())), 0u);
    const uint32_t message = Created();
    EXPECT_EQ(rex::Load8(base(), message + net_message::kType), bytes[0]);
    EXPECT_EQ(rex::Load8(base(), message + net_message::kHeaderByte), bytes[1]);  // as received, not the default
    EXPECT_EQ(rex::Load32(base(), message + net_message::kHeaderWord), rex::LoadBE32(bytes.data() + 2));
    EXPECT_EQ(Write(message), bytes);
    Destroy(message);
  }
  EXPECT_TRUE(heap_->live_blocks().empty());
}

// A member table travels as its count, each entry field by field with its name as a 4-byte length and
// the name's bytes with their zero, and the 28 settings bytes: one entry named "Player" is 133 bytes,
// eight entries with names of 0 to 14 letters 827.
TEST_F(NetMessagesTest, TheMemberTableCarriesEachNameWithItsLength) {
  constexpr uint32_t kHeader = 6, kCount = 1, kEntryFields = 36 + 4 + 4 + 1 + 4 + 1 + 8 + 4 + 1 + 4 + 8 + 16, kTail = 28;
  const struct {
    const char* name;
    uint32_t entries, name_bytes;
  } cases[] = {{"t0_one", 1, 7}, {"t0_eight", 8, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes& bytes = Samples().at(c.name);
    const uint32_t length = kHeader + kCount + c.entries * kEntryFields + c.name_bytes + kTail;
    EXPECT_EQ(bytes.size(), length);
    ASSERT_EQ(Create(bytes, uint32_t(bytes.size())), 0u);
    const uint32_t m = Created();
    EXPECT_EQ(rex::Load8(base(), m + net_message::list::kCount), c.entries);
    uint32_t measured = 0;
    EXPECT_EQ(Pass(m, 0, 0, &measured), 0u);
    EXPECT_EQ(measured, length);
    EXPECT_EQ(Write(m), bytes);
    Destroy(m);
  }
  EXPECT_EQ(Samples().at("t0_one").size(), 133u);
  EXPECT_EQ(Samples().at("t0_eight").size(), 827u);
}

// Fields land where the object's layout says.
TEST_F(NetMessagesTest, ReadFieldsLandInTheObject) {
  const Bytes& list = Samples().at("t0");
  ASSERT_EQ(Create(list, uint32_t(list.size())), 0u);
  uint32_t m = Created();
  EXPECT_EQ(rex::Load8(base(), m + net_message::list::kCount), 3);
  const uint32_t e0 = m + net_message::list::kEntries, e1 = e0 + net_message::entry::kSize, e2 = e1 + net_message::entry::kSize;
  EXPECT_EQ(rex::LoadString(base(), e0 + net_message::entry::kName), "abc");
  EXPECT_EQ(rex::LoadString(base(), e1 + net_message::entry::kName), "");
  EXPECT_EQ(rex::LoadString(base(), e2 + net_message::entry::kName), "fifteen_letters");
  EXPECT_EQ(rex::Load32(base(), e1 + net_message::entry::kWordA), 0x22222222u);
  EXPECT_EQ(rex::Load32(base(), e1 + net_message::entry::kWordB), 0xA0B0C0D1u);
  EXPECT_EQ(rex::Load8(base(), e2 + net_message::entry::kByteC), 0x42);
  EXPECT_EQ(rex::Load32(base(), e2 + net_message::entry::kWordD), 0xDEAD0002u);
  Destroy(m);

  const Bytes& words = Samples().at("t3");
  ASSERT_EQ(Create(words, uint32_t(words.size())), 0u);
  m = Created();
  EXPECT_EQ(rex::Load32(base(), m + net_message::word_list::kWords + 4), 0x80000000u);
  EXPECT_EQ(rex::Load32(base(), m + net_message::word_list::kWords + 8), 0xFFFFFFFFu);
  Destroy(m);

  const Bytes& blob = Samples().at("t1");
  ASSERT_EQ(Create(blob, uint32_t(blob.size())), 0u);
  m = Created();
  EXPECT_EQ(rex::Load16(base(), m + net_message::blob::kLength), 5);
  EXPECT_EQ(rex::LoadString(base(), m + net_message::blob::kData, 5), "hello");
  Destroy(m);
}

// A message cut short anywhere fails with -1 and is still stored; with no byte at all (no type to
// read) nothing is made. Objects made before the header's second byte keep their type's default.
TEST_F(NetMessagesTest, TruncationAtEveryLengthFailsAndStillStoresTheObject) {
  for (const auto& [name, bytes] : Samples()) {
    SCOPED_TRACE(name);
    for (uint32_t length = 0; length < bytes.size(); ++length) {
      ASSERT_EQ(Create(bytes, length), kFailed) << length;
      if (length == 0) {
        EXPECT_EQ(Created(), 0x5A5A5A5Au);
        continue;
      }
      const uint32_t message = Created();
      ASSERT_NE(message, 0x5A5A5A5Au) << length;
      EXPECT_EQ(rex::Load8(base(), message + net_message::kType), bytes[0]);
      if (length == 1) {
        const bool marked = std::set<int>{1, 2, 6, 8, 9, 10, 13}.count(bytes[0]) != 0;
        EXPECT_EQ(rex::Load8(base(), message + net_message::kHeaderByte), marked ? 255 : 0);
      }
      Destroy(message);
    }
  }
  EXPECT_TRUE(heap_->live_blocks().empty());
}

TEST_F(NetMessagesTest, UnknownTypesAndAllocationFailure) {
  for (uint8_t type : {14, 15, 255}) {
    EXPECT_EQ(Create({type, 0, 0, 0, 0, 0}, 6), kFailed);
    EXPECT_EQ(Created(), 0x5A5A5A5Au);
  }
  EXPECT_EQ(heap_->allocations(), 0u);
  FakeAt(top_level::addr::kOperatorNew).Returns(0);
  EXPECT_EQ(Create({7, 0, 0, 0, 0, 0}, 6), kFailed);
  EXPECT_EQ(Created(), 0u);
}

// Counts, lengths and names the object cannot hold fail the message (-1) before anything is
// written past the object (the guard-page heap would fault).
TEST_F(NetMessagesTest, ReceivedCountsLengthsAndNamesBeyondTheObjectAreRefused) {
  auto patched = [&](const char* name, size_t at, Bytes with) {
    Bytes b = Samples().at(name);
    std::copy(with.begin(), with.end(), b.begin() + long(at));
    return b;
  };
  // Offsets in the type-0 sample: count at 6, the first entry's name length at 6 + 1 + 58.
  const size_t name_length = 6 + 1 + 58;
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases = {
      {"list count 9", patched("t0", 6, {9})},
      {"word count 9", patched("t3", 6, {9})},
      {"pair count 9", patched("t10", 30, {9})},
      {"blob 448 length 449", patched("t1", 7, {0x01, 0xC1})},
      {"blob 512 length 513", patched("t2", 7, {0x02, 0x01})},
      {"tagged length 519", patched("t13", 14, {0x02, 0x07})},
      {"tagged length 65535", patched("t13", 14, {0xFF, 0xFF})},
      {"name length 0", patched("t0", name_length, {0, 0, 0, 0})},
      {"name length 17", patched("t0", name_length, {0, 0, 0, 17})},
      {"name length 2^32-1", patched("t0", name_length, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"unterminated name", patched("t0", name_length + 4, {'a', 'b', 'c', 'd'})},
  };
  // Data long enough that only the bound stops the read.
  for (Case& c : cases) c.bytes.resize(c.bytes.size() + 2048, 0x41);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Create(c.bytes, uint32_t(c.bytes.size())), kFailed);
    ASSERT_NE(Created(), 0x5A5A5A5Au);
    Destroy(Created());
  }
  EXPECT_TRUE(heap_->live_blocks().empty());
}

// Writing checks the object the same way: an over-long count or length or a name that fills its 16
// bytes without a terminator fails instead of reading past the object.
TEST_F(NetMessagesTest, WritingRefusesAnObjectBeyondItsCapacity) {
  const Bytes& list = Samples().at("t0");
  ASSERT_EQ(Create(list, uint32_t(list.size())), 0u);
  const uint32_t m = Created();
  rex::CopyToGuest(base(), m + net_message::list::kEntries + net_message::entry::kName, "sixteen_letters!", 16);
  uint32_t position = 0;
  EXPECT_EQ(Pass(m, 0, 0, &position), kFailed);
  rex::Store8(base(), m + net_message::list::kEntries + net_message::entry::kName + 15, 0);
  EXPECT_EQ(Pass(m, 0, 0, &position), 0u);
  EXPECT_EQ(position, list.size() + 12);  // 15 letters and the zero in place of "abc"
  rex::Store8(base(), m + net_message::list::kCount, 9);
  EXPECT_EQ(Pass(m, 0, 0), kFailed);
  Destroy(m);

  const Bytes& blob = Samples().at("t13");
  ASSERT_EQ(Create(blob, uint32_t(blob.size())), 0u);
  rex::Store16(base(), Created() + net_message::blob::kTaggedLength, 519);
  EXPECT_EQ(Pass(Created(), 0, 0), kFailed);
  Destroy(Created());
}

// Random bytes, mutated samples and every type byte: nothing reads past the input or writes past an
// object (both end at no-access pages), and every object made is freed again.
TEST_F(NetMessagesTest, RandomInputsStayInBounds) {
  std::mt19937 rng(57);
  std::vector<Bytes> seeds;
  for (const auto& [name, bytes] : Samples()) seeds.push_back(bytes);
  for (int i = 0; i < 3000; ++i) {
    Bytes b = seeds[rng() % seeds.size()];
    const int edits = 1 + int(rng() % 4);
    for (int k = 0; k < edits; ++k) b[rng() % b.size()] = uint8_t(rng());
    if (rng() % 4 == 0) b[0] = uint8_t(rng() % 16);
    b.resize(rng() % (b.size() + 8), uint8_t(rng()));
    const uint32_t r = Create(b, uint32_t(b.size()));
    ASSERT_TRUE(r == 0 || r == kFailed);
    if (Created() != 0x5A5A5A5Au && Created() != 0) Destroy(Created());
  }
  EXPECT_TRUE(heap_->live_blocks().empty());
}

}  // namespace
}  // namespace game::screens
