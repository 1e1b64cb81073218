// Image data of audio library B's streaming: the block pool's constants and block marker, the
// feeder's byte-target factor, the request queue's member-object table, allocation tags and notices.
#include <cfloat>
#include <cstdint>
#include <utility>

#include "game/sound_b_engine/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::sound_b_engine::addr;

void LaySoundBStreamingData(uint8_t* base) {
  // Shares are each queue's proportional part of the pool; rates are bits per second (1/8 gives
  // bytes); the unbounded time is the largest single, above any real buffered time.
  rex::StoreF32(base, addr::kPoolShareScale, 1.0f);
  rex::StoreF32(base, addr::kPoolByteRateFactor, 0.125f);
  rex::StoreF32(base, addr::kUnboundedSeconds, FLT_MAX);
  // A feeder keeps a quarter second of data (rate / 8 / 4 bytes) delivered beyond its two blocks.
  rex::StoreF32(base, addr::kFeederTargetFactor, 0.03125f);
  rex::Store32(base, addr::kBlockMarker, 0x53424B4Du);  // "SBKM"
  rex::Store32(base, addr::kSndBMemberObjectClass, 0);
  // The file reader: Destroy, Open, Stop, Read, Seek, Update, GetStatus.
  const uint32_t reader[] = {addr::kSndBFileReaderDestroy, addr::kSndBFileReaderOpen, addr::kSndBFileReaderStop,
                             addr::kSndBFileReaderRead,    addr::kSndBFileReaderSeek, addr::kSndBFileReaderUpdate,
                             addr::kSndBFileReaderGetStatus};
  for (uint32_t i = 0; i < 7; ++i) rex::Store32(base, addr::kSndBFileReaderClass + 4 * i, reader[i]);

  const std::pair<uint32_t, const char*> texts[] = {
      {addr::kSndBBlockQueueTag, "SndBBlockQueue"},
      {addr::kSndBReadListTag, "SndBStreamFeeder read list"},
      {addr::kSndBBlockPoolTag, "SndBBlockPool"},
      {addr::kSndBFileReaderTag, "SndBFileReader"},
      {addr::kMsgFileReaderNoMemory, "SndBFileReader: no memory"},
      {addr::kMsgFileReaderNoLoader, "SndBFileReader: no loader"},
      {addr::kMsgBlockQueueNoMemory, "SndBBlockQueue: no memory for the queue"},
      {addr::kMsgBlockQueueNullBlock, "SndBBlockQueue: no block to append"},
      {addr::kMsgBlockQueueNoPool, "SndBBlockQueue: no block pool"},
      {addr::kMsgBlockPoolLinked, "SndBBlockPool: block given back while still linked; kept out"},
      {addr::kMsgBlockPoolMarker, "SndBBlockPool: block header overwritten; kept out"},
      {addr::kMsgBlockPoolNotFound, "SndBBlockPool: queue to remove is not in the pool"},
      {addr::kMsgBlockPoolFewerRated, "SndBBlockPool: rated queues do not add up; shares unchanged"},
      {addr::kMsgBlockPoolNoShare, "SndBBlockPool: a rated stream got no block"},
      {addr::kMsgBlockPoolTooManyRated, "SndBBlockPool: more than 128 rated streams; rate refused"},
      {addr::kMsgBlockPoolNoMemory, "SndBBlockPool: cannot make the pool"},
      {addr::kMsgBlockPoolBusy, "SndBBlockPool: queues still use the pool; not destroyed"},
      {addr::kMsgFeederNoPool, "SndBStreamFeeder: no block pool"},
      {addr::kMsgFeederNoBuffer, "SndBStreamFeeder: no stream buffer"},
      {addr::kMsgFeederNoMemory, "SndBStreamFeeder: no memory"},
      {addr::kMsgFeederNoQueue, "SndBStreamFeeder: no block queue"},
      {addr::kMsgFeederNoReader, "SndBStreamFeeder: no file reader"},
      {addr::kMsgFeederNothingDelivered, "SndBStreamFeeder: consumed data but no delivered block"},
      {addr::kMsgFeederStopTimeout, "SndBStreamFeeder: the reader did not stop; released anyway"},
  };
  for (const auto& [at, text] : texts) rex::StoreString(base, at, text);
}

}  // namespace

REX_IMAGE_DATA("sound_b_streaming", LaySoundBStreamingData)
