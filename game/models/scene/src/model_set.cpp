// The model set: the store of built-in models, the four owning draw lists and the scene object held
// through its counted handle, created at start-up, stepped every frame and freed at teardown; the
// handle's object initialiser and exit thunk, and the fit settings' saved copy.
#include "game/models/model_layout.h"
#include "game/shared_store/addresses.h"
#include "game/shared_store/shared_buffer_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/containers.h"
#include "guest/startup.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "scene_internal.h"

namespace game::models {
namespace {

using namespace scene_internal;

guest::GuestList List(PPCContext& ctx, uint8_t* base, uint32_t lists, uint32_t k) {
  return guest::GuestList(ctx, base, lists + draw_lists::kListStride * k, draw_lists::kNodeSize);
}

void DrawListsInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t lists = uint32_t(ctx.r3);
  for (uint32_t k = 0; k < draw_lists::kListCount; ++k) {
    List(ctx, base, lists, k).Construct();
    rex::Store32(base, lists + draw_lists::kListStride * k + 8, 0);
  }
}

// Every listed object is destroyed (with flag 1), then every node freed; the heads stay.
void DrawListsDeleteAll(PPCContext& ctx, uint8_t* base) {
  const uint32_t lists = uint32_t(ctx.r3);
  for (uint32_t k = 0; k < draw_lists::kListCount; ++k) {
    guest::GuestList list = List(ctx, base, lists, k);
    for (uint32_t node = list.Begin(); node != list.End(); node = list.Next(node)) {
      const uint32_t object = U32(base, node + guest::GuestList::kPayload);
      if (object != 0) rex::CallVirtual(ctx, base, object, draw_lists::kSlotDestroy, {1});
    }
    list.Clear();
  }
}

// Frees every node and head of lists 3 to 0; the listed objects are not destroyed.
void DrawListsDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t lists = uint32_t(ctx.r3);
  for (uint32_t k = draw_lists::kListCount; k-- > 0;) List(ctx, base, lists, k).Release();
}

// The handle's dispose function: (block, object).
void SceneObjectDispose(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r4);
  if (object != 0) rex::CallVirtual(ctx, base, object, scene::kSlotDestroy, {1});
}

// The handle's destroy-block function: (block).
void RefBlockFree(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, tl::kOperatorDelete, {uint32_t(ctx.r3)});
}

// (out): a counted copy of the scene handle; the caller gives it back with RefHandleRelease.
void ModelSetShareHandle(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  const uint32_t block = U32(base, addr::kSceneHandleBlock);
  rex::Store32(base, out, U32(base, addr::kSceneHandle));
  rex::Store32(base, out + 4, block);
  if (block != 0) rex::Store32(base, block + shared_store::ref_block::kUses, U32(base, block + shared_store::ref_block::kUses) + 1);
}

void ModelSetLoad(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::CallGuestU32(ctx, base, tl::kOperatorNew, {model_set::kSize});
  if (set != 0) {
    guest::GuestMap(ctx, base, set + model_set::kStore, kModelStoreNodeSize).Construct();
    rex::CallGuest(ctx, base, addr::kMaterialInit, {set + model_set::kDefaultMaterial});
  }
  rex::Store32(base, addr::kModelSetPointer, set);
  if (set != 0) {
    const uint32_t store = set + model_set::kStore;
    struct Build {
      uint32_t builder, model;
      bool detailed;
    };
    constexpr Build kBuilds[] = {
        {addr::kModelBuildSolidSphere, 0, true}, {addr::kModelBuildHalfSphere, 5, true},
        {addr::kModelBuildWireSphere, 2, true},  {addr::kModelBuildTube, 6, true},
        {addr::kModelBuildCircle, 8, true},      {addr::kModelBuildLinePair, 7, false},
        {addr::kModelBuildTriangle, 1, false},   {addr::kModelBuildAxisLines, 3, false},
        {addr::kModelBuildFromTables, 4, false},
    };
    for (const Build& b : kBuilds) {
      rex::CallGuest(ctx, base, b.builder, {store, kModelKeyBase + b.model, b.detailed ? kDetailCount : 0});
    }
  }
  const uint32_t lists = rex::CallGuestU32(ctx, base, tl::kOperatorNew, {draw_lists::kSize});
  if (lists != 0) rex::CallGuest(ctx, base, addr::kDrawListsInit, {lists});
  rex::Store32(base, addr::kDrawListsPointer, lists);

  uint32_t object = rex::CallGuestU32(ctx, base, tl::kOperatorNew, {scene::kSize});
  if (object != 0) object = uint32_t(rex::CallGuest(ctx, base, addr::kSceneObjectInit, {object}));
  const uint32_t block = rex::CallGuestU32(ctx, base, tl::kOperatorNew, {shared_store::ref_block::kSize});
  rex::Store32(base, block + shared_store::ref_block::kUses, 1);
  rex::Store32(base, block + shared_store::ref_block::kWeak, 1);
  rex::Store32(base, block + shared_store::ref_block::kObject, object);
  rex::Store32(base, block + shared_store::ref_block::kDestroy, addr::kRefBlockFree);
  rex::Store32(base, block + shared_store::ref_block::kDispose, addr::kSceneObjectDispose);
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t local = frame.Local();
  rex::Store32(base, local, object);
  rex::Store32(base, local + 4, block);
  rex::Store32(base, addr::kSceneHandle, object);
  rex::CallGuest(ctx, base, shared_store::addr::kRefHandleAssign, {addr::kSceneHandleBlock, local + 4});
  rex::CallGuest(ctx, base, shared_store::addr::kRefHandleRelease, {block});
}

// Last frame's drawables go and the scene's per-frame lists empty; without a scene object (its
// allocation failed) there is nothing to reset.
void ModelSetFrame(PPCContext& ctx, uint8_t* base) {
  const uint32_t lists = U32(base, addr::kDrawListsPointer);
  if (lists != 0) rex::CallGuest(ctx, base, addr::kDrawListsDeleteAll, {lists});
  const uint32_t s = U32(base, addr::kSceneHandle);
  if (s != 0) rex::CallGuest(ctx, base, addr::kSceneFrameReset, {s + scene::kFrame});
}

void ModelSetFree(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, addr::kSceneHandle, 0);
  const uint32_t block = U32(base, addr::kSceneHandleBlock);
  rex::Store32(base, addr::kSceneHandleBlock, 0);
  if (block != 0) rex::CallGuest(ctx, base, shared_store::addr::kRefHandleRelease, {block});
  const uint32_t lists = U32(base, addr::kDrawListsPointer);
  if (lists != 0) {
    rex::CallGuest(ctx, base, addr::kDrawListsDestroy, {lists});
    rex::CallGuest(ctx, base, tl::kOperatorDelete, {lists});
  }
  rex::Store32(base, addr::kDrawListsPointer, 0);
  const uint32_t set = U32(base, addr::kModelSetPointer);
  if (set != 0) {
    rex::CallGuest(ctx, base, addr::kModelStoreClear, {set + model_set::kStore});
    guest::GuestMap(ctx, base, set + model_set::kStore, kModelStoreNodeSize).Release();
    rex::CallGuest(ctx, base, tl::kOperatorDelete, {set});
  }
  rex::Store32(base, addr::kModelSetPointer, 0);
}

// The fit settings' saved copy, taken before the game starts; the mesh drawing restores the block
// from it at the end of every frame.
void DisplayFitInitialiser(PPCContext&, uint8_t* base) {
  rex::CopyToGuest(base, addr::kDisplayFitSaved, rex::HostPtr(base, addr::kDisplayFitSettings),
                   addr::kDisplayFitSettingsSize);
}

void SceneHandleInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, addr::kSceneHandle, 0);
  rex::Store32(base, addr::kSceneHandleBlock, 0);
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kSceneHandleExitThunk});
}

// At exit: a block still held is released once (after ModelSetFree there is none).
void SceneHandleExitThunk(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = U32(base, addr::kSceneHandleBlock);
  if (block != 0) {
    rex::CallGuest(ctx, base, shared_store::addr::kRefHandleRelease, {block});
    rex::Store32(base, addr::kSceneHandleBlock, 0);
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kDrawListsInit, DrawListsInit)
REX_GUEST_FUNCTION(addr::kDrawListsDeleteAll, DrawListsDeleteAll)
REX_GUEST_FUNCTION(addr::kDrawListsDestroy, DrawListsDestroy)
REX_GUEST_FUNCTION(addr::kSceneObjectDispose, SceneObjectDispose)
REX_GUEST_FUNCTION(addr::kRefBlockFree, RefBlockFree)
REX_GUEST_FUNCTION(addr::kModelSetShareHandle, ModelSetShareHandle)
REX_GUEST_FUNCTION(addr::kModelSetLoad, ModelSetLoad)
REX_GUEST_FUNCTION(addr::kModelSetFrame, ModelSetFrame)
REX_GUEST_FUNCTION(addr::kModelSetFree, ModelSetFree)
REX_GUEST_FUNCTION(addr::kDisplayFitInitialiser, DisplayFitInitialiser)
REX_GUEST_FUNCTION(addr::kSceneHandleInitialiser, SceneHandleInitialiser)
REX_GUEST_FUNCTION(addr::kSceneHandleExitThunk, SceneHandleExitThunk)

}  // namespace game::models
