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

namespace addr = game::sound_b_processing::addr;
namespace ma = game::audio_b_modules::addr;

void Lay(uint8_t* base, uint32_t table, std::initializer_list<std::pair<uint32_t, uint32_t>> slots) {
  for (const auto& [slot, fn] : slots) rex::Store32(base, table + 4 * slot, fn);
}

void LaySoundBRenderGraphData(uint8_t* base) {
  // Render nodes: 0 process, 1 the deleting destructor, 2 release (the port's and group's: release,
  // then delete). The group's slot 3 makes a child; slot 4, releasing one, is its derived class's.
  Lay(base, addr::kSndBDownmixClass, {{0, addr::kSndBDownmixProcess}, {1, addr::kSndBDownmixDestroy}});
  Lay(base, addr::kSndBMixNode16Class,
      {{0, ma::kSndBMixNodeProcess}, {1, addr::kSndBMixNode16Delete}, {2, addr::kSndBMixNode16Release}});
  Lay(base, addr::kSndBSourceHolderClass, {{0, addr::kSndBSourceHolderDestroy}, {1, addr::kSndBSourceHolderDelete}});
  Lay(base, addr::kSndBRenderBaseClass, {{1, addr::kSndBRenderBaseDelete}});
  Lay(base, addr::kSndBSourcePortClass,
      {{0, addr::kSndBSourcePortProcess}, {1, addr::kSndBSourcePortDelete}, {2, addr::kSndBSourcePortDestroy}});
  Lay(base, addr::kSndBSourceGroupClass,
      {{1, addr::kSndBSourceGroupDelete}, {2, addr::kSndBSourceGroupDestroy}, {3, addr::kSndBSourceGroupMakeChild}});

  // The system object. Slot k of the interface part's table and slot k of the engine part's table
  // pair up for k = 0..18: 0 destroy with a result word, 2 the deleting destructor, 3 the render the
  // game's audio worker calls, 12 the renderer query the managers call.
  const std::pair<uint32_t, uint32_t> pairs[] = {
      {addr::kSndBSysFwdDestroySelf, addr::kSndBEngFwdDestroySelf},
      {addr::kSndBSysFwdSetMixFloatA, addr::kSndBEngFwdSetMixFloatA},
      {addr::kSndBSystemDestroy, addr::kSndBEngFwdSystemDestroy},
      {addr::kSndBSysFwdRender, addr::kSndBEngFwdRender},
      {addr::kSndBSysFwdSetMixFloatB, addr::kSndBEngFwdSetMixFloatB},
      {addr::kSndBSysFwdEffectOpA, addr::kSndBEngFwdEffectOpA},
      {addr::kSndBSysFwdEffectOpB, addr::kSndBEngFwdEffectOpB},
      {addr::kSndBSysFwdSetEffectFloatA, addr::kSndBEngFwdSetEffectFloatA},
      {addr::kSndBSysFwdEffectOpFloat, addr::kSndBEngFwdEffectOpFloat},
      {addr::kSndBSysFwdEffectOpFloats, addr::kSndBEngFwdEffectOpFloats},
      {addr::kSndBSysFwdSetEffectFloatB, addr::kSndBEngFwdSetEffectFloatB},
      {addr::kSndBSysFwdSetSendReturn, addr::kSndBEngFwdSetSendReturn},
      {addr::kSndBSysFwdField8, addr::kSndBEngFwdField8},
      {addr::kSndBSysFwdGetSendReturn, addr::kSndBEngFwdGetSendReturn},
      {addr::kSndBSysFwdSetDownmixMode, addr::kSndBEngFwdSetDownmixMode},
      {addr::kSndBSysFwdGetDownmixMode, addr::kSndBEngFwdGetDownmixMode},
      {addr::kSndBSysFwdInsertEffect, addr::kSndBEngFwdInsertEffect},
      {addr::kSndBSysFwdRemoveEffect, addr::kSndBEngFwdRemoveEffect},
      {addr::kSndBSysFwdSetWord60, addr::kSndBEngFwdSetWord60},
  };
  for (uint32_t k = 0; k < std::size(pairs); ++k) {
    rex::Store32(base, addr::kSndBSystemObjectClass + 4 * k, pairs[k].first);
    rex::Store32(base, addr::kSndBSystemEngineClass + 4 * k, pairs[k].second);
  }
  // The object's own methods in the slots left over: two in the interface part's table (its 21
  // slots end where the core's name text begins), three in the engine part's around start (20),
  // shutdown (21), core (22) and sources (24).
  Lay(base, addr::kSndBSystemObjectClass, {{19, addr::kSndBSystemSetProcessor}, {20, addr::kSndBSystemSetPriority}});
  Lay(base, addr::kSndBSystemEngineClass,
      {{19, addr::kSndBSystemField56},
       {20, addr::kSndBEngJumpStart},
       {21, addr::kSndBEngJumpShutdown},
       {22, addr::kSndBEngineCreateCore},
       {23, addr::kSndBSystemCallSlot0},
       {24, addr::kSndBEngineCreateSources},
       {25, addr::kSndBSystemCallSlot2}});
  Lay(base, addr::kSndBSystemInterfaceClass, {{2, addr::kSndBSystemInterfaceDestroy}});

  rex::StoreString(base, addr::kMsgDownmixChannelRangeMuted,
                   "SndBDownmixRouter: further present channels 8 and above go unreported");
  rex::StoreString(base, addr::kMsgChildCountRange, "SndBEngine: the child count is too large; nothing is built");
}

}  // namespace

REX_IMAGE_DATA("sound_b_render_graph", LaySoundBRenderGraphData)
