#pragma once
// Guest addresses of the emulated-memory bridges (subsystem 14) that other subsystems and the
// host's hooks call, the guest data they keep, and the emulated machine's fixed addresses they read
// and write. Routines not built yet keep stand-ins in the table.

#include <cstdint>

namespace game::bridges::addr {

// Walks an array of 36-byte records.
constexpr uint32_t kScan36ByteRecords = 0x821B7000;

// No image address fixes these routines; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F0E0000;

// ---- Fixed-address bridges and the work-RAM base ----
constexpr uint32_t kWorkRamBase = kWindow + 0x000;            // -> guest address of the work-RAM copy
constexpr uint32_t kEmuReadMode501460 = kWindow + 0x004;      // -> course number 0-2
constexpr uint32_t kBridgeReadByte501460 = kWindow + 0x008;   // -> the course byte
constexpr uint32_t kBridgeWriteByte501460 = kWindow + 0x00C;  // (value)
constexpr uint32_t kEmuStateByte501460 = kWindow + 0x010;     // -> the course byte
constexpr uint32_t kBridgeIsByte5010D8Set = kWindow + 0x014;  // -> 1 when nonzero
constexpr uint32_t kEmuIsByte5fe626One = kWindow + 0x018;     // -> 1 when exactly 1
constexpr uint32_t kBridgeReadHalf5FE5A8 = kWindow + 0x01C;   // -> the halfword, zero-extended
constexpr uint32_t kBridgeReadByte540027 = kWindow + 0x020;   // -> the slot count byte
constexpr uint32_t kBridgeReadWord501AB8 = kWindow + 0x024;   // -> the status word
constexpr uint32_t kEmuReadMode501a98 = kWindow + 0x028;      // -> the word, codes 1 and 2 exchanged
constexpr uint32_t kBridgeTestPhase21Or22 = kWindow + 0x02C;  // -> 1 in race phase 21 or 22
constexpr uint32_t kRewindEntityCount = kWindow + 0x030;      // -> entities per rewind slot
constexpr uint32_t kRewindObjectCount = kWindow + 0x034;      // -> objects per rewind slot
constexpr uint32_t kEmuSetFlag82502534 = kWindow + 0x038;     // (value) -> the byte stored
constexpr uint32_t kStateFlagsFirstOnly = kWindow + 0x03C;    // -> 1 when the first state flag is set and the second clear

// ---- State flags and the loaded state, reached by the mode block ----
constexpr uint32_t kStateFlagsSetRecording = kWindow + 0x040;
constexpr uint32_t kModeAuxRecordFromState = kWindow + 0x044;
constexpr uint32_t kPlaybackAtEnd = kWindow + 0x048;           // -> 1 once playback reached the recorded end
constexpr uint32_t kStateRecordC17CAddress = kWindow + 0x04C;  // -> the 8-byte state record
constexpr uint32_t kStateRecordC17CSet = kWindow + 0x050;      // (8-byte source)
// The mode's frame logic: a record run's state blocks, mode 0's state, the run's state flags and its
// record comparisons.
constexpr uint32_t kStateRunRestart = kWindow + 0x054;
constexpr uint32_t kStateFlagsClear = kWindow + 0x058;
constexpr uint32_t kModeZeroRunFinished = kWindow + 0x05C;
constexpr uint32_t kStateBlobSaveWantedUpdate = kWindow + 0x060;  // save-wanted byte = RunUnderStoredRecord
constexpr uint32_t kModeAuxPairFromRecordTable = kWindow + 0x064;
constexpr uint32_t kStateRunSetUp = kWindow + 0x068;
constexpr uint32_t kModeZeroStateInit = kWindow + 0x06C;
constexpr uint32_t kStateRunClose = kWindow + 0x070;
constexpr uint32_t kModeZeroStateRelease = kWindow + 0x074;
constexpr uint32_t kStateByteC141 = kWindow + 0x078;  // -> the restore byte

// ---- State records, run settings and the record comparisons ----
constexpr uint32_t kStateRecordC17CReset = kWindow + 0x400;
constexpr uint32_t kStateBlobSaveWanted = kWindow + 0x404;        // -> the save-wanted byte in mode 1, else 0
constexpr uint32_t kRunUnderStoredRecord = kWindow + 0x40C;       // -> 1 when the run beat the course's record
constexpr uint32_t kRunSettingsCapture = kWindow + 0x414;         // (record)
constexpr uint32_t kAuxRecordFromSettings = kWindow + 0x418;      // (settings)

// ---- Run recording and playback ----
constexpr uint32_t kRecordingEnsureBuffers = kWindow + 0x500;  // (recording)
constexpr uint32_t kRecordingSetupBuffers = kWindow + 0x504;
constexpr uint32_t kRunStartBridge = kWindow + 0x508;
constexpr uint32_t kRecordingStepBridge = kWindow + 0x50C;
constexpr uint32_t kSampleExtraBridgeA = kWindow + 0x510;
constexpr uint32_t kSampleExtraBridgeB = kWindow + 0x514;
constexpr uint32_t kPairLogCurrentFlag = kWindow + 0x518;   // -> the flag of the pair-log entry in playback
constexpr uint32_t kRecordingCancel = kWindow + 0x51C;
constexpr uint32_t kRecordingRestart = kWindow + 0x520;
constexpr uint32_t kRecordingPresent = kWindow + 0x524;     // -> 1 when a recording can be played
constexpr uint32_t kRecordingCaptureStep = kWindow + 0x528;  // (recording, step)
constexpr uint32_t kRecordingPlayStep = kWindow + 0x52C;     // (recording, step)

// ---- The state blob ----
constexpr uint32_t kStateBlobTransfer = kWindow + 0x600;          // (stream) -> 1 or 0
constexpr uint32_t kStateBlobSave = kWindow + 0x604;              // (stream, flag) -> 1 or 0
constexpr uint32_t kStateBlobLoad = kWindow + 0x608;              // (size, data) -> 1 or 0
constexpr uint32_t kStateBlobHeaderTransfer = kWindow + 0x60C;    // (record, stream) -> 1 or 0
constexpr uint32_t kStateRecordC17CTransfer = kWindow + 0x610;    // (record, stream) -> 1 or 0
constexpr uint32_t kStateRecordC17CFlagsTransfer = kWindow + 0x614;
constexpr uint32_t kStateRecordC17CTailTransfer = kWindow + 0x618;
constexpr uint32_t kRunSettingsTransfer = kWindow + 0x61C;
constexpr uint32_t kPairLogTransfer = kWindow + 0x620;
constexpr uint32_t kWordLogTransfer = kWindow + 0x624;
constexpr uint32_t kRecordingTransfer = kWindow + 0x628;
constexpr uint32_t kSampleEntryTransfer = kWindow + 0x62C;
constexpr uint32_t kEntityEntryTransfer = kWindow + 0x630;

// ---- Product tables and the course-bank copy ----
constexpr uint32_t kProductTableSetStep = kWindow + 0x100;   // (value) -> value
constexpr uint32_t kProductTableSetBase = kWindow + 0x104;   // (value) -> value
constexpr uint32_t kProductTableSetScale = kWindow + 0x108;  // (f1 = scale)
constexpr uint32_t kProductTableFill = kWindow + 0x10C;
constexpr uint32_t kEmuCopyBlockByMode = kWindow + 0x110;
constexpr uint32_t kEmuBankCopyToWindow = kWindow + 0x114;  // (emulated source address)

// ---- Rewind: state, ring and snapshots ----
constexpr uint32_t kRewindPrepare = kWindow + 0x200;
constexpr uint32_t kRewindFinish = kWindow + 0x204;
constexpr uint32_t kRewindReleaseBuffers = kWindow + 0x208;
constexpr uint32_t kRewindFrameBegin = kWindow + 0x20C;
constexpr uint32_t kRewindFrameEnd = kWindow + 0x210;
constexpr uint32_t kRewindSyncEntities = kWindow + 0x214;
constexpr uint32_t kRewindSyncObjects = kWindow + 0x218;
constexpr uint32_t kRewindSyncMisc = kWindow + 0x21C;
constexpr uint32_t kRewindRingSetup = kWindow + 0x220;        // (ring, entity count, object count)
constexpr uint32_t kRewindRingRelease = kWindow + 0x224;      // (ring)
constexpr uint32_t kRewindCaptureEntities = kWindow + 0x228;  // (ring)
constexpr uint32_t kRewindRestoreEntities = kWindow + 0x22C;  // (ring)
constexpr uint32_t kRewindCaptureObjects = kWindow + 0x230;   // (ring)
constexpr uint32_t kRewindRestoreObjects = kWindow + 0x234;   // (ring)
constexpr uint32_t kGlobalsSnapshotCapture = kWindow + 0x238;  // (record)
constexpr uint32_t kGlobalsSnapshotRestore = kWindow + 0x23C;  // (record)
constexpr uint32_t kMiscSnapshotCapture = kWindow + 0x240;     // (record)
constexpr uint32_t kMiscSnapshotRestore = kWindow + 0x244;     // (record)
constexpr uint32_t kEntitySnapshotCapture = kWindow + 0x248;   // (snapshot, emulated record)
constexpr uint32_t kEntitySnapshotRestore = kWindow + 0x24C;   // (snapshot, emulated record)

// ---- Rewind: browse control and queries ----
constexpr uint32_t kRewindIsBrowsing = kWindow + 0x300;         // -> the browsing byte
constexpr uint32_t kRewindUnlimited = kWindow + 0x304;          // -> 1 at an allowance of 20 or more
constexpr uint32_t kRewindAllowanceShown = kWindow + 0x308;     // -> the allowance to display
constexpr uint32_t kBridgeTestPhase22Ready = kWindow + 0x30C;   // -> 1 when a rewind may run now
constexpr uint32_t kRewindAvailable = kWindow + 0x310;          // -> 1 when a browse may begin
constexpr uint32_t kRewindBrowseBegin = kWindow + 0x314;
constexpr uint32_t kRewindRequestStepBack = kWindow + 0x318;    // -> 1 when a step is pending
constexpr uint32_t kRewindRequestStepForward = kWindow + 0x31C; // -> 1 when a step is pending
constexpr uint32_t kRewindAtLatest = kWindow + 0x320;           // -> 1 at the newest snapshot
constexpr uint32_t kRewindBrowseEnd = kWindow + 0x324;
constexpr uint32_t kRewindRingSettle = kWindow + 0x328;         // (ring) -> 0 after a committed rewind
constexpr uint32_t kRewindRingClear = kWindow + 0x32C;

// ---- Guest data ----
constexpr uint32_t kRewindState = 0x82E1C140;  // RewindState; its RewindRing at +8
constexpr uint32_t kRewindRing = 0x82E1C148;
constexpr uint32_t kProductTableParams = 0x82502528;
constexpr uint32_t kEmuFlag82502534 = 0x82502534;
// The run's state records and its recording.
constexpr uint32_t kStateBlobSaveWantedByte = 0x82E1C178;  // u8
constexpr uint32_t kStateRecordC17C = 0x82E1C17C;          // StateRecordC17C
constexpr uint32_t kRunSettings = 0x82E1C190;              // RunSettings
constexpr uint32_t kStateFlags = 0x82E1C194;               // StateFlags
constexpr uint32_t kPairLog = 0x82E1C198;                  // PairLog
constexpr uint32_t kWordLog = 0x82E1C600;                  // WordLog
constexpr uint32_t kRecording = 0x82E1CB08;                // Recording
// Image data: the name strings that tag the recording's two arrays.
constexpr uint32_t kRecordingSampleTag = 0x82076848;
constexpr uint32_t kRecordingEntityTag = 0x8207683C;
// Image data: the entity counts of course codes 0, 1 and 2 (three big-endian words).
constexpr uint32_t kRewindEntityCounts = 0x82076830;
// Image data: the name strings that tag the rewind buffers' allocations.
constexpr uint32_t kRewindEntityBufferTag = 0x82076820;
constexpr uint32_t kRewindGlobalsBufferTag = 0x82076814;
constexpr uint32_t kRewindMiscBufferTag = 0x82076804;
constexpr uint32_t kRewindBlockBufferTag = 0x820767F4;
constexpr uint32_t kRewindObjectBufferTag = 0x820767E4;

// No image address fixes this data; it takes the subsystem's data window. The rewind ring's record
// of the sizes its two count-dependent buffers were allocated with, and the bridges' once-only log
// marks (guest data, so each run of the program starts afresh).
constexpr uint32_t kDataWindow = 0x7CE00000;
constexpr uint32_t kRewindBufferSizes = kDataWindow + 0x000;  // RewindBufferSizes (16 bytes)
constexpr uint32_t kBridgeLogMarks = kDataWindow + 0x010;     // one byte per once-only message

// ---- The link bridge and the snapshot and track steps the emulated program's hooks call ----
constexpr uint32_t kBridgeFloatA = kWindow + 0xC00;             // -> f1, the bridge block's factor A
constexpr uint32_t kBridgeFloatB = kWindow + 0xC04;             // -> f1, factor B
constexpr uint32_t kBridgeSlotMaskTest = kWindow + 0xC08;       // (slot index) -> 1 when its mask bit is set
constexpr uint32_t kBridgeLinkTimingStep = kWindow + 0xC0C;
constexpr uint32_t kBridgeLinkPublishBlock = kWindow + 0xC10;
constexpr uint32_t kBridgeLinkDispatch = kWindow + 0xC14;
constexpr uint32_t kBridgeLinkSlotExchange = kWindow + 0xC18;
constexpr uint32_t kBridgeLinkSlotUpdate = kWindow + 0xC1C;
constexpr uint32_t kBridgeLinkMaskFromRecord = kWindow + 0xC20;
constexpr uint32_t kBridgeLinkMaxSlotValue = kWindow + 0xC24;   // -> a 16-bit value
constexpr uint32_t kBridgeLinkFloatStep = kWindow + 0xC28;
constexpr uint32_t kBridgeLinkMarkC1A = kWindow + 0xC2C;
constexpr uint32_t kBridgeLinkSlotPair = kWindow + 0xC30;       // (first slot entry, second slot entry)
constexpr uint32_t kBridgeSyncWord5010D0 = kWindow + 0xC34;
constexpr uint32_t kBridgeScanSlotTable = kWindow + 0xC38;      // (byte) -> 1 when every active slot is ready
constexpr uint32_t kBridgeSnapshotStepA = kWindow + 0xC80;
constexpr uint32_t kBridgeSnapshotStepB = kWindow + 0xC84;
constexpr uint32_t kBridgeSnapshotStepC = kWindow + 0xC88;
constexpr uint32_t kBridgeSnapshotClear = kWindow + 0xC8C;
constexpr uint32_t kBridgeTrackStep = kWindow + 0xC90;
constexpr uint32_t kBridgeTrackStepB = kWindow + 0xC94;
constexpr uint32_t kBridgeTrackStepC = kWindow + 0xC98;

// ---- The contact pass's pair test ----
constexpr uint32_t kBridgeSlotPairUsable = kWindow + 0xD00;  // (slot entry X, slot entry Y) -> 1 or 0

}  // namespace game::bridges::addr

// Fixed addresses of the emulated machine (work RAM is emulated 0x500000-0x5FFFFF, little-endian).
namespace game::bridges::emu {

constexpr uint32_t kWorkRamStart = 0x500000;
constexpr uint32_t kWorkRamEnd = 0x600000;

constexpr uint32_t kPhase = 0x5010A0;            // u8 phase of the emulated program
constexpr uint32_t kCounter = 0x5010CC;          // u32 frame counter that paces the rewind ring
constexpr uint32_t kFlag5010D8 = 0x5010D8;       // u8
constexpr uint32_t kSpeedUnit = 0x501054;        // u16; 16 or more sets a pair-log entry's flag
constexpr uint32_t kRunStartWord = 0x5010B0;     // u32 cleared at run start
constexpr uint32_t kRunSetting0 = 0x501464;      // u8; nonzero sets run setting 0
constexpr uint32_t kRunStartByte = 0x503680;     // u8 cleared at run start
constexpr uint32_t kEntity0 = 0x501220;          // u32 address of entity 0's record
constexpr uint32_t kEntityTable = 0x501224;      // u32 T: entities 1 and up at T + (i - 1) x S
constexpr uint32_t kEntityStrideOffset = 8;      // S is the word at T + 8
constexpr uint32_t kObjectTable = 0x501254;      // u32 O: object k at O + 128 x (k + 1)
constexpr uint32_t kMiscRecord = 0x501270;       // u32 Q
constexpr uint32_t kCourseByte = 0x501460;       // u8 course code (1 and 2 exchanged)
constexpr uint32_t kStatusWord501854 = 0x501854; // u32; bit 0 set outside a running race
constexpr uint32_t kSingleEntity = 0x501A80;     // u16; nonzero selects a single entity
constexpr uint32_t kRewindHold = 0x501A8C;       // u32; nonzero empties the rewind ring
constexpr uint32_t kMode501A98 = 0x501A98;       // u32 codes 1 and 2 in the emulated order
constexpr uint32_t kStatus501AB8 = 0x501AB8;     // u32
constexpr uint32_t kBlock = 0x503600;            // 25 words of the block snapshot
constexpr uint32_t kSlotCount = 0x540027;        // u8
constexpr uint32_t kHalf5FE5A8 = 0x5FE5A8;       // u16
constexpr uint32_t kFlag5FE626 = 0x5FE626;       // u8

// Product tables: three tables of 32 rows of 512 bytes (64 used 16-bit entries per row).
constexpr uint32_t kProductTables[3] = {0x1810000, 0x1814000, 0x1818000};
// Course banks of 1 MB (16-bit words) and the two windows they are copied into.
constexpr uint32_t kCourseBank0 = 0x2200000;
constexpr uint32_t kCourseBank1 = 0x2300000;
constexpr uint32_t kCourseBank2 = 0x2400000;
constexpr uint32_t kWindow16 = 0x12200000;
constexpr uint32_t kWindow32 = 0x12600000;

}  // namespace game::bridges::emu
