#include <set>

#include "shared_store_fixture.h"

namespace game::shared_store::testing {
namespace {

using namespace buffer;

// The store over a fake decoder that hands out record numbers 1, 2, ... and records the keys.
class EntryStoreTest : public SharedStoreTest {
 protected:
  void SetUp() override {
    SharedStoreTest::SetUp();
    CreateBuffer();
    decode_ = &FakeAt(addr::kEmuTextureBuild).Does([this](PPCContext& c, uint8_t* b) {
      keys_.push_back(uint32_t(c.r5));
      if (fail_decode_) {
        rex::Store32(b, uint32_t(c.r3), 0);
        c.r3 = uint64_t(int64_t(-1));
        return;
      }
      rex::Store32(b, uint32_t(c.r3), ++records_);
      c.r3 = 0;
    });
    word_ = Alloc(8);
  }

  // Looks up the texture word {h0, h1, h2, h3} in set i; returns the value slot or 0.
  uint32_t Lookup(uint32_t set, std::array<uint16_t, 4> w) {
    for (uint32_t k = 0; k < 4; ++k) rex::Store16(base(), word_ + 2 * k, w[k]);
    Call(addr::kEntryStoreLookup, {Set(set), word_, 3, 0});
    return uint32_t(Result());
  }
  uint32_t Value(uint32_t slot) { return rex::Load32(base(), slot); }

  rex::testing::Fake* decode_ = nullptr;
  std::vector<uint32_t> keys_;
  uint32_t records_ = 0;
  bool fail_decode_ = false;
  uint32_t word_ = 0;
};

TEST_F(EntryStoreTest, NewWordsGetConsecutiveKeysAndAreFoundAgain) {
  for (uint16_t i = 0; i < 5; ++i) {
    const uint32_t slot = Lookup(1, {0x4000, 0, i, 0});
    EXPECT_EQ(slot, addr::kLookupResultWord);
    EXPECT_EQ(Value(slot), i + 1u);
  }
  EXPECT_EQ(keys_, (std::vector<uint32_t>{0x27200010, 0x27200011, 0x27200012, 0x27200013, 0x27200014}));
  // Found again without a decode: the slot is the entry's value in the set.
  const uint32_t slot = Lookup(1, {0x4000, 0, 2, 0});
  EXPECT_EQ(decode_->count(), 5u);
  EXPECT_NE(slot, addr::kLookupResultWord);
  EXPECT_EQ(Value(slot), 3u);
  // Words differing only in h3 are two entries.
  Lookup(1, {0x4000, 0, 2, 1});
  EXPECT_EQ(SetCount(1), 6u);
  EXPECT_EQ(SetSize(1), 6u);
  // Set 0 and set 2 have keys of their own.
  Lookup(0, {1, 2, 3, 4});
  Lookup(2, {1, 2, 3, 4});
  EXPECT_EQ(keys_.back(), 0x27400010u);
  EXPECT_EQ(keys_[keys_.size() - 2], 0x27100010u);
  // The decoder is handed the table row and the transparency flag.
  EXPECT_EQ(decode_->calls().back().r6, 3u);
}

TEST_F(EntryStoreTest, FailedDecodeAddsNothingAndKeepsTheKey) {
  fail_decode_ = true;
  EXPECT_EQ(Lookup(1, {0x4000, 0, 9, 0}), 0u);
  EXPECT_EQ(SetCount(1), 0u);
  EXPECT_EQ(SetSize(1), 0u);
  fail_decode_ = false;
  EXPECT_EQ(Value(Lookup(1, {0x4000, 0, 10, 0})), 1u);
  EXPECT_EQ(keys_, (std::vector<uint32_t>{0x27200010, 0x27200010}));
  // The failed word is tried again on its next look-up.
  EXPECT_NE(Lookup(1, {0x4000, 0, 9, 0}), 0u);
  EXPECT_EQ(decode_->count(), 3u);
}

TEST_F(EntryStoreTest, AFullSetFindsItsWordsAndRefusesNewOnes) {
  for (uint32_t i = 0; i < entry_set::kCapacity; ++i) ASSERT_NE(Lookup(0, {uint16_t(i >> 8), uint16_t(i), 0, 0}), 0u);
  const uint32_t first = rex::Load32(base(), Set(0) + entry_set::kEntries);
  EXPECT_EQ(Lookup(0, {0xFFFF, 0, 0, 0}), 0u);
  EXPECT_EQ(decode_->count(), entry_set::kCapacity);
  const uint32_t slot = Lookup(0, {1, 0x134, 0, 0});
  ASSERT_NE(slot, 0u);
  EXPECT_EQ(Value(slot), 0x134u + 1);
  EXPECT_EQ(rex::Load32(base(), Set(0) + entry_set::kEntries), first) << "the reserved storage never moved";
  EXPECT_EQ(SetCount(0), entry_set::kCapacity);
}

TEST_F(EntryStoreTest, PreparingTableZeroTakesARestartAndSixtyOneSteps) {
  rex::Store32(base(), buffer_ + kCurrentSet, Set(2));
  Call(addr::kEntrySetPrepareStep, {0, 5, 1});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(rex::Load32(base(), buffer_ + kCurrentSet), Set(0));
  for (uint32_t step = 1; step <= 61; ++step) {
    Call(addr::kEntrySetPrepareStep, {0, 5, 0});
    ASSERT_EQ(Result(), step == 61 ? 1u : 0u) << step;
  }
  EXPECT_EQ(rex::Load32(base(), addr::kPrepareCursor), 310u);
  EXPECT_EQ(SetCount(0), 310u);
  EXPECT_EQ(rex::Load32(base(), Set(0) + entry_set::kDirty), 0u) << "committed when done";
  // The fixed words' table row and transparency come from h1 and h0 bit 13.
  EXPECT_EQ(decode_->calls()[7].r6, 7u);
  EXPECT_EQ(decode_->calls()[7].r7, 0u);
  // Budget 0: done only at the end, and then it commits.
  Call(addr::kEntrySetPrepareStep, {0, 0, 0});
  EXPECT_EQ(Result(), 1u);
  Call(addr::kEntrySetPrepareStep, {1, 0, 1});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(SetCount(1), 0u);
}

TEST_F(EntryStoreTest, LoadFixedSetEntersTheWholeTable) {
  Call(addr::kLoadFixedEntrySet, {1});
  EXPECT_EQ(rex::Load32(base(), buffer_ + kCurrentSet), Set(1));
  EXPECT_EQ(SetSize(1), 937u);
  EXPECT_EQ(rex::Load32(base(), Set(1) + entry_set::kDirty), 0u);
  // Again: every word is found, nothing decoded.
  Call(addr::kLoadFixedEntrySet, {1});
  EXPECT_EQ(decode_->count(), 937u);
  const uint32_t first = rex::Load32(base(), Set(1) + entry_set::kEntries);
  for (uint32_t i = 1; i < 937; ++i) {
    ASSERT_LT(rex::Load64(base(), first + 12 * (i - 1)), rex::Load64(base(), first + 12 * i)) << "sorted, no repeats";
  }
}

TEST_F(EntryStoreTest, ClearReleasesEachRecordOnce) {
  for (uint16_t i = 0; i < 20; ++i) Lookup(2, {uint16_t(19 - i), 0, 0, 0});
  Lookup(2, {5, 0, 0, 0});
  Call(addr::kEntrySetClear, {Set(2)});
  std::multiset<uint32_t> released;
  for (const auto& call : release_->calls()) released.insert(uint32_t(call.r3));
  std::multiset<uint32_t> expected;
  for (uint32_t r = 1; r <= 20; ++r) expected.insert(r);
  EXPECT_EQ(released, expected);
  EXPECT_EQ(SetCount(2), 0u);
  EXPECT_EQ(SetSize(2), 0u);
  EXPECT_EQ(rex::Load32(base(), Set(2) + entry_set::kDirty), 0u);
  EXPECT_EQ(rex::Load32(base(), Set(2) + entry_set::kKeyBase), 0x400000u);
  // The next texture of the set starts its keys over.
  Lookup(2, {1, 1, 1, 1});
  EXPECT_EQ(keys_.back(), 0x27400010u);
}

}  // namespace
}  // namespace game::shared_store::testing
