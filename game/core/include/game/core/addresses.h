/*
 * Gives compile-time names to fixed 32-bit guest addresses and holds no code of its own. A caller
 * hands a routine's constant to rex::CallGuest, which finds the body by address, with integer and
 * pointer arguments placed from r3 upward. Tables such as kPlacementRoutines pair the same
 * constants with host bodies, so that a caller can test whether a routine still stands there
 * before it takes a host shortcut. The last group names data instead: those addresses are read
 * through guest memory and must not be called.
 */
#pragma once
// Guest addresses of the clocks, text, number and matrix routines (subsystem 6) and of the static
// data they keep. Callers elsewhere in the game reach these routines only by address.

#include <cstdint>

namespace game::core::addr {

// --- Clocks --------------------------------------------------------------------------------------
constexpr uint32_t kSecondsClockStart = 0x821CF480;
constexpr uint32_t kSecondsClockElapsed = 0x821CF4C0;
constexpr uint32_t kSecondsClockUpdate = 0x821CF540;
constexpr uint32_t kSecondsClockMark = 0x821CF560;
constexpr uint32_t kPlayTimerSetCategory = 0x821CF5E0;
constexpr uint32_t kPlayTimerSetFlag = 0x821CF600;
constexpr uint32_t kStatsCategoryAddResult = 0x821CF620;
constexpr uint32_t kPlayTimerFinish = 0x821CF680;
constexpr uint32_t kPlayTimerEnd = 0x821CF748;

constexpr uint32_t kPerfTimerMicrosPerTick = 0x821CF1A0;
constexpr uint32_t kPerfTimerStart = 0x821CF1C8;
constexpr uint32_t kPerfTimerReset = 0x821CF218;
constexpr uint32_t kPerfTimerElapsedUs = 0x821CF248;

constexpr uint32_t kCalendarFromTime = 0x821CF290;
constexpr uint32_t kCalendarToSeconds = 0x821CF360;
constexpr uint32_t kCalendarSelfCheck = 0x821CF3C8;

// --- Strings -------------------------------------------------------------------------------------
constexpr uint32_t kStrCopyBounded = 0x821D0E00;
constexpr uint32_t kStrAppendBounded = 0x821D0E60;
// Takes the output string, the format and the argument list in r3 to r5. It makes two passes over
// the arguments, so a count stored through %n can change a text between them, and the string then
// stays empty. A text too long for a guest block ends in the guest's allocation failure, thrown
// through the caller.
constexpr uint32_t kStringFormatV = 0x821D0EC0;
constexpr uint32_t kStringFormat = 0x821D0FE0;
constexpr uint32_t kStringReplaceChar = 0x821D1040;
constexpr uint32_t kStringCompareRangesMapped = 0x821CB780;
constexpr uint32_t kWideCompareRangesMapped = 0x821CB810;
constexpr uint32_t kCStrToUInt32 = 0x821CDD00;
constexpr uint32_t kStringToInt32 = 0x821CDD50;

// --- UTF-8 / UTF-16 ------------------------------------------------------------------------------
constexpr uint32_t kUtf8EncodeUnit = 0x821D3D00;
constexpr uint32_t kUtf8LengthWithin = 0x821D3D70;
constexpr uint32_t kWideToUtf8Cursor = 0x821D3DF0;
constexpr uint32_t kWideToUtf8 = 0x821D3F20;
constexpr uint32_t kUtf8DecodeChar = 0x821D3F68;
constexpr uint32_t kUtf8ToWide = 0x821D4300;
constexpr uint32_t kUtf8ToWideN = 0x821D4500;
constexpr uint32_t kUtf8WholeCharPrefix = 0x821D4800;
constexpr uint32_t kUtf8ToWideString = 0x821D49C8;

// --- Formatted scanning --------------------------------------------------------------------------
constexpr uint32_t kScanStringV = 0x821D3400;
constexpr uint32_t kScanStringN = 0x821D3B68;
constexpr uint32_t kScanString = 0x821D3BB0;

// --- Codings and fixed-capacity strings ----------------------------------------------------------
constexpr uint32_t kUrlDecodeToBuffer = 0x821D4A00;
constexpr uint32_t kUrlEncodeToBuffer = 0x821D4AC0;
constexpr uint32_t kUrlDecodeString = 0x821D4B80;
constexpr uint32_t kUrlEncodeString = 0x821D4C60;
constexpr uint32_t kHexEncodeString = 0x821D4D40;
constexpr uint32_t kHexDecodeString = 0x821D4DC0;
constexpr uint32_t kStreamWriteVarUInt = 0x821D4EA0;
constexpr uint32_t kFixedStringAssign = 0x821D4F00;           // run-time capacity
constexpr uint32_t kFixedString8AssignText = 0x821D4F60;
// Calls to one instance do not pass through the other's address, so a hook meant to see both must
// be installed at both.
constexpr uint32_t kFixedString8AssignTextB = 0x821D4FA0;     // second compiled instance
constexpr uint32_t kFixedString10AssignText = 0x821D4FE0;
constexpr uint32_t kFixedString7AssignFixed8 = 0x821D5020;
constexpr uint32_t kFixedString16AssignFixed8 = 0x821D5060;
constexpr uint32_t kFixedChars8Assign = 0x821D50A0;
constexpr uint32_t kFixedChars10Assign = 0x821D50E0;
constexpr uint32_t kFixedString10AssignSub = 0x821D5110;
constexpr uint32_t kFixedString8Equals = 0x821D5130;
constexpr uint32_t kFixedString10Equals = 0x821D5148;
constexpr uint32_t kFixedString10Write = 0x821D5160;

// --- Number parsing ------------------------------------------------------------------------------
constexpr uint32_t kStrToInt32 = 0x821CB8B0;
// r4 points to a 32-bit word that is both input and output: the end of the range on entry, the
// stop position on return. It must be stored again before each call. An end of text - 1 means the
// text's own terminator, so a text at 0x40100000 takes 0x400FFFFF. r5 is the radix.
constexpr uint32_t kStrToUInt32 = 0x821CBAE8;
// StrToInt32 gives this result clamped to 32 bits: in radix 10, "3000000000" reads in full here
// but as 2147483647 there, with the guest's errno set to 34.
constexpr uint32_t kStrToInt64 = 0x821CBD10;
// A minus sign with a value that overflows gives 0, where strtoull gives the largest value.
constexpr uint32_t kStrToUInt64 = 0x821CBF20;
constexpr uint32_t kStrToIntMax = 0x821CC100;
constexpr uint32_t kStrToUIntMax = 0x821CC130;
// The text is big-endian 16-bit units, while the end and stop positions are byte addresses: three
// characters end at first + 6.
constexpr uint32_t kWStrToInt32 = 0x821CC160;
constexpr uint32_t kWStrToUInt32 = 0x821CC3A0;
constexpr uint32_t kWStrToInt64 = 0x821CC5E0;
constexpr uint32_t kWStrToUInt64 = 0x821CC820;
// The result comes back in f1. Up to 15 digits scaled by at most 10^22 match strtod bit for bit:
// "1234.5678" is 12345678 over 10^4. Longer texts may differ in the last bits, and a subnormal
// such as "5e-310" reads as 0.
constexpr uint32_t kStrToDouble = 0x821CCAA0;
// The result is also in f1, to be narrowed to float. Bit-for-bit agreement with strtof holds to 7
// digits and 10^10.
constexpr uint32_t kStrToFloat = 0x821CCF40;
constexpr uint32_t kWStrToDouble = 0x821CD3F0;
constexpr uint32_t kWStrToFloat = 0x821CD8A0;

// --- Floating-point utilities --------------------------------------------------------------------
constexpr uint32_t kIsInfinite = 0x821CF100;
constexpr uint32_t kPowInt = 0x821CF130;
constexpr uint32_t kNextAfterFloat = 0x821CF170;

// --- Matrices, sine and cosine -------------------------------------------------------------------
constexpr uint32_t kMat4Zero = 0x821CF800;
constexpr uint32_t kMat4Identity = 0x821CF840;
constexpr uint32_t kMat4Copy = 0x821CF890;
constexpr uint32_t kMat4Set = 0x821CF8D0;
// Builds a new matrix from a vector in memory, unlike Mat4Translate, which changes an existing
// matrix by f1 to f3.
constexpr uint32_t kMat4Translation = 0x821CF990;
constexpr uint32_t kMat4Transpose = 0x821CF9F0;
constexpr uint32_t kMat4Scale = 0x821CFAB0;
// The three rotations call whatever stands at this address, so a hook here changes them too.
// RotateBy therefore needs this routine in place as well as the rotation's own.
constexpr uint32_t kSinCos = 0x821CFB40;
constexpr uint32_t kVec3NearlyEqual = 0x821CFD00;
constexpr uint32_t kMat4ScaleAxes = 0x821D0018;
constexpr uint32_t kMat4RotateX = 0x821D0088;
constexpr uint32_t kMat4RotateY = 0x821D0160;
constexpr uint32_t kMat4RotateZ = 0x821D0238;
constexpr uint32_t kMat4Translate = 0x821D0310;
// r3 is the destination, r4 and r5 the factors a and b of a·b. Order matters: with column vectors,
// b acts on a point first.
constexpr uint32_t kMat4Multiply = 0x821D03C0;
constexpr uint32_t kMat4Determinant = 0x821D04D0;
constexpr uint32_t kMat4Inverse = 0x821D0610;
constexpr uint32_t kMat4TransformPoint = 0x821D0A00;
constexpr uint32_t kMat4TransformVector = 0x821D0A80;
// Takes matrix, source, destination and count in r3 to r6, with points packed 12 bytes apart.
// Source and destination may be the same array.
constexpr uint32_t kMat4TransformPoints = 0x821D0AF0;
constexpr uint32_t kMat4TransformVectors = 0x821D0C80;

// --- Formatted output ----------------------------------------------------------------------------
constexpr uint32_t kFloatDigitsFixed = 0x821D1100;
constexpr uint32_t kFloatDigitsExponent = 0x821D1300;
constexpr uint32_t kIsFinite = 0x821D1560;
constexpr uint32_t kFormatStringCore = 0x821D1590;
// Returns the length of the whole text, not of the part kept, or -1. "Score %d" with 123456
// returns 12 even if a capacity of 8 keeps only "Score 1" and the terminator. A buffer for the
// full text needs the result plus 1, so test for -1 first.
constexpr uint32_t kFormatStringV = 0x821D2100;
constexpr uint32_t kFormatString = 0x821D2150;
constexpr uint32_t kStringFormatShort = 0x821D21A8;

// --- Start-up self-checks (constructors of one-byte static objects) ------------------------------
constexpr uint32_t kStrToIntSelfCheck = 0x821CDDA8;
// The start-up routine of the one-byte object 0x82E1C131 (the subsystem's global tables).
constexpr uint32_t kStaticSetupC131 = 0x821CA6C8;
constexpr uint32_t kWStrToIntSelfCheck = 0x821CE0A8;
constexpr uint32_t kStrToRealSelfCheck = 0x821CE3A8;
constexpr uint32_t kWStrToRealSelfCheck = 0x821CE9A8;
constexpr uint32_t kStringStreamSelfCheck = 0x821CEFA8;
constexpr uint32_t kFormatSelfCheck = 0x821D2278;
constexpr uint32_t kSelfCheckScanTiming = 0x821D3C28;
constexpr uint32_t kSelfCheckStrings = 0x821D5100;
constexpr uint32_t kSelfCheckTextConversion = 0x821D5170;

// --- Static data of the image --------------------------------------------------------------------
constexpr uint32_t kSecondsClock = 0x82E1C080;  // i64 base, i64 mark, u8 started
constexpr uint32_t kPlayTimer = 0x82E1C0A0;     // the one play timer (slot 0), 40 bytes
// Read-only texts that the routines hand to other guest routines.
constexpr uint32_t kTextInfWord = 0x8207A000;       // "inf"
// Follows "inf" to spell "infinity". It starts 4 bytes after that word, just past its terminator.
constexpr uint32_t kTextInfContinuation = 0x8207A004;  // "inity"
constexpr uint32_t kTextNanWord = 0x8207A00C;       // "nan"
constexpr uint32_t kWTextInfWord = 0x8207A010;      // u"inf"
constexpr uint32_t kWTextInfContinuation = 0x8207A018;  // u"inity"
constexpr uint32_t kWTextNanWord = 0x8207A024;      // u"nan"
constexpr uint32_t kTextNull = 0x8207A030;          // "(null)", printed for a null %s
constexpr uint32_t kWTextNull = 0x8207A038;         // u"(null)", printed for a null %ls
constexpr uint32_t kTextFixedStringPosition = 0x8207A048;  // "invalid string position"

}  // namespace game::core::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace cr = core::addr;
}  // namespace game
