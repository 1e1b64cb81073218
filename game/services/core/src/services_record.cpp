// The services record and its start-up: the reset, the start-up sequence (region, language, CRC
// table, awards, network, listeners, user contexts, member list), the record's getters, the
// microsecond clock, CRC-32, the guarded run of the game's top-level entry and the title exit.

#include <atomic>
#include <cstdint>
#include <limits>

#include "game/assets/addresses.h"
#include "game/shell/addresses.h"
#include "guest/containers.h"
#include "guest/exceptions.h"
#include "guest/imports.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"
#include "rex/logging.h"
#include "services_internal.h"

namespace game::services {
namespace {

constexpr int32_t kConfigurationValue = 13;
constexpr uint32_t kRegionClassA = 0x00FF, kRegionClassB = 0x0101;
constexpr uint32_t kLanguageWithoutFlag = 2;
constexpr uint16_t kSocketVersion = 0x0202;
constexpr uint32_t kSocketDataSize = 400;
constexpr uint32_t kOnlineAreas = 0xA2;  // online, media player, party
constexpr uint32_t kPopupPosition = 2;
constexpr uint32_t kAwardMaskBytes = 4 * 3 * 4;
constexpr uint32_t kAwardEntrySize = 8, kAwardTableRoom = 10;
constexpr uint32_t kCrcPolynomial = 0xEDB88320u;
constexpr int64_t kMicrosecondsPerSecond = 1'000'000;
constexpr uint32_t kEntryFailureStatus = 1;

// (services record): the reset of the start-up's first step.
void SystemServicesInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t services = uint32_t(ctx.r3);
  const uint64_t frequency = rex::CallGuest(ctx, base, guest::kKeQueryPerformanceFrequency);
  // The frequency itself is kept: the clock divides by it exactly (see ElapsedMicroseconds).
  rex::Store64(base, services + services_record::kCounterFrequency, frequency);
  rex::Store32(base, services + services_record::kRegionClass, 0);
  rex::Store32(base, services + services_record::kLanguageFlag, 0);
  rex::Store32(base, services + services_record::kConfigurationWord, kConfigurationValue);
  rex::Store8(base, services + services_record::kTextVariant, 0);
  rex::Store32(base, services + services_record::kProfileSettingA, 0);
  rex::Store32(base, services + services_record::kProfileSettingB, 0);
  rex::Store32(base, services + services_record::kProfileSettingC, 0);
  rex::Store8(base, services + services_record::kProfileState, 1);
  rex::Store8(base, services + services_record::kOnlineConnected, 0);
  rex::Store8(base, services + services_record::kLinkUp, 1);
  rex::Store8(base, services + services_record::kSystemMusic, 0);
  guest::GuestDeque(ctx, base, services + services_record::kJoinRequests, join_request::kSize).Clear();
  rex::Store8(base, services + services_record::kJoinPending, 0);
  rex::FillGuest(base, services + services_record::kMemberList, 0, member_list::kSize);
  rex::Store32(base, services + services_record::kOnlineListener, 0xFFFFFFFFu);
  for (uint32_t user = 0; user < kUserCount; ++user) {
    rex::Store32(base, services + services_record::kRememberedDevice + 4 * user, 0);
    rex::Store8(base, services + services_record::kDeviceHoldsContent + user, 0);
  }
}

// The network start-up, stopping at the first failure; false when it failed there. A socket layer
// that grants another version also counts as failed, but the start-up goes on.
bool StartNetwork(PPCContext& ctx, uint8_t* base) {
  if (int32_t(rex::CallGuestU32(ctx, base, guest::kXOnlineStartup)) < 0) return false;
  if (rex::CallGuestU32(ctx, base, guest::kNetXNetStartup, {0}) != 0) return false;
  rex::GuestStackFrame frame(ctx, base, kSocketDataSize);
  const uint32_t data = frame.Local();
  rex::FillGuest(base, data, 0, kSocketDataSize);
  if (rex::CallGuestU32(ctx, base, guest::kNetWsaStartup, {kSocketVersion, data}) != 0) return false;
  if (rex::Load16(base, data) != kSocketVersion) rex::Store8(base, addr::kNetworkStartFailed, 1);
  return true;
}

void SystemServicesStart(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSystemServicesInit, {addr::kSystemServices});

  const uint32_t region = rex::CallGuestU32(ctx, base, guest::kXGetGameRegion);
  SetServices32(base, services_record::kRegionClass, region == kRegionClassA ? 1 : region == kRegionClassB ? 0 : 2);

  const uint32_t language = rex::CallGuestU32(ctx, base, guest::kXGetLanguage);
  SetServices32(base, services_record::kLanguageFlag, language == kLanguageWithoutFlag ? 0 : 1);
  SetServices32(base, services_record::kConfigurationWord, kConfigurationValue);

  rex::CallGuest(ctx, base, addr::kCrc32BuildTable);

  rex::FillGuest(base, addr::kAwardMasks, 0, kAwardMaskBytes);
  rex::Store8(base, addr::kAwardsDirty, 0);
  guest::GuestVector awards(ctx, base, addr::kAwardTable, kAwardEntrySize);
  awards.Clear();
  awards.Reserve(kAwardTableRoom);

  if (!StartNetwork(ctx, base)) {
    rex::Store8(base, addr::kNetworkStartFailed, 1);
    return;
  }

  rex::CallGuest(ctx, base, addr::kSigninListenerInit, {1, 1, 0, 1});
  const uint32_t listener = rex::CallGuestU32(ctx, base, guest::kXamNotifyCreateListener, {kOnlineAreas, kListenerCapacity});
  SetServices32(base, services_record::kOnlineListener, listener);
  if (!ListenerValid(listener)) rex::Store8(base, addr::kNetworkStartFailed, 1);
  rex::CallGuest(ctx, base, guest::kXNotifyPositionUI, {kPopupPosition});
  rex::CallGuest(ctx, base, addr::kUpdateUserContexts, {uint64_t(int64_t(-1))});
  rex::CallGuest(ctx, base, addr::kMemberListRefresh);
}

// -> int64 microseconds of the performance counter: counter x 10^6 / frequency, exactly (a frequency
// below 1 MHz or not a multiple of it is no reason for a stuck or fast clock).
void ElapsedMicroseconds(PPCContext& ctx, uint8_t* base) {
  const int64_t frequency = int64_t(rex::Load64(base, addr::kSystemServices + services_record::kCounterFrequency));
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t cell = frame.Local();
  rex::Store64(base, cell, 0);
  const bool read = uint8_t(rex::CallGuest(ctx, base, guest::kReadPerformanceCounter, {cell})) != 0;
  const int64_t counter = read ? int64_t(rex::Load64(base, cell)) : 0;
  if (frequency <= 0) {
    ctx.r3 = 0;
    return;
  }
  const __int128 micros = __int128(counter) * kMicrosecondsPerSecond / frequency;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
  ctx.r3 = uint64_t(micros > kMax ? kMax : micros < kMin ? kMin : int64_t(micros));
}

void GameRegionClass(PPCContext& ctx, uint8_t* base) { ReturnWord(ctx, int32_t(Services32(base, services_record::kRegionClass))); }
void LanguageFlag(PPCContext& ctx, uint8_t* base) { ReturnWord(ctx, int32_t(Services32(base, services_record::kLanguageFlag))); }
void ConfigurationWord(PPCContext& ctx, uint8_t* base) {
  ReturnWord(ctx, int32_t(Services32(base, services_record::kConfigurationWord)));
}
void TextVariantFlag(PPCContext& ctx, uint8_t* base) { ctx.r3 = Services8(base, services_record::kTextVariant); }
void NetworkLinkUp(PPCContext& ctx, uint8_t* base) { ctx.r3 = Services8(base, services_record::kLinkUp); }
void SystemMusicPlaying(PPCContext& ctx, uint8_t* base) { ctx.r3 = Services8(base, services_record::kSystemMusic); }
void ProfileSettingValueA(PPCContext& ctx, uint8_t* base) {
  ReturnWord(ctx, int32_t(Services32(base, services_record::kProfileSettingA)));
}
void ProfileSettingValueB(PPCContext& ctx, uint8_t* base) {
  ReturnWord(ctx, int32_t(Services32(base, services_record::kProfileSettingB)));
}

// Marks the record once the boot graphics are up; nothing in the services reads it.
void SystemServicesSetBootFlag(PPCContext&, uint8_t* base) { SetServices32(base, services_record::kBootFlag, 1); }

void Crc32BuildTable(PPCContext&, uint8_t* base) {
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kCrcPolynomial : c >> 1;
    rex::Store32(base, addr::kCrcTable + 4 * n, c);
  }
  rex::Store8(base, addr::kCrcTableReady, 1);
}

// (data, length) -> the reflected CRC-32 of the bytes; 0 for a length of 0 or less.
void Crc32(PPCContext& ctx, uint8_t* base) {
  const uint32_t data = uint32_t(ctx.r3);
  const int32_t length = int32_t(ctx.r4);
  if (length <= 0) {
    ctx.r3 = 0;
    return;
  }
  const uint8_t* bytes = rex::GuestRangePointer(base, data, uint32_t(length));
  if (!bytes) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) {
      rex::LogWarn("core", "Crc32 over {} bytes at {:08X} that cannot be read: 0", length, data);
    }
    ctx.r3 = 0;
    return;
  }
  if (rex::Load8(base, addr::kCrcTableReady) == 0) rex::CallGuest(ctx, base, addr::kCrc32BuildTable);
  uint32_t crc = 0xFFFFFFFFu;
  for (int32_t i = 0; i < length; ++i) {
    crc = rex::Load32(base, addr::kCrcTable + 4 * ((crc ^ bytes[i]) & 0xFF)) ^ (crc >> 8);
  }
  ctx.r3 = ~crc;
}

// (index) -> the game's file root for index 0, else 0: the resource manager searches one root.
void FileSearchRoot(PPCContext& ctx, uint8_t*) { ctx.r3 = uint32_t(ctx.r3) == 0 ? addr::kFileRootText : 0; }

// Runs the game's top-level entry. An exception out of it leaves no game running: the callbacks are
// taken away, the exception is logged, and the title ends with a failure status instead of showing
// an empty screen as if it had started.
void GameEntryRun(PPCContext& ctx, uint8_t* base) {
  const uint64_t stack = ctx.r1;
  try {
    rex::CallGuest(ctx, base, shell::addr::kAppForwardArgs);
    rex::Store8(base, addr::kGameStarted, 1);
    return;
  } catch (const guest::GuestThrow& thrown) {
    ctx.r1 = stack;
    rex::LogError("core", "the game's entry ended with an uncaught {}: {}; the title ends with status {}",
                  thrown.type_name(), thrown.message(), kEntryFailureStatus);
  }
  rex::CallGuest(ctx, base, shell::addr::kSetUpdateCallback, {assets::addr::kEmptyDebugMessage});
  rex::CallGuest(ctx, base, shell::addr::kSetRenderCallback, {0});
  rex::CallGuest(ctx, base, guest::kExit, {kEntryFailureStatus});
}

// Shuts the network layers down and leaves through the title launch, which ends the program.
void TitleExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, guest::kNetWsaCleanup);
  rex::CallGuest(ctx, base, guest::kNetXNetCleanup);
  rex::CallGuest(ctx, base, guest::kXOnlineCleanup);
  rex::CallGuest(ctx, base, addr::kLaunchTitle, {addr::kExitPathText, 0});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSystemServicesInit, SystemServicesInit)
REX_GUEST_FUNCTION(addr::kSystemServicesStart, SystemServicesStart)
REX_GUEST_FUNCTION(addr::kElapsedMicroseconds, ElapsedMicroseconds)
REX_GUEST_FUNCTION(addr::kGameRegionClass, GameRegionClass)
REX_GUEST_FUNCTION(addr::kLanguageFlag, LanguageFlag)
REX_GUEST_FUNCTION(addr::kConfigurationWord, ConfigurationWord)
REX_GUEST_FUNCTION(addr::kTextVariantFlag, TextVariantFlag)
REX_GUEST_FUNCTION(addr::kNetworkLinkUp, NetworkLinkUp)
REX_GUEST_FUNCTION(addr::kSystemMusicPlaying, SystemMusicPlaying)
REX_GUEST_FUNCTION(addr::kProfileSettingValueA, ProfileSettingValueA)
REX_GUEST_FUNCTION(addr::kProfileSettingValueB, ProfileSettingValueB)
REX_GUEST_FUNCTION(addr::kSystemServicesSetBootFlag, SystemServicesSetBootFlag)
REX_GUEST_FUNCTION(addr::kCrc32BuildTable, Crc32BuildTable)
REX_GUEST_FUNCTION(addr::kCrc32, Crc32)
REX_GUEST_FUNCTION(addr::kFileSearchRoot, FileSearchRoot)
REX_GUEST_FUNCTION(addr::kGameEntryRun, GameEntryRun)
REX_GUEST_FUNCTION(addr::kTitleExit, TitleExit)

}  // namespace game::services
