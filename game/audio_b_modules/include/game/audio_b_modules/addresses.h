#pragma once
// Guest addresses of audio library B's modules that the game calls (subsystem 28). Routines no image
// address fixes take the subsystem's window (0x8F1C0000), their data 0x7DC00000. The output path is
// built in the `output` group; the rest keep stand-ins.

#include <cstdint>

namespace game::audio_b_modules::addr {

constexpr uint32_t kWindow = 0x8F1C0000;

// (allocator, status word address, f1 float parameter, count) -> the mixer, or 0 with the status
// word set.
constexpr uint32_t kSndBCreateSystem = kWindow + 0x00;

}  // namespace game::audio_b_modules::addr

// Lists of audio library B that its processing calls.
namespace game::audio_b_modules::addr {
// (allocator) -> a zero-filled 12-byte record (list header, also a tree link), or 0 after a report.
constexpr uint32_t kSndBListCreate = 0x8249B368;
constexpr uint32_t kSndBListCreateTag = 0x820F346C;
constexpr uint32_t kMsgListCreateNoMemory = 0x820F3460;
// (list, node): links the node in at the head.
constexpr uint32_t kSndBListAppend = 0x824A02D8;
constexpr uint32_t kMsgListAppendNodeLinked = 0x820F38F4;
constexpr uint32_t kMsgListAppendLastSet = 0x820F3AE0;
// (list, node): unlinks the node from either end or the middle; a null node is refused with a notice.
constexpr uint32_t kSndBListRemove = 0x824A0358;
constexpr uint32_t kMsgListRemoveNull = 0x820F3B08;
// (group, directory text out, second word out) -> the group's binder word.
constexpr uint32_t kSndBGroupPathInfo = 0x824A4768;
}  // namespace game::audio_b_modules::addr

// The entries the game's sound layer reaches library B's manager, units and data objects through
// (the forwarders of the creators and of the update list's walk). No image address fixes them.
namespace game::audio_b_modules::addr {
// (allocator, mixer, tag text, count, error word address) -> the manager, or 0 with -3 in the word.
constexpr uint32_t kSndBCreateManager2 = kWindow + 0x100;
constexpr uint32_t kSndBCreateUnit2 = kWindow + 0x104;        // (manager, error word address) -> unit or 0
constexpr uint32_t kSndBCreateDataObject2 = kWindow + 0x108;  // (allocator, error word address) -> object or 0
constexpr uint32_t kSndBUpdateAll2 = kWindow + 0x10C;         // (result word address)
}  // namespace game::audio_b_modules::addr

// The plain getter of the third word (also the system object's renderer query).
namespace game::audio_b_modules::addr {
constexpr uint32_t kSndBField8 = 0x8249D940;  // (object) -> the word at +8
}  // namespace game::audio_b_modules::addr

// Block kernels of the engine that the render graph calls.
namespace game::audio_b_modules::addr {
// (channel buffer set): sample 0 of every buffer from the single at kBlockClearFirst, the rest 0.0,
// presence bytes 0.
constexpr uint32_t kSndBBlockKernel12 = 0x8249C970;
constexpr uint32_t kBlockClearFirst = 0x820F34FC;
// (destination samples, source samples, count): adds the source onto the destination.
constexpr uint32_t kSndBBlockKernel13 = 0x8249CA00;
// The names the second processing part uses for the same two kernels.
constexpr uint32_t kSndBBusClear = kSndBBlockKernel12;
constexpr uint32_t kSndBMixAdd = kSndBBlockKernel13;
// (filter record, f1 rate, f2 low edge, f3 high edge) -> 1 when the coefficients were stored: designs
// a band-pass into a channel filter record (the second processing part calls it the channel filter
// design).
constexpr uint32_t kSndBIirFilterSetBandPass = 0x8249B9E8;
constexpr uint32_t kSndBChannelFilterDesign = kSndBIirFilterSetBandPass;
}  // namespace game::audio_b_modules::addr

// The filter set-up, the mixing-node base and the system object's engine part that library B's
// render graph calls.
namespace game::audio_b_modules::addr {
// (mixing node, out set): renders every received link's owner into the node's set and adds it in.
constexpr uint32_t kSndBMixNodeProcess = 0x8249CAE0;
constexpr uint32_t kSndBMixNodeClass = 0x820F34F0;
// The system object's parts: constructors, destructor step and class tables.
constexpr uint32_t kSndBSystemBaseConstruct = 0x8249D108;  // (object) -> object
constexpr uint32_t kSndBEngineConstruct = 0x8249D1B0;      // (engine, allocator, configuration)
constexpr uint32_t kSndBSetTable3454 = 0x8249D148;         // (object)
constexpr uint32_t kSndBSystemBaseClass = 0x820F3518;
constexpr uint32_t kSndBEngineClass = 0x820F3568;
constexpr uint32_t kSndBSystemDestructedClass = 0x820F3454;
// Engine operations (r3 the engine part).
constexpr uint32_t kSndBEngineStart = 0x8249D240;        // (engine, allocator, 0, error word) -> 1 or 0
constexpr uint32_t kSndBEngineShutdown = 0x8249D580;
constexpr uint32_t kSndBEngineDestroySelf = 0x8249D158;  // (engine, result word)
constexpr uint32_t kSndBEngineRender = 0x8249D740;
constexpr uint32_t kSndBEngineEffectOpA = 0x8249D948;
constexpr uint32_t kSndBEngineSetEffectFloatA = 0x8249D9B0;
constexpr uint32_t kSndBEngineEffectOpFloat = 0x8249DA20;
constexpr uint32_t kSndBEngineEffectOpFloats = 0x8249DAA8;
constexpr uint32_t kSndBEngineSetEffectFloatB = 0x8249DB40;
constexpr uint32_t kSndBEngineSetSendReturn = 0x8249DBB0;
constexpr uint32_t kSndBEngineGetSendReturn = 0x8249DC28;
constexpr uint32_t kSndBEngineSetDownmixMode = 0x8249DC98;
constexpr uint32_t kSndBEngineGetDownmixMode = 0x8249DD08;
constexpr uint32_t kSndBEngineInsertEffect = 0x8249DD78;
constexpr uint32_t kSndBEngineRemoveEffect = 0x8249DDF8;
constexpr uint32_t kSndBEngineSetWord60 = 0x8249DE68;
constexpr uint32_t kSndBEngineSetMixFloatA = 0x8249EF50;
constexpr uint32_t kSndBEngineSetMixFloatB = 0x8249EFC8;
constexpr uint32_t kSndBEngineEffectOpB = 0x8249F040;
}  // namespace game::audio_b_modules::addr

// The output path: lists, block kernels, processing nodes, the effect graph, the renderer and the
// system object's engine part. Routines the image places keep their addresses above; the rest take
// the window from +0x1000, their texts and constants the data window.
namespace game::audio_b_modules::addr {
constexpr uint32_t kSndBListInsertAfter = kWindow + 0x1000;  // (position, node)
constexpr uint32_t kSndBThirdWord = kSndBField8;
constexpr uint32_t kSndBUpdateList = 0x83416A40;            // the managers' list header
constexpr uint32_t kSndBUpdateAll = kWindow + 0x1004;       // (result word): every manager's update
constexpr uint32_t kSndBManagerUpdate = kWindow + 0x1008;   // (manager, result word); the manager's
constexpr uint32_t kManagerUpdateLink = 16;                 // a manager's link on the update list
// Block kernels under the names of the mix block.
constexpr uint32_t kSndBMixBlockSilence = kSndBBlockKernel12;  // kSndBMixAdd is named above
constexpr uint32_t kSndBOutputRate = 0x82076D38;  // the single every block the library builds carries
// Block node (the mixing node) and buffer node.
constexpr uint32_t kSndBBlockNodeRender = kSndBMixNodeProcess;
constexpr uint32_t kSndBBlockNodeClass = kSndBMixNodeClass;
constexpr uint32_t kSndBBlockNodeDelete = kWindow + 0x1010;
constexpr uint32_t kSndBBufferNodeInit = kWindow + 0x1014;
constexpr uint32_t kSndBBufferNodeDelete = kWindow + 0x1018;
constexpr uint32_t kSndBBufferNodeCreate = kWindow + 0x101C;
constexpr uint32_t kSndBBufferNodeRelease = kWindow + 0x1020;
// Gain node and map node.
constexpr uint32_t kSndBGainNodeInit = kWindow + 0x1030;
constexpr uint32_t kSndBGainNodeUpdateMap = kWindow + 0x1034;
constexpr uint32_t kSndBGainNodeRender = kWindow + 0x1038;
constexpr uint32_t kSndBGainNodeCreate = kWindow + 0x103C;
constexpr uint32_t kSndBGainNodeDelete = kWindow + 0x1040;
constexpr uint32_t kSndBMapNodeInit = kWindow + 0x1050;
constexpr uint32_t kSndBMapNodeRender = kWindow + 0x1054;
constexpr uint32_t kSndBMapNodeCreate = kWindow + 0x1058;
constexpr uint32_t kSndBMapNodeDelete = kWindow + 0x105C;
// Ring and delay node; the delay node's resize is the operation the mix setters run.
// The longest line a ring takes (samples, about 350 s at 48 kHz); longer requests are clamped.
constexpr uint32_t kMaxLineLength = (1u << 24) - 1;
constexpr uint32_t kSndBRingResize = kWindow + 0x1070;
constexpr uint32_t kSndBRingDelete = kWindow + 0x1074;
constexpr uint32_t kSndBDelayNodeCreate = kWindow + 0x1078;
constexpr uint32_t kSndBDelayNodeResize = 0x8249E9A8;
constexpr uint32_t kSndBDelayNodeDelete = kWindow + 0x107C;
constexpr uint32_t kSndBDelayNodeRender = kWindow + 0x1080;
// Reverb node; its update, defaults and the two parameter writers are the effect operations.
constexpr uint32_t kSndBReverbNodeCreate = kWindow + 0x1090;
constexpr uint32_t kSndBReverbNodeInit = kWindow + 0x1094;
constexpr uint32_t kSndBReverbUpdate = 0x8249C150;
constexpr uint32_t kSndBReverbNodeSetDefaults = 0x8249ED60;
constexpr uint32_t kSndBReverbNodeSetCombTimes = 0x8249C2F0;
constexpr uint32_t kSndBReverbNodeSetCombFilters = 0x8249C3A0;
constexpr uint32_t kSndBReverbSetupLines = kWindow + 0x1098;
constexpr uint32_t kSndBReverbRender = kWindow + 0x109C;
constexpr uint32_t kSndBReverbNodeDelete = kWindow + 0x10A0;
constexpr uint32_t kSndBCombDelete = kWindow + 0x10A4;
constexpr uint32_t kSndBReverbApply = 0x8249D948;  // the engine's effect operation A
// Filter coefficients: the design is the band-pass set-up, run in a workspace on the stack.
constexpr uint32_t kSndBFilterCoefsDesign = kSndBIirFilterSetBandPass;
constexpr uint32_t kSndBFilterCoefsPrepare = kWindow + 0x10B0;
constexpr uint32_t kSndBFilterDesignInit = kWindow + 0x10B4;
constexpr uint32_t kSndBFilterDesignDelete = 0x8249BB20;
constexpr uint32_t kFrequencyLimit = 0x82000A80;  // single: the highest upper edge as a part of the rate
// Effect graph.
constexpr uint32_t kSndBEffectGraphCreate = kWindow + 0x10C0;
constexpr uint32_t kSndBEffectGraphDestroy = kWindow + 0x10C4;
constexpr uint32_t kSndBEffectGraphDelete = kWindow + 0x10C8;
// Renderer (the engine core): create is the core's creator, its lock operations the core's.
constexpr uint32_t kSndBRendererCreate = 0x824B9C18;
constexpr uint32_t kSndBRendererLock = 0x8249CFE0;
constexpr uint32_t kSndBRendererUnlock = 0x8249CFE8;
constexpr uint32_t kSndBRendererLockAll = 0x8249EBE0;
constexpr uint32_t kSndBRendererUnlockAll = 0x8249EC50;
constexpr uint32_t kSndBRendererInit = kWindow + 0x10E0;
constexpr uint32_t kSndBRendererDestroy = kWindow + 0x10E4;
constexpr uint32_t kSndBRendererDelete = kWindow + 0x10E8;
constexpr uint32_t kSndBRendererOpenPortTable = kWindow + 0x10EC;
constexpr uint32_t kSndBRendererTeardown = kWindow + 0x10F0;
constexpr uint32_t kSndBPortTableRelease = kWindow + 0x10F4;
// The interface root's and the node root's deleting destructors.
constexpr uint32_t kSndBInterfaceDelete = kWindow + 0x1100;
constexpr uint32_t kSndBNodeDelete = kWindow + 0x1104;
}  // namespace game::audio_b_modules::addr

// Data of the output path: class tables, texts and the values of ours.
namespace game::audio_b_modules::addr {
constexpr uint32_t kData = 0x7DC00000;
constexpr uint32_t kSndBBufferNodeClass = kData + 0x000;
constexpr uint32_t kSndBGainNodeClass = kData + 0x010;
constexpr uint32_t kSndBMapNodeClass = kData + 0x020;
constexpr uint32_t kSndBRingClass = kData + 0x030;
constexpr uint32_t kSndBDelayNodeClass = kData + 0x040;
constexpr uint32_t kSndBReverbNodeClass = kData + 0x050;
constexpr uint32_t kSndBCombClass = kData + 0x060;
constexpr uint32_t kSndBEffectGraphClass = kData + 0x070;
constexpr uint32_t kSndBRendererClass = kData + 0x080;  // 7 slots
constexpr uint32_t kSndBNodeRootClass = kData + 0x0A0;
constexpr uint32_t kSndBFilterCoefsClass = 0x820F348C;
// Values of ours.
constexpr uint32_t kTimeScaleK = kData + 0x100;   // single: seconds per unit of the times
constexpr uint32_t kDecayC = kData + 0x104;       // single: a comb's level after the decay time
constexpr uint32_t kCombSpreadT = kData + 0x110;  // 9 singles
constexpr uint32_t kCombSpreadU = kData + 0x140;  // 9 singles
constexpr uint32_t kReverbDefaults = kData + 0x170;  // the default parameter set (singles, below)
namespace reverb_defaults {
constexpr uint32_t kPreDelay = 0;
constexpr uint32_t kFilterB = 1;     // 9
constexpr uint32_t kCombTimes = 10;  // 9
constexpr uint32_t kApTimes = 19;    // 5
constexpr uint32_t kApCoef = 24;
constexpr uint32_t kDecay = 25;
constexpr uint32_t kCount = 26;
}  // namespace reverb_defaults
// Texts.
constexpr uint32_t kTexts = kData + 0x400;
constexpr uint32_t kTagNode = kTexts + 0x000;        // "SndB node"
constexpr uint32_t kMsgNodeNoMemory = kTexts + 0x010;  // "SndB: no memory for a processing node"
constexpr uint32_t kTagRing = kTexts + 0x040;
constexpr uint32_t kMsgRingNoMemory = kTexts + 0x050;
constexpr uint32_t kMsgDelayLine = kTexts + 0x080;
constexpr uint32_t kMsgReverbLines = kTexts + 0x0B0;
constexpr uint32_t kTagGraph = kTexts + 0x0E0;
constexpr uint32_t kMsgGraphNoMemory = kTexts + 0x0F0;
constexpr uint32_t kNameNodes = kTexts + 0x120;  // seven names, 16 bytes apart
constexpr uint32_t kTagRenderer = kTexts + 0x1A0;
constexpr uint32_t kMsgRendererNoMemory = kTexts + 0x1B0;
constexpr uint32_t kMsgRendererPortsNoMemory = kTexts + 0x1E0;
constexpr uint32_t kNameMixer = kTexts + 0x210;
constexpr uint32_t kNameGraph = kTexts + 0x220;
constexpr uint32_t kNameOutputFilter = kTexts + 0x230;
constexpr uint32_t kMsgStartSteps = kTexts + 0x240;  // start's per-step failure texts, 32 bytes apart
constexpr uint32_t kMsgListRemoveForeign = kTexts + 0x400;
}  // namespace game::audio_b_modules::addr

// What the sound objects of library B's second processing part use of the units, the managers and
// the definition data. The unit's serial getters (the unit id and the second key) and the definition
// lookup keep their image addresses; the others stand in subsystem 30's window until this subsystem
// builds them.
namespace game::audio_b_modules::addr {
constexpr uint32_t kSndBUnitId = 0x824A59F8;          // (unit) -> id (the unit's serial)
constexpr uint32_t kSndBUnitSecondKey = 0x824A5A00;   // (unit) -> the second identity word
constexpr uint32_t kSndBUtfLookupField = 0x824A4178;  // (context, name, definition out) -> 1/0
constexpr uint32_t kSndBUnitVoiceSet = 0x8F1EB000;       // (unit) -> the manager's voice set
constexpr uint32_t kSndBUnitOutputGroup = 0x8F1EB004;    // (unit) -> output group
constexpr uint32_t kSndBManagersDropKey = 0x8F1EB008;    // (key): every manager drops its voices
constexpr uint32_t kSndBManagerDropSound = 0x8F1EB00C;   // (manager, sound)
constexpr uint32_t kSndBTimerRecordFind = 0x8F1EB010;    // (manager, owner) -> record or 0
constexpr uint32_t kSndBDataLookup = 0x8F1EB014;         // (sound data, name, record out) -> 1/0
constexpr uint32_t kSndBContextFindByName = 0x8F1EB018;  // (context, name) -> entry or 0
constexpr uint32_t kSndBContextResolve = 0x8F1EB01C;     // (context, reference) -> object or 0
// The parameter block's defaults and clear, at the places the units' block of this subsystem's
// window gives them.
constexpr uint32_t kSndBParamBlockDefaults = 0x8F1C81A0;  // (block)
constexpr uint32_t kSndBParamBlockClear = 0x8F1C8110;     // (block): up to the owner unit
constexpr uint32_t kSndBTextLineBounded = 0x8F1EB028;    // (text, index, 128-byte buffer) -> 1/0
}  // namespace game::audio_b_modules::addr
