// The online service's storage calls: server paths, uploads and downloads of one item.
#include "online_state_internal.h"
#include "rex/function_table.h"

namespace guest::online {
namespace {

// Shared body of the two path calls, which differ in how the user is named: a 32-bit value from
// the first argument, or the whole 64-bit r3, told apart for the service by `by_id`. Guest ranges
// are checked before they are touched, and the path is written only when the service reports
// success and the text fits, so a refused call leaves the caller's buffer as it was.
void BuildPath(PPCContext& ctx, uint8_t* base, uint64_t user, bool by_id, const char* call) {
  const uint32_t info = Arg(ctx, 2), info_size = Arg(ctx, 3), item = Arg(ctx, 4), out = Arg(ctx, 5);
  const uint32_t capacity = Arg(ctx, 6);
  Service* service = Installed();
  if (!service) {
    ctx.r3 = NoService(call);
    return;
  }
  const std::optional<std::string> name = ReadText(base, item, kMaxItemName);
  // The information is optional: size 0 skips its range check and passes on an empty vector. The
  // output must be writable over its whole stated capacity, since the path's length is known only
  // once the service has answered.
  if (!name || info_size > 64 || (info_size && !rex::GuestRangePointer(base, info, info_size)) || capacity == 0 ||
      capacity > kMaxPath || !rex::GuestRangeWritablePointer(base, out, capacity)) {
    ctx.r3 = kErrorInvalidParameter;
    return;
  }
  std::vector<uint8_t> information(info_size);
  rex::CopyFromGuest(base, info, information.data(), info_size);
  std::string path;
  const uint32_t status = service->StoragePath(user, by_id, Arg(ctx, 1), information, *name, &path);
  if (status == kSuccess) {
    // The terminator needs a byte too: with a capacity of 16, a path of 15 characters fits and one
    // of 16 is refused.
    if (path.size() >= capacity) {
      ctx.r3 = kErrorInsufficientBuffer;
      return;
    }
    rex::CopyToGuest(base, out, path.c_str(), path.size() + 1);
  }
  ctx.r3 = status;
}

void XStorageBuildServerPath(PPCContext& ctx, uint8_t* base) {
  BuildPath(ctx, base, Arg(ctx, 0), false, "XStorageBuildServerPath");
}
void XStorageBuildServerPathByXuid(PPCContext& ctx, uint8_t* base) {
  // The id takes all 64 bits of r3; Arg would keep only the low 32.
  BuildPath(ctx, base, ctx.r3, true, "XStorageBuildServerPathByXuid");
}

// (user, path, size, bytes, block) -> status.
void XStorageUploadFromMemory(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = Arg(ctx, 0), path = Arg(ctx, 1), size = Arg(ctx, 2), bytes = Arg(ctx, 3), block = Arg(ctx, 4);
  Service* service = Installed();
  if (!service) {
    ctx.r3 = NoService("XStorageUploadFromMemory");
    return;
  }
  const std::optional<std::string> where = ReadText(base, path, kMaxPath);
  // Size 0 uploads an empty item whatever the pointer holds. The block is checked here because
  // Answer writes to it only after the upload has been made.
  if (!where || size > kMaxAttachment || (size && !rex::GuestRangePointer(base, bytes, size)) || !BlockUsable(base, block)) {
    ctx.r3 = kErrorInvalidParameter;
    return;
  }
  std::vector<uint8_t> data(size);
  rex::CopyFromGuest(base, bytes, data.data(), size);
  ctx.r3 = Answer(base, *service, block, service->Upload(user, *where, data));
}

// (user, path, capacity, buffer, report size, report out, block) -> status. The downloaded bytes go
// to the buffer up to its capacity; the report tells how many were stored.
void XStorageDownloadToMemory(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = Arg(ctx, 0), path = Arg(ctx, 1), capacity = Arg(ctx, 2), buffer = Arg(ctx, 3);
  const uint32_t report_size = Arg(ctx, 4), report = Arg(ctx, 5), block = Arg(ctx, 6);
  Service* service = Installed();
  if (!service) {
    ctx.r3 = NoService("XStorageDownloadToMemory");
    return;
  }
  const std::optional<std::string> where = ReadText(base, path, kMaxPath);
  if (!where || capacity > kMaxAttachment || !rex::GuestRangeWritablePointer(base, buffer, capacity) ||
      report_size < download_report::kSize || !rex::GuestRangeWritablePointer(base, report, download_report::kSize) ||
      !BlockUsable(base, block)) {
    ctx.r3 = kErrorInvalidParameter;
    return;
  }
  std::vector<uint8_t> data;
  const uint32_t status = service->Download(user, *where, &data);
  uint32_t stored = 0;
  if (status == kSuccess) {
    // An item longer than the buffer is cut, not refused: 5000 bytes into a capacity of 4096 store
    // 4096, and the report and the block's transferred count both say 4096. On any other status
    // the buffer and the report stay untouched and the count is 0.
    stored = uint32_t(std::min<size_t>(data.size(), capacity));
    rex::CopyToGuest(base, buffer, data.data(), stored);
    rex::FillGuest(base, report, 0, download_report::kSize);
    rex::Store32(base, report + download_report::kBytes, stored);
  }
  ctx.r3 = Answer(base, *service, block, status, stored);
}


}  // namespace
}  // namespace guest::online

using namespace guest;
REX_GUEST_STANDIN(kXStorageBuildServerPath, online::XStorageBuildServerPath)
REX_GUEST_STANDIN(kXStorageBuildServerPathByXuid, online::XStorageBuildServerPathByXuid)
REX_GUEST_STANDIN(kXStorageUploadFromMemory, online::XStorageUploadFromMemory)
REX_GUEST_STANDIN(kXStorageDownloadToMemory, online::XStorageDownloadToMemory)
