#pragma once
// Guest addresses of audio library B's processing, first part (subsystem 29): its routines, the
// class tables and read-only cells of the game image they read, and its globals.

#include <cstdint>

namespace game::sound_b_processing::addr {

// ---- object tree ----
constexpr uint32_t kSndBBaseDestruct = 0x824A7B90;
constexpr uint32_t kSndBTreeLinkFirstReceived = 0x824A7BA0;
constexpr uint32_t kSndBTreeUnlinkReceived = 0x824A7BD8;
constexpr uint32_t kSndBTreeLinkFirst = 0x824A7C48;
constexpr uint32_t kSndBTreeUnlink = 0x824A7C80;
constexpr uint32_t kSndBTreeCountLinks = 0x824A7CF0;
constexpr uint32_t kSndBTreeAttach = 0x824A7D38;
constexpr uint32_t kSndBTreeDetach = 0x824A7DF8;
constexpr uint32_t kSndBStoreGlobal4E88 = 0x824A7E48;
constexpr uint32_t kSndBRootClass = 0x820F3474;       // class table of the root class
constexpr uint32_t kSndBGlobal4E88Value = 0x820F4E88;  // the class table the constructor step stores
constexpr uint32_t kSndBGlobal4E88 = 0x83416A58;       // the word it is stored in

// ---- lists of the second kind ----
constexpr uint32_t kSndBListAppend2 = 0x824A8F58;
constexpr uint32_t kSndBListLinkAfter = 0x824A8680;
constexpr uint32_t kMsgListNodeLinked = 0x820F4F0C;
constexpr uint32_t kMsgListFirstSet = 0x820F4FC8;

// ---- band-pass design ----
constexpr uint32_t kSndBDesignBandPass = 0x824A8508;
constexpr uint32_t kSndBBandPassPrototype = 0x824A8428;
constexpr uint32_t kSndBBilinearZpk = 0x824A8180;
constexpr uint32_t kSndBZpkToPolys = 0x824A7F38;
constexpr uint32_t kSndBPolyFromRoots = 0x824A7E68;
constexpr uint32_t kSndBCplxAdd = 0x824B4130;
constexpr uint32_t kSndBCplxMul = 0x824B4168;
constexpr uint32_t kSndBCplxDiv = 0x824B41A8;
constexpr uint32_t kSndBCplxScale = 0x824B4208;
constexpr uint32_t kSndBFilterClass = 0x820F348C;  // the filter record's class table (also the ZPK set's)
// Double cells of the design.
constexpr uint32_t kDesignZero = 0x82000A68;
constexpr uint32_t kDesignOne = 0x82000A70;
constexpr uint32_t kDesignMinusOne = 0x82075ED8;
constexpr uint32_t kDesignBilinear = 0x82044788;
constexpr uint32_t kDesignPrewarp = 0x82087598;
constexpr uint32_t kDesignToAngular = 0x820877C0;
constexpr uint32_t kDesignDiscFactor = 0x82076470;
constexpr uint32_t kDesignHalf = 0x82071E08;
constexpr uint32_t kDesignNegHalf = 0x82091F50;

// ---- gain kernels ----
constexpr uint32_t kSndBMixScaledAdd = 0x824AB860;
constexpr uint32_t kSndBScaledCopy = 0x824AB958;
constexpr uint32_t kSndBFilterCopyCoefs = 0x824AB9E0;

// ---- reverb and block biquad ----
constexpr uint32_t kSndBBlockBiquad = 0x824AD1E0;
constexpr uint32_t kSndBFilteredCombStep = 0x824AD2D0;
constexpr uint32_t kSndBReverbBlock = 0x824AD398;
constexpr uint32_t kReverbInputScale = 0x820F5610;  // vector P
constexpr uint32_t kReverbAllpassAddend = 0x82079B20;  // vector Z
constexpr uint32_t kReverbMix5570 = 0x820F5570;  // mix weight vectors W(...)
constexpr uint32_t kReverbMix5580 = 0x820F5580;
constexpr uint32_t kReverbMix5590 = 0x820F5590;
constexpr uint32_t kReverbMix55A0 = 0x820F55A0;
constexpr uint32_t kReverbMix55B0 = 0x820F55B0;
constexpr uint32_t kReverbMix55C0 = 0x820F55C0;
constexpr uint32_t kReverbMix55D0 = 0x820F55D0;
constexpr uint32_t kReverbMix55E0 = 0x820F55E0;
constexpr uint32_t kReverbMix55F0 = 0x820F55F0;
constexpr uint32_t kReverbMix5600 = 0x820F5600;

// ---- single cells the library's float code reads instead of immediates ----
constexpr uint32_t kZeroF = 0x820008B4;
constexpr uint32_t kOneF = 0x820008B8;
constexpr uint32_t kMinusOneF = 0x820009A4;

// ---- curves ----
constexpr uint32_t kSndBLevelAccumulate8 = 0x824AFE30;
constexpr uint32_t kSndBCurveEval = 0x824AFF90;
constexpr uint32_t kSndBCurveControlDestroy = 0x824B00A8;
constexpr uint32_t kSndBCurveRange = 0x824B0100;
constexpr uint32_t kSndBCurveApply = 0x824B0398;
constexpr uint32_t kSndBCurveQuery = 0x824B0720;

// ---- curve controls: creation, loading from tables, release ----
constexpr uint32_t kSndBCurveControlCreate = 0x824B1508;
constexpr uint32_t kSndBCurveControlDelete = 0x824B15F0;
constexpr uint32_t kSndBCurveControlLoad = 0x824B1AE0;
constexpr uint32_t kSndBCurveControlRelease = 0x824B1458;
constexpr uint32_t kSndBCurveCreate = 0x824B1A40;
constexpr uint32_t kSndBCurveLoadPoints = 0x824B1258;
constexpr uint32_t kSndBCurveFreePoints = 0x824AFF40;
constexpr uint32_t kSndBCurveControlClass = 0x820F5824;
constexpr uint32_t kSndBCurveControlBaseClass = 0x820F580C;
constexpr uint32_t kSndBCurveControlTag = 0x820F5984;
constexpr uint32_t kMsgCurveControlNoMemory = 0x820F5978;
constexpr uint32_t kMsgCurveSetOpen = 0x820F5AE8;
constexpr uint32_t kSndBCurveArrayTag = 0x820F5AD0;
constexpr uint32_t kMsgCurveArrayNoMemory = 0x820F5AC4;
constexpr uint32_t kMsgCurveSetReopen = 0x820F5AB8;
constexpr uint32_t kMsgCurveNoCurve = 0x820F5AAC;
constexpr uint32_t kSndBCurveTag = 0x820F5A9C;
constexpr uint32_t kMsgCurveNoMemory = 0x820F5A90;
constexpr uint32_t kMsgPointTableOpen = 0x820F596C;
constexpr uint32_t kSndBPointArrayTag = 0x820F5954;
constexpr uint32_t kMsgPointArrayNoMemory = 0x820F5948;
constexpr uint32_t kMsgPointTableReopen = 0x820F593C;
constexpr uint32_t kCurveCodeScale = 0x8205A7E4;  // single k: 16-bit code -> 0..1

// ---- curve-control bindings and binding sets ----
constexpr uint32_t kSndBCreateObj16 = 0x824B1748;
constexpr uint32_t kSndBBindingSetDelete = 0x824B1810;
constexpr uint32_t kSndBBindingSetDestroy = 0x824B0940;
constexpr uint32_t kSndBBindingSetStart = 0x824B0990;
constexpr uint32_t kSndBBindingSetClear = 0x824B0A60;
constexpr uint32_t kSndBBindingSetRemoveAt = 0x824B0AE8;
constexpr uint32_t kSndBBindingSetNameAt = 0x824B0B78;
constexpr uint32_t kSndBBindingSetApply = 0x824B0BF8;
constexpr uint32_t kSndBBindingSetHasName = 0x824B0D38;
constexpr uint32_t kSndBBindingSetEvaluate = 0x824B0DC8;
constexpr uint32_t kSndBBindingSetCountName = 0x824B0F18;
constexpr uint32_t kSndBBindingSetFindName = 0x824B0F90;
constexpr uint32_t kSndBArrayAt8 = 0x824B1058;
constexpr uint32_t kSndBBindingSetAddAt = 0x824B1860;
constexpr uint32_t kSndBBindingSetEnsureParams = 0x824B1D68;
constexpr uint32_t kSndBBindingCreate = 0x824B1640;
constexpr uint32_t kSndBBindingDelete = 0x824B16F8;
constexpr uint32_t kSndBBindingDestroy = 0x824B0898;
constexpr uint32_t kSndBReturnOne = 0x824B08E8;
constexpr uint32_t kSndBBindingApply = 0x824B08F0;
constexpr uint32_t kSndBBindingQuery = 0x824B0908;
constexpr uint32_t kSndBBindingName = 0x824B0920;
constexpr uint32_t kSndBBindingValue = 0x824B0930;
constexpr uint32_t kSndBBindingSetClass = 0x820F585C;
constexpr uint32_t kSndBBindingSetTag = 0x820F59B4;
constexpr uint32_t kMsgBindingSetNoMemory = 0x820F59A8;
constexpr uint32_t kSndBBindingArrayTag = 0x820F5898;
constexpr uint32_t kMsgBindingArrayNoMemory = 0x820F588C;
constexpr uint32_t kMsgBindingIndexRange = 0x820F58A8;
constexpr uint32_t kMsgBindingAddRange = 0x820F5A28;
constexpr uint32_t kMsgBindingSlotTaken = 0x820F59F0;
constexpr uint32_t kMsgBindingNotMade = 0x820F59C4;
constexpr uint32_t kSndBBindingClass = 0x820F583C;
constexpr uint32_t kSndBBindingTag = 0x820F59A0;
constexpr uint32_t kMsgBindingNoMemory = 0x820F5994;
constexpr uint32_t kMsgBindingParamNoMemory = 0x820F5AF4;

// ---- cues ----
constexpr uint32_t kSndBCueCreate = 0x824B2838;
constexpr uint32_t kSndBCueInit = 0x824B2640;
constexpr uint32_t kSndBCueReleaseParts = 0x824B2470;
constexpr uint32_t kSndBDetachMatching = 0x824B23E8;
constexpr uint32_t kSndBCueAddRef = 0x824B24D8;
constexpr uint32_t kSndBCueDropRef = 0x824B24E8;
constexpr uint32_t kSndBCueForward16 = 0x824B2500;
constexpr uint32_t kSndBCueDestroy = 0x824B2568;
constexpr uint32_t kSndBCueDelete = 0x824B27E8;
constexpr uint32_t kSndBCueBaseDelete = 0x824B2518;
constexpr uint32_t kSndBCueClass = 0x820F5C10;
constexpr uint32_t kSndBCueBaseClass = 0x820F5C08;
constexpr uint32_t kSndBCueTag = 0x820F5CCC;
constexpr uint32_t kMsgCueNoMemory = 0x820F5CD4;
constexpr uint32_t kMsgCueNameUnknown = 0x820F5CA4;
constexpr uint32_t kMsgCueNoData = 0x820F5C74;
constexpr uint32_t kMsgCueDataNotMade = 0x820F5C50;
constexpr uint32_t kMsgCueStillReferenced = 0x820F5C2C;
constexpr uint32_t kSndBCueList = 0x83416A60;  // the global cue list {first, last, count}

// ---- text scanners and the shared word accessor ----
constexpr uint32_t kSndBField12 = 0x824B00F8;
constexpr uint32_t kSndBStrScan25 = 0x824B01B8;
constexpr uint32_t kSndBStrCountLines = 0x824B0288;
constexpr uint32_t kSndBStrScan27 = 0x824B0308;

// ---- randomised parameter and field accessors ----
constexpr uint32_t kSndBCreateObj52 = 0x824B1928;
constexpr uint32_t kSndBRandomParamDelete = 0x824B19F0;
constexpr uint32_t kSndBRandomParamRoll = 0x824B1118;
constexpr uint32_t kSndBRandomParamUpdate = 0x824B1200;
constexpr uint32_t kSndBCallSlot18On = 0x824B1080;
constexpr uint32_t kSndBField44 = 0x824B10A0;
constexpr uint32_t kSndBSetField48 = 0x824B10A8;
constexpr uint32_t kSndBField48 = 0x824B10B0;
constexpr uint32_t kSndBSetField16 = 0x824B10B8;
constexpr uint32_t kSndBSetField20 = 0x824B10C0;
constexpr uint32_t kSndBField20 = 0x824B10C8;
constexpr uint32_t kSndBSetField44 = 0x824B10D0;
constexpr uint32_t kSndBSetFloat32 = 0x824B10D8;
constexpr uint32_t kSndBFloat32 = 0x824B10E0;
constexpr uint32_t kSndBSetFloat24Pair = 0x824B10E8;
constexpr uint32_t kSndBFloat24 = 0x824B10F8;
constexpr uint32_t kSndBFieldFloat28 = 0x824B1100;
constexpr uint32_t kSndBSetField40 = 0x824B1108;
constexpr uint32_t kSndBField40 = 0x824B1110;
constexpr uint32_t kSndBRandomParamClass = 0x820F58F0;
constexpr uint32_t kSndBRandomParamTag = 0x820F5A80;
constexpr uint32_t kMsgRandomParamNoMemory = 0x820F5A70;

// ---- directional pan gains ----
constexpr uint32_t kSndBPanGains = 0x824B2938;
constexpr uint32_t kSndBPanGainsToOutputs = 0x824B2CB0;
constexpr uint32_t kSpeakerLayout = 0x83416A70;        // the layout the instance code passes
constexpr uint32_t kSpeakerLayoutSecond = 0x83416AC4;  // its identical twin
constexpr uint32_t kSpeakerAngle1 = 0x82076D2C;        // the start-up layout's angles 1..4
constexpr uint32_t kSpeakerAngle2 = 0x82076D24;
constexpr uint32_t kSpeakerAngle3 = 0x820474F4;
constexpr uint32_t kSpeakerAngle4 = 0x82076D20;
constexpr uint32_t kPanHalf = 0x82000C38;       // Khalf
constexpr uint32_t kPanTurn = 0x82076D30;       // Kturn
constexpr uint32_t kPanTurnDouble = 0x820F5CF0;  // KturnD (a double)
constexpr uint32_t kPanLow = 0x8205A83C;        // Klow
constexpr uint32_t kPanMid = 0x82000A80;        // Kmid
constexpr uint32_t kPanQ = 0x820476CC;          // Kq
constexpr uint32_t kPanQNeg = 0x82076D1C;       // Kqneg
constexpr uint32_t kPanPhase = 0x820021AC;      // Ks

// ---- voices: queue, parameter block, construction ----
constexpr uint32_t kSndBVoiceQueueReset = 0x824A87C0;
constexpr uint32_t kSndBVoicePump = 0x824A8860;
constexpr uint32_t kSndBVoiceQueueHead = 0x824A8AC8;
constexpr uint32_t kSndBVoiceSetEndPoll = 0x824A8AD8;
constexpr uint32_t kSndBVoiceQueueWord50 = 0x824A8AE8;
constexpr uint32_t kSndBVoiceQueueWord64 = 0x824A8AF8;
constexpr uint32_t kSndBVoiceSetParam04 = 0x824A8B08;
constexpr uint32_t kSndBVoiceSetParam08 = 0x824A8B20;
constexpr uint32_t kSndBVoiceSetParam0C = 0x824A8B30;
constexpr uint32_t kSndBVoiceSetParam10 = 0x824A8B40;
constexpr uint32_t kSndBVoiceSetLevels6 = 0x824A8B50;
constexpr uint32_t kSndBVoiceSetArray4C = 0x824A8B88;
constexpr uint32_t kSndBVoiceSetMatrix = 0x824A8BA0;
constexpr uint32_t kSndBVoiceSetArray16C = 0x824A8BC0;
constexpr uint32_t kSndBVoiceSetParam30 = 0x824A8BD8;
constexpr uint32_t kSndBVoiceSetWord18C = 0x824A8BF0;
constexpr uint32_t kSndBVoiceSetWord190 = 0x824A8C00;
constexpr uint32_t kSndBVoiceSetWord194 = 0x824A8C10;
constexpr uint32_t kSndBVoiceGetWord40 = 0x824A8C20;
constexpr uint32_t kSndBVoiceSetWord4C = 0x824A8C28;
constexpr uint32_t kSndBVoiceSetWord198 = 0x824A8C30;
constexpr uint32_t kSndBVoiceSetWord19C = 0x824A8C40;
constexpr uint32_t kSndBVoiceSetByte01 = 0x824A8C50;
constexpr uint32_t kSndBVoiceBaseInit = 0x824B4228;
constexpr uint32_t kSndBVoiceConstruct = 0x824A8740;
constexpr uint32_t kSndBVoiceCreate = 0x824A8FD8;
constexpr uint32_t kSndBVoiceDelete = 0x824A90A0;
constexpr uint32_t kSndBVoiceWorkSize = 0x824A8EF8;
constexpr uint32_t kSndBAlignment8 = 0x824A8EF0;
constexpr uint32_t kSndBVoiceClass = 0x820F4F3C;
constexpr uint32_t kSndBVoiceTag = 0x820F4FFC;
constexpr uint32_t kMsgVoiceNoMemory = 0x820F4FF0;

// ---- voice base records, buffers and run requests ----
constexpr uint32_t kSndBVoiceBaseConstruct = 0x824B4268;
constexpr uint32_t kSndBVoiceBaseDestruct = 0x824B42A8;
constexpr uint32_t kSndBVoiceBaseDelete = 0x824B46B8;
constexpr uint32_t kSndBVoiceBaseWorkSize = 0x824B42B8;
constexpr uint32_t kSndBVoiceInit = 0x824A9100;
constexpr uint32_t kSndBVoiceAllocRecords = 0x824B4708;
constexpr uint32_t kSndBVoiceReleaseRecords = 0x824B42E8;
constexpr uint32_t kSndBVoiceAllocBuffer = 0x824B43C0;
constexpr uint32_t kSndBVoiceGrowBuffer1 = 0x824B4558;
constexpr uint32_t kSndBVoiceFreeBuffers = 0x824B4620;
constexpr uint32_t kSndBVoiceRecordSnapshot = 0x824B4358;
constexpr uint32_t kSndBVoiceBuffer0 = 0x824B4380;
constexpr uint32_t kSndBVoiceBuffer0Size = 0x824B43A0;
constexpr uint32_t kSndBVoiceBuffer1 = 0x824B4390;
constexpr uint32_t kSndBVoiceBuffer1Size = 0x824B43B0;
constexpr uint32_t kSndBVoiceBaseAlignment = 0x824B46B0;
constexpr uint32_t kSndBVoiceRequestRun = 0x824A9158;
constexpr uint32_t kSndBVoiceRequestHalt = 0x824A9190;
constexpr uint32_t kSndBVoiceRequestStop = 0x824A91C8;
constexpr uint32_t kSndBVoiceMarkChanged = 0x824A9200;
constexpr uint32_t kSndBVoiceSetHeldFlag = 0x824A9218;
constexpr uint32_t kSndBVoiceBaseClass = 0x820F5E38;
constexpr uint32_t kSndBVoiceQueueTag = 0x820F5EF4;
constexpr uint32_t kMsgVoiceQueueNoMemory = 0x820F5EE8;
constexpr uint32_t kSndBVoiceParamsTag = 0x820A9670;
constexpr uint32_t kMsgVoiceParamsNoMemory = 0x820F5EDC;
constexpr uint32_t kSndBVoiceBuffer0Tag = 0x820F5E68;
constexpr uint32_t kMsgVoiceBuffer0Set = 0x820F5E7C;
constexpr uint32_t kMsgVoiceBuffer0NoMemory = 0x820F5E5C;
constexpr uint32_t kSndBVoiceBuffer1Tag = 0x820F5E9C;
constexpr uint32_t kMsgVoiceBuffer1Set = 0x820F5EB0;
constexpr uint32_t kMsgVoiceBuffer1NoMemory = 0x820F5E8C;
constexpr uint32_t kMsgVoiceBuffer1Missing = 0x820F5EC0;

// ---- pool table, pool construction and locks ----
constexpr uint32_t kSndBShutdownAndDelete = 0x824A8C60;
constexpr uint32_t kSndBTableBuild = 0x824A8CB0;
constexpr uint32_t kSndBLookupTable72 = 0x824A8DC8;
constexpr uint32_t kSndBVoicePoolConstruct = 0x824A8DE0;
constexpr uint32_t kSndBObjLockCreate = 0x824A8E70;
constexpr uint32_t kSndBObjLockDestroy = 0x824A8EB0;
constexpr uint32_t kSndBForwardWorkSize = 0x824A8F40;
constexpr uint32_t kSndBForwardWorkSize2 = 0x824A8F48;
constexpr uint32_t kSndBObj12Delete = 0x824A86F0;
constexpr uint32_t kSndBObj12Class = 0x820F4F34;
constexpr uint32_t kSndBTableTag = 0x820F4F84;
constexpr uint32_t kMsgTableNoMemory = 0x820F4F78;

// ---- voice pool ----
constexpr uint32_t kSndBVoicePoolFactory = 0x824AA1B0;
constexpr uint32_t kSndBVoicePoolCreate = 0x824AA0F8;
constexpr uint32_t kSndBVoicePoolInit = 0x824A9D88;
constexpr uint32_t kSndBVoicePoolTeardown = 0x824A9508;
constexpr uint32_t kSndBVoicePoolAcquire = 0x824A9680;
constexpr uint32_t kSndBVoicePoolRelease = 0x824A97B0;
constexpr uint32_t kSndBVoicePoolSteal = 0x824A9888;
constexpr uint32_t kSndBVoiceRestart = 0x824A8A18;
constexpr uint32_t kSndBVoicePoolMakeVoice = 0x824A9A30;
constexpr uint32_t kSndBVoicePoolDelete = 0x824A94B8;
constexpr uint32_t kSndBVoicePoolClass = 0x820F4FA4;
constexpr uint32_t kSndBVoicePoolTag = 0x820F516C;
constexpr uint32_t kMsgVoicePoolNoMemory = 0x820F5160;
constexpr uint32_t kSndBVoiceTableTag = 0x820F5148;
constexpr uint32_t kMsgVoiceTableNoMemory = 0x820F513C;
constexpr uint32_t kSndBPoolWorkTag = 0x820F5130;
constexpr uint32_t kMsgPoolWorkNoMemory = 0x820F5120;
constexpr uint32_t kSndBRecordTableTag = 0x820F5114;
constexpr uint32_t kMsgRecordTableNoMemory = 0x820F5108;
constexpr uint32_t kMsgAcquireBuffer0NoMemory = 0x820F5054;
constexpr uint32_t kMsgAcquireBuffer1NoMemory = 0x820F5044;
constexpr uint32_t kMsgStealBufferNoMemory = 0x820F5060;
constexpr uint32_t kMsgListHeadNodeLinked = 0x820F38F4;  // the head insert's notices
constexpr uint32_t kMsgListLastSet = 0x820F3AE0;

// ---- voice manager ----
constexpr uint32_t kSndBVoiceManagerCreate = 0x824A9260;
constexpr uint32_t kSndBVoiceManagerDelete = 0x824A9390;
constexpr uint32_t kSndBVoiceManagerPoolRecords = 0x824A93E0;
constexpr uint32_t kSndBVoiceManagerPoolCursor = 0x824A93F8;
constexpr uint32_t kSndBVoiceManagerFreeCount = 0x824A94A0;
constexpr uint32_t kSndBVoiceManagerChoosePool = 0x824A9410;
constexpr uint32_t kSndBVoiceManagerAcquire = 0x824A9B30;
constexpr uint32_t kSndBVoiceManagerRelease = 0x824A9B98;
constexpr uint32_t kSndBVoiceManagerSteal = 0x824A9BB0;
constexpr uint32_t kSndBVoiceManagerNewHandle = 0x824A9BD8;
constexpr uint32_t kSndBVoiceManagerPinHandle = 0x824A9CB8;
constexpr uint32_t kSndBVoiceManagerPurgeHandles = 0x824A9A40;
constexpr uint32_t kSndBVoiceManagerReleasePools = 0x824AA060;
constexpr uint32_t kSndBVoiceManagerClass = 0x820F4F60;
constexpr uint32_t kSndBVoiceManagerTableBuildSlot = 0x820F4F68;  // the class table's slot 2
constexpr uint32_t kSndBVoiceManagerTag = 0x820F501C;
constexpr uint32_t kMsgVoiceManagerNoMemory = 0x820F5010;
constexpr uint32_t kMsgChoosePoolRange = 0x820F5038;
constexpr uint32_t kMsgAcquireChannels = 0x820F5070;
constexpr uint32_t kSndBHandleTag = 0x820F50E0;
constexpr uint32_t kMsgHandleNoMemory = 0x820F50D4;
constexpr uint32_t kMsgPinHandleNoMemory = 0x820F50FC;

// ---- processing driver ----
constexpr uint32_t kSndBProcessDriverCreate = 0x824AA628;
constexpr uint32_t kSndBProcessDriverStart = 0x824AA4A0;
constexpr uint32_t kSndBProcessDriverStop = 0x824AA1C0;
constexpr uint32_t kSndBProcessDriverDestroy = 0x824AA3C8;
constexpr uint32_t kSndBProcessDriverDelete = 0x824AA418;
constexpr uint32_t kSndBProcessDriverStep = 0x824AA278;
constexpr uint32_t kSndBProcessDriverThreadBody = 0x824AA498;
constexpr uint32_t kSndBProcessDriverWait = 0x824AA268;
constexpr uint32_t kSndBProcessDriverSignal = 0x824AA270;
constexpr uint32_t kSndBProcessDriverTickBody = 0x824AA238;
constexpr uint32_t kSndBProcessDriverTickWait = 0x824AA260;
constexpr uint32_t kSndBProcessDriverWake = 0x824AA230;
constexpr uint32_t kSndBProcessDriverSetProcessor = 0x824AA338;
constexpr uint32_t kSndBProcessDriverSetPriority = 0x824AA380;
constexpr uint32_t kSndBListAppendInner = 0x824AA468;
constexpr uint32_t kSndBListRemoveInner = 0x824AA480;
constexpr uint32_t kSndBProcessDriverClass = 0x820F51D0;
constexpr uint32_t kSndBProcessDriverTag = 0x820F51E0;
constexpr uint32_t kMsgProcessDriverNoMemory = 0x820F51D4;
constexpr uint32_t kProcessThreadName = 0x820F5190;
constexpr uint32_t kTickThreadName = 0x820F51A4;

// ---- region streams ----
constexpr uint32_t kSndBRegionTableFromData = 0x824B4898;
constexpr uint32_t kSndBRegionTableFromStream = 0x824B4C70;
constexpr uint32_t kSndBRegionStreamUpdate = 0x824B49E0;
constexpr uint32_t kSndBRegionStreamBaseClass = 0x820F5F0C;
constexpr uint32_t kSndBMemoryRegionStreamClass = 0x820F5F20;
constexpr uint32_t kSndBFileRegionStreamClass = 0x820F5F34;
constexpr uint32_t kSndBFileRegionStreamOpen = 0x824B4BC0;
constexpr uint32_t kSndBFileRegionStreamUpdate = 0x824B4E50;
constexpr uint32_t kSndBFileRegionStreamRestart = 0x824B4DD0;
constexpr uint32_t kSndBFileRegionStreamDestroy = 0x824B4C18;
constexpr uint32_t kSndBFileRegionStreamMeasure = 0x824B4C68;
constexpr uint32_t kSndBFileRegionStreamSetFloat = 0x824B4E48;
constexpr uint32_t kSndBPlayerDestroy = 0x824B5010;

// ---- file adapter ----
constexpr uint32_t kSndBFileAdapterCreate = 0x824B2328;
constexpr uint32_t kSndBFileAdapterInit = 0x824B22A0;
constexpr uint32_t kSndBFileAdapterGetSize = 0x824B2128;
constexpr uint32_t kSndBFileAdapterRead = 0x824B2138;
constexpr uint32_t kSndBFileAdapterStop = 0x824B2150;
constexpr uint32_t kSndBFileAdapterStatus = 0x824B2158;
constexpr uint32_t kSndBFileAdapterRelease = 0x824B21F8;
constexpr uint32_t kSndBFileAdapterDelete = 0x824B2250;
constexpr uint32_t kSndBFileAdapterDeleteIface = 0x824B20E0;
constexpr uint32_t kSndBFileAdapterClass = 0x820F5B88;
constexpr uint32_t kSndBFileIfaceClass = 0x820F5B70;
constexpr uint32_t kSndBFileAdapterTag = 0x820F5BE4;
constexpr uint32_t kMsgFileAdapterNoMemory = 0x820F5BD8;
constexpr uint32_t kMsgFileAdapterNoLoader = 0x820F5BAC;
constexpr uint32_t kMsgFileAdapterBadStatus = 0x820F5BA0;

// ---- players: run control, update and forwarders ----
constexpr uint32_t kSndBPlayerStart = 0x824B5198;
constexpr uint32_t kSndBPlayerHalt = 0x824B5218;
constexpr uint32_t kSndBPlayerStop = 0x824B5288;
constexpr uint32_t kSndBPlayerStopFeed = 0x824B5078;
constexpr uint32_t kSndBPlayerUpdate = 0x824B5358;
constexpr uint32_t kSndBPlayerReleaseVoice = 0x824B5530;
constexpr uint32_t kSndBPlayerSourceValue = 0x824B5568;
constexpr uint32_t kSndBPlayerHasVoice = 0x824B5118;
constexpr uint32_t kSndBPlayerSetParam08 = 0x824B5128;
constexpr uint32_t kSndBPlayerSetParam0C = 0x824B5130;
constexpr uint32_t kSndBPlayerSetLevels6 = 0x824B5138;
constexpr uint32_t kSndBPlayerSetParam30 = 0x824B5140;
constexpr uint32_t kSndBPlayerSetArray4C = 0x824B5148;
constexpr uint32_t kSndBPlayerSetMatrix = 0x824B5150;
constexpr uint32_t kSndBPlayerSetArray16C = 0x824B5158;
constexpr uint32_t kSndBPlayerSetParam10 = 0x824B5160;
constexpr uint32_t kSndBPlayerSetWord19C = 0x824B5670;
constexpr uint32_t kSndBPlayerSetPriority = 0x824B5168;
constexpr uint32_t kSndBPlayerGetPriority = 0x824B5180;
constexpr uint32_t kSndBPlayerMarkChanged = 0x824B52F8;
constexpr uint32_t kSndBPlayerSetHeldFlag = 0x824B5310;
constexpr uint32_t kSndBPlayerQueueWord50 = 0x824B5598;
constexpr uint32_t kSndBPlayerQueueWord64 = 0x824B55B0;
constexpr uint32_t kSndBPlayerSetSingleLoop = 0x824B5658;
constexpr uint32_t kSndBPlayerNoOp = 0x824B5308;

// ---- players: set-up, teardown, sources ----
constexpr uint32_t kSndBInstanceCreatePlayer = 0x824B3630;
constexpr uint32_t kPlayerRateFactor = 0x82079DD0;  // single K of the file player's rate
constexpr uint32_t kSndBFilePlayerConstruct = 0x824B5678;
constexpr uint32_t kSndBPlayerSetup = 0x824B5990;
constexpr uint32_t kSndBPlayerTeardown = 0x824B5AF0;
constexpr uint32_t kSndBPlayerAcquireVoice = 0x824B55C8;
constexpr uint32_t kSndBMemoryPlayerMakeSource = 0x824B5BF8;
constexpr uint32_t kSndBFilePlayerMakeSource = 0x824B5CB0;
constexpr uint32_t kSndBMemoryRegionStreamCreate = 0x824B5710;
constexpr uint32_t kSndBFileRegionStreamCreate = 0x824B5808;
constexpr uint32_t kSndBRegionStreamRelease = 0x824B4878;
constexpr uint32_t kSndBRegionStreamValueZero = 0x824B4818;
constexpr uint32_t kSndBPlayerDelete = 0x824B5940;
constexpr uint32_t kSndBMemoryPlayerDelete = 0x824B5BA8;
constexpr uint32_t kSndBFilePlayerDelete = 0x824B5C60;
constexpr uint32_t kSndBRegionStreamDelete = 0x824B4828;
constexpr uint32_t kSndBMemoryRegionStreamDelete = 0x824B57B8;
constexpr uint32_t kSndBFileRegionStreamDelete = 0x824B58F0;
constexpr uint32_t kSndBPlayerBaseClass = 0x820F5F48;
constexpr uint32_t kSndBMemoryPlayerClass = 0x820F5F58;
constexpr uint32_t kSndBFilePlayerClass = 0x820F5F68;
constexpr uint32_t kSndBMemoryRegionStreamTag = 0x820F5F84;
constexpr uint32_t kMsgMemoryRegionStreamNoMemory = 0x820F5F78;
constexpr uint32_t kSndBFileRegionStreamTag = 0x820F5FC8;
constexpr uint32_t kMsgFileRegionStreamNoMemory = 0x820F5F90;
constexpr uint32_t kMsgFileRegionStreamNoLoader = 0x820F5F9C;
constexpr uint32_t kMsgPlayerPathTooLong = 0x820F5FD8;

// ---- render graph: mix bus and its port ----
constexpr uint32_t kSndBMixBusCreate = 0x824AAE28;
constexpr uint32_t kSndBMixBusConstruct = 0x824AA8B8;
constexpr uint32_t kSndBMixBusDestruct = 0x824AAA20;
constexpr uint32_t kSndBMixBusDelete = 0x824AAF40;
constexpr uint32_t kSndBMixBusDestroy = 0x824AA800;
constexpr uint32_t kSndBMixBusProcess = 0x824AAB78;
constexpr uint32_t kSndBMixBusAttach = 0x824AAAC8;
constexpr uint32_t kSndBMixBusDetach = 0x824AAB20;
constexpr uint32_t kSndBMixBusSetSendReturn = 0x824AAB68;
constexpr uint32_t kSndBMixBusGetSendReturn = 0x824AAB70;
constexpr uint32_t kSndBBusPortCreate = 0x824AA6F8;
constexpr uint32_t kSndBBusPortProcess = 0x824AA788;
constexpr uint32_t kSndBBusPortDelete = 0x824AA7A0;
constexpr uint32_t kSndBMixBusClass = 0x820F521C;
constexpr uint32_t kSndBBusPortClass = 0x820F5200;
constexpr uint32_t kSndBMixBusTag = 0x820F525C;
constexpr uint32_t kSndBBusPortTag = 0x820F5214;
constexpr uint32_t kBusPortName = 0x820F5234;
constexpr uint32_t kMsgMixBusNoMemory = 0x820F5250;
constexpr uint32_t kMsgBusPortNoMemory = 0x820F5208;
constexpr uint32_t kChannelSetSingle = 0x82076D38;  // the single every channel buffer set starts with at +76

// ---- render graph: sample clocks ----
constexpr uint32_t kSndBClockSetCreate = 0x824AB238;
constexpr uint32_t kSndBClockSetRelease = 0x824AB0E0;
constexpr uint32_t kSndBClockSetDelete = 0x824AB1E8;
constexpr uint32_t kSndBClockSetAdvance = 0x824AAF98;
constexpr uint32_t kSndBClockSetTime = 0x824AAFE8;
constexpr uint32_t kSndBClockCreate = 0x824AB008;
constexpr uint32_t kSndBClockDelete = 0x824AB090;
constexpr uint32_t kSndBClockSetClass = 0x820F5278;
constexpr uint32_t kSndBClockClass = 0x820F5270;
constexpr uint32_t kSndBClockSetTag = 0x820F52A4;
constexpr uint32_t kSndBClockTag = 0x820F528C;
constexpr uint32_t kMsgClockSetNoMemory = 0x820F5298;
constexpr uint32_t kMsgClockNoMemory = 0x820F5280;
constexpr uint32_t kMsgListRemoveNullNode = 0x820F3B08;

// ---- render graph: insert point and pass nodes ----
constexpr uint32_t kSndBInsertPointCreate = 0x824AB7B8;
constexpr uint32_t kSndBInsertPointBuild = 0x824AB6E0;
constexpr uint32_t kSndBInsertPointRelease = 0x824AB360;
constexpr uint32_t kSndBInsertPointDestroy = 0x824AB630;
constexpr uint32_t kSndBInsertPointDelete = 0x824AB680;
constexpr uint32_t kSndBInsertPointInsert = 0x824AB3F8;
constexpr uint32_t kSndBInsertPointRemove = 0x824AB4D8;
constexpr uint32_t kSndBPassNodeCreate = 0x824AB598;
constexpr uint32_t kSndBPassNodeProcess = 0x824AB2D8;
constexpr uint32_t kSndBPassNodeDelete = 0x824AB300;
constexpr uint32_t kSndBInsertPointClass = 0x820F52C4;
constexpr uint32_t kSndBPassNodeClass = 0x820F52BC;
constexpr uint32_t kSndBInsertPointTag = 0x820F360C;
constexpr uint32_t kSndBPassNodeTag = 0x820F5318;
constexpr uint32_t kInsertPointInputName = 0x820F5340;
constexpr uint32_t kInsertPointOutputName = 0x820F532C;
constexpr uint32_t kMsgInsertPointNoMemory = 0x820F5350;
constexpr uint32_t kMsgPassNodeNoMemory = 0x820F530C;
constexpr uint32_t kMsgInsertNullEffect = 0x820F52F4;
constexpr uint32_t kMsgInsertOccupied = 0x820F52CC;
constexpr uint32_t kMsgRemoveNullEffect = 0x820F5300;

// ---- render graph: downmix router ----
constexpr uint32_t kSndBDownmixCreate = 0x824AC580;
constexpr uint32_t kSndBDownmixConstruct = 0x824AC3F8;
constexpr uint32_t kSndBDownmixDestroy = 0x824AC500;
constexpr uint32_t kSndBDownmixSetMode = 0x824ABD48;
constexpr uint32_t kSndBDownmixGetMode = 0x824ABA68;
constexpr uint32_t kSndBDownmixProcess = 0x824ABE88;
constexpr uint32_t kSndBDownmixDefaultRoutes = 0x824AC328;
constexpr uint32_t kSndBDownmixBuildRoutes = 0x824ABA70;
constexpr uint32_t kSndBDownmixGetRoute = 0x824ABCC0;
constexpr uint32_t kSndBDownmixClass = 0x820F53E4;
constexpr uint32_t kSndBDownmixTag = 0x820F5438;
constexpr uint32_t kMsgDownmixNoMemory = 0x820F542C;
constexpr uint32_t kMsgDownmixBadMode = 0x820F540C;
constexpr uint32_t kMsgDownmixDefaultRoutes = 0x820F53EC;
constexpr uint32_t kMsgDownmixChannelRange = 0x820F53BC;  // a present channel 8 or above
constexpr uint32_t kMsgDownmixRouteChannel = 0x820F5394;
constexpr uint32_t kMsgDownmixRouteSlot = 0x820F5370;
constexpr uint32_t kDownmixLevel = 0x820F5360;       // single L: every level's initial value
constexpr uint32_t kDownmixFold = 0x82000B64;        // single F: extra factor of channels 4 and 5 in set 0
constexpr uint32_t kDownmixFilterRate = 0x820F5364;  // single: the low-frequency filter's sample rate
constexpr uint32_t kDownmixFilterEdge = 0x820F536C;  // single: its upper band edge

// ---- render graph: 16-channel mixing node, source group, render base ----
constexpr uint32_t kSndBMixNode16Create = 0x824ACB30;
constexpr uint32_t kSndBMixNode16Construct = 0x824AC600;
constexpr uint32_t kSndBMixNode16Delete = 0x824AC698;
constexpr uint32_t kSndBSourceGroupConstruct = 0x824AC988;
constexpr uint32_t kSndBSourceGroupBuild = 0x824ACF38;
constexpr uint32_t kSndBSourceGroupMakeChild = 0x824ACAC8;
constexpr uint32_t kSndBSourceGroupRelease = 0x824AC9D8;
constexpr uint32_t kSndBSourceGroupDestroy = 0x824ACE88;
constexpr uint32_t kSndBSourceGroupDelete = 0x824ACED8;
constexpr uint32_t kSndBRenderBaseDestruct = 0x824AC9C8;
constexpr uint32_t kSndBRenderBaseDelete = 0x824AC810;
constexpr uint32_t kSndBMixNode16Class = 0x820F5450;
constexpr uint32_t kSndBMixNode16Tag = 0x820F54A8;
constexpr uint32_t kMsgMixNode16NoMemory = 0x820F549C;
constexpr uint32_t kSndBRenderBaseClass = 0x820F5464;
constexpr uint32_t kSndBSourceGroupClass = 0x820F547C;
constexpr uint32_t kGroupNodeName = 0x820F554C;
constexpr uint32_t kMsgGroupNodeNoMemory = 0x820F5540;
constexpr uint32_t kSndBGroupPairsTag = 0x820F552C;
constexpr uint32_t kMsgGroupPairsNoMemory = 0x820F5520;
constexpr uint32_t kMsgGroupChildNoMemory = 0x820F5514;
constexpr uint32_t kMsgGroupLinkNoMemory = 0x820F5508;
constexpr uint32_t kGroupChildName = 0x820F5490;

// ---- render graph: source port, source holder, the engine's builders ----
constexpr uint32_t kSndBEngineCreateCore = 0x824AD7D8;
constexpr uint32_t kSndBEngineCreateSources = 0x824AD8E0;
constexpr uint32_t kSndBSystemCallSlot0 = 0x824AD8C8;
constexpr uint32_t kSndBSourcePortCreate = 0x824AD110;
constexpr uint32_t kSndBSourcePortBuild = 0x824ACD90;
constexpr uint32_t kSndBSourcePortRelease = 0x824AC870;
constexpr uint32_t kSndBSourcePortProcess = 0x824AC8F0;
constexpr uint32_t kSndBSourcePortDestroy = 0x824ACCE0;
constexpr uint32_t kSndBSourcePortDelete = 0x824ACD30;
constexpr uint32_t kSndBSourceHolderCreate = 0x824ACBB0;
constexpr uint32_t kSndBSourceHolderDestroy = 0x824AC740;
constexpr uint32_t kSndBSourceHolderDelete = 0x824AC7C0;
constexpr uint32_t kSndBSourcePortClass = 0x820F5470;
constexpr uint32_t kSndBSourcePortTag = 0x820F3678;  // also the port's name text
constexpr uint32_t kMsgSourcePortNoMemory = 0x820F5558;
constexpr uint32_t kSndBSourceHolderClass = 0x820F545C;
constexpr uint32_t kSndBSourceHolderTag = 0x820F54C4;
constexpr uint32_t kMsgSourceHolderNoMemory = 0x820F54B8;
constexpr uint32_t kHolderName = 0x820F54F0;
constexpr uint32_t kHolderOutputName = 0x820F54B0;
constexpr uint32_t kMsgPortHolderNoMemory = 0x820F54E0;
constexpr uint32_t kMsgPortLinkNoMemory = 0x820F54D0;
constexpr uint32_t kSndBChildWordsTag = 0x820F5768;
constexpr uint32_t kMsgCoreWordsNoMemory = 0x820F575C;
constexpr uint32_t kCoreName = 0x820F5744;
constexpr uint32_t kSndBGroupTag = 0x820F5778;  // also the group's name text
constexpr uint32_t kSndBChildPairsTag = 0x820F5790;
constexpr uint32_t kMsgSourcesNoMemory = 0x820F57A4;

// ---- system object ----
constexpr uint32_t kSndBCreateSystemObject2 = 0x824ADE58;
constexpr uint32_t kSndBCreateSystemObject = 0x824ADCC8;
constexpr uint32_t kSndBSystemDestroy = 0x824ADDD0;
constexpr uint32_t kSndBSystemInterfaceDestroy = 0x824ADC68;
constexpr uint32_t kSndBSystemField56 = 0x824ADB90;
constexpr uint32_t kSndBSystemSetProcessor = 0x824ADBA0;
constexpr uint32_t kSndBSystemSetPriority = 0x824ADBB8;
constexpr uint32_t kSndBSystemCallSlot2 = 0x824ADAF8;
constexpr uint32_t kSndBInstanceSetCreate = 0x824ADE60;
constexpr uint32_t kSndBSystemObjectClass = 0x820F56F0;  // the interface part's table (+0)
constexpr uint32_t kSndBSystemEngineClass = 0x820F5688;  // the engine part's table (+8)
constexpr uint32_t kSndBSystemInterfaceClass = 0x820F5630;
constexpr uint32_t kSndBSystemObjectTag = 0x820F57C0;
constexpr uint32_t kMsgSystemObjectNoMemory = 0x820F57B0;
constexpr uint32_t kSndBInstanceSetTag = 0x820F57EC;
constexpr uint32_t kMsgInstanceSetNoMemory = 0x820F57E0;
// Forwarders of the interface part's table: r3 += 8, then the engine operation.
constexpr uint32_t kSndBSysFwdDestroySelf = 0x824AD7C0;
constexpr uint32_t kSndBSysFwdRender = 0x824ADB10;
constexpr uint32_t kSndBSysFwdField8 = 0x824ADB18;
constexpr uint32_t kSndBSysFwdSetMixFloatA = 0x824ADB20;
constexpr uint32_t kSndBSysFwdSetMixFloatB = 0x824ADB28;
constexpr uint32_t kSndBSysFwdEffectOpA = 0x824ADB30;
constexpr uint32_t kSndBSysFwdEffectOpB = 0x824ADB38;
constexpr uint32_t kSndBSysFwdSetEffectFloatA = 0x824ADB40;
constexpr uint32_t kSndBSysFwdEffectOpFloat = 0x824ADB48;
constexpr uint32_t kSndBSysFwdEffectOpFloats = 0x824ADB50;
constexpr uint32_t kSndBSysFwdSetEffectFloatB = 0x824ADB58;
constexpr uint32_t kSndBSysFwdSetSendReturn = 0x824ADB60;
constexpr uint32_t kSndBSysFwdGetSendReturn = 0x824ADB68;
constexpr uint32_t kSndBSysFwdSetDownmixMode = 0x824ADB70;
constexpr uint32_t kSndBSysFwdGetDownmixMode = 0x824ADB78;
constexpr uint32_t kSndBSysFwdInsertEffect = 0x824ADB80;
constexpr uint32_t kSndBSysFwdRemoveEffect = 0x824ADB88;
constexpr uint32_t kSndBSysFwdSetWord60 = 0x824ADB98;
// Forwarders of the engine part's table: r3 -= 8, then the matching one above (or the destructor);
// the last two jump to the engine's start and shutdown with r3 unchanged.
constexpr uint32_t kSndBEngFwdDestroySelf = 0x824ADC00;
constexpr uint32_t kSndBEngFwdRender = 0x824ADBD8;
constexpr uint32_t kSndBEngFwdField8 = 0x824ADC58;
constexpr uint32_t kSndBEngFwdSetMixFloatA = 0x824ADBF8;
constexpr uint32_t kSndBEngFwdSetMixFloatB = 0x824ADC28;
constexpr uint32_t kSndBEngFwdEffectOpA = 0x824ADC50;
constexpr uint32_t kSndBEngFwdEffectOpB = 0x824ADC40;
constexpr uint32_t kSndBEngFwdSetEffectFloatA = 0x824ADBE0;
constexpr uint32_t kSndBEngFwdEffectOpFloat = 0x824ADC60;
constexpr uint32_t kSndBEngFwdEffectOpFloats = 0x824ADBD0;
constexpr uint32_t kSndBEngFwdSetEffectFloatB = 0x824ADC20;
constexpr uint32_t kSndBEngFwdSetSendReturn = 0x824ADBF0;
constexpr uint32_t kSndBEngFwdGetSendReturn = 0x824ADC18;
constexpr uint32_t kSndBEngFwdSetDownmixMode = 0x824ADC08;
constexpr uint32_t kSndBEngFwdGetDownmixMode = 0x824ADC38;
constexpr uint32_t kSndBEngFwdInsertEffect = 0x824ADBE8;
constexpr uint32_t kSndBEngFwdRemoveEffect = 0x824ADC48;
constexpr uint32_t kSndBEngFwdSetWord60 = 0x824ADC30;
constexpr uint32_t kSndBEngFwdSystemDestroy = 0x824ADC10;
constexpr uint32_t kSndBEngJumpStart = 0x824AD7C8;
constexpr uint32_t kSndBEngJumpShutdown = 0x824AD7D0;

// ---- timed events and the manager clock ----
constexpr uint32_t kSndBTimedEventCreate = 0x824B1F30;
constexpr uint32_t kSndBTimedEventSetRemaining = 0x824B1EA8;
constexpr uint32_t kSndBTimedEventAdd = 0x824B1EB0;
constexpr uint32_t kSndBTimedEventAdvance = 0x824B1EC8;
constexpr uint32_t kSndBTimedEventDelete = 0x824B1FD0;
constexpr uint32_t kSndBReleaseViaSlot1 = 0x824B1E88;
constexpr uint32_t kSndBManagerClockCreate = 0x824B2020;
constexpr uint32_t kSndBManagerClockSetTime = 0x824B1F00;
constexpr uint32_t kSndBManagerClockTime = 0x824B1F28;
constexpr uint32_t kSndBManagerClockDelete = 0x824B2090;
constexpr uint32_t kSndBTimedEventClass = 0x820F5B28;
constexpr uint32_t kSndBTimedEventTag = 0x820F5B44;
constexpr uint32_t kMsgTimedEventNoMemory = 0x820F5B38;
constexpr uint32_t kSndBManagerClockClass = 0x820F5B30;
constexpr uint32_t kSndBManagerClockTag = 0x820F5B5C;
constexpr uint32_t kMsgManagerClockNoMemory = 0x820F5B50;

// ---- sound instances ----
constexpr uint32_t kSndBInstanceCreate = 0x824B3808;
constexpr uint32_t kSndBInstanceInit = 0x824B3AF8;
constexpr uint32_t kSndBInstanceRelease = 0x824B3948;
constexpr uint32_t kSndBInstanceStep = 0x824B3ED8;
constexpr uint32_t kSndBInstanceBegin = 0x824B3290;
constexpr uint32_t kSndBInstanceHalt = 0x824B32D8;
constexpr uint32_t kSndBInstanceStop = 0x824B3360;
constexpr uint32_t kSndBInstanceStopFeed = 0x824B33F0;
constexpr uint32_t kSndBInstanceSetHeldFlag = 0x824B3438;
constexpr uint32_t kSndBInstanceSetPendingHeldFlag = 0x824B34A8;
constexpr uint32_t kSndBInstanceSetGainFactor = 0x824B35A8;
constexpr uint32_t kSndBInstanceState = 0x824B34B8;
constexpr uint32_t kSndBInstanceKeyA = 0x824B34C0;
constexpr uint32_t kSndBInstancePriority = 0x824B34C8;
constexpr uint32_t kSndBInstanceName = 0x824B34D0;
constexpr uint32_t kSndBInstancePlayerWord20 = 0x824B34D8;
constexpr uint32_t kSndBInstanceMatchKeys = 0x824B34E8;
constexpr uint32_t kSndBInstanceMatchKeyD = 0x824B3538;
constexpr uint32_t kSndBInstanceSourceValue = 0x824B3558;
constexpr uint32_t kSndBInstanceQueueWord50 = 0x824B3560;
constexpr uint32_t kSndBInstanceQueueWord64 = 0x824B3578;
constexpr uint32_t kSndBInstancePlayerFloat28 = 0x824B3568;
constexpr uint32_t kSndBInstanceClientValue = 0x824B3580;
constexpr uint32_t kSndBInstanceUndoInit = 0x824B3D58;
constexpr uint32_t kSndBInstanceReleasePlayer = 0x824B37E8;
constexpr uint32_t kSndBInstanceDelete = 0x824B3AA8;
constexpr uint32_t kSndBReleaseHeld24 = 0x824B3788;
constexpr uint32_t kSndBInstanceConfigure = 0x824B2D20;      // class slot 1
constexpr uint32_t kSndBInstanceUpdatePending = 0x824B2FF8;  // class slot 2
constexpr uint32_t kSndBInstanceClass = 0x820F5CF8;
constexpr uint32_t kSndBInstanceTag = 0x820F5D54;
constexpr uint32_t kMsgInstanceNoMemory = 0x820F5D48;
constexpr uint32_t kSndBInstanceCopyTag = 0x820F5DC0;
constexpr uint32_t kMsgInstanceCopyNoMemory = 0x820F5D60;
constexpr uint32_t kMsgInstanceNoPlayer = 0x820F5DE0;
constexpr uint32_t kInstanceDelayScale = 0x82047158;  // single: delay units -> clock units
constexpr uint32_t kMsgInstanceNameTooLong = 0x820F5D18;

// ---- instance set: update, start, admission, control by key, queries ----
constexpr uint32_t kSndBInstanceSetUpdate = 0x824AF148;
constexpr uint32_t kSndBInstanceSetStart = 0x824AFD10;
constexpr uint32_t kSndBInstanceSetDestroy = 0x824AE8E0;
constexpr uint32_t kSndBInstanceSetCountSounding = 0x824AE758;
constexpr uint32_t kSndBInstanceSetTryRetire = 0x824AF0B0;
constexpr uint32_t kSndBInstanceSetAdmit = 0x824AF5B0;
constexpr uint32_t kSndBInstanceSetFindVictim = 0x824AE250;
constexpr uint32_t kSndBInstanceSetStopByKey = 0x824AEB70;
constexpr uint32_t kSndBInstanceSetHaltByKeyA = 0x824AEE40;
constexpr uint32_t kSndBInstanceSetStopByParams = 0x824AE9E0;
constexpr uint32_t kSndBInstanceSetHaltByParams = 0x824AECB0;
constexpr uint32_t kSndBInstanceSetReleasePendingByKeyC = 0x824AEFA8;
constexpr uint32_t kSndBInstanceSetStopWaitByGroup = 0x824AF7E0;
constexpr uint32_t kSndBInstanceSetStopWaitByKeyA = 0x824AFA68;
constexpr uint32_t kSndBInstanceSetReconfigure = 0x824ADEF0;
constexpr uint32_t kSndBInstanceSetApplyHeldFlag = 0x824AE168;
constexpr uint32_t kSndBInstanceSetApplyGainFactor = 0x824AE7D8;
constexpr uint32_t kSndBInstanceSetNthOldest = 0x824AE3B0;
constexpr uint32_t kSndBInstanceSetNewest = 0x824AE448;
constexpr uint32_t kSndBInstanceSetIsLive = 0x824AE018;
constexpr uint32_t kSndBInstanceSetNthSourceValue = 0x824AE4C0;
constexpr uint32_t kSndBInstanceSetNewestQueueWord50 = 0x824AE510;
constexpr uint32_t kSndBInstanceSetNewestQueueWord64Float = 0x824AE578;
constexpr uint32_t kSndBInstanceSetNewestQueueWord50Float = 0x824AE5D8;
constexpr uint32_t kSndBInstanceSetLongestRatio = 0x824AE640;
constexpr uint32_t kSndBStartInstanceTag = 0x820F57FC;  // the tag the start gives its instances
constexpr uint32_t kInstanceLimitExemptName = 0x82043134;

// No image address fixes these: they take the subsystem's window (0x8F1D0000; data 0x7DD00000).
constexpr uint32_t kWindow = 0x8F1D0000;
constexpr uint32_t kDataWindow = 0x7DD00000;
// The library's start-up step that fills both speaker layouts (no arguments).
constexpr uint32_t kSndBSpeakerLayoutsInit = kWindow + 0x0000;
// Its place in the object initialiser table (a slot among the libraries' initialisers).
constexpr uint32_t kSpeakerLayoutsInitialiserSlot = 197;
// Texts of ours: the notice of an unlink that names a link not on the list.
constexpr uint32_t kMsgTreeLinkMissing = kDataWindow + 0x0000;
// Voices and their driver: the pool's buffer-size stand-ins, the manager's handle alignment, and the
// notices of refused requests.
constexpr uint32_t kSndBVoicePoolBuffer0Size = kWindow + 0x9200;  // pool slot 7 (pool) -> bytes
constexpr uint32_t kSndBVoicePoolBuffer1Size = kWindow + 0x9204;  // pool slot 8 (pool, channels, kind)
constexpr uint32_t kSndBVoicePoolDestroyVoice = kWindow + 0x9208;  // pool slot 2 (pool, voice)
constexpr uint32_t kMsgVoiceIndexRange = kDataWindow + 0x9200;
constexpr uint32_t kMsgDriverNullPlayer = kDataWindow + 0x9240;
constexpr uint32_t kMsgFileStreamPathTooLong = kDataWindow + 0x9280;
constexpr uint32_t kMsgPlayerTeardownForced = kDataWindow + 0x92C0;
constexpr uint32_t kMsgPlayerPoolRange = kDataWindow + 0x9300;
// Render graph: the notice of a mix bus attached while it is attached already.
constexpr uint32_t kMsgMixBusAttachedAlready = kDataWindow + 0xA000;
// The 16-channel mixing node's release (its slot 2): it deletes the node.
constexpr uint32_t kSndBMixNode16Release = kWindow + 0xA000;
// The router's notice that later present channels 8 and above go unreported.
constexpr uint32_t kMsgDownmixChannelRangeMuted = kDataWindow + 0xA040;
// A child count whose arrays would not fit in 32 bits (or above the cap) is refused.
constexpr uint32_t kMsgChildCountRange = kDataWindow + 0xA080;
// Instances: a take-over or a waiting stop whose victim does not end within the bound of attempts
// retires it by force, with this notice.
constexpr uint32_t kMsgInstanceForcedRetire = kDataWindow + 0xC000;

}  // namespace game::sound_b_processing::addr

// What library B's manager and units call of this part under their own names (the image's routine
// named beside each). A manager's playback service is the instance set, its clock the manager clock,
// its playback entries timed events; a unit's slot bank is a binding set and its controls random
// parameters; a unit's source is a cue, made of a sound data object's entry, whose sound is the
// source's description.
namespace game::sound_b_processing::addr {
constexpr uint32_t kSndBPlaybackCreate = kSndBInstanceSetCreate;  // (manager) -> service or 0
constexpr uint32_t kSndBPlaybackDestroy = 0x824AE8E0;        // SndBInstanceSetDestroy (service)
constexpr uint32_t kSndBPlaybackProcess = 0x824AF148;        // SndBInstanceSetUpdate (service)
constexpr uint32_t kSndBPlaybackCountActive = 0x824AE758;    // SndBInstanceSetCountSounding -> count
constexpr uint32_t kSndBDispatchByState = 0x824AEB70;        // SndBInstanceSetStopByKey (service, 0, unit serial)
constexpr uint32_t kSndBPlaybackStopUnit = 0x824AEE40;       // SndBInstanceSetHaltByKeyA (service, unit serial)
constexpr uint32_t kSndBPlaybackRetireUnit = 0x824AFA68;     // SndBInstanceSetStopWaitByKeyA (service, unit serial)
constexpr uint32_t kSndBPlaybackEndItem = 0x824AF7E0;        // SndBInstanceSetStopWaitByGroup (service, item)
constexpr uint32_t kSndBPlaybackApplyKey = 0x824AEFA8;       // SndBInstanceSetReleasePendingByKeyC (service, key)
// (service, unit serial, request serial, key C, byte): the byte to every request of the unit.
constexpr uint32_t kSndBPlaybackSetUnitByte = 0x824AE168;    // SndBInstanceSetApplyHeldFlag
constexpr uint32_t kSndBPlaybackSetLevel = 0x824AE7D8;       // SndBInstanceSetApplyGainFactor (service, unit serial, f1)
constexpr uint32_t kSndBPlaybackUnitValue = 0x824AE4C0;      // SndBInstanceSetNthSourceValue (service, unit serial, 0) -> f1
// (service, unit serial, request serial, out word) -> 1 when it knows the request.
constexpr uint32_t kSndBPlaybackUnitPosition = 0x824AE510;   // SndBInstanceSetNewestQueueWord50
// (service, unit serial, request serial, out a, out b).
constexpr uint32_t kSndBPlaybackQueryA = 0x824AE578;         // SndBInstanceSetNewestQueueWord64Float
constexpr uint32_t kSndBPlaybackQueryB = 0x824AE5D8;         // SndBInstanceSetNewestQueueWord50Float -> 1/0
constexpr uint32_t kSndBPlaybackStartResults = 0x824AE640;   // SndBInstanceSetLongestRatio
constexpr uint32_t kSndBClockTick = 0x824B1F00;              // SndBManagerClockSetTime (clock, 64-bit time)
constexpr uint32_t kSndBClockNow = 0x824B1F28;               // SndBManagerClockTime (clock) -> 64-bit time
constexpr uint32_t kSndBEntryElapse = 0x824B1EC8;            // SndBTimedEventAdvance (entry, 64-bit now) -> remaining
constexpr uint32_t kSndBTimeOf = kSndBClockSetTime;          // (sample clock) -> 64-bit count
constexpr uint32_t kSndBCollectFinished = kSndBVoiceManagerPurgeHandles;  // (port table)
constexpr uint32_t kSndBSlotBankCreate = 0x824B1748;         // SndBCreateObj16 (allocator, mode, count) -> bank or 0
constexpr uint32_t kSndBArrayEntryAt = 0x824B1058;           // SndBArrayAt8 (bank, slot) -> data object or 0
constexpr uint32_t kSndBControlCreate = kSndBCreateObj52;    // (allocator, f1 value) -> control or 0
// (allocator, mode, data object, record reference, status) -> source or 0: SndBCueCreate. (source,
// unit): the unit handed to the source's sound, SndBCueForward16.
constexpr uint32_t kSndBCreateSource = kSndBCueCreate;
constexpr uint32_t kSndBSourceBindUnit = kSndBCueForward16;
// (instance) -> key B, the unit's word +1940: the second key of a playback, which the sound objects'
// unit bindings match beside its unit id (key A).
constexpr uint32_t kSndBPlaybackSecondKey = kWindow + 0xB008;
}  // namespace game::sound_b_processing::addr

// What the sound objects of the second processing part use of this part under their own names: the
// text scanners, the binding set's creator (their inner controller) and the instance's key A (their
// playback's unit id).
namespace game::sound_b_processing::addr {
constexpr uint32_t kSndBTextSplitColon = kSndBStrScan25;  // (line, first out, second out)
constexpr uint32_t kSndBTextLine = kSndBStrScan27;        // (text, index, buffer)
constexpr uint32_t kSndBInnerControllerCreate = kSndBCreateObj16;
constexpr uint32_t kSndBPlaybackUnitId = kSndBInstanceKeyA;
}  // namespace game::sound_b_processing::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace bp = sound_b_processing::addr;
}  // namespace game
