#pragma once
// Host models of the native routines, written from their descriptions: plain code on a Model's copy
// of the machine, to compare the guest routines against.
#include "model_machine.h"

namespace game::emu_native::testing {

void ModelEntryListSendWithBlock(Model& m, uint32_t flag);
void ModelEntryListSend(Model& m, uint32_t flag);
void ModelObjectSendClass(Model& m, uint32_t k, uint32_t flag);
void ModelObjectListSendPass(Model& m, uint32_t flag);
void ModelSlotCornerPointsUpdate(Model& m, uint32_t entry);
void ModelNativeProcB(Model& m, uint32_t flag);

void ModelObjectListClassify(Model& m, uint32_t flag);

}  // namespace game::emu_native::testing

namespace game::emu_native::testing {

void ModelNativeProcA(Model& m, uint32_t flag);
void ModelContactScan(Model& m, int32_t budget);
void ModelContactPairCheck(Model& m, uint32_t flag);
void ModelResolve(Model& m, int which, uint32_t flag);  // 0 choose, 1 axis one, 2 axis two
void ModelSeparate(Model& m, bool two, uint32_t flag);
void ModelReactionSelect(Model& m, uint32_t flag);
void ModelRouteOffset(Model& m, uint32_t flag);
void ModelImpactEffects(Model& m, uint32_t flag);
void ModelSpeedExchange(Model& m, uint32_t flag);

}  // namespace game::emu_native::testing

namespace game::emu_native::testing {

void ModelNodeAdvanceCheck(Model& m, uint32_t flag);
void ModelNodeRetreatCheck(Model& m, uint32_t flag);
void ModelLateralTargetChoice(Model& m, uint32_t flag);
void ModelLateralMoveStep(Model& m, uint32_t flag);
void ModelPathFollowStep(Model& m, uint32_t flag);
void ModelNativeProcD(Model& m, uint32_t flag);
// The display device double advances its write position (+0x2008) by 4 on each data-port word.
void ModelDeviceWrite(Model& m, uint32_t address, uint32_t value);
void ModelPointListEmit(Model& m, uint32_t flag);
void ModelMaskedListEmit(Model& m, uint32_t flag);
void ModelRouteFlagWatch(Model& m, uint32_t flag);

// The coprocessor double's answer to a surface probe (command 54): it fills the result block at
// 0x91FFF0 from a table of answers in emulated memory, {value, index} per cell entry (the probe's
// third parameter), unless the word at kProbeStuck is 1 (the status word then stays set).
constexpr uint32_t kProbeAnswers = 0x2C00000;
constexpr uint32_t kProbeStuck = 0x2C7FFFC;
void AnswerSurfaceProbe(EmulatedMemory& mem, const std::vector<uint32_t>& params);
void ModelSlotCornerPointsCompute(Model& m, uint32_t flag);
void ModelSurfaceGridCell(Model& m, uint32_t flag);
void ModelSurfaceProbe(Model& m);
void ModelSurfaceProbeAround(Model& m, uint32_t flag, float k1, float k2);
void ModelNativeProcC(Model& m, uint32_t flag, float k1, float k2);
void ModelCounterRearm(Model& m, bool second, uint32_t flag);
void ModelScaleFactorsUpdate(Model& m, uint32_t flag);
void ModelNativeProcE(Model& m, uint32_t flag);

}  // namespace game::emu_native::testing
