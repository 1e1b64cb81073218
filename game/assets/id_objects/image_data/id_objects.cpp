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

namespace addr = game::assets::addr;
namespace o = game::assets::id_object;

void LayIdObjectData(uint8_t* base) {
  rex::StoreF32(base, addr::kFloatZero, 0.0f);
  rex::StoreF32(base, addr::kFloatOne, 1.0f);
  rex::StoreF32(base, addr::kFloatMinusOne, -1.0f);
  rex::StoreF64(base, addr::kDoubleOne, 1.0);
  rex::StoreF32(base, addr::kHermiteA, 2.0f);
  rex::StoreF32(base, addr::kHermiteB, 3.0f);

  rex::Store32(base, addr::kIdObjectBaseVtable, addr::kIdObjectBaseDestruct);

  uint32_t slots[o::kSlotCount] = {};
  slots[o::kSlotDestruct] = addr::kIdObjectDestruct;
  slots[o::kSlotEvaluateNow] = addr::kIdObjectEvaluateNow;
  slots[o::kSlotDraw] = addr::kIdObjectDraw;
  slots[o::kSlotUpdate] = addr::kIdObjectUpdate;
  slots[o::kSlotDrawList] = addr::kIdObjectDrawList;
  slots[o::kSlotEvaluateList] = addr::kIdObjectEvaluateList;
  slots[o::kSlotDrawElement] = addr::kIdObjectDrawElement;
  slots[o::kSlotEvaluateElement] = addr::kIdObjectEvaluateElement;
  slots[o::kSlotDrawLeaf] = addr::kIdObjectDrawLeaf;
  slots[o::kSlotDrawFrame] = addr::kIdObjectDrawFrame;
  slots[o::kSlotElementTransform] = addr::kIdObjectElementTransform;
  slots[o::kSlotAssignParams] = addr::kIdObjectAssignParams;
  slots[o::kSlotZeroPair] = addr::kReturnZeroPair;
  slots[o::kSlotIsFinished] = addr::kIdObjectIsFinished;
  slots[o::kSlotIsPaused] = addr::kIdObjectIsPaused;
  slots[o::kSlotSetPaused] = addr::kIdObjectSetPaused;
  slots[o::kSlotSetHidden] = addr::kIdObjectSetHidden;
  slots[o::kSlotSetLooping] = addr::kIdObjectSetLooping;
  slots[o::kSlotSetRangeByMarkers] = addr::kIdObjectSetRangeByMarkers;
  slots[o::kSlotIsHidden] = addr::kIdObjectIsHidden;
  slots[o::kSlotIsLooping] = addr::kIdObjectIsLooping;
  slots[o::kSlotGetPosition] = addr::kIdObjectGetPosition;
  slots[o::kSlotGetScale] = addr::kIdObjectGetScale;
  slots[o::kSlotGetRotation] = addr::kIdObjectGetRotation;
  slots[o::kSlotGetTime] = addr::kIdObjectGetTime;
  slots[o::kSlotGetStart] = addr::kIdObjectGetStart;
  slots[o::kSlotGetEnd] = addr::kIdObjectGetEnd;
  slots[o::kSlotSetPosition] = addr::kIdObjectSetPosition;
  slots[o::kSlotSetScale] = addr::kIdObjectSetScale;
  slots[o::kSlotSetRotation] = addr::kIdObjectSetRotation;
  slots[o::kSlotGetColor] = addr::kIdObjectGetColor;
  slots[o::kSlotSetColor] = addr::kIdObjectSetColor;
  slots[o::kSlotSetTime] = addr::kIdObjectSetTime;
  slots[o::kSlotGetSpeed] = addr::kIdObjectGetSpeed;
  slots[o::kSlotRestart] = addr::kIdObjectRestart;
  slots[o::kSlotGetLayoutPoint] = addr::kIdObjectGetLayoutPoint;
  slots[o::kSlotSetSpeed] = addr::kIdObjectSetSpeed;
  slots[o::kSlotStepScale] = addr::kIdObjectStepScale;
  for (uint32_t i = 0; i < o::kSlotCount; ++i) {
    rex::Store32(base, addr::kIdObjectVtable + 4 * i, slots[i]);
    const uint32_t collector = i == o::kSlotDrawElement ? addr::kIdObjectCollectElement : slots[i];
    rex::Store32(base, addr::kIdObjectCollectorVtable + 4 * i, collector);
  }

  using namespace game::top_level::registry_object;
  uint32_t system[kSlotCount] = {};
  system[kSlotDestroy] = game::top_level::addr::kRegistryObjectDeletingDestruct;
  system[kSlotStart] = addr::kIdObjectSystemOnStart;
  system[kSlotUpdate] = addr::kIdObjectSystemStep;
  system[kSlotEnd] = addr::kIdObjectSystemEnd;
  system[kSlotDrawA] = addr::kIdObjectSystemDraw;
  system[kSlotDrawB] = addr::kIdObjectSystemAnimate;
  for (uint32_t i = 0; i < kSlotCount; ++i) rex::Store32(base, addr::kIdObjectSystemVtable + 4 * i, system[i]);
  rex::StoreString(base, addr::kIdObjectSystemName, "IdObjectSystem");
}

}  // namespace

REX_IMAGE_DATA("assets_id_objects", LayIdObjectData)
