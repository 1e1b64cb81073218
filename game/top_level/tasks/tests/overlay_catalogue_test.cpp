// The overlay over the real asset catalogue and identifier objects: a synthetic package holds the
// items its kinds name, the display objects it posts are real registered objects of those items, and
// kind 8's message is printed at the layout points the real collection finds in the message item.

#include <map>
#include <vector>

#include "catalogue_fixture.h"

#include "game/assets/addresses.h"
#include "game/assets/catalogue_records.h"
#include "game/assets/id_object_layout.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/tasks_layout.h"
#include "guest/containers.h"

namespace game::top_level {
namespace {

using testing::Point;

// Builds on CatalogueItemsTest: SetUp installs two synthetic items under the keys the overlay asks
// for, and each test posts a kind and follows the ids in the overlay's slots to real display
// objects through Find. Nothing replaces object creation or destruction here, so an object
// disappears only once the destroy queue is flushed.
class OverlayCatalogueTest : public testing::CatalogueItemsTest {
 protected:
  static constexpr uint32_t kObject = addr::kOverlayObject;
  // A key packs group and item as (group << 16) | item, so these pairs give 0x10006 and 0x110040.
  static constexpr uint32_t kBackGroup = 1, kBackItem = 6, kMessageGroup = 0x11, kMessageItem = 0x40;

  void SetUp() override {
    CatalogueItemsTest::SetUp();
    // A fixed draw makes kind 8 choose the same message on every post.
    FakeAt(text_draw::addr::kRandomStreamNext).Returns(3);
    // Kind 8 shows element 113 from marker 20 to marker 20, so that element has to carry the
    // marker; kind 2 shows element 86 without one.
    back_ = Item(List({{113, assets::id_element::kKindTransform, 0, {20}, 0, 0}, {86, assets::id_element::kKindTransform, 0, {}, 0, 0}}));
    // The three text points: 1449 places the title, while 1456 and 1457 bound the box that holds
    // the body.
    const uint32_t layout = List({{1449, assets::id_element::kKindFrames, Points(), {}, 120.0f, 64.0f},
                                  {1456, assets::id_element::kKindFrames, Points(), {}, 200.0f, 300.0f},
                                  {1457, assets::id_element::kKindFrames, Points(), {}, 900.0f, 560.0f}});
    // Element 1431 is the one displayed. Element 1436 nests the layout list and is collected at
    // marker 1101.
    message_ = Item(List({{1431, assets::id_element::kKindTransform, 0, {}, 0, 0}, {1436, assets::id_element::kKindList, layout, {1101}, 0, 0}}));
    Install({{kBackGroup, kBackItem, back_}, {kMessageGroup, kMessageItem, message_}});
    Call(addr::kRegistryObjectConstruct, {kObject});
    rex::Store32(base(), kObject, addr::kOverlayVtable);
    rex::StoreString(base(), addr::kOverlayName, "overlay");
  }

  // A slot holds an object id, not an address, and 0 when empty; Find turns the id into the
  // object's address.
  uint32_t Slot(uint32_t n) { return rex::Load32(base(), kObject + overlay::kSlots + 4 * n); }

  uint32_t back_ = 0, message_ = 0;
};

TEST_F(OverlayCatalogueTest, PostedKindsAreRealObjectsOfThePackageItems) {
  // Resolving both keys first shows that the package itself is sound before any object is judged
  // by its item.
  ASSERT_EQ(GetItem((kBackGroup << 16) | kBackItem), back_);
  ASSERT_EQ(GetItem((kMessageGroup << 16) | kMessageItem), message_);
  Call(addr::kOverlayPost, {kObject, 8});
  const uint32_t back = Find(Slot(0)), message = Find(Slot(1));
  ASSERT_NE(back, 0u);
  ASSERT_NE(message, 0u);
  EXPECT_EQ(rex::Load32(base(), back + assets::id_object::kItem), back_);
  EXPECT_EQ(rex::Load32(base(), message + assets::id_object::kItem), message_);
  EXPECT_EQ(rex::Load32(base(), back + assets::id_object::kSpace), 13u);
  EXPECT_EQ(rex::Load32(base(), back + assets::id_object::kQueueSlot), 23u);
  EXPECT_NE(rex::Load32(base(), back + assets::id_object::kFlags) & assets::id_object::kHold, 0u);
  EXPECT_EQ(ElementKey(back), 113u);
  EXPECT_EQ(ElementKey(message), 1431u);

  // Another kind queues the shown objects; the flush deletes them.
  const uint32_t old0 = Slot(0), old1 = Slot(1);
  // The ids are copied before this post because it overwrites the slots. Kind 2 fills slot 1
  // alone, with the item that kind 8 had shown in slot 0.
  Call(addr::kOverlayPost, {kObject, 2});
  Call(as::kIdObjectFlushDestroyed);
  EXPECT_EQ(Find(old0), 0u);
  EXPECT_EQ(Find(old1), 0u);
  const uint32_t shown = Find(Slot(1));
  ASSERT_NE(shown, 0u);
  EXPECT_EQ(rex::Load32(base(), shown + assets::id_object::kItem), back_);
  Call(addr::kOverlayPost, {kObject, 0});
  Call(as::kIdObjectFlushDestroyed);
  EXPECT_EQ(IdMap().size(), 0u);
}

TEST_F(OverlayCatalogueTest, KindEightPrintsItsMessageAtTheCollectedLayoutPoints) {
  // The points as the real collection finds them in the message item, read on their own.
  std::map<uint32_t, Point> points = Collect((kMessageGroup << 16) | kMessageItem, 1436, 1101);
  // Spaces map unchanged here, so each point is its element's position.
  ASSERT_EQ(points[1449], (Point{120.0f, 64.0f}));
  ASSERT_EQ(points[1456], (Point{200.0f, 300.0f}));
  ASSERT_EQ(points[1457], (Point{900.0f, 560.0f}));

  const uint32_t title = Alloc(32), body = Alloc(32);
  rex::StoreString(base(), title, "Title");
  rex::StoreString(base(), body, "Body %s");
  // The title has an even text id and the body the odd one after it, so the low bit is enough to
  // tell them apart.
  FakeAt(text_draw::addr::kTextGet).Does([&](PPCContext& c, uint8_t*) {
    c.r3 = (uint32_t(c.r3) & 1) == 0 ? title : body;
  });
  const float h = 12.0f;
  FakeAt(graphics::addr::kTextMeasure).Does([&](PPCContext& c, uint8_t* b) {
    rex::StoreF32(b, uint32_t(c.r3), 40.0f);
    rex::StoreF32(b, uint32_t(c.r3) + 4, h);
  });
  std::vector<Point> boxes;
  FakeAt(graphics::addr::kTextRecordSetPosition).Does([&](PPCContext& c, uint8_t* b) {
    boxes.push_back({rex::LoadF32(b, uint32_t(c.r4)), rex::LoadF32(b, uint32_t(c.r4) + 4)});
  });
  std::vector<std::pair<Point, uint32_t>> prints;
  // The form with flags takes one more argument, which moves the text from r5 to r6.
  for (uint32_t a : {graphics::addr::kTextPrintfDefault, graphics::addr::kTextPrintfFlags}) {
    FakeAt(a).Does([&, a](PPCContext& c, uint8_t* b) {
      const uint32_t record = uint32_t(c.r3);
      const uint32_t text = uint32_t(a == graphics::addr::kTextPrintfFlags ? c.r6 : c.r5);
      prints.push_back({{rex::LoadF32(b, record + graphics::text_record::kPenX),
                         rex::LoadF32(b, record + graphics::text_record::kPenY)},
                        text});
    });
  }
  for (uint32_t a : {graphics::addr::kFontRefBind, graphics::addr::kFontRefSelectVariant,
                     graphics::addr::kFontRefSetSizeLocalized, graphics::addr::kTextDrawRecordInit,
                     graphics::addr::kFontRefInit}) {
    FakeAt(a);
  }
  rex::StoreF32(base(), addr::kVerticalPlacement, 0.5f);
  rex::StoreF32(base(), addr::kOverlayShadowOffset, 2.0f);

  // The first frame runs the overlay's start, which clears its fields, so kind 8 can only be
  // posted after it.
  ASSERT_TRUE((Call(addr::kOverlayRegister), Result() != 0));
  Frame();
  Call(addr::kOverlayPost, {kObject, 8});
  Frame();
  prints.clear();  // the frame drew once already
  boxes.clear();
  const size_t live = live_blocks().size();
  Call(addr::kRegistryDrawPassB);
  EXPECT_EQ(live_blocks().size(), live) << "the collected points are freed";

  ASSERT_EQ(prints.size(), 3u);
  EXPECT_EQ(prints[0].first, points[1449]) << "the title starts at its layout point";
  EXPECT_EQ(prints[0].second, title);
  EXPECT_EQ(prints[1].second, body);
  EXPECT_EQ(prints[2].second, body);
  const Point a = points[1456], b = points[1457];
  // With these points x is 200 + 1 = 201 and y is (560 - 300) * 0.5 + 300 - 12 * 0.5 + 1 = 425.
  // The second pass lies 2 lower on both axes, at (199, 423).
  const float x = a.x + 1.0f;
  const float y = ((b.y - a.y) * 0.5f + a.y - h * 0.5f) + 1.0f;
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], (Point{x, y})) << "the body sits in the box between its two points";
  EXPECT_EQ(boxes[1], (Point{x - 2.0f, y - 2.0f})) << "its shadow";

  // The first frame ends the overlay and queues its objects, the second takes it off the registry,
  // and the flush then empties the id map.
  Call(addr::kOverlayRequestEnd);
  Frame();
  Frame();
  Call(as::kIdObjectFlushDestroyed);
  EXPECT_EQ(IdMap().size(), 0u);
}

}  // namespace
}  // namespace game::top_level
