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

void LayScene(uint8_t* base, int32_t id, std::vector<int32_t> list, int32_t successor) {
  const uint32_t row = game::scr::kSceneTable + uint32_t(id) * game::screens::scene_row::kSize;
  rex::Store32(base, row + game::screens::scene_row::kId, uint32_t(id));
  list.resize(game::screens::scene_row::kListLength, game::screens::manager::kNoScreen);
  for (uint32_t i = 0; i < game::screens::scene_row::kListLength; ++i) {
    rex::Store32(base, row + game::screens::scene_row::kScreens + 4 * i, uint32_t(list[i]));
  }
  rex::Store32(base, row + game::screens::scene_row::kSuccessor, uint32_t(successor));
}

void LayScreenTables(uint8_t* base) {
  for (int32_t id = 0; id < game::screens::manager::kSceneCount; ++id) LayScene(base, id, {}, 0);
  LayScene(base, 0, {0, 2, 4, 5}, 1);
  LayScene(base, 4, {18, 19, 20, 21, 22, 23}, 3);
  for (uint32_t id = 0; id < uint32_t(game::screens::manager::kScreenCount); ++id) {
    rex::Store32(base, game::scr::kScreenTable + id * game::screens::screen_row::kSize + game::screens::screen_row::kId, id);
  }
}

// The scenes' listeners of emulated events (their event operation in slot 1), the name the
// pending-value task is registered under, and the word the game scene hands to SharedWordSet (its
// value is the game's own data: 0 here).
void LaySceneData(uint8_t* base) {
  rex::Store32(base, game::scr::kGameSceneListener, game::scr::kGameSceneListenerVtable);
  rex::Store32(base, game::scr::kGameSceneListenerVtable + 4, game::scr::kGameSceneEventHandler);
  rex::Store32(base, game::scr::kPhaseSceneListener, game::scr::kPhaseSceneListenerVtable);
  rex::Store32(base, game::scr::kPhaseSceneListenerVtable + 4, game::scr::kPhaseSceneEventHandler);
  rex::StoreString(base, game::scr::kPendingValueTaskName, "PendingValue");
  rex::Store32(base, game::scr::kSceneSharedWordPointer, game::scr::kSceneSharedWord);
}

void LayMessageTables(uint8_t* base) {
  const uint32_t transfer[game::screens::net_message::kTypeCount] = {
      game::scr::kNetMessageTransferList,      game::scr::kNetMessageTransferBlob448,  game::scr::kNetMessageTransferBlob512,
      game::scr::kNetMessageTransferWordList,  game::scr::kNetMessageTransferBlock36,  0,
      game::scr::kNetMessageTransferBlock36,   game::scr::kNetMessageTransferHeaderOnly, game::scr::kNetMessageTransferBlock8,
      game::scr::kNetMessageTransferBlock36,   game::scr::kNetMessageTransferPairList, game::scr::kNetMessageTransferBlock36,
      game::scr::kNetMessageTransferWord,      game::scr::kNetMessageTransferTaggedBlob};
  auto lay = [&](uint32_t table, uint32_t step) {
    rex::Store32(base, table + 4 * game::screens::net_message::kSlotDestroy, game::scr::kNetMessageDestroy);
    for (uint32_t slot = 1; slot < game::screens::net_message::kSlotCount; ++slot) {
      rex::Store32(base, table + 4 * slot, game::online::addr::kNetMessageStepPass);
    }
    rex::Store32(base, table + 4 * game::screens::net_message::kSlotTransfer, step);
  };
  lay(game::scr::kNetMessageBaseVtable, game::online::addr::kNetMessageStepPass);
  for (uint32_t type = 0; type < game::screens::net_message::kTypeCount; ++type) {
    if (transfer[type] != 0) lay(game::scr::NetMessageVtable(type), transfer[type]);
  }
}

}  // namespace

REX_IMAGE_DATA("screen_tables", LayScreenTables)
REX_IMAGE_DATA("net_message_tables", LayMessageTables)
REX_IMAGE_DATA("scene_data", LaySceneData)
