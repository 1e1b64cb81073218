// Image data of audio library B's file and device layer: our report texts and names.
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

// Fills the guest memory of audio library B's file layer with its starting contents, written
// through the host pointer base at the guest addresses fixed in addresses.h. Three tables of
// report texts go in first, then the names the binder and servers use, a few preset words, two
// initialiser slots, the path prefixes and last the two device tables. The device tables and
// initialiser slots receive guest function addresses, not host pointers. No step reads back what
// an earlier one wrote, so a new entry needs only its own address. State such as started flags and
// counts is not written here.
void LayAudioBFilesData(uint8_t* base) {
  // Each pair is a guest address and the text to put there. The addresses are cells of 128 bytes
  // from 0x7E001000: kMsgPoolBadSize is Text(8), so its text starts at 0x7E001000 + 8 * 0x80 =
  // 0x7E001400. A text that needs more than 128 bytes, its end mark included, would run into the
  // next cell.
  const std::pair<uint32_t, const char*> texts[] = {
      {game::bf::text::kMsgHooksBusy, "SndBMemHooks: hooks changed while memory is out"},
      {game::bf::text::kMsgHooksNegativeSize, "SndBMemHooks: negative allocation size"},
      {game::bf::text::kMsgHooksNoAlloc, "SndBMemHooks: no allocate function"},
      {game::bf::text::kMsgHooksNoFree, "SndBMemHooks: no release function"},
      {game::bf::text::kMsgPoolLockFailed, "SndBFixedPool: the lock could not be created"},
      {game::bf::text::kMsgPoolBadFree, "SndBFixedPool: release of a block not handed out"},
      {game::bf::text::kMsgPoolBadIndex, "SndBFixedPool: block index out of range"},
      {game::bf::text::kMsgPoolInUseAtDestroy, "SndBFixedPool: destroyed with blocks in use"},
      {game::bf::text::kMsgPoolBadSize, "SndBFixedPool: work size too large"},
      {game::bf::text::kMsgTickConfigDiffers, "SndBTick: started again with another mode or pacing"},
      {game::bf::text::kMsgHandlePoolStarted, "SndBHandlePool: started twice"},
      {game::bf::text::kMsgHandlePoolNotStarted, "SndBHandlePool: finished while not started"},
      {game::bf::text::kMsgHandlePoolSmall, "SndBHandlePool: work area too small"},
      {game::bf::text::kMsgNoHandle, "SndBFile: no handle left"},
      {game::bf::text::kMsgPlainArgument, "SndBPlainFile"},
      {game::bf::text::kMsgPlainOpenFailed, "SndBPlainFile: open failed"},
      {game::bf::text::kMsgPlainSizeFailed, "SndBPlainFile: size of the opened file unknown"},
      {game::bf::text::kMsgPlainRemoveFailed, "SndBPlainFile: remove failed"},
      {game::bf::text::kMsgPlainRenameFailed, "SndBPlainFile: rename failed"},
      {game::bf::text::kMsgPlainReadFailed, "SndBPlainFile: read failed"},
      {game::bf::text::kMsgPlainWriteFailed, "SndBPlainFile: write failed"},
      {game::bf::text::kMsgPlainFlushFailed, "SndBPlainFile: flush failed"},
      {game::bf::text::kMsgPlainSetSizeFailed, "SndBPlainFile: set size failed"},
      {game::bf::text::kMsgMemoryArgument, "SndBMemoryFile"},
      {game::bf::text::kMsgMemoryBadName, "SndBMemoryFile: bad memory name"},
      {game::bf::text::kMsgResolveUnresolved, "SndBDevice: name not resolved"},
      {game::bf::text::kMsgResolveNoDevice, "SndBDevice: no device output"},
      {game::bf::text::kMsgServerIndexArgument, "SndBDevice"},
      {game::bf::text::kMsgPlainBadPosition, "SndBPlainFile: position could not be set"},
      {game::bf::text::kMsgMemoryBadPosition, "SndBMemoryFile: negative read position"},
  };
  // The address travels with each text, so the order of the rows does not matter. If two rows
  // named the same cell, the later one would win.
  for (const auto& [at, t] : texts) rex::StoreString(base, at, t);
  // These cells have their own run from 0x7E042000, again 128 bytes apart, and the last,
  // FsText(56), is at 0x7E043C00. Two of the loader texts carry a conversion, %s for a path and %d
  // for a file number. They are stored unexpanded, so a new wording has to keep the same
  // conversion.
  const std::pair<uint32_t, const char*> fs_texts[] = {
      {game::bf::fs_text::kConfigNegative, "SndBFs: negative configuration word"},
      {game::bf::fs_text::kConfigNoPath, "SndBFs: maximum path length 0, 28 is used"},
      {game::bf::fs_text::kConfigBadMode, "SndBFs: thread mode not recognised"},
      {game::bf::fs_text::kWorkSizeOut, "SndBFs: no size output"},
      {game::bf::fs_text::kWorkSizeTooLarge, "SndBFs: work area too large"},
      {game::bf::fs_text::kFsStartedTwice, "SndBFs: already started"},
      {game::bf::fs_text::kFsNoBlock, "SndBFs: no work block from the allocation hooks"},
      {game::bf::fs_text::kFsAreaSmall, "SndBFs: work area too small"},
      {game::bf::fs_text::kFsNotStarted, "SndBFs: not started"},
      {game::bf::fs_text::kServerCreateFailed, "SndBFs: a server could not be created"},
      {game::bf::fs_text::kServerIndex, "SndBFs: server index out of range"},
      {game::bf::fs_text::kReserveStarted, "SndBReservePools: started twice"},
      {game::bf::fs_text::kReserveCounts, "SndBReservePools: bad block counts"},
      {game::bf::fs_text::kReserveSmall, "SndBReservePools: work area too small"},
      {game::bf::fs_text::kReserveNotStarted, "SndBReservePools: finished while not started"},
      {game::bf::fs_text::kLoaderArgument, "SndBLoader: bad argument"},
      {game::bf::fs_text::kLoaderPoolsStarted, "SndBLoaderPools: started twice"},
      {game::bf::fs_text::kLoaderPoolsSmall, "SndBLoaderPools: work area too small"},
      {game::bf::fs_text::kLoaderPoolsNotStarted, "SndBLoaderPools: finished while not started"},
      {game::bf::fs_text::kLoaderNotStarted, "SndBLoader: the loader pools are not started"},
      {game::bf::fs_text::kLoaderNoneFree, "SndBLoader: no loader handle free"},
      {game::bf::fs_text::kLoaderNoTransfer, "SndBLoader: the transfer could not be set up"},
      {game::bf::fs_text::kLoaderBusy, "SndBLoader: busy"},
      {game::bf::fs_text::kLoaderTooLarge, "SndBLoader: size or capacity above 0x7FFFFFFF"},
      {game::bf::fs_text::kLoaderLoading, "SndBLoader: already loading"},
      {game::bf::fs_text::kLoaderMemoryOpen, "SndBLoader: the memory file could not be opened"},
      {game::bf::fs_text::kLoaderBadLocate, "SndBLoader: give a path or a file number, not both"},
      {game::bf::fs_text::kLoaderNotBound, "SndBLoader: not found in the binder, read as a plain file: %s"},
      {game::bf::fs_text::kLoaderIdNotFound, "SndBLoader: file number not found: %d"},
      {game::bf::fs_text::kLoaderNoName, "SndBLoader: no file name (the path is too long?)"},
      {game::bf::fs_text::kLoaderPackedOffset, "SndBLoader: a packed file is read from offset 0 only"},
      {game::bf::fs_text::kLoaderPackedSize, "SndBLoader: a packed file is read whole"},
      {game::bf::fs_text::kLoaderPackedCapacity, "SndBLoader: the buffer cannot hold the unpacked file"},
      {game::bf::fs_text::kLoaderNoServer, "SndBLoader: no server for the load"},
      {game::bf::fs_text::kLoaderBadState, "SndBLoader: transfer in an unknown state"},
      {game::bf::fs_text::kLoaderOrphan, "SndBLoader: destroyed after the file system stopped; the load is abandoned"},
      {game::bf::fs_text::kTransferActive, "SndBLoadTransfer: started while active"},
      {game::bf::fs_text::kTransferCapacity, "SndBLoadTransfer: capacity smaller than the size"},
      {game::bf::fs_text::kTransferOffset, "SndBLoadTransfer: negative offset"},
      {game::bf::fs_text::kTransferStage4, "SndBLoadTransfer: stage-4 option set"},
      {game::bf::fs_text::kTransferUnpackSize, "SndBLoadTransfer: the unpacked size does not fit the buffer"},
      {game::bf::fs_text::kTransferUnpackFailed, "SndBLoadTransfer: unpacking failed"},
      {game::bf::fs_text::kTransferAbort, "SndBLoadTransfer: aborted while active"},
      {game::bf::fs_text::kPoolArgument, "SndBRecordPool: bad argument"},
      {game::bf::fs_text::kPoolStarted, "SndBRecordPool: started twice"},
      {game::bf::fs_text::kPoolSmall, "SndBRecordPool: work area too small"},
      {game::bf::fs_text::kPoolNotStarted, "SndBRecordPool: finished while not started"},
      {game::bf::fs_text::kCopyServerArgument, "SndBCopyServer: bad parameters or work area"},
      {game::bf::fs_text::kCopyServerStarted, "SndBCopyServer: started twice"},
      {game::bf::fs_text::kCopyServerNotStarted, "SndBCopyServer: finished while not started"},
      {game::bf::fs_text::kRequestArgument, "SndBFileRequest: bad argument"},
      {game::bf::fs_text::kRequestBusy, "SndBFileRequest: busy"},
      {game::bf::fs_text::kRequestRunning, "SndBFileRequest: already running"},
      {game::bf::fs_text::kRequestNoServer, "SndBFileRequest: no server for the name"},
      {game::bf::fs_text::kRequestBadState, "SndBFileRequest: transfer in an unknown state"},
      {game::bf::fs_text::kFileTransferActive, "SndBFileTransfer: started while active"},
      {game::bf::fs_text::kFileTransferCapacity, "SndBFileTransfer: capacity smaller than the size"},
  };
  for (const auto& [at, t] : fs_texts) rex::StoreString(base, at, t);
  // The binder's cells begin at 0x7E081000, in the binder's own data area. For example, kTocBadRow
  // is BinderText(10) and lands at 0x7E081500.
  const std::pair<uint32_t, const char*> binder_texts[] = {
      {game::bf::binder_text::kStartedTwice, "SndBBinder: started twice"},
      {game::bf::binder_text::kNegativeCount, "SndBBinder: negative node count"},
      {game::bf::binder_text::kAreaSmall, "SndBBinder: work area too small"},
      {game::bf::binder_text::kNotRunning, "SndBBinder: not running"},
      {game::bf::binder_text::kHooksNotRunning, "SndBBinder: memory hooks set while not running"},
      {game::bf::binder_text::kNoReleaseHook, "SndBBinder: no release hook for a node's data block"},
      {game::bf::binder_text::kTooManyDirectories, "SndBBinder: more than five directory binds to probe"},
      {game::bf::binder_text::kNoQuery, "SndBBinder: lookup with neither name nor number"},
      {game::bf::binder_text::kFileSizeArgument, "SndBFileGetSize"},
      {game::bf::binder_text::kTocNoTable, "SndBToc: no file table"},
      {game::bf::binder_text::kTocBadRow, "SndBToc: row out of range"},
      {game::bf::binder_text::kGroupTooDeep, "SndBToc: group lookup deeper than its stack"},
  };
  for (const auto& [at, t] : binder_texts) rex::StoreString(base, at, t);
  // The number marker ("dir\#id12" looks up file 12) and the archive tables' column names.
  rex::StoreString(base, game::audio_b_files::addr::kBindNumberMarker, "#id");
  // The position in this list is the column's number, since TocColumn(i) gives the cell for entry
  // i. Reordering the names would therefore hand a different name to code that asks for a column
  // by number, so a new name belongs at the end.
  const char* const columns[] = {"Dir", "Name", "Stored", "Size", "Offset", "Id", "User", "Attr",
                                 "Node", "Next", "First", "Group", "Count"};
  // The bound is a constant from the layouts, not the length of the array. The list has 13 names,
  // so a larger bound would read past it and a smaller one would leave the last names out. Both
  // have to change together.
  for (uint32_t i = 0; i < game::audio_b_files::toc::kColumnNameCount; ++i) {
    // Cells here are 32 bytes, not 128: "Count", entry 12, goes to 0x7E080840 + 12 * 0x20 =
    // 0x7E0809C0. A name may take 31 characters and its end mark.
    rex::StoreString(base, game::audio_b_files::addr::TocColumn(i), columns[i]);
  }
  // Server names: SndBFsDrive0-3 for the request servers, SndBFsMemory, SndBFsUnpack0.
  rex::StoreString(base, game::bf::kServerNameFormat1, "%s%d");
  // The format and base texts sit in cells of 32 bytes, so a longer base must still fit its cell.
  // The number is not part of the base: "%s%d" with this base and 2 gives SndBFsDrive2.
  rex::StoreString(base, game::bf::kServerNameBase1, "SndBFsDrive");
  // This format has no %d, so the memory server's name is its base text unchanged.
  rex::StoreString(base, game::bf::kServerNameFormat2, "%s");
  rex::StoreString(base, game::bf::kServerNameBase2, "SndBFsMemory");
  // This is a separate copy of the first format, at its own address. Changing one does not change
  // the other.
  rex::StoreString(base, game::bf::kServerNameFormat3, "%s%d");
  rex::StoreString(base, game::bf::kServerNameBase3, "SndBFsUnpack");
  // This word is a pointer: 0x7E040008 receives 0x7E040020, the address of the hooks record. The
  // 20 bytes of the record itself are not written here.
  rex::Store32(base, game::bf::kFsMemHooksAddress, game::bf::kFsMemHooks);
  // The delay is in milliseconds.
  rex::Store32(base, game::bf::kSndBFsRetryDelay, 10);
  // The default limit for one read, 0x40000, is 262144.
  rex::Store32(base, game::bf::kLoadReadLimit, 0x40000);
  // The parameter records' four float constants stay 0.
  auto init_slot = [&](uint32_t slot, uint32_t function) {
    // Slots count from 1 and each takes a 4-byte word, hence the minus 1. Slot 190 is the word at
    // 4 * 189 = 756 bytes past the first, and slot 191 follows at 760. A slot of 0 would wrap to
    // the word before the table.
    rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (slot - 1), function);
  };
  init_slot(game::bf::kSndBParamRecordInitASlot, game::bf::kSndBParamRecordInitA);
  init_slot(game::bf::kSndBParamRecordInitBSlot, game::bf::kSndBParamRecordInitB);
  rex::StoreString(base, game::audio_b_files::addr::kTickThreadName, "SndBTick");
  // The memory prefix begins like neither drive prefix; both drive prefixes name the game data device.
  rex::StoreString(base, game::bf::kMemoryPrefix, "sndb-mem:");
  // The doubled backslash is C++ escaping, so the guest sees three characters, d, colon and one
  // backslash. The three prefixes have cells of 32 bytes each.
  rex::StoreString(base, game::bf::kShortDrivePrefix, "d:\\");
  rex::StoreString(base, game::bf::kLongDrivePrefix, "game:\\");
  // Here the index counts from 0, unlike the initialiser slots above, so index 0 is the table's
  // first word.
  auto slot = [&](uint32_t table, uint32_t index, uint32_t function) { rex::Store32(base, table + 4 * index, function); };
  // The tables start at 0x7E000500 and 0x7E000580, which leaves room for 32 words in the first. An
  // index of 32 or more in the plain table would overwrite the memory device's entries.
  const uint32_t plain = game::bf::kPlainFileDeviceTable, memory = game::bf::kMemoryDeviceTable;
  // The words carry no type, so the slot alone decides which arguments a function is called with.
  // Exists takes a name and a flag output while close takes a handle, and a function put in the
  // wrong slot would misread what it gets.
  slot(plain, game::audio_b_files::device::kExists, game::bf::kSndBPlainExists);
  slot(plain, game::audio_b_files::device::kRemove, game::bf::kSndBPlainRemove);
  slot(plain, game::audio_b_files::device::kRename, game::bf::kSndBPlainRename);
  slot(plain, game::audio_b_files::device::kOpen, game::bf::kSndBPlainOpen);
  slot(plain, game::audio_b_files::device::kClose, game::bf::kSndBPlainClose);
  // Size, done and the read count use the handle functions shared by both devices, not functions
  // of the plain driver. A change to one of those reaches both tables.
  slot(plain, game::audio_b_files::device::kSize, game::bf::kSndBHandleGetSize);
  slot(plain, game::audio_b_files::device::kRead, game::bf::kSndBPlainRead);
  slot(plain, game::audio_b_files::device::kReadDone, game::bf::kSndBHandleDone);
  slot(plain, game::audio_b_files::device::kReadCount, game::bf::kSndBHandleGetReadCount);
  slot(plain, game::audio_b_files::device::kWrite, game::bf::kSndBPlainWrite);
  // The same function answers for finished reads and finished writes, so it cannot tell which of
  // the two was asked about.
  slot(plain, game::audio_b_files::device::kWriteDone, game::bf::kSndBHandleDone);
  slot(plain, game::audio_b_files::device::kWriteCount, game::bf::kSndBHandleGetWriteCount);
  slot(plain, game::audio_b_files::device::kFlush, game::bf::kSndBPlainFlush);
  slot(plain, game::audio_b_files::device::kNative, game::bf::kSndBPlainGetNative);
  slot(plain, game::audio_b_files::device::kSetSize, game::bf::kSndBPlainSetSize);
  // The memory device gets six entries: open, close, size, read, read done and read count. Nothing
  // is stored for exists, remove, rename, flush, native, set size or the three write slots, so
  // this function gives them no target.
  slot(memory, game::audio_b_files::device::kOpen, game::bf::kSndBMemoryOpen);
  slot(memory, game::audio_b_files::device::kClose, game::bf::kSndBMemoryClose);
  slot(memory, game::audio_b_files::device::kSize, game::bf::kSndBHandleGetSize);
  // It takes the same arguments as the plain read (handle, position, count, buffer, capacity), so
  // a caller can use either table in the same way.
  slot(memory, game::audio_b_files::device::kRead, game::bf::kSndBMemoryRead);
  slot(memory, game::audio_b_files::device::kReadDone, game::bf::kSndBHandleDone);
  slot(memory, game::audio_b_files::device::kReadCount, game::bf::kSndBHandleGetReadCount);
}

}  // namespace

// The function has internal linkage, so other source files cannot name it. This line is the one
// place that hands it on, under the name given here.
REX_IMAGE_DATA("audio_b_files", LayAudioBFilesData)
