// The machine-reset routines and the sound hooks.
#include <fstream>

#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/online/addresses.h"
#include "game/screens/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/sound/addresses.h"
#include "game/resources/testing/hooks_fixture.h"

namespace game::resources {
namespace {

// Base fixture for the routines under test. Each Note line replaces a callee with a recorder: the
// call lands in calls_ as text such as "PlayTrack(16,0)", the number given being how many integer
// arguments are printed, and its result comes from answers_ under the same name. Tests then
// compare whole call lists, so the order of calls counts as much as the calls themselves.
class ResetSoundTest : public testing::HooksTest {
 protected:
  void SetUp() override {
    HooksTest::SetUp();
    Note("ModeFlagA", emu_hooks::addr::kModeFlagA, 0);
    Note("GetMode", emu_hooks::addr::kGetMode, 0);
    Note("Request", snd::kSoundRequestByNameKind1, 1);
    Note("StreamStop", snd::kSoundStreamStop, 1);
    Note("StreamPlay", snd::kSoundStreamPlay, 3);
    Note("PlayTrack", online::addr::kMusicPlayTrack, 2);
    Note("ResetSecond", snd::kSoundParamResetSecond, 1);
    Note("GetFirst", snd::kSoundParamGetFirst, 1);
    // With the last argument true the log also prints a float after the integer, as in
    // "SetFirst(3,0.625)".
    Note("SetFirst", snd::kSoundParamSetFirst, 1, true);
    Note("SetSecond", snd::kSoundParamSetSecond, 1, true);
    Note("SceneIsOne", screens::addr::kScreenManagerSceneIsOne, 0);
    Note("MachineSettings", machine::addr::kMachineSettings, 0);
    Note("SettingsCallOption", services::addr::kSettingsCallOption, 1);
  }
};

// ---- The backup record ----

class BackupTest : public ResetSoundTest {
 protected:
  // The routine finds its template, its output area and its checksum table through guest memory
  // and two callees, so all of them must be in place before the first Call.
  void SetUp() override {
    ResetSoundTest::SetUp();
    // Builds the 256-entry table of the CRC with polynomial 0x1021, high bit first. Entry 1 starts
    // as 0x0100, reaches 0x8000 after seven shifts, and the eighth gives 0x10000 ^ 0x1021. Bits
    // above 15 pile up in c but are never tested, and the cast to 16 bits drops them, leaving
    // 0x1021.
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n << 8;
      for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
      rex::Store16(base(), shell::addr::kCrc16Table + 2 * n, uint16_t(c));
    }
    template_ = Alloc(128);
    // 37 is odd, so the 128 bytes are all different modulo 256 and a byte copied from the wrong
    // offset shows up.
    for (uint32_t i = 0; i < 128; ++i) rex::Store8(base(), template_ + i, uint8_t(i * 37 + 11));
    area_ = Alloc(128);
    FakeAt(shell::addr::kBackupBlockDefaults).Returns(template_);
    FakeAt(machine::addr::kMachineBackupArea).Returns(area_);
  }
  // Returns a host copy, so that a record can still be compared after the next Call overwrites the
  // guest area.
  std::vector<uint8_t> Area() {
    std::vector<uint8_t> out(128);
    for (uint32_t i = 0; i < 128; ++i) out[i] = rex::Load8(base(), area_ + i);
    return out;
  }
  // binascii.crc_hqx(bytes 10-127, 0).
  static uint32_t CrcHqx(const std::vector<uint8_t>& record) {
    // Python computes the reference value on its own, so an error in the table built by SetUp
    // cannot hide in both sides of the comparison.
    rex::testing::OracleFiles files;
    {
      // The inner scope closes the stream, which flushes it to disk before Python opens the file.
      // 118 bytes from offset 10 run to the end of the 128-byte record; the checksum's own bytes 8
      // and 9 stay out of its input.
      std::ofstream out(files.Path("record"), std::ios::binary);
      out.write(reinterpret_cast<const char*>(record.data() + 10), 118);
    }
    // EXPECT is used because a fatal ASSERT needs a function that returns void.
    EXPECT_TRUE(rex::testing::RunCommand("/usr/bin/python3 -c \"import binascii,sys; open(sys.argv[2],'w').write("
                                         "str(binascii.crc_hqx(open(sys.argv[1],'rb').read(),0)))\" " +
                                         files.Path("record") + " " + files.Path("crc")));
    return uint32_t(std::stoul(files.ReadText("crc")));
  }
  uint32_t template_ = 0, area_ = 0;
};

// At its image address, where the game image places it, and at its window address alike.
TEST_F(BackupTest, DefaultRecordAtBothAddresses) {
  for (uint32_t at : {addr::kMachineBackupAreaBuild, addr::kMachineBackupAreaBuildWindowEntry}) {
    // Wipes the record of the previous pass, so the second address must write its own.
    for (uint32_t i = 0; i < 128; ++i) rex::Store8(base(), area_ + i, 0xEE);
    // A zero settings pointer means no overrides: the record is the template plus its checksum.
    Call(at, {0});
    const auto plain = Area();
    for (uint32_t i = 0; i < 128; ++i) {
      if (i != 8 && i != 9) { ASSERT_EQ(plain[i], rex::Load8(base(), template_ + i)) << std::hex << at << " byte " << i; }
    }
    // The checksum is stored high byte first, byte 8 before byte 9.
    EXPECT_EQ(uint32_t(plain[8] << 8 | plain[9]), CrcHqx(plain)) << std::hex << at;
  }
  EXPECT_EQ(addr::kMachineBackupAreaBuild >> 24, 0x82u);
  // Both addresses must resolve to the same function, not merely to two that behave alike.
  EXPECT_EQ(dispatcher().Lookup(addr::kMachineBackupAreaBuild), dispatcher().Lookup(addr::kMachineBackupAreaBuildWindowEntry));
}

// Builds three records in turn, each checked against the one before: no settings, five settings,
// then one setting altered. The steps depend on each other through plain and set.
TEST_F(BackupTest, RecordAndChecksumAgainstCrcHqx) {
  Call(addr::kMachineBackupAreaBuild, {0});
  const auto plain = Area();
  for (uint32_t i = 0; i < 128; ++i) {
    if (i != 8 && i != 9) { ASSERT_EQ(plain[i], rex::Load8(base(), template_ + i)) << i; }
  }
  EXPECT_EQ(uint32_t(plain[8] << 8 | plain[9]), CrcHqx(plain));

  const uint32_t settings = Alloc(8);
  rex::CopyToGuest(base(), settings, std::vector<uint8_t>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4}.data(), 5);
  Call(addr::kMachineBackupAreaBuild, {settings});
  const auto set = Area();
  // Maps record offset to expected value. The five setting bytes are scattered and not in
  // ascending order: setting byte 2 goes to offset 32, byte 3 to 25 and byte 4 to 28.
  const std::map<uint32_t, uint8_t> placed = {{11, 0xA0}, {12, 0xA1}, {32, 0xA2}, {25, 0xA3}, {28, 0xA4}};
  for (uint32_t i = 10; i < 128; ++i) {
    EXPECT_EQ(set[i], placed.count(i) ? placed.at(i) : plain[i]) << i;
  }
  EXPECT_EQ(uint32_t(set[8] << 8 | set[9]), CrcHqx(set));

  // Setting byte 2 alone changes record byte 32 and the checksum, nothing else.
  rex::Store8(base(), settings + 2, 0x5A);
  Call(addr::kMachineBackupAreaBuild, {settings});
  const auto changed = Area();
  for (uint32_t i = 0; i < 128; ++i) {
    if (i != 8 && i != 9 && i != 32) { EXPECT_EQ(changed[i], set[i]) << i; }
  }
  EXPECT_EQ(changed[32], 0x5A);
  EXPECT_EQ(uint32_t(changed[8] << 8 | changed[9]), CrcHqx(changed));
  // A 16-bit CRC of this kind always differs when just one byte of its input differs, so equality
  // here would mean a stale checksum.
  EXPECT_NE(uint32_t(changed[8] << 8 | changed[9]), uint32_t(set[8] << 8 | set[9]));
}

TEST_F(ResetSoundTest, FlagBlockResetAndStartedFlag) {
  // The 0xEE fill separates the fields the reset writes from those it leaves alone: a cleared
  // field reads 0, a kept word reads 0xEEEEEEEE.
  for (uint32_t i = 0; i < hook_flags::kSize; ++i) rex::Store8(base(), addr::kHookFlagBlock + i, 0xEE);
  SetFlag8(hook_flags::kScreenFlag, 0);
  Call(addr::kHookFlagBlockReset);
  // The bound is inclusive: each byte flag from kAuxByte through kLevelByte is cleared.
  for (uint32_t f = hook_flags::kAuxByte; f <= hook_flags::kLevelByte; ++f) EXPECT_EQ(Flag8(f), 0) << f;
  EXPECT_EQ(Flag32(hook_flags::kSavedAddress), 0u);
  EXPECT_EQ(Flag32(hook_flags::kWrapCount), 0u);
  EXPECT_EQ(Flag8(hook_flags::kSharedFlag), 0);
  EXPECT_EQ(Flag32(hook_flags::kLevelTimer), 0u);
  // The one field checked here that is reset to 1 instead of 0, which is why it was set to 0
  // before the call.
  EXPECT_EQ(Flag8(hook_flags::kScreenFlag), 1);
  for (uint32_t f : {hook_flags::kMarkerIndex, hook_flags::kEventValue, hook_flags::kGaugeLastStep, hook_flags::kMarkerGroup}) {
    EXPECT_EQ(Flag32(f), 0xEEEEEEEEu) << "kept: +" << f;
  }
  rex::Store8(base(), bridges::addr::kEmuFlag82502534, 1);
  Call(addr::kEmuStartedFlagGet);
  EXPECT_EQ(Result(), 1u);
}

// ---- Sound commands ----

class SoundCommandTest : public ResetSoundTest {
 protected:
  void SetUp() override {
    ResetSoundTest::SetUp();
    // Gives every row of the three tables a code that no test dispatches, so only the rows laid
    // below can match. Effect and music rows are a code and a name; paired rows are a code and two
    // names.
    for (uint32_t i = 0; i < sound_tables::kEffectCount; ++i) LayWords(addr::kSoundEffectTable + i * sound_tables::kEffectRecord, {0xFFFFFFFF, 0});
    for (uint32_t i = 0; i < sound_tables::kPairedCount; ++i) LayWords(addr::kSoundPairedTable + i * sound_tables::kPairedRecord, {0xFFFFFFFF, 0, 0});
    for (uint32_t i = 0; i < sound_tables::kMusicCount; ++i) LayWords(addr::kSoundMusicTable + i * sound_tables::kMusicRecord, {0xFFFFFFFF, 0});
    // Names are told apart by their addresses: 1000 + n.
    LayWords(addr::kSoundEffectTable + 3 * sound_tables::kEffectRecord, {0x100, 1001});
    LayWords(addr::kSoundEffectTable + 4 * sound_tables::kEffectRecord, {0x100, 1099});  // a later duplicate
    LayWords(addr::kSoundEffectTable + 168 * sound_tables::kEffectRecord, {0x301, 1002});
    // The first name is used when ModeFlagA is 0 and the second when it is 1.
    LayWords(addr::kSoundPairedTable + 25 * sound_tables::kPairedRecord, {0x200, 1003, 1004});
    // Rows 16 and 17 sit on either side of a change in handling: row 16 is played by its index, as
    // PlayTrack(16,0), and row 17 by its name, as StreamPlay(0,1006,0).
    LayWords(addr::kSoundMusicTable + 16 * sound_tables::kMusicRecord, {0x300, 1005});
    LayWords(addr::kSoundMusicTable + 17 * sound_tables::kMusicRecord, {0x302, 1006});
    LayWords(addr::kSoundMusicTable + 44 * sound_tables::kMusicRecord, {0x301, 1007});
  }
};

TEST_F(SoundCommandTest, DispatchTakesTheFirstMatchingStep) {
  struct Case {
    uint32_t code, flag_a;
    testing::Calls calls;
  };
  // Code 0x200 and the codes 0xBE3500 and 0xBE3400 ask ModeFlagA; the others must not. The last
  // two are mirror images: with flag 0 they reset 3 and 4, with flag 1 they reset 4 and 3. A code
  // that matches nothing makes no call at all.
  const Case cases[] = {
      {0x100, 0, {"Request(1001)"}},
      {0x301, 0, {"Request(1002)"}},  // in the effect and the music table: the named sound only
      {0x200, 0, {"ModeFlagA()", "Request(1003)"}},
      {0x200, 1, {"ModeFlagA()", "Request(1004)"}},
      {0xAE101F, 0, {"StreamStop(0)"}},
      {0x300, 0, {"PlayTrack(16,0)"}},
      {0x302, 0, {"StreamPlay(0,1006,0)"}},
      {0xBE1700, 0, {"ResetSecond(0)"}},
      {0xBE1900, 0, {"ResetSecond(2)"}},
      {0xBE3700, 0, {"ResetSecond(1)"}},
      {0xBE3500, 0, {"ModeFlagA()", "ResetSecond(3)"}},
      {0xBE3500, 1, {"ModeFlagA()", "ResetSecond(4)"}},
      {0xBE3400, 0, {"ModeFlagA()", "ResetSecond(4)"}},
      {0xBE3400, 1, {"ModeFlagA()", "ResetSecond(3)"}},
      {0x12345, 0, {}},
  };
  for (const auto& c : cases) {
    calls_.clear();
    answers_["ModeFlagA"] = c.flag_a;
    Call(addr::kSoundCommandDispatch, {c.code});
    EXPECT_EQ(calls_, c.calls) << std::hex << c.code;
  }
}

TEST_F(SoundCommandTest, HookSetsR16FromR5AlwaysAndMusicTrackZeroIsReached) {
  // Index 0 is a valid match, so a lookup that treats 0 as "not found" would fail here.
  LayWords(addr::kSoundMusicTable, {0x400, 1008});
  // The code is taken from R16 before R16 is overwritten, hence PlayTrack comes first in the log.
  // R5 = 0xFFFFFFFF wraps, leaving R16 at 0.
  for (uint32_t r5 : {7u, 0xFFFFFFFFu}) {
    calls_.clear();
    SetReg(16, 0x400);
    SetReg(5, r5);
    EXPECT_EQ(Hook(addr::kHookSoundCommand), 4);
    EXPECT_EQ(Reg(16), r5 + 1);
    EXPECT_EQ(calls_, (testing::Calls{"PlayTrack(0,0)", "EmuSetRegister(16)"}));
  }
  // No row has code 0x999, yet R16 still becomes R5 + 1.
  SetReg(16, 0x999);
  SetReg(5, 1);
  Hook(addr::kHookSoundCommand);
  EXPECT_EQ(Reg(16), 2u);
}

// v = 1.0 - float(R13 unsigned) x K, each step in single precision (numpy float32 as reference).
TEST_F(SoundCommandTest, ParamUpdatesAgainstNumpyFloat32) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3-numpy is needed";
  const float k = 1.0f / 3000.0f, one = 1.0f;
  SetHookFloat(hook_floats::kSoundUpdateK, k);
  SetHookFloat(hook_floats::kOne, one);
  float_answers_["GetFirst"] = 0.625f;
  // R13 has its top bit set: read as signed it would be -255 and give about 1.085 instead of about
  // -1431655. It also needs more than the 24 bits of a float, so the conversion itself rounds, to
  // 0xFFFFFF00.
  const uint32_t r13 = 0xFFFFFF01, r15 = 1234567;
  const auto want = NumpyFloatBits({F(one) + "-np.float32(" + std::to_string(r13) + ")*" + F(k),
                                    F(one) + "-np.float32(" + std::to_string(r15) + ")*" + F(k)});
  // Must be fatal, since both elements are indexed next.
  ASSERT_EQ(want.size(), 2u);
  const std::string va = testing::HooksTest::FloatText(std::bit_cast<float>(want[0]));
  const std::string vb = testing::HooksTest::FloatText(std::bit_cast<float>(want[1]));
  SetReg(13, r13);
  SetReg(15, r15);
  struct Case {
    uint32_t handler, word, r16, flag_a;
    testing::Calls calls;
  };
  // Handler A works from R13 and picks index 3 with flag 0 or 4 with flag 1; B works from R15 and
  // picks the opposite index. Words 0x100000 and 0x400000 copy the first parameter from index 0
  // and set the second; 0x200000 only resets the second. R16 holding 0xBE3500 for A, or 0xBE3400
  // for B, forces the reset whatever the word says.
  const Case cases[] = {
      {addr::kHookSoundParamUpdateAEntry, 0x100000, 0, 0,
       {"ModeFlagA()", "GetFirst(0)", "SetFirst(3,0.625)", "SetSecond(3," + va + ")"}},
      {addr::kHookSoundParamUpdateAEntry, 0x400000, 0, 1,
       {"ModeFlagA()", "GetFirst(0)", "SetFirst(4,0.625)", "SetSecond(4," + va + ")"}},
      {addr::kHookSoundParamUpdateAEntry, 0x200000, 0, 0, {"ModeFlagA()", "ResetSecond(3)"}},
      {addr::kHookSoundParamUpdateAEntry, 0x100000, 0xBE3500, 0, {"ModeFlagA()", "ResetSecond(3)"}},
      {addr::kHookSoundParamUpdateBEntry, 0x100000, 0, 0,
       {"ModeFlagA()", "GetFirst(0)", "SetFirst(4,0.625)", "SetSecond(4," + vb + ")"}},
      {addr::kHookSoundParamUpdateBEntry, 0x400000, 0xBE3400, 1, {"ModeFlagA()", "ResetSecond(3)"}},
  };
  for (const auto& c : cases) {
    calls_.clear();
    PutEmulated(0x501090, c.word, 4);
    SetReg(16, c.r16);
    answers_["ModeFlagA"] = c.flag_a;
    EXPECT_EQ(Hook(c.handler), 4);
    EXPECT_EQ(calls_, c.calls);
  }
}

TEST_F(ResetSoundTest, SceneMusicPlaysTrackSevenOnlyInSceneOneStartedAndWithTheOption) {
  const uint32_t holder = 0x40001000;
  answers_["MachineSettings"] = holder;
  struct Case {
    uint32_t scene, started, option;
    testing::Calls calls;
  };
  // The conditions are tested in order and the first failure ends the hook, so the settings are
  // fetched only when scene and started flag both hold. The option is read 12 bytes into the
  // holder: 0x40001000 + 12 is 1073745932. Option 0x201 plays and 2 does not, so neither "nonzero"
  // nor "whole word equals 1" is the test.
  const Case cases[] = {
      {0, 1, 1, {"SceneIsOne()"}},
      {1, 0, 1, {"SceneIsOne()"}},
      {1, 1, 0x201, {"SceneIsOne()", "MachineSettings()", "SettingsCallOption(1073745932)", "PlayTrack(7,0)"}},
      {1, 1, 2, {"SceneIsOne()", "MachineSettings()", "SettingsCallOption(1073745932)"}},
  };
  for (const auto& c : cases) {
    calls_.clear();
    answers_["SceneIsOne"] = c.scene;
    answers_["SettingsCallOption"] = c.option;
    rex::Store8(base(), bridges::addr::kEmuFlag82502534, uint8_t(c.started));
    EXPECT_EQ(Hook(addr::kHookSceneMusic), 36);
    EXPECT_EQ(calls_, c.calls);
  }
}

TEST_F(ResetSoundTest, RecordCopy) {
  SetReg(13, 0x1000);
  SetReg(14, 0x2000);
  // This word at R14 - 12 is the guard: while it is 0 in mode 5, the hook returns 288 and copies
  // nothing.
  PutEmulated(0x2000 - 12, 0, 4);
  PutEmulated(0x2000 + 28, 0x33, 4);
  for (uint32_t k = 0; k < 3; ++k) PutEmulated(0x1000 + 28 + 4 * k, 0xA0 + k, 4);
  answers_["GetMode"] = 5;
  calls_.clear();
  EXPECT_EQ(Hook(addr::kHookRecordCopyEntry), 288);
  EXPECT_EQ(calls_, (testing::Calls{"GetMode()", "BusRead32(1FF4)"}));
  PutEmulated(0x2000 - 12, 1, 4);
  calls_.clear();
  EXPECT_EQ(Hook(addr::kHookRecordCopyEntry), 4);
  EXPECT_EQ(Reg(3), 0x33u);
  // R3 is loaded from R14 + 28, then three words move from R13 + 28 to R13 + 0x2C4. Each word is
  // written before the next is read.
  EXPECT_EQ(calls_, (testing::Calls{"GetMode()", "BusRead32(1FF4)", "BusRead32(201C)", "BusRead32(101C)",
                                    "BusWrite32(12C4,A0)", "BusRead32(1020)", "BusWrite32(12C8,A1)", "BusRead32(1024)",
                                    "BusWrite32(12CC,A2)"}));
  // In mode 2 a zero guard no longer stops the copy: the result is 4, not 288.
  answers_["GetMode"] = 2;
  PutEmulated(0x2000 - 12, 0, 4);
  EXPECT_EQ(Hook(addr::kHookRecordCopyEntry), 4);
}

}  // namespace
}  // namespace game::resources
