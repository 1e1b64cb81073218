// Data of the identifier objects: the class tables of the object classes and of the registry object
// that drives them, its name, and the constants whose values are fixed. The game's own tuning data
// (the angle threshold, step, angle, centre and colour factors, the frame offset and blending floor,
// the 3D descriptor's matrix and bytes) stays zero until the game image provides it.
//
// IdObject's table leaves some slots to this port: 11 AssignParams, 12 ReturnZeroPair, 14 IsPaused,
// 19 IsHidden, 20 IsLooping, 21-23 GetPosition/GetScale/GetRotation, 25 GetStart, 26 GetEnd,
// 28 SetScale, 30 GetColor, 31 SetColor, 33 GetSpeed, 36 SetSpeed. The registry object draws in
// draw pass A and animates in pass B: the frame's stages flush the draw queues between the two
// passes and the next frame clears them first, so only what pass A files is ever drawn (each frame
// shows the state the previous frame's animation left); while the frame's hold flag keeps pass B
// back, display objects stay drawn and do not move.
#include <cstdint>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/top_level/registry_addresses.h"
#include "game/top_level/registry_layout.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayIdObjectData(uint8_t* base) {
  rex::StoreF32(base, game::as::kFloatZero, 0.0f);
  rex::StoreF32(base, game::as::kFloatOne, 1.0f);
  rex::StoreF32(base, game::as::kFloatMinusOne, -1.0f);
  rex::StoreF64(base, game::as::kDoubleOne, 1.0);
  rex::StoreF32(base, game::as::kHermiteA, 2.0f);
  rex::StoreF32(base, game::as::kHermiteB, 3.0f);

  rex::Store32(base, game::as::kIdObjectBaseVtable, game::as::kIdObjectBaseDestruct);

  uint32_t slots[game::assets::id_object::kSlotCount] = {};
  slots[game::assets::id_object::kSlotDestruct] = game::as::kIdObjectDestruct;
  slots[game::assets::id_object::kSlotEvaluateNow] = game::as::kIdObjectEvaluateNow;
  slots[game::assets::id_object::kSlotDraw] = game::as::kIdObjectDraw;
  slots[game::assets::id_object::kSlotUpdate] = game::as::kIdObjectUpdate;
  slots[game::assets::id_object::kSlotDrawList] = game::as::kIdObjectDrawList;
  slots[game::assets::id_object::kSlotEvaluateList] = game::as::kIdObjectEvaluateList;
  slots[game::assets::id_object::kSlotDrawElement] = game::as::kIdObjectDrawElement;
  slots[game::assets::id_object::kSlotEvaluateElement] = game::as::kIdObjectEvaluateElement;
  slots[game::assets::id_object::kSlotDrawLeaf] = game::as::kIdObjectDrawLeaf;
  slots[game::assets::id_object::kSlotDrawFrame] = game::as::kIdObjectDrawFrame;
  slots[game::assets::id_object::kSlotElementTransform] = game::as::kIdObjectElementTransform;
  slots[game::assets::id_object::kSlotAssignParams] = game::as::kIdObjectAssignParams;
  slots[game::assets::id_object::kSlotZeroPair] = game::as::kReturnZeroPair;
  slots[game::assets::id_object::kSlotIsFinished] = game::as::kIdObjectIsFinished;
  slots[game::assets::id_object::kSlotIsPaused] = game::as::kIdObjectIsPaused;
  slots[game::assets::id_object::kSlotSetPaused] = game::as::kIdObjectSetPaused;
  slots[game::assets::id_object::kSlotSetHidden] = game::as::kIdObjectSetHidden;
  slots[game::assets::id_object::kSlotSetLooping] = game::as::kIdObjectSetLooping;
  slots[game::assets::id_object::kSlotSetRangeByMarkers] = game::as::kIdObjectSetRangeByMarkers;
  slots[game::assets::id_object::kSlotIsHidden] = game::as::kIdObjectIsHidden;
  slots[game::assets::id_object::kSlotIsLooping] = game::as::kIdObjectIsLooping;
  slots[game::assets::id_object::kSlotGetPosition] = game::as::kIdObjectGetPosition;
  slots[game::assets::id_object::kSlotGetScale] = game::as::kIdObjectGetScale;
  slots[game::assets::id_object::kSlotGetRotation] = game::as::kIdObjectGetRotation;
  slots[game::assets::id_object::kSlotGetTime] = game::as::kIdObjectGetTime;
  slots[game::assets::id_object::kSlotGetStart] = game::as::kIdObjectGetStart;
  slots[game::assets::id_object::kSlotGetEnd] = game::as::kIdObjectGetEnd;
  slots[game::assets::id_object::kSlotSetPosition] = game::as::kIdObjectSetPosition;
  slots[game::assets::id_object::kSlotSetScale] = game::as::kIdObjectSetScale;
  slots[game::assets::id_object::kSlotSetRotation] = game::as::kIdObjectSetRotation;
  slots[game::assets::id_object::kSlotGetColor] = game::as::kIdObjectGetColor;
  slots[game::assets::id_object::kSlotSetColor] = game::as::kIdObjectSetColor;
  slots[game::assets::id_object::kSlotSetTime] = game::as::kIdObjectSetTime;
  slots[game::assets::id_object::kSlotGetSpeed] = game::as::kIdObjectGetSpeed;
  slots[game::assets::id_object::kSlotRestart] = game::as::kIdObjectRestart;
  slots[game::assets::id_object::kSlotGetLayoutPoint] = game::as::kIdObjectGetLayoutPoint;
  slots[game::assets::id_object::kSlotSetSpeed] = game::as::kIdObjectSetSpeed;
  slots[game::assets::id_object::kSlotStepScale] = game::as::kIdObjectStepScale;
  for (uint32_t i = 0; i < game::assets::id_object::kSlotCount; ++i) {
    rex::Store32(base, game::as::kIdObjectVtable + 4 * i, slots[i]);
    const uint32_t collector = i == game::assets::id_object::kSlotDrawElement ? game::as::kIdObjectCollectElement : slots[i];
    rex::Store32(base, game::as::kIdObjectCollectorVtable + 4 * i, collector);
  }

  using namespace game::top_level::registry_object;
  uint32_t system[kSlotCount] = {};
  system[kSlotDestroy] = game::top_level::addr::kRegistryObjectDeletingDestruct;
  system[kSlotStart] = game::as::kIdObjectSystemOnStart;
  system[kSlotUpdate] = game::as::kIdObjectSystemStep;
  system[kSlotEnd] = game::as::kIdObjectSystemEnd;
  system[kSlotDrawA] = game::as::kIdObjectSystemDraw;
  system[kSlotDrawB] = game::as::kIdObjectSystemAnimate;
  for (uint32_t i = 0; i < kSlotCount; ++i) rex::Store32(base, game::as::kIdObjectSystemVtable + 4 * i, system[i]);
  rex::StoreString(base, game::as::kIdObjectSystemName, "IdObjectSystem");
}

}  // namespace

REX_IMAGE_DATA("assets_id_objects", LayIdObjectData)
