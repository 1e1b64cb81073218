#pragma once
// Guest addresses of the emulated machine's bus, memory and settings (subsystem 9): its routines, its
// state blocks and the image data it reads.

#include <cstdint>

namespace game::machine::addr {

// No image address fixes these functions; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F090000;
constexpr uint32_t kStatsRecordGet = kWindow + 0x0;  // () -> the statistics record
constexpr uint32_t kStatsBlockAdd = kWindow + 0x4;   // (a block's accumulator = block + 4, value)

// The game's statistics record.
constexpr uint32_t kStatsRecord = 0x82B2BD38;

// ---- Bus dispatchers: reads (destination, emulated address), writes (emulated address, source) ----
constexpr uint32_t kBusRead8 = 0x821ED450;
constexpr uint32_t kBusRead16 = 0x821ED488;
constexpr uint32_t kBusRead32 = 0x821ED4C0;
constexpr uint32_t kBusRead64 = 0x821ED4F8;
constexpr uint32_t kBusRead96 = 0x821ED530;
constexpr uint32_t kBusRead128 = 0x821ED568;
constexpr uint32_t kBusWrite8 = 0x821ED5A0;
constexpr uint32_t kBusWrite16 = 0x821ED5D8;
constexpr uint32_t kBusWrite32 = 0x821ED610;
constexpr uint32_t kBusWrite64 = 0x821ED648;
constexpr uint32_t kBusWrite96 = 0x821ED680;
constexpr uint32_t kBusWrite128 = 0x821ED6B8;

// The image's region table: 64 rows of 16 handler words; word 2k reads, word 2k + 1 writes, of
// 1, 2, 4, 8, 12 and 16 bytes for k = 0..5.
constexpr uint32_t kBusRegionTable = 0x82076FE8;

// ---- Program memory, its window and work RAM: bus handlers (in width order 1, 2, 4, 8, 12, 16) ----
constexpr uint32_t kProgramMemoryRead[6] = {0x821ED6F0, 0x821ED708, 0x821ED720, 0x821ED738, 0x821ED760, 0x821ED790};
constexpr uint32_t kProgramWindowRead[6] = {0x821ED7D0, 0x821ED7E8, 0x821ED800, 0x821ED818, 0x821ED840, 0x821ED870};
constexpr uint32_t kProgramWindowWrite[6] = {0x821ED8B0, 0x821ED8C8, 0x821ED8E0, 0x821ED8F8, 0x821ED920, 0x821ED950};
constexpr uint32_t kWorkRamRead[6] = {0x821ED990, 0x821ED9A8, 0x821EE3F8, 0x821ED9C0, 0x821ED9E8, 0x821EDA18};
constexpr uint32_t kWorkRamWrite[6] = {0x821EDA58, 0x821EE410, 0x821EDA70, 0x821EDA88, 0x821EDAB0, 0x821EDAE0};
// The 1, 2 and 4-byte work-RAM handlers double as the direct accessors native code calls.
constexpr uint32_t kWorkRamRead8 = kWorkRamRead[0];    // (destination, address)
constexpr uint32_t kWorkRamRead16 = kWorkRamRead[1];   // (destination, address)
constexpr uint32_t kWorkRamRead32 = kWorkRamRead[2];   // (destination, address)
constexpr uint32_t kWorkRamWrite8 = kWorkRamWrite[0];  // (address, source)
constexpr uint32_t kWorkRamWrite16 = kWorkRamWrite[1];
constexpr uint32_t kWorkRamWrite32 = kWorkRamWrite[2];

// Direct accessors without an image address.
constexpr uint32_t kWorkRamPeek8 = kWindow + 0x100;   // (address) -> byte
constexpr uint32_t kWorkRamPeek16 = kWindow + 0x104;  // (address) -> little-endian halfword
constexpr uint32_t kWorkRamPeek32 = kWindow + 0x108;  // (address) -> little-endian word
constexpr uint32_t kWorkRamPoke8 = kWindow + 0x10C;   // (address, value)
constexpr uint32_t kWorkRamPoke16 = kWindow + 0x110;
constexpr uint32_t kWorkRamPoke32 = kWindow + 0x114;
constexpr uint32_t kProgramMemoryBase = kWindow + 0x118;       // () -> program memory
constexpr uint32_t kProgramMemoryUpperHalf = kWindow + 0x11C;  // () -> program memory + 1 MB
constexpr uint32_t kWorkRamPointer = kWindow + 0x120;          // () -> the work-RAM pointer word's value

// Memories and their pointer words.
constexpr uint32_t kProgramMemory = 0x83052EE8;  // 2 MB, emulated 0x000000-0x1FFFFF
constexpr uint32_t kSystemLatch = 0x83252EE8;
constexpr uint32_t kWorkRamPointerWord = 0x83252EEC;
constexpr uint32_t kWorkRam = 0x83252EF0;              // 1 MB, emulated 0x500000-0x5FFFFF
constexpr uint32_t kWorkRamAccessorBaseWord = 0x83352EF0;
constexpr uint32_t kProgramWindowBaseWord = 0x83352EF4;

// ---- Display device ----
constexpr uint32_t kDisplayRead[6] = {0x821EEFE8, 0x821EF198, 0x821EF348, 0x821EF4F8, 0x821EF6A8, 0x821EF858};
constexpr uint32_t kDisplayWrite[6] = {0x821EF9F0, 0x821EFBD8, 0x821EFDE0, 0x821F0000, 0x821F0260, 0x821F0550};
constexpr uint32_t kDisplayTableRead[6] = {0x821F0790, 0x821F0810, 0x821F0928, 0x821F0A80, 0x821F0BD8, 0x821F0D30};
constexpr uint32_t kDisplayTableWrite[6] = {0x821F0E88, 0x821F0FA8, 0x821F10C0, 0x821F1238, 0x821F13B0, 0x821F1528};
constexpr uint32_t kDisplayGraphicsWrite16 = 0x821EE5D8;  // (emulated address, source)

constexpr uint32_t kDisplayDeviceReset = 0x821EE428;
constexpr uint32_t kDisplayDeviceUpdate = 0x821EE528;
constexpr uint32_t kDisplaySetRotateEnables = 0x821EE5B0;  // (column enable, row enable)
constexpr uint32_t kDisplayRecordFinish = 0x821EE6F8;
constexpr uint32_t kLayerRotateColumnsPerRow = 0x821EE870;  // (map, line table, captured map, captured table)
constexpr uint32_t kLayerRotateColumns = 0x821EE988;        // (map, captured map, offset)
constexpr uint32_t kLayerRotateRows = 0x821EEA20;           // (layer)
constexpr uint32_t kDisplayLayer0Capture = 0x821EEB58;
constexpr uint32_t kDisplayLayer1Capture = 0x821EED30;
constexpr uint32_t kDisplaySetFrameWord = 0x821EEF20;  // (value)
constexpr uint32_t kMachineSnapshotFrame = 0x821EEF38;

constexpr uint32_t kDisplayState = 0x83352F00;     // 0xB080 bytes
constexpr uint32_t kDisplaySnapshot = 0x8335DF80;  // 0x8C8D0 bytes

// ---- Memory blocks, image files and the page table ----
constexpr uint32_t kEmuBlocksAllocate = kWindow + 0x200;
constexpr uint32_t kEmuImagesLoadStart = kWindow + 0x204;
constexpr uint32_t kEmuImagesLoadFinish = kWindow + 0x208;  // () -> 1 when the images are in place
constexpr uint32_t kEmuImagesBegin = kWindow + 0x20C;
constexpr uint32_t kEmuImagesPoll = kWindow + 0x210;         // () -> as kEmuImagesLoadFinish
constexpr uint32_t kEmuBlockMapAddress = kWindow + 0x214;    // (emulated address) -> guest address or 0
constexpr uint32_t kEmuMapAddress = kWindow + 0x218;         // (emulated address) -> guest address or 0
constexpr uint32_t kEmuPageTableClear = kWindow + 0x21C;
constexpr uint32_t kEmuPageTableSet = kWindow + 0x220;       // (emulated address, guest address)
constexpr uint32_t kEmuBlock2MB = kWindow + 0x224;           // () -> block 5
constexpr uint32_t kEmuBlock16MB = kWindow + 0x228;          // (offset) -> block 3 + offset
constexpr uint32_t kEmuBlock16MBAt = kWindow + 0x22C;        // (address from 0x800000) -> block 3 + address - 0x800000

constexpr uint32_t kEmuBlockTable = 0x82B35BA0;   // 7 block pointers
constexpr uint32_t kImageHandles = 0x82B35BC0;    // 7 resource handles of 88 bytes
constexpr uint32_t kImageFileNames = 0x8205A954;  // 7 name pointers (image data)
constexpr uint32_t kImageSizeLimits = 0x8205A970; // 7 size limits (image data)
// Heap tag strings of the seven blocks (image data), in block order.
constexpr uint32_t kBlockTags[7] = {0x8205A9C8, 0x8205A9C0, 0x8205A9B4, 0x8205A9AC, 0x8205A9A4, 0x8205A998, 0x8205A98C};
constexpr uint32_t kPageTable = 0x833EEE20;       // 4096 page pointers

// ---- Banked RAM ----
constexpr uint32_t kBankedRamRead[6] = {0x821E9590, 0x821E9638, 0x821E96E0, 0x821E9738, 0x821E97A0, 0x821E9810};
constexpr uint32_t kBankedRamWrite[6] = {0x821E9890, 0x821E9938, 0x821E99E0, 0x821E9A38, 0x821E9AA0, 0x821E9B10};
constexpr uint32_t kBankedRamClear = kWindow + 0x300;
constexpr uint32_t kBankedRamVisitBank = kWindow + 0x304;  // (routine) -> routine(bank, 0x4000)
// (user word, draw record) as the broadcast registry calls its listeners.
constexpr uint32_t kBankedRamRowDraw = 0x821E9C00;

constexpr uint32_t kBankedRam = 0x82E20890;             // bank 0, then bank 1
constexpr uint32_t kBankedRamRegister = 0x82E28890;     // emulated 0x1A14000
constexpr uint32_t kBankedRamBankRegister = 0x82E28891; // emulated 0x1A14002
constexpr uint32_t kBankedRamWord = 0x82E28894;         // a word beside the registers; the clear zeroes it

// ---- Render device ----
constexpr uint32_t kRenderTextureWrite16 = 0x821EB670;
constexpr uint32_t kRenderTextureWrite32 = 0x821EB7F8;
constexpr uint32_t kRenderTextureWrite128 = 0x821EB968;
constexpr uint32_t kRenderListWrite = kWindow + 0x400;        // (emulated address, source)
constexpr uint32_t kRenderListRead = kWindow + 0x404;         // (destination, emulated address)
constexpr uint32_t kParamAreaRead = kWindow + 0x408;          // (emulated address, destination, width)
constexpr uint32_t kParamAreaWrite = kWindow + 0x40C;         // (emulated address, source, width)
constexpr uint32_t kAttributeAreaRead = kWindow + 0x410;      // (emulated address, destination, width)
constexpr uint32_t kAttributeAreaWrite = kWindow + 0x414;     // (emulated address, source, width)
constexpr uint32_t kTextureMemoryWrite = kWindow + 0x418;     // (texture memory, page, halfword index, value)
constexpr uint32_t kRenderDeviceReset = kWindow + 0x41C;
constexpr uint32_t kRenderDeviceSetup = kWindow + 0x420;
constexpr uint32_t kDeviceMemoryPublishIfDirty = kWindow + 0x424;
constexpr uint32_t kRenderFramePublish = kWindow + 0x428;
constexpr uint32_t kMachineDrawFrame = kWindow + 0x42C;
constexpr uint32_t kMachineSharedMemoryAddress = kWindow + 0x430;
constexpr uint32_t kRenderStatusByteAddress = kWindow + 0x434;
constexpr uint32_t kRenderRegisterWordsAddress = kWindow + 0x438;

constexpr uint32_t kRenderDeviceState = 0x82E48E40;
constexpr uint32_t kRenderFrameRecord = 0x83052E80;   // 5 words and the status byte
constexpr uint32_t kRenderStatusByte = 0x83052E94;
constexpr uint32_t kRenderRegisterWords = 0x83052EC0;  // emulated registers 0x980008-0x980014
constexpr uint32_t kMachineSharedMemory = 0x82E28E40;  // 128 KB
// The two floats the draw step hands to the model set's scene object (image data).
constexpr uint32_t kModelSetFloatA = 0x82076F14;
constexpr uint32_t kModelSetFloatB = 0x82076F18;

// ---- Coprocessor ports, rows 0x08 and 0x09 ----
constexpr uint32_t kCoproPortRead[6] = {0x821E9E50, 0x821E9ED0, 0x821E9FC8, 0x821EA428, 0x821EA560, 0x821EA6C0};
constexpr uint32_t kCoproPortWrite[6] = {0x821EA0E8, 0x821EA160, 0x821EA250, 0x821EA828, 0x821EA948, 0x821EAA78};
// Direct entries of native code and the instruction handlers, and the ports' reset.
constexpr uint32_t kCoproBusCommand = kWindow + 0x500;     // (value with the command number in bits 4-11)
constexpr uint32_t kCoproBusParameter = kWindow + 0x504;   // (word)
constexpr uint32_t kCoproBusReadResult = kWindow + 0x508;  // () -> the next result word
constexpr uint32_t kCoproDeviceReset = kWindow + 0x50C;

// The port block.
constexpr uint32_t kCoproRegisterPointer = 0x82E28898;        // holds kCoproControlWord
constexpr uint32_t kCoproControlWord = 0x82E2889C;            // emulated 0x980000
constexpr uint32_t kCoproStatusWord = 0x82E288A0;             // emulated 0x980004
constexpr uint32_t kCoproSharedMemoryPointer = 0x82E288A4;    // holds kMachineSharedMemory
constexpr uint32_t kCoproOutputBuffer = 0x82E288A8;           // 256 result words
constexpr uint32_t kCoproResultCount = 0x82E28CA8;
constexpr uint32_t kCoproReadIndex = 0x82E28CAC;
constexpr uint32_t kCoproSecondRegisterPointer = 0x82E28CB0;  // holds kRenderRegisterWords
constexpr uint32_t kCoproSpareWord = 0x82E28CB4;              // every unmapped register offset
constexpr uint32_t kCoproHalfwordTemporary = 0x82E28CC4;

// ---- Machine control block ----
constexpr uint32_t kMachineControlBlock = 0x82E20860;
// While it holds 1 the machine runs no instructions; the emulated CPU sets it when its program
// leaves program memory, and the machine's reset clears it.
constexpr uint32_t kMachineHaltWord = 0x82E20874;

constexpr uint32_t kMachineControlClear = kWindow + 0x800;
constexpr uint32_t kMachineSetupMemory = kWindow + 0x804;
constexpr uint32_t kMachineStartup = kWindow + 0x808;       // () -> 1 once set up, hooked and reset
constexpr uint32_t kMachineStartupStage = kWindow + 0x80C;  // () -> 1 once the images are in place
constexpr uint32_t kMachineReset = kWindow + 0x810;
constexpr uint32_t kMachineRestart = kWindow + 0x814;
constexpr uint32_t kMachineSetRunning = kWindow + 0x818;
constexpr uint32_t kDeviceRunFrame = kWindow + 0x81C;
constexpr uint32_t kMachineSetRequestLatch = kWindow + 0x820;  // (byte)
constexpr uint32_t kMachineRequestLatch = kWindow + 0x824;     // () -> the latch byte
constexpr uint32_t kMachineSetProgramSignal = kWindow + 0x828;
constexpr uint32_t kMachineProgramSignal = kWindow + 0x82C;    // () -> the signal byte
constexpr uint32_t kMachineHalted = kWindow + 0x830;           // () -> 1 while the halt word is 1
constexpr uint32_t kMemoryMapInit = kWindow + 0x834;
constexpr uint32_t kWorkRamClear = kWindow + 0x838;
constexpr uint32_t kServiceBlockInit = kWindow + 0x83C;
constexpr uint32_t kMachineEmptyRoutine = 0x821E9478;

// ---- Machine service routines, called only by address ----
constexpr uint32_t kServiceNoEffectA = 0x821EABA8;    // -> 0
constexpr uint32_t kServiceZeroA = 0x821EAC18;        // -> 0
constexpr uint32_t kServiceToggle = 0x821EAC40;       // -> 0, flips the toggle byte
constexpr uint32_t kServiceFirstSetOne = 0x821EAC58;  // -> 0, work-RAM halfword 0x510DAC = 1
constexpr uint32_t kServiceFirstSet150 = 0x821EAC88;  // -> 0, 0x510DAC = 150
constexpr uint32_t kServiceSecondSetOne = 0x821EACB8; // -> 0, 0x512DAC = 1
constexpr uint32_t kServiceSecondSet150 = 0x821EACE8; // -> 0, 0x512DAC = 150
constexpr uint32_t kServiceOne = 0x821EAD18;          // -> 1
constexpr uint32_t kServiceTwoA = 0x821EAD30;         // -> 2
constexpr uint32_t kServiceRestart = 0x821EAD70;      // -> 0 after the machine restarted
constexpr uint32_t kServiceNoEffectB = 0x821EADA0;    // -> 0
constexpr uint32_t kServiceZeroB = 0x821EADD0;        // -> 0
constexpr uint32_t kServiceTwoB = 0x821EAE18;         // -> 2
constexpr uint32_t kServiceBlock = 0x82E28CC8;
constexpr uint32_t kServiceToggleByte = 0x82E28E0C;

// ---- Machine settings, backup area and statistics ----
constexpr uint32_t kSettingsInit = kWindow + 0x600;
constexpr uint32_t kMachineSettings = kWindow + 0x604;     // () -> the option holder
constexpr uint32_t kMachineBackupArea = kWindow + 0x608;   // () -> the backup area
constexpr uint32_t kMachineBackupClear = kWindow + 0x60C;
constexpr uint32_t kSettingsCallOptions = kWindow + 0x610; // () -> slot 1's value when slot 0's is 2, else 0

constexpr uint32_t kSettingsBlock = 0x82B27C40;  // the option holder: seven object pointers
constexpr uint32_t kBackupAreaData = 0x82B27CB8;
constexpr uint32_t kOptionObjects = 0x82500678;  // seven option objects of 20 bytes
constexpr uint32_t kOptionBaseTable = 0x820024F8;
constexpr uint32_t kOptionDestructor = 0x821381F0;  // (object, flags) -> object
// Value tables of the options that the initialisation sets up (slots 0, 2, 3, 4, 6; image data).
constexpr uint32_t kOptionMapSlot0 = 0x82002658;
constexpr uint32_t kOptionMapSlot2 = 0x82002638;
constexpr uint32_t kOptionMapSlot3 = 0x82002628;
constexpr uint32_t kOptionMapSlot4 = 0x82002610;
constexpr uint32_t kOptionMapSlot6 = 0x820025F0;
// The option operations of the seven fields of the settings word, each in the order read, write,
// equal, greater, greater-or-equal, less, less-or-equal.
constexpr uint32_t kOptionOpsBits27To29[7] = {0x82137DF0, 0x82137E08, 0x82137E28, 0x82137E50, 0x82137E78, 0x82137EA0, 0x82137EC8};
constexpr uint32_t kOptionOpsBits22To23[7] = {0x82137EF0, 0x82137F08, 0x82137F28, 0x82137F50, 0x82137F78, 0x82137FA0, 0x82137FC8};
constexpr uint32_t kOptionOpsBit21[7] = {0x82137FF0, 0x82138008, 0x82138028, 0x82138050, 0x82138078, 0x821380A0, 0x821380C8};
constexpr uint32_t kOptionOpsBits19To20[7] = {0x821380F0, 0x82138108, 0x82138128, 0x82138150, 0x82138178, 0x821381A0, 0x821381C8};
constexpr uint32_t kOptionOpsBits13To15[7] = {0x82138238, 0x82138250, 0x82138270, 0x82138298, 0x821382C0, 0x821382E8, 0x82138310};
constexpr uint32_t kOptionOpsBits11To12[7] = {0x82138338, 0x82138350, 0x82138370, 0x82138398, 0x821383C0, 0x821383E8, 0x82138410};
constexpr uint32_t kOptionOpsBits30To31[7] = {0x82138720, 0x82138738, 0x82138750, 0x82138778, 0x821387A0, 0x821387C8, 0x821387F0};

// ---- I/O registers, input ports and the backup window ----
constexpr uint32_t kIoRegistersReset = kWindow + 0x700;
constexpr uint32_t kIoRegisterRead = kWindow + 0x704;   // (emulated address) -> byte
constexpr uint32_t kIoRegisterWrite = kWindow + 0x708;  // (emulated address, byte)
constexpr uint32_t kInputPortsRefresh = kWindow + 0x70C;
constexpr uint32_t kInputCentreSet = kWindow + 0x710;       // (value)

constexpr uint32_t kIoRegisterFile = 0x83052ED0;  // 16 register bytes, then the centre word
constexpr uint32_t kPadOutputScale = 0x82044744;  // f32 (image data)

// ---- Handler families of the region table built elsewhere in this subsystem ----
constexpr uint32_t kSystemAreaRead[6] = {0x821EDB20, 0x821EDBB0, 0x821EDC40, 0x821EDCD0, 0x821EDD60, 0x821EDDF0};
constexpr uint32_t kSystemAreaWrite[6] = {0x821EDE80, 0x821EDF00, 0x821EDF80, 0x821EE000, 0x821EE080, 0x821EE100};
constexpr uint32_t kPagedRead[6] = {0x821EE180, 0x821EE1C0, 0x821EE200, 0x821EE240, 0x821EE288, 0x821EE2E0};
constexpr uint32_t kIoAreaRead[6] = {0x821EC230, 0x821EC358, 0x821EC488, 0x821EC5A0, 0x821EC6C0, 0x821EC7F8};
constexpr uint32_t kIoAreaWrite[6] = {0x821EC948, 0x821ECA38, 0x821ECB30, 0x821ECC40, 0x821ECE88, 0x821ED170};

}  // namespace game::machine::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace mc = machine::addr;
}  // namespace game
