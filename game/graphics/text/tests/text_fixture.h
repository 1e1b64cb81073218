/*
 * Gives text tests a guest memory image with known tables and stands fakes in for the resource,
 * language and draw queue calls. SetUp writes the tables and installs the fakes, so a derived
 * fixture runs it before its own setup. A test then builds a record with NewRecord, calls the
 * layer, and reads what was filed from texts and quads. The two capture functions copy a command
 * out of guest memory during the call itself, so the results stay valid after the guest reuses
 * that memory.
 */
#pragma once
// The 2D text tests' fixture: the game data the layer leaves open (K = 0.5, printable 0x20-0x7E, a
// table of coordinate spaces), the resource and language services faked, and the draw queue's
// commands captured as they are filed.

#include <gtest/gtest.h>

#include <vector>

#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/resources/addresses.h"
#include "game/services/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/startup.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::graphics::testing {

struct Vertex {
  float x, y, z, u, v;
  uint32_t colour;
};
// layer, queue_offset and queue come from the call's registers; the other fields are read from the
// command in guest memory.
struct QueuedText {
  uint32_t image_id, layer, queue_offset, queue;
  float origin_x, origin_y, scale_x, scale_y;
  uint32_t blend, second, space;
  std::vector<Vertex> vertices;
};
struct QueuedQuad {
  float x, y, w, h;
  uint32_t blend, colour, space, layer, queue_offset, queue;
};

// texts and quads grow in call order and are not cleared here, so a test that draws twice finds
// both results. Each test starts empty because gtest builds a new fixture object for it.
class TextTest : public rex::testing::GuestTest {
 protected:
  static constexpr float kK = 0.5f;
  // Coordinate space i: (i + 1) x 100 wide, (i + 1) x 50 high, flag i; entry 13 is 1280 x 720.
  static int32_t SpaceWidth(int i) { return i == 13 ? 1280 : (i + 1) * 100; }
  // Sides differ from entry to entry, so a lookup of the wrong space shows up in the numbers:
  // space 2 is 300 x 150, space 3 is 400 x 200.
  static int32_t SpaceHeight(int i) { return i == 13 ? 720 : (i + 1) * 50; }

  void SetUp() override {
    GuestTest::SetUp();
    rex::StoreF32(base(), addr::kCentringFactor, kK);
    // Two bytes per character code; codes below 0x20 and 0x7F get class 0.
    for (uint32_t c = 0; c < 128; ++c) rex::Store16(base(), addr::kCharClassTable + 2 * c, c >= 0x20 && c <= 0x7E ? 0x0008 : 0);
    for (int i = 0; i < 16; ++i) {
      const uint32_t e = addr::kCoordSpaceTable + uint32_t(i) * coord_space_entry::kSize;
      LayWords(e, {uint32_t(SpaceWidth(i)), uint32_t(SpaceHeight(i))});
      rex::Store8(base(), e + coord_space_entry::kFlag, uint8_t(i));
    }
    FakeAt(resources::addr::kResourceHandleInit);
    FakeAt(resources::addr::kResourceRelease);
    FakeAt(resources::addr::kResourceReleaseEx);
    at_exit_ = &FakeAt(guest::kRegisterAtExit);
    language_ = &FakeAt(services::addr::kLanguageFlag).Returns(0);
    FakeAt(text_draw::addr::kDrawQueueAddText).Does([this](PPCContext& c, uint8_t* b) { CaptureText(c, b); });
    FakeAt(text_draw::addr::kDrawQueueAddQuad).Does([this](PPCContext& c, uint8_t* b) { CaptureQuad(c, b); });
  }

  // Changes the answer for later calls; SetUp starts it at 0.
  void SetLanguageFlag(uint32_t v) { language_->Returns(v); }

  // A text-draw record with its own font reference bound to font n.
  uint32_t NewRecord(int32_t font = 0) {
    // Record and reference are separate blocks, linked once both have been initialised.
    const uint32_t record = Alloc(text_record::kSize), ref = Alloc(font_ref::kSize);
    Call(addr::kTextDrawRecordInit, {record});
    Call(addr::kFontRefInitKind, {ref, uint32_t(font)});
    LayWords(record + text_record::kFontRef, {ref});
    return record;
  }
  uint32_t RefOf(uint32_t record) { return rex::Load32(base(), record + text_record::kFontRef); }
  float F(uint32_t a) { return rex::LoadF32(base(), a); }
  void SetF(uint32_t a, float v) { rex::StoreF32(base(), a, v); }
  uint32_t Wide(std::u16string_view text) {
    // Two bytes per unit and two more for a terminator: a text of 3 units takes 8 bytes.
    const uint32_t a = Alloc(uint32_t(2 * text.size() + 2));
    rex::StoreWString(base(), a, text);
    return a;
  }
  uint32_t font_set() { return addr::kFontSet; }
  uint32_t Font(uint32_t k) { return addr::kFontSet + font_set::Font(k); }

  std::vector<QueuedText> texts;
  std::vector<QueuedQuad> quads;
  rex::testing::Fake* at_exit_ = nullptr;

 private:
  void CaptureText(PPCContext& c, uint8_t* b) {
    const uint32_t cmd = uint32_t(c.r3);
    QueuedText t{rex::Load32(b, cmd + text_command::kImageId), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6),
                 rex::LoadF32(b, cmd + text_command::kOriginX), rex::LoadF32(b, cmd + text_command::kOriginY),
                 rex::LoadF32(b, cmd + text_command::kScaleX), rex::LoadF32(b, cmd + text_command::kScaleY),
                 rex::Load32(b, cmd + text_command::kBlendMode), rex::Load32(b, cmd + text_command::kSecondFlag),
                 rex::Load32(b, cmd + text_command::kSpace), {}};
    // The command carries its space twice, and each captured text checks that the copies agree.
    EXPECT_EQ(rex::Load32(b, cmd + text_command::kSpace2), t.space);
    // Two adjacent words hold the start and the exclusive end of the vertices; equal words give an
    // empty list.
    const uint32_t first = rex::Load32(b, cmd + text_command::kVertices), last = rex::Load32(b, cmd + text_command::kVertices + 4);
    for (uint32_t v = first; v < last; v += text_vertex::kSize) {
      t.vertices.push_back({rex::LoadF32(b, v), rex::LoadF32(b, v + 4), rex::LoadF32(b, v + 8), rex::LoadF32(b, v + 12),
                            rex::LoadF32(b, v + 16), rex::Load32(b, v + 20)});
    }
    texts.push_back(std::move(t));
  }
  void CaptureQuad(PPCContext& c, uint8_t* b) {
    const uint32_t q = uint32_t(c.r3);
    quads.push_back({rex::LoadF32(b, q), rex::LoadF32(b, q + 4), rex::LoadF32(b, q + 8), rex::LoadF32(b, q + 12),
                     rex::Load32(b, q + 16), rex::Load32(b, q + 20), rex::Load32(b, q + 24), uint32_t(c.r4),
                     uint32_t(c.r5), uint32_t(c.r6)});
  }
  rex::testing::Fake* language_ = nullptr;
};

}  // namespace game::graphics::testing
