/*
 * Runs guest draw functions against a hand-laid lobby and turns their output into text lines that
 * tests compare. SetUp allocates the guest data, writes the constants and installs the fakes; a
 * test then lays members, rows and settings, and Run clears the logs, calls the function with the
 * lobby in r3 and returns the lines. The fakes read the fixture's fields when they are called, so
 * a test can change what is shown, pending or absent between two runs. Only picks out lines by
 * prefix, which keeps an expectation independent of unrelated output.
 */
#pragma once
// The views' fixture: a zeroed lobby object in guest memory, the layout constants laid with role
// values, and recording fakes of the 2D, queue, transition and system services. Each queued item
// becomes one line; texts resolve to "T<id>" strings so a line names the text id it printed.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/hud/draw_desc_layout.h"
#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::online::testing {

// A derived fixture must call this SetUp before its own, since L() and T() are built on the
// allocation made here.
class ViewTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    L_ = Alloc(lobby::kSize, 16);
    // Fields a test does not set therefore read as zero or null, which the expectations rely on.
    std::memset(rex::HostPtr(base(), L_), 0, lobby::kSize);
    // Eight bytes per text are enough for the longest one, "T799" with its terminator, and let the
    // text fake find an id by multiplication.
    texts_ = Alloc(800 * 8);
    for (uint32_t id = 0; id < 800; ++id) LayString(texts_ + 8 * id, "T" + std::to_string(id));
    // There is room for eight nodes, so Member(i) is valid for i from 0 to 7 and Members(n) for n
    // up to 8.
    nodes_ = Alloc(8 * member_node::kSize, 16);
    std::memset(rex::HostPtr(base(), nodes_), 0, 8 * member_node::kSize);
    entries_ = Alloc(40 * session_entry::kSize, 16);
    std::memset(rex::HostPtr(base(), entries_), 0, 40 * session_entry::kSize);
    LayData();
    LayFakes();
  }

  void LayData() {
    // The column offsets are spread 100 apart so that a printed position names the constant behind
    // it. A row anchored at (14, 40) puts its name at 714,42, which is 14 + kNameX 700 and 40 +
    // kNameY 2, and its side tag at 314,43.
    const std::pair<uint32_t, float> floats[] = {
        {on::view::kAlphaScale, 255},   {on::view::kQualityScale, 0.01f}, {on::view::kQualityBias, 0},  {on::view::kSpacing1, 1},
        {on::view::kSpacing2, 2},       {on::view::kAttributeSpacing, 3}, {on::view::kTitleWidth, 20},  {on::view::kTitleHeight, 21},
        {on::view::kSubtitleSize, 14},  {on::view::kSettingsSize, 12},    {on::view::kBoxSize, 10},     {on::view::kValueDrop, 5},
        {on::view::kDigitScale, 2},     {on::view::kCursorOffset, 1},     {on::view::kCursorSize, 9},   {on::view::kMemberIconY, 1},
        {on::view::kQualityX, 100},     {on::view::kHostX, 200},          {on::view::kSideTagX, 300},   {on::view::kReminderTextX, 400},
        {on::view::kReadyBoxX, 500},    {on::view::kIdentityX, 600},      {on::view::kNameX, 700},      {on::view::kNameY, 2},
        {on::view::kSideTagY, 3},       {on::view::kBandHeight, 8},       {on::view::kBoxWideWidth, 30}, {on::view::kBannerX, 10},
        {on::view::kShadowOffset, 2},   {on::view::kMemberWidth, 40},     {on::view::kMarginFactor, 0.5f},
        {on::view::kListCursorOffset, 1}, {on::view::kListNameX, 10},     {on::view::kListCountX, 20},  {on::view::kListQualityX, 30},
        {on::view::kListHostX, 40},     {on::view::kListSecondIconX, 50}, {on::view::kListRowTextY, 2}, {on::view::kListRowIconY, 1},
        {on::view::kListValueDrop, 5},  {on::view::kCountSpacing, 4}};
    for (auto [at, v] : floats) rex::StoreF32(base(), at, v);
    LayString(on::view::kPlainFormat, "%s");
    LayString(on::view::kSideTags, "A");
    // The tags lie 16 bytes apart, so the second one is reached as index 1 of a table with that
    // stride.
    LayString(on::view::kSideTags + 16, "B");
    LayString(on::view::kReminderText, "remind");
    LayString(on::view::kBannerFormat, "%s|%s");
    LayString(on::view::kBannerTail, "tail");
    // Each two-string format has its own separator (|, + or /), so a line also tells which format
    // was used: T393|T394 is the banner, T388+T13 the status line.
    LayString(on::view::kPairFormat, "%s+%s");
    LayString(on::view::kStatusTail, "stail");
    LayString(on::view::kRowPairFormat, "%s/%s");
    // Digit d gets key 0xD0 + d and prints as "d0" to "d9". A countdown of 5999 ticks is 99 whole
    // seconds at 60 per second and shows d9 twice.
    for (uint32_t d = 0; d < 10; ++d) rex::Store32(base(), scenes::addr::kEntrantDigitKeys + 4 * d, 0xD0 + d);
  }

  // Default stream formatting drops trailing zeros, so 10.0f prints as "10" and expected lines can
  // use plain integers.
  static std::string F(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
  }
  void Note(const std::string& s) { lines_.push_back(s); }

  // Expands a format with the call's string arguments (r_first on).
  std::string Format(uint32_t format, const PPCContext& c, int first) {
    const std::string f = rex::LoadString(base(), format);
    std::string out;
    // Arguments are taken from registers only, with index 0 standing for r3. Starting at r5 leaves
    // room for four %s and starting at r6 for three; a format with more would read past this
    // array.
    const uint64_t regs[] = {c.r3, c.r4, c.r5, c.r6, c.r7, c.r8};
    int arg = first;
    for (size_t i = 0; i < f.size(); ++i) {
      // Only %s is expanded; other characters, including other conversions, are copied as they
      // stand.
      if (f[i] == '%' && i + 1 < f.size() && f[i + 1] == 's') {
        out += rex::LoadString(base(), uint32_t(regs[arg++ - 3]));
        ++i;
      } else {
        out += f[i];
      }
    }
    return out;
  }
  std::string Record(uint32_t rec) {
    std::ostringstream s;
    // The colour is hex without padding, so opaque white is ffffffff but black at half fade is
    // just 7f. The layer comes from the record here, whereas sprites and quads get theirs in r4.
    s << std::hex << rex::Load32(base(), rec + graphics::text_record::kTextColour) << std::dec << " " << F(rex::LoadF32(base(), rec + graphics::text_record::kPenX))
      << "," << F(rex::LoadF32(base(), rec + graphics::text_record::kPenY)) << " L" << rex::Load32(base(), rec + graphics::text_record::kLayer) << " m"
      << rex::Load32(base(), rec + graphics::text_record::kSpace);
    return s.str();
  }

  void LayFakes() {
    // These calls leave no line in the log, so expectations cannot see them.
    for (uint32_t at : {graphics::addr::kTextDrawRecordInit, graphics::addr::kFontRefInit, assets::addr::kIdObjectDescInit3D,
                        graphics::addr::kFontRefSetSizeLocalized, graphics::addr::kFontRefSelectVariant}) {
      FakeAt(at);
    }
    // Clearing the descriptor and setting its three scales to 1 makes a sprite print "s1" unless
    // the view sets a scale itself, as the countdown digits do with "s2".
    FakeAt(hud::addr::kSpriteDescInit).Does([](PPCContext& c, uint8_t* b) {
      std::memset(rex::HostPtr(b, uint32_t(c.r3)), 0, hud::sprite_desc::kSize);
      for (int i = 0; i < 3; ++i) rex::StoreF32(b, uint32_t(c.r3) + hud::sprite_desc::kScale + 4 * i, 1.0f);
    });
    FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t id = uint32_t(c.r3);
      // The id is noted before it is checked, so a request that gets a null answer still reaches
      // ExpectOnlySaneIds.
      asked_.insert(id);
      c.r3 = (id < 729 && !missing_.count(id)) ? texts_ + 8 * id : 0;
    });
    FakeAt(graphics::addr::kFontRefBind).Does([this](PPCContext& c, uint8_t*) { Note("font " + std::to_string(c.r4)); });
    FakeAt(graphics::addr::kFontRefSetSize).Does([this](PPCContext& c, uint8_t*) { Note("size " + F(c.f1) + "x" + F(c.f2)); });
    // The keys are transition addresses as T(i) returns them, not indexes.
    FakeAt(shell::addr::kUiTransitionIsShown).Does([this](PPCContext& c, uint8_t*) { c.r3 = shown_.count(uint32_t(c.r3)); });
    FakeAt(shell::addr::kUiTransitionRefresh).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t key = uint32_t(c.r5);
      // An absent element returns 0 and leaves the caller's record untouched, so whatever that
      // record held before stays visible. The stale-anchor test depends on this: without 1108 the
      // box runs from (7, 70) to the old (13, 30) and prints as 6x-40.
      if (absent_.count(key)) {
        c.r3 = 0;
        return;
      }
      // Element n sits at (n mod 100, n mod 10 * 10) with fade 0.5 (alpha 127); rows 1614/1615 pitch 10.
      rex::StoreF32(b, uint32_t(c.r4), float(key % 100));
      // For example, element 1107 lands at (7, 70) and 1614 at (14, 40).
      rex::StoreF32(b, uint32_t(c.r4) + 4, float(key % 10) * 10.0f);
      rex::StoreF32(b, uint32_t(c.r4) + 8, 0.5f);
      c.r3 = 1;
    });
    FakeAt(shell::addr::kUiTransitionHoldStep).Does([this](PPCContext& c, uint8_t*) { Note("hold " + F(c.f1) + "," + F(c.f2) + " " + F(c.f3)); });
    // The descriptor is turned into text during the call, so a view may reuse the same one for its
    // next sprite without changing lines already logged.
    FakeAt(text_draw::addr::kDrawQueueAddDesc).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t d = uint32_t(c.r3);
      std::ostringstream s;
      s << "sprite " << std::hex << rex::Load32(b, d + hud::sprite_desc::kKey) << std::dec << " " << F(rex::LoadF32(b, d + hud::sprite_desc::kX)) << ","
        << F(rex::LoadF32(b, d + hud::sprite_desc::kY)) << " " << std::hex << rex::Load32(b, d + hud::sprite_desc::kFlags) << std::dec << " m"
        << rex::Load32(b, d + hud::sprite_desc::kSpace) << " L" << c.r4 << " s" << F(rex::LoadF32(b, d + hud::sprite_desc::kScale));
      Note(s.str());
    });
    FakeAt(text_draw::addr::kDrawQueueAddQuad).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t r = uint32_t(c.r3);
      std::ostringstream s;
      s << "quad " << F(rex::LoadF32(b, r + graphics::quad_record::kX)) << "," << F(rex::LoadF32(b, r + graphics::quad_record::kY)) << " " << F(rex::LoadF32(b, r + graphics::quad_record::kWidth))
        << "x" << F(rex::LoadF32(b, r + graphics::quad_record::kHeight)) << " " << std::hex << rex::Load32(b, r + graphics::quad_record::kColour) << std::dec << " m"
        << rex::Load32(b, r + graphics::quad_record::kSpace) << " L" << c.r4;
      Note(s.str());
    });
    // The default printf has its format in r4 and arguments from r5, and is logged as flags 1. The
    // flagged one below carries its flags in r4, which moves the format to r5 and the arguments to
    // r6.
    FakeAt(graphics::addr::kTextPrintfDefault).Does([this](PPCContext& c, uint8_t*) {
      Note("text 1 " + Format(uint32_t(c.r4), c, 5) + " " + Record(uint32_t(c.r3)));
    });
    FakeAt(graphics::addr::kTextPrintfFlags).Does([this](PPCContext& c, uint8_t*) {
      Note("text " + std::to_string(c.r4) + " " + Format(uint32_t(c.r5), c, 6) + " " + Record(uint32_t(c.r3)));
    });
    FakeAt(graphics::addr::kTextOutput).Does([this](PPCContext& c, uint8_t* b) {
      std::string name;
      // Exactly r6 units are read with no stop at a zero, so a wrong length shows up in the logged
      // name. Each unit is cut to a char, so test names should stay ASCII.
      for (uint32_t i = 0; i < uint32_t(c.r6); ++i) name += char(rex::Load16(b, uint32_t(c.r5) + 2 * i));
      Note("name " + name + " " + Record(uint32_t(c.r3)));
    });
    FakeAt(graphics::addr::kTextRecordSetPosition).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t box = uint32_t(c.r4);
      rex::Store32(b, uint32_t(c.r3) + graphics::text_record::kSpace, uint32_t(c.r5));  // the mode goes with the box
      Note("box " + F(rex::LoadF32(b, box)) + "," + F(rex::LoadF32(b, box + 4)) + " " + F(rex::LoadF32(b, box + 8)) + "x" +
           F(rex::LoadF32(b, box + 12)));
    });
    // The size is the same for any string, which keeps geometry derived from it independent of the
    // text.
    FakeAt(graphics::addr::kTextMeasure).Does([](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, uint32_t(c.r3), 50.0f);
      rex::StoreF32(b, uint32_t(c.r3) + 4, 4.0f);
    });
    // The object pointer is only printed, never followed, so a test can use a plain number such as
    // 77 as the object.
    FakeAt(assets::addr::kIdObjectVcall27).Does([this](PPCContext& c, uint8_t*) {
      Note("place " + std::to_string(c.r3) + " " + F(c.f1) + "," + F(c.f2) + "," + F(c.f3));
    });
    FakeAt(assets::addr::kIdObjectVcall16).Does([this](PPCContext& c, uint8_t*) { Note("update " + std::to_string(c.r3) + " " + std::to_string(c.r4)); });
    FakeAt(addr::kLobbyHostMember).Does([this](PPCContext& c, uint8_t*) { c.r3 = host_; });
    FakeAt(services::addr::kJoinRequestPendingFor).Does([this](PPCContext& c, uint8_t*) {
      // An index of -1 asks about any user, and other values are taken as the active user. The
      // narrowing cast makes the comparison work on the low 32 bits of the register, however the
      // upper half was filled.
      c.r3 = int32_t(c.r3) == -1 ? pending_any_ : pending_active_;
    });
    FakeAt(services::addr::kActiveUserIndex).Returns(0);
    FakeAt(services::addr::kLanguageFlag).Does([this](PPCContext& c, uint8_t*) { c.r3 = language_; });
    FakeAt(services::addr::kUserInMemberList).Does([this](PPCContext& c, uint8_t*) { c.r3 = in_list_; });
    FakeAt(services::addr::kActiveUserMemberCount).Does([this](PPCContext& c, uint8_t*) { c.r3 = member_count_; });
  }

  uint32_t L() const { return L_; }
  uint32_t T(uint32_t i) const { return L_ + lobby::Transition(i); }
  // This is the member record inside the node, which is what row entries and the host pointer
  // hold; the list links use the node address instead.
  uint32_t Member(uint32_t i) const { return nodes_ + member_node::kSize * i + member_node::kMember; }
  // Lays member i (node i, listed in order) with a name, link value, side bit and ready byte.
  void Members(uint32_t n) {
    // Builds a circular list: Members(2) links sentinel, node 0, node 1 and back to the sentinel,
    // while Members(0) points the sentinel at itself. Only links and count change, so members laid
    // earlier keep their contents.
    const uint32_t s = L_ + lobby::kListSentinel;
    uint32_t prev = s;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t node = nodes_ + member_node::kSize * i;
      rex::Store32(base(), prev + member_node::kNext, node);
      prev = node;
    }
    rex::Store32(base(), prev + member_node::kNext, s);
    rex::Store32(base(), L_ + lobby::kListCount, n);
  }
  void Lay(uint32_t i, const std::u16string& name, uint16_t link, uint8_t side, uint8_t ready, uint64_t id = 0) {
    const uint32_t m = Member(i);
    // The whole name field is written, so a shorter name leaves nothing of an earlier one. A name
    // that fills the field gets no terminator, and a longer one is cut.
    for (uint32_t k = 0; k < member::kNameChars; ++k) rex::Store16(base(), m + member::kName + 2 * k, k < name.size() ? name[k] : 0);
    rex::Store16(base(), m + member::kFigure2, link);
    rex::Store8(base(), m + member::kAttribute + 3, side);
    rex::Store8(base(), m + member::kReadyByte, ready);
    rex::Store64(base(), m + member::kPlayerId, id);
  }
  void Rows(std::initializer_list<uint32_t> members) {
    uint32_t r = 0;
    // A zero entry is allowed and stands for a null row that still counts. Entries past the new
    // count keep their old values, so Rows({}) changes only the count.
    for (uint32_t m : members) rex::Store32(base(), L_ + lobby::kRowMembers + 4 * r++, m);
    rex::Store32(base(), L_ + lobby::kRowCount, r);
  }
  void Settings(std::initializer_list<uint8_t> s) {
    // Settings are numbered from 1, so byte 0 is left alone and Settings({0, 0, 0, 2}) makes
    // setting 4 equal 2. A short list leaves the later settings as they were.
    uint32_t k = 1;
    for (uint8_t v : s) rex::Store8(base(), L_ + lobby::kSettings + k++, v);
  }
  void Set32(uint32_t off, uint32_t v) { rex::Store32(base(), L_ + off, v); }
  void Set8(uint32_t off, uint8_t v) { rex::Store8(base(), L_ + off, v); }
  uint8_t Latch() { return rex::Load8(base(), L_ + lobby::kStatusLatch); }

  std::vector<std::string> Run(uint32_t fn) {
    // Both logs are cleared first, so they describe just this run; lines_ stays readable after the
    // return.
    lines_.clear();
    asked_.clear();
    Call(fn, {L_});
    return lines_;
  }
  // The lines of a run that start with a prefix.
  static std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
      // A prefix can match more than one id: "text 1 T36" covers T361 and T364, so add the
      // following space to pin an id.
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    }
    return out;
  }
  // Every text id the run asked for lies in a known group (ids below 729 that the views use).
  void ExpectOnlySaneIds() {
    for (uint32_t id : asked_) EXPECT_LT(id, 729u) << id;
  }

  uint32_t L_ = 0, texts_ = 0, nodes_ = 0, entries_ = 0, host_ = 0;
  // One member is the default count; the other answers start at 0, meaning no pending request,
  // language flag clear and user not listed.
  uint32_t pending_any_ = 0, pending_active_ = 0, language_ = 0, in_list_ = 0, member_count_ = 1;
  // Tests fill the first three sets to steer the fakes: transition addresses, element keys and
  // text ids. The last is output, collected by the text fake.
  std::set<uint32_t> shown_, absent_, missing_, asked_;
  std::vector<std::string> lines_;
};

}  // namespace game::online::testing
