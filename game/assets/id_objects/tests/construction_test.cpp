// Descriptors and construction: defaults, the range rules (element, markers, overrides, swap), the
// item's coordinate space, the key map copy, the destructors and the item look-ups.
#include <cmath>
#include <cstring>
#include <limits>

#include "id_object_fixture.h"

namespace game::assets::testing {
namespace {
constexpr uint32_t kKey = 0x00120034;
// Stands for "no key" in the descriptor's key fields; a fresh descriptor holds it in its first
// four words.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The tests here share one item with two element groups: a list with element 5 alone, then the
// root list with elements 6 and 7. The order matters, as the last group becomes an object's root
// list while look-ups by key search the earlier group too.
class ConstructionTest : public IdObjectTest {
 protected:
  void SetUp() override {
    IdObjectTest::SetUp();
    std::vector<uint32_t> els;
    const uint32_t other = NewList({Element(5)});
    ElementSpec marked = Element(7, 3.0f, 9.0f);
    // Marker key 1 appears twice, at 4.0 and 7.0, so a look-up has to settle on the first. Marker
    // 3 (1.0) lies before marker 2 (6.0), which gives a range that runs backwards.
    marked.markers = {{1, 4.0f}, {2, 6.0f}, {3, 1.0f}, {1, 7.0f}};
    root_ = NewList({Element(6, 1.0f, 2.0f), marked}, &els);
    element_ = els[1];
    // The ends given here are one more than what an object takes: this 11.0 becomes an end of
    // 10.0, and element 7's 9.0 becomes 8.0.
    item_ = NewItem(kKey, 2.0f, 11.0f, {other, root_});
  }
  uint32_t root_ = 0, element_ = 0, item_ = 0;
};

TEST_F(ConstructionTest, DescriptorDefaults) {
  const uint32_t desc = NewDesc(kNone);
  // Raw bits: 0xBF800000 is -1.0f and 0x3F800000 is 1.0f. Comparing words rather than floats also
  // tells 0.0 from -0.0.
  const uint32_t words[] = {kNone, kNone, kNone, kNone, 0xBF800000, 0xBF800000, 0, 0, 0, 6, 13,
                            0, 0, 0, 0, 0, 0, 0x3F800000, 0x3F800000, 0x3F800000, 0, 0, 0,
                            0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000};
  for (uint32_t k = 0; k < std::size(words); ++k) EXPECT_EQ(W(desc + 4 * k), words[k]) << "word " << k;
  // An empty map still owns a head node, whose three links lead back to the node itself, so a walk
  // from it ends at once.
  const uint32_t head = W(desc + id_desc::kKeyMap + 4);
  EXPECT_EQ(W(desc + id_desc::kKeyMap + 8), 0u);
  EXPECT_EQ(W(head), head);
  EXPECT_EQ(W(head + 4), head);
  EXPECT_EQ(W(head + 8), head);
  EXPECT_EQ(rex::Load8(base(), head + 20), 1u);
  EXPECT_EQ(rex::Load8(base(), head + 21), 1u);

  // The 3D descriptor copies its 16 bytes and its matrix from the image.
  for (uint32_t k = 0; k < 4; ++k) W(addr::kDesc3DBytes + 4 * k, 0x11111111u * (k + 1));
  // Distinct values per slot, so a word copied to the wrong offset shows up; k + 0.5 is exact in a
  // float, which allows plain equality below.
  for (uint32_t k = 0; k < 16; ++k) F(addr::kDesc3DMatrix + 4 * k, float(k) + 0.5f);
  const uint32_t d3 = Take(id_desc_3d::kSize);
  Call(addr::kIdObjectDescInit3D, {d3});
  EXPECT_EQ(Result(), d3);
  const uint32_t head3d[] = {kNone, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0, 1, 1, 0, 0};
  for (uint32_t k = 0; k < std::size(head3d); ++k) EXPECT_EQ(W(d3 + 4 * k), head3d[k]) << "word " << k;
  // Offsets add up from the ten words before: 40 + 16 × 4 = 104 for six zeros, 128 for three ones,
  // 140 for three zeros, and 152 for the four words that end the record at 168.
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(F(d3 + 40 + 4 * k), float(k) + 0.5f);
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(F(d3 + 104 + 4 * k), 0.0f);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(F(d3 + 128 + 4 * k), 1.0f);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(F(d3 + 140 + 4 * k), 0.0f);
  EXPECT_EQ(W(d3 + 152), 0xFFFFFFFFu);
  EXPECT_EQ(W(d3 + 156), 13u);
  EXPECT_EQ(W(d3 + 160), 13u);
  EXPECT_EQ(W(d3 + 164), 0u);
}

TEST_F(ConstructionTest, RangeRules) {
  // Expected results follow one order: the item's range, then that of a found element, then that
  // element's markers, then the overrides, and last a swap if the start lies after the end. An
  // override of -1.0 counts as not given, while 0.0 is a real value.
  struct Case {
    const char* what;
    uint32_t key, element_key, start_marker, end_marker;
    float start_override, end_override;
    float start, end;
    bool reversed;
  } cases[] = {
      {"unresolved key", 0x999, kNone, kNone, kNone, -1.0f, -1.0f, 0.0f, 0.0f, false},
      {"the item's range", kKey, kNone, kNone, kNone, -1.0f, -1.0f, 2.0f, 10.0f, false},
      {"the element's range", kKey, 7, kNone, kNone, -1.0f, -1.0f, 3.0f, 8.0f, false},
      {"an element key not found", kKey, 99, 1, 2, -1.0f, -1.0f, 2.0f, 10.0f, false},
      {"markers, the first of a key", kKey, 7, 1, 2, -1.0f, -1.0f, 4.0f, 6.0f, false},
      {"a marker key not found", kKey, 7, 50, 51, -1.0f, -1.0f, 3.0f, 8.0f, false},
      {"markers without an element", kKey, kNone, 1, 2, -1.0f, -1.0f, 2.0f, 10.0f, false},
      {"markers that swap", kKey, 7, 2, 3, -1.0f, -1.0f, 1.0f, 6.0f, true},
      {"overrides of zero", kKey, kNone, kNone, kNone, 0.0f, 0.0f, 0.0f, 0.0f, false},
      {"overrides that swap", kKey, 7, 1, 2, 5.0f, 1.0f, 1.0f, 5.0f, true},
      {"overrides beat markers", kKey, 7, 1, 2, 4.5f, 5.5f, 4.5f, 5.5f, false},
  };
  for (const Case& c : cases) {
    const uint32_t desc = NewDesc(c.key);
    W(desc + id_desc::kElementKey, c.element_key);
    W(desc + id_desc::kStartMarker, c.start_marker);
    W(desc + id_desc::kEndMarker, c.end_marker);
    F(desc + id_desc::kStartOverride, c.start_override);
    F(desc + id_desc::kEndOverride, c.end_override);
    const uint32_t obj = Construct(desc);
    EXPECT_EQ(Result(), obj);
    EXPECT_EQ(F(obj + id_object::kStart), c.start) << c.what;
    EXPECT_EQ(F(obj + id_object::kEnd), c.end) << c.what;
    EXPECT_EQ((W(obj + id_object::kFlags) & id_object::kReversed) != 0, c.reversed) << c.what;
    // A reversed object begins at its end: markers 2 and 3 give 6.0 and 1.0, stored as start 1.0
    // and end 6.0 with the time at 6.0.
    EXPECT_EQ(F(obj + id_object::kTime), c.reversed ? c.end : c.start) << c.what;
  }
}

TEST_F(ConstructionTest, SignedZeroAndNaNOverridesAreTaken) {
  const uint32_t desc = NewDesc(kKey);
  // Neither of these two values compares as less than zero, so neither is treated like the unset
  // -1.0.
  F(desc + id_desc::kStartOverride, -0.0f);
  F(desc + id_desc::kEndOverride, kNaN);
  const uint32_t obj = Construct(desc);
  // Compared as bits because -0.0f equals 0.0f as a float.
  EXPECT_EQ(W(obj + id_object::kStart), 0x80000000u);
  EXPECT_TRUE(std::isnan(F(obj + id_object::kEnd)));
  EXPECT_EQ(W(obj + id_object::kFlags) & id_object::kReversed, 0u) << "a comparison with NaN swaps nothing";
}

TEST_F(ConstructionTest, FieldsFlagsSignsAndKeyMap) {
  const uint32_t desc = NewDesc(kKey);
  W(desc + id_desc::kElementKey, 7);
  // The low sixteen bits are not taken over: 0x00DFFFFF here ends up as 0x00DF0000 in the object.
  W(desc + id_desc::kFlags, 0x00DFFFFF);
  // The copied words sit at the same offsets in descriptor and object, so a value made from the
  // offset, 0x1000 + k, exposes a word that moved.
  for (uint32_t k = id_desc::kCopiedFirst; k < id_desc::kKeyMap; k += 4) W(desc + k, 0x1000 + k);
  guest::GuestMap map(ctx, base(), desc + id_desc::kKeyMap, kKeyMapNodeSize);
  // Inserted out of order, so that finding the keys in the copy depends on a correctly ordered
  // tree.
  for (uint32_t key : {30u, 10u, 20u}) W(map.Payload(map.InsertUnique(key).first), key + 1);
  spaces_[3] = spaces_[7] = {100, 50};  // the item's size: the first match counts

  const uint32_t obj = Construct(desc);
  EXPECT_EQ(W(obj + id_object::kVtable), addr::kIdObjectVtable);
  EXPECT_EQ(W(obj + id_object::kItem), item_);
  // Group records are 8 bytes, a count and an element pointer, so + 8 is the second of the two.
  EXPECT_EQ(W(obj + id_object::kRootList), W(item_ + asset_item::kGroups) + 8) << "the last element group";
  EXPECT_EQ(W(obj + id_object::kElement), element_);
  EXPECT_EQ(W(obj + id_object::kFlags), 0x00DF0000u);
  for (uint32_t k = id_desc::kCopiedFirst; k < id_desc::kKeyMap; k += 4) EXPECT_EQ(W(obj + k), 0x1000 + k);
  EXPECT_EQ(W(obj + id_object::kItemSpace), 3u);
  EXPECT_EQ(F(obj + id_object::kSigns), -1.0f);
  EXPECT_EQ(F(obj + id_object::kSignY), -1.0f);
  EXPECT_EQ(W(obj + id_object::kPersistentMode), 0u);
  EXPECT_EQ(W(obj + id_object::kPersistent), 0u);
  guest::GuestMap copy(ctx, base(), obj + id_object::kKeyMap, kKeyMapNodeSize);
  ASSERT_EQ(copy.size(), 3u);
  // A separate head means the object has a tree of its own, and freeing one map leaves the other's
  // nodes alone.
  EXPECT_NE(copy.head(), map.head());
  for (uint32_t key : {10u, 20u, 30u}) EXPECT_EQ(W(copy.Payload(copy.Find(key))), key + 1);

  // No matching space: 13.
  spaces_[3] = spaces_[7] = {1, 1};
  EXPECT_EQ(W(Construct(desc) + id_object::kItemSpace), 13u);
}

TEST_F(ConstructionTest, DestructorsFreeTheMapAndTheStorage) {
  const uint32_t desc = NewDesc(kKey);
  guest::GuestMap map(ctx, base(), desc + id_desc::kKeyMap, kKeyMapNodeSize);
  map.InsertUnique(1);
  map.InsertUnique(2);
  // Taken after the inserts, so the descriptor's own nodes are part of the baseline and the
  // difference counts the object's blocks.
  const size_t before = live_blocks().size();
  // The storage has to come from the guest's operator new here, since a destructor call with bit 0
  // set frees it.
  Call(top_level::addr::kOperatorNew, {id_object::kSize});
  const uint32_t obj = uint32_t(Result());
  Call(addr::kIdObjectConstruct, {obj, desc});
  EXPECT_EQ(live_blocks().size(), before + 4) << "the object, a head node and two nodes";
  Call(addr::kIdObjectDestruct, {obj, 1});
  EXPECT_EQ(Result(), obj);
  EXPECT_EQ(live_blocks().size(), before);

  // Without bit 0 the storage stays; the base table is left in place.
  const uint32_t kept = Construct(desc);
  Call(addr::kIdObjectDestruct, {kept, 0});
  EXPECT_EQ(W(kept), addr::kIdObjectBaseVtable);
  // The copied map is gone in this case as well; what stays is the storage, which is not among the
  // counted blocks.
  EXPECT_EQ(live_blocks().size(), before);
}

TEST_F(ConstructionTest, AssignParamsCopiesAMapAndEmptiesOnItsOwn) {
  const uint32_t desc = NewDesc(kKey);
  guest::GuestMap source(ctx, base(), desc + id_desc::kKeyMap, kKeyMapNodeSize);
  W(source.Payload(source.InsertUnique(4).first), 40);
  const uint32_t obj = Construct(NewDesc(kKey));
  guest::GuestMap own(ctx, base(), obj + id_object::kKeyMap, kKeyMapNodeSize);
  Call(addr::kIdObjectAssignParams, {obj, desc + id_desc::kKeyMap});
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(W(own.Payload(own.Find(4))), 40u);
  // Source and destination are the same map here. The entry with key 4 is not kept, so this call
  // is a way to empty the map and not a no-op.
  Call(addr::kIdObjectAssignParams, {obj, obj + id_object::kKeyMap});
  EXPECT_EQ(own.size(), 0u);
  // Checks the links as well as the count, since a stale first node could still be reached with
  // size 0.
  EXPECT_EQ(own.Begin(), own.End());
}

TEST_F(ConstructionTest, ItemLookUps) {
  Call(addr::kItemFindElement, {item_, 7});
  EXPECT_EQ(Result(), element_);
  Call(addr::kItemFindElement, {item_, 5});
  EXPECT_EQ(Result(), W(W(item_ + asset_item::kGroups) + 4)) << "found in the first group";
  // The element and marker look-ups accept address 0 and answer 0, so the result of a failed
  // look-up can be passed on without a test.
  Call(addr::kItemFindElement, {0, 7});
  EXPECT_EQ(Result(), 0u);
  Call(addr::kElementFindMarker, {element_, 1});
  EXPECT_EQ(F(uint32_t(Result())), 4.0f) << "the first marker of the key";
  Call(addr::kElementFindMarker, {element_, 8});
  EXPECT_EQ(Result(), 0u);
  Call(addr::kElementFindMarker, {0, 1});
  EXPECT_EQ(Result(), 0u);
  // An item without element groups has no root list (rather than the address before its array).
  const uint32_t bare = NewItem(0x5, 0.0f, 1.0f);
  // A non-zero array address with no groups: stepping back 8 bytes from the end of the array would
  // give 0x40000FF8, so the count has to be tested.
  W(bare + asset_item::kGroups, 0x40001000);
  Call(addr::kItemRootList, {bare});
  EXPECT_EQ(Result(), 0u);
  Call(addr::kItemRootList, {0});
  EXPECT_EQ(Result(), 0u);
}

TEST_F(ConstructionTest, MatrixRecordClearAndZeroPair) {
  const uint32_t r = Take(96);
  // A fill other than zero makes untouched bytes visible. Guest words are big-endian, so the byte
  // kept at + 79 is the low byte of the word at + 76.
  for (uint32_t k = 0; k < 96; k += 4) W(r + k, 0xAAAAAAAA);
  Call(addr::kMatrixRecordClear, {r});
  for (uint32_t k = 0; k < 76; k += 4) EXPECT_EQ(W(r + k), 0u) << k;
  EXPECT_EQ(W(r + 76), 0x000000AAu) << "three bytes cleared, the pad byte kept";
  EXPECT_EQ(W(r + 80), 0u);
  EXPECT_EQ(W(r + 84), 0u);
  EXPECT_EQ(W(r + 88), 0xAAAAAAAAu);
  // The word at + 88 still held the fill just above, so a zero there comes from this call, which
  // writes two floats through its pointer.
  Call(addr::kReturnZeroPair, {r + 88});
  EXPECT_EQ(F(r + 88), 0.0f);
  EXPECT_EQ(F(r + 92), 0.0f);
}

}  // namespace
}  // namespace game::assets::testing
