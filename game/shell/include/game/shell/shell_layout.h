#pragma once
// Record layouts of the application shell: the shell's globals and the application object, the
// broadcast registry, the options record and block, and the input command link.

#include <cstdint>

namespace game::shell {

// ShellGlobals, 16 bytes.
namespace shell_globals {
constexpr uint32_t kArgc = 0;
constexpr uint32_t kArgv = 4;
constexpr uint32_t kUpdateCallback = 8;  // 0: none
constexpr uint32_t kRenderCallback = 12; // 0: none
}  // namespace shell_globals

// App (AppBase's two words, then its own), and the slots of their tables.
namespace app {
constexpr uint32_t kVtable = 0;
constexpr uint32_t kBaseWordA = 4;  // 6
constexpr uint32_t kBaseWordB = 8;  // 0
constexpr uint32_t kWord = 12;      // 0
constexpr uint32_t kSize = 16;

constexpr uint32_t kSlotStartup = 0;
constexpr uint32_t kSlotReady = 1;
constexpr uint32_t kSlotUpdate = 2;
constexpr uint32_t kSlotBeginFrame = 3;
constexpr uint32_t kSlotRender = 4;
constexpr uint32_t kSlotEndFrame = 5;
constexpr uint32_t kSlotShutdown = 6;
constexpr uint32_t kSlotUnused = 7;
constexpr uint32_t kSlotRun = 8;
constexpr uint32_t kSlotDeletingDestruct = 9;
constexpr uint32_t kSlotCount = 10;
}  // namespace app

// The broadcast registry: its words, twelve channels and the pool of 128 listener entries.
namespace broadcast {
constexpr uint32_t kInitialised = 0;   // 1 after BroadcastInit
constexpr uint32_t kFreeList = 4;      // first free entry or 0
constexpr uint32_t kChannels = 0x10;   // 12 x {enabled word, first entry}
constexpr uint32_t kChannelSize = 8;
constexpr uint32_t kChannelEnabled = 0;
constexpr uint32_t kChannelFirst = 4;
constexpr uint32_t kChannelCount = 12;
constexpr uint32_t kEntries = 0x80;    // 128 x 20 bytes
constexpr uint32_t kEntrySize = 20;
constexpr uint32_t kEntryCount = 128;
constexpr uint32_t kPrev = 0;
constexpr uint32_t kNext = 4;
constexpr uint32_t kUserWord = 8;
constexpr uint32_t kCallback = 12;
constexpr uint32_t kActive = 16;       // byte
constexpr uint32_t kSize = kEntries + kEntryCount * kEntrySize;
}  // namespace broadcast

// OptionsRecord: 1352 bytes, every multi-byte field big-endian; stored as the user's save content.
namespace options_record {
constexpr uint32_t kAwardMask = 0;        // 3 words: award n is bit n % 32 of word n / 32
constexpr uint32_t kAwardWords = 3;
constexpr uint32_t kUnusedWords = 12;     // 3 words
constexpr uint32_t kCounter = 24;
constexpr uint32_t kProgress = 28;        // byte
constexpr uint32_t kSettingsWords = 32;   // 10 words
constexpr uint32_t kSettingsWordCount = 10;
constexpr uint32_t kEffectsLevel = 72;
constexpr uint32_t kMusicLevel = 76;
constexpr uint32_t kSaveEnabled = 80;
constexpr uint32_t kControlBlock = 84;    // 48 bytes: preset, settings block, bindings
constexpr uint32_t kPreset = 84;
constexpr uint32_t kControlSettings = 88; // 32 bytes
constexpr uint32_t kBindings = 120;       // 6 x 16-bit
constexpr uint32_t kRecordsTable = 132;   // 1200 bytes
constexpr uint32_t kRecordsTableSize = 1200;
constexpr uint32_t kExtraBytes = 1332;    // 3 bytes
constexpr uint32_t kBestValues = 1336;    // 3 words
constexpr uint32_t kLateBytes = 1348;     // 3 bytes
constexpr uint32_t kSize = 1352;

constexpr uint32_t kControlBlockSize = 48;
// Control block offsets from its start.
constexpr uint32_t kBlockPreset = 0;
constexpr uint32_t kBlockSettings = 4;
constexpr uint32_t kBlockSettingsSize = 32;
constexpr uint32_t kBlockBindings = 36;
constexpr uint32_t kBindingCount = 6;
constexpr uint32_t kPresetCount = 3;
}  // namespace options_record

// ProfileOptions: the two records, then the block's own words up to its resource handle.
namespace profile_options {
constexpr uint32_t kRecord0 = 0;
constexpr uint32_t kRecord1 = 1352;
constexpr uint32_t kPadId0 = 2704;       // int32, -1 none
constexpr uint32_t kPadId1 = 2708;
constexpr uint32_t kLoaded0 = 2712;      // byte
constexpr uint32_t kLoaded1 = 2713;      // byte
constexpr uint32_t kExtension0 = 2716;   // word; bit 0: the extension record came
constexpr uint32_t kExtension1 = 2720;
constexpr uint32_t kMusicMuted = 2724;   // byte
constexpr uint32_t kSize = 2728;         // the resource handle follows
}  // namespace profile_options

// The options extension record a load may deliver: a 15-character key, then up to ten pairs.
namespace options_extension {
constexpr uint32_t kSize = 96;
constexpr uint32_t kKeyLength = 15;
constexpr uint32_t kPairs = 16;
constexpr uint32_t kPairCount = 10;
}  // namespace options_extension

// InputCommandLink: a registry object, then its request list and exchange state.
namespace input_link {
constexpr uint32_t kRequests = 76;       // guest list of 16-byte requests (+0 head node, +4 count)
constexpr uint32_t kNextKey = 88;
constexpr uint32_t kLastAnswered = 92;   // a request record
constexpr uint32_t kClosingState = 108;
constexpr uint32_t kClosingKey = 112;
constexpr uint32_t kSize = 116;
// InputLinkRequest, 16 bytes.
constexpr uint32_t kState = 0;           // 1 queued, 2 sent, 3 answered
constexpr uint32_t kKey = 4;
constexpr uint32_t kStartFrame = 8;
constexpr uint32_t kCommand = 12;        // byte
constexpr uint32_t kAnswer = 13;         // byte, 0xFF none
constexpr uint32_t kRequestSize = 16;
constexpr uint32_t kQueueDepth = 10;
constexpr uint32_t kTimeoutFrames = 5;
}  // namespace input_link

// ResultTask (the message box): a RegistryObject (76 bytes) followed by these fields, the last of them
// its UiTransition of 60 bytes.
namespace result_task {
constexpr uint32_t kSizeOverride = 76;
constexpr uint32_t kSizeClass = 80;
constexpr uint32_t kTwoChoice = 84;   // the request word: 0 a plain message
constexpr uint32_t kChoice = 88;      // the result word
constexpr uint32_t kAnswered = 92;    // u8: the started byte
constexpr uint32_t kMessageText = 96;
constexpr uint32_t kWrapWidth = 100;  // f32
constexpr uint32_t kTextHeight = 104; // f32
constexpr uint32_t kMargin = 108;     // f32: the float parameter
constexpr uint32_t kBoxDrawLayer = 112;
constexpr uint32_t kPlayerMode = 116; // the input-mode word
constexpr uint32_t kTransition = 120;
constexpr uint32_t kTransitionSize = 60;
constexpr uint32_t kSize = kTransition + kTransitionSize;  // 180
}  // namespace result_task

}  // namespace game::shell
