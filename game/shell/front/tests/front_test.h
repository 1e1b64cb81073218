/*
 * Swaps guest functions, by address, for host lambdas that take their arguments from the PPC
 * registers and guest memory and note what they saw in the fixture's containers. A test lays its
 * input first (constants, kind rows, texts, poses, pad masks), then calls guest code, then
 * compares what was recorded. A display object lives in objects_ under its id, apart from its
 * current time, which is a float in guest memory reached through a pointer. Poses go from Script
 * or ScriptAt through PoseOf into the guest map that the evaluation call hands over.
 */
#pragma once
// The fixture of the front end's tests, on the real registry: a recording identifier-object service
// (tests mark objects finished and script the anchors of each asset and sequence, per time), the
// text and draw services as recorders, and scripted pads for the player queries and list moves.

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/shell/shell_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/testing/registry_fixture.h"
#include "guest/containers.h"

namespace game::shell::testing {

struct Anchor {
  uint32_t key;
  float x, y, opacity;
};

// A display object as the fake service keeps it.
struct FakeObject {
  uint32_t key = 0, sequence = 0;
  int32_t start_label = 0, end_label = 0, layer = 0, code = 0;
  uint32_t flags = 0;
  float speed = 0, scale[3] = {}, colour[4] = {}, position[3] = {};
  bool hidden = false, finished = false, destroyed = false;
  uint32_t time = 0;  // guest float of its current time
};

// One evaluation of a pose (IdObjectApplyDesc).
struct Evaluation {
  uint32_t key, sequence;
  // Comes from the descriptor's start override, which stays -1 when the caller sets none.
  float time;
  int32_t label;
};

// One text output through a text-draw record.
struct Print {
  uint32_t flags;
  std::string format, text;
  // Bytes in guest memory order; the last one is what the caption tests compare with an anchor's
  // opacity.
  uint8_t colour[4];
  float pen_x, pen_y;
  bool in_box;
  float box[4];
  int32_t layer;
};

struct Quad {
  float x, y, width, height;
  uint32_t colour;
  int32_t layer;
};

class FrontTest : public top_level::testing::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    FakeIdObjects();
    FakeTextServices();
    FakePads();
  }

  // Image constants a case needs: a row of the kind table, a float.
  void LayKind(int32_t kind, uint32_t key, uint32_t sequence, int32_t style) {
    LayWords(addr::kTransitionKindTable + transition_kind::kSize * uint32_t(kind), {key, sequence, uint32_t(style)});
  }
  void LayF32(uint32_t address, float v) { rex::StoreF32(base(), address, v); }
  // Not part of SetUp, so a test that needs these values calls it itself. The positions expected
  // in the caption tests rest on them: with the offset 8, a caption 60 wide at x 100 puts the
  // companion at 100 - 60 - 8 = 32.
  void LayFrontConstants() {
    LayF32(addr::kCursorOffset, 8.0f);
    LayF32(addr::kCursorFactor, 0.5f);
    LayF32(addr::kBarMargin, 4.0f);
    LayF32(addr::kOpacityScale, 255.0f);
    LayF32(addr::kMessageTextSize, 20.0f);
    LayF32(addr::kMessageCharSpacing, 1.0f);
    LayF32(addr::kMessageLineSpacing, 4.0f);
    LayF32(addr::kMiddleSizeFactor, 3.0f);
    LayF32(addr::kNarrowCompanionScale, 0.75f);
    LayString(addr::kPlainFormat, "%s");
    LayString(addr::kFirstAnswerFormat, "%s\n");
    const uint32_t colour = Alloc(4);
    LayWords(colour, {kHighlight});
    LayWords(addr::kHighlightColourPointer, {colour});
  }
  static constexpr uint32_t kHighlight = 0xFFC60080u;

  // ---- identifier objects ----
  void FakeIdObjects() {
    FakeAt(as::kIdObjectDescInit).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t desc = uint32_t(c.r3);
      // The fill comes first, as it would wipe the defaults and the key map that are written after
      // it.
      rex::FillGuest(b, desc, 0, assets::id_desc::kSize);
      // All ones reads back as -1 in the signed start_label and end_label, so a label the caller
      // left unset shows up as -1 in the FakeObject.
      for (uint32_t f : {assets::id_desc::kKey, assets::id_desc::kElementKey, assets::id_desc::kStartMarker, assets::id_desc::kEndMarker}) rex::Store32(b, desc + f, 0xFFFFFFFFu);
      rex::StoreF32(b, desc + assets::id_desc::kStartOverride, -1.0f);
      rex::StoreF32(b, desc + assets::id_desc::kEndOverride, -1.0f);
      rex::Store32(b, desc + assets::id_desc::kQueueSlot, 6);
      rex::Store32(b, desc + assets::id_desc::kSpace, 13);
      for (uint32_t k = 0; k < 3; ++k) rex::StoreF32(b, desc + assets::id_desc::kScale + 4 * k, 1.0f);
      rex::StoreF32(b, desc + assets::id_desc::kSpeed, 1.0f);
      for (uint32_t k = 0; k < 4; ++k) rex::StoreF32(b, desc + assets::id_desc::kColour + 4 * k, 1.0f);
      guest::GuestMap(c, b, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Construct();
    });
    // Takes a copy of the descriptor's fields, so later changes to the descriptor do not reach the
    // object. The new id goes back in r3 and is added to created_, in order of creation.
    FakeAt(as::kIdObjectCreate).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t desc = uint32_t(c.r3);
      FakeObject o;
      o.key = rex::Load32(b, desc + assets::id_desc::kKey);
      o.sequence = rex::Load32(b, desc + assets::id_desc::kElementKey);
      o.start_label = int32_t(rex::Load32(b, desc + assets::id_desc::kStartMarker));
      o.end_label = int32_t(rex::Load32(b, desc + assets::id_desc::kEndMarker));
      o.flags = rex::Load32(b, desc + assets::id_desc::kFlags);
      o.layer = int32_t(rex::Load32(b, desc + assets::id_desc::kQueueSlot));
      o.code = int32_t(rex::Load32(b, desc + assets::id_desc::kSpace));
      o.speed = rex::LoadF32(b, desc + assets::id_desc::kSpeed);
      for (uint32_t k = 0; k < 3; ++k) o.scale[k] = rex::LoadF32(b, desc + assets::id_desc::kScale + 4 * k);
      for (uint32_t k = 0; k < 4; ++k) o.colour[k] = rex::LoadF32(b, desc + assets::id_desc::kColour + 4 * k);
      for (uint32_t k = 0; k < 3; ++k) o.position[k] = rex::LoadF32(b, desc + assets::id_desc::kPosition + 4 * k);
      // The object keeps the address, not the value; SetTime writes through it and the
      // kIdObjectVcall24 fake returns it.
      o.time = Alloc(4);
      const uint32_t id = next_id_++;
      objects_[id] = o;
      created_.push_back(id);
      c.r3 = id;
    });
    FakeAt(as::kIdObjectQueueDestroy).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t id = uint32_t(c.r3);
      destroyed_.push_back(id);
      // The check keeps operator[] from adding an empty object for an unknown id; the request
      // itself is recorded either way. The entry stays in objects_, so tests can still look at the
      // object after its destruction.
      if (objects_.count(id)) objects_[id].destroyed = true;
    });
    FakeAt(as::kIdObjectVcall13).Does([this](PPCContext& c, uint8_t*) {
      const FakeObject* o = Live(uint32_t(c.r3));
      c.r3 = o && o->finished ? 1 : 0;
    });
    FakeAt(as::kIdObjectVcall16).Does([this](PPCContext& c, uint8_t*) {
      if (FakeObject* o = Live(uint32_t(c.r3))) o->hidden = (c.r4 & 0xFF) != 0;
    });
    FakeAt(as::kIdObjectVcall24).Does([this](PPCContext& c, uint8_t*) {
      const FakeObject* o = Live(uint32_t(c.r3));
      c.r3 = o ? o->time : 0;
    });
    FakeAt(as::kIdObjectVcall27).Does([this](PPCContext& c, uint8_t* b) {
      if (FakeObject* o = Live(uint32_t(c.r3))) {
        for (uint32_t k = 0; k < 3; ++k) o->position[k] = rex::LoadF32(b, uint32_t(c.r4) + 4 * k);
      }
    });
    FakeAt(as::kIdObjectApplyDesc).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t desc = uint32_t(c.r3), map = uint32_t(c.r4);
      Evaluation e{rex::Load32(b, desc + assets::id_desc::kKey), rex::Load32(b, desc + assets::id_desc::kElementKey),
                   rex::LoadF32(b, desc + assets::id_desc::kStartOverride), int32_t(rex::Load32(b, desc + assets::id_desc::kStartMarker))};
      evaluations_.push_back(e);
      guest::GuestMap m(c, b, map, assets::kLayoutPointNodeSize);
      // Without a script the loop adds nothing to the map. A test presents a missing anchor in the
      // same way, by leaving its key out of the pose.
      for (const Anchor& anchor : PoseOf(e)) {
        const uint32_t p = m.Payload(m.InsertUnique(anchor.key).first);
        rex::StoreF32(b, p + assets::layout_point::kPoint, anchor.x);
        rex::StoreF32(b, p + assets::layout_point::kPoint + 4, anchor.y);
        rex::StoreF32(b, p + assets::layout_point::kOpacity, anchor.opacity);
      }
    });
  }

  // Anchors of a sequence at every time, or (taking precedence) at one time.
  void Script(uint32_t key, uint32_t sequence, std::vector<Anchor> anchors) { poses_[{key, sequence}] = std::move(anchors); }
  // The time is a float key and must match exactly: poses at 10 and 30 give nothing at 20, unless
  // Script also laid one for the sequence.
  void ScriptAt(uint32_t key, uint32_t sequence, float time, std::vector<Anchor> anchors) {
    timed_poses_[{key, sequence}][time] = std::move(anchors);
  }
  std::vector<Anchor> PoseOf(const Evaluation& e) {
    auto timed = timed_poses_.find({e.key, e.sequence});
    if (timed != timed_poses_.end()) {
      auto at = timed->second.find(e.time);
      if (at != timed->second.end()) return at->second;
    }
    // Reached when the sequence has no timed pose or none for this time; an unscripted sequence
    // gives an empty list.
    auto any = poses_.find({e.key, e.sequence});
    return any == poses_.end() ? std::vector<Anchor>{} : any->second;
  }

  // Null for an id never created and for a destroyed object, which lets the fakes treat both
  // alike.
  FakeObject* Live(uint32_t id) {
    auto it = objects_.find(id);
    return it == objects_.end() || it->second.destroyed ? nullptr : &it->second;
  }
  // Unlike Live this also returns destroyed objects; an unknown id throws from at and adds no
  // entry.
  FakeObject& Object(uint32_t id) { return objects_.at(id); }
  void Finish(uint32_t id) { objects_.at(id).finished = true; }
  void SetTime(uint32_t id, float time) { rex::StoreF32(base(), objects_.at(id).time, time); }

  // ---- text, fonts, coordinate spaces and the draw queue ----
  void FakeTextServices() {
    FakeAt(gfx::kTextDrawRecordInit).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t r = uint32_t(c.r3);
      rex::FillGuest(b, r, 0, graphics::text_record::kSize);
      rex::Store32(b, r + graphics::text_record::kTextColour, 0xFFFFFFFFu);
      rex::Store32(b, r + graphics::text_record::kQuadColour, 0x808080FFu);
      rex::Store32(b, r + graphics::text_record::kLayer, 6);
      rex::Store32(b, r + graphics::text_record::kSpace, 13);
    });
    auto init_font = [this](PPCContext& c, uint8_t* b) {
      const uint32_t f = uint32_t(c.r3);
      rex::FillGuest(b, f, 0, graphics::font_ref::kSize);
      rex::StoreF32(b, f + graphics::font_ref::kDisplayWidth, font_width_);
      rex::StoreF32(b, f + graphics::font_ref::kDisplayHeight, font_height_);
      c.r3 = f;
    };
    FakeAt(gfx::kFontRefInit).Does(init_font);
    FakeAt(gfx::kFontRefInitKind).Does(init_font);
    FakeAt(gfx::kFontRefBind);
    FakeAt(gfx::kFontRefSelectVariant);
    // One size serves for both width and height: after a call with 20 a glyph is 20 x 20, whatever
    // font_width_ says.
    FakeAt(gfx::kFontRefSetSizeLocalized).Does([](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, uint32_t(c.r3) + graphics::font_ref::kDisplayWidth, float(c.f1));
      rex::StoreF32(b, uint32_t(c.r3) + graphics::font_ref::kDisplayHeight, float(c.f1));
    });
    FakeAt(gfx::kFontRefGetWidth).Does([](PPCContext& c, uint8_t* b) { c.f1 = rex::LoadF32(b, uint32_t(c.r3) + graphics::font_ref::kDisplayWidth); });
    FakeAt(gfx::kTextRecordSetPosition).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t r = uint32_t(c.r3), box = uint32_t(c.r4);
      rex::Store8(b, r + graphics::text_record::kBoxFlag, 1);
      for (uint32_t k = 0; k < 4; ++k) rex::Store32(b, r + graphics::text_record::kBoxX + 4 * k, rex::Load32(b, box + 4 * k));
      rex::Store32(b, r + graphics::text_record::kPenX, rex::Load32(b, box));
      rex::Store32(b, r + graphics::text_record::kPenY, rex::Load32(b, box + 4));
      rex::Store32(b, r + graphics::text_record::kSpace, uint32_t(c.r5));
    });
    // Returns the size the test chose, whatever the text; the text and the wrap width are only
    // recorded.
    FakeAt(gfx::kTextMeasure).Does([this](PPCContext& c, uint8_t* b) {
      measured_.push_back({rex::LoadString(b, uint32_t(c.r5)), float(c.f1)});
      rex::StoreF32(b, uint32_t(c.r3), measure_width_);
      rex::StoreF32(b, uint32_t(c.r3) + 4, measure_height_);
    });
    // Copies the record's state at the moment of the call, so reuse of the same record for the
    // next output does not alter earlier entries. The box is read even when its flag is off, so
    // in_box tells whether it counts.
    auto print = [this](uint32_t record, uint32_t flags, uint32_t format, uint32_t text) {
      Print p{};
      p.flags = flags;
      p.format = format ? rex::LoadString(base(), format) : "";
      p.text = text ? rex::LoadString(base(), text) : "";
      for (uint32_t k = 0; k < 4; ++k) p.colour[k] = rex::Load8(base(), record + graphics::text_record::kTextColour + k);
      p.pen_x = rex::LoadF32(base(), record + graphics::text_record::kPenX);
      p.pen_y = rex::LoadF32(base(), record + graphics::text_record::kPenY);
      p.in_box = rex::Load8(base(), record + graphics::text_record::kBoxFlag) != 0;
      for (uint32_t k = 0; k < 4; ++k) p.box[k] = rex::LoadF32(base(), record + graphics::text_record::kBoxX + 4 * k);
      p.layer = int32_t(rex::Load32(base(), record + graphics::text_record::kLayer));
      prints_.push_back(p);
    };
    FakeAt(gfx::kTextPrintfFlags).Does([print](PPCContext& c, uint8_t*) {
      print(uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6));
    });
    FakeAt(gfx::kTextPrintfDefault).Does([print](PPCContext& c, uint8_t*) {
      // This entry point passes no flags, so its format and text sit one register earlier and the
      // print is logged with flags 1.
      print(uint32_t(c.r3), 1, uint32_t(c.r4), uint32_t(c.r5));
    });
    FakeAt(gfx::kSpriteQueueDraw).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t r = uint32_t(c.r3), rect = uint32_t(c.r4);
      sprites_.push_back({rex::LoadF32(b, rect), rex::LoadF32(b, rect + 4), rex::LoadF32(b, rect + 8),
                          rex::LoadF32(b, rect + 12), rex::Load32(b, r + graphics::text_record::kQuadColour),
                          int32_t(rex::Load32(b, r + graphics::text_record::kLayer))});
    });
    FakeAt(gfx::kCoordSpaceGet).Does([this](PPCContext& c, uint8_t* b) {
      // Only space 13, the default that both init fakes lay, has a width; any other reports 0.
      rex::Store32(b, uint32_t(c.r3) + graphics::coord_space_record::kWidth, uint32_t(c.r4) == 13 ? screen_width_ : 0);
    });
    FakeAt(text_draw::addr::kDrawQueueAddQuad).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t quad = uint32_t(c.r3);
      quads_.push_back({rex::LoadF32(b, quad + graphics::quad_record::kX), rex::LoadF32(b, quad + graphics::quad_record::kY), rex::LoadF32(b, quad + graphics::quad_record::kWidth),
                        rex::LoadF32(b, quad + graphics::quad_record::kHeight), rex::Load32(b, quad + graphics::quad_record::kColour), int32_t(c.r4)});
    });
    texts_ = Alloc(0x1000);
    FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t*) {
      auto it = text_addresses_.find(uint32_t(c.r3));
      c.r3 = it == text_addresses_.end() ? 0 : it->second;
    });
  }
  // Texts follow one another in the texts_ block of 0x1000 bytes, which has to hold them all. The
  // step leaves room for the terminator and stays a multiple of 4: "Options" has 7 characters, and
  // (7 + 8) & ~3 = 12. Laying an id again gives it a new address and leaves the old string in
  // place, so a test can tell the two apart by address.
  uint32_t LayText(uint32_t id, const std::string& text) {
    const uint32_t at = texts_ + next_text_;
    LayString(at, text);
    next_text_ += uint32_t(text.size() + 8) & ~3u;
    text_addresses_[id] = at;
    return at;
  }

  // ---- scripted pads: what is held, pressed and auto-repeated this frame ----
  void FakePads() {
    FakeAt(in::kInputEnablePlayers).Does([this](PPCContext& c, uint8_t*) { enabled_.push_back(int32_t(c.r3)); });
    // The answer is 0, not 1, when a bit of the asked mask is held, and -1 when none is; r3 is
    // both the mask and the result.
    FakeAt(in::kInputPlayerHolding).Does([this](PPCContext& c, uint8_t*) { c.r3 = (held_ & c.r3) ? 0 : uint32_t(-1); });
    FakeAt(in::kInputPlayerPressing).Does([this](PPCContext& c, uint8_t*) { c.r3 = (pressed_ & c.r3) ? 0 : uint32_t(-1); });
    // This query and the next ignore r3 and test a fixed bit, 4 for A and 2 for B, in the same
    // pressed_ word that the masked query reads.
    FakeAt(in::kInputPlayerPressedA).Does([this](PPCContext& c, uint8_t*) { c.r3 = (pressed_ & 4) ? 0 : uint32_t(-1); });
    FakeAt(in::kInputPlayerPressedB).Does([this](PPCContext& c, uint8_t*) { c.r3 = (pressed_ & 2) ? 0 : uint32_t(-1); });
    // Builds the move of one list from its two masks. r3 points at the cursor, r4 is the last
    // index and r5 the wrap flag; the result tells whether the cursor changed. With last 2 and the
    // cursor on 2, a step forth gives 0 when wrapping (result 1) and stays on 2 otherwise (result
    // 0). With last 0 and the cursor on 0, no step changes anything.
    auto navigate = [this](uint32_t back, uint32_t forth) {
      return [this, back, forth](PPCContext& c, uint8_t* b) {
        const uint32_t at = uint32_t(c.r3);
        const int32_t last = int32_t(c.r4), old = int32_t(rex::Load32(b, at));
        const bool wrap = (c.r5 & 0xFF) != 0;
        int32_t p = old;
        // The backward mask wins when repeat_ holds bits of both.
        if (repeat_ & back) p = p - 1 < 0 ? (wrap ? last : 0) : p - 1;
        else if (repeat_ & forth) p = p + 1 > last ? (wrap ? 0 : last) : p + 1;
        rex::Store32(b, at, uint32_t(p));
        c.r3 = p != old;
      };
    };
    // One bit in common with a mask is enough, and repeat_ is shared, so a value with bits of both
    // lists can move either one.
    FakeAt(in::kMenuNavigateVertical).Does(navigate(0x11000, 0x44000));
    FakeAt(in::kMenuNavigateHorizontal).Does(navigate(0x88000, 0x22000));
    for (auto [address, name] : {std::pair{in::kUiSoundMove, "move"}, std::pair{in::kUiSoundCancel, "cancel"},
                                 std::pair{in::kUiSoundConfirm, "confirm"}}) {
      FakeAt(address).Does([this, name = std::string(name)](PPCContext&, uint8_t*) { sounds_.push_back(name); });
    }
  }

  // Starts above 0, which the tests read as no object.
  uint32_t next_id_ = 100;
  std::map<uint32_t, FakeObject> objects_;
  std::vector<uint32_t> created_, destroyed_;
  std::vector<Evaluation> evaluations_;
  std::map<std::pair<uint32_t, uint32_t>, std::vector<Anchor>> poses_;
  std::map<std::pair<uint32_t, uint32_t>, std::map<float, std::vector<Anchor>>> timed_poses_;

  float font_width_ = 16.0f, font_height_ = 20.0f;
  float measure_width_ = 0.0f, measure_height_ = 0.0f;
  int32_t screen_width_ = 1280;
  std::vector<std::pair<std::string, float>> measured_;  // text, wrap width
  std::vector<Print> prints_;
  std::vector<Quad> sprites_, quads_;
  uint32_t texts_ = 0, next_text_ = 0;
  std::map<uint32_t, uint32_t> text_addresses_;

  // The fakes only read these masks, so a button stays pressed over several calls until the test
  // changes it.
  uint32_t held_ = 0, pressed_ = 0, repeat_ = 0;
  std::vector<int32_t> enabled_;
  std::vector<std::string> sounds_;
};

}  // namespace game::shell::testing
