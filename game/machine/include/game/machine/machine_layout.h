#pragma once
// Record layouts of the emulated machine's memories and devices: sizes, field offsets and the
// emulated address ranges the handler families serve.

#include <cstdint>

namespace game::machine {

// ---- Region table ----
namespace bus {
constexpr uint32_t kRows = 64;
constexpr uint32_t kWordsPerRow = 16;
constexpr uint32_t kWidths[6] = {1, 2, 4, 8, 12, 16};
// The row an emulated address falls in: one megabyte rows below 0x3000000, 256 MB rows from there.
constexpr uint32_t RowOf(uint32_t address) { return address < 0x3000000 ? address >> 20 : (address >> 28) | 0x30; }
// Word of a row that names the handler of an access (width index 0-5, write or read).
constexpr uint32_t SlotOf(uint32_t width_index, bool write) { return 2 * width_index + (write ? 1 : 0); }
}  // namespace bus

// ---- Program memory, window, work RAM ----
constexpr uint32_t kProgramMemorySize = 0x200000;
constexpr uint32_t kProgramWindowStart = 0x200000;  // shows program-memory offsets 0x100000 on
constexpr uint32_t kProgramWindowSize = 0x100000;
constexpr uint32_t kWorkRamStart = 0x500000;
constexpr uint32_t kWorkRamSize = 0x100000;

// ---- Display device state (offsets from DisplayState) ----
namespace display {
constexpr uint32_t kStateSize = 0xB080;
constexpr uint32_t kMap0 = 0x0000;
constexpr uint32_t kMap1 = 0x4000;
constexpr uint32_t kMapSize = 0x4000;  // 128 rows of 64 halfword entries
constexpr uint32_t kMapRowBytes = 128;
constexpr uint32_t kLineTable0 = 0x8000;
constexpr uint32_t kLineTable1 = 0x8800;
constexpr uint32_t kLineTableSize = 0x800;  // 1024 halfwords
constexpr uint32_t kEnable = 0x9000;
constexpr uint32_t kRegs = 0x9002;  // eight halfword registers
constexpr uint32_t kColourTable = 0x9012;
constexpr uint32_t kColourTableSize = 0x2000;  // 4096 halfword entries
constexpr uint32_t kAuxTables = 0xB012;        // three tables of 32 bytes
constexpr uint32_t kAuxTableSize = 32;
constexpr uint32_t kGfxWritten = 0xB072;
constexpr uint32_t kGfxChanged = 0xB073;
constexpr uint32_t kColumnRotateEnable = 0xB074;
constexpr uint32_t kRowRotateEnable = 0xB075;
constexpr uint32_t kColourPending = 0xB076;
constexpr uint32_t kColourChanged = 0xB077;
constexpr uint32_t kHideFlags = 0xB078;  // four bytes
constexpr uint32_t kFlagCount = 10;      // the flag bytes from kGfxWritten on

// Emulated ranges of row 0x10 and the windows they reach.
constexpr uint32_t kMapsAndTablesStart = 0x1000000;  // DisplayState + 0, 0x9000 bytes
constexpr uint32_t kMapsAndTablesSize = 0x9000;
constexpr uint32_t kRegsStart = 0x100A000;
constexpr uint32_t kRegsSize = 0x10;
constexpr uint32_t kDirectTable0Start = 0x100C000;
constexpr uint32_t kDirectTable1Start = 0x100D000;
constexpr uint32_t kDirectTableSize = 0xC00;
constexpr uint32_t kWindowStart = 0x1010000;  // 64 KB from DisplayState on
constexpr uint32_t kWindowSize = 0x10000;
constexpr uint32_t kGraphicsStart = 0x1080000;
constexpr uint32_t kGraphicsSize = 0x80000;
// Emulated ranges of row 0x18.
constexpr uint32_t kColourTableStart = 0x1800000;
constexpr uint32_t kParamAreaStart = 0x1802000;
constexpr uint32_t kParamAreaEnd = 0x1804000;
constexpr uint32_t kAttributeStart = 0x1810000;  // three areas of 0x4000; bit 7 set: the aux tables
constexpr uint32_t kAttributeEnd = 0x181C000;
constexpr uint32_t kAttributeAreaSpan = 0x4000;
constexpr uint32_t kRenderStatusAddress = 0x181C000;
}  // namespace display

// ---- Display snapshot (offsets from DisplaySnapshot) ----
namespace snapshot {
constexpr uint32_t kSize = 0x8C8D0;
constexpr uint32_t kMap0 = 0x0000;
constexpr uint32_t kMap1 = 0x4000;
constexpr uint32_t kLineTable0 = 0x8000;
constexpr uint32_t kLineTable1 = 0x8800;
constexpr uint32_t kRecords = 0x9000;  // three display records of 32 bytes
constexpr uint32_t kRecordSize = 32;
constexpr uint32_t kRecordCount = 3;
constexpr uint32_t kRecordSelect = 0x9060;
constexpr uint32_t kReaderSelect = 0x9061;
constexpr uint32_t kFrameWord = 0x9066;
constexpr uint32_t kDirectTable0 = 0x9068;
constexpr uint32_t kDirectTable1 = 0x9C68;
constexpr uint32_t kGraphics = 0xA868;
constexpr uint32_t kColourCopy = 0x8A868;
constexpr uint32_t kAuxCopies = 0x8C868;
}  // namespace snapshot

// ---- Memory blocks and images ----
namespace blocks {
constexpr uint32_t kCount = 7;
constexpr uint32_t kSizes[kCount] = {0x100000, 0x100000, 0x900000, 0x1000000, 0x800000, 0x200000, 0x1000};
constexpr uint32_t kHeapIndex = 6;
constexpr uint32_t kResourceHandleSize = 88;
constexpr uint32_t kBlock0Window = 0x6400000;
constexpr uint32_t kBlock1Window = 0x6C00000;
constexpr uint32_t kWindowSize = 0x100000;
constexpr uint32_t kPagedStart = 0x2000000;
constexpr uint32_t kPageCount = 4096;
constexpr uint32_t kPageSize = 0x1000;
constexpr uint32_t kPagedBlockEnd = 0x2900000;  // block 2 backs the pages below, block 6 those above
constexpr uint32_t kBlock3AddressBase = 0x800000;  // the loader's addresses into block 3 start here
}  // namespace blocks

// ---- Banked RAM ----
namespace banked {
constexpr uint32_t kBankSize = 0x4000;
constexpr uint32_t kRamSize = 0x8000;
constexpr uint32_t kWindowStart = 0x1A10000;
constexpr uint32_t kRegisterAddress = 0x1A14000;
constexpr uint32_t kBankRegisterAddress = 0x1A14002;
constexpr uint32_t kMirrorBit = 0x100000;  // row 0x1B mirrors row 0x1A
constexpr uint8_t kRegisterReset = 0xFE;
constexpr uint8_t kBankRegisterReset = 0x7E;
// Rows drawn by BankedRamRowDraw: records of 448 bytes from bank offset 0x21C0.
constexpr uint32_t kRowBase = 0x21C0;
constexpr uint32_t kRowSize = 448;
// Work-RAM bytes the row draw reads.
constexpr uint32_t kLocalSlotAddress = 0x540002;
constexpr uint32_t kMachineCountAddress = 0x540001;
}  // namespace banked

// ---- Render device (offsets from RenderDeviceState) ----
namespace render {
constexpr uint32_t kListStart = 0x0;
constexpr uint32_t kListWritePointer = 0x4;
constexpr uint32_t kListEnd = 0x8;
constexpr uint32_t kTextureDirty = 0xC;
constexpr uint32_t kAttributeDirty = 0xD;
constexpr uint32_t kTableDirty = 0xE;
constexpr uint32_t kParamArea = 0x40;
constexpr uint32_t kAreasSize = 0x2000;  // the parameter area and the three attribute areas
constexpr uint32_t kAttributeArea0 = 0x840;
constexpr uint32_t kAttributeAreaSize = 0x800;
constexpr uint32_t kLookupTable = 0x2040;
constexpr uint32_t kLookupTableSize = 0x8000;
constexpr uint32_t kTextureMemory = 0xA040;
constexpr uint32_t kTextureHalfSize = 0x100000;
constexpr uint32_t kFrameRecord = 0x20A040;
constexpr uint32_t kSharedMemorySize = 0x20000;

// Emulated addresses of the command side.
constexpr uint32_t kListStartAddress = 0x801008;
constexpr uint32_t kListPointerAddress = 0x802008;
constexpr uint32_t kListEndAddress = 0x803008;
constexpr uint32_t kListDataAddress = 0x804000;
// Texture pages and the lookup table in row 0x31.
constexpr uint32_t kTexturePage0 = 0x12200000;
constexpr uint32_t kTexturePage1 = 0x12600000;
constexpr uint32_t kTexturePageSize = 0x200000;
constexpr uint32_t kLookupTableStart = 0x12800000;
constexpr uint32_t kLookupTableWindow = 0x400000;
// Register words (offsets from kRenderRegisterWords) of emulated 0x980008-0x980014.
constexpr uint32_t kRegListDisable = 0x0;
constexpr uint32_t kReg98000C = 0x4;
constexpr uint32_t kReg980010 = 0x8;
constexpr uint32_t kReg980014 = 0xC;
}  // namespace render

// ---- Coprocessor ports: emulated ranges of rows 0x08 and 0x09 ----
namespace ports {
constexpr uint32_t kRenderStart = 0x800000;            // the render device's command side
constexpr uint32_t kCommandByAddressStart = 0x880000;  // 4-byte writes: the command in address bits 4-11
constexpr uint32_t kPortStart = 0x884000;
constexpr uint32_t kPortEnd = 0x888000;
constexpr uint32_t kSharedWindowStart = 0x900000;      // the 128 KB shared memory; nothing after it
constexpr uint32_t kRegisterBlockStart = 0x980000;
constexpr uint32_t kRegisterBlockSize = 0x24;
constexpr uint32_t kControlOffset = 0x00;
constexpr uint32_t kStatusOffset = 0x04;
constexpr uint32_t kRenderRegistersOffset = 0x08;      // four registers in kRenderRegisterWords
constexpr uint32_t kRenderRegistersEnd = 0x18;
constexpr uint32_t kControlBlocked = 0x80000000u;      // control word bit: port writes are ignored
constexpr uint32_t kResultWords = 256;
}  // namespace ports

// ---- System area: emulated ranges of rows 0x0E and 0x0F ----
namespace system_area {
constexpr uint32_t kIrqStart = 0xE00000;  // up to the CPU's interrupt registers
constexpr uint32_t kIrqEnd = 0xE80008;
constexpr uint32_t kScaledStart = 0xF00000;
constexpr uint32_t kScaledEnd = 0xF00018;
constexpr uint32_t kLatchStart = 0xF80000;
constexpr uint32_t kLatchSize = 4;
}  // namespace system_area

// ---- Machine control block ----
namespace control {
constexpr uint32_t kStage = 0x00;         // u32: 0, 1 while the images load, 2 once they are in place
constexpr uint32_t kRunning = 0x08;       // u8
constexpr uint32_t kRequestLatch = 0x09;  // u8
constexpr uint32_t kProgramSignal = 0x0A; // u8
constexpr uint32_t kFrameCounter = 0x0C;  // u32
constexpr uint32_t kHaltWord = 0x14;      // u32
// Work-RAM halfwords the service routines set.
constexpr uint32_t kServiceFirstHalfword = 0x510DAC;
constexpr uint32_t kServiceSecondHalfword = 0x512DAC;
}  // namespace control

// ---- Machine settings block (offsets from the option holder) ----
namespace settings {
constexpr uint32_t kSlots = 7;
constexpr uint32_t kHeaderA = 0x20;        // 0x09091412 after initialisation
constexpr uint32_t kHeaderB = 0x24;        // 0xFFFFFFFF
constexpr uint32_t kSettingsWord = 0x28;   // the option bit fields
constexpr uint32_t kSpareWord = 0x2C;
constexpr uint32_t kHeaderC = 0x30;        // 0x09081717
constexpr uint32_t kHeaderD = 0x34;        // 0x00004134
constexpr uint32_t kClearedArea = 0x38;
constexpr uint32_t kClearedAreaSize = 64;
constexpr uint32_t kBackupArea = 0x78;
constexpr uint32_t kBackupAreaSize = 0x4080;  // a 128-byte header and 16 KB
constexpr uint32_t kBackupHeaderSize = 0x80;
constexpr uint32_t kStatsRecord = 0x40F8;
constexpr uint32_t kHeaderAValue = 0x09091412;
constexpr uint32_t kHeaderBValue = 0xFFFFFFFF;
constexpr uint32_t kHeaderCValue = 0x09081717;
constexpr uint32_t kHeaderDValue = 0x00004134;
}  // namespace settings

// An option object (20 bytes).
namespace option {
constexpr uint32_t kSize = 20;
constexpr uint32_t kOperations = 0;
constexpr uint32_t kDefaultIndex = 4;
constexpr uint32_t kMinimum = 8;
constexpr uint32_t kLimit = 12;
constexpr uint32_t kMapTable = 16;  // 8-byte entries; the first word is the value
// Slots of its operation table.
constexpr uint32_t kOpDestructor = 0, kOpRead = 1, kOpWrite = 2;
}  // namespace option

// The statistics record (108 bytes): count, seconds total, a word, then three blocks of 32 bytes.
namespace stats {
constexpr uint32_t kSize = 108;
constexpr uint32_t kBlocks = 12;
constexpr uint32_t kBlockSize = 32;
constexpr uint32_t kBlockCount = 3;
// Words of a block: number, count, sum, largest, smallest, a second pair.
constexpr uint32_t kSmallestReset = 5999;
constexpr uint32_t kSecondSmallestReset = 5998;
}  // namespace stats

// ---- I/O registers (offsets from IoRegisterFile) and their emulated ranges ----
namespace io {
constexpr uint32_t kRegisterCount = 16;
constexpr uint32_t kAnalog0 = 0, kAnalog1 = 1, kAnalog2 = 2;
constexpr uint32_t kPort0 = 8, kPort1 = 9;
constexpr uint32_t kOutputAReadBack = 11, kOutputBReadBack = 12;
constexpr uint32_t kOutputControl = 13, kOutputA = 14, kOutputB = 15;
constexpr uint32_t kCentreWord = 16;
constexpr uint32_t kCentreReset = 0x7F;

constexpr uint32_t kRegistersStart = 0x1C00000;
constexpr uint32_t kRegistersEnd = 0x1C00040;
constexpr uint32_t kIdStart = 0x1C00040;
constexpr uint32_t kIdEnd = 0x1C00048;
constexpr uint32_t kBackupHalfStart = 0x1C00200;  // two addresses per backup byte
constexpr uint32_t kBackupHalfEnd = 0x1C00300;
constexpr uint32_t kBackupWindowStart = 0x1D00000;  // the backup area from its header's end on
constexpr uint32_t kBackupWindowEnd = 0x1D04000;
}  // namespace io

}  // namespace game::machine
