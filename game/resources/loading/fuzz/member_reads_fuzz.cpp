// An archive member read from the open archive file, sector by sector through the staging buffers
// and, when packed, through the inflate buffer (the directory-only path), over member bytes the
// input chooses: where the member starts in its sector, whether it is packed, the sizes its
// directory entry states and the handle's window. The archive file is written to the harness's
// scratch folder and read through the file slots as the game reads it. Every heap block ends at a
// no-access page, so nothing is read or written past a buffer. The load must end loaded, failed or
// with the manager fatal; a stored member whose entry states its true size loads as it lies (an
// empty one fails).

#include <fuzzer/FuzzedDataProvider.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/resources/addresses.h"
#include "game/resources/resource_records.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/files.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {
constexpr uint32_t kSector = 2048;
// The largest block a heap grants; every size the input states stays below it, so no load waits for
// a buffer that never comes.
constexpr uint32_t kLargestBlock = 1u << 22;
constexpr uint32_t kLargestUnpacked = 1u << 20;
constexpr uint32_t kWindows[] = {0, 1, kSector, 16384, 40000};

// HeapAlloc (heap, size, label, alignment) and HeapFree (heap, block) over guarded blocks.
void HeapAllocGuarded(PPCContext& ctx, uint8_t*) {
  const uint32_t size = uint32_t(ctx.r4);
  ctx.r3 = size > kLargestBlock ? 0 : rex::fuzzing::Harness::Get().guarded().Allocate(size);
}
void HeapFreeGuarded(PPCContext& ctx, uint8_t*) {
  const uint32_t block = uint32_t(ctx.r4);
  FUZZ_CHECK(block == 0 || rex::fuzzing::Harness::Get().guarded().Free(block));
}
// The disc-error screen would end the run; here a fatal manager is one of the outcomes.
void NoDiscErrorScreen(PPCContext& ctx, uint8_t*) { ctx.r3 = 0; }
// A read that went pending has its result taken with a wait before the slot pauses, so the pause
// (a millisecond per read) only paces the game's frame and is left out.
void NoPause(PPCContext&, uint8_t*) {}
// One file search root, the scratch folder as the game data folder.
uint32_t g_root = 0;
void FileSearchRoot(PPCContext& ctx, uint8_t*) { ctx.r3 = uint32_t(ctx.r3) == 0 ? g_root : 0; }

void Put32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += char(v >> shift);
}

// The archive file through one descriptor of the harness's, rewritten only when its bytes differ
// from what it holds: a rewrite is a change the file layer sees, and each costs the open file's kept
// descriptor and watches, which the next open sets up again.
void WriteArchive(const std::string& image) {
  static const int fd = ::open((rex::fuzzing::ScratchFolder() / "pack.far").c_str(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  static std::string written;
  static bool any = false;
  FUZZ_CHECK(fd >= 0);
  if (any && image == written) return;
  FUZZ_CHECK(::pwrite(fd, image.data(), image.size(), 0) == ssize_t(image.size()));
  if (!any || image.size() < written.size()) FUZZ_CHECK(::ftruncate(fd, off_t(image.size())) == 0);
  written = image;
  any = true;
}

bool SetUpOnce(rex::fuzzing::Harness& h) {
  h.UseGuardedAllocator(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete, kLargestBlock);
  h.dispatcher().SetFunction(game::top_level::addr::kHeapAlloc, &HeapAllocGuarded);
  h.dispatcher().SetFunction(game::top_level::addr::kHeapFree, &HeapFreeGuarded);
  h.dispatcher().SetFunction(game::services::addr::kStartDiscErrorUiThread, &NoDiscErrorScreen);
  h.dispatcher().SetFunction(game::services::addr::kFileSearchRoot, &FileSearchRoot);
  h.dispatcher().SetFunction(guest::kSleepMs, &NoPause);
  // The game's image archive is not part of this target: it holds no file, so every member comes
  // from the game data folder.
  h.dispatcher().SetFunction(game::shell::addr::kOptionsArchiveLoadFile, &rex::fuzzing::Answers<0>);
  guest::files::SetGameDataRoot(rex::fuzzing::ScratchFolder());
  PPCContext ctx = h.Context();
  g_root = uint32_t(h.Call(ctx, game::top_level::addr::kOperatorNew, {8}));
  rex::StoreString(h.base(), g_root, "game:");
  h.Call(ctx, game::res::kFileSlotsInit, {});
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  static const bool ready = SetUpOnce(h);
  (void)ready;
  uint8_t* base = h.base();
  PPCContext ctx = h.Context();

  FuzzedDataProvider input(data, size);
  const uint32_t skip = input.ConsumeIntegralInRange<uint32_t>(0, kSector - 1);
  const bool packed = input.ConsumeBool();
  const uint32_t window = input.PickValueInArray(kWindows);
  const uint32_t unpacked = input.ConsumeIntegralInRange<uint32_t>(1, kLargestUnpacked);
  // Stated beyond the member's bytes, a read runs past the file's end.
  const uint32_t overstated = input.ConsumeBool() ? input.ConsumeIntegralInRange<uint32_t>(1, 3 * kSector) : 0;
  const std::string member = input.ConsumeRemainingBytesAsString();

  // "FArC", the directory of one entry "m", the member a sector later, `skip` bytes into it.
  static std::string image;
  image.assign("FArC");
  Put32(image, 4 + 2 + 12);
  Put32(image, 0);
  image.append("m", 2);
  Put32(image, kSector + skip);
  Put32(image, uint32_t(member.size()) + overstated);
  Put32(image, packed ? unpacked : 0);
  image.resize(kSector + skip, '\0');
  image += member;
  WriteArchive(image);

  // A manager of its own for every input: a fatal one stays fatal.
  h.Call(ctx, game::res::kResourceManagerAcquire, {});
  const uint32_t m = rex::Load32(base, game::res::kResourceManagerPointer);
  const uint32_t handle = h.guarded().Allocate(game::resources::resource_handle::kRecordSize);
  const uint32_t archive_name = h.guarded().Place(std::string_view("pack.far", 9));
  const uint32_t member_name = h.guarded().Place(std::string_view("m", 2));
  h.Call(ctx, game::res::kResourceHandleInit, {handle});
  FUZZ_CHECK(h.Call(ctx, game::res::kResourceLoadStart, {handle, archive_name, member_name, 6, 0}) == 1);
  rex::Store32(base, handle + game::resources::resource_handle::kSizeLimit, window);
  h.Call(ctx, game::res::kResourceWait, {handle});

  const int32_t state = int32_t(rex::Load32(base, handle + game::resources::resource_handle::kState));
  const bool fatal = rex::Load8(base, m + game::resources::resource_manager::kFatalError) != 0;
  FUZZ_CHECK(fatal || state == game::resources::resource_handle::kLoaded || state == game::resources::resource_handle::kFailed);
  if (!packed && overstated == 0 && member.empty()) FUZZ_CHECK(!fatal && state == game::resources::resource_handle::kFailed);
  if (!packed && overstated == 0 && !member.empty()) {
    FUZZ_CHECK(!fatal && state == game::resources::resource_handle::kLoaded);
    const uint32_t loaded = uint32_t(h.Call(ctx, game::res::kResourceGetSize, {handle}));
    const uint32_t at = uint32_t(h.Call(ctx, game::res::kResourceGetData, {handle}));
    FUZZ_CHECK(loaded == member.size());
    std::string bytes(loaded, '\0');
    rex::CopyFromGuest(base, at, bytes.data(), loaded);
    FUZZ_CHECK(bytes == member);
  }
  if (!fatal && packed && state == game::resources::resource_handle::kLoaded) {
    FUZZ_CHECK(rex::Load32(base, handle + game::resources::resource_handle::kFullSize) == unpacked);
  }

  h.Call(ctx, game::res::kResourceRelease, {handle});
  h.Call(ctx, game::res::kResourceManagerGuardRelease, {});
  FUZZ_CHECK(rex::Load32(base, game::res::kResourceManagerPointer) == 0);
  h.EndInput();
  return 0;
}
