#pragma once
// Guest addresses of the geometry coprocessor (subsystem 11): its command interface, command
// handlers and routines, its state block and the image data it reads.

#include <cstdint>

namespace game::coprocessor::addr {

// ---- Command interface ----
constexpr uint32_t kCoproWrite = 0x8213A060;             // (word) -> as kCoproAcceptWord
constexpr uint32_t kCoproAcceptWord = 0x82139F70;        // (word) -> -1 while parameters are due, else result bytes
constexpr uint32_t kCoproBeginCommand = 0x8213DC50;      // (number) -> 1 when it takes no parameters
constexpr uint32_t kCoproPushParameter = 0x8213DC90;     // (word) -> 1 when it was the last one due
constexpr uint32_t kCoproRunCommand = 0x8213DCE0;        // () -> result bytes
constexpr uint32_t kCoproPopParameter = 0x82139EE8;      // () -> next parameter word
constexpr uint32_t kCoproPopParameterFloat = 0x82139F28; // () -> f1 = next parameter word as a single
constexpr uint32_t kCoproPushResult = 0x82139D98;        // (word)
constexpr uint32_t kCoproPushResultFloat = 0x82139DD0;   // (f1)
constexpr uint32_t kCoproFlushOutput = 0x82139E10;       // () -> bytes copied to the result buffer
constexpr uint32_t kCoproReset = 0x8213E480;             // (shared memory, result buffer)

// ---- Basic handlers and shared routines ----
constexpr uint32_t kCoproNop = 0x82139C88;
constexpr uint32_t kCoproAccumulatorSet = 0x8213B2B0;
constexpr uint32_t kCoproAccumulatorGet = 0x8213B2F8;
constexpr uint32_t kCoproLoadRecord = 0x8213B340;        // pops a record number
// Pops an angle and a radius; (out1, out2) receive radius x sine and radius x cosine.
constexpr uint32_t kCoproPopPolarPair = 0x8213DB98;

// ---- Record tables and data RAM start-up ----
constexpr uint32_t kCoproSetTableBases = 0x8213DA60;     // (table set)
constexpr uint32_t kCoproReadRecordWords0To11 = 0x8213DAF8;
constexpr uint32_t kCoproDataRamInit = 0x8213DD40;
constexpr uint32_t kCoproSelectTables = 0x8213DFC8;

// ---- Angle table routines ----
constexpr uint32_t kAngleTableValue = 0x8213EE20;        // (angle) -> f1
constexpr uint32_t kAngleTableQuarterValue = 0x8213EE38; // (angle) -> f1
constexpr uint32_t kAngleTablePair = 0x8213EE58;         // (out sine, out cosine, angle)
constexpr uint32_t kWrapFullTurn = 0x8213EFC0;           // (address of a float)
constexpr uint32_t kVectorAngleRadians = 0x8213F020;     // (f1 x, f2 y) -> f1
constexpr uint32_t kVectorAngle16 = 0x8213F330;          // (f1 x, f2 y) -> sign-extended 16-bit angle

// ---- Scalar routines ----
constexpr uint32_t kSafeDivide = 0x8213EF28;             // (f1, f2) -> f1
constexpr uint32_t kReciprocalSqrt = 0x8213EF80;         // (f1) -> f1
constexpr uint32_t kSquareRoot = 0x8213EFB8;             // (f1) -> f1
constexpr uint32_t kInverseLength3 = 0x8213F2E8;         // (f1, f2, f3) -> f1

// ---- Matrix stack and current matrix ----
constexpr uint32_t kCoproMatrixStackReset = 0x8213E6E0;
constexpr uint32_t kCoproMatrixPushEntry = 0x8213EDC8;
constexpr uint32_t kCoproMatrixPush = 0x8213E708;
constexpr uint32_t kCoproMatrixPop = 0x8213EDD0;
constexpr uint32_t kCoproMatrixIdentityEntry = 0x8213EE18;
constexpr uint32_t kCoproMatrixIdentity = 0x8213E828;
constexpr uint32_t kCoproMatrixLoad = 0x8213E8F8;
constexpr uint32_t kCoproMatrixRead = 0x8213E960;
constexpr uint32_t kCoproMatrixTranslate = 0x8213E9C8;
constexpr uint32_t kCurrentMatrixTranslate = 0x8213EE88;  // (f1, f2, f3)
constexpr uint32_t kCoproMatrixScale = 0x8213EA18;
constexpr uint32_t kCoproMatrixRotateX = 0x8213EAF8;
constexpr uint32_t kCoproMatrixRotateY = 0x8213EBE8;
constexpr uint32_t kCoproMatrixRotateZ = 0x8213ECD8;
constexpr uint32_t kCoproTransformPoint = 0x8213F4D0;

// ---- Arithmetic and accumulator commands ----
constexpr uint32_t kCoproMultiply = 0x8213E578;
constexpr uint32_t kCoproDivide = 0x8213E5B0;
constexpr uint32_t kCoproAccumulatorAdd = 0x8213E5F0;
constexpr uint32_t kCoproAccumulatorSubtract = 0x8213E628;
constexpr uint32_t kCoproAccumulatorMultiply = 0x8213E660;
constexpr uint32_t kCoproAccumulatorDivide = 0x8213E698;

// ---- Quad height and nearest entry (routines of the quad list query) ----
constexpr uint32_t kCoproMacSubtract = 0x82139C90;      // (address of scratch0)
constexpr uint32_t kCoproRamDivide = 0x82139CF8;        // (a, b, c data words): D[c] = D[a] / trunc10(D[b])
constexpr uint32_t kCoproQuadHeight = 0x8213A068;
constexpr uint32_t kCoproNearestEntry = 0x8213B000;

// ---- Quad records: extents, centroid, read-back and the twelve-word load ----
constexpr uint32_t kCoproQuadExtents = 0x8213B430;
constexpr uint32_t kCoproQuadAxisMean = 0x8213BDA8;
constexpr uint32_t kCoproQuadCentroid = 0x8213C018;
constexpr uint32_t kCoproReadRecordWords12To14 = 0x8213C4F8;
constexpr uint32_t kCoproReadRecordWord15 = 0x8213C5B8;
constexpr uint32_t kCoproLoadTwelveWords = 0x8213C618;

// ---- Point-in-quad and the quad list query ----
constexpr uint32_t kCoproPointInQuad = 0x8213C6B8;
constexpr uint32_t kCoproQuadListQuery = 0x8213CC80;

// ---- Circles ----
constexpr uint32_t kCoproSetCircle = 0x8213D5E8;
constexpr uint32_t kCoproCircleDistance = 0x8213D6B0;

// ---- Angle, polar and vector commands ----
constexpr uint32_t kCoproAngleValue = 0x8213F390;
constexpr uint32_t kCoproAngleQuarterValue = 0x8213F3C0;
constexpr uint32_t kCoproAngleValueScaled = 0x8213F3F0;
constexpr uint32_t kCoproAngleQuarterValueScaled = 0x8213F440;
constexpr uint32_t kCoproPolarToCartesian = 0x8213E008;
constexpr uint32_t kCoproPolarSum = 0x8213E098;
constexpr uint32_t kCoproPolarOffset = 0x8213E2C0;
constexpr uint32_t kCoproVectorAngle = 0x8213F490;
constexpr uint32_t kCoproPointDistance = 0x8213F5B0;
constexpr uint32_t kCoproPointAngle = 0x8213F610;
constexpr uint32_t kCoproNormalize = 0x8213F6A0;

// ---- State ----
constexpr uint32_t kCoproState = 0x82B2BE08;  // state_layout.h gives its fields

// ---- Image data ----
// The command table: 16-byte entries {handler, parameter count, -, -} indexed by command number.
// It ends where the angle routines' constants begin.
constexpr uint32_t kCommandTable = 0x82002C68;
constexpr uint32_t kCommandTableEnd = 0x820030F4;
// Single-precision constants.
constexpr uint32_t kZero = 0x820008B4;
constexpr uint32_t kOne = 0x820008B8;
constexpr uint32_t kMinusOne = 0x820009A4;
// The arc tangent's and the turn's constants, by role.
constexpr uint32_t kFullTurn = 0x820030F4;         // 2 pi
constexpr uint32_t kAtanK = 0x820030F8;            // constant term of numerator and denominator
constexpr uint32_t kAtanE = 0x820030FC;            // denominator, u
constexpr uint32_t kAtanC = 0x82003100;            // numerator, u
constexpr uint32_t kAtanD = 0x82003104;            // denominator, u^2
constexpr uint32_t kAtanB = 0x82003108;            // numerator, u^2
constexpr uint32_t kAtanA = 0x8200310C;            // numerator, u^3
constexpr uint32_t kHalfTurn = 0x82003110;         // pi
constexpr uint32_t kQuarterTurn = 0x82003114;      // pi / 2
constexpr uint32_t kMinusQuarterTurn = 0x82003118; // -pi / 2
constexpr uint32_t kUnitsPerRadian = 0x8200311C;   // 65536 / (2 pi)
// 65,536 singles, the sine of each 16-bit angle by role.
constexpr uint32_t kAngleTable = 0x82003130;

}  // namespace game::coprocessor::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace cop = coprocessor::addr;
}  // namespace game
