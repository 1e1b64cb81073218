/*
 * Checks what creating the shared buffer leaves in memory, what happens when its allocation fails,
 * and when texture memory is copied into it. The layout test works on a host copy and blanks each
 * region once it is checked, so whatever is left at the end must be zero. The other two tests look
 * at the guest's memory and at the calls the fakes recorded.
 */
#include <cstring>

#include "shared_store_fixture.h"

namespace game::shared_store::testing {
namespace {

using namespace buffer;

TEST_F(SharedStoreTest, CreationSetsEveryRegionOfTheLayout) {
  ASSERT_NE(CreateBuffer(), 0u);
  EXPECT_EQ(Result(), 1u);
  const auto& heap = heap_alloc_->calls().at(0);
  EXPECT_EQ(heap.r3, 6u);
  EXPECT_EQ(heap.r4, kSize);
  EXPECT_EQ(heap.r5, addr::kHeapTag);

  ASSERT_EQ(acquired_.size(), 1u);
  const Acquired& palette = acquired_[0];
  EXPECT_EQ(palette.key, 0x27000001u);
  EXPECT_EQ(palette.format, 0x8058u);
  EXPECT_EQ(palette.width, 64u);
  EXPECT_EQ(palette.height, 1024u);
  EXPECT_EQ(palette.pixels, buffer_ + kPaletteImage);
  // 64 * 1024 pixels of 4 bytes are 0x40000 bytes.
  EXPECT_EQ(palette.byte_count, 0x40000u);

  std::vector<uint8_t> bytes(kSize);
  rex::CopyFromGuest(base(), buffer_, bytes.data(), kSize);
  // Checks a region's words, then blanks it so that the rest can be checked for zeros at the end.
  const auto take = [&](uint32_t offset, uint32_t n) {
    std::vector<uint8_t> region(bytes.begin() + offset, bytes.begin() + offset + n);
    std::memset(bytes.data() + offset, 0, n);
    return region;
  };
  // Guest words are big-endian. The value is taken before its bytes are blanked, so an offset can
  // be read only once: a second read would give 0.
  const auto word = [&](uint32_t offset) {
    const uint32_t v = rex::LoadBE32(bytes.data() + offset);
    take(offset, 4);
    return v;
  };

  const std::vector<uint8_t> image = take(kPaletteImage, kPaletteImageSize);
  EXPECT_EQ(std::count(image.begin(), image.end(), 0xFF), ptrdiff_t(kPaletteImageSize));
  EXPECT_EQ(word(kPaletteRecord), palette.record);
  for (uint32_t i = 0; i < 16; ++i) {
    // Indices 0, 5, 10 and 15 are the diagonal of the 4 by 4 identity matrix.
    EXPECT_EQ(std::bit_cast<float>(word(kCurrentMatrix + 4 * i)), i % 5 == 0 ? 1.0f : 0.0f) << i;
  }
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t set = kEntrySets + entry_set::kSize * i;
    // The three bases are 0x100000, 0x200000 and 0x400000.
    EXPECT_EQ(word(set + entry_set::kKeyBase), 0x100000u << i);
    const uint32_t first = word(set + entry_set::kEntries), last = word(set + entry_set::kEntries + 4);
    const uint32_t end = word(set + entry_set::kEntries + 8);
    EXPECT_EQ(last, first) << "set " << i << " is empty";
    // The set is empty but its storage is already reserved, so the distance to the end is the full
    // capacity in bytes.
    EXPECT_EQ(end - first, entry_set::kCapacity * store_entry::kSize);
  }
  EXPECT_EQ(word(kCurrentSet), buffer_ + kEntrySets);
  // Gives the element count from the first two words and checks through the guest addresses that
  // the elements are zero. The third word is read only to blank it in the copy.
  const auto vector_size = [&](uint32_t offset, uint32_t element) {
    const uint32_t first = word(offset), last = word(offset + 4);
    word(offset + 8);
    for (uint32_t a = first; a < last; a += 4) EXPECT_EQ(rex::Load32(base(), a), 0u) << std::hex << a;
    return (last - first) / element;
  };
  EXPECT_EQ(vector_size(kVertexStore, kDlVertexSize), 65535u);
  EXPECT_EQ(vector_size(kTransformedPositions, kVec3Size), 2048u);
  EXPECT_EQ(vector_size(kTransformedFaces, kVec3Size), 1024u);
  EXPECT_EQ(vector_size(kModelCache, model_record::kSize), 0u);

  // A field that starts with a value other than zero must be taken above, or it is reported here
  // with its offset.
  const auto nonzero = std::find_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
  EXPECT_EQ(nonzero, bytes.end()) << "byte at offset 0x" << std::hex << (nonzero - bytes.begin()) << " was not reset";
}

TEST_F(SharedStoreTest, BufferThatCannotBeAllocatedLeavesTheAddressZero) {
  // Has to be set before CreateBuffer, where the allocation takes place.
  fail_heap_ = true;
  EXPECT_EQ(CreateBuffer(), 0u);
  // The result is 1 here as well, so only the address tells failure from success.
  EXPECT_EQ(Result(), 1u);
  EXPECT_TRUE(Logged("shared store: heap 6 has no room for the shared buffer (27841820 bytes)"));
  EXPECT_EQ(acquire_->count(), 0u);
  // Everything that would work in the buffer sees that it is missing.
  const uint32_t memory = Alloc(kTextureMemorySize);
  Call(addr::kWorkerBufferCopyIn, {memory});
  const uint32_t word = Alloc(8);
  Call(addr::kEntryStoreLookup, {0, word, 0, 0});
  EXPECT_EQ(Result(), 0u);
  Call(addr::kEntrySetPrepareStep, {0, 5, 1});
  // The step answers 1 without a buffer, while the lookup above answers 0. Neither may ask for a
  // texture.
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(acquire_->count(), 0u);
}

TEST_F(SharedStoreTest, CopyInTakesOnlyAlignedSourcesAndMakesSetZeroCurrent) {
  CreateBuffer();
  const uint32_t memory = Alloc(kTextureMemorySize + 16);
  // The multiplier is odd, so no two words are equal and a copy from a shifted source cannot
  // match.
  for (uint32_t i = 0; i < kTextureMemorySize + 16; i += 4) rex::Store32(base(), memory + i, i * 2654435761u);
  struct Case {
    uint32_t source;
    bool copies;
  };
  // An address 8 bytes further on is refused too, so alignment to 8 is not enough. The 16 spare
  // bytes keep the shifted sources inside the allocation.
  for (const Case c : {Case{0, false}, Case{memory + 8, false}, Case{memory + 1, false}, Case{memory, true}}) {
    SCOPED_TRACE(c.source);
    // Both are reset for each case, so that an earlier copy or switch of the current set cannot
    // pass for a new one.
    rex::FillGuest(base(), buffer_ + kTextureMemory, 0, kTextureMemorySize);
    rex::Store32(base(), buffer_ + kCurrentSet, Set(1));
    Call(addr::kWorkerBufferCopyIn, {c.source});
    EXPECT_EQ(rex::Load32(base(), buffer_ + kCurrentSet), c.copies ? Set(0) : Set(1));
    const bool same = std::memcmp(rex::HostPtr(base(), buffer_ + kTextureMemory), rex::HostPtr(base(), memory),
                                  kTextureMemorySize) == 0;
    EXPECT_EQ(same, c.copies);
    // The word before the texture memory and the first intensity table word must stay zero, which
    // shows that the copy keeps to its region.
    EXPECT_EQ(rex::Load32(base(), buffer_ + kTextureMemory - 4), 0u);
    EXPECT_EQ(rex::Load32(base(), buffer_ + kIntensityTables), 0u);
  }
}

}  // namespace
}  // namespace game::shared_store::testing
