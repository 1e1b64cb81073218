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

// No image address fixes these: they take the subsystem's window (0x8F1D0000; data 0x7DD00000).
constexpr uint32_t kWindow = 0x8F1D0000;
constexpr uint32_t kDataWindow = 0x7DD00000;
// The library's start-up step that fills both speaker layouts (no arguments).
constexpr uint32_t kSndBSpeakerLayoutsInit = kWindow + 0x0000;
// Its place in the object initialiser table (a slot among the libraries' initialisers).
constexpr uint32_t kSpeakerLayoutsInitialiserSlot = 197;
// Texts of ours: the notice of an unlink that names a link not on the list.
constexpr uint32_t kMsgTreeLinkMissing = kDataWindow + 0x0000;

}  // namespace game::sound_b_processing::addr
