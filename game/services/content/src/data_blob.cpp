// The data file of saved content (DataBlob: magic, version, CRC-32 of the payload, payload length,
// payload), its check, the accept routine every load arms, and the size a content needs on a device.

#include "content_internal.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"

namespace game::services::content {

uint64_t ContentSizeEstimate(uint64_t size) {
  constexpr uint64_t kBlock = 4096, kPerLevel = 170;
  const uint64_t blocks = (size + kBlock - 1) / kBlock + 2;
  const uint64_t level1 = (blocks + kPerLevel - 1) / kPerLevel;
  const uint64_t level2 = blocks > kPerLevel ? (level1 + kPerLevel - 1) / kPerLevel : 0;
  const uint64_t extra = level2 >= 2 ? 1 : 0;
  return ((level1 + level2 + extra) * 2 + blocks + 26) * kBlock;
}

namespace {

// Whether the header and the payload it announces lie inside `length` bytes: the length word is
// outside input, so it is compared in 64 bits before anything behind the header is read.
bool BlobFits(const uint8_t* base, uint32_t bytes, uint64_t length) {
  if (length < data_blob::kHeaderSize) return false;
  return uint64_t(rex::Load32(base, bytes + data_blob::kLength)) <= length - data_blob::kHeaderSize;
}

bool BlobValid(PPCContext& ctx, uint8_t* base, uint32_t bytes, uint32_t version) {
  if (rex::Load32(base, bytes + data_blob::kMagic) != data_blob::kMagicWord || rex::Load32(base, bytes + data_blob::kVersion) != version) {
    return false;
  }
  const uint32_t length = rex::Load32(base, bytes + data_blob::kLength);
  return rex::CallGuestU32(ctx, base, addr::kCrc32, {bytes + data_blob::kPayload, length}) == rex::Load32(base, bytes + data_blob::kCrc);
}

// (bytes, expected version) -> bool. The caller has made sure the payload lies inside the bytes.
void DataBlobCheck(PPCContext& ctx, uint8_t* base) {
  ReturnBool(ctx, BlobValid(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4)));
}

// (bytes, length) -> bool: a whole loaded file; its payload goes to the requester's buffer when the
// file is sound and the payload fits the requester's capacity (the task's payload length, which then
// becomes the payload's length).
void ContentAcceptLoadedData(PPCContext& ctx, uint8_t* base) {
  const uint32_t bytes = uint32_t(ctx.r3), length = uint32_t(ctx.r4);
  const uint32_t task = addr::kContentTask;
  if (!rex::GuestRangePointer(base, bytes, length) || !BlobFits(base, bytes, length) ||
      !BlobValid(ctx, base, bytes, Field(base, task, content_task::kVersion))) {
    ReturnBool(ctx, false);
    return;
  }
  const uint32_t n = rex::Load32(base, bytes + data_blob::kLength);
  if (n > Field(base, task, content_task::kPayloadLength)) {
    ReturnBool(ctx, false);
    return;
  }
  rex::CallGuest(ctx, base, guest::kMemcpy, {Field(base, task, content_task::kPayload), bytes + data_blob::kPayload, n});
  SetField(base, task, content_task::kPayloadLength, n);
  ReturnBool(ctx, true);
}

// (file size u64) -> bytes needed u64.
void ContentSizeEstimateEntry(PPCContext& ctx, uint8_t*) { ctx.r3 = ContentSizeEstimate(ctx.r3); }

}  // namespace

REX_GUEST_FUNCTION(addr::kDataBlobCheck, DataBlobCheck)
REX_GUEST_FUNCTION(addr::kContentAcceptLoadedData, ContentAcceptLoadedData)
REX_GUEST_FUNCTION(addr::kContentSizeEstimate, ContentSizeEstimateEntry)

}  // namespace game::services::content
