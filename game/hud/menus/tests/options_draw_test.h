/*
 * Swaps the engine calls of a menu's draw for fakes that append each call to a vector, so a test
 * can compare a whole frame by value. Input goes in through shown_, elements_ and blocks_, which
 * the fake transition looks up at call time, so a test may change them between draws. Output comes
 * back in call order within each vector, but the order between two vectors, such as a print
 * against an arrow, isn't kept. The vectors grow until they are cleared, so a test that draws
 * twice clears them in between.
 */
#pragma once
// The options menus' draws as recorded prints: texts "T<id>", colour, alpha, pen, layer, flags and
// format, over a fake transition whose layout elements the test places; also the arrows, the
// measures, the boxes, the queued sprites and the cursor marker's steps.
#include <array>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/hud/draw_desc_layout.h"
#include "game/hud/options_set_layout.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/containers.h"
#include "rex/testing/guest_test.h"

namespace game::hud::testing {

constexpr uint32_t kFormat = top_level::addr::kOneTextFormat;

// Equality is exact, floats included, so expected positions should be sums that a float holds
// without rounding, such as 100 + 24.
struct Print {
  std::string text;  // the argument (several joined by '|'; a number as its digits)
  uint32_t colour;   // rgba
  float x, y;
  uint32_t layer, flags, format;
  bool operator==(const Print&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Print& p) {
  return o << p.text << " " << std::hex << p.colour << std::dec << " (" << p.x << ", " << p.y << ") layer " << p.layer
           << " flags " << p.flags << " format " << std::hex << p.format << std::dec;
}
// Also used for the arrows, where the three numbers are the placement call's float arguments in
// order.
struct Hold {
  float x, y, height;
  bool operator==(const Hold&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Hold& h) {
  return o << "(" << h.x << ", " << h.y << ", " << h.height << ")";
}
// The layer comes from the queue call's second argument; the other fields are read from the
// descriptor.
struct Sprite {
  uint32_t key;
  float x, y, scale[3];
  uint32_t flags, space, layer;
  bool operator==(const Sprite&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Sprite& s) {
  return o << std::hex << s.key << std::dec << " (" << s.x << ", " << s.y << ") scale " << s.scale[0];
}
// A layout element's 96-byte copy: point, colour, opacity and the diagonal of its matrix.
struct Block {
  float x, y;
  // Packed as 0xRRGGBB; the copy stores it as three separate bytes, red first.
  uint32_t rgb;
  float opacity;
  float diagonal[3] = {0.0f, 0.0f, 0.0f};
};

class OptionsDrawTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Room for 2048 slots of 8 bytes. "T" with four digits and its terminator takes 6, and ids
    // 2048 apart share a slot.
    texts_ = Alloc(0x4000);
    // Round factors keep results easy to work out: opacity 0.5 gives 127.5, which truncates to
    // alpha 0x7F, and a line of 20 plus the gap of 4 puts rows at 100, 124, 148.
    rex::StoreF32(base(), assets::addr::kColourFactor, 255.0f);
    rex::StoreF32(base(), addr::kOptionsDimFactor, 0.5f);
    rex::StoreF32(base(), addr::kOptionsListLineGap, 4.0f);
    rex::StoreF32(base(), addr::kOptionsCentreFactor, 0.5f);
    rex::StoreF32(base(), addr::kOptionsArrowScale, 1.0f);
    // An address the test never set reads as 0, so a transition is not shown by default.
    FakeAt(sh::kUiTransitionIsShown).Does([this](PPCContext& c, uint8_t*) { c.r3 = shown_[uint32_t(c.r3)]; });
    // An element is x, y and opacity, and its vector must hold all three. For one the test didn't
    // place, the call returns 0 and leaves the caller's buffer untouched.
    FakeAt(sh::kUiTransitionRefresh).Does([this](PPCContext& c, uint8_t* b) {
      auto it = elements_.find(uint32_t(c.r5));
      c.r3 = it != elements_.end();
      if (it == elements_.end()) return;
      for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(b, uint32_t(c.r4) + 4 * i, it->second[i]);
    });
    FakeAt(sh::kUiTransitionRefreshCopy).Does([this](PPCContext& c, uint8_t* b) {
      auto it = blocks_.find(uint32_t(c.r5));
      c.r3 = it != blocks_.end();
      if (it == blocks_.end()) return;
      const uint32_t out = uint32_t(c.r4);
      const Block& e = it->second;
      for (uint32_t i = 0; i < 96; i += 4) rex::Store32(b, out + i, 0);
      // A step of 20 bytes is one row of four floats plus one column, so the values land on the
      // diagonal at 0, 20 and 40.
      for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(b, out + 20 * i, e.diagonal[i]);
      rex::StoreF32(b, out + 64, e.x);
      rex::StoreF32(b, out + 68, e.y);
      rex::Store8(b, out + 76, uint8_t(e.rgb >> 16));
      rex::Store8(b, out + 77, uint8_t(e.rgb >> 8));
      rex::Store8(b, out + 78, uint8_t(e.rgb));
      rex::StoreF32(b, out + 88, e.opacity);
    });
    FakeAt(sh::kUiTransitionHoldStep).Does([this](PPCContext& c, uint8_t*) {
      holds_.push_back({float(c.f1), float(c.f2), float(c.f3)});
    });
    for (uint32_t a : {gfx::kTextDrawRecordInit, gfx::kFontRefInit, gfx::kFontRefInitKind, gfx::kFontRefBind,
                       gfx::kFontRefSelectVariant, assets::addr::kIdObjectDescInit3D}) {
      FakeAt(a);
    }
    // The height is 20 whatever size is asked for, which keeps the row pitch fixed; the direct
    // setter below stores the height it is given.
    FakeAt(gfx::kFontRefSetSizeLocalized).Does([](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, uint32_t(c.r3) + graphics::font_ref::kDisplayHeight, 20.0f);
    });
    FakeAt(gfx::kFontRefSetSize).Does([](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, uint32_t(c.r3) + graphics::font_ref::kDisplayHeight, float(c.f2));
    });
    FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t at = texts_ + 8 * (uint32_t(c.r3) & 0x7FF);
      rex::StoreString(b, at, "T" + std::to_string(uint32_t(c.r3)));
      c.r3 = at;
    });
    // This call has no flags argument, so 1 is recorded for it. The variant with flags takes them
    // in r4, which moves the format and the texts up one register.
    FakeAt(gfx::kTextPrintfDefault).Does([this](PPCContext& c, uint8_t* b) {
      Record(b, uint32_t(c.r3), 1, uint32_t(c.r4), {c.r5, c.r6, c.r7});
    });
    FakeAt(gfx::kTextPrintfFlags).Does([this](PPCContext& c, uint8_t* b) {
      Record(b, uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), {c.r6, c.r7, c.r8});
    });
    // Ten units wide a byte; the height the test sets.
    FakeAt(gfx::kTextMeasure).Does([this](PPCContext& c, uint8_t* b) {
      measures_.push_back(float(c.f1));
      rex::StoreF32(b, uint32_t(c.r3), 10.0f * float(uint32_t(c.r6)));
      rex::StoreF32(b, uint32_t(c.r3) + 4, text_height_);
    });
    FakeAt(gfx::kTextRecordSetPosition).Does([this](PPCContext& c, uint8_t* b) {
      std::array<float, 4> box{};
      for (uint32_t i = 0; i < 4; ++i) box[i] = rex::LoadF32(b, uint32_t(c.r4) + 4 * i);
      boxes_.push_back(box);
      EXPECT_EQ(uint32_t(c.r5), 13u);
    });
    FakeAt(sh::kSpriteTrioPlace).Does([this](PPCContext& c, uint8_t*) {
      arrows_.push_back({float(c.f1), float(c.f2), float(c.f3)});
      EXPECT_EQ(uint32_t(c.r4), arrow_alignment_);
      EXPECT_EQ(uint32_t(c.r5), 16u);
    });
    FakeAt(sh::kSpriteTrioRelease).Does([this](PPCContext&, uint8_t*) { ++releases_; });
    FakeAt(text_draw::addr::kDrawQueueAddDesc).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t d = uint32_t(c.r3);
      Sprite s{rex::Load32(b, d + sprite_desc::kKey), rex::LoadF32(b, d + sprite_desc::kX), rex::LoadF32(b, d + sprite_desc::kY), {},
               rex::Load32(b, d + sprite_desc::kFlags), rex::Load32(b, d + sprite_desc::kSpace), uint32_t(c.r4)};
      for (uint32_t i = 0; i < 3; ++i) s.scale[i] = rex::LoadF32(b, d + sprite_desc::kScale + 4 * i);
      sprites_.push_back(s);
    });
    // "t<signed value>" as the digit string.
    FakeAt(addr::kTimeDigitString).Does([](PPCContext& c, uint8_t* b) {
      // The string must be constructed in the caller's storage before it is assigned. The value is
      // the register's low 32 bits read as signed, so 0xFFFFFFFF gives "t-1".
      guest::GuestString s(c, b, uint32_t(c.r3));
      s.Construct();
      s.Assign("t" + std::to_string(int32_t(uint32_t(c.r4))));
    });
    FakeAt(sh::kOptionsRecordsTable).Does([this](PPCContext& c, uint8_t*) { c.r3 = table_; });
    FakeAt(top_level::addr::kRegistryIsAlive).Does([this](PPCContext& c, uint8_t*) { c.r3 = alive_; });
  }
  // Colour, pen and layer are read from the guest record at the moment of the print, so one record
  // reused for several rows gives a separate entry for each. The format decides how the arguments
  // are read: the number format takes the first as a signed value, the three-text format joins
  // three strings as "a|b|c", and any other takes the first as a string address. A new format
  // whose first argument isn't a string needs its own branch.
  void Record(uint8_t* b, uint32_t record, uint32_t flags, uint32_t format, std::array<uint64_t, 3> args) {
    std::string text;
    if (format == addr::kRecordsNumberFormat) {
      text = std::to_string(int32_t(uint32_t(args[0])));
    } else {
      const int n = format == addr::kRecordsThreeTextFormat ? 3 : 1;
      for (int i = 0; i < n; ++i) text += (i ? "|" : "") + rex::LoadString(b, uint32_t(args[i]));
    }
    prints_.push_back({text, rex::Load32(b, record + graphics::text_record::kTextColour), rex::LoadF32(b, record + graphics::text_record::kPenX),
                       rex::LoadF32(b, record + graphics::text_record::kPenY), rex::Load32(b, record + graphics::text_record::kLayer), flags, format});
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Print& p : prints_) out.push_back(p.text);
    return out;
  }
  // Resets the recordings only; placed elements, shown flags and the text height stay for the next
  // draw.
  void Clear() {
    prints_.clear();
    holds_.clear();
    arrows_.clear();
    sprites_.clear();
    boxes_.clear();
    measures_.clear();
    releases_ = 0;
  }

  uint32_t texts_ = 0, table_ = 0, alive_ = 0;
  uint32_t arrow_alignment_ = 4;  // what the arrows' placement must be given
  float text_height_ = 0.0f;
  std::map<uint32_t, uint32_t> shown_;
  std::map<uint32_t, std::vector<float>> elements_;
  std::map<uint32_t, Block> blocks_;
  std::vector<Hold> holds_, arrows_;
  std::vector<Print> prints_;
  std::vector<Sprite> sprites_;
  std::vector<std::array<float, 4>> boxes_;
  std::vector<float> measures_;
  int releases_ = 0;
};

}  // namespace game::hud::testing
