// The menu base's destructor and the prompt window's deleting destructor over the shared fake heap:
// every anchor-cache head made at construction is freed, the registry bases go in order.
#include <vector>

#include "game/hud/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/top_level/heap_addresses.h"
#include "game/top_level/registry_addresses.h"
#include "game/top_level/testing/registry_fixture.h"
#include "guest/containers.h"

namespace game::hud {
namespace {

class MenuBaseTest : public top_level::testing::RegistryTest {
 protected:
  // Records the objects whose registry base is destroyed (none of them is listed).
  void WatchDestructs() {
    FakeAt(tl::kRegistryObjectDestruct).Does([this](PPCContext& c, uint8_t*) { destructed_.push_back(uint32_t(c.r3)); });
  }
  std::vector<uint32_t> destructed_;
};

TEST_F(MenuBaseTest, UiMenuDestructFreesBothLayerCachesThenTheBasesBFirst) {
  const size_t before = live_blocks().size();
  const uint32_t menu = Alloc(shell::ui_menu::kSize);
  Call(shell::addr::kUiMenuConstruct, {menu});
  ASSERT_EQ(live_blocks().size(), before + 2);  // one anchor-cache head per layer
  // A node in layer A's cache goes too.
  guest::GuestMap(ctx, base(), menu + 88 + 80 + 32, 116).InsertUnique(1165);
  WatchDestructs();
  Call(addr::kUiMenuDestruct, {menu});
  EXPECT_EQ(Result(), menu);
  EXPECT_EQ(live_blocks().size(), before);
  EXPECT_EQ(destructed_, (std::vector<uint32_t>{menu + 240, menu + 88, menu}));
}

TEST_F(MenuBaseTest, ResultDialogDeleteFreesTheObjectOnlyWithBitZero) {
  for (uint32_t flags : {0u, 1u, 2u, 3u}) {
    const size_t before = live_blocks().size();
    Call(tl::kOperatorNew, {180});
    const uint32_t dialog = uint32_t(Result());
    Call(tl::kRegistryObjectConstruct, {dialog});
    rex::Store32(base(), dialog, shell::addr::kResultTaskVtable);
    guest::GuestMap(ctx, base(), dialog + 120 + 32, 116).Construct();
    Call(addr::kResultDialogDelete, {dialog, flags});
    EXPECT_EQ(Result(), dialog);
    EXPECT_EQ(live_blocks().size(), before + ((flags & 1) ? 0 : 1)) << "flags " << flags;
    if (!(flags & 1)) Call(tl::kOperatorDelete, {dialog});
  }
}

}  // namespace
}  // namespace game::hud
