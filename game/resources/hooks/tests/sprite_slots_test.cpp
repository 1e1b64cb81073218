// The sprite slots over recording identifier-object fakes: creation with the options' substitutions,
// resets, the pair rules, the empty-slot answers, refused slot numbers and both draw paths.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <limits>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/resources/testing/hooks_fixture.h"
#include "rex/testing/oracle.h"

namespace game::resources {
namespace {

// Tests run the slot functions by guest address against fakes standing in for the
// identifier-object calls. A test lays a slot's defaults, drives the slot through Show and the
// setters, then compares two things: the ordered text record in calls_ and the slot's words read
// back from guest memory. The drawing tests further down inherit this set-up.
class SpriteSlotsTest : public testing::HooksTest {
 protected:
  void SetUp() override {
    HooksTest::SetUp();
    // The last number is how many argument registers go into the record, so QueueDestroy reads
    // "QueueDestroy(101)" and SetPair reads "SetPair(101,8,9)". A fake registered this way returns
    // whatever answers_ holds under its name.
    Note("OptionsSettingIsZero", hud::addr::kOptionsSettingIsZero, 0);
    Note("QueueDestroy", as::kIdObjectQueueDestroy, 1);
    Note("DescInit", as::kIdObjectDescInit, 0);
    // The descriptor is read at the moment of the call, because its contents are what the creation
    // tests compare. Words print as signed decimals, which makes an unset marker show as -1.
    FakeAt(as::kIdObjectCreate).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t desc = uint32_t(c.r3);
      std::string text = "Create(";
      for (uint32_t f : {assets::id_desc::kKey, assets::id_desc::kElementKey, assets::id_desc::kStartMarker, assets::id_desc::kEndMarker, assets::id_desc::kFlags, assets::id_desc::kQueue, assets::id_desc::kQueueSlot,
                         assets::id_desc::kSpace}) {
        // The comma is left out for offset 0, so the key, which sits at the start of the
        // descriptor, has to come first in the list above.
        text += (f ? "," : "") + std::to_string(int32_t(rex::Load32(b, desc + f)));
      }
      calls_.push_back(text + ")");
      // The counter rises before it is used, so a test's first object has id 101 and later ids
      // follow creation order. Zero is never handed out early on, which matters because an id of 0
      // marks an empty slot.
      c.r3 = ++next_id_;
    });
    Note("SetPair", as::kIdObjectVcall18, 3);
    Note("Notify", as::kIdObjectVcall34, 1);
    Note("SendWord", as::kIdObjectVcall15, 2);
    Note("SetFlagByte", as::kIdObjectVcall17, 2);
    Note("IsFinished", as::kIdObjectVcall13, 1);
    // The position arrives as a pointer to two floats. Recording the values instead of the address
    // lets a test compare against plain numbers.
    FakeAt(as::kIdObjectVcall27).Does([this](PPCContext& c, uint8_t* b) {
      calls_.push_back("SetPosition(" + std::to_string(uint32_t(c.r3)) + "," + FloatText(rex::LoadF32(b, uint32_t(c.r4))) +
                       "," + FloatText(rex::LoadF32(b, uint32_t(c.r4) + 4)) + ")");
    });
    FakeAt(as::kIdObjectVcall32).Does([this](PPCContext& c, uint8_t* b) {
      calls_.push_back("SetFloat(" + std::to_string(uint32_t(c.r3)) + "," + FloatText(rex::LoadF32(b, uint32_t(c.r4))) + ")");
    });
    // Puts the slot table into its start state, with the pair at -1 and no objects. The record is
    // emptied afterwards so that expectations begin with the test's own calls.
    Call(addr::kSpriteSlotInitAll);
    calls_.clear();
  }

  // Plain address arithmetic without a range check, so a test must pass a real slot number to read
  // a slot.
  uint32_t Slot(uint32_t n) { return addr::kSpriteSlots + n * sprite_slot::kSize; }
  uint32_t Field(uint32_t n, uint32_t f) { return rex::Load32(base(), Slot(n) + f); }
  float FieldF(uint32_t n, uint32_t f) { return rex::LoadF32(base(), Slot(n) + f); }
  // A defaults entry is three words: zero, the key that ends up first in the creation descriptor,
  // and the value that ends up second.
  void LayDefaults(uint32_t slot, uint32_t key, uint32_t value) {
    LayWords(addr::kSpriteSlotDefaults + slot * sprite_slot::kDefaultsSize, {0, key, value});
  }
  // The layer and the parameter land in the descriptor as queue slot and queue. Show(s, 0x10000,
  // 5, 9) therefore records "...,65536,9,5,13", with the parameter ahead of the layer.
  void Show(uint32_t slot, uint32_t flags = 0x20000, uint32_t layer = 7, uint32_t parameter = 0) {
    Call(addr::kSpriteSlotShow, {slot, flags, layer, parameter});
  }

  uint32_t next_id_ = 100;
};

TEST_F(SpriteSlotsTest, ShowCreatesFromTheDefaultsWithTheOptionsSubstitutions) {
  // Slots 3 and 10 share key 0xB0029 on purpose: under the option, slot 10 gets key 0x10003E
  // (1048638), while slot 3 keeps its key and has its value changed from 77 to 1046. Slot 12 holds
  // an unlisted key and must come through unchanged.
  LayDefaults(3, 0xB0029, 77);
  LayDefaults(10, 0xB0029, 78);
  LayDefaults(11, 0xB002A, 79);
  LayDefaults(12, 0x123456, 80);
  for (uint32_t s : {3u, 10u, 11u, 12u}) Show(s, 0x10000, 5, 9);
  answers_["OptionsSettingIsZero"] = 1;
  // Without this reset the second round would create nothing, since Show leaves an occupied slot
  // as it is.
  Call(addr::kSpriteSlotResetAll);
  for (uint32_t s : {3u, 10u, 11u, 12u}) Show(s, 0x10000, 5, 9);
  // The record also holds the option queries and the queued destroys, so the creations are picked
  // out before comparing.
  const auto creates = [&] {
    testing::Calls out;
    for (const auto& c : calls_) {
      if (c.rfind("Create", 0) == 0) out.push_back(c);
    }
    return out;
  }();
  EXPECT_EQ(creates, (testing::Calls{
                         "Create(720937,77,-1,-1,65536,9,5,13)", "Create(720937,78,-1,-1,65536,9,5,13)",
                         "Create(720938,79,-1,-1,65536,9,5,13)", "Create(1193046,80,-1,-1,65536,9,5,13)",
                         // slot 3 takes value 1046 and keeps its key; the others change listed keys only
                         "Create(720937,1046,-1,-1,65536,9,5,13)", "Create(1048638,78,-1,-1,65536,9,5,13)",
                         "Create(1048639,79,-1,-1,65536,9,5,13)", "Create(1193046,80,-1,-1,65536,9,5,13)"}));
}

// Show has two ways to end without a creation. An occupied slot keeps its old flags and layer,
// whereas a slot whose default key is -1 still takes the new flags and layer but stays at id 0.
TEST_F(SpriteSlotsTest, OccupiedSlotsKeepEverythingAndKeyMinusOneCreatesNothing) {
  LayDefaults(20, 0x160001, 1);
  Show(20, 0x10000, 3, 0);
  const uint32_t id = Field(20, sprite_slot::kObjectId);
  EXPECT_NE(id, 0u);
  calls_.clear();
  Show(20, 0x20000, 9, 4);
  // The option is queried even when the slot turns out to be occupied, so this one entry is
  // expected and a Create would be an error.
  EXPECT_TRUE(calls_ == testing::Calls{"OptionsSettingIsZero()"});
  EXPECT_EQ(Field(20, sprite_slot::kObjectFlags), 0x10000u);
  EXPECT_EQ(int32_t(Field(20, sprite_slot::kLayer)), 3);

  LayDefaults(21, 0xFFFFFFFF, 1);
  Show(21, 0x40000, 2, 0);
  EXPECT_EQ(Field(21, sprite_slot::kObjectId), 0u);
  EXPECT_EQ(Field(21, sprite_slot::kObjectFlags), 0x40000u);
  EXPECT_EQ(int32_t(Field(21, sprite_slot::kLayer)), 2);
}

// Reset is partial: it clears the id, image key, pair and text, but flags, draw flags, layer and
// font survive into the next use. The object itself is handed to the destroy queue.
TEST_F(SpriteSlotsTest, ResetKeepsTheDrawingFieldsAndQueuesTheObject) {
  LayDefaults(5, 0x160001, 1);
  Show(5, 0x10000, 4, 0);
  Call(addr::kSpriteSlotSetImage, {5, 0x160099, 0x400000});
  LayString(Alloc(16), "x");
  const uint32_t text = Alloc(16);
  LayString(text, "HELLO");
  // After the slot and the text come the draw flags and the font, which the last checks read back
  // as 0x400000 and 4.
  Call(addr::kSpriteSlotSetText, {5, text, 0x400000, 4});
  Call(addr::kSpriteSlotSetPair, {5, 11, 12});
  // The id has to be saved here, because the reset writes 0 over it and the expected QueueDestroy
  // entry needs it.
  const uint32_t id = Field(5, sprite_slot::kObjectId);
  calls_.clear();
  Call(addr::kSpriteSlotReset, {5});
  EXPECT_EQ(calls_, (testing::Calls{"QueueDestroy(" + std::to_string(id) + ")"}));
  EXPECT_EQ(Field(5, sprite_slot::kObjectId), 0u);
  EXPECT_EQ(int32_t(Field(5, sprite_slot::kImageKey)), -1);
  EXPECT_EQ(int32_t(Field(5, sprite_slot::kPairFirst)), -1);
  EXPECT_EQ(int32_t(Field(5, sprite_slot::kPairSecond)), -1);
  EXPECT_EQ(rex::Load8(base(), Slot(5) + sprite_slot::kText), 0);
  EXPECT_EQ(Field(5, sprite_slot::kObjectFlags), 0x10000u);
  EXPECT_EQ(Field(5, sprite_slot::kDrawFlags), 0x400000u);
  EXPECT_EQ(int32_t(Field(5, sprite_slot::kLayer)), 4);
  EXPECT_EQ(int32_t(Field(5, sprite_slot::kFont)), 4);
}

// The twenty letters are cut to fifteen, since the sixteenth byte is the terminator. The format
// string lives in guest memory, so the test has to lay "%s" before setting a text.
TEST_F(SpriteSlotsTest, TextIsFormattedIntoSixteenBytes) {
  LayString(addr::kSpriteSlotTextFormat, "%s");
  const uint32_t text = Alloc(32);
  LayString(text, "ABCDEFGHIJKLMNOPQRST");
  Call(addr::kSpriteSlotSetText, {9, text, 1, 3});
  EXPECT_EQ(rex::LoadString(base(), Slot(9) + sprite_slot::kText), "ABCDEFGHIJKLMNO");
}

// Whether the slot has an object decides where each setter's data goes. Position is stored in an
// empty slot but sent straight to the object of an occupied one. The pair works the other way
// round: an empty slot ignores it, an occupied slot stores and forwards it.
TEST_F(SpriteSlotsTest, PairPositionAndFloatRulesWithAndWithoutObject) {
  const uint32_t pair = Alloc(8);
  rex::StoreF32(base(), pair, 12.5f);
  rex::StoreF32(base(), pair + 4, -3.0f);
  // Empty slot: the position is stored, the pair is not, the float calls nothing.
  Call(addr::kSpriteSlotSetPos, {30, pair});
  Call(addr::kSpriteSlotSetPair, {30, 8, 9});
  // The float travels in register f1, which the argument list of Call does not fill, so it is set
  // by hand before the call.
  ctx.f1 = 2.0;
  Call(addr::kSpriteSlotSetFloat, {30});
  EXPECT_EQ(FieldF(30, sprite_slot::kPosX), 12.5f);
  EXPECT_EQ(FieldF(30, sprite_slot::kPosY), -3.0f);
  EXPECT_EQ(int32_t(Field(30, sprite_slot::kPairFirst)), -1);
  EXPECT_TRUE(calls_.empty());
  // A later creation carries the stored pair: none here, so -1.
  LayDefaults(30, 0x160002, 5);
  Show(30);
  const uint32_t id = Field(30, sprite_slot::kObjectId);
  const std::string ids = std::to_string(id);
  calls_.clear();
  // Changing x from 12.5 to 1 separates the two places: the object must be sent 1 while the slot
  // still holds 12.5 from before the creation.
  rex::StoreF32(base(), pair, 1.0f);
  Call(addr::kSpriteSlotSetPos, {30, pair});
  Call(addr::kSpriteSlotSetPair, {30, 8, 9});
  // Repeating the same pair must add nothing. The expected record below has a single SetPair and a
  // single Notify for these two calls.
  Call(addr::kSpriteSlotSetPair, {30, 8, 9});
  ctx.f1 = 0.25;
  Call(addr::kSpriteSlotSetFloat, {30});
  Call(addr::kSpriteSlotSendWord, {30, 77});
  // Just the low byte of the argument is forwarded: 0x1FF arrives as 0xFF, which is 255.
  Call(addr::kSpriteSlotSetFlagByte, {30, 0x1FF});
  EXPECT_EQ(calls_, (testing::Calls{"SetPosition(" + ids + ",1,-3)", "SetPair(" + ids + ",8,9)", "Notify(" + ids + ")",
                                    "SetFloat(" + ids + ",0.25)", "SendWord(" + ids + ",77)",
                                    "SetFlagByte(" + ids + ",255)"}));
  EXPECT_EQ(FieldF(30, sprite_slot::kPosX), 12.5f) << "an occupied slot stores no position";
  Call(addr::kSpriteSlotGetPairFirst, {30});
  EXPECT_EQ(int32_t(Result()), 8);
  // The reset puts the pair back to -1, so the new object is created with -1,-1 and not with the
  // 8,9 set earlier. Key 0x160002 prints as 1441794.
  Call(addr::kSpriteSlotReset, {30});
  Show(30);
  EXPECT_EQ(calls_.back().rfind("Create(1441794,5,-1,-1", 0), 0u) << calls_.back();
}

// An empty slot answers as a finished one: finished is 1, the first pair value -1, the float 0 and
// the id 0. A refused slot number must also answer 1 for finished, so callers waiting on it do not
// wait forever.
TEST_F(SpriteSlotsTest, EmptySlotAnswersAndRefusedSlotNumbers) {
  Call(addr::kSpriteSlotIsFinished, {40});
  EXPECT_EQ(Result(), 1u);
  Call(addr::kSpriteSlotGetPairFirst, {40});
  EXPECT_EQ(int32_t(Result()), -1);
  Call(addr::kSpriteSlotGetFloat, {40});
  EXPECT_EQ(ctx.f1, 0.0);
  Call(addr::kSpriteSlotGetId, {40});
  EXPECT_EQ(Result(), 0u);

  // Slot numbers past the table touch nothing beyond it and are noted once.
  const uint32_t after = addr::kSpriteSlots + sprite_slot::kCount * sprite_slot::kSize;
  // Sentinel words sit directly behind the last slot. The table has 252 slots, so slot number 252
  // is the first one refused, and a write through it would land here.
  LayWords(after, {0xAAAAAAAA, 0xBBBBBBBB});
  LayDefaults(0, 0x160001, 1);
  for (uint32_t slot : {252u, 253u, 0xFFFFFFFFu}) {
    Show(slot);
    Call(addr::kSpriteSlotReset, {slot});
    Call(addr::kSpriteSlotSetImage, {slot, 1, 2});
    Call(addr::kSpriteSlotIsFinished, {slot});
    EXPECT_EQ(Result(), 1u);
  }
  EXPECT_EQ(rex::Load32(base(), after), 0xAAAAAAAAu);
  EXPECT_EQ(rex::Load32(base(), after + 4), 0xBBBBBBBBu);
  size_t notes = 0;
  // The loop makes twelve refused calls, four for each of three numbers, and at most one log line
  // may come of them.
  for (const auto& t : LogTexts()) notes += t.find("sprite slots: slot") != std::string::npos;
  EXPECT_LE(notes, 1u);
}

// With an object present the queries are passed on to it, and the slot adds only small
// conversions: the finished answer is cut to a byte and the float is loaded through a returned
// pointer.
TEST_F(SpriteSlotsTest, QueriesOfAnOccupiedSlotGoToItsObject) {
  LayDefaults(50, 0x160050, 1);
  Show(50);
  const uint32_t id = Field(50, sprite_slot::kObjectId), value = Alloc(4), state = Alloc(96);
  rex::StoreF32(base(), value, 0.375f);
  // The low byte of 0x100 is 0, so the slot must report "not finished" although the whole word is
  // nonzero.
  answers_["IsFinished"] = 0x100;  // only the low byte counts
  // The object call returns a guest address, not a number. 0.375 has an exact binary form, so it
  // can be compared for equality after the load.
  FakeAt(as::kIdObjectVcall24).Returns(value);
  auto& query = FakeAt(as::kIdObjectVcall35).Returns(1);
  Call(addr::kSpriteSlotIsFinished, {50});
  EXPECT_EQ(Result(), 0u);
  Call(addr::kSpriteSlotGetFloat, {50});
  EXPECT_EQ(float(ctx.f1), 0.375f);
  Call(addr::kSpriteSlotQueryState, {50, state});
  EXPECT_EQ(Result(), 1u);
  // An empty slot still asks, with id 0 (the wrapper answers 0 for it).
  query.Returns(0);
  Call(addr::kSpriteSlotQueryState, {51, state});
  EXPECT_EQ(Result(), 0u);
  // Stops the test if a call is absent, since the lines below index both recorded calls.
  ASSERT_EQ(query.count(), 2u);
  EXPECT_EQ(query.calls()[0].r3, id);
  EXPECT_EQ(query.calls()[0].r4, state);
  EXPECT_EQ(query.calls()[1].r3, 0u);
  Call(addr::kSpriteSlotGetId, {50});
  EXPECT_EQ(Result(), id);
}

TEST_F(SpriteSlotsTest, GroupsAndDestroyAll) {
  // The numbers sit on the group edges. They get ids 101 to 106 in this order, so the lower group
  // (65 to 91) shows as 102 and 103, and the upper group (92 to 209) as 104 and 105. Slots 64 and
  // 210 receive neither word.
  for (uint32_t s : {64u, 65u, 91u, 92u, 209u, 210u}) {
    LayDefaults(s, 0x160000 + s, 1);
    Show(s);
  }
  calls_.clear();
  Call(addr::kSpriteSlotsSendWordLower, {3});
  Call(addr::kSpriteSlotsSendWordUpper, {4});
  EXPECT_EQ(calls_, (testing::Calls{"SendWord(102,3)", "SendWord(103,3)", "SendWord(104,4)", "SendWord(105,4)"}));
  calls_.clear();
  Call(addr::kSpriteSlotResetFirst65);
  EXPECT_EQ(calls_, (testing::Calls{"QueueDestroy(101)"}));
  calls_.clear();
  Call(addr::kSpriteSlotDestroyAll);
  // Six objects were created and slot 64 has already been emptied, which leaves five to destroy.
  EXPECT_EQ(calls_.size(), 5u);
  EXPECT_EQ(Field(92, sprite_slot::kObjectId), 0u);
}

// ---- The per-frame pass ----

class SpriteDrawTest : public SpriteSlotsTest {
 protected:
  // What the faked state query reports for one object; code is written to the state's space word
  // and reappears as the code of the drawn image.
  struct ObjectState {
    float x, y, scale_x, scale_y, opacity;
    uint32_t code;
  };

  // Adds the drawing side to the base set-up. The fakes turn the records passed to the text and
  // image routines into one line of text per draw, so a test can compare a whole pass as a list.
  void SetUp() override {
    SpriteSlotsTest::SetUp();
    // The alpha scale and the text format are guest data that the pass reads. With 255 here, an
    // opacity of 1 gives alpha 255.
    rex::StoreF32(base(), addr::kSpriteSlotAlphaScale, 255.0f);
    LayString(addr::kSpriteSlotTextFormat, "%s");
    Note("MatrixRecordClear", as::kMatrixRecordClear, 0);
    FakeAt(as::kIdObjectVcall35).Does([this](PPCContext& c, uint8_t* b) {
      const auto it = states_.find(uint32_t(c.r3));
      // The id has been read from r3 by now, so the register can take the answer. An object not
      // listed in states_ reports 0 and the state block stays unwritten.
      c.r3 = 0;
      if (it == states_.end()) return;
      const uint32_t s = uint32_t(c.r4);
      rex::StoreF32(b, s + assets::layout_point::kMatrix, it->second.scale_x);
      // Byte 20 is the sixth float of the matrix, the second diagonal element when a row has four
      // floats. The vertical scale is taken from there.
      rex::StoreF32(b, s + assets::layout_point::kMatrix + 20, it->second.scale_y);
      // The pass takes the slot's position from these two words, whatever their names suggest: 50
      // and 60 stored here come out as "at 50 60".
      rex::StoreF32(b, s + assets::layout_point::kWidth, it->second.x);
      rex::StoreF32(b, s + assets::layout_point::kHeight, it->second.y);
      rex::StoreF32(b, s + assets::layout_point::kOpacity, it->second.opacity);
      rex::Store32(b, s + assets::layout_point::kSpace, it->second.code);
      c.r3 = 1;
    });
    FakeAt(graphics::addr::kCoordSpaceMapPoint).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t in = uint32_t(c.r5);
      calls_.push_back("MapPoint(" + std::to_string(int32_t(c.r4)) + "," + std::to_string(int32_t(c.r6)) + ")");
      // The fixed offsets make a converted point easy to recognise: 10,20 becomes 1010,2020, while
      // a point that skipped the conversion keeps its small numbers.
      rex::StoreF32(b, uint32_t(c.r3), rex::LoadF32(b, in) + 1000.0f);
      rex::StoreF32(b, uint32_t(c.r3) + 4, rex::LoadF32(b, in + 4) + 2000.0f);
    });
    Note("FontRefInitKind", graphics::addr::kFontRefInitKind, 2);
    Note("TextDrawRecordInit", graphics::addr::kTextDrawRecordInit, 0);
    Note("DescInit3D", as::kIdObjectDescInit3D, 0);
    FakeAt(graphics::addr::kTextPrintfFlags).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t r = uint32_t(c.r3);
      calls_.push_back("Print(" + rex::LoadString(b, uint32_t(c.r6)) + ",flags " + std::to_string(uint32_t(c.r4)) +
                       ",alpha " + std::to_string(rex::Load8(b, r + graphics::text_record::kTextColour + 3)) + ",layer " +
                       std::to_string(rex::Load32(b, r + graphics::text_record::kLayer)) + ",code " +
                       std::to_string(rex::Load32(b, r + graphics::text_record::kSpace)) + ",at " + FloatText(rex::LoadF32(b, r + graphics::text_record::kPenX)) +
                       " " + FloatText(rex::LoadF32(b, r + graphics::text_record::kLineStartY)) + ")");
    });
    FakeAt(text_draw::addr::kDrawQueueAddDesc).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t e = uint32_t(c.r3);
      // The fourth colour byte is kept apart from the text line, so the alpha test can compare it
      // as a number and the other expectations need not mention it.
      alphas_.push_back(rex::Load8(b, e + assets::id_desc_3d::kColour + 3));
      calls_.push_back("Image(" + Hex(rex::Load32(b, e + assets::id_desc_3d::kKey)) + ",flags " + Hex(rex::Load32(b, e + assets::id_desc_3d::kDrawFlags)) +
                       ",code " + std::to_string(rex::Load32(b, e + assets::id_desc_3d::kSpace)) + ",at " +
                       FloatText(rex::LoadF32(b, e + assets::id_desc_3d::kFloats)) + " " + FloatText(rex::LoadF32(b, e + assets::id_desc_3d::kFloats + 4)) +
                       ",scale " + FloatText(rex::LoadF32(b, e + assets::id_desc_3d::kScale)) + " " +
                       FloatText(rex::LoadF32(b, e + assets::id_desc_3d::kScale + 4)) + ",layer " + std::to_string(uint32_t(c.r4)) + ")");
    });
  }
  // Drops set-up calls such as the record initialisers and keeps the order of conversions and
  // draws, which is slot order within a pass.
  testing::Calls Drawn() {
    testing::Calls out;
    for (const auto& c : calls_) {
      if (c.rfind("Print", 0) == 0 || c.rfind("Image", 0) == 0 || c.rfind("MapPoint", 0) == 0) out.push_back(c);
    }
    return out;
  }

  // Keyed by object id. An id without an entry makes the query answer 0, which sends the slot down
  // the path that converts its own stored position.
  std::map<uint32_t, ObjectState> states_;
  std::vector<uint8_t> alphas_;
};

TEST_F(SpriteDrawTest, TextAndImagePathsAndTheReferenceTextSkip) {
  const uint32_t pair = Alloc(8), text = Alloc(16);
  rex::StoreF32(base(), pair, 10.0f);
  rex::StoreF32(base(), pair + 4, 20.0f);
  LayString(text, "GO");
  // Slot 2: text, no object. Slot 7: image with an object that reports its state. Every other slot
  // holds the reset text, which equals the reference text: skipped.
  Call(addr::kSpriteSlotSetPos, {2, pair});
  Call(addr::kSpriteSlotSetText, {2, text, 6, 3});
  LayDefaults(7, 0x160007, 1);
  Show(7, 0x20000, 5, 0);
  Call(addr::kSpriteSlotSetImage, {7, 0x160123, 0x400000});
  states_[Field(7, sprite_slot::kObjectId)] = {50.0f, 60.0f, 2.0f, 3.0f, 0.5f, 11};
  calls_.clear();
  Call(addr::kSpriteSlotDrawAll);
  // Slot 2 has no object, so its 10,20 is converted and drawn with code 13. Slot 7 takes position,
  // scale and code 11 from its object and needs no conversion. Its image is drawn even though its
  // own text was never set, so the text skip does not apply to images.
  EXPECT_EQ(Drawn(), (testing::Calls{"MapPoint(13,12)", "Print(GO,flags 6,alpha 255,layer 7,code 13,at 1010 2020)",
                                     "Image(160123,flags 400000,code 11,at 50 60,scale 2 3,layer 5)"}));

  // With "GO" as the reference text slot 2 is skipped and every reset slot draws its empty text.
  LayString(addr::kSpriteSlotReferenceText, "GO");
  calls_.clear();
  Call(addr::kSpriteSlotDrawAll);
  const auto drawn = Drawn();
  EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](const std::string& c) { return c.rfind("Print(GO", 0) == 0; }), 0);
  // Of the 252 slots, slot 2 matches the reference text and slot 7 draws an image, which leaves
  // 250 empty texts.
  EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](const std::string& c) { return c.rfind("Print(,", 0) == 0; }), 250);
}

TEST_F(SpriteDrawTest, ObjectStateUpdatesTheSlotAndResetSlotsAreSkipped) {
  LayDefaults(7, 0x160007, 1);
  Show(7, 0x20000, 5, 0);
  Call(addr::kSpriteSlotSetImage, {7, 0x160123, 0x400000});
  states_[Field(7, sprite_slot::kObjectId)] = {50.0f, 60.0f, 2.0f, 3.0f, 0.5f, 11};
  calls_.clear();
  Call(addr::kSpriteSlotDrawAll);
  EXPECT_EQ(Drawn(), (testing::Calls{"Image(160123,flags 400000,code 11,at 50 60,scale 2 3,layer 5)"}));
  // The reported state is written back into the slot, so position, scale and opacity outlive the
  // frame in which the object gave them.
  EXPECT_EQ(FieldF(7, sprite_slot::kPosX), 50.0f);
  EXPECT_EQ(FieldF(7, sprite_slot::kScaleY), 3.0f);
  EXPECT_EQ(FieldF(7, sprite_slot::kOpacity), 0.5f);
  // 0.5 times 255 is 127.5, and the conversion truncates instead of rounding, giving 127.
  EXPECT_EQ(alphas_, (std::vector<uint8_t>{127}));
  // Without the object's report the slot's own place is converted and left stored as it was.
  states_.clear();
  calls_.clear();
  Call(addr::kSpriteSlotDrawAll);
  EXPECT_EQ(Drawn(), (testing::Calls{"MapPoint(13,12)", "Image(160123,flags 400000,code 13,at 1050 2060,scale 2 3,layer 5)"}));
  // The converted point 1050,2060 is used for this draw alone. If it were stored, each further
  // pass would convert it again and the sprite would drift.
  EXPECT_EQ(FieldF(7, sprite_slot::kPosX), 50.0f);
}

// The alpha byte: opacity times the scale in single precision, truncated to 64 bits with saturation
// (NaN the most negative value), low byte; the products come from numpy's float32.
TEST_F(SpriteDrawTest, AlphaByteAgainstNumpyFloat32) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3-numpy is needed";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Chosen for the edges of the conversion at scale 255: -0.5 gives -127, low byte 129; -2 gives
  // -510, low byte 2; 1e30 saturates to a low byte of 255; NaN and -1e30 give 0. 0.99999994 stays
  // just below 255 and truncates to 254.
  const std::vector<float> opacities = {1.0f, 0.5f, -0.5f, -1.0f, -2.0f, nan, 1e30f, -1e30f, 0.99999994f, 3.3f, 0.7f};
  const std::vector<float> scales = {255.0f, 200.7f};
  // Slot 0 gets an image and no object. It is then the one slot that draws an image, and no object
  // report can overwrite the opacity written in the loop.
  Call(addr::kSpriteSlotSetImage, {0, 0x160001, 0});
  rex::testing::OracleFiles files;
  std::vector<float> pairs;
  for (float s : scales) {
    // Scales run outside and opacities inside. The checking loop must use the same order, because
    // the results are read back purely by position.
    for (float o : opacities) {
      pairs.push_back(o);
      pairs.push_back(s);
    }
  }
  files.WriteFloats("in", pairs);
  // Python's int() truncates toward zero, and masking a negative number with 0xFF gives its two's
  // complement low byte, matching the 64-bit conversion under test.
  const std::string script =
      "import numpy as np,sys\n"
      "v=np.fromfile(sys.argv[1],dtype='<f4').reshape(-1,2)\n"
      "out=[]\n"
      "for o,s in v:\n"
      "  p=np.float32(o)*np.float32(s)\n"
      "  if np.isnan(p): n=-2**63\n"
      "  elif p>=2.0**63: n=2**63-1\n"
      "  elif p<-2.0**63: n=-2**63\n"
      "  else: n=int(p)\n"
      "  out.append(str(n&0xFF))\n"
      "open(sys.argv[2],'w').write(' '.join(out))\n";
  std::ofstream(files.Path("alpha.py")) << script;
  ASSERT_TRUE(rex::testing::RunCommand("/usr/bin/python3 " + files.Path("alpha.py") + " " + files.Path("in") + " " +
                                       files.Path("out")));
  std::istringstream expected(files.ReadText("out"));
  for (float s : scales) {
    for (float o : opacities) {
      alphas_.clear();
      rex::StoreF32(base(), addr::kSpriteSlotAlphaScale, s);
      rex::StoreF32(base(), Slot(0) + sprite_slot::kOpacity, o);
      LayString(addr::kSpriteSlotReferenceText, "");
      Call(addr::kSpriteSlotDrawAll);
      // If the results run out, the failed read leaves -1, which no alpha byte can equal, so the
      // check fails instead of passing by chance.
      int want = -1;
      expected >> want;
      ASSERT_EQ(alphas_.size(), 1u);
      EXPECT_EQ(int(alphas_[0]), want) << "opacity " << o << " scale " << s;
    }
  }
}

}  // namespace
}  // namespace game::resources
