// The shared buffer: one block of heap 6 whose regions lie at fixed offsets, its construction and
// reset, and the copy of the emulated texture memory into it.
#include <atomic>

#include "game/graphics/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/logging.h"
#include "shared_store_internal.h"

namespace game::shared_store {
namespace {

using namespace buffer;

constexpr uint32_t kPaletteKey = 0x27000001;
constexpr uint32_t kFormatRgba8 = 0x8058;
constexpr uint32_t kPaletteWidth = 64, kPaletteHeight = 1024;

void Zero(uint8_t* base, uint32_t address, uint32_t n) { rex::FillGuest(base, address, 0, n); }

// The texel lookup of the decoder stays inside its 128-byte row only when -t x A lies in 0..127
// for every 4-bit texel; the decoder clamps otherwise, and a constant that needs clamping is said
// once.
void CheckTexelConstant(const uint8_t* base) {
  // Shared by all calls; exchange returns the earlier value, so only one caller logs even if
  // several arrive together.
  static std::atomic<bool> said{false};
  const float a = rex::LoadF32(base, addr::kTexelScaleA);
  for (uint32_t t = 0; t < 16; ++t) {
    // With a scale of -8, texel 15 gives index 120 and fits; with -9 it gives 135 and is reported.
    // The negation is done in 64 bits because the lowest 32-bit integer has no positive
    // counterpart.
    const int64_t index = -int64_t(guest::TruncateToInt32(float(int32_t(t)) * a));
    if (index < 0 || index > 127) {
      if (!said.exchange(true)) {
        rex::LogError("core", "shared store: texel scale {} leaves the intensity row for texel {}; lookups are clamped", a, t);
      }
      return;
    }
  }
}

// Order matters here: the reset inside the constructor clears the palette image and the palette
// record, so both are filled only after it has run. The result is 1 even when the allocation
// fails, so a caller learns of that from the stored address and not from r3.
void SharedBufferCreate(PPCContext& ctx, uint8_t* base) {
  CheckTexelConstant(base);
  const uint32_t block = uint32_t(rex::CallGuest(ctx, base, top_level::addr::kHeapAlloc, {kHeap, kSize, addr::kHeapTag, 0}));
  if (block == 0) {
    // Nothing can be built without the buffer: its address stays 0, which every user tests.
    rex::LogError("core", "shared store: heap {} has no room for the shared buffer ({} bytes)", kHeap, kSize);
    ctx.r3 = 1;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSharedBufferConstruct, {block});
  // Published only once the block is constructed. The palette record word is still 0 at this
  // point, and stays so until the texture has been acquired.
  rex::Store32(base, addr::kSharedBufferAddress, block);
  rex::FillGuest(base, block + kPaletteImage, 0xFF, kPaletteImageSize);
  const uint32_t record = uint32_t(rex::CallGuest(ctx, base, graphics::addr::kTexCacheAcquire,
                                                  {kPaletteKey, kFormatRgba8, kPaletteWidth, kPaletteHeight,
                                                   block + kPaletteImage, kPaletteImageSize}));
  rex::Store32(base, block + kPaletteRecord, record);
  ctx.r3 = 1;
}

// Prepares raw heap memory in three steps: zero the regions, construct the vectors, then let the
// reset give them their sizes. The reset works on those vectors, so it has to come last.
void SharedBufferConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t b = uint32_t(ctx.r3);
  Zero(base, b + kCurrentMatrix, 64);
  Zero(base, b + kLightVector, 12);
  Zero(base, b + kWindowFloats, 48);
  Zero(base, b + kFloatPair, 8);
  Zero(base, b + kEntrySets, entry_set::kSetCount * entry_set::kSize);
  // Clears everything from this offset to the end of the block in one go; the calls above cover
  // chosen regions that lie outside that tail.
  Zero(base, b + kTransformedPositions, kSize - kTransformedPositions);
  for (uint32_t i = 0; i < entry_set::kSetCount; ++i) {
    const uint32_t set = b + kEntrySets + entry_set::kSize * i;
    guest::GuestVector(ctx, base, set + entry_set::kEntries, store_entry::kSize).Construct();
    rex::Store32(base, set + entry_set::kDirty, 0);
    rex::Store32(base, set + entry_set::kCount, 0);
  }
  // The element size passed here is 4 whatever the vector will hold; the reset opens three of
  // these four with their real element sizes before resizing them.
  for (const uint32_t vector : {kTransformedPositions, kTransformedFaces, kVertexStore, kModelCache}) {
    guest::GuestVector(ctx, base, b + vector, 4).Construct();
  }
  Zero(base, b + kWorkMesh + converted_mesh::kPolygons, 4 * mesh_array::kSize);
  rex::CallGuest(ctx, base, addr::kSharedBufferReset, {b});
  ctx.r3 = b;
}

// Puts a constructed buffer into its starting state. It also drops the palette record and blanks
// the palette image, so whoever runs it has to supply both again afterwards, as SharedBufferCreate
// does.
void SharedBufferReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t b = uint32_t(ctx.r3);
  const uint32_t matrix = rex::Load32(base, addr::kDefaultMatrixPointer);
  // Without a default matrix the current one keeps its contents, which are zeros straight after
  // construction.
  if (matrix != 0) {
    for (uint32_t i = 0; i < 16; ++i) rex::Store32(base, b + kCurrentMatrix + 4 * i, rex::Load32(base, matrix + 4 * i));
  }
  rex::Store32(base, b + kLastDepth, 0);
  rex::Store32(base, b + kFrameParity, 0);
  rex::Store32(base, b + kReservedWord, 0);
  rex::Store32(base, b + kPaletteRecord, 0);
  Zero(base, b + kWorkMeshBlocks, 16);
  for (uint32_t i = 0; i < entry_set::kSetCount; ++i) {
    const uint32_t set = b + kEntrySets + entry_set::kSize * i;
    // Gives each set its own single bit as key base: 0x100000 for set 0, 0x200000 for set 1,
    // doubling from there.
    rex::Store32(base, set + entry_set::kKeyBase, 0x100000u << i);
    rex::CallGuest(ctx, base, addr::kEntrySetClear, {set});
    guest::GuestVector(ctx, base, set + entry_set::kEntries, store_entry::kSize).Reserve(entry_set::kCapacity);
  }
  // The current set is kept as a guest address and not as an index, so it is valid only for this
  // block.
  rex::Store32(base, b + kCurrentSet, b + kEntrySets);
  guest::GuestVector(ctx, base, b + kVertexStore, kDlVertexSize).Resize(kVertexStoreCount);
  rex::Store32(base, b + kVertexStoreUsed, 0);
  guest::GuestVector(ctx, base, b + kTransformedPositions, kVec3Size).Resize(kTransformedPositionCount);
  guest::GuestVector(ctx, base, b + kTransformedFaces, kVec3Size).Resize(kTransformedFaceCount);
  Zero(base, b + kWindowRecords, kWindowRecordsSize);
  Zero(base, b + kLightingTable, kLightingRecordCount * kLightingRecordSize);
  Zero(base, b + kLightingFlag, 4);
  Zero(base, b + kDepthKeyWord, 4);
  Zero(base, b + kReservedStart, kReservedStartSize);
  Zero(base, b + kWordTable, 4 * kWordTableWords);
  Zero(base, b + kHalfwordTable, 2 * kHalfwordTableHalfwords);
  Zero(base, b + kWindowRecordCount, 4);
  Zero(base, b + kLogValue, 4);
  Zero(base, b + kModelDrawEnable, 4);
  Zero(base, b + kReservedLarge, kReservedLargeSize);
  Zero(base, b + kPaletteImage, kPaletteImageSize);
  Zero(base, b + kTexelCount, 4);
  Zero(base, b + kStaging, kStagingSize);
  Zero(base, b + kColourBlock, kColourBlockSize);
  Zero(base, b + kIntensityTables, kIntensityTablesSize);
  Zero(base, b + kTextureMemory, kTextureMemorySize);
}

// Takes the source address in r3 and copies a fixed kTextureMemorySize bytes, so the source must
// hold at least that much.
void WorkerBufferCopyIn(PPCContext& ctx, uint8_t* base) {
  const uint32_t b = SharedBuffer(base), src = uint32_t(ctx.r3);
  // Returns silently when there is no buffer, no source, or a source off a 16-byte boundary:
  // 0x1010 is accepted, 0x1008 is not.
  if (b == 0 || src == 0 || (src & 15) != 0) return;
  rex::CallGuest(ctx, base, top_level::addr::kMemCopy, {b + kTextureMemory, src, kTextureMemorySize});
  // Selects the first entry set again, as the reset does, without clearing any set.
  rex::Store32(base, b + kCurrentSet, b + kEntrySets);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSharedBufferCreate, SharedBufferCreate)
REX_GUEST_FUNCTION(addr::kSharedBufferConstruct, SharedBufferConstruct)
REX_GUEST_FUNCTION(addr::kSharedBufferReset, SharedBufferReset)
REX_GUEST_FUNCTION(addr::kWorkerBufferCopyIn, WorkerBufferCopyIn)

}  // namespace game::shared_store
