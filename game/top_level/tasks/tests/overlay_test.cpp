// The overlay: posting kinds (the display objects built, those queued for destruction, the changed
// flag), its update states and end over the real registry, and the kind-8 message's placement.

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/tasks_layout.h"
#include "game/top_level/testing/registry_fixture.h"
#include "guest/containers.h"
#include "rex/testing/oracle.h"

namespace game::top_level {
namespace {

using namespace registry_object;

// (key, element, start marker, end marker) of a created display object.
using Built = std::tuple<uint32_t, int32_t, int32_t, int32_t>;

// Replaces the display object calls with recorders: creation notes each descriptor and hands out
// an id, and the destroy queue notes the ids it is given. Tests post a kind, then compare these
// records with the overlay's slots, kind and changed flag. The overlay is constructed but not
// registered, so posts work on it directly until a test registers it.
class OverlayTest : public testing::RegistryTest {
 protected:
  static constexpr uint32_t kObject = addr::kOverlayObject;

  void SetUp() override {
    RegistryTest::SetUp();
    // The descriptor address arrives in r3 and the new id leaves in the same register, so the
    // descriptor is read first. The three checks inside hold for every object, whichever kind
    // built it.
    FakeAt(assets::addr::kIdObjectCreate).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t desc = uint32_t(c.r3);
      made_.emplace_back(rex::Load32(b, desc + assets::id_desc::kKey), int32_t(rex::Load32(b, desc + assets::id_desc::kElementKey)),
                         int32_t(rex::Load32(b, desc + assets::id_desc::kStartMarker)), int32_t(rex::Load32(b, desc + assets::id_desc::kEndMarker)));
      EXPECT_EQ(rex::Load32(b, desc + assets::id_desc::kFlags), 0x20000u);
      EXPECT_EQ(rex::Load32(b, desc + assets::id_desc::kQueueSlot), 23u);
      EXPECT_EQ(rex::Load32(b, desc + assets::id_desc::kSpace), 13u);
      overrides_.emplace_back(rex::LoadF32(b, desc + assets::id_desc::kStartOverride), rex::LoadF32(b, desc + assets::id_desc::kEndOverride));
      // Ids count up from 100 and are never 0, because a slot of 0 means empty.
      c.r3 = next_id_++;
    });
    FakeAt(assets::addr::kIdObjectQueueDestroy).Does([this](PPCContext& c, uint8_t*) {
      destroyed_.push_back(uint32_t(c.r3));
    });
    FakeAt(text_draw::addr::kRandomStreamNext).Does([this](PPCContext& c, uint8_t*) { c.r3 = random_; });
    // Two different values, so that a swapped start and end would show in the recorded overrides.
    rex::StoreF32(base(), addr::kOverlayRangeStart, 0.25f);
    rex::StoreF32(base(), addr::kOverlayRangeEnd, 0.75f);
    Call(addr::kRegistryObjectConstruct, {kObject});
    rex::Store32(base(), kObject, addr::kOverlayVtable);
    // State 2 is where the update settles after a start; setting it here lets tests post without
    // running the start.
    rex::Store32(base(), kObject + overlay::kState, 2);
    rex::StoreString(base(), addr::kOverlayName, "overlay");
  }

  uint32_t Slot(uint32_t n) { return rex::Load32(base(), kObject + overlay::kSlots + 4 * n); }
  uint32_t Kind() { return rex::Load32(base(), kObject + overlay::kKind); }
  uint8_t Changed() { return rex::Load8(base(), kObject + overlay::kChanged); }
  void Post(uint32_t kind) { Call(addr::kOverlayPost, {kObject, kind}); }
  // Drops the records only. next_id_ keeps counting, so objects built before and after a Clear
  // never share an id.
  void Clear() {
    made_.clear();
    destroyed_.clear();
    overrides_.clear();
  }

  std::vector<Built> made_;
  std::vector<std::pair<float, float>> overrides_;
  std::vector<uint32_t> destroyed_;
  uint32_t next_id_ = 100;
  // Read when the overlay draws a number, so a test can change it just before a post.
  uint32_t random_ = 13;
};

TEST_F(OverlayTest, EachKindBuildsItsSlotsAfterQueueingTheOldOnes) {
  // made lists the expected objects in build order; slot0 and slot1 say which slots end up filled.
  struct Case {
    uint32_t kind;
    int32_t variant;
    std::vector<Built> made;
    bool slot0, slot1;
  };
  // A kind with one object puts it in slot 1, except kind 7, which uses slot 0. Kind 5 picks its
  // element from the variant: 0, 1 and 2 give 115, 116 and 117, while 3 and -1 are out of range
  // and fall back to 115. Kind 9 puts element 86 in slot 0 and the variant's element in slot 1.
  // Kind 12, which has no objects, empties both slots just as kind 0 does.
  const Case cases[] = {
      {1, 0, {{0x10006, 113, 20, 20}}, false, true},
      {2, 0, {{0x10006, 86, -1, -1}}, false, true},
      {3, 0, {{0x8001D, 557, -1, -1}, {2, 82, -1, -1}}, true, true},
      {4, 0, {{0x10006, 113, -1, 20}}, false, true},
      {5, 0, {{0x10006, 115, -1, -1}}, false, true},
      {5, 1, {{0x10006, 116, -1, -1}}, false, true},
      {5, 2, {{0x10006, 117, -1, -1}}, false, true},
      {5, 3, {{0x10006, 115, -1, -1}}, false, true},
      {5, -1, {{0x10006, 115, -1, -1}}, false, true},
      {6, 0, {{0x10006, 112, -1, -1}}, false, true},
      {7, 0, {{0x8001D, 557, -1, -1}}, true, false},
      {8, 0, {{0x10006, 113, 20, 20}, {0x110040, 1431, -1, -1}}, true, true},
      {9, 2, {{0x10006, 86, -1, -1}, {0x10006, 117, -1, -1}}, true, true},
      {0, 0, {}, false, false},
      {12, 0, {}, false, false},
  };
  // The row for kind 3 is seeded with kind 9, since posting the kind already shown changes nothing
  // and would queue no old objects.
  for (const Case& c : cases) {
    // Start from a kind whose two slots are both filled.
    Post(c.kind == 3 ? 9 : 3);
    const uint32_t old0 = Slot(0), old1 = Slot(1);
    Clear();
    // The seeding post raised the flag too, so it is lowered here to make the later 1 come from
    // the post under test.
    rex::Store8(base(), kObject + overlay::kChanged, 0);
    // The variant is a field of the overlay that the post reads while building, so it has to be
    // stored first.
    rex::Store32(base(), kObject + overlay::kVariant, uint32_t(c.variant));
    Post(c.kind);
    const std::string what = "kind " + std::to_string(c.kind) + " variant " + std::to_string(c.variant);
    EXPECT_EQ(destroyed_, (std::vector<uint32_t>{old0, old1})) << what;
    EXPECT_EQ(made_, c.made) << what;
    EXPECT_EQ(Slot(0) != 0, c.slot0) << what;
    EXPECT_EQ(Slot(1) != 0, c.slot1) << what;
    EXPECT_EQ(Kind(), c.kind) << what;
    EXPECT_EQ(Changed(), 1) << what;
    Post(0);
  }
}

TEST_F(OverlayTest, FrameOverridesAndMessageIndex) {
  Post(3);
  ASSERT_EQ(overrides_.size(), 2u);
  // Entry 0 belongs to the 0x8001D object, which kind 3 builds first; it takes its start and end
  // from the two range words set in SetUp.
  EXPECT_EQ(overrides_[0], std::make_pair(0.25f, 0.75f));
  // Read as signed this draw is -11, and a signed remainder of it could not be positive. The
  // expected index of 5 therefore rules out a plain signed reduction.
  random_ = 0xFFFFFFF5;
  Post(8);
  EXPECT_EQ(rex::Load32(base(), kObject + overlay::kMessage), 5u);
}

TEST_F(OverlayTest, PostingTheShownKindChangesNothing) {
  Post(5);
  rex::Store8(base(), kObject + overlay::kChanged, 0);
  const uint32_t shown = Slot(1);
  Clear();
  // The variant is the second argument. Variant 2 would select element 117, but kind 5 is already
  // shown, so the object in slot 1 stays as it was built.
  Call(addr::kOverlayPostKind5, {0, 2});
  EXPECT_TRUE(made_.empty());
  EXPECT_TRUE(destroyed_.empty());
  EXPECT_EQ(Slot(1), shown);
  EXPECT_EQ(Changed(), 0);
  EXPECT_EQ(rex::Load32(base(), kObject + overlay::kVariant), 2u) << "only the variant is stored";
}

TEST_F(OverlayTest, EntryPointsPostTheirKinds) {
  const std::pair<uint32_t, uint32_t> entries[] = {
      {addr::kOverlayPostKind1, 1}, {addr::kOverlayPostKind2, 2}, {addr::kOverlayPostKind3, 3},
      {addr::kOverlayPostKind4, 4}, {addr::kOverlayPostKind6, 6}, {addr::kOverlayPostKind7, 7},
      {addr::kOverlayPostKind8, 8}, {addr::kOverlayPostKind0, 0}};
  for (const auto& [entry, kind] : entries) {
    // These entry points get no arguments: they find the one overlay object themselves.
    Call(entry);
    EXPECT_EQ(Kind(), kind);
  }
  Call(addr::kOverlayPostKind5, {0, 1});
  EXPECT_EQ(Kind(), 5u);
  Clear();
  // The third argument chooses the kind. 0x100 has a low byte of 0 and gives kind 9, whose second
  // object is element 115 + 2 = 117; a low byte of 1 gives kind 5.
  Call(addr::kOverlayPostVariant, {0, 2, 0x100});
  EXPECT_EQ(Kind(), 9u) << "only the flag's low byte counts";
  EXPECT_EQ(std::get<1>(made_.at(1)), 117);
  Call(addr::kOverlayPostVariant, {0, 0, 1});
  EXPECT_EQ(Kind(), 5u);
}

TEST_F(OverlayTest, RunsInTheRegistryAndEndsClean) {
  // Posted before registration so that the start has filled slots to clear.
  Post(3);
  ASSERT_TRUE((Call(addr::kOverlayRegister), Result() != 0));
  Frame();
  // The start clears every field without queueing the shown objects.
  EXPECT_EQ(Slot(0), 0u);
  EXPECT_EQ(Kind(), 0u);
  EXPECT_EQ(rex::Load32(base(), kObject + overlay::kState), 2u);
  EXPECT_TRUE(destroyed_.empty());

  Post(8);
  EXPECT_EQ(Changed(), 1);
  // The update clears the flag and runs states 0 and 1 through to 2 in the same call.
  rex::Store32(base(), kObject + overlay::kState, 1);
  // Called directly to see the result: 0 means the overlay is not finished and stays in the
  // registry.
  Call(addr::kOverlayUpdate, {kObject});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(Changed(), 0);
  EXPECT_EQ(rex::Load32(base(), kObject + overlay::kState), 2u);

  // The fake only counts calls, which shows in which pass and for which kind the message is drawn.
  rex::testing::Fake& message = FakeAt(addr::kOverlayDrawMessage);
  Call(addr::kRegistryDrawPassA);
  EXPECT_EQ(message.count(), 0u) << "the first pass draws nothing";
  Call(addr::kRegistryDrawPassB);
  EXPECT_EQ(message.count(), 1u);
  Post(2);
  Call(addr::kRegistryDrawPassB);
  EXPECT_EQ(message.count(), 1u) << "only kind 8 has a message";

  // Removes the ids queued by the earlier posts, so the list below holds only what the end queues.
  // Kind 2 is shown, so that is the single id in slot 1; the empty slot 0 adds nothing.
  Clear();
  const uint32_t shown = Slot(1);
  Call(addr::kOverlayRequestEnd);
  Frame();
  EXPECT_EQ(destroyed_, (std::vector<uint32_t>{shown}));
  EXPECT_EQ(Kind(), 0u);
  EXPECT_EQ(Slot(1), 0u);
  // Ending and removal take separate frames: the first queued the object and cleared the fields,
  // and this one takes the overlay off the list.
  Frame();
  EXPECT_EQ(Count(), 0u);
}

// The message: the layout's points, the texts of the chosen message, and the body's two passes at
// positions that a float32 model computes independently.
class OverlayMessageTest : public OverlayTest {
 protected:
  // Extends the base set-up with fakes for the layout, text and font calls. The tests then call
  // the message drawing directly, without posting kind 8, so the message index is stored by hand
  // at the end.
  void SetUp() override {
    OverlayTest::SetUp();
    // Stands in for the layout collection: r3 is the descriptor and r4 the caller's map, which
    // receives one node per entry of points_. The nodes are real guest allocations that the caller
    // has to free, which is what the live block count checks.
    FakeAt(assets::addr::kIdObjectApplyDesc).Does([this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(rex::Load32(b, uint32_t(c.r3) + assets::id_desc::kKey), 0x110040u);
      EXPECT_EQ(rex::Load32(b, uint32_t(c.r3) + assets::id_desc::kElementKey), 1436u);
      EXPECT_EQ(rex::Load32(b, uint32_t(c.r3) + assets::id_desc::kStartMarker), 1101u);
      guest::GuestMap map(c, b, uint32_t(c.r4), assets::kLayoutPointNodeSize);
      for (const auto& [key, p] : points_) {
        const uint32_t payload = map.Payload(map.InsertUnique(key).first);
        rex::StoreF32(b, payload + assets::layout_point::kPoint, p.first);
        rex::StoreF32(b, payload + assets::layout_point::kPoint + 4, p.second);
      }
    });
    text_ = Alloc(64);
    LayString(text_, "Message body %s");
    FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t*) {
      texts_.push_back(uint32_t(c.r3));
      // missing_ names a text id that has no text. Its default of 0 matches neither id the tests
      // request, so both texts exist unless a test sets it.
      c.r3 = uint32_t(c.r3) == missing_ ? 0 : text_;
    });
    FakeAt(graphics::addr::kTextMeasure).Does([this](PPCContext& c, uint8_t* b) {
      // "Message body %s" has 15 characters, and the terminator makes 16.
      EXPECT_EQ(uint32_t(c.r6), 16u) << "the length counts the terminator";
      rex::StoreF32(b, uint32_t(c.r3), 50.0f);
      rex::StoreF32(b, uint32_t(c.r3) + 4, measured_);
    });
    FakeAt(graphics::addr::kTextRecordSetPosition).Does([this](PPCContext& c, uint8_t* b) {
      positions_.emplace_back(rex::LoadF32(b, uint32_t(c.r4)), rex::LoadF32(b, uint32_t(c.r4) + 4));
    });
    for (uint32_t a : {graphics::addr::kTextPrintfDefault, graphics::addr::kTextPrintfFlags}) {
      // With flags the arguments are r4 flags, r5 format and r6 text; without them the format and
      // text move down to r4 and r5.
      FakeAt(a).Does([this, a](PPCContext& c, uint8_t* b) {
        const bool flags = a == graphics::addr::kTextPrintfFlags;
        const uint32_t record = uint32_t(c.r3);
        // The title is the only text printed without flags and starts at the record's pen
        // position. The body goes through the set-position call instead.
        if (!flags) {
          title_at_ = {rex::LoadF32(b, record + graphics::text_record::kPenX),
                       rex::LoadF32(b, record + graphics::text_record::kPenY)};
        }
        prints_.push_back({flags ? uint32_t(c.r4) : 0u, uint32_t(flags ? c.r5 : c.r4), uint32_t(flags ? c.r6 : c.r5),
                           rex::Load32(b, record + graphics::text_record::kTextColour)});
      });
    }
    for (uint32_t a : {graphics::addr::kFontRefBind, graphics::addr::kFontRefSelectVariant,
                       graphics::addr::kFontRefSetSizeLocalized, graphics::addr::kTextDrawRecordInit,
                       graphics::addr::kFontRefInit}) {
      FakeAt(a);
    }
    rex::StoreF32(base(), addr::kVerticalPlacement, 0.5f);
    rex::StoreF32(base(), addr::kOverlayShadowOffset, 2.0f);
    rex::Store32(base(), kObject + overlay::kMessage, 3);
  }
  struct Print {
    uint32_t flags, format, text, colour;
    bool operator==(const Print&) const = default;
  };

  std::map<uint32_t, std::pair<float, float>> points_;
  std::vector<uint32_t> texts_;
  std::vector<std::pair<float, float>> positions_;
  std::vector<Print> prints_;
  // Starts off the origin, so a title printed at (0, 0) differs from one never printed.
  std::pair<float, float> title_at_{-1.0f, -1.0f};
  uint32_t text_ = 0, missing_ = 0;
  // Like the coordinates in the model test, 17.3 has no exact float32 form, so a different order
  // of rounding can show in the result.
  float measured_ = 17.3f;
};

TEST_F(OverlayMessageTest, BodyPassesSitWhereAFloat32ModelPutsThem) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is missing";
  points_ = {{1449, {10.0f, 20.0f}}, {1456, {33.3f, 71.7f}}, {1457, {412.9f, 190.1f}}};
  const size_t live = live_blocks().size();
  Call(addr::kOverlayDrawMessage, {kObject});
  // Message 3 uses ids 580 for the title and 581 for the body. The body is fetched once although
  // it is printed twice.
  EXPECT_EQ(texts_, (std::vector<uint32_t>{580, 581}));
  const uint32_t format = addr::kOneTextFormat;
  EXPECT_EQ(prints_, (std::vector<Print>{{0, format, text_, 0x000000FF},
                                         {0x800, format, text_, 0xFFFFFFFF},
                                         {0x800, format, text_, 0x000000FF}}))
      << "every text is printed through the one-argument format";
  EXPECT_EQ(live_blocks().size(), live) << "the maps' nodes are freed";
  EXPECT_EQ(title_at_, std::make_pair(10.0f, 20.0f));

  char values[256];
  // Nine significant digits are enough to carry a float32 through text and back unchanged.
  std::snprintf(values, sizeof values, "[%.9g, %.9g, %.9g, %.9g, %.9g]", 33.3f, 71.7f, 412.9f, 190.1f, measured_);
  // Each operand is a float32, so numpy rounds after every operation, and the order of the
  // operations is part of what is checked. The results are about x = 33.3 + 1 = 34.3 and y = 118.4
  // * 0.5 + 71.7 - 8.65 + 1 = 123.25, with the second pass 2 less on each axis.
  const std::string script =
      "import numpy as np, struct, sys\n"
      "ax, ay, bx, by, h = (np.float32(v) for v in " + std::string(values) + ")\n"
      "k, one, d = np.float32(0.5), np.float32(1.0), np.float32(2.0)\n"
      "x = ax + one\n"
      "y = ((by - ay) * k + ay - h * k) + one\n"
      "sys.stdout.buffer.write(struct.pack('<4f', x, y, x - d, y - d))\n";
  rex::testing::OracleFiles files;
  {
    FILE* f = std::fopen(files.Path("model.py").c_str(), "w");
    std::fputs(script.c_str(), f);
    // Closing flushes the script to disk before the interpreter opens it.
    std::fclose(f);
  }
  ASSERT_TRUE(rex::testing::RunCommand("/usr/bin/python3 " + files.Path("model.py") + " > " + files.Path("out")));
  const std::vector<float> want = files.ReadFloats("out");
  ASSERT_EQ(want.size(), 4u);
  ASSERT_EQ(positions_.size(), 2u);
  // Compared for exact equality, so even a difference in the last bit fails.
  EXPECT_EQ(positions_[0], std::make_pair(want[0], want[1]));
  EXPECT_EQ(positions_[1], std::make_pair(want[2], want[3]));
}

TEST_F(OverlayMessageTest, MissingLayoutKeysSitAtTheOriginAndMissingTextsPrintNothing) {
  // Only key 1456 is present, so the title's point and the box's other corner are both absent from
  // the map.
  points_ = {{1456, {0.0f, 0.0f}}};
  missing_ = 581;
  Call(addr::kOverlayDrawMessage, {kObject});
  ASSERT_EQ(prints_.size(), 1u) << "the body without text is not printed";
  EXPECT_EQ(title_at_, std::make_pair(0.0f, 0.0f)) << "key 1449 is absent";
  // Without text the body is dropped before it is placed, so no position is set either.
  EXPECT_TRUE(positions_.empty());
}

}  // namespace
}  // namespace game::top_level
