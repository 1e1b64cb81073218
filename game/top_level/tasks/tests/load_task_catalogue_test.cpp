// The game load task over the real asset catalogue and identifier objects: the title is a real
// registered object of the title item, and the load text sits in the box its layout points span.

#include <map>
#include <vector>

#include "catalogue_fixture.h"
#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/services/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/tasks_layout.h"

namespace game::top_level {
namespace {

using testing::Point;

// Runs the game load task with its title as a real catalogue object, so that keys, markers and
// layout points must agree between the task and the catalogue. SetUp installs a small title item
// under group 19, item 0x43, and scripts the remaining loads to answer ready at once. The test
// runs frames until the title exists, checks the object against the item, compares the drawn text
// position with the box found by a separate collection, then stops the task and flushes the
// destroyed object.
class LoadTaskCatalogueTest : public testing::CatalogueItemsTest {
 protected:
  static constexpr uint32_t kTask = addr::kGameLoadTask;
  static constexpr uint32_t kTitleGroup = 19, kTitleItem = 0x43;

  void SetUp() override {
    CatalogueItemsTest::SetUp();
    for (uint32_t a : {sound::addr::kSoundStreamPlay, td::kDisplayParamsUpdate, td::kAssetSetRequest, td::kAssetSetPoll,
                       td::kAssetSetRelease, graphics::addr::kFontSetLoadStart, graphics::addr::kFontSetPoll,
                       td::kTextTableLoadStart, td::kTextTablePoll, graphics::addr::kGlEnterSuspendMode,
                       graphics::addr::kGlLeaveSuspendMode}) {
      FakeAt(a).Returns(0);
    }
    // Region 2 makes the task choose element 1199 with start marker 1225, one of the two elements
    // built below.
    FakeAt(services::addr::kGameRegionClass).Returns(region_);
    // Each title element spans the start and end records; the box entries lie in a list below it.
    const uint32_t box = List({{1554, assets::id_element::kKindFrames, Points(), {}, 300.0f, 500.0f},
                               {1555, assets::id_element::kKindFrames, Points(), {}, 700.0f, 560.0f}});
    // Each element carries the start and end markers the task asks for. A title can be resolved
    // for region 0 through 1213 and 1217 as well as for region 2 through 1199 and 1225.
    title_ = Item(List({{1199, assets::id_element::kKindList, box, {1225, 1551}, 0, 0},
                        {1213, assets::id_element::kKindList, box, {1217, 1551}, 0, 0}}));
    Install({{kTitleGroup, kTitleItem, title_}});
    Call(addr::kRegistryObjectConstruct, {kTask});
    rex::Store32(base(), kTask, addr::kGameLoadTaskVtable);
    rex::StoreString(base(), addr::kGameLoadTaskName, "load");
  }

  int32_t State() { return int32_t(rex::Load32(base(), kTask + load_task::kState)); }
  // The task stores an id, not an address, so the object has to be looked up each time it is
  // inspected.
  uint32_t Title() { return Find(rex::Load32(base(), kTask + load_task::kTitleObject)); }

  uint32_t title_ = 0;
  uint32_t region_ = 2;
};

TEST_F(LoadTaskCatalogueTest, TitleIsARealObjectAndTheLoadTextSitsInItsBox) {
  const uint32_t text = Alloc(16);
  rex::StoreString(base(), text, "Loading");
  FakeAt(text_draw::addr::kTextGet).Returns(text);
  FakeAt(graphics::addr::kTextMeasure).Does([](PPCContext& c, uint8_t* b) {
    rex::StoreF32(b, uint32_t(c.r3), 30.0f);
    rex::StoreF32(b, uint32_t(c.r3) + 4, 10.0f);
  });
  std::vector<Point> boxes;
  // The position record holds four floats: x, y, width and height. The size is checked on each
  // call, the frames before the explicit draw included, while the positions are kept for later.
  FakeAt(graphics::addr::kTextRecordSetPosition).Does([&](PPCContext& c, uint8_t* b) {
    boxes.push_back({rex::LoadF32(b, uint32_t(c.r4)), rex::LoadF32(b, uint32_t(c.r4) + 4)});
    EXPECT_EQ(rex::LoadF32(b, uint32_t(c.r4) + 8), 400.0f) << "the box's width";
    EXPECT_EQ(rex::LoadF32(b, uint32_t(c.r4) + 12), 60.0f) << "the box's height";
  });
  rex::testing::Fake& print = FakeAt(graphics::addr::kTextPrintfFlags);
  for (uint32_t a : {graphics::addr::kFontRefBind, graphics::addr::kFontRefSelectVariant,
                     graphics::addr::kFontRefSetSize, graphics::addr::kTextDrawRecordInit,
                     graphics::addr::kFontRefInit}) {
    FakeAt(a);
  }
  rex::StoreF32(base(), addr::kVerticalPlacement, 0.5f);

  // The comma makes the call first and then reads its result, so a refused start ends the test
  // here.
  ASSERT_EQ((Call(addr::kGameLoadTaskBegin), Result()), 1u);
  // The limit of 12 turns a stuck load into a failed assertion instead of an endless loop.
  // Stopping on reaching state 7 keeps that state's own work, the requests for further groups,
  // from running.
  for (int frame = 0; frame < 12 && State() < 7; ++frame) Frame();
  ASSERT_EQ(State(), 7) << "the task went on past its loads";
  const uint32_t title = Title();
  ASSERT_NE(title, 0u);
  EXPECT_EQ(rex::Load32(base(), title + assets::id_object::kItem), title_);
  EXPECT_EQ(ElementKey(title), 1199u);
  EXPECT_EQ(rex::LoadF32(base(), title + assets::id_object::kStart), 10.0f) << "from the start record";
  EXPECT_EQ(rex::LoadF32(base(), title + assets::id_object::kEnd), 20.0f) << "to the end record";
  EXPECT_NE(rex::Load32(base(), title + assets::id_object::kFlags) & assets::id_object::kHold, 0u);

  // The box as the real collection finds it at the title's current time.
  const auto points = Collect((kTitleGroup << 16) | kTitleItem, 1199, 0, rex::LoadF32(base(), title + assets::id_object::kTime));
  ASSERT_EQ(points.at(1554), (Point{300.0f, 500.0f}));
  ASSERT_EQ(points.at(1555), (Point{700.0f, 560.0f}));

  boxes.clear();  // the frames since state 6 drew it already
  // Earlier frames have printed already, so the check below is on the increase, not on the total.
  const size_t printed = print.count();
  const size_t live = live_blocks().size();
  Call(addr::kGameLoadTaskDraw, {kTask});
  EXPECT_EQ(live_blocks().size(), live) << "the collected points are freed";
  // The text is 30 wide in a box of 400, leaving 370; half of that is 185, so x is 300 plus 185,
  // or 485, and y stays at the top corner's 500.
  EXPECT_EQ(boxes, (std::vector<Point>{{300.0f + 0.5f * (400.0f - 30.0f), 500.0f}}));
  ASSERT_EQ(print.count(), printed + 1);
  EXPECT_EQ(uint32_t(print.calls().back().r6), text);

  // The end queues the title; the flush deletes it.
  Call(addr::kGameLoadTaskStop);
  // The stop needs a frame to be carried out. Without it the title would not yet be queued and the
  // flush would have nothing to delete.
  Frame();
  Call(as::kIdObjectFlushDestroyed);
  EXPECT_EQ(IdMap().size(), 0u);
  // The stored id is cleared as well, so the task does not keep a handle to the deleted object.
  EXPECT_EQ(rex::Load32(base(), kTask + load_task::kTitleObject), 0u);
}

}  // namespace
}  // namespace game::top_level
