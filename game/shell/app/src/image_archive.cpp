// The image archive: an archive opened on a named section of the running module, asked by the
// resource manager before the disc. Files are found by their file-name part only.
#include <cstdint>
#include <string>

#include "game/resources/addresses.h"
#include "game/shell/addresses.h"
#include "game/support/addresses.h"
#include "guest/containers.h"
#include "guest/startup.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::shell {
namespace {

using rex::CallGuest;

constexpr uint32_t kMaxPathLength = 1024;
constexpr uint32_t kGuestStringSize = 24;

// The directory index of the path's file-name part, or -1. The temporary strings are released
// before it answers.
int32_t FindFile(PPCContext& ctx, uint8_t* base, uint32_t path) {
  if (path == 0) return -1;
  rex::GuestStackFrame frame(ctx, base, 2 * kGuestStringSize);
  guest::GuestString full(ctx, base, frame.Local(0));
  guest::GuestString name(ctx, base, frame.Local(kGuestStringSize));
  full.Construct();
  full.Assign(rex::LoadString(base, path, kMaxPathLength));
  CallGuest(ctx, base, support::addr::kPathFileName, {frame.Local(kGuestStringSize), frame.Local(0)});
  const int32_t index = int32_t(CallGuest(ctx, base, res::kArchiveFind, {addr::kImageArchive, name.data()}));
  name.Release();
  full.Release();
  return index;
}

// -> the size a read needs: the unpacked size, or the stored size for an entry kept plain.
uint32_t FileSize(PPCContext& ctx, uint8_t* base, int32_t index) {
  const uint32_t i = uint32_t(index);
  const uint32_t unpacked = uint32_t(CallGuest(ctx, base, res::kArchiveEntryUnpackedSize, {addr::kImageArchive, i}));
  if (unpacked != 0) return unpacked;
  return uint32_t(CallGuest(ctx, base, res::kArchiveEntrySize, {addr::kImageArchive, i}));
}

// (path) -> 1 when the archive is open and holds the file
void ImageArchiveHasFile(PPCContext& ctx, uint8_t* base) {
  const uint32_t path = uint32_t(ctx.r3);
  ctx.r3 =
      rex::CallGuestU8(ctx, base, res::kArchiveIsOpen, {addr::kImageArchive}) != 0 && FindFile(ctx, base, path) >= 0;
}

// (path) -> its size, 0 when closed or not found
void ImageArchiveFileSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t path = uint32_t(ctx.r3);
  if (rex::CallGuestU8(ctx, base, res::kArchiveIsOpen, {addr::kImageArchive}) == 0) {
    ctx.r3 = 0;
    return;
  }
  const int32_t index = FindFile(ctx, base, path);
  ctx.r3 = index < 0 ? 0 : FileSize(ctx, base, index);
}

// (path, buffer, capacity) -> 1 when the file was copied or unpacked into the buffer
void ImageArchiveReadFile(PPCContext& ctx, uint8_t* base) {
  const uint32_t path = uint32_t(ctx.r3), buffer = uint32_t(ctx.r4), capacity = uint32_t(ctx.r5);
  const int32_t index =
      rex::CallGuestU8(ctx, base, res::kArchiveIsOpen, {addr::kImageArchive}) != 0 ? FindFile(ctx, base, path) : -1;
  if (index < 0 || capacity < FileSize(ctx, base, index)) {
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = CallGuest(ctx, base, res::kArchiveEntryExtract, {addr::kImageArchive, buffer, uint32_t(index), capacity}) != 0;
}

// At program exit: the archive's directory and its storage are released and it is closed.
void ImageArchiveDestroy(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, res::kArchiveClear, {addr::kImageArchive});
  CallGuest(ctx, base, res::kArchiveClose, {addr::kImageArchive});
}

// The options block's static initialiser: its resource handle and the archive, constructed closed;
// at exit the archive goes first, then the handle.
void OptionsBlockInitialiser(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, res::kResourceHandleInit, {addr::kOptionsResourceHandle});
  CallGuest(ctx, base, res::kArchiveInit, {addr::kImageArchive});
  CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kOptionsBlockExitThunk});
}
void OptionsBlockExitThunk(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, addr::kImageArchiveDestroy);
  CallGuest(ctx, base, res::kResourceRelease, {addr::kOptionsResourceHandle});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kOptionsBlockInitialiser, OptionsBlockInitialiser)
REX_GUEST_FUNCTION(addr::kOptionsBlockExitThunk, OptionsBlockExitThunk)
REX_GUEST_FUNCTION(addr::kImageArchiveHasFile, ImageArchiveHasFile)
REX_GUEST_FUNCTION(addr::kImageArchiveFileSize, ImageArchiveFileSize)
REX_GUEST_FUNCTION(addr::kImageArchiveReadFile, ImageArchiveReadFile)
REX_GUEST_FUNCTION(addr::kImageArchiveDestroy, ImageArchiveDestroy)

}  // namespace game::shell
