// Image data of audio library B's file and device layer: our report texts.
#include "game/audio_b_files/addresses.h"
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
  };
  for (const auto& [at, t] : texts) rex::StoreString(base, at, t);
}

}  // namespace

REX_IMAGE_DATA("audio_b_files", LayAudioBFilesData)
