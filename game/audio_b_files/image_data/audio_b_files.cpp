// Image data of audio library B's file and device layer: our report texts and names.
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace text = game::audio_b_files::addr::text;

void LayAudioBFilesData(uint8_t* base) {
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
  for (const auto& [at, t] : texts) rex::StoreString(base, at, t);
  namespace fs_text = game::audio_b_files::addr::fs_text;
  const std::pair<uint32_t, const char*> fs_texts[] = {
      {fs_text::kConfigNegative, "SndBFs: negative configuration word"},
      {fs_text::kConfigNoPath, "SndBFs: maximum path length 0, 28 is used"},
      {fs_text::kConfigBadMode, "SndBFs: thread mode not recognised"},
      {fs_text::kWorkSizeOut, "SndBFs: no size output"},
      {fs_text::kWorkSizeTooLarge, "SndBFs: work area too large"},
      {fs_text::kFsStartedTwice, "SndBFs: already started"},
      {fs_text::kFsNoBlock, "SndBFs: no work block from the allocation hooks"},
      {fs_text::kFsAreaSmall, "SndBFs: work area too small"},
      {fs_text::kFsNotStarted, "SndBFs: not started"},
      {fs_text::kServerCreateFailed, "SndBFs: a server could not be created"},
      {fs_text::kServerIndex, "SndBFs: server index out of range"},
      {fs_text::kReserveStarted, "SndBReservePools: started twice"},
      {fs_text::kReserveCounts, "SndBReservePools: bad block counts"},
      {fs_text::kReserveSmall, "SndBReservePools: work area too small"},
      {fs_text::kReserveNotStarted, "SndBReservePools: finished while not started"},
      {fs_text::kLoaderArgument, "SndBLoader: bad argument"},
      {fs_text::kLoaderPoolsStarted, "SndBLoaderPools: started twice"},
      {fs_text::kLoaderPoolsSmall, "SndBLoaderPools: work area too small"},
      {fs_text::kLoaderPoolsNotStarted, "SndBLoaderPools: finished while not started"},
      {fs_text::kLoaderNotStarted, "SndBLoader: the loader pools are not started"},
      {fs_text::kLoaderNoneFree, "SndBLoader: no loader handle free"},
      {fs_text::kLoaderNoTransfer, "SndBLoader: the transfer could not be set up"},
      {fs_text::kLoaderBusy, "SndBLoader: busy"},
      {fs_text::kLoaderTooLarge, "SndBLoader: size or capacity above 0x7FFFFFFF"},
      {fs_text::kLoaderLoading, "SndBLoader: already loading"},
      {fs_text::kLoaderMemoryOpen, "SndBLoader: the memory file could not be opened"},
      {fs_text::kLoaderBadLocate, "SndBLoader: give a path or a file number, not both"},
      {fs_text::kLoaderNotBound, "SndBLoader: not found in the binder, read as a plain file: %s"},
      {fs_text::kLoaderIdNotFound, "SndBLoader: file number not found: %d"},
      {fs_text::kLoaderNoName, "SndBLoader: no file name (the path is too long?)"},
      {fs_text::kLoaderPackedOffset, "SndBLoader: a packed file is read from offset 0 only"},
      {fs_text::kLoaderPackedSize, "SndBLoader: a packed file is read whole"},
      {fs_text::kLoaderPackedCapacity, "SndBLoader: the buffer cannot hold the unpacked file"},
      {fs_text::kLoaderNoServer, "SndBLoader: no server for the load"},
      {fs_text::kLoaderBadState, "SndBLoader: transfer in an unknown state"},
      {fs_text::kLoaderOrphan, "SndBLoader: destroyed after the file system stopped; the load is abandoned"},
      {fs_text::kTransferActive, "SndBLoadTransfer: started while active"},
      {fs_text::kTransferCapacity, "SndBLoadTransfer: capacity smaller than the size"},
      {fs_text::kTransferOffset, "SndBLoadTransfer: negative offset"},
      {fs_text::kTransferStage4, "SndBLoadTransfer: stage-4 option set"},
      {fs_text::kTransferUnpackSize, "SndBLoadTransfer: the unpacked size does not fit the buffer"},
      {fs_text::kTransferUnpackFailed, "SndBLoadTransfer: unpacking failed"},
      {fs_text::kTransferAbort, "SndBLoadTransfer: aborted while active"},
      {fs_text::kPoolArgument, "SndBRecordPool: bad argument"},
      {fs_text::kPoolStarted, "SndBRecordPool: started twice"},
      {fs_text::kPoolSmall, "SndBRecordPool: work area too small"},
      {fs_text::kPoolNotStarted, "SndBRecordPool: finished while not started"},
      {fs_text::kCopyServerArgument, "SndBCopyServer: bad parameters or work area"},
      {fs_text::kCopyServerStarted, "SndBCopyServer: started twice"},
      {fs_text::kCopyServerNotStarted, "SndBCopyServer: finished while not started"},
      {fs_text::kRequestArgument, "SndBFileRequest: bad argument"},
      {fs_text::kRequestBusy, "SndBFileRequest: busy"},
      {fs_text::kRequestRunning, "SndBFileRequest: already running"},
      {fs_text::kRequestNoServer, "SndBFileRequest: no server for the name"},
      {fs_text::kRequestBadState, "SndBFileRequest: transfer in an unknown state"},
      {fs_text::kFileTransferActive, "SndBFileTransfer: started while active"},
      {fs_text::kFileTransferCapacity, "SndBFileTransfer: capacity smaller than the size"},
  };
  for (const auto& [at, t] : fs_texts) rex::StoreString(base, at, t);
  namespace binder_text = game::audio_b_files::addr::binder_text;
  const std::pair<uint32_t, const char*> binder_texts[] = {
      {binder_text::kStartedTwice, "SndBBinder: started twice"},
      {binder_text::kNegativeCount, "SndBBinder: negative node count"},
      {binder_text::kAreaSmall, "SndBBinder: work area too small"},
      {binder_text::kNotRunning, "SndBBinder: not running"},
      {binder_text::kHooksNotRunning, "SndBBinder: memory hooks set while not running"},
      {binder_text::kNoReleaseHook, "SndBBinder: no release hook for a node's data block"},
      {binder_text::kTooManyDirectories, "SndBBinder: more than five directory binds to probe"},
      {binder_text::kNoQuery, "SndBBinder: lookup with neither name nor number"},
      {binder_text::kFileSizeArgument, "SndBFileGetSize"},
      {binder_text::kTocNoTable, "SndBToc: no file table"},
      {binder_text::kTocBadRow, "SndBToc: row out of range"},
      {binder_text::kGroupTooDeep, "SndBToc: group lookup deeper than its stack"},
  };
  for (const auto& [at, t] : binder_texts) rex::StoreString(base, at, t);
  // The number marker ("dir\#id12" looks up file 12) and the archive tables' column names.
  rex::StoreString(base, game::audio_b_files::addr::kBindNumberMarker, "#id");
  const char* const columns[] = {"Dir", "Name", "Stored", "Size", "Offset", "Id", "User", "Attr",
                                 "Node", "Next", "First", "Group", "Count"};
  for (uint32_t i = 0; i < game::audio_b_files::toc::kColumnNameCount; ++i) {
    rex::StoreString(base, game::audio_b_files::addr::TocColumn(i), columns[i]);
  }
  namespace af = game::audio_b_files::addr;
  // Server names: SndBFsDrive0-3 for the request servers, SndBFsMemory, SndBFsUnpack0.
  rex::StoreString(base, af::kServerNameFormat1, "%s%d");
  rex::StoreString(base, af::kServerNameBase1, "SndBFsDrive");
  rex::StoreString(base, af::kServerNameFormat2, "%s");
  rex::StoreString(base, af::kServerNameBase2, "SndBFsMemory");
  rex::StoreString(base, af::kServerNameFormat3, "%s%d");
  rex::StoreString(base, af::kServerNameBase3, "SndBFsUnpack");
  rex::Store32(base, af::kFsMemHooksAddress, af::kFsMemHooks);
  rex::Store32(base, af::kSndBFsRetryDelay, 10);
  rex::Store32(base, af::kLoadReadLimit, 0x40000);
  // The parameter records' four float constants stay 0.
  auto init_slot = [&](uint32_t slot, uint32_t function) {
    rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (slot - 1), function);
  };
  init_slot(af::kSndBParamRecordInitASlot, af::kSndBParamRecordInitA);
  init_slot(af::kSndBParamRecordInitBSlot, af::kSndBParamRecordInitB);
  rex::StoreString(base, game::audio_b_files::addr::kTickThreadName, "SndBTick");
  namespace addr = game::audio_b_files::addr;
  // The memory prefix begins like neither drive prefix; both drive prefixes name the game data device.
  rex::StoreString(base, addr::kMemoryPrefix, "sndb-mem:");
  rex::StoreString(base, addr::kShortDrivePrefix, "d:\\");
  rex::StoreString(base, addr::kLongDrivePrefix, "game:\\");
  namespace dv = game::audio_b_files::device;
  auto slot = [&](uint32_t table, uint32_t index, uint32_t function) { rex::Store32(base, table + 4 * index, function); };
  const uint32_t plain = addr::kPlainFileDeviceTable, memory = addr::kMemoryDeviceTable;
  slot(plain, dv::kExists, addr::kSndBPlainExists);
  slot(plain, dv::kRemove, addr::kSndBPlainRemove);
  slot(plain, dv::kRename, addr::kSndBPlainRename);
  slot(plain, dv::kOpen, addr::kSndBPlainOpen);
  slot(plain, dv::kClose, addr::kSndBPlainClose);
  slot(plain, dv::kSize, addr::kSndBHandleGetSize);
  slot(plain, dv::kRead, addr::kSndBPlainRead);
  slot(plain, dv::kReadDone, addr::kSndBHandleDone);
  slot(plain, dv::kReadCount, addr::kSndBHandleGetReadCount);
  slot(plain, dv::kWrite, addr::kSndBPlainWrite);
  slot(plain, dv::kWriteDone, addr::kSndBHandleDone);
  slot(plain, dv::kWriteCount, addr::kSndBHandleGetWriteCount);
  slot(plain, dv::kFlush, addr::kSndBPlainFlush);
  slot(plain, dv::kNative, addr::kSndBPlainGetNative);
  slot(plain, dv::kSetSize, addr::kSndBPlainSetSize);
  slot(memory, dv::kOpen, addr::kSndBMemoryOpen);
  slot(memory, dv::kClose, addr::kSndBMemoryClose);
  slot(memory, dv::kSize, addr::kSndBHandleGetSize);
  slot(memory, dv::kRead, addr::kSndBMemoryRead);
  slot(memory, dv::kReadDone, addr::kSndBHandleDone);
  slot(memory, dv::kReadCount, addr::kSndBHandleGetReadCount);
}

}  // namespace

REX_IMAGE_DATA("audio_b_files", LayAudioBFilesData)
