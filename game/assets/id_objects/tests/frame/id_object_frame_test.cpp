// An identifier object end to end on the software Vulkan driver: a synthetic package in the real asset
// catalogue holds an item whose one element shows a one-frame sequence; the object is created through
// the id registry, animated and drawn by the identifier-object system in the object registry's passes,
// its frame filed into the draw queue as a sprite and flushed by the frame stage list through the
// GL-style layer, and the presented frame compared with Pillow's rectangle.
#include <bit>
#include <cstring>
#include <string>

#include "game/assets/testing/table_builder.h"
#include "game/assets/addresses.h"
#include "game/assets/catalogue_records.h"
#include "game/assets/id_object_layout.h"
#include "game/bridges/addresses.h"
#include "game/core/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/testing/layer_frame_fixture.h"
#include "game/graphics/testing/pillow_frame.h"
#include "game/graphics/text_layout.h"
#include "game/models/addresses.h"
#include "game/resources/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/testing/registry_fixture.h"
#include "guest/containers.h"
#include "guest/imports.h"

namespace game::assets::testing {
namespace {

using graphics::testing::HasPillow;
using graphics::testing::PixelRect;

constexpr uint32_t kW = kv_plume::kFrameWidth, kH = kv_plume::kFrameHeight;
constexpr uint32_t kLayoutSpace = 13;
constexpr uint32_t kGroup = 0x21, kItemKey = 0x0C;
constexpr uint32_t kPacked = kGroup << 16 | kItemKey;
constexpr uint32_t kFrameKey = 0x00710001;  // bit 16: a texture of an asset set
constexpr uint32_t kSide = 8;               // the texture, 8 x 8 pixels of one colour
constexpr uint8_t kTexel[3] = {90, 160, 90};
// The clear stage's background (red, green, blue in the word's high bytes).
constexpr uint32_t kBackgroundWord = 0x305070FFu;

class IdObjectFrameTest : public graphics::testing::LayerFrameTest {
 protected:
  void SetUp() override {
    LayerFrameTest::SetUp();
    for (uint32_t a : {bridges::addr::kPostEffectSetup, bridges::addr::kPostEffectBegin, bridges::addr::kPostEffectEnd,
                       bridges::addr::kPostEffectDraw, bridges::addr::kPostEffectRelease, models::addr::kMeshDrawFrame,
                       models::addr::kModelSetDrawFrame, tl::kHeapDeferFrees, tl::kHeapFlushFrees, tl::kHeapFree,
                       resources::addr::kResourceReleaseEx, core::addr::kPerfTimerStart}) {
      FakeAt(a);
    }
    FakeAt(bridges::addr::kPostEffectGet).Returns(0);
    // The queue passes load the camera's 2D matrix as the projection: the rows mapping layout pixels
    // (y down) onto clip space, +1 at the top, as the game's screen projections do.
    FakeAt(models::addr::kCameraGetMatrix).Does([](PPCContext& c, uint8_t* b) {
      const float m[16] = {2.0f / kW, 0, 0, -1, 0, -2.0f / kH, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
      for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(b, uint32_t(c.r3) + 4 * i, m[i]);
    });
    LayWords(td::kDrawBlendTable, {1, 0, 1, 0});  // row 0: the source replaces
    rex::StoreF32(base(), td::kDrawThreshold, 0.001f);
    rex::StoreF32(base(), td::kClearColourScale, 1.0f / 255.0f);
    Call(graphics::addr::kSharedWordSet, {kBackgroundWord});
    // Game data the drawing reads: colour floats to bytes, curves rounded to the nearest pixel, one
    // playback step per animation pass.
    rex::StoreF32(base(), addr::kColourFactor, 255.0f);
    rex::StoreF32(base(), addr::kCentreFactor, 0.5f);
    rex::StoreF32(base(), addr::kStepFactor, 1.0f);
    // Every coordinate space the size of the frame, 13 the current one.
    rex::StoreF32(base(), gfx::kCentringFactor, 0.5f);
    for (uint32_t i = 0; i < 16; ++i) LayWords(gfx::kCoordSpaceTable + i * graphics::coord_space_entry::kSize, {kW, kH});

    // The catalogue's heap and copies, the object registry's clock and the run time's strings.
    data_ = next_ = Alloc(1u << 16);
    FakeAt(tl::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) { c.r3 = Alloc(uint32_t(c.r4) + 16); });
    FakeAt(tl::kMemCopy).Does([](PPCContext& c, uint8_t* b) {
      std::memmove(b + uint32_t(c.r3), b + uint32_t(c.r4), uint32_t(c.r5));
    });
    FakeAt(core::addr::kPerfTimerElapsedUs).Does([](PPCContext& c, uint8_t* b) { rex::Store64(b, uint32_t(c.r3), 7); });
    FakeAt(tl::kFrameClockStepCount).Returns(1);
    FakeAt(guest::kStrnlen).Does(&top_level::testing::RunTimeStrnlen);
    FakeAt(guest::kStrncpy).Does(&top_level::testing::RunTimeStrncpy);
    rex::StoreString(base(), tl::kRegistryDefaultName, "unnamed");
  }

  void TearDown() override {
    guest::GuestVector(ctx, base(), addr::kAssetPackageVector, package::kSize).Clear();
    Call(addr::kAssetCatalogUnload);
    LayerFrameTest::TearDown();
  }

  // Bump allocation in the test's block, 16-byte aligned and zeroed.
  uint32_t Take(uint32_t size) {
    const uint32_t a = next_;
    next_ += (size + 15) & ~15u;
    return a;
  }
  void W(uint32_t a, uint32_t v) { rex::Store32(base(), a, v); }
  void F(uint32_t a, float v) { rex::StoreF32(base(), a, v); }
  // A curve record through the given (time, value, slope) points.
  void Curve(uint32_t record, const std::vector<std::array<float, 3>>& keys) {
    const uint32_t n = uint32_t(keys.size()), table = Take(12 * n);
    for (uint32_t i = 0; i < n; ++i) {
      F(table + 4 * i, keys[i][0]);
      F(table + 4 * n + 8 * i, keys[i][1]);
      F(table + 4 * n + 8 * i + 4, keys[i][2]);
    }
    W(record, n);
    W(record + 4, table);
  }

  // The item: one element from time 0 to 100 showing frame kFrameKey, whose position x runs from
  // 10 at time 0 to 20 at time 10 (a straight line: both slopes 1) and whose y stays at 4.
  uint32_t BuildItem() {
    const uint32_t sequence = Take(20), frames = Take(id_sequence::kFrameSize);
    W(frames, kFrameKey);
    rex::Store16(base(), sequence + id_sequence::kWidth, kSide);
    rex::Store16(base(), sequence + id_sequence::kHeight, kSide);
    F(sequence + id_sequence::kFramesPerUnit, 1.0f);
    W(sequence + id_sequence::kCount, 1);
    W(sequence + id_sequence::kFrames, frames);
    const uint32_t set = Take(72);
    for (uint32_t r : {id_curves::kOpacity, id_curves::kScaleX, id_curves::kScaleY}) Curve(set + r, {{0.0f, 1.0f, 0.0f}});
    Curve(set + id_curves::kPositionX, {{0.0f, 10.0f, 1.0f}, {10.0f, 20.0f, 1.0f}});
    Curve(set + id_curves::kPositionY, {{0.0f, 4.0f, 0.0f}});
    const uint32_t element = Take(id_element::kSize);
    W(element + id_element::kKey, 1);
    F(element + id_element::kEnd, 100.0f);
    F(element + id_element::kRate, 1.0f);
    rex::Store16(base(), element + id_element::kFlags, id_element::kDrawn | id_element::kEvaluated);
    rex::Store8(base(), element + id_element::kKind, id_element::kKindFrames);
    W(element + id_element::kChild, sequence);
    W(element + id_element::kCurveSet, set);
    const uint32_t item = Take(asset_item::kSize), groups = Take(8);
    F(item + id_item::kFrameCount, 100.0f);
    F(item + id_item::kRate, 1.0f);
    W(item + id_item::kWidth, kW);
    W(item + id_item::kHeight, kH);
    W(groups, 1);
    W(groups + 4, element);
    W(item + asset_item::kGroupCount, 1);
    W(item + asset_item::kGroups, groups);
    return item;
  }

  // The catalogue's table with one group, and its package standing loaded with the item.
  void InstallPackage(uint32_t item) {
    const std::string table = BuildTable({{kGroup, "objects", "objects.farc", 0, {{kItemKey, "item"}}}}).bytes;
    const uint32_t at = Alloc(uint32_t(table.size()));
    rex::CopyToGuest(base(), at, reinterpret_cast<const uint8_t*>(table.data()), table.size());
    Call(addr::kAssetCatalogBuildTables, {addr::kAssetCatalog, at, table.size(), 0});
    ASSERT_EQ(Result(), 1u);
    guest::GuestVector packages(ctx, base(), addr::kAssetPackageVector, package::kSize);
    const uint32_t p = packages.PushBack(), d = Take(12);
    W(d + package_data::kItemCount, 1);
    W(d + package_data::kItemTable, d + 8);
    W(d + 8, item);
    W(p, addr::kAssetPackageVtable);
    W(p + package::kData, d);
    W(p + package::kRequests, 1);
    rex::Store8(base(), p + package::kLoaded, 1);
    Call(addr::kAssetCatalogGetItem, {kPacked});
    ASSERT_EQ(uint32_t(Result()), item);
  }

  // A one-colour texture from the texture cache behind kFrameKey.
  void FrameTexture() {
    Call(gfx::kTextureCacheInit);
    const uint32_t pixels = Alloc(kSide * kSide * 4 * 2);
    const uint32_t texel = uint32_t(kTexel[0]) << 24 | uint32_t(kTexel[1]) << 16 | uint32_t(kTexel[2]) << 8 | 0xFF;
    for (uint32_t i = 0; i < kSide * kSide * 2; ++i) LayWords(pixels + 4 * i, {texel});
    rex::CallGuestWithStack(ctx, base(), gfx::kTexCacheAcquire, {0x700001, 0x8058, kSide, kSide, pixels, 0});
    const uint32_t texture = uint32_t(Result());
    ASSERT_NE(texture, 0u);
    FakeAt(td::kAssetSetGetTexture).Does([=](PPCContext& c, uint8_t*) { c.r3 = uint32_t(c.r3) == kFrameKey ? texture : 0; });
    FakeAt(td::kAssetSetGetSprite).Returns(0);
    LayWords(td::kDrawWrapTable, {0x812F, 0x812F});
    LayWords(td::kDrawFilterTable, {0x2600, 0x2600});
  }

  // The identifier-object system registered in the object registry, and its start request taken.
  void StartSystem() {
    Call(tl::kRegistryManagerAcquire);
    guest::GuestMap(ctx, base(), addr::kIdMap, kKeyMapNodeSize).Construct();
    Call(tl::kRegistryObjectConstruct, {addr::kIdObjectSystem});
    W(addr::kIdObjectSystem, addr::kIdObjectSystemVtable);
    Call(addr::kIdObjectSystemStart);
    RegistryFrame();
  }
  void RegistryFrame() {
    Call(tl::kRegistryUpdateAll);
    Call(tl::kRegistryDrawPassA);
    Call(tl::kRegistryDrawPassB);
  }

  uint32_t data_ = 0, next_ = 0;
};

TEST_F(IdObjectFrameTest, ASyntheticPackageObjectIsAnimatedDrawnAndFlushedToTheFrame) {
  if (!HasPillow()) GTEST_SKIP() << "Pillow is not installed";
  StartLayer();
  Call(gfx::kCoordSpaceSelect, {kLayoutSpace, kLayoutSpace});
  FrameTexture();
  const uint32_t item = BuildItem();
  InstallPackage(item);
  Call(td::kFrameStageListInit);
  StartSystem();

  // The object at (300, 200), scaled 20 x 12, in draw queue 0's slot 5.
  constexpr float kX = 300.0f, kY = 200.0f, kSx = 20.0f, kSy = 12.0f;
  const uint32_t desc = Take(id_desc::kSize);
  Call(addr::kIdObjectDescInit, {desc});
  W(desc + id_desc::kKey, kPacked);
  W(desc + id_desc::kFlags, id_object::kLoop);
  LayWords(desc + id_desc::kQueue, {0, 0, 5, kLayoutSpace});
  for (auto [at, v] : {std::pair{id_desc::kPosition, kX}, {id_desc::kPosition + 4, kY}, {id_desc::kScale, kSx},
                       {id_desc::kScale + 4, kSy}}) {
    F(desc + at, v);
  }
  Call(addr::kIdObjectCreate, {desc});
  const uint32_t id = uint32_t(Result());
  Call(addr::kIdObjectFind, {id});
  const uint32_t object = uint32_t(Result());
  ASSERT_NE(object, 0u);
  ASSERT_EQ(rex::Load32(base(), object + id_object::kItem), item) << "the object plays the package's item";

  // The game's frame: the queues cleared, the update, the first draw pass, the stages that flush
  // the queues, the second draw pass.
  const Image frame = TwoFrames([&] {
    Call(td::kDrawQueueClearAll);
    Call(tl::kRegistryUpdateAll);
    Call(tl::kRegistryDrawPassA);
    Call(td::kFrameStageListRun);
    Call(tl::kRegistryDrawPassB);
  });
  ASSERT_EQ(frame.width, kW);
  ASSERT_EQ(frame.height, kH);

  // Two animation passes of one step each, each after its frame's draw: the second frame was drawn
  // at time 1, the first animation's, where the element stands at x = 10 + 1 = 11. The 8 x 8
  // texture is placed at the object's position plus the element's position, both it and the
  // element's position scaled by the object's scale.
  ASSERT_EQ(rex::LoadF32(base(), object + id_object::kTime), 2.0f);
  const float ex = 10.0f + 1.0f, ey = 4.0f;
  const int x0 = int(kX + kSx * ex), y0 = int(kY + kSy * ey);
  const int x1 = x0 + int(kSx * kSide), y1 = y0 + int(kSy * kSide);
  graphics::testing::ExpectFrameMatchesPillow(frame, graphics::testing::ClearStageColour(kBackgroundWord),
                                              {{x0, y0, x1, y1, kTexel[0], kTexel[1], kTexel[2]}});
}

}  // namespace
}  // namespace game::assets::testing
