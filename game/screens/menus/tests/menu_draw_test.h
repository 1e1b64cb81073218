/*
 * Runs one menu draw routine and turns what it draws into lines of text. SetUp lays texts, colours
 * and layout constants over the menus' fixture, then scripts the font, text, quad and transition
 * entry points to append to the shared calls_ log. A test lays elements with Element, runs a
 * routine through Draw and compares Drawn with the lines it expects. Record fields are read at the
 * moment of the call, so a line shows the state the routine handed over.
 */
#pragma once
// The draw operations' fixture: recorded text-layer, draw-queue and transition calls; each
// transition has a laid element map, texts are "t<id>", the font's display height follows its
// number or size, and a measured text is ten units per byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <sstream>

#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/support/testing/oracle.h"
#include "game/text_draw/draw_layout.h"
#include "menus_test.h"
#include "rex/testing/oracle.h"

namespace game::screens::testing {

constexpr uint32_t kAlphaScale = assets::addr::kColourFactor, kMid = sh::kCursorFactor;
constexpr uint32_t kFormat = top_level::addr::kOneTextFormat;

// %g keeps six significant digits and drops trailing zeros: 16.0f prints as 16 and 0.5f as 0.5,
// and expected lines must be written that way.
inline std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

class MenuDrawTest : public MenusTest {
 protected:
  void SetUp() override {
    MenusTest::SetUp();
    for (uint32_t id = 0; id < 800; ++id) {
      const std::string s = "t" + std::to_string(id);
      // The longest string, t799, fills five of its slot's eight bytes with its terminator, which
      // the + 1 copies and Str needs.
      rex::CopyToGuest(base(), texts_ + 8 * id, s.c_str(), s.size() + 1);
    }
    // Ids of 729 and more have no text.
    FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t*) {
      // The comparison is unsigned, so an id of -1 also gets null. Id 12 answers texts_ + 96,
      // where t12 lies.
      c.r3 = uint32_t(c.r3) >= 729 ? 0 : texts_ + 8 * uint32_t(c.r3);
    });
    rex::StoreF32(base(), kAlphaScale, 255.0f);
    rex::StoreF32(base(), kMid, 0.5f);
    rex::CopyToGuest(base(), kFormat, "%s", 3);
    colour_ = Alloc(4);
    rex::Store32(base(), colour_, 0x11223344);
    // A routine has to follow this pointer to get the colour; unchanged, it reads c=11223344 in a
    // logged line.
    rex::Store32(base(), sh::kHighlightColourPointer, colour_);
    const std::pair<uint32_t, float> constants[] = {
        {addr::kMenuListFontSize, 16.0f},     {addr::kMenuListCharSpacing, 2.0f}, {addr::kMenuListLineSpacing, 4.0f},
        {addr::kMenuTitleFontWidth, 24.0f},   {addr::kMenuTitleFontHeight, 26.0f}, {addr::kMenuHighlightLeftPad, 6.0f},
        {addr::kMenuHighlightWidthPad, 12.0f}};
    for (auto [at, v] : constants) rex::StoreF32(base(), at, v);

    FakeAt(gfx::kTextDrawRecordInit).Does([](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < graphics::text_record::kSize; i += 4) rex::Store32(b, uint32_t(c.r3) + i, 0);
    });
    FakeAt(gfx::kFontRefInit).Does([](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < graphics::font_ref::kSize; i += 4) rex::Store32(b, uint32_t(c.r3) + i, 0);
    });
    FakeAt(gfx::kFontRefBind).Does([this](PPCContext& c, uint8_t* b) {
      calls_.push_back("FontRefBind(" + std::to_string(c.r4) + ")");
      rex::Store32(b, uint32_t(c.r3) + graphics::font_ref::kFontNumber, uint32_t(c.r4));
      // Font 3 gets a height of 15. A later size call overwrites it, so the order of bind and size
      // calls changes what a routine reads back.
      rex::StoreF32(b, uint32_t(c.r3) + graphics::font_ref::kDisplayHeight, 5.0f * float(c.r4));
    });
    FakeAt(gfx::kFontRefSelectVariant).Does([this](PPCContext& c, uint8_t*) {
      calls_.push_back("FontRefSelectVariant(" + std::to_string(c.r4) + ")");
    });
    FakeAt(gfx::kFontRefSetSize).Does([this](PPCContext& c, uint8_t* b) {
      calls_.push_back("FontRefSetSize(" + Num(c.f1) + "," + Num(c.f2) + ")");
      rex::StoreF32(b, uint32_t(c.r3) + graphics::font_ref::kDisplayHeight, float(c.f2));
    });
    FakeAt(gfx::kFontRefSetSizeLocalized).Does([this](PPCContext& c, uint8_t* b) {
      calls_.push_back("FontRefSetSizeLocalized(" + Num(c.f1) + ")");
      rex::StoreF32(b, uint32_t(c.r3) + graphics::font_ref::kDisplayHeight, float(c.f1));
    });
    FakeAt(gfx::kTextMeasure).Does([this](PPCContext& c, uint8_t* b) {
      calls_.push_back("TextMeasure(" + Str(uint32_t(c.r5)) + "," + std::to_string(c.r6) + "," + Num(c.f1) + ")");
      // The width follows the count passed, not the string itself: t12 with a count of 3 measures
      // 30 by 20, while a count of 4 would give 40.
      rex::StoreF32(b, uint32_t(c.r3), 10.0f * float(c.r6));
      rex::StoreF32(b, uint32_t(c.r3) + 4, 20.0f);
    });
    // There is no flags argument here, so format and text sit one register lower and the line
    // shows flags as 1.
    FakeAt(gfx::kTextPrintfDefault).Does([this](PPCContext& c, uint8_t* b) { Printed(b, uint32_t(c.r3), 1, uint32_t(c.r4), uint32_t(c.r5)); });
    FakeAt(gfx::kTextPrintfFlags).Does([this](PPCContext& c, uint8_t* b) {
      Printed(b, uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6));
    });
    FakeAt(sh::kUiTransitionRefresh).Does([this](PPCContext& c, uint8_t* b) {
      calls_.push_back("Refresh(" + Arg(uint32_t(c.r3)) + "," + std::to_string(c.r5) + "," + std::to_string(c.r6) + ")");
      const auto it = elements_.find({uint32_t(c.r3), uint32_t(c.r5)});
      // r3 carries the transition in and the answer out, so the lookup must come before this line.
      // For an element not laid, 0 stands and the caller's floats are left untouched.
      c.r3 = 0;
      if (it == elements_.end()) return;
      for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(b, uint32_t(c.r4) + 4 * i, it->second[i]);
      c.r3 = 1;
    });
    FakeAt(sh::kUiTransitionHoldStep).Does([this](PPCContext& c, uint8_t*) {
      calls_.push_back("HoldStep(" + Arg(uint32_t(c.r3)) + "," + Num(c.f1) + "," + Num(c.f2) + "," + Num(c.f3) + ")");
    });
    FakeAt(text_draw::addr::kDrawQueueAddQuad).Does([this](PPCContext& c, uint8_t* b) {
      // Colour prints in hex, and the last slot argument is signed, so 0xFFFFFFFF reads as -1.
      const uint32_t q = uint32_t(c.r3);
      std::ostringstream s;
      s << "Quad(" << Num(rex::LoadF32(b, q + graphics::quad_record::kX)) << "," << Num(rex::LoadF32(b, q + graphics::quad_record::kY)) << ","
        << Num(rex::LoadF32(b, q + graphics::quad_record::kWidth)) << "," << Num(rex::LoadF32(b, q + graphics::quad_record::kHeight)) << ",blend="
        << rex::Load32(b, q + graphics::quad_record::kBlendMode) << ",c=" << std::hex << rex::Load32(b, q + graphics::quad_record::kColour) << std::dec
        << ",lay=" << rex::Load32(b, q + graphics::quad_record::kSpace) << ",slot=" << c.r4 << "," << c.r5 << "," << int32_t(c.r6) << ")";
      calls_.push_back(s.str());
    });
    FakeAt(sh::kSpriteTrioPlace).Does([this](PPCContext& c, uint8_t*) {
      calls_.push_back("Arrows(" + Arg(uint32_t(c.r3)) + ",anchor=" + std::to_string(c.r4) + ",layer=" + std::to_string(c.r5) +
                       "," + Num(c.f1) + "," + Num(c.f2) + ",w=" + Num(c.f3) + ",s=" + Num(c.f4) + ")");
    });
  }

  // Stops after 64 bytes even without a terminator. The word null tells a null address from an
  // empty string.
  std::string Str(uint32_t at) {
    if (at == 0) return "null";
    std::string s;
    while (s.size() < 64 && rex::Load8(base(), at + uint32_t(s.size())) != 0) s += char(rex::Load8(base(), at + uint32_t(s.size())));
    return s;
  }
  void Printed(uint8_t* b, uint32_t record, uint32_t flags, uint32_t format, uint32_t text) {
    std::ostringstream s;
    // The font number is read through the record's pointer, so the font reference must still be in
    // place at the print. The format is compared by address: any address but kFormat adds
    // ",plain", whatever characters it holds.
    const uint32_t font = rex::Load32(b, record + graphics::text_record::kFontRef);
    s << "Text(" << flags << "," << Str(text) << (format == kFormat ? "" : ",plain") << ",c=" << std::hex
      << rex::Load32(b, record + graphics::text_record::kTextColour) << std::dec << ",at=" << Num(rex::LoadF32(b, record + graphics::text_record::kPenX)) << ","
      << Num(rex::LoadF32(b, record + graphics::text_record::kPenY)) << ",slot=" << rex::Load32(b, record + graphics::text_record::kLayer)
      << ",lay=" << rex::Load32(b, record + graphics::text_record::kSpace) << ",font=" << int32_t(rex::Load32(b, font + graphics::font_ref::kFontNumber)) << ")";
    // The pen and the line start go together.
    EXPECT_EQ(rex::LoadF32(b, record + graphics::text_record::kPenX), rex::LoadF32(b, record + graphics::text_record::kLineStartX));
    EXPECT_EQ(rex::LoadF32(b, record + graphics::text_record::kPenY), rex::LoadF32(b, record + graphics::text_record::kLineStartY));
    calls_.push_back(s.str());
  }
  // Laying the same transition and key again replaces the earlier values.
  void Element(uint32_t transition, uint32_t key, float x, float y, float fade) { elements_[{transition, key}] = {x, y, fade}; }
  void Draw(uint32_t routine, uint32_t menu) {
    // Calls logged by set-up or by opening the menu are dropped here.
    calls_.clear();
    Call(routine, {menu});
  }
  // The recorded lines, leaving out the set-up of the font and transition queries.
  std::vector<std::string> Drawn() { return Only({"Text(", "TextMeasure", "Quad", "HoldStep", "Arrows", "SpriteTrioRelease"}); }

  std::map<std::pair<uint32_t, uint32_t>, std::array<float, 3>> elements_;
  uint32_t colour_ = 0;
};

}  // namespace game::screens::testing
