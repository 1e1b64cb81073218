/*
 * Exercises the guest string, vector, ordered map, list and deque through both their host-side
 * methods and the raw big-endian words they leave in guest memory. The wrappers are views over a
 * header address in guest memory, so an object normally goes through Construct or
 * CopyConstructFrom, then its operations, then Release. Randomized tests apply the same fixed-seed
 * operations to a std container and compare the two, while layout tests pin exact bytes,
 * capacities and allocation sizes. The fixture supplies the allocation log and a live-block
 * baseline, which lets tests prove that Release gave everything back.
 */
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "test_operators.h"
#include "guest/allocation.h"
#include "guest/containers.h"
#include "guest/exceptions.h"
#include "rex/testing/guest_test.h"

namespace {

using namespace guest;
using rex::Load32;
using rex::Load8;
using rex::testing::GuestTest;

// Shared fixture for the container tests. It holds the heap baseline and the allocation log; the
// log stays empty unless a test calls RecordAllocations.
class ContainersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Taken after the base SetUp, so blocks it may leave live on the default heap are not counted
    // as leaks.
    baseline_ = DefaultHeapLiveBlocks();
  }
  // Records the size of every OperatorNew while still allocating from the default heap.
  std::vector<uint32_t>& RecordAllocations() {
    // The request size arrives in r3 and the block address goes back in r3, so the fake must log
    // the size before overwriting the register. A test has to install it before the first
    // allocation it wants to see.
    FakeAt(guest_tests::kTestOperatorNew).Does([this](PPCContext& c, uint8_t*) {
      sizes_.push_back(uint32_t(c.r3));
      c.r3 = DefaultHeapAllocate(uint32_t(c.r3));
    });
    // Returned by reference, so a test sees later allocations through it and can clear the log
    // between cases.
    return sizes_;
  }
  // The subtraction is unsigned: freeing more blocks than were allocated wraps to a huge value and
  // fails a comparison with 0 just as a leak does.
  uint32_t Leaked() const { return DefaultHeapLiveBlocks() - baseline_; }
  // Copies guest bytes in memory order without swapping, so a 32-bit 15 appears as 0, 0, 0, 15.
  std::vector<uint8_t> Bytes(uint32_t a, uint32_t n) {
    std::vector<uint8_t> out(n);
    rex::CopyFromGuest(base(), a, out.data(), n);
    return out;
  }

  uint32_t baseline_ = 0;
  std::vector<uint32_t> sizes_;
};

// ---- strings ----

TEST_F(ContainersTest, StringLayoutInlineAndOnTheHeap) {
  auto& sizes = RecordAllocations();
  const uint32_t a = Alloc(28);
  // The pattern proves that Construct writes all 24 bytes of buffer, size and capacity itself
  // instead of relying on zeroed memory.
  rex::FillGuest(base(), a, 0xEE, 28);
  GuestString s(ctx, base(), a);
  s.Construct();
  EXPECT_EQ(Bytes(a, 24), std::vector<uint8_t>({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                               0, 0, 0, 0, 0, 0, 0, 15}));
  EXPECT_EQ(Load32(base(), a + 24), 0xEEEEEEEEu) << "the allocator word is not touched";
  // Fifteen characters and the terminator exactly fill the 16-byte inline buffer, the last case
  // that needs no allocation.
  s.Assign("fifteen chars!!");
  EXPECT_EQ(rex::LoadString(base(), a), "fifteen chars!!");
  EXPECT_EQ(Load32(base(), a + 16), 15u);
  EXPECT_EQ(Load32(base(), a + 20), 15u);
  EXPECT_TRUE(sizes.empty());
  s.Assign("sixteen chars!!!");
  // Sixteen characters no longer fit: 16 | 15 gives a capacity of 31, and the terminator makes the
  // request 32 bytes.
  ASSERT_EQ(sizes, std::vector<uint32_t>({32}));
  // Once the text is on the heap, the first word of the former inline buffer holds its address.
  const uint32_t heap = Load32(base(), a);
  EXPECT_EQ(s.data(), heap);
  EXPECT_EQ(rex::LoadString(base(), heap), "sixteen chars!!!");
  EXPECT_EQ(Load32(base(), a + 16), 16u);
  EXPECT_EQ(Load32(base(), a + 20), 31u);
  // A growing append rounds up to the inline mask, or grows by half when that is larger.
  s.Append("0123456789abcdef");  // 32 units: 32 | 15
  EXPECT_EQ(Load32(base(), a + 20), 47u);
  s.Append("0123456789abcdef");  // 48 units: 48 | 15 = 63, but 47 + 47 / 2 = 70 is larger
  EXPECT_EQ(Load32(base(), a + 20), 70u);
  // Each request is one more than the new capacity, for the terminator: 31 + 1, 47 + 1, 70 + 1.
  EXPECT_EQ(sizes, std::vector<uint32_t>({32, 48, 71}));
  // Release leaves a valid empty inline string, not a dead header; the randomized test below goes
  // on using the string after it.
  s.Release();
  EXPECT_EQ(Load32(base(), a + 16), 0u);
  EXPECT_EQ(Load32(base(), a + 20), 15u);
  EXPECT_EQ(Load8(base(), a), 0u);
  EXPECT_EQ(Leaked(), 0u);
}

TEST_F(ContainersTest, WideStringHoldsSevenUnitsInline) {
  auto& sizes = RecordAllocations();
  const uint32_t a = Alloc(24);
  GuestWideString s(ctx, base(), a);
  s.Construct();
  EXPECT_EQ(Load32(base(), a + 20), 7u);
  s.Assign(u"seven!!");
  EXPECT_EQ(rex::LoadWString(base(), a), u"seven!!");
  EXPECT_TRUE(sizes.empty());
  // The eighth unit forces growth: 8 | 7 = 15, which beats growing by half, 7 + 7 / 2 = 10.
  s.Append(u"\u20AC");
  EXPECT_EQ(sizes, std::vector<uint32_t>({32})) << "(capacity 15 + 1) x 2 bytes";
  EXPECT_EQ(rex::LoadWString(base(), Load32(base(), a)), u"seven!!\u20AC");
  EXPECT_EQ(s.Get(), u"seven!!\u20AC");
  s.Release();
  EXPECT_EQ(Leaked(), 0u);
}

TEST_F(ContainersTest, StringsFollowAHostModel) {
  std::mt19937 rng(20240611);
  const uint32_t a = Alloc(24);
  GuestString s(ctx, base(), a);
  s.Construct();
  std::string model;
  for (int step = 0; step < 3000; ++step) {
    // Operations 0-3 assign, 4-7 append, 8 assigns a suffix, and 9 releases; 8 also releases when
    // the model is empty, which keeps the modulo below from dividing by zero.
    const uint32_t op = rng() % 10;
    std::string text(rng() % 40, 'a');
    for (char& c : text) c = char('a' + rng() % 26);
    if (op < 4) {
      s.Assign(text);
      model = text;
    } else if (op < 8) {
      s.Append(text);
      model += text;
    } else if (op == 8 && !model.empty()) {
      // Assigning a piece of the string's own text.
      const std::string piece = model.substr(rng() % model.size());
      // The offset is below the size, so the suffix has at least one character. It is a separate
      // host string, so the source text does not live in the guest buffer.
      s.Assign(piece);
      model = piece;
    } else {
      s.Release();
      model.clear();
    }
    ASSERT_EQ(s.Get(), model) << "step " << step;
    // Reads the text at the data address directly, independent of Get. The generated text is
    // lowercase letters only, so no embedded zero can end it early.
    ASSERT_EQ(rex::LoadString(base(), s.data(), 1 << 20), model);
    ASSERT_LE(s.size(), s.capacity());
    // Capacity 15 must mean inline storage and nothing else: the smallest capacity reached by
    // growing past 15 is 31, so a heap string can never report 15.
    ASSERT_EQ(s.capacity() == 15, s.data() == a);
  }
  s.Release();
  EXPECT_EQ(Leaked(), 0u);
}

TEST_F(ContainersTest, StringCopyIsIndependent) {
  const uint32_t a = Alloc(56);
  GuestString s(ctx, base(), a);
  s.Construct();
  // Longer than 15 characters, so the copy needs a heap block of its own; sharing the source's
  // block would show up after the Assign and the two Releases.
  s.Assign("a text longer than the inline buffer");
  GuestString c(ctx, base(), a + 28);
  c.CopyConstructFrom(a);
  EXPECT_NE(c.data(), s.data());
  s.Assign("x");
  EXPECT_EQ(c.Get(), "a text longer than the inline buffer");
  s.Release();
  c.Release();
  EXPECT_EQ(Leaked(), 0u);
}

// ---- vector ----

TEST_F(ContainersTest, VectorFollowsAHostModelAndGrowsByHalf) {
  std::mt19937 rng(7);
  const uint32_t a = Alloc(16);
  GuestVector v(ctx, base(), a, 12);
  v.Construct();
  std::vector<std::array<uint32_t, 3>> model;
  std::vector<uint32_t> capacities;
  auto element = [&](uint32_t i) {
    const uint32_t e = v.At(i);
    return std::array<uint32_t, 3>{Load32(base(), e), Load32(base(), e + 4), Load32(base(), e + 8)};
  };
  for (int step = 0; step < 2000; ++step) {
    const uint32_t op = rng() % 10;
    if (op < 6) {
      std::array<uint32_t, 3> x{uint32_t(rng()), uint32_t(rng()), uint32_t(rng())};
      uint8_t raw[12];
      for (int k = 0; k < 3; ++k) rex::StoreBE32(raw + 4 * k, x[k]);
      // Only growth caused by PushBack is recorded, since Resize may also change the capacity.
      const uint32_t before = v.capacity();
      v.PushBack(raw);
      if (v.capacity() != before) capacities.push_back(v.capacity());
      model.push_back(x);
    } else if (op < 8 && !model.empty()) {
      const uint32_t i = rng() % model.size();
      v.Erase(i);
      model.erase(model.begin() + i);
    } else if (op == 8) {
      // Popping an empty guest vector must do nothing. The host side needs the guard because
      // pop_back on an empty std::vector is undefined.
      v.PopBack();
      if (!model.empty()) model.pop_back();
    } else {
      const uint32_t n = rng() % 50;
      v.Resize(n);
      // Elements added by Resize are expected to be zero-filled, even where erased or popped
      // elements left old data in the storage.
      model.resize(n, {0, 0, 0});
    }
    ASSERT_EQ(v.size(), model.size());
    // The first two header words are the begin and end addresses, so their difference is the size
    // in bytes: 3 elements of 12 bytes give 36.
    ASSERT_EQ(Load32(base(), a + 4) - Load32(base(), a), 12 * model.size());
    ASSERT_LE(v.size(), v.capacity());
    for (uint32_t i = 0; i < model.size(); ++i) ASSERT_EQ(element(i), model[i]) << "step " << step;
  }
  ASSERT_GE(capacities.size(), 4u);
  // Half of a small capacity rounds down, so the needed size wins at first: 0 to 1, then 1 + 0 is
  // too small and gives 2, then 2 + 1 = 3 and 3 + 1 = 4.
  EXPECT_EQ(std::vector<uint32_t>(capacities.begin(), capacities.begin() + 4), std::vector<uint32_t>({1, 2, 3, 4}));
  v.Release();
  EXPECT_EQ(Bytes(a, 12), std::vector<uint8_t>(12, 0));
  EXPECT_EQ(Leaked(), 0u);
}

// The host maps the window at 0xE0000000 4 KiB further on: a vector whose three words lie on both
// sides of its start keeps each word where a guest word access finds it.
TEST_F(ContainersTest, VectorWordsAcrossTheHighWindowLandWhereTheGuestReadsThem) {
  constexpr uint32_t kWindow = rex::kHighWindowBase;
  const auto rw = rex::memory::kProtectRead | rex::memory::kProtectWrite;
  const auto commit = rex::memory::kAllocationCommit | rex::memory::kAllocationReserve;
  // The two sides of the boundary are looked up and committed separately: 16 MiB ending at the
  // window and one 4 KiB page at its start.
  ASSERT_TRUE(memory().LookupHeap(kWindow - 1)->AllocFixed(kWindow - 0x1000000, 0x1000000, 0, commit, rw));
  ASSERT_TRUE(memory().LookupHeap(kWindow)->AllocFixed(kWindow, 0x1000, 0, commit, rw));
  // Only the offsets -8 and -4 split the three words, with one and two words inside the window.
  // The others keep all three on one side, -12 ending exactly at the boundary.
  for (const uint32_t a : {kWindow - 16, kWindow - 12, kWindow - 8, kWindow - 4, kWindow}) {
    SCOPED_TRACE(::testing::Message() << std::hex << a);
    GuestVector v(ctx, base(), a, 4);
    v.Construct();
    const uint8_t element[4] = {1, 2, 3, 4};
    v.PushBack(element);
    const uint32_t first = Load32(base(), a);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(Load32(base(), a + 4), first + 4);
    EXPECT_EQ(Load32(base(), a + 8), first + 4);  // a capacity of one
    EXPECT_EQ(Load32(base(), first), 0x01020304u);
    v.Release();
    EXPECT_EQ(std::vector<uint32_t>({Load32(base(), a), Load32(base(), a + 4), Load32(base(), a + 8)}),
              std::vector<uint32_t>(3, 0));
  }
  EXPECT_EQ(Leaked(), 0u);
}

TEST_F(ContainersTest, VectorPastItsLargestSizeRaisesTheLengthError) {
  const uint32_t a = Alloc(16);
  GuestVector v(ctx, base(), a, 36);
  v.Construct();
  // 0xFFFFFFFF / 36 rounded down. One more element would need 0x71C71C8 * 36 bytes, which wraps to
  // just 32 in 32 bits, so the limit has to be checked before the size is multiplied.
  EXPECT_EQ(v.max_size(), 0x71C71C7u);
  try {
    v.Reserve(0x71C71C8u);
    FAIL() << "no length error";
  } catch (const GuestThrow& e) {
    EXPECT_EQ(e.type_name(), "GuestLengthError");
    EXPECT_EQ(e.vtable(), kGuestLengthErrorVtable);
  }
  EXPECT_EQ(v.size(), 0u);
}

// Reserve compares against the largest size and the capacity without dividing: for sizes that do
// not divide 2^32 - 1 or the storage evenly, the limits fall exactly where the quotients put them.
TEST_F(ContainersTest, VectorReserveMovesStorageOnlyPastItsCapacityAndThrowsOnlyPastItsLargestSize) {
  const uint32_t a = Alloc(16);
  for (const uint32_t size : {1u, 3u, 7u, 24u, 36u}) {
    SCOPED_TRACE(size);
    GuestVector v(ctx, base(), a, size);
    v.Construct();
    // Size 1 is left out because its limit is 0xFFFFFFFF and adding one would wrap to 0, a request
    // that needs no growth.
    if (const uint32_t largest = 0xFFFFFFFFu / size; size > 1) {
      try {
        v.Reserve(largest + 1);
        FAIL() << "no length error";
      } catch (const GuestThrow& e) {
        EXPECT_EQ(e.type_name(), "GuestLengthError");
      }
    }
    v.Reserve(5);
    // Sized for the largest element in the list, since PushBack takes a full element from this
    // pointer.
    const uint8_t element[36] = {9, 8, 7};
    v.PushBack(element);
    const uint32_t first = Load32(base(), a);
    // Storage one byte past five elements still holds only five.
    rex::Store32(base(), a + 8, first + 5 * size + (size > 1 ? 1 : 0));
    EXPECT_EQ(v.capacity(), 5u);
    v.Reserve(5);
    EXPECT_EQ(Load32(base(), a), first);
    // Reserve gives exactly what was asked: 6, not the 5 + 5 / 2 = 7 that growing by half would
    // give.
    v.Reserve(6);
    ASSERT_NE(Load32(base(), a), first);
    EXPECT_EQ(v.size(), 1u);
    EXPECT_EQ(v.capacity(), 6u);
    const std::vector<uint8_t> kept(element, element + std::min(size, 3u));
    EXPECT_EQ(Bytes(v.At(0), uint32_t(kept.size())), kept);
    v.Release();
  }
  EXPECT_EQ(Leaked(), 0u);
}

TEST_F(ContainersTest, VectorOfStringsCopiesDeeply) {
  const uint32_t a = Alloc(32);
  GuestVector v(ctx, base(), a, GuestString::kFieldSize);
  v.Construct();
  for (const char* t : {"one", "a string on the heap, not inline", "three"}) {
    // PushBack without data returns the new slot's address and the string is built in place. The
    // wrapper must not outlive this pass, because a later PushBack can move the storage; its going
    // out of scope does not release the guest text.
    GuestString s(ctx, base(), v.PushBack());
    s.Construct();
    s.Assign(t);
  }
  GuestVector copy(ctx, base(), a + 16, GuestString::kFieldSize);
  // The callback gets destination and source addresses for each element. Copying the raw bytes
  // instead would leave both vectors owning the same heap text.
  copy.CopyConstructFrom(a, [&](uint32_t d, uint32_t s) { GuestString(ctx, base(), d).CopyConstructFrom(s); });
  auto destroy = [&](uint32_t e) { GuestString(ctx, base(), e).Release(); };
  // The originals are destroyed first, so the checks on the copy pass only if it owns its text.
  // The callback is needed because the vector itself does not know its elements own memory.
  v.Release(destroy);
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_EQ(GuestString(ctx, base(), copy.At(1)).Get(), "a string on the heap, not inline");
  EXPECT_EQ(copy.At(2) - copy.At(1), 28u);
  copy.Release(destroy);
  EXPECT_EQ(Leaked(), 0u);
}

// ---- ordered map ----

class MapChecker {
 public:
  MapChecker(uint8_t* base, GuestMap& m) : base_(base), m_(m) {}
  // Checks every link, colour and count; returns the in-order keys.
  std::vector<uint32_t> Check() {
    // The head node doubles as the nil leaf and the end marker. Its three link words hold the
    // leftmost node, the root and the rightmost node, and all point to itself when the map is
    // empty.
    const uint32_t h = m_.head();
    EXPECT_EQ(Load8(base_, h + m_.colour_offset()), 1);
    EXPECT_EQ(Load8(base_, h + m_.nil_offset()), 1);
    std::vector<uint32_t> keys;
    const uint32_t r = m_.root();
    if (r == h) {
      EXPECT_EQ(Load32(base_, h), h);
      EXPECT_EQ(Load32(base_, h + 8), h);
    } else {
      EXPECT_EQ(Load32(base_, r + 4), h) << "the root's parent is the head";
      EXPECT_EQ(Load8(base_, r + m_.colour_offset()), 1) << "the root is black";
      Walk(r, h, &keys);
      EXPECT_EQ(Load32(base_, h), Leftmost(r, h));
      EXPECT_EQ(Load32(base_, h + 8), Rightmost(r, h));
    }
    EXPECT_EQ(keys.size(), m_.size());
    // The iteration agrees with the structure.
    std::vector<uint32_t> walked;
    // Next follows child and parent links on its own, so it can fail even where the recursive walk
    // finds the structure sound.
    for (uint32_t n = m_.Begin(); n != m_.End(); n = m_.Next(n)) walked.push_back(m_.Key(n));
    EXPECT_EQ(walked, keys);
    return keys;
  }

 private:
  // The node must not be the head: the loop stops on a link to the head, and the head's own left
  // link leads back into the tree.
  uint32_t Leftmost(uint32_t n, uint32_t h) {
    while (Load32(base_, n) != h) n = Load32(base_, n);
    return n;
  }
  uint32_t Rightmost(uint32_t n, uint32_t h) {
    while (Load32(base_, n + 8) != h) n = Load32(base_, n + 8);
    return n;
  }
  // Returns the black height.
  int Walk(uint32_t n, uint32_t h, std::vector<uint32_t>* keys) {
    // The nil leaf counts as one black node. A red leaf node therefore returns 1 and a black one
    // 2.
    if (n == h) return 1;
    EXPECT_EQ(Load8(base_, n + m_.nil_offset()), 0);
    const uint32_t l = Load32(base_, n), r = Load32(base_, n + 8);
    const bool red = Load8(base_, n + m_.colour_offset()) == 0;
    for (uint32_t c : {l, r}) {
      if (c == h) continue;
      EXPECT_EQ(Load32(base_, c + 4), n) << "parent link";
      if (red) {
        EXPECT_EQ(Load8(base_, c + m_.colour_offset()), 1) << "red node with a red child";
      }
    }
    const int lh = Walk(l, h, keys);
    // Pushed between the two subtrees so that the keys come out in order. The key is read as one
    // word at offset 12, so the checker fits maps with 32-bit keys.
    keys->push_back(Load32(base_, n + 12));
    const int rh = Walk(r, h, keys);
    EXPECT_EQ(lh, rh) << "black heights differ below " << std::hex << n;
    return lh + (red ? 0 : 1);
  }
  uint8_t* base_;
  GuestMap& m_;
};

TEST_F(ContainersTest, EmptyMapAndFirstNodeLayout) {
  auto& sizes = RecordAllocations();
  const uint32_t a = Alloc(12);
  GuestMap m(ctx, base(), a, 24);
  m.Construct();
  ASSERT_EQ(sizes, std::vector<uint32_t>({24}));
  const uint32_t h = Load32(base(), a + 4);
  EXPECT_EQ(Load32(base(), a + 8), 0u);
  // A 24-byte node is three links, key, payload, then colour, nil and two spare bytes. The
  // comparison covers all of it, so unused bytes must be zero too.
  std::vector<uint8_t> head(24, 0);
  for (int k = 0; k < 3; ++k) rex::StoreBE32(head.data() + 4 * k, h);
  head[20] = 1;  // black
  head[21] = 1;  // nil
  EXPECT_EQ(Bytes(h, 24), head);

  auto [node, inserted] = m.InsertUnique(0x11223344u);
  EXPECT_TRUE(inserted);
  // Insertion takes only the key; the caller stores the payload through the returned node.
  rex::Store32(base(), m.Payload(node), 0xAABBCCDDu);
  std::vector<uint8_t> expected(24, 0);
  rex::StoreBE32(expected.data(), h);
  rex::StoreBE32(expected.data() + 4, h);
  rex::StoreBE32(expected.data() + 8, h);
  rex::StoreBE32(expected.data() + 12, 0x11223344u);
  rex::StoreBE32(expected.data() + 16, 0xAABBCCDDu);
  expected[20] = 1;  // the root is black
  EXPECT_EQ(Bytes(node, 24), expected);
  // With one node, it is leftmost, root and rightmost at once, so all three head links point to
  // it.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Load32(base(), h + 4 * k), node);
  EXPECT_EQ(Load32(base(), a + 8), 1u);
  EXPECT_FALSE(m.InsertUnique(0x11223344u).second);
  m.Release();
  EXPECT_EQ(Leaked(), 0u);
}

TEST_F(ContainersTest, MapNodeSizesPlaceColourAndNilAfterThePayload) {
  for (uint32_t node_size : {24u, 28u, 116u}) {
    const uint32_t a = Alloc(12);
    GuestMap m(ctx, base(), a, node_size);
    m.Construct();
    const uint32_t h = m.head();
    EXPECT_EQ(Load8(base(), h + node_size - 4), 1) << node_size;
    EXPECT_EQ(Load8(base(), h + node_size - 3), 1) << node_size;
    const uint32_t n = m.InsertUnique(5).first;
    EXPECT_EQ(Load8(base(), n + node_size - 3), 0) << node_size;
    // The fixed part is 12 bytes of links, a 4-byte key and a 4-byte tail, so node sizes 24, 28
    // and 116 leave 4, 8 and 96 bytes.
    EXPECT_EQ(m.payload_size(), node_size - 20);
    m.Release();
  }
  EXPECT_EQ(Leaked(), 0u);
}

TEST_F(ContainersTest, MapFollowsAHostModel) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    const uint32_t a = Alloc(12);
    GuestMap m(ctx, base(), a, 24);
    m.Construct();
    MapChecker check(base(), m);
    std::map<uint32_t, uint32_t> model;
    for (int step = 0; step < 1500; ++step) {
      const uint32_t key = rng() % 200;
      const uint32_t op = rng() % 10;
      if (op < 5) {
        auto [node, inserted] = m.InsertUnique(key);
        // Must run before the model is updated, or the key would always be found there.
        ASSERT_EQ(inserted, !model.count(key));
        if (inserted) {
          rex::Store32(base(), m.Payload(node), key * 3);
          model[key] = key * 3;
        }
      } else if (op < 8) {
        ASSERT_EQ(m.EraseKey(key), model.erase(key));
      } else if (op < 9) {
        const uint32_t n = m.Find(key);
        ASSERT_EQ(n != m.End(), model.count(key) == 1);
        if (n != m.End()) {
          ASSERT_EQ(Load32(base(), m.Payload(n)), model[key]);
        }
      } else if (!model.empty()) {
        // Erase through a node, checking the successor it hands back.
        auto it = model.lower_bound(key);
        if (it == model.end()) continue;
        // Taken before the erasure, as erasing invalidates the iterator it is derived from.
        auto next = std::next(it);
        const uint32_t after = m.Erase(m.Find(it->first));
        // ~0u stands for the end on both sides; it cannot clash with a real key because keys stay
        // below 200.
        ASSERT_EQ(after == m.End() ? ~0u : m.Key(after), next == model.end() ? ~0u : next->first);
        model.erase(it);
      }
      std::vector<uint32_t> keys;
      for (auto& [k, v] : model) keys.push_back(k);
      ASSERT_EQ(check.Check(), keys) << "seed " << seed << " step " << step;
      // The checker uses non-fatal expectations, so without this return a broken tree would be
      // walked and reported again on each later step.
      if (HasFailure()) return;
    }
    m.Release();
  }
  EXPECT_EQ(Leaked(), 0u);
}

// Keys of 12 bytes in an order of the map's own (three big-endian words compared from the last):
// the tree agrees with a host map under the same order, key bytes and payloads stay in place.
bool LastWordFirstLess(const uint8_t* a, const uint8_t* b) {
  for (int w = 2; w >= 0; --w) {
    const uint32_t x = rex::LoadBE32(a + 4 * w), y = rex::LoadBE32(b + 4 * w);
    if (x != y) return x < y;
  }
  // Equal keys must compare as not less in both directions, which is how an ordered map recognises
  // a duplicate.
  return false;
}

TEST_F(ContainersTest, MapOfWideKeysFollowsAHostModelInItsOwnOrder) {
  using Key = std::array<uint32_t, 3>;
  const auto host_less = [](const Key& a, const Key& b) {
    return std::tie(a[2], a[1], a[0]) < std::tie(b[2], b[1], b[0]);
  };
  std::mt19937 rng(7);
  const uint32_t a = Alloc(12);
  // With a 12-byte key after 12 bytes of links the payload starts at 24, and the 4-byte tail at 28
  // leaves it 4 bytes.
  GuestMap m(ctx, base(), a, 32, 12, &LastWordFirstLess);
  EXPECT_EQ(m.payload_offset(), 24u);
  EXPECT_EQ(m.payload_size(), 4u);
  m.Construct();
  std::map<Key, uint32_t, decltype(host_less)> model(host_less);
  for (int step = 0; step < 2000; ++step) {
    // Only 3 * 4 * 5 = 60 different keys exist, so 2000 steps produce many duplicates, erasures
    // and reinsertions.
    const Key key{uint32_t(rng() % 3), uint32_t(rng() % 4), uint32_t(rng() % 5)};
    uint8_t bytes[12];
    for (int w = 0; w < 3; ++w) rex::StoreBE32(bytes + 4 * w, key[w]);
    if (rng() % 4 != 0) {
      auto [node, inserted] = m.InsertUniqueKey(bytes);
      ASSERT_EQ(inserted, !model.count(key));
      if (inserted) {
        // The step number identifies the insertion that created the node, so a rejected duplicate
        // that altered the payload would be caught in the final comparison.
        rex::Store32(base(), m.Payload(node), uint32_t(step));
        model[key] = uint32_t(step);
      }
    } else {
      const uint32_t n = m.FindKey(bytes);
      ASSERT_EQ(n != m.End(), model.count(key) == 1);
      if (n != m.End()) m.Erase(n);
      model.erase(key);
    }
  }
  ASSERT_EQ(m.size(), model.size());
  uint32_t n = m.Begin();
  for (const auto& [key, payload] : model) {
    ASSERT_NE(n, m.End());
    for (int w = 0; w < 3; ++w) EXPECT_EQ(Load32(base(), m.KeyAddress(n) + 4 * w), key[w]);
    EXPECT_EQ(Load32(base(), m.Payload(n)), payload);
    EXPECT_EQ(Load8(base(), n + 29), 0) << "not the head";
    n = m.Next(n);
  }
  EXPECT_EQ(n, m.End());
  m.Release();
  EXPECT_EQ(Leaked(), 0u);
}


TEST_F(ContainersTest, MapCopyKeepsTheShapeAndColours) {
  std::mt19937 rng(99);
  const uint32_t a = Alloc(24);
  GuestMap m(ctx, base(), a, 116);
  m.Construct();
  for (int i = 0; i < 300; ++i) {
    auto [n, inserted] = m.InsertUnique(rng() % 1000);
    // Offset 92 is the last word of the 96-byte payload, right before the colour byte at 112, so a
    // copy that stops short is noticed.
    if (inserted) rex::Store32(base(), m.Payload(n) + 92, m.Key(n) + 1);
  }
  GuestMap c(ctx, base(), a + 12, 116);
  c.CopyConstructFrom(a);
  EXPECT_EQ(c.size(), m.size());
  std::function<void(uint32_t, uint32_t)> same = [&](uint32_t x, uint32_t y) {
    // Each tree ends in its own head, so a link copied unchanged from the source, still pointing
    // to the old head, fails here.
    const bool xnil = x == m.head(), ynil = y == c.head();
    ASSERT_EQ(xnil, ynil);
    if (xnil) return;
    ASSERT_NE(x, y);
    EXPECT_EQ(m.Key(x), c.Key(y));
    EXPECT_EQ(Load8(base(), x + 112), Load8(base(), y + 112));
    EXPECT_EQ(Load32(base(), c.Payload(y) + 92), c.Key(y) + 1);
    same(Load32(base(), x), Load32(base(), y));
    same(Load32(base(), x + 8), Load32(base(), y + 8));
  };
  same(m.root(), c.root());
  MapChecker(base(), c).Check();
  m.Release();
  c.Release();
  EXPECT_EQ(Leaked(), 0u);
}

// A map whose header was never set up (a registry before its start-up) finds nothing and reads no node.
TEST_F(ContainersTest, MapNeverSetUpFindsNothing) {
  const uint32_t a = Alloc(12);
  // Construct is deliberately not called. The head word is then zero, so End is 0 and Find has to
  // return that without following it.
  GuestMap m(ctx, base(), a, 24);
  EXPECT_EQ(m.End(), 0u);
  EXPECT_EQ(m.Find(7), m.End());
}

TEST_F(ContainersTest, MapWalkSeesNodesInsertedAheadDuringTheWalk) {
  const uint32_t a = Alloc(12);
  GuestMap m(ctx, base(), a, 24);
  m.Construct();
  for (uint32_t k : {10u, 20u, 30u}) m.InsertUnique(k);
  std::vector<uint32_t> seen;
  // The end is compared and Next is called after the body, so links changed by an insertion count.
  // Inserting 40 at the last node extends the walk by one; 40 itself inserts nothing, so the loop
  // ends.
  for (uint32_t n = m.Begin(); n != m.End(); n = m.Next(n)) {
    seen.push_back(m.Key(n));
    if (m.Key(n) == 10) {
      m.InsertUnique(15);
      m.InsertUnique(5);  // behind the walk: not seen
    }
    if (m.Key(n) == 30) m.InsertUnique(40);
  }
  EXPECT_EQ(seen, std::vector<uint32_t>({10, 15, 20, 30, 40}));
  m.Release();
}

TEST_F(ContainersTest, MapWithSignedKeysOrdersNegativesFirst) {
  const uint32_t a = Alloc(12);
  // The last argument selects signed comparison. Unsigned, -7 and -1 would be 0xFFFFFFF9 and
  // 0xFFFFFFFF and sort after 3.
  GuestMap m(ctx, base(), a, 24, true);
  m.Construct();
  for (int32_t k : {3, -1, 0, -7}) m.InsertUnique(uint32_t(k));
  std::vector<int32_t> keys;
  for (uint32_t n = m.Begin(); n != m.End(); n = m.Next(n)) keys.push_back(int32_t(m.Key(n)));
  EXPECT_EQ(keys, std::vector<int32_t>({-7, -1, 0, 3}));
  m.Release();
}

// ---- list ----

TEST_F(ContainersTest, ListFollowsAHostModel) {
  auto& sizes = RecordAllocations();
  std::mt19937 rng(5);
  const uint32_t a = Alloc(8);
  GuestList l(ctx, base(), a, 24);
  l.Construct();
  // The head node is allocated once by Construct and serves as the end marker, so its address can
  // be kept while elements come and go.
  const uint32_t h = l.head();
  EXPECT_EQ(sizes, std::vector<uint32_t>({24}));
  EXPECT_EQ(Load32(base(), h), h);
  EXPECT_EQ(Load32(base(), h + 4), h);
  EXPECT_EQ(Load32(base(), a + 4), 0u);
  std::list<uint32_t> model;
  for (int step = 0; step < 2000; ++step) {
    // Three of five operations insert and two erase, so the list tends to grow while still being
    // erased from at random positions.
    const uint32_t op = rng() % 5;
    const uint32_t value = rng();
    if (op < 2) {
      rex::Store32(base(), l.PushBack() + 8, value);
      model.push_back(value);
    } else if (op < 3) {
      rex::Store32(base(), l.PushFront() + 8, value);
      model.push_front(value);
    } else if (!model.empty()) {
      const uint32_t i = rng() % model.size();
      uint32_t n = l.Begin();
      for (uint32_t k = 0; k < i; ++k) n = l.Next(n);
      l.Erase(n);
      model.erase(std::next(model.begin(), i));
    }
    std::vector<uint32_t> forward, backward;
    for (uint32_t n = l.Begin(); n != l.End(); n = l.Next(n)) forward.push_back(Load32(base(), n + 8));
    // The reverse pass uses only the previous links, so an insertion or erasure that repairs just
    // one direction is caught.
    for (uint32_t n = l.Prev(h); n != h; n = l.Prev(n)) backward.insert(backward.begin(), Load32(base(), n + 8));
    ASSERT_EQ(forward, std::vector<uint32_t>(model.begin(), model.end())) << step;
    ASSERT_EQ(backward, forward);
    ASSERT_EQ(l.size(), model.size());
  }
  l.Release();
  EXPECT_EQ(Load32(base(), a), 0u);
  EXPECT_EQ(Leaked(), 0u);
}

// ---- deque ----

TEST_F(ContainersTest, DequeFollowsAHostModel) {
  const uint32_t a = Alloc(20);
  GuestDeque d(ctx, base(), a, 4);
  d.Construct();
  // The control block's first word points back to the deque, so the two refer to each other from
  // construction on.
  const uint32_t control = Load32(base(), a);
  EXPECT_EQ(Load32(base(), control), a);
  EXPECT_EQ(Load32(base(), control + 4), 0u);
  EXPECT_EQ(Bytes(a + 4, 16), std::vector<uint8_t>(16, 0));
  // One push and pop before the random run shows that the block map appears on first use and that
  // emptying the deque resets its offset.
  d.PushBack();
  EXPECT_EQ(Load32(base(), a + 8), 8u) << "the first map has 8 blocks";
  d.PopBack();
  EXPECT_EQ(Load32(base(), a + 12), 0u);

  std::mt19937 rng(11);
  std::deque<uint32_t> model;
  for (int step = 0; step < 4000; ++step) {
    const uint32_t op = rng() % 7;
    uint8_t raw[4];
    const uint32_t value = rng();
    rex::StoreBE32(raw, value);
    if (op < 2) {
      d.PushBack(raw);
      model.push_back(value);
    } else if (op < 4) {
      d.PushFront(raw);
      model.push_front(value);
    } else if (op < 5) {
      d.PopBack();
      if (!model.empty()) model.pop_back();
    } else if (op < 6) {
      d.PopFront();
      if (!model.empty()) model.pop_front();
    } else if (rng() % 50 == 0) {
      d.Clear();
      model.clear();
    }
    ASSERT_EQ(d.size(), model.size());
    if (model.empty()) {
      ASSERT_EQ(Load32(base(), a + 12), 0u) << "an empty deque starts over at offset 0";
    }
    // Indices count from the front, so after mixed pushes and pops at both ends this checks the
    // mapping through the offset and the block map.
    for (uint32_t i = 0; i < model.size(); ++i) ASSERT_EQ(Load32(base(), d.At(i)), model[i]) << step;
  }
  d.Release();
  // Unlike Clear, after which the deque is still used, Release zeroes the whole header including
  // the control block address.
  EXPECT_EQ(Bytes(a, 20), std::vector<uint8_t>(20, 0));
  EXPECT_EQ(Leaked(), 0u);
}

TEST_F(ContainersTest, DequeBlocksHoldSixteenBytes) {
  auto& sizes = RecordAllocations();
  // A block holds 16 / size elements but at least one: 4-byte elements fit four to a block, while
  // 12-byte elements get blocks of one element and 12 bytes.
  for (auto [size, per_block] : {std::pair{1u, 16u}, {2u, 8u}, {4u, 4u}, {8u, 2u}, {12u, 1u}}) {
    const uint32_t a = Alloc(20);
    GuestDeque d(ctx, base(), a, size);
    d.Construct();
    EXPECT_EQ(d.elements_per_block(), per_block);
    for (uint32_t i = 0; i < 3 * per_block; ++i) d.PushBack();
    // The control block, a map of 8 blocks, then three blocks.
    EXPECT_EQ(sizes, std::vector<uint32_t>({8, 32, per_block * size, per_block * size, per_block * size})) << size;
    sizes.clear();
    d.Release();
  }
  EXPECT_EQ(Leaked(), 0u);
}

}  // namespace
