// Image data of audio library B's streaming: the block pool's constants and block marker, the
// feeder's byte-target factor, the request queue's member-object table, allocation tags and notices.
#include <cfloat>
#include <cstdint>
#include <utility>

#include "game/sound_b_engine/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LaySoundBStreamingData(uint8_t* base) {
  // Shares are each queue's proportional part of the pool; rates are bits per second (1/8 gives
  // bytes); the unbounded time is the largest single, above any real buffered time.
  rex::StoreF32(base, game::be::kPoolShareScale, 1.0f);
  rex::StoreF32(base, game::be::kPoolByteRateFactor, 0.125f);
  rex::StoreF32(base, game::be::kUnboundedSeconds, FLT_MAX);
  // A feeder keeps a quarter second of data (rate / 8 / 4 bytes) delivered beyond its two blocks.
  rex::StoreF32(base, game::be::kFeederTargetFactor, 0.03125f);
  rex::Store32(base, game::be::kBlockMarker, 0x53424B4Du);  // "SBKM"
  rex::Store32(base, game::be::kSndBMemberObjectClass, 0);
  // The file reader: Destroy, Open, Stop, Read, Seek, Update, GetStatus.
  const uint32_t reader[] = {game::be::kSndBFileReaderDestroy, game::be::kSndBFileReaderOpen, game::be::kSndBFileReaderStop,
                             game::be::kSndBFileReaderRead,    game::be::kSndBFileReaderSeek, game::be::kSndBFileReaderUpdate,
                             game::be::kSndBFileReaderGetStatus};
  for (uint32_t i = 0; i < 7; ++i) rex::Store32(base, game::be::kSndBFileReaderClass + 4 * i, reader[i]);

  const std::pair<uint32_t, const char*> texts[] = {
      {game::be::kSndBBlockQueueTag, "SndBBlockQueue"},
      {game::be::kSndBReadListTag, "SndBStreamFeeder read list"},
      {game::be::kSndBBlockPoolTag, "SndBBlockPool"},
      {game::be::kSndBFileReaderTag, "SndBFileReader"},
      {game::be::kMsgFileReaderNoMemory, "SndBFileReader: no memory"},
      {game::be::kMsgFileReaderNoLoader, "SndBFileReader: no loader"},
      {game::be::kMsgBlockQueueNoMemory, "SndBBlockQueue: no memory for the queue"},
      {game::be::kMsgBlockQueueNullBlock, "SndBBlockQueue: no block to append"},
      {game::be::kMsgBlockQueueNoPool, "SndBBlockQueue: no block pool"},
      {game::be::kMsgBlockPoolLinked, "SndBBlockPool: block given back while still linked; kept out"},
      {game::be::kMsgBlockPoolMarker, "SndBBlockPool: block header overwritten; kept out"},
      {game::be::kMsgBlockPoolNotFound, "SndBBlockPool: queue to remove is not in the pool"},
      {game::be::kMsgBlockPoolFewerRated, "SndBBlockPool: rated queues do not add up; shares unchanged"},
      {game::be::kMsgBlockPoolNoShare, "SndBBlockPool: a rated stream got no block"},
      {game::be::kMsgBlockPoolTooManyRated, "SndBBlockPool: more than 128 rated streams; rate refused"},
      {game::be::kMsgBlockPoolNoMemory, "SndBBlockPool: cannot make the pool"},
      {game::be::kMsgBlockPoolBusy, "SndBBlockPool: queues still use the pool; not destroyed"},
      {game::be::kMsgFeederNoPool, "SndBStreamFeeder: no block pool"},
      {game::be::kMsgFeederNoBuffer, "SndBStreamFeeder: no stream buffer"},
      {game::be::kMsgFeederNoMemory, "SndBStreamFeeder: no memory"},
      {game::be::kMsgFeederNoQueue, "SndBStreamFeeder: no block queue"},
      {game::be::kMsgFeederNoReader, "SndBStreamFeeder: no file reader"},
      {game::be::kMsgFeederNothingDelivered, "SndBStreamFeeder: consumed data but no delivered block"},
      {game::be::kMsgFeederStopTimeout, "SndBStreamFeeder: the reader did not stop; released anyway"},
  };
  for (const auto& [at, text] : texts) rex::StoreString(base, at, text);
}

}  // namespace

REX_IMAGE_DATA("sound_b_streaming", LaySoundBStreamingData)
