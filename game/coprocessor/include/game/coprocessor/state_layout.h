#pragma once
// The coprocessor's state block (offsets from addr::kCoproState), its command table entries, the
// data RAM's words by role and the angle unit.

#include <cstdint>

namespace game::coprocessor {

namespace state {
constexpr uint32_t kCommand = 0x000;         // s32, -1 when idle
constexpr uint32_t kDataRamUpper = 0x008;    // guest address of data word 512
constexpr uint32_t kRamWriteIndex = 0x00C;   // u16
constexpr uint32_t kParamFifo = 0x010;       // 256 words
constexpr uint32_t kFifoStart = 0x410;       // s32
constexpr uint32_t kFifoCount = 0x414;       // s32
constexpr uint32_t kParamsDue = 0x418;       // s32
constexpr uint32_t kSharedMemBase = 0x41C;   // guest address of the machine's shared memory
constexpr uint32_t kRamReadIndex = 0x420;    // u16
constexpr uint32_t kOutRing = 0x428;         // 256 words
constexpr uint32_t kOutStart = 0x828;        // s32
constexpr uint32_t kOutCount = 0x82C;        // s32
constexpr uint32_t kRamWriteOffset = 0x834;  // u16
constexpr uint32_t kScratch0 = 0x838;
constexpr uint32_t kScratch1 = 0x83C;
constexpr uint32_t kScratch2 = 0x840;
constexpr uint32_t kScratch3 = 0x844;
constexpr uint32_t kOutDest = 0x848;         // guest address of the result buffer
constexpr uint32_t kDataRam = 0x850;         // 1024 words
constexpr uint32_t kDataRamPtr = 0x1850;     // guest address of data word 0
constexpr uint32_t kCurrentEntry = 0x1854;   // guest address of the current command's entry
constexpr uint32_t kSize = 0x1858;

constexpr uint32_t kRingWords = 256;  // the parameter FIFO and the output ring
constexpr int32_t kIdle = -1;
}  // namespace state

// A command table entry: the handler's guest address and the number of parameter words.
namespace command_entry {
constexpr uint32_t kHandler = 0x0;
constexpr uint32_t kParamCount = 0x4;
constexpr uint32_t kSize = 16;
}  // namespace command_entry

namespace data {
constexpr uint32_t kWords = 1024;
constexpr uint32_t kMatrixWord0 = 512;  // matrix word m is data word 512 + m
// Start-up words 0-13 and the roles of those the commands read.
constexpr uint32_t kStartupWords = 14;
constexpr uint32_t kIntZero = 0;
constexpr uint32_t kIntOne = 1;
constexpr uint32_t kIntMinusOne = 2;
constexpr uint32_t kFloatZero = 3;
constexpr uint32_t kFloatOne = 4;
constexpr uint32_t kFloatMinusOne = 5;
constexpr uint32_t kWriteIndexStart = 13;  // low 16 bits: a cursor start some commands read
constexpr uint32_t kCurrentMatrix = 7;     // low 16 bits: the current matrix's matrix word
constexpr uint32_t kMatrixStackBase = 8;
constexpr uint32_t kMatrixDepth = 9;
constexpr uint32_t kPushCopy = 16;         // twelve words: the matrix a push copies
constexpr uint32_t kQuery = 55;            // the reference value of the nearest-entry search
constexpr uint32_t kMailboxAddress = 58;   // a shared-memory word address, advanced by its step
constexpr uint32_t kMailboxStep = 59;
constexpr uint32_t kPoint = 83;            // P (x, y, z); a quad's height lands in y
constexpr uint32_t kRecord = 86;           // sixteen words: the record CoproLoadRecord loads
constexpr uint32_t kAccumulator = 104;
// The divide step's numerator, divisor and quotient; the search's pair count, best key and value.
constexpr uint32_t kOperandA = 112;
constexpr uint32_t kOperandB = 113;
constexpr uint32_t kQuotient = 115;
constexpr uint32_t kListBase = 105;
constexpr uint32_t kRecordTableBase = 106;
constexpr uint32_t kMatrixWord1Copy = 126;
constexpr uint32_t kVerticalPlaneHeight = kMatrixWord0 + 6;
constexpr uint32_t kMatrixWords = 12;
constexpr uint32_t kStackSlots = 8;        // pushes past depth 7 are only counted
constexpr uint32_t kTableBaseTag = 0x800000;  // added to the directory's bases
constexpr uint32_t kListDirectory = 16;       // block word 16 + set: a set's list base
constexpr uint32_t kRecordDirectory = 32;     // block word 32 + set: its record table base
constexpr uint32_t kStartupWriteOffset = 0x200;
}  // namespace data

// Words of the machine's shared memory that the quad list query and the search post to.
namespace shared {
constexpr uint32_t kStatus = 0x7FFC;  // -1 while a query runs, then 0
constexpr uint32_t kKey = 0x7FFD;     // the number of quads accepted, or the chosen key
constexpr uint32_t kValue = 0x7FFE;   // the chosen value
}  // namespace shared

namespace angle {
constexpr uint32_t kUnits = 0x10000;  // one turn
constexpr uint32_t kQuarter = 0x4000;
}  // namespace angle

// The 2 MB data block the record tables live in, in words.
constexpr uint32_t kBlockWords = 0x80000;

}  // namespace game::coprocessor
