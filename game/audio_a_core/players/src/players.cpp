// Stream players: the pool of 32, building a player in the caller's work area, giving it a named
// file or sound data in memory, stopping and destroying it. The public functions hold the library's
// global lock for their whole run; the internal ones run inside such a hold or the service.
#include <algorithm>

#include "players_internal.h"
#include "rex/guest_range.h"

namespace game::audio_a_core::players {

namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// Releases one part of the player: clears its field first, then runs `release` on the old value.
template <typename Release>
void ReleaseField(uint8_t* base, uint32_t player, uint32_t field, Release release) {
  // An empty field is skipped, which lets Destroy run on a player that Build left half made.
  const uint32_t value = Load32(base, player + field);
  if (value == 0) return;
  // Clearing comes first so that code run by the release no longer finds the part through the
  // player, and a nested call cannot release it twice.
  Store32(base, player + field, 0);
  release(value);
}

// Declared ahead because Build uses it to undo a player whose parts could not all be made.
void Destroy(PPCContext& ctx, uint8_t* base, uint32_t player);

// SndAPlayerBuild (r3 = channel count, r4 = work area, r5 = work size) -> player or 0
uint32_t Build(PPCContext& ctx, uint8_t* base, int32_t channels, uint32_t area, int32_t size) {
  // A size of 0 passes this test and is refused further down, where the remainder comes out
  // negative.
  if (channels < 1 || area == 0 || size < 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {ReportText(PlayerReport::kCreateBadArguments)});
    return 0;
  }
  // The record holds two channel slots: more channels would be written past them.
  if (channels > player::kMaxChannels) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {ReportText(PlayerReport::kCreateTooManyChannels)});
    return 0;
  }
  // Rounds the start up to the alignment, which must be a power of two for the mask to work. With
  // an alignment of 32, 0x1004 would become 0x1020 and 28 bytes of the size would be lost. The sum
  // is 64 bits wide, so an area near the top of the address space does not wrap to a low address.
  const int64_t work_area = (int64_t(area) + player::kAlignment - 1) & ~int64_t(player::kAlignment - 1);
  const int64_t rest = int64_t(area) + size - work_area;
  // Takes the first free slot. The slot is not marked until the end of Build, so the caller's lock
  // is what keeps two builds from choosing the same one.
  uint32_t player = 0;
  for (uint32_t i = 0; i < player::kCount && player == 0; ++i) {
    const uint32_t p = addr::kPlayers + i * player::kBytes;
    if (Load8(base, p + player::kInUse) == 0) player = p;
  }
  if (player == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {ReportText(PlayerReport::kCreatePoolFull)});
    return 0;
  }
  // Every part field must start at 0, because Destroy takes a nonzero field for a part it has to
  // release.
  rex::FillGuest(base, player, 0, player::kBytes);
  Store8(base, player + player::kChannelCount, uint8_t(channels));
  // What is left for the stream buffer once the channel areas and the fixed bytes are set aside. A
  // refusal below leaves kInUse at 0, so the slot stays free.
  const int64_t remainder = rest - int64_t(channels) * player::kChannelAreaBytes - player::kFixedBytes;
  // The rings and the name area are written through the work area, which must be the caller's memory.
  if (remainder < 0 || work_area > int64_t(std::numeric_limits<uint32_t>::max()) ||
      !rex::GuestRangeAccessible(uint32_t(work_area), uint32_t(rest), rex::memory::kProtectRead | rex::memory::kProtectWrite)) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {ReportText(PlayerReport::kCreateAreaTooSmall)});
    return 0;
  }
  // The work area is laid out in this order: one area per channel, the stream buffer, the buffer's
  // overhang, the name buffer.
  const uint32_t work = uint32_t(work_area);
  const uint32_t buffer = work + uint32_t(channels) * player::kChannelAreaBytes;
  // The buffer is cut down to whole sectors by a mask, which needs a power-of-two sector size.
  // With sectors of 2048 bytes, 10000 bytes left would give a buffer of 8192.
  const int32_t buffer_bytes = int32_t(remainder & ~int64_t(kStreamSectorBytes - 1));
  Store32(base, player + player::kBufferStart, buffer);
  SetS32(base, player + player::kBufferBytes, buffer_bytes);
  Store32(base, player + player::kBufferOverhangBytes, player::kMainOverhangBytes);
  Store32(base, player + player::kWorkArea, work);
  Store32(base, player + player::kInput, 0);
  // These two sizes are kept in 16-bit samples, hence half the byte count.
  Store32(base, player + player::kChannelRingSamples, player::kChannelRingBytes / 2);
  Store32(base, player + player::kChannelAreaSamples, player::kChannelAreaBytes / 2);
  // The name lies behind the overhang as well as the buffer, since the main ring is given both.
  Store32(base, player + player::kNameBuffer, buffer + uint32_t(buffer_bytes) + player::kMainOverhangBytes);

  // Stores the new part in the player before testing it, so that a later failure finds it there to
  // release.
  auto made = [&](uint32_t field, uint32_t value) {
    Store32(base, player + field, value);
    return value != 0;
  };
  // The order follows what the parts need: the source, reader and queue take the main ring, and
  // the reader and output take the channel rings. The `ok &&` chain stops at the first part that
  // comes back 0.
  bool ok = made(player::kMainRing, rex::CallGuestU32(ctx, base, addr::kSndARingOpen, {buffer, uint32_t(buffer_bytes), player::kMainOverhangBytes}));
  ok = ok && made(player::kSource, rex::CallGuestU32(ctx, base, addr::kSndASourceCreate, {Field(base, player, player::kMainRing), 0}));
  for (int32_t i = 0; ok && i < channels; ++i) {
    // Channel 0 starts at the work area itself and channel 1 one kChannelAreaBytes further on.
    const uint32_t area_i = work + uint32_t(i) * player::kChannelAreaBytes;
    ok = made(player::kChannelRings + 4 * uint32_t(i),
              rex::CallGuestU32(ctx, base, addr::kSndARingOpen, {area_i, player::kChannelRingBytes, player::kChannelOverhangBytes}));
  }
  // This is the address of the ring array inside the player record, so the rings must be stored
  // there before the reader and output are created.
  const uint32_t rings = player + player::kChannelRings;
  ok = ok && made(player::kReader, rex::CallGuestU32(ctx, base, addr::kSndAReaderCreate,
                                                 {Field(base, player, player::kMainRing), uint32_t(channels), rings}));
  ok = ok && made(player::kOutput, rex::CallGuestU32(ctx, base, addr::kSndAPlayerOutputCreate, {rings, uint32_t(channels)}));
  ok = ok && made(player::kRequestQueue, rex::CallGuestU32(ctx, base, ap::kSndACreateQueue, {Field(base, player, player::kMainRing)}));
  if (!ok) {
    // kInUse is still 0 here, so Destroy skips the stop, releases just the parts already made and
    // clears the slot.
    Destroy(ctx, base, player);
    return 0;
  }
  rex::CallGuest(ctx, base, ap::kSndAQueueSetSource, {Field(base, player, player::kRequestQueue), Field(base, player, player::kSource)});

  rex::Store16(base, player + player::kVolume, 0);
  // A copy of the rate at this moment; a later SndASetServiceRate does not reach it.
  Store32(base, player + player::kTicksPerSecond, Load32(base, addr::kServiceRate));
  const int32_t sectors = buffer_bytes / int32_t(kStreamSectorBytes);
  rex::Store16(base, player + player::kBufferSectors, uint16_t(sectors));
  // The refill mark starts as a fraction of the buffer: a fraction of 0.75 would turn 40 sectors
  // into 30. SndASetPlayerPrefetch can replace it later.
  const float refill = float(int16_t(sectors)) * rex::LoadF32(base, addr::kRefillFraction);
  rex::Store16(base, player + player::kRefillSectors, uint16_t(TruncSaturate(refill)));
  // A channel slot beyond the count keeps the 0 from the fill.
  for (int32_t i = 0; i < channels; ++i) {
    rex::Store16(base, player + player::kChannelPosition + 2 * uint32_t(i), uint16_t(player::kAutomaticPosition));
  }
  Store8(base, player + player::kStopCheckOff, 1);
  Store8(base, player + player::kBuiltFlag, 1);
  Store8(base, player + player::kLoop, 0);
  // The loop flag lives in both the player and the reader, so both are set to off together.
  rex::CallGuest(ctx, base, addr::kSndASetReaderLoop, {Field(base, player, player::kReader), 0});
  Store8(base, player + player::kUseSoundLevels, 1);
  // Marked in use last: the service step and SndADestroyAllPlayers go by this byte, and they must
  // not meet a player that lacks parts.
  Store8(base, player + player::kInUse, 1);
  return player;
}

// SndAPlayerReset: back to idle without releasing anything the player owns.
void Reset(PPCContext& ctx, uint8_t* base, uint32_t player) {
  // The output is silenced first, then the reader is stopped, and the input goes last, once
  // nothing here works from it any more. The player must not be null; Stop checks that for its
  // callers.
  const uint32_t output = Field(base, player, player::kOutput);
  rex::CallGuest(ctx, base, addr::kSndAOutputReset, {output});
  rex::CallGuest(ctx, base, addr::kSndAOutputStartOrStop, {output, 0});
  rex::CallGuest(ctx, base, addr::kSndAReaderStop, {Field(base, player, player::kReader)});
  const uint32_t input = Field(base, player, player::kInput);
  // Just a memory input is closed, because SndAPlayerStartStream opened it for this one sound. For
  // a named file the input is the player's own main ring, which the next start needs again and
  // Destroy closes.
  if (Load8(base, player + player::kSourceKind) == player::kMemory && input != 0) {
    Store32(base, player + player::kInput, 0);
    DriverOp(ctx, base, input, driver::kClose);
  }
  Store32(base, player + player::kInput, 0);
  Store8(base, player + player::kState, uint8_t(player::kIdle));
  // Withdraws a read that SndAPlayerPrepareNamed asked for and that has not started.
  Store8(base, player + player::kReadRequested, 0);
}

// Stops the sound but keeps all parts, so the player can be prepared or started again. It may be
// called on a player that is already idle.
void Stop(PPCContext& ctx, uint8_t* base, uint32_t player) {
  if (player == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {ReportText(PlayerReport::kStopNull)});
    return;
  }
  // The source is closed before Reset takes the reader's input away.
  if (const uint32_t source = Field(base, player, player::kSource)) rex::CallGuest(ctx, base, addr::kSndASourceClose, {source});
  Reset(ctx, base, player);
}

// Releases the users before what they use: output, reader, source and queue go before the rings
// they were created with. The work area belongs to the caller and is not freed here.
void Destroy(PPCContext& ctx, uint8_t* base, uint32_t player) {
  if (player == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {ReportText(PlayerReport::kDestroyNull)});
    return;
  }
  // A player that Build gave up on is not in use and may lack the output and reader that Reset
  // calls on, so it is not stopped.
  if (Load8(base, player + player::kInUse) != 0) Stop(ctx, base, player);
  ReleaseField(base, player, player::kOutput, [&](uint32_t o) { rex::CallGuest(ctx, base, addr::kSndAPlayerOutputDestroy, {o}); });
  ReleaseField(base, player, player::kReader, [&](uint32_t r) { rex::CallGuest(ctx, base, addr::kSndAReaderDestroy, {r}); });
  ReleaseField(base, player, player::kSource, [&](uint32_t s) {
    // The end callback is removed first, so destroying the source cannot call it.
    rex::CallGuest(ctx, base, addr::kSndASourceSetEndCallback, {s, 0, 0});
    rex::CallGuest(ctx, base, addr::kSndASourceDestroy, {s});
  });
  ReleaseField(base, player, player::kRequestQueue, [&](uint32_t q) { rex::CallGuest(ctx, base, ap::kSndAReleaseQueue, {q}); });
  ReleaseField(base, player, player::kMainRing, [&](uint32_t r) { DriverOp(ctx, base, r, driver::kClose); });
  // Goes over both slots whatever the channel count; an unused one holds 0 and is skipped.
  for (uint32_t i = 0; i < uint32_t(player::kMaxChannels); ++i) {
    ReleaseField(base, player, player::kChannelRings + 4 * i, [&](uint32_t r) { DriverOp(ctx, base, r, driver::kClose); });
  }
  // Clears kInUse with the rest, which gives the slot back to the pool.
  rex::FillGuest(base, player, 0, player::kBytes);
}

// Points the player at a new input and starts its per-sound fields afresh. The buffer, refill and
// loop settings are left as they are. The player must have its reader.
void Attach(PPCContext& ctx, uint8_t* base, uint32_t player, uint32_t input) {
  const int32_t channels = std::min<int32_t>(S8(base, player + player::kChannelCount), player::kMaxChannels);
  for (int32_t i = 0; i < channels; ++i) {
    // Samples of the previous sound still in the rings would otherwise be played ahead of the new
    // one.
    if (const uint32_t ring = Field(base, player, player::kChannelRings + 4 * uint32_t(i))) DriverOp(ctx, base, ring, driver::kReset);
  }
  const uint32_t reader = Field(base, player, player::kReader);
  rex::CallGuest(ctx, base, addr::kSndAReaderAttach, {reader, input});
  Store32(base, player + player::kInput, input);
  // Resetting after attaching loses nothing, since the reset does not touch the reader's input.
  rex::CallGuest(ctx, base, addr::kSndAReaderReset, {reader});
  for (uint32_t field : {player::kLoopRewinds, player::kStartPosition, player::kFollowOnSamples, player::kStopPosition, player::kStartTime}) {
    Store32(base, player + field, 0);
  }
  Store8(base, player + player::kStarted, 0);
  SetS32(base, player + player::kEndSector, kNoLimit);
  SetS32(base, player + player::kLoopSamples, -1);
  // From here on the player counts as opening, and the length, rate and channel queries answer 0
  // until the state moves past it.
  Store8(base, player + player::kState, uint8_t(player::kOpening));
}

// Sets the flag in the player and, when there is a reader, in the reader too, so the two agree.
void SetLoop(PPCContext& ctx, uint8_t* base, uint32_t player, uint32_t flag) {
  Store8(base, player + player::kLoop, uint8_t(flag));
  if (const uint32_t reader = Field(base, player, player::kReader)) rex::CallGuest(ctx, base, addr::kSndASetReaderLoop, {reader, flag});
}

// The bytes from `address` on, up to `limit`, that lie in readable guest memory.
uint32_t ReadableBytes(uint32_t address, uint32_t limit) {
  // A binary search over the length, which works because a readable range has readable shorter
  // ranges. `limit` must be at least 1. With a limit of 8 and 5 readable bytes it tries 5 (yes), 7
  // (no) and 6 (no), and returns 5.
  if (!rex::GuestRangeAccessible(address, 1)) return 0;
  uint32_t lo = 1, hi = limit;  // lo readable; find the largest readable length
  while (lo < hi) {
    // The middle is rounded up. Rounded down, lo = 5 and hi = 6 would give 5 again and the loop
    // would never end.
    const uint32_t mid = lo + (hi - lo + 1) / 2;
    if (rex::GuestRangeAccessible(address, mid)) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

// ---- the entry points ----

void SndACreatePlayer(PPCContext& ctx, uint8_t* base) {
  // The arguments are copied before the hold, which may change the registers.
  const int32_t channels = rex::LowS32(ctx.r3), size = rex::LowS32(ctx.r5);
  const uint32_t area = uint32_t(ctx.r4);
  GlobalHold hold(ctx, base);
  const uint32_t player = Build(ctx, base, channels, area, size);
  ctx.r3 = player;
}

// The same build without taking the lock, for callers that already hold it.
void SndAPlayerBuild(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Build(ctx, base, rex::LowS32(ctx.r3), uint32_t(ctx.r4), rex::LowS32(ctx.r5));
}

void SndADestroyPlayer(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  Destroy(ctx, base, player);
}

// One hold covers the whole walk, so no player can be created or stepped under that lock halfway
// through.
void SndADestroyAllPlayers(PPCContext& ctx, uint8_t* base) {
  GlobalHold hold(ctx, base);
  for (uint32_t i = 0; i < player::kCount; ++i) {
    const uint32_t p = addr::kPlayers + i * player::kBytes;
    if (Load8(base, p + player::kInUse) == 1) Destroy(ctx, base, p);
  }
}

// SndAPlayerPrepareNamed (r3 = player, r4 = file name)
void SndAPlayerPrepareNamed(PPCContext& ctx, uint8_t* base) {
  // Opens nothing yet: it notes the name and the range to read and raises kReadRequested.
  // SndAPlayerStartNamedRead is what sets up the source.
  const uint32_t player = uint32_t(ctx.r3), name = uint32_t(ctx.r4);
  GlobalHold hold(ctx, base);
  if (player == 0 || name == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {ReportText(PlayerReport::kPrepareNull)});
    return;
  }
  // Must come before the fields below are set, because it puts the state back to idle and clears
  // kReadRequested.
  Stop(ctx, base, player);
  // The name is copied into the player's work area, so the caller's string need not outlive this
  // call.
  const uint32_t buffer = Field(base, player, player::kNameBuffer);
  uint32_t length = 0;
  // Each byte is tested before it is loaded. The count ends at the terminator, at kNameBytes or at
  // the first unreadable byte.
  while (length < uint32_t(player::kNameBytes) && rex::GuestRangeAccessible(name + length, 1) && Load8(base, name + length) != 0) {
    ++length;
  }
  // Needs room for the terminator too: with 8 name bytes, 7 characters fit and 8 do not. The
  // second test rules out a name that ran into unreadable memory.
  const bool fits = length < uint32_t(player::kNameBytes) && rex::GuestRangeAccessible(name + length, 1);
  for (uint32_t i = 0; fits && i < length; ++i) Store8(base, buffer + i, Load8(base, name + i));
  // A name that does not fit is stored as empty, not cut short, so no other file can be opened by
  // a shortened name.
  Store8(base, buffer + (fits ? length : 0), 0);
  Store32(base, player + player::kReadFlags, 0);
  Store32(base, player + player::kReadStartSector, 0);
  Store8(base, player + player::kSourceKind, player::kNamedFile);
  SetS32(base, player + player::kReadSectors, kNoLimit);
  Store8(base, player + player::kState, uint8_t(player::kOpening));
  Store8(base, player + player::kReadRequested, 1);
  Store32(base, player + player::kReadName, buffer);
  // A new sound starts without looping, so SndASetPlayerLoop has to be called after this.
  SetLoop(ctx, base, player, 0);
}

// SndAPlayerStartStream (r3 = player, r4 = sound data in memory)
void SndAPlayerStartStream(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3), data = uint32_t(ctx.r4);
  GlobalHold hold(ctx, base);
  if (player == 0 || data == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {ReportText(PlayerReport::kStartStreamNull)});
    return;
  }
  // Closes the memory input of an earlier stream before kSourceKind and kInput are overwritten.
  Stop(ctx, base, player);
  // The reader's span ends where the memory holding the data ends, never past it.
  const uint32_t bytes = ReadableBytes(data, uint32_t(player::kMemoryInputBytes));
  // Data whose first byte is unreadable gives 0 bytes and so no reader. The player is then left
  // stopped and idle.
  const uint32_t reader = bytes != 0 ? rex::CallGuestU32(ctx, base, addr::kSndAMemReaderOpen, {data, bytes}) : 0;
  if (reader == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {ReportText(PlayerReport::kStartStreamNoReader)});
    return;
  }
  // Reset goes by this kind to know that it has to close the input attached here.
  Store8(base, player + player::kSourceKind, player::kMemory);
  Attach(ctx, base, player, reader);
  SetLoop(ctx, base, player, 0);
}

// The locked form of Stop, which also reports a null player.
void SndAStopPlayback(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  Stop(ctx, base, player);
}

// These four take no lock of their own. Reset and Attach do not test for null, while Stop and
// Destroy report it.
void SndAPlayerReset(PPCContext& ctx, uint8_t* base) { Reset(ctx, base, uint32_t(ctx.r3)); }
void SndAPlayerStop(PPCContext& ctx, uint8_t* base) { Stop(ctx, base, uint32_t(ctx.r3)); }
void SndAPlayerDestroy(PPCContext& ctx, uint8_t* base) { Destroy(ctx, base, uint32_t(ctx.r3)); }
void SndAPlayerAttach(PPCContext& ctx, uint8_t* base) { Attach(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }

// SndASetPlayerLoop (r3 = player, r4 = flag)
void SndASetPlayerLoop(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3), flag = uint32_t(ctx.r4);
  GlobalHold hold(ctx, base);
  if (player == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {ReportText(PlayerReport::kLoopNull)});
    return;
  }
  // The flag holds for the current sound; the next prepare or stream start turns it off.
  SetLoop(ctx, base, player, flag);
}

// SndAPlayerStartNamedRead (r3 = player, r4 = name, r5 = flags, r6 = start sector, r7 = sectors)
void SndAPlayerStartNamedRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3), name = uint32_t(ctx.r4), flags = uint32_t(ctx.r5);
  const int32_t start = rex::LowS32(ctx.r6), sectors = rex::LowS32(ctx.r7);
  // The source is used without a test, so the player must be fully built.
  const uint32_t source = Field(base, player, player::kSource);
  const int32_t refill = int16_t(rex::Load16(base, player + player::kRefillSectors));
  const int32_t buffer = int16_t(rex::Load16(base, player + player::kBufferSectors));
  constexpr int32_t kSector = int32_t(kStreamSectorBytes);
  // Sent at each start, so that a refill mark set by SndASetPlayerPrefetch applies to the new
  // file. Both values go from sectors to bytes.
  rex::CallGuest(ctx, base, addr::kSndASourceSetFill, {source, Signed(refill * kSector), Signed(buffer * kSector)});
  rex::CallGuest(ctx, base, addr::kSndASourceSetEndLocked, {source, Signed(rex::LoadS32(base, addr::kDefaultSourceEnd))});
  // The end callback and the position left by an earlier file are cleared before the new one is
  // set.
  rex::CallGuest(ctx, base, addr::kSndASourceSetEndCallback, {source, 0, 0});
  rex::CallGuest(ctx, base, addr::kSndASourceSetPositionLocked, {source, 0});
  // The source is stopped and closed before it is given another file.
  rex::CallGuest(ctx, base, addr::kSndASourceStop, {source});
  rex::CallGuest(ctx, base, addr::kSndASourceClose, {source});
  // The length in bytes is worked out in 64 bits: with sectors of 2048 bytes, 2000000 of them make
  // 4096000000, more than a signed 32-bit value holds.
  rex::CallGuest(ctx, base, addr::kSndASourceSetFile,
                 {source, name, flags, Signed(start), uint64_t(int64_t(sectors) * kSector)});
  rex::CallGuest(ctx, base, addr::kSndASourceStart, {source});
  // The source was created on the main ring, so that ring is the input the reader takes a named
  // file from.
  Attach(ctx, base, player, Field(base, player, player::kMainRing));
}

}  // namespace

// Ties guest addresses to the functions above. CallGuest reaches them by these addresses, as
// Attach does with the reader functions, so the register order in their comments must be kept.
REX_GUEST_FUNCTION(addr::kSndACreatePlayer, SndACreatePlayer)
REX_GUEST_FUNCTION(addr::kSndAPlayerBuild, SndAPlayerBuild)
REX_GUEST_FUNCTION(addr::kSndADestroyPlayer, SndADestroyPlayer)
REX_GUEST_FUNCTION(addr::kSndADestroyAllPlayers, SndADestroyAllPlayers)
REX_GUEST_FUNCTION(addr::kSndAPlayerPrepareNamed, SndAPlayerPrepareNamed)
REX_GUEST_FUNCTION(addr::kSndAPlayerStartStream, SndAPlayerStartStream)
REX_GUEST_FUNCTION(addr::kSndAStopPlayback, SndAStopPlayback)
REX_GUEST_FUNCTION(addr::kSndAPlayerReset, SndAPlayerReset)
REX_GUEST_FUNCTION(addr::kSndAPlayerStop, SndAPlayerStop)
REX_GUEST_FUNCTION(addr::kSndAPlayerDestroy, SndAPlayerDestroy)
REX_GUEST_FUNCTION(addr::kSndAPlayerAttach, SndAPlayerAttach)
REX_GUEST_FUNCTION(addr::kSndASetPlayerLoop, SndASetPlayerLoop)
REX_GUEST_FUNCTION(addr::kSndAPlayerStartNamedRead, SndAPlayerStartNamedRead)

}  // namespace game::audio_a_core::players
