#pragma once
// Records of the emulated program that the native routines share, as byte offsets in little-endian
// emulated memory, and the emulated addresses of the cells and tables they read and write.

#include <cstdint>

namespace game::emu_native {

// One moving object of the emulated program (entries lie in work RAM).
namespace slot_entry {
constexpr uint32_t kFlags = 0x00;
constexpr uint32_t kFlagCornersValid = 0x800;
constexpr uint32_t kFlagsRefreshMask = 0xFBFFF7E3;  // clears bits 2, 3, 4, 11 and 26
constexpr uint32_t kSlotIndex = 0x04;
constexpr uint32_t kMeter = 0x06;  // of the reference entry
constexpr uint32_t kStride = 0x08;
constexpr uint32_t kMainList = 0x14;
constexpr uint32_t kSpeed = 0x18;
constexpr uint32_t kX = 0x1C;
constexpr uint32_t kY = 0x20;
constexpr uint32_t kZ = 0x24;
constexpr uint32_t kTiltB = 0x28;
constexpr uint32_t kAttitude = 0x2A;
constexpr uint32_t kTiltA = 0x2C;
constexpr uint32_t kGridCell = 0x2E;
constexpr uint32_t kSection = 0x30;
constexpr uint32_t kSpeedFloat = 0x34;
constexpr uint32_t kSlopeResult = 0x3C;
constexpr uint32_t kBlendOut = 0x44;
constexpr uint32_t kDirection = 0x48;
constexpr uint32_t kRotationA = 0x4C;
constexpr uint32_t kRotationB = 0x4E;
constexpr uint32_t kRotationC = 0x50;
constexpr uint32_t kHeading = 0x58;
constexpr uint32_t kTableSelect = 0x5A;
constexpr uint32_t kHeightOffset = 0x5C;
constexpr uint32_t kPathCompareA = 0x60;
constexpr uint32_t kPathCompareB = 0x6C;
constexpr uint32_t kImpactTest = 0x6F;
constexpr uint32_t kClassLists = 0x70;  // + 4k: list of send class k, k = 1..4
constexpr uint32_t kNextInGroup = 0x8C;
constexpr uint32_t kNextSecond = 0x90;
constexpr uint32_t kPrePassSelect = 0x94;
constexpr uint32_t kCounterA = 0x99;
constexpr uint32_t kCounterB = 0x9A;
constexpr uint32_t kExchangeMark = 0x9C;
constexpr uint32_t kDecaySwitch = 0x9D;
constexpr uint32_t kSecondaryA = 0x9E;
constexpr uint32_t kSecondaryB = 0xA0;
constexpr uint32_t kSecondaryC = 0xA2;
constexpr uint32_t kRotationTerm = 0xA4;
constexpr uint32_t kVelocityX = 0xA8;
constexpr uint32_t kVelocityZ = 0xB0;
constexpr uint32_t kSlopeSource = 0xBC;
constexpr uint32_t kSendClass = 0xD0;
constexpr uint32_t kExchangeSelect = 0xD2;
constexpr uint32_t kExchangeWindow = 0xD8;
constexpr uint32_t kResetSwitch = 0xF0;
constexpr uint32_t kCornerByte = 0xF1;
constexpr uint32_t kCorners = 0xF8;  // + 12k: corner k's x, y, z
constexpr uint32_t kCornerStride = 12;
constexpr uint32_t kSlopeShifted = 0x128;
constexpr uint32_t kRouteNode = 0x12C;
constexpr uint32_t kPreviousRouteNode = 0x12E;
constexpr uint32_t kPathNodeCount = 0x130;
constexpr uint32_t kPathNodes = 0x134;
constexpr uint32_t kPathOffset = 0x138;
constexpr uint32_t kPathOffsetB = 0x13A;
constexpr uint32_t kRouteFlags = 0x13C;
constexpr uint32_t kPreviousRouteFlags = 0x13E;
constexpr uint32_t kRouteOffset = 0x142;
constexpr uint32_t kLateralTarget = 0x144;
constexpr uint32_t kLaneCountdown = 0x146;
constexpr uint32_t kLateralVelocity = 0x148;
constexpr uint32_t kLateralSpacing = 0x14A;
constexpr uint32_t kScaleIndex = 0x14C;
constexpr uint32_t kScaleCount = 0x154;
constexpr uint32_t kRearmGate = 0x160;
constexpr uint32_t kChainInput = 0x164;
constexpr uint32_t kChainParameter = 0x168;
constexpr uint32_t kChainInputB = 0x16C;
constexpr uint32_t kChainStartA = 0x170;
constexpr uint32_t kChainStartB = 0x174;
constexpr uint32_t kChainInputC = 0x178;
constexpr uint32_t kChainInputD = 0x17C;
constexpr uint32_t kEffectByte = 0x163;
constexpr uint32_t kLimitFactorA = 0x180;
constexpr uint32_t kLimitFactorB = 0x184;
constexpr uint32_t kDecayPairA = 0x18C;
constexpr uint32_t kDecayPairB = 0x18E;
constexpr uint32_t kLimitA = 0x198;
constexpr uint32_t kLimitB = 0x19C;
constexpr uint32_t kResultB = 0x1A4;
constexpr uint32_t kOwnSurfaceIndex = 0x1A8;
constexpr uint32_t kCornerSurfaceIndex = 0x1AC;  // + 4k for corner k + 1
constexpr uint32_t kSurfaceFlags = 0x1BC;
constexpr uint32_t kCornerSurfaceFlags = 0x1BE;  // + 2k for corner k + 1
constexpr uint32_t kSurfaceDirection = 0x1C6;
constexpr uint32_t kSurfaceWords = 0x1C8;  // six words
constexpr uint32_t kReactionB = 0x211;
constexpr uint32_t kOtherHeading = 0x216;
constexpr uint32_t kReactionA = 0x218;
constexpr uint32_t kOwnHeading = 0x21A;
constexpr uint32_t kContactVelocityX = 0x21C;
constexpr uint32_t kContactVelocityZ = 0x220;
constexpr uint32_t kSpacingRule = 0x23A;
constexpr uint32_t kBlendParameter = 0x23C;
constexpr uint32_t kBlendTarget = 0x240;
constexpr uint32_t kBlendCurrent = 0x244;
constexpr uint32_t kShadowed = 0x248;
constexpr uint32_t kUnwrapped = 0x25C;
constexpr uint32_t kNeighbours = 0x25E;
constexpr uint32_t kScaleDouble = 0x250;
constexpr uint32_t kCountdownFloat = 0x264;
constexpr uint32_t kScaleGate = 0x269;
constexpr uint32_t kAttitudeB = 0x272;
constexpr uint32_t kEdgeCode = 0x281;
constexpr uint32_t kPreviousX = 0x290;
constexpr uint32_t kPreviousZ = 0x294;
constexpr uint32_t kMoveX = 0x298;
constexpr uint32_t kMoveZ = 0x29C;
constexpr uint32_t kChainOffset = 0x2A0;
constexpr uint32_t kScaleValue = 0x2A4;
constexpr uint32_t kGroupIndex = 0x2A8;
constexpr uint32_t kSendSkip = 0x2F8;
}  // namespace slot_entry

// One node of an entry's circular path (28-byte records in the array at the entry's +0x134).
namespace path_node {
constexpr uint32_t kSize = 28;
constexpr uint32_t kX = 0x00;
constexpr uint32_t kY = 0x04;
constexpr uint32_t kZ = 0x08;
constexpr uint32_t kBlendValue = 0x0C;
constexpr uint32_t kTargetTiltB = 0x10;
constexpr uint32_t kDirection = 0x12;  // in units of 4 of a coprocessor direction
constexpr uint32_t kTargetTiltA = 0x14;
constexpr uint32_t kSmoothingInput = 0x16;
constexpr uint32_t kDefaultLateral = 0x18;
constexpr uint32_t kSection = 0x1A;
}  // namespace path_node

// The group record of the contact pass (its address is in register 29).
namespace contact_work {
constexpr uint32_t kState = 0x34;
constexpr uint32_t kPInQAngle = 0x38;
constexpr uint32_t kPInQCode = 0x3C;
constexpr uint32_t kPInQQuadrant = 0x44;
constexpr uint32_t kPInQCorner = 0x48;
constexpr uint32_t kQInPAngle = 0x4C;
constexpr uint32_t kQInPCode = 0x50;
constexpr uint32_t kQInPCorner = 0x54;
constexpr uint32_t kQInPCounter = 0x58;
constexpr uint32_t kEntries = 0x5C;  // + 4i
constexpr uint32_t kQInPDepth = 0xA0;
constexpr uint32_t kPInQDepth = 0xA4;
constexpr uint32_t kCount = 0xAC;
constexpr uint32_t kFirstIndex = 0xB0;
constexpr uint32_t kBase = 0xB4;
}  // namespace contact_work

// One cross-section of the route (record i at the work-RAM word 0x501448 + 164 i).
namespace route_node {
constexpr uint32_t kSize = 164;
constexpr uint32_t kLowColumn = 0;
constexpr uint32_t kHighColumn = 1;
constexpr uint32_t kSide = 2;
constexpr uint32_t kColumns = 4;  // + 20c
}  // namespace route_node

namespace route_column {
constexpr uint32_t kSize = 20;
constexpr uint32_t kX = 0x00;
constexpr uint32_t kY = 0x04;
constexpr uint32_t kZ = 0x08;
constexpr uint32_t kValueA = 0x0C;
constexpr uint32_t kDirection = 0x0E;
constexpr uint32_t kValueB = 0x10;
constexpr uint32_t kCentre = 4;
}  // namespace route_column

// Emulated addresses the routines use: work-RAM cells and the emulated program's tables.
namespace emulated {
constexpr uint32_t kWorkRamStart = 0x500000;

// Contact pass.
constexpr uint32_t kCooldown = 0x5014EC;
constexpr uint32_t kSlotCount = 0x540027;
constexpr uint32_t kOwnEntry = 0x501220;
constexpr uint32_t kEntryTable = 0x501224;
constexpr uint32_t kEntryCount = 0x501084;
constexpr uint32_t kSkipWord = 0x501A8C;
constexpr uint32_t kWrapLength = 0x501434;
constexpr uint32_t kPairRowSelect = 0x503692;
constexpr uint32_t kOwnSlot = 0x501088;
constexpr uint32_t kPairOffsetRows = 0x0149CC;
constexpr uint32_t kCornerReferencePoints = 0x231F20;

// Object list and send.
constexpr uint32_t kSendGate = 0x501090;
constexpr uint32_t kSendGateMask = 0x117800A8;
constexpr uint32_t kGateValue = 0x501A8C;
constexpr uint32_t kObjectCount = 0x503200;
constexpr uint32_t kClassAllowance = 0x503201;  // + k - 1 for class k
constexpr uint32_t kObjectList = 0x503208;      // 8-byte records
constexpr uint32_t kObjectRecordSize = 8;
constexpr uint32_t kObjectValue = 0x501AE0;
constexpr uint32_t kStateByte = 0x501460;
constexpr uint32_t kHandledCount = 0x5014F7;
constexpr uint32_t kCountShiftTable = 0x00859C;
constexpr uint32_t kPrePassMask = 0x540030;
constexpr uint32_t kPrePassCounter = 0x540058;
constexpr uint32_t kPrePassBlock = 0x5FE5BE;
constexpr uint32_t kPrePassAngle = 0x5014A8;
constexpr uint32_t kFlatCopies = 0x501120;
constexpr uint32_t kPrePassListTable = 0x231EB8;
constexpr uint32_t kClassThreeListTable = 0x0098B0;
constexpr uint32_t kClassFourListTable = 0x009890;
constexpr uint32_t kClassOneExtraList = 0x284788C;
constexpr uint32_t kClassTwoExtraList = 0x2847878;
constexpr uint32_t kSecondStageList = 0x2843A34;
constexpr uint32_t kClassThreeList = 0x284A2F8;
constexpr uint32_t kClassFourList = 0x284A2E4;
constexpr uint32_t kSendContextWord = 0x10;       // R29 + this: the current send context
constexpr uint32_t kSecondSendContextWord = 0x6C; // R29 + this: class 4's context
constexpr uint32_t kListsBegin = 0x283FBB4;
constexpr uint32_t kListsEnd = 0x284F4EC;
constexpr uint32_t kRunningTotal = 0x5010E8;
constexpr uint32_t kTotalLimit = 0x5010F4;
constexpr uint32_t kEntriesSent = 0x501094;
constexpr uint32_t kLastContext = 0x501360;

// Contact resolution.
constexpr uint32_t kProgramWordZero = 0x000000;  // the emulated program's word at address 0
constexpr uint32_t kCornerIndexTable = 0x233944;
constexpr uint32_t kAxisOffsetTable = 0x233958;
constexpr uint32_t kCornerWordTable = 0x233990;
constexpr uint32_t kCornerWordCell = 0x501A02;
constexpr uint32_t kSeparationScaleTable = 0x0156B4;
constexpr uint32_t kSeparationIndex = 0x503691;
constexpr uint32_t kRouteNodes = 0x501448;
constexpr uint32_t kReactionTableA = 0x233968;
constexpr uint32_t kReactionTableB = 0x23397C;
constexpr uint32_t kImpactThresholds = 0x0159B0;  // three rows of four 16-bit values
constexpr uint32_t kImpactBitsP = 0x232E50;
constexpr uint32_t kImpactBitsQ = 0x232E60;
constexpr uint32_t kImpactScale = 0x283B870;
constexpr uint32_t kSpeedStep = 0x283B86C;
constexpr uint32_t kImpactProcedureA = 0x0166CC;
constexpr uint32_t kImpactProcedureB = 0x0166D8;
constexpr uint32_t kImpactProcedureSelect = 0x503690;
constexpr uint32_t kImpactGateWord = 0x501124;
constexpr uint32_t kEffectCell = 0x501830;
constexpr uint32_t kExchangeCell = 0x501A04;
constexpr uint32_t kSlotMask = 0x540030;

// Path following.
constexpr uint32_t kLaneSwitchByte = 0x5014E0;
constexpr uint32_t kLaneRuleMask = 0x014274;
constexpr uint32_t kLateralWeights = 0x283DE60;  // 256 words
constexpr uint32_t kSlotByteA = 0x540028;
constexpr uint32_t kSlotByteB = 0x540002;
constexpr uint32_t kBlendBounds = 0x231FE4;      // rows of {low, high} signed bytes
constexpr uint32_t kBlendAdjust = 0x231FB2;      // signed bytes on both sides
constexpr uint32_t kBlendStepLimit = 0x283BC40;  // single float
constexpr uint32_t kBlendTable = 0x283BC50;      // words indexed -63..63
constexpr uint32_t kBlendTableZero = 0x283BE50;  // twice the byte offset of index 0

// Route node lookup and the route flag watch.
constexpr uint32_t kRouteNodeLookup = 0x501430;  // word: the lookup table's address
constexpr uint32_t kRouteFlagTable = 0x501450;   // word: the flag table's address
constexpr uint32_t kMaskedList = 0x503588;       // word: a list's address
constexpr uint32_t kChainedList = 0x503584;      // word: the chained entry's list
constexpr uint32_t kMeterPace = 0x540058;
constexpr uint32_t kPhaseByte = 0x5010A0;
constexpr uint32_t kPhaseCopy = 0x5010A4;
constexpr uint32_t kPointTable = 0x28F5000;
constexpr uint32_t kMaskedTable = 0x28F0000;

// Surface probe and settling.
constexpr uint32_t kSurfaceCells = 0x501428;       // word: the cell table's address
constexpr uint32_t kSurfaceAttributes = 0x50142C;  // word: the attribute table's address
constexpr uint32_t kProbeStatus = 0x91FFF0;
constexpr uint32_t kProbeValue = 0x91FFF4;
constexpr uint32_t kProbeIndex = 0x91FFF8;
constexpr uint32_t kCornerHeights[4] = {0x501104, 0x501100, 0x50110C, 0x501108};  // corners 1-4
constexpr uint32_t kOwnProbeFlags = 0x5018B0;

// Slope, limits and scale factors.
constexpr uint32_t kSlopeConstantA = 0x283B8C8;
constexpr uint32_t kSlopeConstantB = 0x283B8CC;
constexpr uint32_t kRearmLimit = 0x283B934;
constexpr uint32_t kSlopeFinalFactor = 0x283B898;
constexpr uint32_t kScaleTable = 0x010504;

// Classification.
constexpr uint32_t kCellSelectBits = 0x501520;
constexpr uint32_t kMarkedEntry = 0x501208;
}  // namespace emulated

// The send context record of the entry list senders.
namespace send_context {
constexpr uint32_t kSelectOffset = 0x00;
constexpr uint32_t kPairWords = 0x04;    // two words
constexpr uint32_t kTripleWords = 0x0C;  // three words
}  // namespace send_context

// Offsets in the device's register window (base in register 26).
namespace device {
constexpr uint32_t kPacketReset = 0x40;
constexpr uint32_t kWritePosition = 0x2008;
constexpr uint32_t kCountPatch = 0x900000;  // from the write position: the packet's word count
constexpr uint32_t kPairSelect = 0x90;
constexpr uint32_t kTripleSelect = 0xA0;
constexpr uint32_t kBlockSelect = 0xB0;
constexpr uint32_t kEntrySelect = 0x10;
}  // namespace device

}  // namespace game::emu_native
