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
// The interface root's and the node root's deleting destructors; the second interface-root class's
// (an object with data of its own after the class word, the engine part's size).
constexpr uint32_t kSndBInterfaceDelete = kWindow + 0x1100;
constexpr uint32_t kSndBNodeDelete = kWindow + 0x1104;
constexpr uint32_t kSndBInterfaceObjectDelete = kWindow + 0x1108;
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

// The manager and its units (the `units` group): the manager's items, units and update, the unit
// object, its parameter setters, playback start, controls, slots and source selection, and the walks
// over every unit of every manager. Routines the image places keep their addresses; the rest take the
// window from +0x8000, their data 0x7DC80000. The creators' entries the game calls are the
// forwarders above (kSndBCreateManager2, kSndBCreateUnit2); the manager's update is kSndBManagerUpdate.
namespace game::audio_b_modules::addr {
constexpr uint32_t kUnitsCode = kWindow + 0x8000;
// Manager: (allocator, system, name, item capacity, status) -> manager or 0.
constexpr uint32_t kSndBCreateManager = kUnitsCode + 0x000;
constexpr uint32_t kSndBManagerConstruct = kUnitsCode + 0x004;  // (storage, allocator, system, name, capacity)
constexpr uint32_t kSndBManagerStart = kUnitsCode + 0x008;      // (manager, status) -> 1/0
constexpr uint32_t kSndBManagerFinish = kUnitsCode + 0x00C;     // (manager)
constexpr uint32_t kSndBManagerDestroy = kUnitsCode + 0x010;    // (manager, status)
constexpr uint32_t kSndBManagerAddItem = kUnitsCode + 0x014;    // (manager, item, status)
constexpr uint32_t kSndBManagerRemoveItem = kUnitsCode + 0x018;
constexpr uint32_t kSndBManagerRemoveAllItems = kUnitsCode + 0x01C;  // (manager, status)
constexpr uint32_t kSndBManagerGetItem = kUnitsCode + 0x020;    // (manager, index, status) -> item or 0
constexpr uint32_t kSndBManagerItemCount = kUnitsCode + 0x024;  // (manager, status) -> count
constexpr uint32_t kSndBManagerOwnUnitStartA = kUnitsCode + 0x028;  // (manager, argument, status)
constexpr uint32_t kSndBManagerOwnUnitStartB = kUnitsCode + 0x02C;
constexpr uint32_t kSndBManagerStop = kUnitsCode + 0x030;       // (manager, status)
constexpr uint32_t kSndBManagerStopAll = kUnitsCode + 0x034;    // (manager, mode, status)
constexpr uint32_t kSndBManagerIsBusy = kUnitsCode + 0x038;     // (manager, status) -> 1/0
constexpr uint32_t kSndBManagerCountActive = kUnitsCode + 0x03C;  // (manager, status) -> count
constexpr uint32_t kSndBManagerApplyToUnits = kUnitsCode + 0x040;  // (manager, value, status)
constexpr uint32_t kSndBManagerAttachUnit = kUnitsCode + 0x044;  // (manager, unit)
constexpr uint32_t kSndBManagerDetachUnit = kUnitsCode + 0x048;
constexpr uint32_t kSndBManagerFindEntry = kUnitsCode + 0x04C;   // (manager, unit) -> entry or 0
constexpr uint32_t kSndBManagerRemoveEntryOfUnit = kUnitsCode + 0x050;
constexpr uint32_t kSndBManagerReapEntries = kUnitsCode + 0x054;  // (manager)
constexpr uint32_t kSndBManagerDelete = kUnitsCode + 0x058;      // (manager, flags) -> manager
constexpr uint32_t kSndBManagerBaseDelete = kUnitsCode + 0x05C;
// Walks over every unit of every manager; the source walk is the image's SndBStopUsesOf.
constexpr uint32_t kSndBUnitsReleaseSource = 0x8249F980;             // (source)
constexpr uint32_t kSndBStopUsesOf = kSndBUnitsReleaseSource;
constexpr uint32_t kSndBUnitsReleaseDataSources = kUnitsCode + 0x080;  // (data object)
constexpr uint32_t kSndBUnitsReleaseSlotItem = kUnitsCode + 0x084;     // (data object)
constexpr uint32_t kSndBManagersApplyKey = kUnitsCode + 0x088;         // (key)
// The unit object: (manager, error word) -> unit or 0.
constexpr uint32_t kSndBCreateUnit = kUnitsCode + 0x100;
constexpr uint32_t kSndBUnitConstruct = kUnitsCode + 0x104;  // (storage, manager) -> unit
constexpr uint32_t kSndBUnitDelete = kUnitsCode + 0x108;     // (unit, flags)
constexpr uint32_t kSndBUnitBaseDelete = kUnitsCode + 0x10C;
constexpr uint32_t kSndBParamBlockClear = kUnitsCode + 0x110;  // (block)
constexpr uint32_t kSndBUnitGetPlayback = kUnitsCode + 0x114;  // (unit) -> playback service
constexpr uint32_t kSndBUnitSourceOwnedBy = kUnitsCode + 0x118;  // (unit, data object) -> 1/0
constexpr uint32_t kSndBUnitFinish = kUnitsCode + 0x11C;       // (unit)
// (unit, old kind, new kind): the playback service's report of an instance's move.
constexpr uint32_t kSndBUnitMoveCategory = 0x824A5918;
constexpr uint32_t kSndBUnitGetSerial = 0x824A59F8;         // (unit) -> unit serial (SndBUnitField1936)
constexpr uint32_t kSndBUnitGetRequestSerial = 0x824A5A00;  // (unit) -> request serial (SndBUnitField1940)
constexpr uint32_t kSndBUnitHasSource = 0x824A5A10;         // (unit, source) -> 1/0
// Release, start, stop and queries.
constexpr uint32_t kSndBUnitRelease = kUnitsCode + 0x140;   // (unit, status)
constexpr uint32_t kSndBUnitStart = kUnitsCode + 0x144;     // (unit, slot count) -> 1/0
constexpr uint32_t kSndBUnitGetState = kUnitsCode + 0x148;  // (unit, status) -> state
constexpr uint32_t kSndBUnitStop = kUnitsCode + 0x14C;      // (unit, mode, status)
constexpr uint32_t kSndBUnitStopMode0 = kUnitsCode + 0x150;
constexpr uint32_t kSndBUnitRecomputeState = kUnitsCode + 0x154;  // (unit)
constexpr uint32_t kSndBUnitSourceOwner = kUnitsCode + 0x158;     // (unit, status) -> data object or 0
constexpr uint32_t kSndBUnitGetSourceInfoA = kUnitsCode + 0x15C;  // (unit, status) -> word; B-D follow
constexpr uint32_t kSndBUnitGetSourceInfoB = kUnitsCode + 0x160;
constexpr uint32_t kSndBUnitGetSourceInfoC = kUnitsCode + 0x164;
constexpr uint32_t kSndBUnitGetSourceInfoD = kUnitsCode + 0x168;
constexpr uint32_t kSndBUnitQueryDescription = kUnitsCode + 0x16C;
constexpr uint32_t kSndBUnitQueryPosition = kUnitsCode + 0x170;
constexpr uint32_t kSndBUnitGetPlaybackValue = kUnitsCode + 0x174;  // -> f1
constexpr uint32_t kSndBUnitControlCount = kUnitsCode + 0x178;
constexpr uint32_t kSndBUnitControlName = kUnitsCode + 0x17C;      // (unit, index, status) -> text or 0
constexpr uint32_t kSndBUnitGetRenderer = kUnitsCode + 0x180;      // (unit) -> renderer
constexpr uint32_t kSndBUnitNoOp1 = kUnitsCode + 0x184;
constexpr uint32_t kSndBUnitNoOp2 = kUnitsCode + 0x188;
// Parameter block and setters: (unit, ..., status); floats in f1, f2 (each also takes an argument
// register's place).
constexpr uint32_t kSndBParamBlockDefaults = kUnitsCode + 0x1A0;  // (block)
constexpr uint32_t kSndBUnitResetParams = kUnitsCode + 0x1A4;
constexpr uint32_t kSndBUnitSetPair0 = kUnitsCode + 0x1A8;
constexpr uint32_t kSndBUnitSetPair0Second = kUnitsCode + 0x1AC;
constexpr uint32_t kSndBUnitSetPair1 = kUnitsCode + 0x1B0;
constexpr uint32_t kSndBUnitSetPair1First = kUnitsCode + 0x1B4;
constexpr uint32_t kSndBUnitSetPairs012 = kUnitsCode + 0x1B8;
constexpr uint32_t kSndBUnitSetLogRange = kUnitsCode + 0x1BC;
constexpr uint32_t kSndBUnitSetPair3 = kUnitsCode + 0x1C0;
constexpr uint32_t kSndBUnitSetPair4 = kUnitsCode + 0x1C4;
constexpr uint32_t kSndBUnitSetPair6 = kUnitsCode + 0x1C8;
constexpr uint32_t kSndBUnitSetPair7 = kUnitsCode + 0x1CC;
constexpr uint32_t kSndBUnitSetPair8 = kUnitsCode + 0x1D0;
constexpr uint32_t kSndBUnitSetLanesA = kUnitsCode + 0x1D4;
constexpr uint32_t kSndBUnitSetLanesAB = kUnitsCode + 0x1D8;
constexpr uint32_t kSndBUnitSetLaneA = kUnitsCode + 0x1DC;
constexpr uint32_t kSndBUnitSetLaneAB = kUnitsCode + 0x1E0;
constexpr uint32_t kSndBUnitSetLaneC = kUnitsCode + 0x1E4;
constexpr uint32_t kSndBUnitSetLaneCD = kUnitsCode + 0x1E8;
constexpr uint32_t kSndBUnitSetMixRow = kUnitsCode + 0x1EC;
constexpr uint32_t kSndBUnitSetMixCell = kUnitsCode + 0x1F0;
constexpr uint32_t kSndBUnitSetWordA = kUnitsCode + 0x1F4;
constexpr uint32_t kSndBUnitSetWordB = kUnitsCode + 0x1F8;
constexpr uint32_t kSndBUnitSetByteA = kUnitsCode + 0x1FC;
constexpr uint32_t kSndBUnitGetByteA = kUnitsCode + 0x200;
constexpr uint32_t kSndBUnitSetByteB = kUnitsCode + 0x204;
constexpr uint32_t kSndBUnitGetByteB = kUnitsCode + 0x208;
// Playback start, update and queries.
constexpr uint32_t kSndBUnitPlay = kUnitsCode + 0x220;         // (unit, status)
constexpr uint32_t kSndBUnitUpdate = kUnitsCode + 0x224;
constexpr uint32_t kSndBUnitApplyParams = kUnitsCode + 0x228;  // (unit, source, request serial)
constexpr uint32_t kSndBUnitQueryPlayback = kUnitsCode + 0x22C;  // (unit, out a, out b, status)
constexpr uint32_t kSndBUnitQueryProgress = kUnitsCode + 0x230;
constexpr uint32_t kSndBUnitGetStartResult = kUnitsCode + 0x234;
constexpr uint32_t kSndBUnitSetLevel = kUnitsCode + 0x238;     // (unit, f1 level, status)
// Named controls (the finder is the image's).
constexpr uint32_t kSndBUnitFindChildByName = 0x824A5A80;        // (unit, name) -> control or 0
constexpr uint32_t kSndBUnitCreateControl = kUnitsCode + 0x240;  // (unit, name) -> control or 0
constexpr uint32_t kSndBUnitBindControl = kUnitsCode + 0x244;    // (unit, control, name)
constexpr uint32_t kSndBUnitSetControl = kUnitsCode + 0x248;     // (unit, name, f1 value, status)
constexpr uint32_t kSndBUnitSetControlRamp = kUnitsCode + 0x24C;  // (unit, name, f1, f2, status)
constexpr uint32_t kSndBUnitSetControlInt = kUnitsCode + 0x250;  // (unit, name, value, status)
constexpr uint32_t kSndBUnitGetControlFlag = kUnitsCode + 0x254;  // (unit, name, status) -> flag
constexpr uint32_t kSndBUnitGetControlValue = kUnitsCode + 0x258;  // (unit, name, mode, status) -> f1
constexpr uint32_t kSndBUnitSweepControls = kUnitsCode + 0x25C;  // (unit, mode)
// Bank slots: (unit, name, slot[, data object], status); (unit, slot, status).
constexpr uint32_t kSndBUnitAttachRecord = kUnitsCode + 0x260;
constexpr uint32_t kSndBUnitAttachRecordFrom = kUnitsCode + 0x264;
constexpr uint32_t kSndBUnitDetachSlot = kUnitsCode + 0x268;
// Source selection: (unit, key[, data object], status).
constexpr uint32_t kSndBUnitSelectByName = kUnitsCode + 0x280;
constexpr uint32_t kSndBUnitSelectByNameIn = kUnitsCode + 0x284;
constexpr uint32_t kSndBUnitSelectById = kUnitsCode + 0x288;
constexpr uint32_t kSndBUnitSelectByIdIn = kUnitsCode + 0x28C;
constexpr uint32_t kSndBUnitSelectByIndex = kUnitsCode + 0x290;
constexpr uint32_t kSndBUnitSelectByIndexIn = kUnitsCode + 0x294;
constexpr uint32_t kSndBUnitSelectSource = kUnitsCode + 0x298;   // (unit, source, status)
constexpr uint32_t kSndBUnitSelectRecord = kUnitsCode + 0x29C;   // (unit, reference, data object, status)
constexpr uint32_t kSndBUnitAttachSource = kUnitsCode + 0x2A0;   // (unit, source or 0)
constexpr uint32_t kSndBUnitReleaseSource = kUnitsCode + 0x2A4;  // (unit, status)
constexpr uint32_t kSndBUnitDropSource = kUnitsCode + 0x2A8;     // (unit)
}  // namespace game::audio_b_modules::addr

// Data of the manager and units: the serial counters, class tables, a value of ours and texts.
namespace game::audio_b_modules::addr {
constexpr uint32_t kUnitsData = 0x7DC80000;
constexpr uint32_t kUnitSerialCounter = kUnitsData + 0x000;
constexpr uint32_t kRequestSerialCounter = kUnitsData + 0x004;
constexpr uint32_t kStartSerialCounter = kUnitsData + 0x008;
constexpr uint32_t kSndBManagerClass = kUnitsData + 0x040;      // 15 slots (manager_op)
constexpr uint32_t kSndBManagerBaseClass = kUnitsData + 0x080;
constexpr uint32_t kSndBUnitClass = kUnitsData + 0x100;         // unit_op::kSlots slots
constexpr uint32_t kSndBUnitBaseClass = kUnitsData + 0x300;
constexpr uint32_t kLogRangeDefaultHigh = kUnitsData + 0x380;   // single: the log range's default upper bound
constexpr uint32_t kUnitsTags = kUnitsData + 0x3C0;             // allocation tags, 16 bytes apart
constexpr uint32_t kTagManager = kUnitsTags + 0x00;
constexpr uint32_t kTagItems = kUnitsTags + 0x10;
constexpr uint32_t kTagUnit = kUnitsTags + 0x20;
constexpr uint32_t kUnitsTexts = kUnitsData + 0x400;  // notices, 0x40 bytes apart (units_text::kMsg...)
constexpr uint32_t UnitsText(uint32_t n) { return kUnitsTexts + 0x40 * n; }
}  // namespace game::audio_b_modules::addr

// Notices of the manager and units (texts in units/image_data).
namespace game::audio_b_modules::addr::units_text {
constexpr uint32_t kMsgManagerNoMemory = UnitsText(0);
constexpr uint32_t kMsgPlaybackNoMemory = UnitsText(1);
constexpr uint32_t kMsgItemsNoMemory = UnitsText(2);
constexpr uint32_t kMsgClockNoMemory = UnitsText(3);
constexpr uint32_t kMsgItemsFull = UnitsText(4);        // %d: the capacity
constexpr uint32_t kMsgItemDuplicate = UnitsText(5);
constexpr uint32_t kMsgItemStillPlaying = UnitsText(6);
constexpr uint32_t kMsgItemNotRegistered = UnitsText(7);
constexpr uint32_t kMsgItemIndex = UnitsText(8);        // %d: the index
constexpr uint32_t kMsgUnitNoMemory = UnitsText(9);
constexpr uint32_t kMsgSlotBankFailed = UnitsText(10);
constexpr uint32_t kMsgWaitBound = UnitsText(11);       // a wait that never drained was cut short
constexpr uint32_t kMsgInfoA = UnitsText(12);           // the four source-word getters' notices
constexpr uint32_t kMsgInfoB = UnitsText(13);
constexpr uint32_t kMsgInfoC = UnitsText(14);
constexpr uint32_t kMsgInfoD = UnitsText(15);
constexpr uint32_t kMsgDescriptionNoSource = UnitsText(16);
constexpr uint32_t kMsgIndexRange = UnitsText(17);      // %d: a lane, row or column above 7
constexpr uint32_t kMsgPlayNoSource = UnitsText(18);
constexpr uint32_t kMsgUpdateNoSource = UnitsText(19);
constexpr uint32_t kMsgControlUnknown = UnitsText(20);  // %s: the name
constexpr uint32_t kMsgControlNoMemory = UnitsText(21);
constexpr uint32_t kMsgValueNoSource = UnitsText(22);
constexpr uint32_t kMsgValueUnknown = UnitsText(23);    // %s
constexpr uint32_t kMsgSlotRange = UnitsText(24);       // %d: the slot
constexpr uint32_t kMsgAttachNullObject = UnitsText(25);
constexpr uint32_t kMsgElementMissing = UnitsText(26);  // %s
constexpr uint32_t kMsgAttachRefused = UnitsText(27);   // %s
constexpr uint32_t kMsgNameMissing = UnitsText(28);     // %s
constexpr uint32_t kMsgIdMissing = UnitsText(29);       // %d
constexpr uint32_t kMsgRowMissing = UnitsText(30);      // %d
constexpr uint32_t kMsgSelectNullObject = UnitsText(31);
constexpr uint32_t kMsgSourceNotMade = UnitsText(32);
constexpr uint32_t kMsgNullSource = UnitsText(33);
constexpr uint32_t kMsgSourceNoOwner = UnitsText(34);
constexpr uint32_t kMsgSlotEmpty = UnitsText(35);       // %d: detaching a slot that holds nothing
constexpr uint32_t kCount = 36;
}  // namespace game::audio_b_modules::addr::units_text

// What the sound objects of library B's second processing part use of the units under their own
// names: the unit's serial getters (the unit id and the second key) and its manager's renderer,
// which is the output group whose handles tie a group's children together.
namespace game::audio_b_modules::addr {
constexpr uint32_t kSndBUnitId = kSndBUnitGetSerial;                // (unit) -> id (the unit's serial)
constexpr uint32_t kSndBUnitSecondKey = kSndBUnitGetRequestSerial;  // (unit) -> the second identity word
constexpr uint32_t kSndBUnitOutputGroup = kSndBUnitGetRenderer;     // (unit) -> output group
}  // namespace game::audio_b_modules::addr
// The sound-data object and its banks (the `data` group): table wrappers and row readers, the
// parameter-set reader, the loader, loads in place, by copy and from a file, the file binding and
// every lookup. Routines the image places keep their addresses; the rest take the window from
// +0x4000, their data from 0x7DC40000.
namespace game::audio_b_modules::addr {
constexpr uint32_t kSndBUtfLookupField = 0x824A4178;       // (object, name, parameter-set record) -> 1/0
constexpr uint32_t kSndBDataObjectGetBinder = kSndBGroupPathInfo;  // (object, path out, status) -> binder
// The processing side's routines the data object calls (piece names of the bank's side beside them).
constexpr uint32_t kSndBCreateElement = 0x824B1508;  // SndBCurveControlCreate: (allocator, element record)
constexpr uint32_t kSndBElementRange = 0x824B0100;   // SndBCurveRange: (element, end out, start out)
constexpr uint32_t kSndBDetachMatching = 0x824B23E8;  // (key): global items owned by the key let go
constexpr uint32_t kBankCode = kWindow + 0x4000;
// Table wrapper.
constexpr uint32_t kSndBTableWrapperRelease = kBankCode + 0x000;
constexpr uint32_t kSndBTableWrapperDelete = kBankCode + 0x004;  // (wrapper, flags) -> wrapper
constexpr uint32_t kSndBTableWrapperOpen = kBankCode + 0x008;    // (wrapper, allocator, buffer, size) -> 1/0
constexpr uint32_t kSndBTableWrapperClose = kBankCode + 0x00C;
// Row readers: (wrapper, row, record out) -> 1/0; finds: (wrapper, name, record or row out) -> 1/0.
constexpr uint32_t kSndBReadDirEntry = kBankCode + 0x020;
constexpr uint32_t kSndBFindDirEntry = kBankCode + 0x024;
constexpr uint32_t kSndBReadRecordRef = kBankCode + 0x028;
constexpr uint32_t kSndBFindRowIndex = kBankCode + 0x02C;
constexpr uint32_t kSndBReadBlockRecord = kBankCode + 0x030;
constexpr uint32_t kSndBReadElementRecord = kBankCode + 0x034;
constexpr uint32_t kSndBFindNamedValue = kBankCode + 0x038;
constexpr uint32_t kSndBReadParamSet = kBankCode + 0x03C;
constexpr uint32_t kSndBParamSetInit = kBankCode + 0x040;  // (record)
constexpr uint32_t kSndBLogPosition = kBankCode + 0x044;   // (f1 x) -> f1
constexpr uint32_t kSndBTextGetLine = kBankCode + 0x048;   // (text, line, 128-byte buffer) -> 1/0
// Table creators: (allocator, data, size) -> open wrapper or 0.
constexpr uint32_t kSndBCreateDirectoryTable = kBankCode + 0x060;
constexpr uint32_t kSndBCreateEntryTable = kBankCode + 0x064;
constexpr uint32_t kSndBCreateParamTable = kBankCode + 0x068;
constexpr uint32_t kSndBCreateBlockTable = kBankCode + 0x06C;
constexpr uint32_t kSndBCreateElementTable = kBankCode + 0x070;
constexpr uint32_t kSndBCreateNamedValueTable = kBankCode + 0x074;
// The object: creation, loader, loads and unloads, binding.
constexpr uint32_t kSndBCreateDataObject = kBankCode + 0x080;  // (allocator, status) -> object or 0
constexpr uint32_t kSndBDataObjectLoad = kBankCode + 0x084;
constexpr uint32_t kSndBDataObjectUnloadTables = kBankCode + 0x088;
constexpr uint32_t kSndBDataObjectMeasure = kBankCode + 0x08C;  // (object, data, size) -> length or 0
constexpr uint32_t kSndBDeleteBaseObject = kBankCode + 0x090;
constexpr uint32_t kSndBDataCompanionCreate = kBankCode + 0x094;  // the default companion factory
constexpr uint32_t kSndBDataObjectSetData = kBankCode + 0x100;
constexpr uint32_t kSndBDataObjectSetDataCopy = kBankCode + 0x104;
constexpr uint32_t kSndBDataObjectRelease = kBankCode + 0x108;
constexpr uint32_t kSndBDataObjectEntryCount = kBankCode + 0x10C;
constexpr uint32_t kSndBDataObjectElementCount = kBankCode + 0x110;
constexpr uint32_t kSndBDataObjectLoadInPlace = kBankCode + 0x114;
constexpr uint32_t kSndBDataObjectLoadCopy = kBankCode + 0x118;
constexpr uint32_t kSndBDataObjectLoadFile = kBankCode + 0x11C;
constexpr uint32_t kSndBDataObjectLoadFileFromSource = kBankCode + 0x120;
constexpr uint32_t kSndBDataObjectLoadFile2 = kBankCode + 0x124;
constexpr uint32_t kSndBDataObjectPoll = kBankCode + 0x128;
constexpr uint32_t kSndBDataObjectUnloadCopy = kBankCode + 0x12C;
constexpr uint32_t kSndBDataObjectUnloadInPlace = kBankCode + 0x130;
constexpr uint32_t kSndBDataObjectDelete = kBankCode + 0x134;
constexpr uint32_t kSndBDataObjectSetName = kBankCode + 0x138;
constexpr uint32_t kSndBDataObjectSetSource = kBankCode + 0x13C;
constexpr uint32_t kSndBDataObjectSetBinder = kBankCode + 0x140;
constexpr uint32_t kSndBDataObjectGetSource = kBankCode + 0x144;
constexpr uint32_t kSndBDataObjectAddSourceUse = kBankCode + 0x148;
constexpr uint32_t kSndBDataObjectDropSourceUse = kBankCode + 0x14C;
// Lookups.
constexpr uint32_t kSndBDataObjectFindEntry = kBankCode + 0x180;
constexpr uint32_t kSndBDataObjectFindEntryById = kBankCode + 0x184;
constexpr uint32_t kSndBDataObjectFindElement = kBankCode + 0x188;
constexpr uint32_t kSndBDataObjectFindParamSet = kBankCode + 0x18C;
constexpr uint32_t kSndBDataObjectGetRecordByName = kBankCode + 0x190;
constexpr uint32_t kSndBDataObjectGetRecordById = kBankCode + 0x194;
constexpr uint32_t kSndBDataObjectGetRecordByIndex = kBankCode + 0x198;
constexpr uint32_t kSndBDataObjectGetBlock = kBankCode + 0x19C;
constexpr uint32_t kSndBDataObjectEntryText = kBankCode + 0x1A0;
constexpr uint32_t kSndBDataObjectFindEntryParamSet = kBankCode + 0x1A4;
constexpr uint32_t kSndBDataObjectGetElement = kBankCode + 0x1A8;
constexpr uint32_t kSndBDataObjectNamedValue = kBankCode + 0x1AC;
// Parameter-set queries.
constexpr uint32_t kSndBDataObjectParamIsGroup = kBankCode + 0x200;
constexpr uint32_t kSndBDataObjectParamGroupMode = kBankCode + 0x204;
constexpr uint32_t kSndBDataObjectParamChildCount = kBankCode + 0x208;
constexpr uint32_t kSndBDataObjectParamLevel5 = kBankCode + 0x20C;
constexpr uint32_t kSndBDataObjectParamLevel6 = kBankCode + 0x210;
constexpr uint32_t kSndBDataObjectParamBlockInfo = kBankCode + 0x214;
constexpr uint32_t kSndBDataObjectParamLeafCount = kBankCode + 0x218;
constexpr uint32_t kSndBDataObjectParamLeafCountByName = kBankCode + 0x21C;
constexpr uint32_t kSndBDataObjectParamChildName = kBankCode + 0x220;
constexpr uint32_t kSndBDataObjectParamCollectNames = kBankCode + 0x224;
// Entry-record and element accessors.
constexpr uint32_t kSndBDataObjectRecordNameAt = kBankCode + 0x240;
constexpr uint32_t kSndBDataObjectRecordIdAt = kBankCode + 0x244;
constexpr uint32_t kSndBDataObjectRecordIdByName = kBankCode + 0x248;
constexpr uint32_t kSndBDataObjectRecordNameById = kBankCode + 0x24C;
constexpr uint32_t kSndBDataObjectRecordText2ByName = kBankCode + 0x250;
constexpr uint32_t kSndBDataObjectRecordText2ById = kBankCode + 0x254;
constexpr uint32_t kSndBDataObjectRecordFlagByName = kBankCode + 0x258;
constexpr uint32_t kSndBDataObjectRecordFlagById = kBankCode + 0x25C;
constexpr uint32_t kSndBDataObjectRecordCollectNamesAt = kBankCode + 0x260;
constexpr uint32_t kSndBDataObjectElementLabelAt = kBankCode + 0x264;
constexpr uint32_t kSndBDataObjectElementNameAt = kBankCode + 0x268;
constexpr uint32_t kSndBDataObjectElementRangeAt = kBankCode + 0x26C;
}  // namespace game::audio_b_modules::addr

// Data of the sound-data object: class tables, library words, values of ours and texts.
namespace game::audio_b_modules::addr {
constexpr uint32_t kBankData = 0x7DC40000;
constexpr uint32_t kSndBDataObjectClass = kBankData + 0x000;  // 52 slots (data_object_op)
constexpr uint32_t kSndBTableWrapperClass = kBankData + 0x100;
constexpr uint32_t kSndBDataCompanionClass = kBankData + 0x120;  // the file adapter in the bank's order
constexpr uint32_t kSndBDataRootClass = kBankData + 0x140;
// Library words: the companion factory (a function address), its extra word, the file layer's shared
// device record the sources' binder operation takes.
constexpr uint32_t kSndBCompanionFactory = kBankData + 0x180;
constexpr uint32_t kSndBCompanionWord = kBankData + 0x184;
constexpr uint32_t kSndBFileDeviceRecord = kBankData + 0x188;
// Values of ours (singles): parameter scale K1, level scale K2, log bounds lo and hi and the two limits.
constexpr uint32_t kParamScaleK1 = kBankData + 0x1C0;
constexpr uint32_t kLevelScaleK2 = kBankData + 0x1C4;
constexpr uint32_t kLogLo = kBankData + 0x1C8;
constexpr uint32_t kLogHi = kBankData + 0x1CC;
constexpr uint32_t kLogLimitLow = kBankData + 0x1D0;
constexpr uint32_t kLogLimitHigh = kBankData + 0x1D4;
// The bank format's five section names (32 bytes apart: entry, parameter, block, named value,
// element) and the default path.
constexpr uint32_t kSectionNames = kBankData + 0x200;
constexpr uint32_t kDefaultPath = kBankData + 0x300;
// Allocation tags (32 bytes apart: object, own block, six tables, element array).
constexpr uint32_t kDataTags = kBankData + 0x3000;
// Notices, 0x80 bytes apart (data_text::kMsg...).
constexpr uint32_t kDataTexts = kBankData + 0x400;
constexpr uint32_t DataText(uint32_t n) { return kDataTexts + 0x80 * n; }
}  // namespace game::audio_b_modules::addr

// Notices of the sound-data object (texts in data/image_data).
namespace game::audio_b_modules::addr::data_text {
constexpr uint32_t kMsgNoFactory = DataText(0);
constexpr uint32_t kMsgObjectNoMemory = DataText(1);
constexpr uint32_t kMsgTableNoMemory = DataText(2);
constexpr uint32_t kMsgDirectoryNoMemory = DataText(3);
constexpr uint32_t kMsgEntriesNoMemory = DataText(4);
constexpr uint32_t kMsgParamsNoMemory = DataText(5);
constexpr uint32_t kMsgBlocksNoMemory = DataText(6);
constexpr uint32_t kMsgElementTableNoMemory = DataText(7);
constexpr uint32_t kMsgNamedValuesNoMemory = DataText(8);
constexpr uint32_t kMsgAlreadyLoaded = DataText(9);
constexpr uint32_t kMsgNoDirectory = DataText(10);
constexpr uint32_t kMsgEntriesFailed = DataText(11);
constexpr uint32_t kMsgParamsFailed = DataText(12);
constexpr uint32_t kMsgBlocksFailed = DataText(13);
constexpr uint32_t kMsgNamedValuesFailed = DataText(14);
constexpr uint32_t kMsgElementTableFailed = DataText(15);
constexpr uint32_t kMsgElementsNoMemory = DataText(16);
constexpr uint32_t kMsgElementCode = DataText(17);
constexpr uint32_t kMsgElementCreate = DataText(18);
constexpr uint32_t kMsgUnitsHold = DataText(19);
constexpr uint32_t kMsgSourcesHold = DataText(20);
constexpr uint32_t kMsgInPlaceOverCopy = DataText(21);
constexpr uint32_t kMsgInPlaceOverData = DataText(22);
constexpr uint32_t kMsgInPlaceFailed = DataText(23);
constexpr uint32_t kMsgCopyWhileLoading = DataText(24);
constexpr uint32_t kMsgCopyOverInPlace = DataText(25);
constexpr uint32_t kMsgCopyNoMeasure = DataText(26);
constexpr uint32_t kMsgCopyNoMemory = DataText(27);
constexpr uint32_t kMsgCopyFailed = DataText(28);
constexpr uint32_t kMsgNoCompanion = DataText(29);
constexpr uint32_t kMsgFileWhileLoading = DataText(30);
constexpr uint32_t kMsgFileOverInPlace = DataText(31);
constexpr uint32_t kMsgFileTooLarge = DataText(32);
constexpr uint32_t kMsgFileNoMemory = DataText(33);
constexpr uint32_t kMsgReadNotStarted = DataText(34);
constexpr uint32_t kMsgPollBadStatus = DataText(35);
constexpr uint32_t kMsgPollLoadFailed = DataText(36);
constexpr uint32_t kMsgPollIdle = DataText(37);
constexpr uint32_t kMsgNullSource = DataText(38);
constexpr uint32_t kMsgUnloadNoCopy = DataText(39);
constexpr uint32_t kMsgUnloadHasCopy = DataText(40);
constexpr uint32_t kMsgMeasureFailed = DataText(41);
constexpr uint32_t kMsgPathTooLong = DataText(42);
constexpr uint32_t kMsgFindEntryNull = DataText(43);
constexpr uint32_t kMsgFindEntryNoTable = DataText(44);
constexpr uint32_t kMsgFindEntryMissing = DataText(45);
constexpr uint32_t kMsgFindIdNoTable = DataText(46);
constexpr uint32_t kMsgFindIdMissing = DataText(47);
constexpr uint32_t kMsgFindElementNull = DataText(48);
constexpr uint32_t kMsgFindElementMissing = DataText(49);
constexpr uint32_t kMsgRecordByNameNoTable = DataText(50);
constexpr uint32_t kMsgRecordByIdNoTable = DataText(51);
constexpr uint32_t kMsgRecordByIndexNoTable = DataText(52);
constexpr uint32_t kMsgRecordByIndexMissing = DataText(53);
constexpr uint32_t kMsgBlockNoTable = DataText(54);
constexpr uint32_t kMsgNamedValueNoTable = DataText(55);
constexpr uint32_t kMsgParamNoTable = DataText(56);
constexpr uint32_t kMsgBlockMissing = DataText(57);
constexpr uint32_t kMsgChildLineMissing = DataText(58);
constexpr uint32_t kMsgLookupNoTable = DataText(59);
constexpr uint32_t kMsgElementIndex = DataText(60);
constexpr uint32_t kMsgTooDeep = DataText(61);
constexpr uint32_t kMsgNamesFull = DataText(62);
constexpr uint32_t kMsgSectionOutside = DataText(63);
constexpr uint32_t kMsgCopyTooLong = DataText(64);
constexpr uint32_t kCount = 65;
}  // namespace game::audio_b_modules::addr::data_text

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace bm = audio_b_modules::addr;
}  // namespace game
