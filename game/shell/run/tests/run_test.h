/*
 * Replaces the guest routines that the code under test calls with lambdas that take their
 * arguments from the PPC registers and answer from the fixture's members. A test sets inputs such
 * as work RAM bytes, slots, poses or the mode, runs the code, then inspects the recorded vectors.
 * The lambdas read those members at call time, so a test may change them between calls. Work RAM
 * lives in a host vector, while descriptors, text records and the notification state are read and
 * written in guest memory through the rex accessors.
 */
#pragma once
// The fixture of the run display's tests: the emulated work RAM as a little-endian byte array behind
// the accessors, the mode and phase queries, recording sprite slots (tests mark slots finished and
// give them transforms), a scripted anchor service, and recorders of text output and queued sprites.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/machine/addresses.h"
#include "game/resources/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/run_display_layout.h"
#include "game/text_draw/addresses.h"
#include "guest/containers.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::shell::testing {

using RecordBytes = std::vector<std::pair<uint32_t, uint8_t>>;
#include "run_records.inc"

// The window covers 0x500000 up to, but not including, 0x600000. An index into ram_ is the address
// minus kRamFirst, so 0x501460 is byte 0x1460.
constexpr uint32_t kRamFirst = 0x500000, kRamSize = 0x100000;
constexpr uint32_t kRunRecordAt = 0x540000;  // where the tests' run record lies in work RAM

struct Anchor {
  uint32_t part;
  float x, y, opacity;
};

// An id of 0 means nothing has been shown since the last reset, and such a slot counts as finished
// whatever its flag says.
struct Slot {
  uint32_t id = 0;
  bool finished = false;
  float x = 0, y = 0;          // the last position set
  bool has_transform = false;  // a 2D sprite whose transform the slot answers
  float tx = 0, ty = 0;
  float time = 0;
};

// Copied out of the text record during the print call, so later changes to the record do not alter
// it. The format is kept unexpanded and the argument raw.
struct Print {
  uint32_t flags;
  std::string format, text;
  uint32_t argument;
  uint8_t colour[4];
  float x, y;
  int32_t layer, code;
  float extra_x, extra_y;
};

struct Queued {
  uint32_t key, flags;
  float x, y, scale_x, scale_y;
  uint32_t a, b, queue;
};

class RunTest : public rex::testing::GuestTest {
 protected:
  // ram_ must be sized before SetRamWord runs, because the bounds-checked access would throw on an
  // empty vector.
  void SetUp() override {
    GuestTest::SetUp();
    ram_.assign(kRamSize, 0);
    FakeWorkRam();
    FakeAt(emu_hooks::addr::kGetMode).Does([this](PPCContext& c, uint8_t*) { c.r3 = mode_; });
    FakeAt(bridges::addr::kBridgeTestPhase21Or22).Does([this](PPCContext& c, uint8_t*) { c.r3 = phase_ ? 1 : 0; });
    FakeAt(bridges::addr::kEmuStateByte501460).Does([this](PPCContext& c, uint8_t*) { c.r3 = Ram8(0x501460); });
    FakeAt(bridges::addr::kEmuReadMode501460).Does([this](PPCContext& c, uint8_t*) {
      const uint8_t b = Ram8(0x501460);
      // Swaps 1 and 2 and turns the rest into 0, while the fake above returns the raw byte: after
      // SetVariant(2) one answers 2 and the other 1.
      c.r3 = b == 2 ? 1 : b == 1 ? 2 : 0;
    });
    FakeSlots();
    FakeAnchors();
    FakeText();
    // The pointer through which the run record is found. LayRecord does not update it, so a test
    // that lays a record elsewhere must set this word itself.
    SetRamWord(0x501220, kRunRecordAt);
  }

  // ---- work RAM ----
  void FakeWorkRam() {
    // Builds a read of the given width: r4 is the work RAM address and r3 the guest address that
    // receives the value. Bytes 34 12 read at width 2 become 0x1234 before the store. The inner
    // lambda copies width because it outlives this function.
    auto read = [this](uint32_t width) {
      return [this, width](PPCContext& c, uint8_t* b) {
        const uint32_t at = uint32_t(c.r4);
        // The expectation records a failure but does not stop the fake; Ram8 then throws for a
        // byte outside the window.
        EXPECT_TRUE(at >= kRamFirst && at + width <= kRamFirst + kRamSize) << std::hex << at;
        uint32_t v = 0;
        for (uint32_t k = 0; k < width; ++k) v |= uint32_t(Ram8(at + k)) << (8 * k);
        const uint32_t dest = uint32_t(c.r3);
        if (width == 1) rex::Store8(b, dest, uint8_t(v));
        else if (width == 2) rex::Store16(b, dest, uint16_t(v));
        else rex::Store32(b, dest, v);
        ++reads_;
      };
    };
    // The register roles are the reverse of a read: r3 is the work RAM address and r4 points to
    // the value in guest memory.
    auto write = [this](uint32_t width) {
      return [this, width](PPCContext& c, uint8_t* b) {
        const uint32_t at = uint32_t(c.r3), src = uint32_t(c.r4);
        EXPECT_TRUE(at >= kRamFirst && at + width <= kRamFirst + kRamSize) << std::hex << at;
        const uint32_t v = width == 1 ? rex::Load8(b, src) : width == 2 ? rex::Load16(b, src) : rex::Load32(b, src);
        for (uint32_t k = 0; k < width; ++k) ram_[at - kRamFirst + k] = uint8_t(v >> (8 * k));
        // The width is not logged, so a byte write and a word write of the same value look alike.
        // Tests that use SetRam8 or LayRecord leave no entry here.
        writes_.push_back({at, v});
      };
    };
    FakeAt(mc::kWorkRamRead8).Does(read(1));
    FakeAt(mc::kWorkRamRead16).Does(read(2));
    FakeAt(mc::kWorkRamRead32).Does(read(4));
    FakeAt(mc::kWorkRamWrite8).Does(write(1));
    FakeAt(mc::kWorkRamWrite16).Does(write(2));
    FakeAt(mc::kWorkRamWrite32).Does(write(4));
  }
  // An address below kRamFirst wraps to a huge unsigned index, so at() throws for it as well as
  // for one past the end.
  uint8_t Ram8(uint32_t at) const { return ram_.at(at - kRamFirst); }
  void SetRam8(uint32_t at, uint8_t v) { ram_.at(at - kRamFirst) = v; }
  uint32_t RamWord(uint32_t at) const {
    uint32_t v = 0;
    for (uint32_t k = 0; k < 4; ++k) v |= uint32_t(Ram8(at + k)) << (8 * k);
    return v;
  }
  void SetRamWord(uint32_t at, uint32_t v) {
    for (uint32_t k = 0; k < 4; ++k) SetRam8(at + k, uint8_t(v >> (8 * k)));
  }
  // Lays a packed run record at `at` (the tests' run record by default), clearing what was there.
  void LayRecord(const RecordBytes& record, uint32_t at = kRunRecordAt) {
    // Offsets that the record leaves out read as zero afterwards. The full 0x1C0 bytes from `at`
    // must lie inside the window.
    std::fill(ram_.begin() + (at - kRamFirst), ram_.begin() + (at - kRamFirst) + 0x1C0, 0);
    for (auto [offset, byte] : record) SetRam8(at + offset, byte);
  }
  void SetVariant(uint8_t variant) { SetRam8(0x501460, variant); }
  // Stored low byte first: 0x0123 puts 0x23 at offset 0x12C and 0x01 at 0x12D.
  void SetProgress(uint16_t c) {
    SetRam8(kRunRecordAt + 0x12C, uint8_t(c));
    SetRam8(kRunRecordAt + 0x12D, uint8_t(c >> 8));
  }

  // ---- sprite slots ----
  void FakeSlots() {
    FakeAt(res::kSpriteSlotReset).Does([this](PPCContext& c, uint8_t*) {
      resets_.push_back(uint32_t(c.r3));
      // Replaces the whole slot, so a finished mark, transform or time that a test set earlier is
      // lost; set them after the code's reset.
      slots_[uint32_t(c.r3)] = Slot{};
    });
    FakeAt(res::kSpriteSlotShow).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t slot = uint32_t(c.r3);
      shows_.push_back({slot, uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6)});
      // Only the id changes; a finished mark left from before the show stays. Ids count up from
      // 1000 across all slots, which tells a second show from the first.
      slots_[slot].id = next_id_++;
    });
    FakeAt(res::kSpriteSlotSetPos).Does([this](PPCContext& c, uint8_t* b) {
      Slot& s = slots_[uint32_t(c.r3)];
      s.x = rex::LoadF32(b, uint32_t(c.r4));
      s.y = rex::LoadF32(b, uint32_t(c.r4) + 4);
    });
    FakeAt(res::kSpriteSlotGetId).Does([this](PPCContext& c, uint8_t*) { c.r3 = slots_[uint32_t(c.r3)].id; });
    FakeAt(res::kSpriteSlotIsFinished).Does([this](PPCContext& c, uint8_t*) {
      const Slot& s = slots_[uint32_t(c.r3)];
      c.r3 = s.id == 0 || s.finished ? 1 : 0;
    });
    FakeAt(res::kSpriteSlotGetFloat).Does([this](PPCContext& c, uint8_t*) { c.f1 = slots_[uint32_t(c.r3)].time; });
    FakeAt(res::kSpriteSlotQueryState).Does([this](PPCContext& c, uint8_t* b) {
      const Slot& s = slots_[uint32_t(c.r3)];
      // Without a transform the answer is 0 and the caller's output stays untouched.
      if (!s.has_transform) {
        c.r3 = 0;
        return;
      }
      // Clears the whole output first, so fields other than the point read zero.
      rex::FillGuest(b, uint32_t(c.r4), 0, assets::layout_point::kSize);
      rex::StoreF32(b, uint32_t(c.r4) + assets::layout_point::kPoint, s.tx);
      rex::StoreF32(b, uint32_t(c.r4) + assets::layout_point::kPoint + 4, s.ty);
      c.r3 = 1;
    });
  }

  // ---- anchors of animations ----
  void FakeAnchors() {
    FakeAt(as::kIdObjectDescInit).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t desc = uint32_t(c.r3);
      rex::FillGuest(b, desc, 0, assets::id_desc::kSize);
      rex::Store32(b, desc + assets::id_desc::kKey, 0xFFFFFFFFu);
      rex::StoreF32(b, desc + assets::id_desc::kStartOverride, -1.0f);
      // The map is constructed after the fill, which would otherwise wipe its initial state.
      guest::GuestMap(c, b, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Construct();
    });
    FakeAt(as::kIdObjectApplyDesc).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t desc = uint32_t(c.r3);
      const uint32_t key = rex::Load32(b, desc + assets::id_desc::kKey), sequence = rex::Load32(b, desc + assets::id_desc::kElementKey);
      // Logged before the lookup, so a request for a pose no test supplied is still recorded. The
      // time is -1 when the caller keeps the initial start override.
      evaluations_.push_back({key, sequence, rex::LoadF32(b, desc + assets::id_desc::kStartOverride)});
      guest::GuestMap m(c, b, uint32_t(c.r4), assets::kLayoutPointNodeSize);
      // An unknown key and sequence pair yields an empty list, leaving the caller's map without
      // new parts.
      for (const Anchor& anchor : poses_[{key, sequence}]) {
        const uint32_t p = m.Payload(m.InsertUnique(anchor.part).first);
        rex::StoreF32(b, p + assets::layout_point::kPoint, anchor.x);
        rex::StoreF32(b, p + assets::layout_point::kPoint + 4, anchor.y);
        rex::StoreF32(b, p + assets::layout_point::kOpacity, anchor.opacity);
      }
    });
  }

  // ---- text and queued sprites ----
  void FakeText() {
    FakeAt(gfx::kTextDrawRecordInit).Does([](PPCContext& c, uint8_t* b) {
      rex::FillGuest(b, uint32_t(c.r3), 0, graphics::text_record::kSize);
      rex::Store32(b, uint32_t(c.r3) + graphics::text_record::kLayer, 6);
    });
    FakeAt(gfx::kFontRefInit).Does([](PPCContext& c, uint8_t* b) { rex::FillGuest(b, uint32_t(c.r3), 0, graphics::font_ref::kSize); });
    FakeAt(gfx::kFontRefBind).Does([this](PPCContext& c, uint8_t*) { fonts_.push_back(int32_t(c.r4)); });
    FakeAt(gfx::kFontRefSelectVariant);
    FakeAt(gfx::kFontRefSetSizeLocalized);
    // Shared by both print fakes, which copy it. With `text` true the argument is a guest string
    // address, and null gives an empty text; otherwise only the raw argument is kept.
    auto print = [this](PPCContext& c, uint8_t* b, uint32_t flags, uint32_t format, uint32_t argument, bool text) {
      const uint32_t record = uint32_t(c.r3);
      Print p{};
      p.flags = flags;
      p.format = rex::LoadString(b, format);
      p.text = text && argument ? rex::LoadString(b, argument) : "";
      p.argument = argument;
      for (uint32_t k = 0; k < 4; ++k) p.colour[k] = rex::Load8(b, record + graphics::text_record::kTextColour + k);
      p.x = rex::LoadF32(b, record + graphics::text_record::kPenX);
      p.y = rex::LoadF32(b, record + graphics::text_record::kPenY);
      p.layer = int32_t(rex::Load32(b, record + graphics::text_record::kLayer));
      p.code = int32_t(rex::Load32(b, record + graphics::text_record::kSpace));
      // The caller must have stored a font reference in the record, since the init fake leaves the
      // field zero.
      const uint32_t font = rex::Load32(b, record + graphics::text_record::kFontRef);
      p.extra_x = rex::LoadF32(b, font + graphics::font_ref::kExtraX);
      p.extra_y = rex::LoadF32(b, font + graphics::font_ref::kExtraY);
      prints_.push_back(p);
    };
    FakeAt(gfx::kTextPrintfDefault).Does([print](PPCContext& c, uint8_t* b) { print(c, b, 1, uint32_t(c.r4), uint32_t(c.r5), true); });
    FakeAt(gfx::kTextPrintfFlags).Does([print](PPCContext& c, uint8_t* b) { print(c, b, uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6), false); });
    FakeAt(assets::addr::kIdObjectDescInit3D).Does([](PPCContext& c, uint8_t* b) {
      rex::FillGuest(b, uint32_t(c.r3), 0, assets::id_desc_3d::kSize);
    });
    FakeAt(hud::addr::kSpriteDescInit).Does([](PPCContext& c, uint8_t* b) {
      rex::FillGuest(b, uint32_t(c.r3), 0, assets::id_desc_3d::kSize);
      // Unlike the 3D init above, which leaves the scale zero, this one starts all three scale
      // factors at 1.
      for (uint32_t k = 0; k < 3; ++k) rex::StoreF32(b, uint32_t(c.r3) + assets::id_desc_3d::kScale + 4 * k, 1.0f);
    });
    FakeAt(text_draw::addr::kDrawQueueAddDesc).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t desc = uint32_t(c.r3);
      queued_.push_back({rex::Load32(b, desc + assets::id_desc_3d::kKey), rex::Load32(b, desc + assets::id_desc_3d::kDrawFlags),
                         rex::LoadF32(b, desc + assets::id_desc_3d::kFloats), rex::LoadF32(b, desc + assets::id_desc_3d::kFloats + 4),
                         rex::LoadF32(b, desc + assets::id_desc_3d::kScale), rex::LoadF32(b, desc + assets::id_desc_3d::kScale + 4), uint32_t(c.r4),
                         uint32_t(c.r5), uint32_t(c.r6)});
    });
    label_ = Alloc(64);
    LayString(label_, "RUN");
    // Only text 0x14F exists; other ids get a null address.
    FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t*) { c.r3 = c.r3 == 0x14F ? label_ : 0; });
    FakeAt(emu_hooks::addr::kModeBlockFloat).Does([this](PPCContext& c, uint8_t*) { c.f1 = run_value_; });
  }

  // Whether a logged line contains `part`.
  bool LogHas(std::string_view part) {
    for (const std::string& t : LogTexts())
      if (t.find(part) != std::string::npos) return true;
    return false;
  }

  // ---- the notification state ----
  uint32_t State(uint32_t field) const { return rex::Load32(base(), addr::kEmuNotifyState + field); }
  float StateF(uint32_t field) const { return rex::LoadF32(base(), addr::kEmuNotifyState + field); }
  // Entries are four bytes each and read as signed, so Ring(2) loads the word at kRing + 8.
  int32_t Ring(uint32_t k) const { return int32_t(State(notify_state::kRing + 4 * k)); }
  // Writes just the listed indices; other amounts keep their values.
  void SetAmounts(std::initializer_list<std::pair<uint32_t, uint32_t>> amounts) {
    for (auto [index, amount] : amounts) rex::Store32(base(), addr::kEmuAmountTable + 4 * index, amount);
  }

  uint32_t mode_ = 3;
  bool phase_ = true;
  double run_value_ = 0.0;
  std::vector<uint8_t> ram_;
  uint32_t reads_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> writes_;
  std::map<uint32_t, Slot> slots_;
  uint32_t next_id_ = 1000;
  std::vector<uint32_t> resets_;
  // One entry per show: the slot address, then r4, r5 and r6 as passed.
  std::vector<std::vector<uint32_t>> shows_;
  struct Evaluation {
    uint32_t key, sequence;
    float time;
  };
  std::vector<Evaluation> evaluations_;
  std::map<std::pair<uint32_t, uint32_t>, std::vector<Anchor>> poses_;
  std::vector<int32_t> fonts_;
  std::vector<Print> prints_;
  std::vector<Queued> queued_;
  uint32_t label_ = 0;
};

}  // namespace game::shell::testing
