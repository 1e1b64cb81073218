// Music track selection: a track number becomes the name of the stream to play on sound stream 0,
// with the overrides of mode 4's late phases and the mode vetoes; and the music stream's queries.
#include <string>

#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/online/addresses.h"
#include "game/sound/addresses.h"
#include "guest/containers.h"
#include "lobby_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::online {
namespace {

constexpr uint32_t kTrackCount = 18;
constexpr uint32_t kMusicStream = 0;
constexpr size_t kNameMax = 32;

std::string Piece(const uint8_t* base, uint32_t at, size_t length) { return rex::LoadString(base, at, length); }

uint32_t NameOf(const uint8_t* base, uint32_t track) { return rex::Load32(base, addr::kMusicTrackNames + 4 * track); }

bool Low(uint64_t r) { return (r & 0xFF) != 0; }

// MusicTrackName (r3 = guest string, r4 = track) -> r3 = 1 built, 0 for a track without a name
void MusicTrackName(PPCContext& ctx, uint8_t* base) {
  const uint32_t string_at = uint32_t(ctx.r3);
  uint32_t track = uint32_t(ctx.r4);
  if (track >= kTrackCount || NameOf(base, track) == 0) {
    ctx.r3 = 0;
    return;
  }
  bool special = false;
  uint32_t middle = addr::kMusicMiddleLong;
  size_t middle_length = 7;
  if (Low(rex::CallGuest(ctx, base, emu_hooks::addr::kModeFourInPhase))) {
    const uint32_t params = uint32_t(rex::CallGuest(ctx, base, emu_hooks::addr::kModeFourParams));
    if (params != 0) {
      static constexpr uint32_t kSpecialTracks[] = {6, 3, 8, 13};
      const uint8_t m = rex::Load8(base, params);
      special = m <= 3;
      track = special ? kSpecialTracks[m] : 0;
    } else {
      special = track == 3 || track == 6 || track == 8 || track == 13;
    }
  } else if (Low(rex::CallGuest(ctx, base, hud::addr::kOptionsSettingNineSet))) {
    middle = addr::kMusicMiddleShort;
    middle_length = 6;
  }
  std::string name = Piece(base, addr::kMusicPrefix, 14);
  const std::string track_name = NameOf(base, track) != 0 ? rex::LoadString(base, NameOf(base, track), kNameMax) : "";
  if (special) {
    name += Piece(base, addr::kMusicSpecialPiece, 8) + track_name + Piece(base, addr::kMusicSpecialTail, 3);
  } else {
    name += Piece(base, middle, middle_length) + track_name;
  }
  name += Piece(base, addr::kMusicSuffix, 4);
  guest::GuestString(ctx, base, string_at).Assign(name);
  ctx.r3 = 1;
}

// MusicPlayTrack (r3 = track, r4 = flag, low byte)
void MusicPlayTrack(PPCContext& ctx, uint8_t* base) {
  const uint32_t track = uint32_t(ctx.r3);
  const uint8_t flag = uint8_t(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, guest::GuestString::kFieldSize);
  guest::GuestString name(ctx, base, frame.Local());
  name.Construct();
  if (Low(rex::CallGuest(ctx, base, addr::kMusicTrackName, {frame.Local(), track}))) {
    bool veto = Low(rex::CallGuest(ctx, base, emu_hooks::addr::kModeBeforePhase19)) && track == 0;
    if (!veto && uint32_t(rex::CallGuest(ctx, base, emu_hooks::addr::kGetMode)) == 5 && flag == 0 &&
        (track == 3 || track == 6 || track == 8)) {
      veto = !Low(rex::CallGuest(ctx, base, emu_hooks::addr::kModeObjectGone));
    }
    if (!veto) rex::CallGuest(ctx, base, sound::addr::kSoundStreamPlay, {kMusicStream, name.data(), flag});
  }
  name.Release();
}

// MusicStreamIsActive () -> r3 = 1 while stream 0 plays
void MusicStreamIsActive(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, sound::addr::kSoundStreamIsActive, {kMusicStream});
}

// MusicStreamInfoRelease (r3 = MusicStreamInfo): its text's heap buffer freed, the text empty.
void MusicStreamInfoRelease(PPCContext& ctx, uint8_t* base) {
  guest::GuestString(ctx, base, uint32_t(ctx.r3) + music_info::kText).Release();
}

// MusicStreamInfoWord () -> r3 = the music stream's second info word, 0 when it reports nothing
void MusicStreamInfoWord(PPCContext& ctx, uint8_t* base) {
  rex::GuestStackFrame frame(ctx, base, music_info::kSize);
  const uint32_t info = frame.Local();
  rex::FillGuest(base, info, 0, music_info::kSize);
  guest::GuestString(ctx, base, info + music_info::kText).Construct();
  const bool ok = Low(rex::CallGuest(ctx, base, sound::addr::kSoundStreamQueryInfo, {info, kMusicStream}));
  const uint32_t word = ok ? rex::Load32(base, info + music_info::kWord1) : 0;
  rex::CallGuest(ctx, base, addr::kMusicStreamInfoRelease, {info});
  ctx.r3 = word;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kMusicTrackName, MusicTrackName)
REX_GUEST_FUNCTION(addr::kMusicPlayTrack, MusicPlayTrack)
REX_GUEST_FUNCTION(addr::kMusicStreamIsActive, MusicStreamIsActive)
REX_GUEST_FUNCTION(addr::kMusicStreamInfoRelease, MusicStreamInfoRelease)
REX_GUEST_FUNCTION(addr::kMusicStreamInfoWord, MusicStreamInfoWord)

}  // namespace game::online
