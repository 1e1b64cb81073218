// Image data of the screen manager, the scenes and the online messages: the scene and screen tables,
// the scenes' listeners and the message classes' virtual tables.
//
// The tables' rows carry what is fixed of them: the menu scene 0 lists screens 0 (the game's load),
// 2, 4 and 5 and is followed by scene 1; the online scene 4 lists screens 18 to 23 (20 the further race's first, 22
// the race) and is followed by scene 3. Every other row carries its id and, for a scene, an empty
// list; the scenes' image data fills the function words of the rows whose callbacks are built, the
// rest stay 0 (no function).
#include <cstdint>
#include <vector>

#include "game/online/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/net_message_layout.h"
#include "game/screens/screen_manager_layout.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::screens::addr;
namespace m = game::screens::manager;
namespace scene_row = game::screens::scene_row;
namespace screen_row = game::screens::screen_row;
namespace nm = game::screens::net_message;

void LayScene(uint8_t* base, int32_t id, std::vector<int32_t> list, int32_t successor) {
  const uint32_t row = addr::kSceneTable + uint32_t(id) * scene_row::kSize;
  rex::Store32(base, row + scene_row::kId, uint32_t(id));
  list.resize(scene_row::kListLength, m::kNoScreen);
  for (uint32_t i = 0; i < scene_row::kListLength; ++i) {
    rex::Store32(base, row + scene_row::kScreens + 4 * i, uint32_t(list[i]));
  }
  rex::Store32(base, row + scene_row::kSuccessor, uint32_t(successor));
}

void LayScreenTables(uint8_t* base) {
  for (int32_t id = 0; id < m::kSceneCount; ++id) LayScene(base, id, {}, 0);
  LayScene(base, 0, {0, 2, 4, 5}, 1);
  LayScene(base, 4, {18, 19, 20, 21, 22, 23}, 3);
  for (uint32_t id = 0; id < uint32_t(m::kScreenCount); ++id) {
    rex::Store32(base, addr::kScreenTable + id * screen_row::kSize + screen_row::kId, id);
  }
}

// The scenes' listeners of emulated events (their event operation in slot 1), the name the
// pending-value task is registered under, and the word the game scene hands to SharedWordSet (its
// value is the game's own data: 0 here).
void LaySceneData(uint8_t* base) {
  rex::Store32(base, addr::kGameSceneListener, addr::kGameSceneListenerVtable);
  rex::Store32(base, addr::kGameSceneListenerVtable + 4, addr::kGameSceneEventHandler);
  rex::Store32(base, addr::kPhaseSceneListener, addr::kPhaseSceneListenerVtable);
  rex::Store32(base, addr::kPhaseSceneListenerVtable + 4, addr::kPhaseSceneEventHandler);
  rex::StoreString(base, addr::kPendingValueTaskName, "PendingValue");
  rex::Store32(base, addr::kSceneSharedWordPointer, addr::kSceneSharedWord);
}

void LayMessageTables(uint8_t* base) {
  const uint32_t transfer[nm::kTypeCount] = {
      addr::kNetMessageTransferList,      addr::kNetMessageTransferBlob448,  addr::kNetMessageTransferBlob512,
      addr::kNetMessageTransferWordList,  addr::kNetMessageTransferBlock36,  0,
      addr::kNetMessageTransferBlock36,   addr::kNetMessageTransferHeaderOnly, addr::kNetMessageTransferBlock8,
      addr::kNetMessageTransferBlock36,   addr::kNetMessageTransferPairList, addr::kNetMessageTransferBlock36,
      addr::kNetMessageTransferWord,      addr::kNetMessageTransferTaggedBlob};
  auto lay = [&](uint32_t table, uint32_t step) {
    rex::Store32(base, table + 4 * nm::kSlotDestroy, addr::kNetMessageDestroy);
    for (uint32_t slot = 1; slot < nm::kSlotCount; ++slot) {
      rex::Store32(base, table + 4 * slot, game::online::addr::kNetMessageStepPass);
    }
    rex::Store32(base, table + 4 * nm::kSlotTransfer, step);
  };
  lay(addr::kNetMessageBaseVtable, game::online::addr::kNetMessageStepPass);
  for (uint32_t type = 0; type < nm::kTypeCount; ++type) {
    if (transfer[type] != 0) lay(addr::NetMessageVtable(type), transfer[type]);
  }
}

}  // namespace

REX_IMAGE_DATA("screen_tables", LayScreenTables)
REX_IMAGE_DATA("net_message_tables", LayMessageTables)
REX_IMAGE_DATA("scene_data", LaySceneData)
