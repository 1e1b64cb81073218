// Image data of audio library B's render graph: the class tables of the downmix router, the
// 16-channel mixing node, the render base, the source holder, port and group, and both parts of the
// system object, and the texts of ours. The router's level, fold, rate and edge cells are the game's
// own data and stay 0.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void Lay(uint8_t* base, uint32_t table, std::initializer_list<std::pair<uint32_t, uint32_t>> slots) {
  for (const auto& [slot, fn] : slots) rex::Store32(base, table + 4 * slot, fn);
}

void LaySoundBRenderGraphData(uint8_t* base) {
  // Render nodes: 0 process, 1 the deleting destructor, 2 release (the port's and group's: release,
  // then delete). The group's slot 3 makes a child; slot 4, releasing one, is its derived class's.
  Lay(base, game::bp::kSndBDownmixClass, {{0, game::bp::kSndBDownmixProcess}, {1, game::bp::kSndBDownmixDestroy}});
  Lay(base, game::bp::kSndBMixNode16Class,
      {{0, game::bm::kSndBMixNodeProcess}, {1, game::bp::kSndBMixNode16Delete}, {2, game::bp::kSndBMixNode16Release}});
  Lay(base, game::bp::kSndBSourceHolderClass, {{0, game::bp::kSndBSourceHolderDestroy}, {1, game::bp::kSndBSourceHolderDelete}});
  Lay(base, game::bp::kSndBRenderBaseClass, {{1, game::bp::kSndBRenderBaseDelete}});
  Lay(base, game::bp::kSndBSourcePortClass,
      {{0, game::bp::kSndBSourcePortProcess}, {1, game::bp::kSndBSourcePortDelete}, {2, game::bp::kSndBSourcePortDestroy}});
  Lay(base, game::bp::kSndBSourceGroupClass,
      {{1, game::bp::kSndBSourceGroupDelete}, {2, game::bp::kSndBSourceGroupDestroy}, {3, game::bp::kSndBSourceGroupMakeChild}});

  // The system object. Slot k of the interface part's table and slot k of the engine part's table
  // pair up for k = 0..18: 0 destroy with a result word, 2 the deleting destructor, 3 the render the
  // game's audio worker calls, 12 the renderer query the managers call.
  const std::pair<uint32_t, uint32_t> pairs[] = {
      {game::bp::kSndBSysFwdDestroySelf, game::bp::kSndBEngFwdDestroySelf},
      {game::bp::kSndBSysFwdSetMixFloatA, game::bp::kSndBEngFwdSetMixFloatA},
      {game::bp::kSndBSystemDestroy, game::bp::kSndBEngFwdSystemDestroy},
      {game::bp::kSndBSysFwdRender, game::bp::kSndBEngFwdRender},
      {game::bp::kSndBSysFwdSetMixFloatB, game::bp::kSndBEngFwdSetMixFloatB},
      {game::bp::kSndBSysFwdEffectOpA, game::bp::kSndBEngFwdEffectOpA},
      {game::bp::kSndBSysFwdEffectOpB, game::bp::kSndBEngFwdEffectOpB},
      {game::bp::kSndBSysFwdSetEffectFloatA, game::bp::kSndBEngFwdSetEffectFloatA},
      {game::bp::kSndBSysFwdEffectOpFloat, game::bp::kSndBEngFwdEffectOpFloat},
      {game::bp::kSndBSysFwdEffectOpFloats, game::bp::kSndBEngFwdEffectOpFloats},
      {game::bp::kSndBSysFwdSetEffectFloatB, game::bp::kSndBEngFwdSetEffectFloatB},
      {game::bp::kSndBSysFwdSetSendReturn, game::bp::kSndBEngFwdSetSendReturn},
      {game::bp::kSndBSysFwdField8, game::bp::kSndBEngFwdField8},
      {game::bp::kSndBSysFwdGetSendReturn, game::bp::kSndBEngFwdGetSendReturn},
      {game::bp::kSndBSysFwdSetDownmixMode, game::bp::kSndBEngFwdSetDownmixMode},
      {game::bp::kSndBSysFwdGetDownmixMode, game::bp::kSndBEngFwdGetDownmixMode},
      {game::bp::kSndBSysFwdInsertEffect, game::bp::kSndBEngFwdInsertEffect},
      {game::bp::kSndBSysFwdRemoveEffect, game::bp::kSndBEngFwdRemoveEffect},
      {game::bp::kSndBSysFwdSetWord60, game::bp::kSndBEngFwdSetWord60},
  };
  for (uint32_t k = 0; k < std::size(pairs); ++k) {
    rex::Store32(base, game::bp::kSndBSystemObjectClass + 4 * k, pairs[k].first);
    rex::Store32(base, game::bp::kSndBSystemEngineClass + 4 * k, pairs[k].second);
  }
  // The object's own methods in the slots left over: two in the interface part's table (its 21
  // slots end where the core's name text begins), three in the engine part's around start (20),
  // shutdown (21), core (22) and sources (24).
  Lay(base, game::bp::kSndBSystemObjectClass, {{19, game::bp::kSndBSystemSetProcessor}, {20, game::bp::kSndBSystemSetPriority}});
  Lay(base, game::bp::kSndBSystemEngineClass,
      {{19, game::bp::kSndBSystemField56},
       {20, game::bp::kSndBEngJumpStart},
       {21, game::bp::kSndBEngJumpShutdown},
       {22, game::bp::kSndBEngineCreateCore},
       {23, game::bp::kSndBSystemCallSlot0},
       {24, game::bp::kSndBEngineCreateSources},
       {25, game::bp::kSndBSystemCallSlot2}});
  Lay(base, game::bp::kSndBSystemInterfaceClass, {{2, game::bp::kSndBSystemInterfaceDestroy}});

  rex::StoreString(base, game::bp::kMsgDownmixChannelRangeMuted,
                   "SndBDownmixRouter: further present channels 8 and above go unreported");
  rex::StoreString(base, game::bp::kMsgChildCountRange, "SndBEngine: the child count is too large; nothing is built");
}

}  // namespace

REX_IMAGE_DATA("sound_b_render_graph", LaySoundBRenderGraphData)
