// The static objects of the system-UI jobs, the profile set-up and the awards: their object
// initialisers, which build them before the game starts, and the exit thunks that destroy them.

#include <cstdint>

#include "guest/containers.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "system_ui_internal.h"

namespace game::services {
namespace {

using namespace system_ui;

void ConstructBase(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t vtable) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectConstruct, {object});
  rex::Store32(base, object, vtable);
}

// The message box: no texts, no request.
void MessageBoxInitialiser(PPCContext& ctx, uint8_t* base) {
  ConstructBase(ctx, base, addr::kSystemMessageBox, addr::kMessageBoxVtable);
  rex::FillGuest(base, addr::kSystemMessageBox + message_box::kTitle, 0, message_box::kResult - message_box::kTitle);
  ClearRequest(base, addr::kSystemMessageBox + message_box::kRequest);
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kMessageBoxExitThunk});
}
void MessageBoxExitThunk(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectDestruct, {addr::kSystemMessageBox});
}

// The profile set-up: the four setting ids it reads, no settings buffer.
void ProfileSetupInitialiser(PPCContext& ctx, uint8_t* base) {
  constexpr uint32_t kSettingIds[profile_setup::kSettingCount] = {profile_settings::kDifficulty, profile_settings::kRaceCamera,
                                                                  profile_settings::kRaceTransmission, profile_settings::kControllerVibration};
  const uint32_t task = addr::kProfileSetupTask;
  ConstructBase(ctx, base, task, addr::kProfileSetupVtable);
  for (uint32_t i = 0; i < profile_setup::kSettingCount; ++i) {
    rex::Store32(base, task + profile_setup::kSettingIds + 4 * i, kSettingIds[i]);
  }
  rex::Store32(base, task + profile_setup::kSettingsBuffer, 0);
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kProfileSetupExitThunk});
}
void ProfileSetupExitThunk(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectDestruct, {addr::kProfileSetupTask});
}

// The award table is an empty vector as it stands; at exit its storage goes.
void AwardTableInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kAwardTableExitThunk});
}
void AwardTableExitThunk(PPCContext& ctx, uint8_t* base) {
  guest::GuestVector(ctx, base, addr::kAwardTable, award_entry::kSize).Release();
}

void AwardWriterInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kAwardWriterConstruct, {addr::kAwardWriter});
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kAwardWriterExitThunk});
}
void AwardWriterExitThunk(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kAwardWriterDestruct, {addr::kAwardWriter});
}

// The system-UI request: type 0, no player.
void SystemUiRequestInitialiser(PPCContext& ctx, uint8_t* base) {
  ConstructBase(ctx, base, addr::kSystemUiRequest, addr::kSystemUiRequestVtable);
  rex::FillGuest(base, addr::kSystemUiRequest + system_ui_request::kType, 0,
                 system_ui_request::kSize - system_ui_request::kType);
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kSystemUiRequestExitThunk});
}
void SystemUiRequestExitThunk(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectDestruct, {addr::kSystemUiRequest});
}

// The registry object of row 129: the base, its class, and its own fields cleared.
void GlobalTaskCDC4Construct(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  ConstructBase(ctx, base, object, addr::kGlobalTaskCDC4Vtable);
  rex::FillGuest(base, object + global_task_cdc4::kFields, 0, global_task_cdc4::kFieldsEnd - global_task_cdc4::kFields);
  ctx.r3 = object;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kGlobalTaskCDC4Construct, GlobalTaskCDC4Construct)
REX_GUEST_FUNCTION(addr::kMessageBoxInitialiser, MessageBoxInitialiser)
REX_GUEST_FUNCTION(addr::kMessageBoxExitThunk, MessageBoxExitThunk)
REX_GUEST_FUNCTION(addr::kProfileSetupInitialiser, ProfileSetupInitialiser)
REX_GUEST_FUNCTION(addr::kProfileSetupExitThunk, ProfileSetupExitThunk)
REX_GUEST_FUNCTION(addr::kAwardTableInitialiser, AwardTableInitialiser)
REX_GUEST_FUNCTION(addr::kAwardTableExitThunk, AwardTableExitThunk)
REX_GUEST_FUNCTION(addr::kAwardWriterInitialiser, AwardWriterInitialiser)
REX_GUEST_FUNCTION(addr::kAwardWriterExitThunk, AwardWriterExitThunk)
REX_GUEST_FUNCTION(addr::kSystemUiRequestInitialiser, SystemUiRequestInitialiser)
REX_GUEST_FUNCTION(addr::kSystemUiRequestExitThunk, SystemUiRequestExitThunk)

}  // namespace game::services
