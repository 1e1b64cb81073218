// Data of the platform's voice chat engine: its operation table. Slots this platform does not
// provide name the one function that refuses them.

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "guest/imports.h"
#include "guest/voice_engine.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

using namespace guest;
using namespace guest::voice_engine;

// Built in two passes, so a slot left out of the list below still holds the refusing function.
void LayVoiceEngineData(uint8_t* base) {
  // Entries are 32-bit guest addresses four bytes apart, so slot 3 lies at kVoiceEngineVtable +
  // 12.
  for (uint32_t slot = 0; slot < kSlots; ++slot) rex::Store32(base, kVoiceEngineVtable + 4 * slot, kVoiceEngineUnsupported);
  const std::initializer_list<std::pair<uint32_t, uint32_t>> provided = {
      {kSlotRelease, kVoiceEngineRelease},
      {kSlotLocalModes, kVoiceEngineLocalModes},
      {kSlotRemoteModes, kVoiceEngineRemoteModes},
      {kSlotRegisterLocal, kVoiceEngineRegisterLocal},
      {kSlotUnregisterLocal, kVoiceEngineUnregisterLocal},
      {kSlotRegisterRemote, kVoiceEngineRegisterRemote},
      {kSlotUnregisterRemote, kVoiceEngineUnregisterRemote},
      {kSlotListRemote, kVoiceEngineListRemote},
      {kSlotCapturedMask, kVoiceEngineCapturedMask},
      {kSlotReadCaptured, kVoiceEngineReadCaptured},
      {kSlotHeardBy, kVoiceEngineHeardBy},
      {kSlotSubmit, kVoiceEngineSubmit}};
  // Has to follow the fill, which would otherwise overwrite these entries. No slot is checked
  // against kSlots here: one at or past it would be stored beyond the table's end, and of two
  // entries for the same slot the later would stand.
  for (auto [slot, function] : provided) rex::Store32(base, kVoiceEngineVtable + 4 * slot, function);
}

}  // namespace

REX_IMAGE_DATA("guest_voice", LayVoiceEngineData)
