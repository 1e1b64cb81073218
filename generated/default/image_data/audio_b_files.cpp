// Image data of audio library B's file and device layer: our report texts and names.
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace text = game::audio_b_files::addr::text;

// Writes the layer's texts, thread name, path prefixes and two device tables straight into guest
// memory at fixed addresses. No room is passed along with a text, so a longer one must still fit
// before whatever lies at the next address.
void LayAudioBFilesData(uint8_t* base) {
  // Pairs of guest address and text. Three entries, SndBPlainFile, SndBMemoryFile and SndBDevice,
  // hold just a name with no failure wording.
  const std::pair<uint32_t, const char*> texts[] = {
      {text::kMsgHooksBusy, "SndBMemHooks: hooks changed while memory is out"},
      {text::kMsgHooksNegativeSize, "SndBMemHooks: negative allocation size"},
      {text::kMsgHooksNoAlloc, "SndBMemHooks: no allocate function"},
      {text::kMsgHooksNoFree, "SndBMemHooks: no release function"},
      {text::kMsgPoolLockFailed, "SndBFixedPool: the lock could not be created"},
      {text::kMsgPoolBadFree, "SndBFixedPool: release of a block not handed out"},
      {text::kMsgPoolBadIndex, "SndBFixedPool: block index out of range"},
      {text::kMsgPoolInUseAtDestroy, "SndBFixedPool: destroyed with blocks in use"},
      {text::kMsgPoolBadSize, "SndBFixedPool: work size too large"},
      {text::kMsgTickConfigDiffers, "SndBTick: started again with another mode or pacing"},
      {text::kMsgHandlePoolStarted, "SndBHandlePool: started twice"},
      {text::kMsgHandlePoolNotStarted, "SndBHandlePool: finished while not started"},
      {text::kMsgHandlePoolSmall, "SndBHandlePool: work area too small"},
      {text::kMsgNoHandle, "SndBFile: no handle left"},
      {text::kMsgPlainArgument, "SndBPlainFile"},
      {text::kMsgPlainOpenFailed, "SndBPlainFile: open failed"},
      {text::kMsgPlainSizeFailed, "SndBPlainFile: size of the opened file unknown"},
      {text::kMsgPlainRemoveFailed, "SndBPlainFile: remove failed"},
      {text::kMsgPlainRenameFailed, "SndBPlainFile: rename failed"},
      {text::kMsgPlainReadFailed, "SndBPlainFile: read failed"},
      {text::kMsgPlainWriteFailed, "SndBPlainFile: write failed"},
      {text::kMsgPlainFlushFailed, "SndBPlainFile: flush failed"},
      {text::kMsgPlainSetSizeFailed, "SndBPlainFile: set size failed"},
      {text::kMsgMemoryArgument, "SndBMemoryFile"},
      {text::kMsgMemoryBadName, "SndBMemoryFile: bad memory name"},
      {text::kMsgResolveUnresolved, "SndBDevice: name not resolved"},
      {text::kMsgResolveNoDevice, "SndBDevice: no device output"},
      {text::kMsgServerIndexArgument, "SndBDevice"},
      {text::kMsgPlainBadPosition, "SndBPlainFile: position could not be set"},
      {text::kMsgMemoryBadPosition, "SndBMemoryFile: negative read position"},
  };
  // Copies the characters into guest memory, since guest code cannot follow the host pointers held
  // in the array.
  for (const auto& [at, t] : texts) rex::StoreString(base, at, t);
  rex::StoreString(base, game::audio_b_files::addr::kTickThreadName, "SndBTick");
  namespace addr = game::audio_b_files::addr;
  // The memory prefix begins like neither drive prefix; both drive prefixes name the game data device.
  rex::StoreString(base, addr::kMemoryPrefix, "sndb-mem:");
  // The escaped backslash is a single character, so this prefix is three characters long and the
  // next one six.
  rex::StoreString(base, addr::kShortDrivePrefix, "d:\\");
  rex::StoreString(base, addr::kLongDrivePrefix, "game:\\");
  namespace dv = game::audio_b_files::device;
  // The index counts 32-bit words, not bytes: index 3 lands at table + 12. A byte offset passed
  // here would be multiplied by 4 again and hit the wrong slot.
  auto slot = [&](uint32_t table, uint32_t index, uint32_t function) { rex::Store32(base, table + 4 * index, function); };
  // Both tables use the same slot numbering, so a caller can use either device through the same
  // index.
  const uint32_t plain = addr::kPlainFileDeviceTable, memory = addr::kMemoryDeviceTable;
  slot(plain, dv::kExists, addr::kSndBPlainExists);
  slot(plain, dv::kRemove, addr::kSndBPlainRemove);
  slot(plain, dv::kRename, addr::kSndBPlainRename);
  slot(plain, dv::kOpen, addr::kSndBPlainOpen);
  slot(plain, dv::kClose, addr::kSndBPlainClose);
  // The size, done and read count slots hold the same handle functions in both tables. A change to
  // one of those functions therefore reaches plain files and memory files alike.
  slot(plain, dv::kSize, addr::kSndBHandleGetSize);
  slot(plain, dv::kRead, addr::kSndBPlainRead);
  slot(plain, dv::kReadDone, addr::kSndBHandleDone);
  slot(plain, dv::kReadCount, addr::kSndBHandleGetReadCount);
  slot(plain, dv::kWrite, addr::kSndBPlainWrite);
  // The same function as for reads: completion is asked of the handle in one way for both
  // directions, while the read and write counts have separate functions.
  slot(plain, dv::kWriteDone, addr::kSndBHandleDone);
  slot(plain, dv::kWriteCount, addr::kSndBHandleGetWriteCount);
  slot(plain, dv::kFlush, addr::kSndBPlainFlush);
  slot(plain, dv::kNative, addr::kSndBPlainGetNative);
  slot(plain, dv::kSetSize, addr::kSndBPlainSetSize);
  // The memory device gets only open, close, size and the three read slots. Its slots for exists,
  // remove, rename, writing, flush, native and set size are not written by this function, so code
  // that may hold a memory device must not count on them being filled from here.
  slot(memory, dv::kOpen, addr::kSndBMemoryOpen);
  slot(memory, dv::kClose, addr::kSndBMemoryClose);
  slot(memory, dv::kSize, addr::kSndBHandleGetSize);
  slot(memory, dv::kRead, addr::kSndBMemoryRead);
  slot(memory, dv::kReadDone, addr::kSndBHandleDone);
  slot(memory, dv::kReadCount, addr::kSndBHandleGetReadCount);
}

}  // namespace

// The laying function is local to this file, so this registration is what lets the runtime reach
// it.
REX_IMAGE_DATA("audio_b_files", LayAudioBFilesData)
