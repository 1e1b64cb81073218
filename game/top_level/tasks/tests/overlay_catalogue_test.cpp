// The overlay over the real asset catalogue and identifier objects: a synthetic package holds the
// items its kinds name, the display objects it posts are real registered objects of those items, and
// kind 8's message is printed at the layout points the real collection finds in the message item.

#include <cstring>
#include <map>
#include <ostream>
#include <vector>

#include "game/assets/addresses.h"
#include "game/assets/catalogue_records.h"
#include "game/assets/id_object_layout.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/tasks_layout.h"
#include "game/top_level/testing/registry_fixture.h"
#include "guest/containers.h"

namespace game::top_level {
namespace {

namespace as = assets;
namespace e = assets::id_element;
namespace ov = overlay;

struct Point {
  float x, y;
  bool operator==(const Point&) const = default;
  friend void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
};

class OverlayCatalogueTest : public testing::RegistryTest {
 protected:
  static constexpr uint32_t kObject = addr::kOverlayObject;
  static constexpr uint32_t kBackGroup = 1, kBackItem = 6, kMessageGroup = 0x11, kMessageItem = 0x40;

  void SetUp() override {
    RegistryTest::SetUp();
    data_ = next_ = Alloc(1u << 18);
    FakeAt(addr::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) { c.r3 = Alloc(uint32_t(c.r4) + 16); });
    FakeAt(addr::kHeapFree);
    FakeAt(addr::kMemCopy).Does([](PPCContext& c, uint8_t* b) {
      std::memmove(b + uint32_t(c.r3), b + uint32_t(c.r4), uint32_t(c.r5));
    });
    // Coordinate spaces of one size, mapped onto each other unchanged.
    FakeAt(graphics::addr::kCoordSpaceGet).Does([](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r3), uint32_t(c.r4));
      rex::Store32(b, uint32_t(c.r3) + 4, 1280);
      rex::Store32(b, uint32_t(c.r3) + 8, 720);
      rex::StoreF64(b, uint32_t(c.r3) + 16, 1280.0 / 720.0);
    });
    FakeAt(graphics::addr::kCoordSpaceMapPoint).Does([](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, uint32_t(c.r3), rex::LoadF32(b, uint32_t(c.r5)));
      rex::StoreF32(b, uint32_t(c.r3) + 4, rex::LoadF32(b, uint32_t(c.r5) + 4));
    });
    guest::GuestMap(ctx, base(), as::addr::kIdMap, as::kKeyMapNodeSize).Construct();
    FakeAt(text_draw::addr::kRandomStreamNext).Returns(3);
    BuildCatalogue();

    Call(addr::kRegistryObjectConstruct, {kObject});
    rex::Store32(base(), kObject, addr::kOverlayVtable);
    rex::StoreString(base(), addr::kOverlayName, "overlay");
  }

  void TearDown() override {
    guest::GuestVector(ctx, base(), as::addr::kAssetPackageVector, as::package::kSize).Clear();
    Call(as::addr::kAssetCatalogUnload);
    RegistryTest::TearDown();
  }

  uint32_t Take(uint32_t size) {
    const uint32_t a = next_;
    next_ += (size + 15) & ~15u;
    return a;
  }
  void W(uint32_t a, uint32_t v) { rex::Store32(base(), a, v); }
  void F(uint32_t a, float v) { rex::StoreF32(base(), a, v); }
  uint32_t Const(float v) {  // a one-point curve's table
    const uint32_t t = Take(16);
    F(t, 0.0f);
    F(t + 4, v);
    return t;
  }
  void SetConst(uint32_t record, float v) {
    W(record, 1);
    W(record + 4, Const(v));
  }
  uint32_t CurveSet(float x = 0.0f, float y = 0.0f) {
    namespace cv = as::id_curves;
    const uint32_t set = Take(72);
    for (uint32_t r : {cv::kOpacity, cv::kScaleX, cv::kScaleY}) SetConst(set + r, 1.0f);
    SetConst(set + cv::kPositionX, x);
    SetConst(set + cv::kPositionY, y);
    return set;
  }
  struct Spec {
    uint32_t key;
    uint8_t kind;
    uint32_t child;
    std::vector<uint32_t> markers;
    float x, y;  // the element's position
  };
  uint32_t List(const std::vector<Spec>& specs) {
    const uint32_t list = Take(8), array = Take(e::kSize * uint32_t(specs.size()));
    W(list, uint32_t(specs.size()));
    W(list + 4, array);
    for (uint32_t i = 0; i < specs.size(); ++i) {
      const Spec& s = specs[i];
      const uint32_t el = array + e::kSize * i;
      W(el + e::kKey, s.key);
      F(el + e::kEnd, 100.0f);
      F(el + e::kRate, 1.0f);
      rex::Store16(base(), el + e::kFlags, e::kDrawn | e::kEvaluated);
      rex::Store8(base(), el + e::kKind, s.kind);
      W(el + e::kChild, s.child);
      if (!s.markers.empty()) {
        const uint32_t markers = Take(12 * uint32_t(s.markers.size()));
        for (uint32_t m = 0; m < s.markers.size(); ++m) {
          F(markers + 12 * m, 10.0f * float(m + 1));
          W(markers + 12 * m + 8, s.markers[m]);
        }
        W(el + e::kMarkerCount, uint32_t(s.markers.size()));
        W(el + e::kMarkers, markers);
      }
      W(el + e::kCurveSet, CurveSet(s.x, s.y));
    }
    return list;
  }
  uint32_t Item(uint32_t root) {
    const uint32_t item = Take(as::asset_item::kSize);
    F(item + as::id_item::kFrameCount, 100.0f);
    F(item + as::id_item::kRate, 1.0f);
    W(item + as::id_item::kWidth, 1280);
    W(item + as::id_item::kHeight, 720);
    const uint32_t groups = Take(8);
    W(groups, rex::Load32(base(), root));
    W(groups + 4, rex::Load32(base(), root + 4));
    W(item + as::asset_item::kGroupCount, 1);
    W(item + as::asset_item::kGroups, groups);
    return item;
  }
  // Package data as it stands once loaded and relocated: one item, the table of pointers.
  uint32_t PackageData(uint32_t item) {
    const uint32_t d = Take(16);
    W(d + as::package_data::kItemCount, 1);
    W(d + as::package_data::kItemTable, d + 8);
    W(d + 8, item);
    return d;
  }
  uint32_t Sequence() {  // no frames: a layout point
    return Take(20);
  }

  void BuildCatalogue() {
    // The table: group 1 holds the back item, group 0x11 the message item.
    std::vector<uint8_t> t;
    auto word = [&](uint32_t at, uint32_t v) {
      if (t.size() < at + 4) t.resize(at + 4);
      for (int i = 0; i < 4; ++i) t[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    auto text = [&](const char* s) {
      const uint32_t at = uint32_t(t.size());
      t.insert(t.end(), s, s + std::strlen(s) + 1);
      return at;
    };
    const uint32_t groups[2][2] = {{kBackGroup, kBackItem}, {kMessageGroup, kMessageItem}};
    word(0, 2);
    word(4, 8);
    t.resize(48);
    for (uint32_t i = 0; i < 2; ++i) {
      const uint32_t rec = 8 + 20 * i, list = uint32_t(t.size());
      word(list, 1);
      word(list + 4, list + 8);
      word(list + 8, groups[i][1]);
      word(list + 12, text("item"));
      word(rec, groups[i][0]);
      word(rec + 4, text("label"));
      word(rec + 8, text("file"));
      word(rec + 12, 0);
      word(rec + 16, list);
    }
    const uint32_t table = Alloc(uint32_t(t.size()));
    rex::CopyToGuest(base(), table, t.data(), t.size());
    Call(as::addr::kAssetCatalogBuildTables, {as::addr::kAssetCatalog, table, t.size(), 0});
    ASSERT_EQ(Result(), 1u);

    const uint32_t back = Item(List({{113, e::kKindTransform, 0, {20}, 0, 0}, {86, e::kKindTransform, 0, {}, 0, 0}}));
    const uint32_t layout = List({{1449, e::kKindFrames, Sequence(), {}, 120.0f, 64.0f},
                                  {1456, e::kKindFrames, Sequence(), {}, 200.0f, 300.0f},
                                  {1457, e::kKindFrames, Sequence(), {}, 900.0f, 560.0f}});
    const uint32_t message = Item(List({{1431, e::kKindTransform, 0, {}, 0, 0},
                                        {1436, e::kKindList, layout, {1101}, 0, 0}}));
    guest::GuestVector packages(ctx, base(), as::addr::kAssetPackageVector, as::package::kSize);
    for (uint32_t item : {back, message}) {
      const uint32_t p = packages.PushBack();
      W(p, as::addr::kAssetPackageVtable);
      W(p + as::package::kData, PackageData(item));
      rex::Store8(base(), p + as::package::kLoaded, 1);
    }
    items_ = {back, message};
  }

  uint32_t Slot(uint32_t n) { return rex::Load32(base(), kObject + ov::kSlots + 4 * n); }
  uint32_t Find(uint32_t id) {
    Call(as::addr::kIdObjectFind, {id});
    return uint32_t(Result());
  }

  uint32_t data_ = 0, next_ = 0;
  std::vector<uint32_t> items_;
};

TEST_F(OverlayCatalogueTest, PostedKindsAreRealObjectsOfThePackageItems) {
  namespace o = as::id_object;
  ASSERT_EQ((Call(as::addr::kAssetCatalogGetItem, {(kBackGroup << 16) | kBackItem}), uint32_t(Result())), items_[0]);
  Call(addr::kOverlayPost, {kObject, 8});
  const uint32_t back = Find(Slot(0)), message = Find(Slot(1));
  ASSERT_NE(back, 0u);
  ASSERT_NE(message, 0u);
  EXPECT_EQ(rex::Load32(base(), back + o::kItem), items_[0]);
  EXPECT_EQ(rex::Load32(base(), message + o::kItem), items_[1]);
  EXPECT_EQ(rex::Load32(base(), back + o::kSpace), 13u);
  EXPECT_EQ(rex::Load32(base(), back + o::kQueueSlot), 23u);
  EXPECT_NE(rex::Load32(base(), back + o::kFlags) & o::kHold, 0u);
  const auto element_key = [&](uint32_t object) {
    const uint32_t element = rex::Load32(base(), object + o::kElement);
    return element == 0 ? 0u : rex::Load32(base(), element + e::kKey);
  };
  EXPECT_EQ(element_key(back), 113u);
  EXPECT_EQ(element_key(message), 1431u);

  // Another kind queues the shown objects; the flush deletes them.
  const uint32_t old0 = Slot(0), old1 = Slot(1);
  Call(addr::kOverlayPost, {kObject, 2});
  Call(as::addr::kIdObjectFlushDestroyed);
  EXPECT_EQ(Find(old0), 0u);
  EXPECT_EQ(Find(old1), 0u);
  const uint32_t shown = Find(Slot(1));
  ASSERT_NE(shown, 0u);
  EXPECT_EQ(rex::Load32(base(), shown + o::kItem), items_[0]);
  Call(addr::kOverlayPost, {kObject, 0});
  Call(as::addr::kIdObjectFlushDestroyed);
  EXPECT_EQ(guest::GuestMap(ctx, base(), as::addr::kIdMap, as::kKeyMapNodeSize).size(), 0u);
}

TEST_F(OverlayCatalogueTest, KindEightPrintsItsMessageAtTheCollectedLayoutPoints) {
  // The points as the real collection finds them in the message item, read on their own.
  std::map<uint32_t, Point> points;
  {
    const uint32_t desc = Take(as::id_desc::kSize), map = Take(12);
    Call(as::addr::kIdObjectDescInit, {desc});
    W(desc + as::id_desc::kKey, (kMessageGroup << 16) | kMessageItem);
    W(desc + as::id_desc::kElementKey, 1436);
    W(desc + as::id_desc::kStartMarker, 1101);
    W(desc + as::id_desc::kSpace, 13);
    guest::GuestMap m(ctx, base(), map, as::kLayoutPointNodeSize);
    m.Construct();
    Call(as::addr::kIdObjectApplyDesc, {desc, map});
    for (uint32_t key : {1449u, 1456u, 1457u}) {
      const uint32_t node = m.Find(key);
      ASSERT_NE(node, m.End()) << key;
      const uint32_t at = m.Payload(node) + as::layout_point::kPoint;
      points[key] = {rex::LoadF32(base(), at), rex::LoadF32(base(), at + 4)};
    }
    m.Release();
  }
  // Spaces map unchanged here, so each point is its element's position.
  ASSERT_EQ(points[1449], (Point{120.0f, 64.0f}));
  ASSERT_EQ(points[1456], (Point{200.0f, 300.0f}));
  ASSERT_EQ(points[1457], (Point{900.0f, 560.0f}));

  const uint32_t title = Alloc(32), body = Alloc(32);
  rex::StoreString(base(), title, "Title");
  rex::StoreString(base(), body, "Body %s");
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
  const float x = a.x + 1.0f;
  const float y = ((b.y - a.y) * 0.5f + a.y - h * 0.5f) + 1.0f;
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], (Point{x, y})) << "the body sits in the box between its two points";
  EXPECT_EQ(boxes[1], (Point{x - 2.0f, y - 2.0f})) << "its shadow";

  Call(addr::kOverlayRequestEnd);
  Frame();
  Frame();
  Call(as::addr::kIdObjectFlushDestroyed);
  EXPECT_EQ(guest::GuestMap(ctx, base(), as::addr::kIdMap, as::kKeyMapNodeSize).size(), 0u);
}

}  // namespace
}  // namespace game::top_level
