/*
 * Puts hand-built assets into guest memory and lets the registered catalogue and identifier
 * routines work on them. A test builds elements with List, wraps them with Item and hands the
 * items to Install; after that GetItem, Find and Collect read them back through guest calls. The
 * heap, memory copy and coordinate space calls are replaced by fakes in SetUp, so no graphics
 * set-up is needed. The built records come from one block handed out in order and are not freed
 * one by one, while the catalogue and packages are emptied in TearDown.
 */
#pragma once
// The real asset catalogue and identifier objects for the top level's tasks: a synthetic catalogue
// whose packages stand loaded, each holding one item tree built here, coordinate spaces of one size
// that map points unchanged, and the identifier objects' registry.

#include <cstring>
#include <map>
#include <ostream>
#include <vector>

#include "game/assets/addresses.h"
#include "game/assets/catalogue_records.h"
#include "game/assets/id_object_layout.h"
#include "game/graphics/addresses.h"
#include "game/resources/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/testing/registry_fixture.h"
#include "guest/containers.h"

namespace game::top_level::testing {

struct Point {
  float x, y;
  // Compares the floats exactly. That suits these tests, because the faked mapping copies
  // coordinates without arithmetic.
  bool operator==(const Point&) const = default;
  // GoogleTest finds this by argument lookup and prints the coordinates in failure messages
  // instead of raw bytes.
  friend void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
};

class CatalogueItemsTest : public RegistryTest {
 protected:
  // An element of a built item: kind 1 without frames is a layout point at the element's position.
  struct Spec {
    // The key that a descriptor's element field or a point lookup refers to.
    uint32_t key;
    uint8_t kind;
    // Guest address stored as the element's child, for instance the result of Points or of another
    // List.
    uint32_t child;
    std::vector<uint32_t> markers;  // at times 10, 20, ...
    float x, y;                     // the element's position
  };
  // One catalogue group whose package holds one item under `item_key`.
  struct Group {
    uint32_t group, item_key, item;
  };

  void SetUp() override {
    RegistryTest::SetUp();
    // One block of 256 KiB serves all Take calls of a test.
    data_ = next_ = Alloc(1u << 18);
    // The size arrives in the second argument; 16 spare bytes are added to each allocation.
    FakeAt(addr::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) { c.r3 = Alloc(uint32_t(c.r4) + 16); });
    FakeAt(addr::kHeapFree);
    FakeAt(resources::addr::kResourceReleaseEx);
    FakeAt(addr::kMemCopy).Does([](PPCContext& c, uint8_t* b) {
      // Takes destination, source and size in that order, and memmove keeps overlapping ranges
      // correct.
      std::memmove(b + uint32_t(c.r3), b + uint32_t(c.r4), uint32_t(c.r5));
    });
    // Answers each space number with the same 1280 x 720 size and stores the aspect ratio, about
    // 1.78, as a double at offset 16.
    FakeAt(graphics::addr::kCoordSpaceGet).Does([](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r3), uint32_t(c.r4));
      rex::Store32(b, uint32_t(c.r3) + 4, 1280);
      rex::Store32(b, uint32_t(c.r3) + 8, 720);
      rex::StoreF64(b, uint32_t(c.r3) + 16, 1280.0 / 720.0);
    });
    FakeAt(graphics::addr::kCoordSpaceMapPoint).Does([](PPCContext& c, uint8_t* b) {
      // The result goes to the first argument and the point is read from the third; the second is
      // ignored, which is what makes the mapping an identity.
      rex::StoreF32(b, uint32_t(c.r3), rex::LoadF32(b, uint32_t(c.r5)));
      rex::StoreF32(b, uint32_t(c.r3) + 4, rex::LoadF32(b, uint32_t(c.r5) + 4));
    });
    // The identifier map has to be a valid empty map before a routine looks an object up or adds
    // one.
    IdMap().Construct();
  }

  void TearDown() override {
    // The packages go first, while the catalogue and the base fixture's memory and fakes are still
    // in place.
    guest::GuestVector(ctx, base(), as::kAssetPackageVector, assets::package::kSize).Clear();
    Call(as::kAssetCatalogUnload);
    RegistryTest::TearDown();
  }

  guest::GuestMap IdMap() { return guest::GuestMap(ctx, base(), as::kIdMap, assets::kKeyMapNodeSize); }
  uint32_t Find(uint32_t id) {
    Call(as::kIdObjectFind, {id});
    return uint32_t(Result());
  }
  uint32_t GetItem(uint32_t packed) {
    Call(as::kAssetCatalogGetItem, {packed});
    return uint32_t(Result());
  }
  // The key of the element an object selected, or 0.
  uint32_t ElementKey(uint32_t object) {
    const uint32_t element = rex::Load32(base(), object + assets::id_object::kElement);
    return element == 0 ? 0u : rex::Load32(base(), element + assets::id_element::kKey);
  }

  // The layout points that the real collection finds for a descriptor of (key, element, start marker).
  std::map<uint32_t, Point> Collect(uint32_t key, uint32_t element, uint32_t start, float start_override = -1.0f) {
    const uint32_t desc = Take(assets::id_desc::kSize), map = Take(12);
    Call(as::kIdObjectDescInit, {desc});
    W(desc + assets::id_desc::kKey, key);
    W(desc + assets::id_desc::kElementKey, element);
    if (start != 0) W(desc + assets::id_desc::kStartMarker, start);
    if (start_override >= 0.0f) F(desc + assets::id_desc::kStartOverride, start_override);
    W(desc + assets::id_desc::kSpace, 13);
    guest::GuestMap m(ctx, base(), map, assets::kLayoutPointNodeSize);
    m.Construct();
    Call(as::kIdObjectApplyDesc, {desc, map});
    std::map<uint32_t, Point> points;
    // Walks the map in its own order; the key comes from the node and the coordinates from its
    // payload.
    for (uint32_t node = m.Begin(); node != m.End(); node = m.Next(node)) {
      const uint32_t at = m.Payload(node) + assets::layout_point::kPoint;
      points[rex::Load32(base(), node + guest::GuestMap::kKey)] = {rex::LoadF32(base(), at), rex::LoadF32(base(), at + 4)};
    }
    // The points are copied to a host map by now, so both guest maps can be released before
    // returning.
    m.Release();
    guest::GuestMap(ctx, base(), desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
    return points;
  }

  // Bump allocation in the fixture's block, 16-byte aligned and zeroed.
  uint32_t Take(uint32_t size) {
    const uint32_t a = next_;
    // Rounds up to a multiple of 16: a request for 20 bytes moves the mark by 32, one for 16 by
    // 16.
    next_ += (size + 15) & ~15u;
    return a;
  }
  void W(uint32_t a, uint32_t v) { rex::Store32(base(), a, v); }
  void F(uint32_t a, float v) { rex::StoreF32(base(), a, v); }
  // Writes a count of 1 and the table's address. The table's first word stays 0 and the value sits
  // at offset 4.
  void SetConst(uint32_t record, float v) {  // a one-point curve
    const uint32_t table = Take(16);
    F(table + 4, v);
    W(record, 1);
    W(record + 4, table);
  }
  uint32_t CurveSet(float x, float y) {
    const uint32_t set = Take(72);
    // Opacity and both scales are fixed at 1, so only the position differs from element to
    // element.
    for (uint32_t r : {assets::id_curves::kOpacity, assets::id_curves::kScaleX, assets::id_curves::kScaleY}) SetConst(set + r, 1.0f);
    SetConst(set + assets::id_curves::kPositionX, x);
    SetConst(set + assets::id_curves::kPositionY, y);
    return set;
  }
  // Returns a two-word header, the count and the array's address, with the elements in the order
  // of the specs. Fields not written here rely on the block being zeroed.
  uint32_t List(const std::vector<Spec>& specs) {
    const uint32_t list = Take(8), array = Take(assets::id_element::kSize * uint32_t(specs.size()));
    W(list, uint32_t(specs.size()));
    W(list + 4, array);
    for (uint32_t i = 0; i < specs.size(); ++i) {
      const Spec& s = specs[i];
      const uint32_t el = array + assets::id_element::kSize * i;
      W(el + assets::id_element::kKey, s.key);
      F(el + assets::id_element::kEnd, 100.0f);
      F(el + assets::id_element::kRate, 1.0f);
      rex::Store16(base(), el + assets::id_element::kFlags, assets::id_element::kDrawn | assets::id_element::kEvaluated);
      rex::Store8(base(), el + assets::id_element::kKind, s.kind);
      W(el + assets::id_element::kChild, s.child);
      // An element without markers keeps a count and address of 0.
      if (!s.markers.empty()) {
        const uint32_t markers = Take(12 * uint32_t(s.markers.size()));
        for (uint32_t m = 0; m < s.markers.size(); ++m) {
          // Each marker takes 12 bytes, with its time at offset 0 and its key at 8; the third one
          // stands at time 30.
          F(markers + 12 * m, 10.0f * float(m + 1));
          W(markers + 12 * m + 8, s.markers[m]);
        }
        W(el + assets::id_element::kMarkerCount, uint32_t(s.markers.size()));
        W(el + assets::id_element::kMarkers, markers);
      }
      W(el + assets::id_element::kCurveSet, CurveSet(s.x, s.y));
    }
    return list;
  }
  uint32_t Points() { return Take(20); }  // a frame sequence without frames
  // An item of 100 frames, 1280 x 720, whose root list is `root`.
  uint32_t Item(uint32_t root) {
    const uint32_t item = Take(assets::asset_item::kSize);
    F(item + assets::id_item::kFrameCount, 100.0f);
    F(item + assets::id_item::kRate, 1.0f);
    W(item + assets::id_item::kWidth, 1280);
    W(item + assets::id_item::kHeight, 720);
    const uint32_t groups = Take(8);
    // Copies the root list's header, not its elements, so the item and the list share one array,
    // and later changes to an element show in the item.
    W(groups, rex::Load32(base(), root));
    W(groups + 4, rex::Load32(base(), root + 4));
    W(item + assets::asset_item::kGroupCount, 1);
    W(item + assets::asset_item::kGroups, groups);
    return item;
  }

  // The catalogue's table from the groups, and their packages loaded with the items (package data as
  // it stands once relocated), each requested once.
  void Install(const std::vector<Group>& groups) {
    std::vector<uint8_t> t;
    // Writes a word in big-endian order, as the guest reads it, and grows the table when needed:
    // 0x12345678 is stored as 12 34 56 78.
    auto word = [&](uint32_t at, uint32_t v) {
      if (t.size() < at + 4) t.resize(at + 4);
      for (int i = 0; i < 4; ++i) t[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    // Appends a string with its terminator and returns its offset from the start of the table.
    auto text = [&](const char* s) {
      const uint32_t at = uint32_t(t.size());
      t.insert(t.end(), s, s + std::strlen(s) + 1);
      return at;
    };
    const uint32_t n = uint32_t(groups.size());
    word(0, n);
    // The header is the group count and the offset 8 of the records, which take 20 bytes each.
    // Room for them is made at once, so that the lists and strings appended later land behind
    // them.
    word(4, 8);
    t.resize(8 + 20 * n);
    for (uint32_t i = 0; i < n; ++i) {
      // Offsets count from the table's start, and each item list begins at the current end; with
      // one group that is 8 + 20 = 28.
      const uint32_t rec = 8 + 20 * i, list = uint32_t(t.size());
      word(list, 1);
      word(list + 4, list + 8);
      word(list + 8, groups[i].item_key);
      word(list + 12, text("item"));
      word(rec, groups[i].group);
      word(rec + 4, text("label"));
      word(rec + 8, text("file"));
      word(rec + 12, 0);
      word(rec + 16, list);
    }
    const uint32_t table = Alloc(uint32_t(t.size()));
    rex::CopyToGuest(base(), table, t.data(), t.size());
    Call(as::kAssetCatalogBuildTables, {as::kAssetCatalog, table, t.size(), 0});
    // A fatal assertion leaves only this function, so the calling test goes on unless it checks
    // for the failure itself.
    ASSERT_EQ(Result(), 1u);
    guest::GuestVector packages(ctx, base(), as::kAssetPackageVector, assets::package::kSize);
    for (const Group& g : groups) {
      // The address is used only within this pass, since the next PushBack may move the elements.
      const uint32_t p = packages.PushBack();
      const uint32_t d = Take(16);
      W(d + assets::package_data::kItemCount, 1);
      // The 16-byte block holds the package data first and, from offset 8, its item table with a
      // single entry.
      W(d + assets::package_data::kItemTable, d + 8);
      W(d + 8, g.item);
      W(p, as::kAssetPackageVtable);
      W(p + assets::package::kData, d);
      W(p + assets::package::kRequests, 1);
      // Marked as loaded with one request already counted, so a lookup finds the item without a
      // file being read.
      rex::Store8(base(), p + assets::package::kLoaded, 1);
    }
  }

  // Start of the block and the next free address in it; Take moves only the second.
  uint32_t data_ = 0, next_ = 0;
};

}  // namespace game::top_level::testing
