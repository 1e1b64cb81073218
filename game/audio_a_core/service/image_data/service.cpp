// Data of audio library A's service and platform threads: the platform error sink (our function that
// logs each text, user word 0), the default thread configuration, the service mode before the first
// start, and the library's texts. Their wording, the pair separator and the default step name are
// this port's; automatic service (-1) before the first start behaves as the library does after a
// stop.

#include <cstdint>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/service_records.h"
#include "game/audio_a_platform/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace core = game::audio_a_core::addr;
namespace platform = game::audio_a_platform::addr;
namespace config = game::audio_a_core::thread_config;

struct Text {
  uint32_t address;
  const char* text;
};

constexpr Text kCoreTexts[] = {
    {core::kTextDefaultError, "an error without a description"},
    {core::kTextPlainFormat, "%s"},
    {core::kTextPairSeparator, "/"},
    {core::kTextDefaultStepName, "unnamed step"},
    {core::kTextGlobalLockCreateFailed, "the global lock could not be created"},
    {core::kTextGlobalLockEnterFailed, "the global lock could not be entered"},
    {core::kTextGlobalLockLeaveFailed, "the global lock could not be left"},
    {core::kTextStepGroupOutOfRange, "step group out of range"},
    {core::kTextStepSlotOutOfRange, "step slot out of range"},
    {core::kTextStepGroupFull, "step group full"},
    {core::kTextStepSlotTaken, "step slot already taken, replaced"},
    {core::kTextGroupLockCreateFailed, "a step group lock could not be created"},
    {core::kTextGroupLockEnterFailed, "a step group lock could not be entered"},
    {core::kTextGroupLockLeaveFailed, "a step group lock could not be left"},
    {core::kTextThreadsAlreadyStarted, "library threads already started"},
    {core::kTextThreadsNotStarted, "library threads not started"},
    {core::kTextUnknownThreadMode, "unknown thread mode"},
    {core::kTextThreadStillRunning, "a library thread of the last start still runs"},
    {core::kTextFinishWithoutInit, "library finish without a start"},
    {core::kTextPlayerLeftInUse, "a player was still in use after the library finished; destroyed"},
    {core::kTextFileLayerStartedTwice, "file layer already started"},
    {core::kTextFileLayerFinishWhileRunning, "file layer finish refused: the library still runs"},
    {core::kTextFileLayerNotStarted, "file layer finish without a start"},
    {core::kTextOutputStartedTwice, "output module already started"},
    {core::kTextOutputFinishWhileRunning, "output module finish refused: the library still runs"},
    {core::kTextOutputNotStarted, "output module finish without a start"},
    {core::kTextPlayerStepName, "players and request queues"},
    {core::kTextHandleStepName, "file devices, stream sources and data handles"},
    {core::kTextEmptyStepName, "empty step"},
    {core::kTextPrefixListFailed, "the prefix list could not be started"},
};

constexpr const char* kThreadTexts[][3] = {
    {"library thread 1 could not be created", "library thread 2 could not be created",
     "library thread 3 could not be created"},
    {"library thread 1 priority could not be set", "library thread 2 priority could not be set",
     "library thread 3 priority could not be set"},
    {"library thread 1 processor could not be set", "library thread 2 processor could not be set",
     "library thread 3 processor could not be set"},
    {"library thread 1 did not end", "library thread 2 did not end", "library thread 3 did not end"},
};
constexpr uint32_t kThreadTextAddresses[] = {core::kTextThreadCreateFailed, core::kTextThreadPriorityFailed,
                                             core::kTextThreadProcessorFailed, core::kTextThreadDidNotEnd};

constexpr Text kPlatformTexts[] = {
    {platform::kTextLockAreaNull, "lock work area is null"},
    {platform::kTextLockAreaTooSmall, "lock work area is smaller than 32 bytes"},
    {platform::kTextLockDestroyNull, "lock to destroy is null"},
    {platform::kTextLockEnterNull, "lock to enter is null"},
    {platform::kTextLockLeaveNull, "lock to leave is null"},
    {platform::kTextWorkerAreaBad, "worker work area is null or smaller than 88 bytes"},
    {platform::kTextWorkerEventFailed, "worker wake event could not be created"},
    {platform::kTextWorkerLockFailed, "worker lock could not be created"},
    {platform::kTextWorkerThreadFailed, "worker thread could not be created"},
    {platform::kTextWorkerDidNotStart, "worker thread did not start"},
    {platform::kTextWorkerInvalid, "worker is null or not ready"},
    {platform::kTextWorkerDestroyNull, "worker to destroy is null"},
    {platform::kTextWorkerDidNotEnd, "worker thread did not end"},
    {platform::kTextLayerLockEnterFailed, "platform lock could not be entered"},
    {platform::kTextLayerLockLeaveFailed, "platform lock could not be left"},
    {platform::kTextSubsysLockCreateFailed, "stream driver lock could not be created"},
    {platform::kTextSubsysLockEnterFailed, "stream driver lock could not be entered"},
    {platform::kTextSubsysLockLeaveFailed, "stream driver lock could not be left"},
};

void LayAudioAData(uint8_t* base) {
  rex::Store32(base, platform::kPlatformErrorSink, platform::kSndAPlatformErrorLog);
  rex::Store32(base, platform::kPlatformErrorSink + 4, 0);

  const int32_t priorities[] = {2, 1, -15}, processors[] = {5, 5, 3};
  for (uint32_t i = 0; i < 3; ++i) {
    rex::Store32(base, core::kDefaultThreadConfig + config::Priority(i), uint32_t(priorities[i]));
    rex::Store32(base, core::kDefaultThreadConfig + config::Processor(i), uint32_t(processors[i]));
  }
  rex::Store32(base, core::kServiceMode, uint32_t(game::audio_a_core::service_mode::kAutomatic));

  for (const Text& t : kCoreTexts) rex::StoreString(base, t.address, t.text);
  for (uint32_t kind = 0; kind < 4; ++kind) {
    for (uint32_t i = 0; i < 3; ++i) rex::StoreString(base, kThreadTextAddresses[kind] + i * core::kTextStride, kThreadTexts[kind][i]);
  }
  for (const Text& t : kPlatformTexts) rex::StoreString(base, t.address, t.text);
}

}  // namespace

REX_IMAGE_DATA("audio_a", LayAudioAData)
