/*
 * Gives the display tests a common base in which a handler's calls to its neighbours become
 * readable strings in one ordered list. Set-up installs the fakes and fills the game data with
 * made-up slot numbers and digit keys; the static helpers spell the same strings for the expected
 * side. The two halves must stay in step: a change in the text logged by a fake needs the same
 * change in its helper. Derived fixtures call this set-up first and may then replace single fakes
 * or lay further values.
 */
#pragma once
// The heads-up handlers' fixture: the hooks' fixture with the sprite-slot operations and the
// neighbours these handlers ask noted by name, texts noted by their characters and places by their
// floats, and role values laid for the game data (digit d of a set is its base + d; slot lists count
// up from fixed starts).
#include <string>

#include "game/assets/addresses.h"
#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/resources/hud_records.h"
#include "game/resources/testing/hooks_fixture.h"
#include "game/screens/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"

namespace game::resources::testing {

// Digit-set bases of the tests.
constexpr uint32_t kKeysA = 0x1000, kKeysB = 0x2000, kKeysC = 0x3000, kRecordKeys = 0x4000, kCounterKeys = 0x5000;
// The bases lie 0x1000 apart and a digit adds at most 9, so a key in the log tells both the set
// and the digit: 0x8007 can only be digit 7 of kImagesA.
constexpr uint32_t kPositionKeys = 0x6000, kResultKeys = 0x7000, kImagesA = 0x8000, kImagesB = 0x9000, kImagesC = 0xA000;

// A handler run through this class sees the laid slot lists and digit sets, and leaves its trace
// in calls_ in the order the calls were made.
class HudTest : public HooksTest {
 protected:
  // The number given to Note is how many arguments go into the log text, so Show logs four and
  // GetMode none. The base set-up has to come first, as the laying and faking below build on it.
  void SetUp() override {
    HooksTest::SetUp();
    Note("Show", addr::kSpriteSlotShow, 4);
    Note("Reset", addr::kSpriteSlotReset, 1);
    Note("Pair", addr::kSpriteSlotSetPair, 3);
    Note("Image", addr::kSpriteSlotSetImage, 3);
    Note("FlagByte", addr::kSpriteSlotSetFlagByte, 2);
    Note("SendWord", addr::kSpriteSlotSendWord, 2);
    Note("SetFloat", addr::kSpriteSlotSetFloat, 1, true);
    Note("IsFinished", addr::kSpriteSlotIsFinished, 1);
    Note("PairFirst", addr::kSpriteSlotGetPairFirst, 1);
    Note("GetId", addr::kSpriteSlotGetId, 1);
    Note("QueryState", addr::kSpriteSlotQueryState, 1);
    // The characters are read from guest memory while the call is running and are logged in place
    // of the address, so expectations do not depend on where the handler formatted its text.
    FakeAt(addr::kSpriteSlotSetText).Does([this](PPCContext& c, uint8_t* b) {
      calls_.push_back("Text(" + std::to_string(uint32_t(c.r3)) + ",'" + rex::LoadString(b, uint32_t(c.r4)) + "'," +
                       std::to_string(uint32_t(c.r5)) + "," + std::to_string(uint32_t(c.r6)) + ")");
    });
    // r4 points at two consecutive floats, x and then y. They are logged by value for the same
    // reason as the texts.
    FakeAt(addr::kSpriteSlotSetPos).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t p = uint32_t(c.r4);
      calls_.push_back("Pos(" + std::to_string(uint32_t(c.r3)) + "," + FloatText(rex::LoadF32(b, p)) + "," +
                       FloatText(rex::LoadF32(b, p + 4)) + ")");
    });
    Note("GetMode", eh::kGetMode, 0);
    Note("ModeIsTwo", eh::kModeIsTwo, 0);
    Note("ModeFlagC", eh::kModeFlagC, 0);
    Note("DispatchQuery", eh::kModeDispatchQuery, 1);
    Note("BlockFlag", eh::kSpriteBlockFlag, 0);
    Note("BlockByte1", eh::kSpriteBlockByte1, 0);
    Note("ShowOnce", eh::kSpriteShowOnce, 1);
    Note("Captured", eh::kHookCapturedValue, 0);
    Note("CapturedB", eh::kHookCapturedValueB, 0);
    Note("ParamByte2", eh::kModeFourParamByte2, 0);
    Note("ExtraNonZero", eh::kParamExtraNonZero, 0);
    Note("ExtraZero", eh::kParamExtraZero, 0);
    Note("StoreValue", eh::kSpriteBlockSetWord8, 1);
    Note("Forward", eh::kModeForwardToScreen, 1);
    Note("SceneIsOne", screens::addr::kScreenManagerSceneIsOne, 0);
    Note("SettingIsTwo", game::hud::addr::kOptionsSettingIsTwo, 0);
    Note("TaskValue", game::hud::addr::kGlobalTaskSetValue, 1);
    Note("ReadHalf", bridges::addr::kBridgeReadHalf5FE5A8, 0);
    Note("ReadByte", bridges::addr::kBridgeReadByte540027, 0);
    Note("ReadMode", bridges::addr::kEmuReadMode501460, 0);
    Note("FirstOnly", bridges::addr::kStateFlagsFirstOnly, 0);
    Note("TableByte", bridges::addr::kPairLogCurrentFlag, 0);
    Note("InputState", input::addr::kInputStateGet, 1);
    Note("Pressed", input::addr::kInputActionPressed, 2);
    Note("SpritesUpdate", text_draw::addr::kModeSpritesUpdate, 0);
    Note("StreamActive", sound::addr::kSoundStreamIsActive, 1);
    Note("StreamStop", sound::addr::kSoundStreamStop, 1);
    Note("StartedFlag", addr::kEmuStartedFlagGet, 0);
    Note("MatrixClear", assets::addr::kMatrixRecordClear, 0);
    Note("MapPoint", graphics::addr::kCoordSpaceMapPoint, 0);
    Note("Primary", graphics::addr::kCoordSpacePrimary, 0);
    // The two writers differ only in width, which the loop works out as 2 << 0 = 2 and 2 << 1 = 4
    // bytes.
    const uint32_t work_ram_writers[2] = {machine::addr::kWorkRamWrite16, machine::addr::kWorkRamWrite32};
    for (uint32_t k = 0; k < 2; ++k) {
      const uint32_t width = 2u << k;
      // width is captured by value because the fake is called long after this loop has ended.
      FakeAt(work_ram_writers[k]).Does([this, width](PPCContext& c, uint8_t* b) {
        // r3 is the emulated address, but r4 is a guest address holding the value, so the value
        // has to be loaded at the matching width.
        const uint32_t v = width == 2 ? rex::Load16(b, uint32_t(c.r4)) : rex::Load32(b, uint32_t(c.r4));
        // The write is really carried out as well as logged, so a later read in the same handler
        // sees the new value.
        PutEmulated(uint32_t(c.r3), v, width);
        calls_.push_back("WorkRamWrite" + std::to_string(8 * width) + "(" + Hex(uint32_t(c.r3)) + "," + Hex(v) + ")");
      });
    }
    const std::pair<uint32_t, uint32_t> sets[] = {
        {hud_data::kDigitKeysA, kKeysA},         {hud_data::kDigitKeysB, kKeysB},           {hud_data::kDigitKeysC, kKeysC},
        {hud_data::kRecordDigits, kRecordKeys},  {hud_data::kCounterDigits, kCounterKeys},  {hud_data::kPositionDigits, kPositionKeys},
        {hud_data::kResultDigits, kResultKeys},  {hud_data::kDigitImagesA, kImagesA},       {hud_data::kDigitImagesB, kImagesB},
        {hud_data::kDigitImagesC, kImagesC}};
    // Each set gets ten consecutive words, one for each digit 0 to 9.
    for (const auto& [offset, first] : sets) LayRun(offset, first, 10);
    // The lists run from their first slot upward: 8 to 57 here, then 117 to 146, 220 to 249, 40 to
    // 42 and 249 to 251. Slot 249 is thus both the end of list A and the first group anchor.
    LayRun(hud_data::kRecordTableSlots, 8, 50);
    LayRun(hud_data::kTimeListSlots, 117, 30);
    LayRun(hud_data::kHudSlotListA, 220, 30);
    LayRun(hud_data::kIconSlots, 40, 3);
    LayRun(hud_data::kGroupAnchorSlots, 249, 3);
    // The marker list has an address of its own outside the kHudData block, so LayRun, which adds
    // that base, cannot be used.
    for (uint32_t i = 0; i < kMarkerSlotCount; ++i) LayWords(addr::kMarkerSlots + 4 * i, {10 + i});
  }

  // Lays count words at an offset into the display data, counting up from first: (offset, 40, 3)
  // gives 40, 41, 42.
  void LayRun(uint32_t offset, uint32_t first, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) LayWords(addr::kHudData + offset + 4 * i, {first + i});
  }
  void LayData(uint32_t offset, std::initializer_list<uint32_t> words) { LayWords(addr::kHudData + offset, words); }
  void LayDataFloat(uint32_t offset, float v) { rex::StoreF32(base(), addr::kHudData + offset, v); }

  // Call texts of the slot operations.
  static std::string S(uint32_t slot, uint32_t flags = 0x20000, uint32_t layer = 7, uint32_t p = 0) {
    return "Show(" + std::to_string(slot) + "," + std::to_string(flags) + "," + std::to_string(layer) + "," +
           std::to_string(p) + ")";
  }
  static std::string R(uint32_t slot) { return "Reset(" + std::to_string(slot) + ")"; }
  // Signed, since a place can be negative, as in Pair(70,-1,21).
  static std::string P(uint32_t slot, int32_t a, int32_t b) {
    return "Pair(" + std::to_string(slot) + "," + std::to_string(a) + "," + std::to_string(b) + ")";
  }
  // The key is printed as a signed number, so 0xFFFFFFFF appears as -1.
  static std::string I(uint32_t slot, uint32_t key, uint32_t flags = 0x400000) {
    return "Image(" + std::to_string(slot) + "," + std::to_string(int32_t(key)) + "," + std::to_string(flags) + ")";
  }
  static std::string T(uint32_t slot, const std::string& text, uint32_t flags, uint32_t font) {
    return "Text(" + std::to_string(slot) + ",'" + text + "'," + std::to_string(flags) + "," + std::to_string(font) + ")";
  }
  static std::string F(uint32_t slot, uint32_t byte) {
    return "FlagByte(" + std::to_string(slot) + "," + std::to_string(byte) + ")";
  }
  // The resets keep the order of the list, which matters because calls are compared in sequence.
  static Calls Resets(std::initializer_list<uint32_t> slots) {
    Calls out;
    for (uint32_t s : slots) out.push_back(R(s));
    return out;
  }
  // Strings the parts together in the order given, so that long call lists can be put together
  // from shared pieces.
  static Calls Join(std::initializer_list<Calls> parts) {
    Calls out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
};

}  // namespace game::resources::testing
