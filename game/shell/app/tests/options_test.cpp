// The options records: defaults and saved bytes against python's struct, loads delivered a frame
// later (good, failed, damaged), the volumes against a python binary32 reference, control blocks,
// awards and extension records.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "game/services/services_layout.h"
#include "game/support/testing/oracle.h"
#include "guest/containers.h"
#include "options_test.h"
#include "rex/testing/oracle.h"

namespace game::shell {
namespace {

using testing::kRecord0;
using testing::OptionsTest;
using testing::kRecord1;

// python3 packs a record from its fields; table is the default records table's pattern.
std::string PythonRecord(const std::string& fields) {
  // The '>' format packs big-endian without implicit alignment, so each pad byte is written out as
  // x. The parts are 132 + 1200 + 20 = 1352 bytes. The floats, the bindings (10 x preset + i), the
  // table pattern and the closing 0, 2, 0 repeat what the fixture's fakes write, so a change to
  // one side needs the same change on the other.
  const std::string script = R"(import struct
table = bytes((i * 7) & 255 for i in range(1200))
f = dict()" + fields + R"()
rec = struct.pack('>3I3IIB3x10i2iIIBB2x7f6H', *f['awards'], 0, 0, 0, f.get('counter', 0), f.get('progress', 1),
                  *f['settings'], f['effects'], f['music'], f['save'], f['preset'], 1, 0,
                  0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, *[10 * f['preset'] + i for i in range(6)])
rec += table + struct.pack('>3Bx3I3Bx', *f['extra'], *f['best'], 0, 2, 0)
assert len(rec) == 1352
print(rec.hex())
)";
  const auto r = game::support::testing::RunPython(script, "");
  EXPECT_TRUE(r.ok);
  std::string bytes;
  // Two digits make one byte; the newline print adds is left over as an odd character and skipped.
  for (size_t i = 0; i + 1 < r.out.size(); i += 2) bytes += char(std::stoul(r.out.substr(i, 2), nullptr, 16));
  return bytes;
}

// The text is pasted into a Python dict() call, so the names must match the keys the script reads.
// Only counter and progress may be left out, falling back to 0 and 1.
const char* kDefaults =
    "awards=(0, 0, 0), settings=(2, 2, 0, 0, 0, 2, 1, 1, 0, 1), effects=5, music=5, save=1, preset=0, "
    "extra=(0, 0, 0), best=(0, 0, 0)";

TEST_F(OptionsTest, ResetWritesTheDefaultsOfBothRecords) {
  const std::string expected = PythonRecord(kDefaults);
  EXPECT_EQ(Bytes(kRecord0, options_record::kSize), expected);
  EXPECT_EQ(Bytes(kRecord1, options_record::kSize), expected);
  // Until a frame update runs, neither record belongs to a pad, which is why tests that save or
  // award by pad call Frame() first.
  EXPECT_EQ(Int(kRecord0 + profile_options::kPadId0), -1);
  EXPECT_EQ(Int(kRecord0 + profile_options::kPadId1), -1);
  EXPECT_EQ(rex::Load8(base(), kRecord0 + profile_options::kLoaded0), 1);
}

TEST_F(OptionsTest, SavedRecordHoldsWhatTheSettersStored) {
  // This binds record 0 to pad 0, the active user. The award for pad 0 and the save for pad -1
  // below both depend on it.
  Frame();
  const uint32_t src = Alloc(64);
  // Effects come before music here, in the record and in the log messages, while LoadCase lists
  // music first.
  LayWords(src, {7, 3});  // effects, music
  Call(addr::kOptionsSetVolumeLevels, {src});
  LayWords(src, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
  Call(addr::kOptionsSetSettingsWords, {src});
  LayWords(src, {11, 22, 33});
  Call(addr::kOptionsSetBestValues, {src});
  rex::Store8(base(), src, 4);
  rex::Store8(base(), src + 1, 5);
  rex::Store8(base(), src + 2, 6);
  Call(addr::kOptionsSetExtraBytes, {src});
  // Award 5 is bit 5 of the first mask word, hence the 32 in the expected record.
  Call(addr::kAwardAchievement, {5, 0});
  Call(addr::kOptionsSave, {1, uint64_t(int64_t(-1))});
  ASSERT_EQ(writes_->count(), 1u);
  const auto& w = writes_->calls()[0];
  // The -1 given to the save has been resolved to the active user's pad, 0.
  EXPECT_EQ(w.r3, 0u);
  EXPECT_EQ(w.r4, kRecord0);
  EXPECT_EQ(w.r5, 1352u);
  EXPECT_EQ(w.r6, 1u);
  EXPECT_EQ(Bytes(uint32_t(w.r4), options_record::kSize),
            PythonRecord("awards=(32, 0, 0), settings=(9, 8, 7, 6, 5, 4, 3, 2, 1, 0), effects=7, music=3, save=1, "
                         "preset=0, extra=(4, 5, 6), best=(11, 22, 33)"));
}

TEST_F(OptionsTest, SaveNeedsABoundReadyPad) {
  Call(addr::kOptionsSave, {0, 2});  // pad 2 is bound to no record
  Frame();
  // Pad 0 is bound by now, so only the readiness answer is left to stop the second save.
  FakeAt(services::addr::kIsUserReadyOrActive).Returns(0);
  Call(addr::kOptionsSave, {0, 0});
  EXPECT_EQ(writes_->count(), 0u);
}

// ---- loads: the record comes a frame after the request ----

struct LoadCase {
  const char* name;
  uint8_t success;
  int32_t music, effects;
  uint32_t preset;
  bool taken;
  const char* log;
};

// Each case asks for a load, plays the content job by writing into the requested destination, then
// calls the completion itself. Levels must lie in 0 to 10 and the preset in 0 to 2: the cases use
// -4, 11 and 3 to fall outside, one field at a time, so a refusal can be traced to that field.
TEST_F(OptionsTest, LoadsReplaceTheRecordOnlyWhenGoodAndInRange) {
  const LoadCase cases[] = {
      {"good", 1, 9, 2, 1, true, nullptr},
      {"failed", 0, 9, 2, 1, false, "options record 0: the stored record could not be read; the current options stay"},
      {"negative music", 1, -4, 2, 1, false, "options record 0: the stored record is damaged (levels 2 and -4, preset 1); the current options stay"},
      {"loud effects", 1, 3, 11, 1, false, "options record 0: the stored record is damaged (levels 11 and 3, preset 1); the current options stay"},
      {"preset", 1, 3, 2, 3, false, "options record 0: the stored record is damaged (levels 2 and 3, preset 3); the current options stay"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new init and frame give each case default options with record 0 bound again; otherwise the
    // good case's levels and award bits would carry over.
    Call(addr::kOptionsInit);
    Frame();
    reads_.clear();
    pad_configs_.clear();
    ClearLog();
    // The fake's call count runs on across the cases, so grants are measured against this starting
    // value.
    const uint32_t awards_before = uint32_t(awards_->count());
    const std::string live = Bytes(kRecord0, options_record::kSize);
    // The first two arguments come back unchanged as the last two words of the read request; the
    // pad of -1 becomes pad 0.
    Call(addr::kOptionsLoad, {0x11, 0x22, uint64_t(int64_t(-1))});
    ASSERT_EQ(reads_.size(), 1u);
    const Read r = reads_[0];
    EXPECT_EQ(r.pad, 0u);
    EXPECT_EQ(r.size, 1352u);
    EXPECT_EQ(r.completion, addr::kOptionsLoadedRecord0);
    EXPECT_EQ(r.word1, 0x11u);
    EXPECT_EQ(r.word2, 0x22u);
    EXPECT_EQ(record_callbacks_->calls().back().r3, addr::kOptionsLoadedCallback0);
    // The job writes the stored record (awards 3 and 14) into the destination ...
    rex::Store32(base(), r.destination + options_record::kAwardMask, (1u << 3) | (1u << 14));
    rex::Store32(base(), r.destination + options_record::kMusicLevel, uint32_t(c.music));
    rex::Store32(base(), r.destination + options_record::kEffectsLevel, uint32_t(c.effects));
    rex::Store32(base(), r.destination + options_record::kPreset, c.preset);
    // The job writes to a separate buffer. The live record must not change before the completion
    // has judged the data, or a damaged load could not be turned away.
    EXPECT_EQ(Bytes(kRecord0, options_record::kSize), live);
    // ... and completes on a later frame.
    Frame();
    // The completion gets the case's success flag first. With 0 the data is refused even though
    // the levels and preset written above are in range.
    Call(r.completion, {c.success, 1});
    if (c.taken) {
      EXPECT_EQ(Int(kRecord0 + options_record::kMusicLevel), c.music);
      EXPECT_EQ(Int(kRecord0 + options_record::kPreset), int32_t(c.preset));
      EXPECT_EQ(Int(kRecord0 + options_record::kSaveEnabled), 1);
      ASSERT_EQ(awards_->count(), awards_before + 1);  // award 3 only: 14 is not re-granted
      EXPECT_EQ(awards_->calls().back().r4, 3u);
    } else {
      std::string expected = live;
      // A refused load switches saving off in the live record, and that word is the only permitted
      // difference.
      std::memset(&expected[options_record::kSaveEnabled], 0, 4);
      EXPECT_EQ(Bytes(kRecord0, options_record::kSize), expected);
      EXPECT_EQ(awards_->count(), awards_before);
      EXPECT_TRUE(Logged(c.log));
    }
    // Controls and volumes are applied either way, from the live record.
    ASSERT_EQ(pad_configs_.size(), 1u);
    EXPECT_EQ(pad_configs_[0].preset, rex::Load32(base(), kRecord0 + options_record::kPreset));
  }
}

// ---- volumes against python3's binary32 arithmetic with glibc's log10 ----

TEST_F(OptionsTest, VolumesMatchABinary32Reference) {
  // The levels go through the real code first, and Python then computes all the cases in one run.
  // The lines of input and the entries of ours must therefore stay in the order of cases.
  struct Case {
    int32_t effects, music;
    uint32_t muted;
  };
  std::vector<Case> cases;
  // Effects run down while music runs up, so each takes every level from 0 to 10 and swapping the
  // two would show in all pairs but 5 and 5.
  for (int32_t level = 0; level <= 10; ++level) cases.push_back({10 - level, level, 0});
  cases.push_back({4, 7, 1});    // muted music; the effects are never muted
  cases.push_back({-6, -3, 0});  // negative levels written straight into the record count as 0
  cases.push_back({3, 1000, 0}); // and levels past the largest as the largest
  std::string input;
  std::vector<std::pair<double, int32_t>> ours;
  for (const Case& c : cases) {
    // Storing into the record directly avoids the setter, which would clamp the levels first and
    // hide whether the volume code clamps them itself.
    rex::Store32(base(), kRecord0 + options_record::kEffectsLevel, uint32_t(c.effects));
    rex::Store32(base(), kRecord0 + options_record::kMusicLevel, uint32_t(c.music));
    rex::Store8(base(), kRecord0 + profile_options::kMusicMuted, uint8_t(c.muted));
    Call(addr::kApplyVolumeOptions);
    ours.push_back({effects_->calls().back().f1, int32_t(music_->calls().back().r4)});
    EXPECT_EQ(music_->calls().back().r3, 0u);
    input += std::to_string(c.effects) + " " + std::to_string(c.music) + " " + std::to_string(c.muted) + "\n";
  }
  float k[4];
  // The constants are read from the running module, so the reference checks the arithmetic and not
  // the constants themselves.
  for (int i = 0; i < 4; ++i) k[i] = rex::LoadF32(base(), addr::kVolumeConstants + 4 * i);
  std::ostringstream script;
  // Nine significant digits are enough to bring a binary32 value back exactly; the stream's
  // default of six could alter a constant and shift a result.
  script.precision(9);
  // The reference rounds to binary32 after each multiplication and after the logarithm, since
  // rounding just once at the end could change the integer. int() cuts toward zero. A scaled level
  // not above T skips the logarithm, which has no value at 0, and gives -960.
  script << "import sys, math, struct\n"
         << "f32 = lambda x: struct.unpack('f', struct.pack('f', x))[0]\n"
         << "S, T, K1, K2 = " << k[0] << ", " << k[1] << ", " << k[2] << ", " << k[3] << "\n"
         << "S, T, K1, K2 = f32(S), f32(T), f32(K1), f32(K2)\n"
         << "for line in sys.stdin.read().splitlines():\n"
         << "    e, m, muted = map(int, line.split())\n"
         << "    e, m = min(max(e, 0), 10), min(max(m, 0), 10)\n"
         << "    x = 0.0 if muted else f32(m * S)\n"
         << "    v = int(f32(K1 * f32(K2 * f32(math.log10(x))))) if abs(x) > T else -960\n"
         << "    print(repr(f32(e * S)), v)\n";
  const auto r = game::support::testing::RunPython(script.str(), input);
  ASSERT_TRUE(r.ok);
  std::istringstream lines(r.out);
  for (size_t i = 0; i < cases.size(); ++i) {
    double effects;
    int32_t music;
    lines >> effects >> music;
    // Exact equality works because repr prints enough digits to restore the double, and both sides
    // hold a value already rounded to binary32.
    EXPECT_EQ(ours[i].first, effects) << i;
    EXPECT_EQ(ours[i].second, music) << i;
  }
  EXPECT_EQ(ours[0].second, -960);  // level 0
}

TEST_F(OptionsTest, SettersClampTheLevelsAndAMuteChangeReapplies) {
  const uint32_t src = Alloc(8);
  // Both ends of the clamp are tried in one call: effects -2 becomes 0 and music 99 becomes 10.
  LayWords(src, {uint32_t(-2), 99});
  Call(addr::kOptionsSetVolumeLevels, {src});
  EXPECT_EQ(Int(kRecord0 + options_record::kEffectsLevel), 0);
  EXPECT_EQ(Int(kRecord0 + options_record::kMusicLevel), 10);
  // A frame with the mute state unchanged must not apply the volumes again; the frame that sees it
  // change applies them exactly once.
  const size_t applied = music_->count();
  Frame();
  EXPECT_EQ(music_->count(), applied);
  music_muted_ = 1;
  Frame();
  ASSERT_EQ(music_->count(), applied + 1);
  // The stored level is still 10, so the floor value here comes from the mute alone.
  EXPECT_EQ(int32_t(music_->calls().back().r4), -960);
}

// ---- control blocks ----

TEST_F(OptionsTest, ControlBlockMerge) {
  // The cases cover three outcomes. Player 0's block is applied and stored in record 0. Player 1
  // has no bound record, so the block is applied but stored in neither record. For player 2 the
  // block is ignored, and the preset 2 and bindings 900 to 905 come from the fake player state,
  // with a result of 0.
  struct Case {
    const char* name;
    uint32_t player;
    uint32_t preset;       // the block's preset
    int binding;           // index changed in the block, or -1
    bool settings_differ;
    uint32_t changed;
    uint32_t applied_preset;
    std::vector<uint16_t> applied_bindings;
    bool stored;  // in record 0
  };
  const Case cases[] = {
      {"same", 0, 0, -1, false, 0, 0, {0, 1, 2, 3, 4, 5}, true},
      {"preset", 0, 2, -1, false, 1, 2, {20, 21, 22, 23, 24, 25}, true},
      {"binding", 0, 0, 4, false, 1, 0, {0, 1, 2, 3, 500, 5}, true},
      {"preset and binding", 0, 1, 1, false, 1, 1, {10, 500, 12, 13, 14, 15}, true},
      {"settings", 0, 0, -1, true, 1, 0, {0, 1, 2, 3, 4, 5}, true},
      {"player 1 unbound", 1, 1, -1, false, 1, 1, {10, 11, 12, 13, 14, 15}, false},
      {"player 2", 2, 1, 0, true, 0, 2, {900, 901, 902, 903, 904, 905}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The init puts both records back to the same defaults, which also lets record 0's bytes serve
    // as the expected bytes for record 1 below.
    Call(addr::kOptionsInit);
    pad_configs_.clear();
    const uint32_t block = Alloc(48);
    // The block starts as record 0's own, then takes the case's changes; a preset change brings
    // the preset's bindings, except where the block changed one.
    rex::CopyToGuest(base(), block, rex::HostPtr(base(), kRecord0 + options_record::kControlBlock), 48);
    // The block opens with the preset word and ends with six 16-bit bindings at offset 36. For
    // preset 1 with binding 1 changed, the loop lays 10 to 15 and the next step turns 11 into 500,
    // giving 10, 500, 12, 13, 14, 15.
    rex::Store32(base(), block, c.preset);
    for (uint32_t i = 0; i < 6; ++i) rex::Store16(base(), block + 36 + 2 * i, uint16_t(10 * c.preset + i));
    if (c.binding >= 0) rex::Store16(base(), block + 36 + 2 * uint32_t(c.binding), 500);
    // Byte 5 is 0 in the default record, so 0x42 makes a difference outside both the preset and
    // the bindings.
    if (c.settings_differ) rex::Store8(base(), block + 5, 0x42);
    const std::string record_before = Bytes(kRecord0 + options_record::kControlBlock, 48);
    Call(addr::kOptionsApplyControlBlock, {c.player, block});
    EXPECT_EQ(Result(), c.changed);
    ASSERT_EQ(pad_configs_.size(), 1u);
    EXPECT_EQ(pad_configs_[0].player, c.player);
    EXPECT_EQ(pad_configs_[0].preset, c.applied_preset);
    EXPECT_EQ(pad_configs_[0].bindings, c.applied_bindings);
    if (c.stored) {
      // The whole block must be stored, so fields the case did not touch are checked as well.
      EXPECT_EQ(Bytes(kRecord0 + options_record::kControlBlock, 48), Bytes(block, 48));
    } else {
      EXPECT_EQ(Bytes(kRecord0 + options_record::kControlBlock, 48), record_before);
      EXPECT_EQ(Bytes(kRecord1 + options_record::kControlBlock, 48), record_before);
    }
  }
}

// ---- awards ----

TEST_F(OptionsTest, Awards) {
  struct Step {
    int32_t n, pad;
    uint32_t result;
  };
  Frame();  // record 0 bound to pad 0
  const Step steps[] = {
      {3, 0, 1},   {3, 0, 0},    // once only
      {12, 0, 1},  {12, 0, 1},   // passed on every time, never stored
      {95, -1, 1}, {96, 0, 0},   // -1: the active user; 96 has no bit
      {-1, 0, 0},  {1000, 0, 0}, {4, 2, 0},  // an unbound pad
      {4, 7, 0},
  };
  // Each step answering 1 must reach the service once, in order, as (user, award). All such steps
  // resolve to user 0, including the one given -1.
  std::vector<std::pair<uint32_t, uint32_t>> expected_grants;
  for (const Step& s : steps) {
    Call(addr::kAwardAchievement, {uint64_t(int64_t(s.n)), uint64_t(int64_t(s.pad))});
    EXPECT_EQ(Result(), s.result) << s.n << " " << s.pad;
    if (s.result) expected_grants.push_back({0, uint32_t(s.n)});
  }
  EXPECT_EQ(awards_->Args(), expected_grants);
  // Only award 3 is left in the mask. Award 12 would be bit 12 of this word.
  EXPECT_EQ(rex::Load32(base(), kRecord0), 1u << 3);
  // Award 95 would be bit 31 of the third word, since 95 = 2 x 32 + 31. It was granted but is not
  // stored there.
  EXPECT_EQ(rex::Load32(base(), kRecord0 + 8), 0u);
  EXPECT_TRUE(Logged("AwardAchievement: award 96 is outside 0-95; refused"));
  // A record that is not loaded takes no award.
  rex::Store8(base(), kRecord0 + profile_options::kLoaded0, 0);
  // Award 5 has not been granted in this test, so the refusal can only come from the cleared
  // loaded flag and not from an earlier grant.
  Call(addr::kAwardAchievement, {5, 0});
  EXPECT_EQ(Result(), 0u);
}

// ---- extension records ----

TEST_F(OptionsTest, ExtensionRecords) {
  // An extension record is a 15-character key with a zero byte, then big-endian pairs from offset
  // 16. A 96-byte record has room for (96 - 16) / 8 = 10 pairs, so the ten-pair case ends at the
  // record's size with no zero pair to stop it.
  struct Case {
    const char* name;
    const char* key;
    uint32_t size;
    uint32_t pairs;  // nonzero pairs laid before a pair with a of 0
    uint32_t bit;
    uint32_t forwarded;
  };
  const Case cases[] = {
      {"three pairs", "CORVANE-OPTIONS", 96, 3, 1, 3},
      {"ten pairs", "CORVANE-OPTIONS", 96, 10, 1, 10},
      {"wrong key", "CORVANE-OPTIONZ", 96, 3, 0, 0},
      {"95 bytes", "CORVANE-OPTIONS", 95, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bit set by an earlier case has to be cleared, or the refused records would appear to
    // have been accepted.
    rex::Store32(base(), kRecord0 + profile_options::kExtension0, 0);
    const size_t before = settings_->count();
    std::string bytes(96, '\0');
    std::memcpy(bytes.data(), c.key, 15);
    for (uint32_t i = 0; i < c.pairs; ++i) {
      const uint32_t a = 100 + i, b = 200 + i;
      for (int k = 0; k < 4; ++k) {
        // The high byte goes first: k = 0 takes bits 24 to 31. The host's own byte order then
        // plays no part.
        bytes[16 + 8 * i + k] = char(a >> (24 - 8 * k));
        bytes[20 + 8 * i + k] = char(b >> (24 - 8 * k));
      }
    }
    const uint32_t buffer = GuardedInput(std::string_view(bytes).substr(0, c.size));
    Call(addr::kOptionsLoadedCallback0, {buffer, c.size});
    // The callback answers 1 for refused records too, so the result does not tell acceptance; the
    // extension bit and the forwarded pairs do.
    EXPECT_EQ(Result(), 1u);
    EXPECT_EQ(rex::Load32(base(), kRecord0 + profile_options::kExtension0), c.bit);
    ASSERT_EQ(settings_->count() - before, c.forwarded);
    for (uint32_t i = 0; i < c.forwarded; ++i) {
      EXPECT_EQ(settings_->calls()[before + i].r3, 200 + i);  // (b, a)
      EXPECT_EQ(settings_->calls()[before + i].r4, 100 + i);
    }
  }
}

TEST_F(OptionsTest, AnExtensionRecordsPairsEnterTheAwardTableSortedAndAResetEmptiesIt) {
  // The fixture replaces the table's add and clear with fakes. This test puts the real ones back
  // to see the table's contents, and gives them the fake heap for its storage.
  Unfake(services::addr::kAwardTableAdd);
  Unfake(services::addr::kAwardTableClear);
  UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
  std::string bytes(96, '\0');
  std::memcpy(bytes.data(), "CORVANE-OPTIONS", 15);
  // The awards are laid out of order so that sorting has to move entries: the pair (100, 203) goes
  // in first and must end last.
  const uint32_t awards[3] = {203, 201, 202};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t a = 100 + i, b = awards[i];
    for (int k = 0; k < 4; ++k) {
      bytes[16 + 8 * i + k] = char(a >> (24 - 8 * k));
      bytes[20 + 8 * i + k] = char(b >> (24 - 8 * k));
    }
  }
  Call(addr::kOptionsLoadedCallback0, {GuardedInput(bytes), 96});
  guest::GuestVector table(ctx, base(), services::addr::kAwardTable, services::award_entry::kSize);
  ASSERT_EQ(table.size(), 3u);
  // An entry holds the award first and the id second, the reverse of the pair in the extension
  // record, and the order follows the award.
  const std::pair<uint32_t, uint32_t> sorted[3] = {{201, 101}, {202, 102}, {203, 100}};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(std::make_pair(rex::Load32(base(), table.At(i)), rex::Load32(base(), table.At(i) + services::award_entry::kId)), sorted[i]);
  }
  FakeAt(services::addr::kProfileSettingValueA).Returns(2);
  FakeAt(services::addr::kProfileSettingValueB).Returns(1);
  FakeAt(services::addr::kGameRegionClass).Returns(1);
  Call(addr::kOptionsResetForActiveUser);
  EXPECT_EQ(table.size(), 0u);
}

TEST_F(OptionsTest, ResetForTheActiveUserDerivesDefaultsFromTheProfile) {
  FakeAt(services::addr::kProfileSettingValueA).Returns(2);
  FakeAt(services::addr::kProfileSettingValueB).Returns(1);
  FakeAt(services::addr::kGameRegionClass).Returns(1);
  Frame();
  rex::Store32(base(), kRecord0 + options_record::kAwardMask, 1u << 2);
  Call(addr::kOptionsResetForActiveUser);
  // Offsets 32, 36, 52 and 64 are settings words 0, 1, 5 and 8. Plain defaults would leave 2, 2, 2
  // and 0 there, so each of the four checks fails if the profile answers are not used.
  EXPECT_EQ(Int(kRecord0 + 32), 3);
  EXPECT_EQ(Int(kRecord0 + 36), 3);
  EXPECT_EQ(Int(kRecord0 + 52), 0);
  EXPECT_EQ(Int(kRecord0 + 64), 2);
  EXPECT_EQ(rex::Load32(base(), kRecord0), 0u);  // the reset cleared the mask before the re-grant
  // Award 2 was set in the mask before the reset. Had the re-grant run before the mask was
  // cleared, it would have been passed on here.
  EXPECT_EQ(awards_->count(), 0u);
  // Controls: record 0's (by the completion and again for player 0), the defaults for player 1.
  ASSERT_EQ(pad_configs_.size(), 3u);
  EXPECT_EQ(pad_configs_[1].player, 0u);
  EXPECT_EQ(pad_configs_[2].player, 1u);
}

}  // namespace
}  // namespace game::shell
