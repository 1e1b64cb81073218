// Music track selection: the names built for each track in and out of mode 4's late phases, the
// vetoes, and the music stream's queries.
#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/sound/addresses.h"
#include "guest/containers.h"
#include "lobby_test.h"

namespace game::online::testing {
namespace {

// Builds music track names, plays tracks and queries the music stream through guest calls, with
// the game's mode, settings and sound functions replaced by fakes. SetUp lays the text pieces that
// names are joined from, and the fakes answer from the fixture's fields, so a test sets up a
// situation by assigning those fields before the call. The play fake records name and flag in
// `played_`, which is how a refused track shows up as an empty list. Tests that involve temporary
// strings also compare the heap's live blocks before and after.
class MusicTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    LayString(addr::kMusicPrefix, "music/streams/");
    LayString(addr::kMusicMiddleShort, "short_");
    LayString(addr::kMusicMiddleLong, "normal_");
    LayString(addr::kMusicSpecialPiece, "special_");
    LayString(addr::kMusicSpecialTail, "_sp");
    LayString(addr::kMusicSuffix, ".xma");
    // The table holds pointers, so each short name is written where its entry points: track 5
    // reads "t5". Track 16 is left out, and TrackNames expects it to build no name.
    for (uint32_t t = 0; t < 18; ++t) {
      if (t != 16) LayString(rex::Load32(base(), addr::kMusicTrackNames + 4 * t), "t" + std::to_string(t));
    }
    FakeAt(emu_hooks::addr::kModeFourInPhase).Does([this](PPCContext& c, uint8_t*) { c.r3 = in_phase_; });
    // The answer is a guest address, with 0 standing for no parameters.
    FakeAt(emu_hooks::addr::kModeFourParams).Does([this](PPCContext& c, uint8_t*) { c.r3 = params_; });
    FakeAt(hud::addr::kOptionsSettingNineSet).Does([this](PPCContext& c, uint8_t*) { c.r3 = setting_nine_; });
    FakeAt(emu_hooks::addr::kModeBeforePhase19).Does([this](PPCContext& c, uint8_t*) { c.r3 = before19_; });
    FakeAt(emu_hooks::addr::kGetMode).Does([this](PPCContext& c, uint8_t*) { c.r3 = mode_; });
    FakeAt(emu_hooks::addr::kModeObjectGone).Does([this](PPCContext& c, uint8_t*) { c.r3 = gone_; });
    FakeAt(sound::addr::kSoundStreamPlay).Does([this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r3, 0u) << "music plays on stream 0";
      // Name and flag are joined into one entry, such as "music/streams/normal_t1.xma/0", so one
      // comparison covers both.
      played_.push_back(rex::LoadString(b, uint32_t(c.r4)) + "/" + std::to_string(c.r5));
    });
    string_ = Alloc(guest::GuestString::kFieldSize);
    guest::GuestString(ctx, base(), string_).Construct();
  }
  // The string is filled with "untouched" before the call, so a refused track can be told from one
  // that built an empty name. The same guest string serves every call, and `built` receives
  // whether the result was non-zero.
  std::string Name(uint32_t track, bool* built = nullptr) {
    guest::GuestString s(ctx, base(), string_);
    s.Assign("untouched");
    Call(addr::kMusicTrackName, {string_, track});
    if (built) *built = Result() != 0;
    return s.Get();
  }

  uint32_t in_phase_ = 0, params_ = 0, setting_nine_ = 0, before19_ = 0, mode_ = 0, gone_ = 0;
  uint32_t string_ = 0;
  std::vector<std::string> played_;
};

TEST_F(MusicTest, TrackNames) {
  struct Case {
    const char* name;
    uint32_t in_phase, param_byte, setting_nine, track;
    std::string expected;
  };
  const uint32_t params = Alloc(4);
  // A `param_byte` of 0xFF means no parameter block. When there is one, its first byte picks the
  // track and the requested track is ignored: parameter 2 with track 17 gives t8. Setting 9
  // shortens the middle piece only outside the late phases, so parameter 7 still gives normal_t0
  // with the setting on.
  const Case cases[] = {
      {"normal form", 0, 0xFF, 0, 5, "music/streams/normal_t5.xma"},
      {"short middle piece with setting 9", 0, 0xFF, 1, 5, "music/streams/short_t5.xma"},
      {"late phases, no parameters, special track", 1, 0xFF, 1, 8, "music/streams/special_t8_sp.xma"},
      {"late phases, no parameters, other track", 1, 0xFF, 1, 4, "music/streams/normal_t4.xma"},
      {"parameter 0 plays 6", 1, 0, 0, 1, "music/streams/special_t6_sp.xma"},
      {"parameter 1 plays 3", 1, 1, 0, 1, "music/streams/special_t3_sp.xma"},
      {"parameter 2 plays 8", 1, 2, 0, 17, "music/streams/special_t8_sp.xma"},
      {"parameter 3 plays 13", 1, 3, 0, 1, "music/streams/special_t13_sp.xma"},
      {"parameter 7 plays 0", 1, 7, 1, 9, "music/streams/normal_t0.xma"},
  };
  for (const Case& c : cases) {
    in_phase_ = c.in_phase;
    setting_nine_ = c.setting_nine;
    // The byte is written in either case, but with 0 as the address the row behaves as having no
    // parameters.
    params_ = c.param_byte == 0xFF ? 0 : params;
    rex::Store8(base(), params, uint8_t(c.param_byte));
    bool built = false;
    EXPECT_EQ(Name(c.track, &built), c.expected) << c.name;
    EXPECT_TRUE(built) << c.name;
  }
  // 16 is the gap in the table, 18 is one past the last track, and 0xFFFFFFFF would pass an upper
  // bound check made on signed numbers.
  for (uint32_t track : {16u, 18u, 0xFFFFFFFFu}) {
    bool built = true;
    EXPECT_EQ(Name(track, &built), "untouched") << track;
    EXPECT_FALSE(built);
  }
}

TEST_F(MusicTest, PlayAndVetoes) {
  struct Case {
    const char* name;
    uint32_t before19, mode, gone, track, flag;
    bool plays;
  };
  // In mode 5 the flag's low byte decides for track 3: flag 1 plays it, while 0x100 has a low byte
  // of 0 and is refused. With that byte at 0, track 6 is refused too but track 4 plays.
  const Case cases[] = {
      {"plain", 0, 0, 0, 1, 0, true},
      {"track 0 before phase 19", 1, 0, 0, 0, 0, false},
      {"track 1 before phase 19", 1, 0, 0, 1, 0, true},
      {"mode 5 flag 1", 0, 5, 0, 3, 1, true},
      {"mode 5 flag 0 track 6", 0, 5, 0, 6, 0, false},
      {"mode 5 flag 0 track 8 once the mode object has gone", 0, 5, 1, 8, 0, true},
      {"mode 5 flag 0 other track", 0, 5, 0, 4, 0, true},
      {"only the flag's low byte counts", 0, 5, 0, 3, 0x100, false},
      {"no name", 0, 0, 0, 16, 0, false},
  };
  for (const Case& c : cases) {
    before19_ = c.before19;
    mode_ = c.mode;
    gone_ = c.gone;
    played_.clear();
    // Counted for each row before the call, so the refused rows must also leave no string behind.
    const size_t live = heap_->live_blocks().size();
    Call(addr::kMusicPlayTrack, {c.track, c.flag});
    EXPECT_EQ(played_.size(), c.plays ? 1u : 0u) << c.name;
    if (c.plays) {
      EXPECT_EQ(played_[0], "music/streams/normal_t" + std::to_string(c.track) + ".xma/" +
                                std::to_string(c.flag & 0xFF)) << c.name;
    }
    EXPECT_EQ(heap_->live_blocks().size(), live) << c.name << ": the name's string is released";
  }
}

TEST_F(MusicTest, StreamQueries) {
  // Only stream 0 is reported active, so a result of 1 shows that stream 0 was asked for.
  FakeAt(sound::addr::kSoundStreamIsActive).Does([](PPCContext& c, uint8_t*) { c.r3 = c.r3 == 0 ? 1 : 0; });
  Call(addr::kMusicStreamIsActive);
  EXPECT_EQ(Result(), 1u);

  bool answers = false;
  FakeAt(sound::addr::kSoundStreamQueryInfo).Does([&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(c.r4, 0u);
    // r3 carries the record's address in and the answer out, so the address is saved before r3 is
    // overwritten.
    const uint32_t info = uint32_t(c.r3);
    // The word is filled in even when the answer is false; a result of 0 then shows that the
    // caller goes by the answer and not by the record.
    rex::Store32(b, info + music_info::kWord1, 1234);
    // The long text makes the string take a heap block, which the live block count below would
    // show if it were kept.
    guest::GuestString(c, b, info + music_info::kText).Assign("a name longer than fifteen characters");
    c.r3 = answers;
  });
  const size_t live = heap_->live_blocks().size();
  Call(addr::kMusicStreamInfoWord);
  EXPECT_EQ(Result(), 0u) << "a stream that reports nothing";
  // The fake holds `answers` by reference, so this changes what it reports without installing it
  // again.
  answers = true;
  Call(addr::kMusicStreamInfoWord);
  EXPECT_EQ(Result(), 1234u);
  EXPECT_EQ(heap_->live_blocks().size(), live) << "the record's text is released";
}

}  // namespace
}  // namespace game::online::testing
