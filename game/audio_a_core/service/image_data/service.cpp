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

// Pairs a host string with the guest address it is copied to. No slot size is kept, so nothing
// here stops a longer text from running into whatever lies behind its address.
struct Text {
  uint32_t address;
  const char* text;
};

// Each entry carries its own address, so the order of the rows has no meaning. The "%s" entry is a
// format and not a message: rewording it would change what gets printed through it.
constexpr Text kCoreTexts[] = {
    {game::ac::kTextDefaultError, "an error without a description"},
    {game::ac::kTextPlainFormat, "%s"},
    {game::ac::kTextPairSeparator, "/"},
    {game::ac::kTextDefaultStepName, "unnamed step"},
    {game::ac::kTextGlobalLockCreateFailed, "the global lock could not be created"},
    {game::ac::kTextGlobalLockEnterFailed, "the global lock could not be entered"},
    {game::ac::kTextGlobalLockLeaveFailed, "the global lock could not be left"},
    {game::ac::kTextStepGroupOutOfRange, "step group out of range"},
    {game::ac::kTextStepSlotOutOfRange, "step slot out of range"},
    {game::ac::kTextStepGroupFull, "step group full"},
    {game::ac::kTextStepSlotTaken, "step slot already taken, replaced"},
    {game::ac::kTextGroupLockCreateFailed, "a step group lock could not be created"},
    {game::ac::kTextGroupLockEnterFailed, "a step group lock could not be entered"},
    {game::ac::kTextGroupLockLeaveFailed, "a step group lock could not be left"},
    {game::ac::kTextThreadsAlreadyStarted, "library threads already started"},
    {game::ac::kTextThreadsNotStarted, "library threads not started"},
    {game::ac::kTextUnknownThreadMode, "unknown thread mode"},
    {game::ac::kTextThreadStillRunning, "a library thread of the last start still runs"},
    {game::ac::kTextFinishWithoutInit, "library finish without a start"},
    {game::ac::kTextPlayerLeftInUse, "a player was still in use after the library finished; destroyed"},
    {game::ac::kTextFileLayerStartedTwice, "file layer already started"},
    {game::ac::kTextFileLayerFinishWhileRunning, "file layer finish refused: the library still runs"},
    {game::ac::kTextFileLayerNotStarted, "file layer finish without a start"},
    {game::ac::kTextOutputStartedTwice, "output module already started"},
    {game::ac::kTextOutputFinishWhileRunning, "output module finish refused: the library still runs"},
    {game::ac::kTextOutputNotStarted, "output module finish without a start"},
    {game::ac::kTextPlayerStepName, "players and request queues"},
    {game::ac::kTextHandleStepName, "file devices, stream sources and data handles"},
    {game::ac::kTextEmptyStepName, "empty step"},
    {game::ac::kTextPrefixListFailed, "the prefix list could not be started"},
};

// Rows are the kinds of failure and columns the three threads. The rows pair up by position with
// kThreadTextAddresses, so reordering one table without the other would put a message under the
// wrong failure.
constexpr const char* kThreadTexts[][3] = {
    {"library thread 1 could not be created", "library thread 2 could not be created",
     "library thread 3 could not be created"},
    {"library thread 1 priority could not be set", "library thread 2 priority could not be set",
     "library thread 3 priority could not be set"},
    {"library thread 1 processor could not be set", "library thread 2 processor could not be set",
     "library thread 3 processor could not be set"},
    {"library thread 1 did not end", "library thread 2 did not end", "library thread 3 did not end"},
};
// Each address is that of the first thread's text; the texts of the other two follow at steps of
// kTextStride.
constexpr uint32_t kThreadTextAddresses[] = {game::ac::kTextThreadCreateFailed, game::ac::kTextThreadPriorityFailed,
                                             game::ac::kTextThreadProcessorFailed, game::ac::kTextThreadDidNotEnd};

// The 32 and 88 in these texts are wording only. No code here compares against them, so they have
// to be kept in step by hand with the sizes that are really checked.
constexpr Text kPlatformTexts[] = {
    {game::ap::kTextLockAreaNull, "lock work area is null"},
    {game::ap::kTextLockAreaTooSmall, "lock work area is smaller than 32 bytes"},
    {game::ap::kTextLockDestroyNull, "lock to destroy is null"},
    {game::ap::kTextLockEnterNull, "lock to enter is null"},
    {game::ap::kTextLockLeaveNull, "lock to leave is null"},
    {game::ap::kTextWorkerAreaBad, "worker work area is null or smaller than 88 bytes"},
    {game::ap::kTextWorkerEventFailed, "worker wake event could not be created"},
    {game::ap::kTextWorkerLockFailed, "worker lock could not be created"},
    {game::ap::kTextWorkerThreadFailed, "worker thread could not be created"},
    {game::ap::kTextWorkerDidNotStart, "worker thread did not start"},
    {game::ap::kTextWorkerInvalid, "worker is null or not ready"},
    {game::ap::kTextWorkerDestroyNull, "worker to destroy is null"},
    {game::ap::kTextWorkerDidNotEnd, "worker thread did not end"},
    {game::ap::kTextLayerLockEnterFailed, "platform lock could not be entered"},
    {game::ap::kTextLayerLockLeaveFailed, "platform lock could not be left"},
    {game::ap::kTextSubsysLockCreateFailed, "stream driver lock could not be created"},
    {game::ap::kTextSubsysLockEnterFailed, "stream driver lock could not be entered"},
    {game::ap::kTextSubsysLockLeaveFailed, "stream driver lock could not be left"},
};

// Fills the library's data directly in guest memory, with base as its host address. The stores do
// not read one another back, so their order is free as long as the addresses do not overlap.
void LayAudioAData(uint8_t* base) {
  // The word stored is the guest address of the log function, not a host pointer, since guest code
  // reads it from here.
  rex::Store32(base, game::ap::kPlatformErrorSink, game::ap::kSndAPlatformErrorLog);
  rex::Store32(base, game::ap::kPlatformErrorSink + 4, 0);

  // Both arrays are indexed by thread, counted from 0. The first two threads share processor 5 and
  // differ in priority, 2 against 1, while the third gets -15 on processor 3.
  const int32_t priorities[] = {2, 1, -15}, processors[] = {5, 5, 3};
  for (uint32_t i = 0; i < 3; ++i) {
    // The cast keeps the two's complement bits, so -15 is stored as 0xFFFFFFF1 and reads back as
    // -15 through a signed load.
    rex::Store32(base, game::ac::kDefaultThreadConfig + game::audio_a_core::thread_config::Priority(i), uint32_t(priorities[i]));
    rex::Store32(base, game::ac::kDefaultThreadConfig + game::audio_a_core::thread_config::Processor(i), uint32_t(processors[i]));
  }
  // Automatic is -1 and not 0, so zeroed memory would not stand for it and the word has to be
  // written.
  rex::Store32(base, game::ac::kServiceMode, uint32_t(game::audio_a_core::service_mode::kAutomatic));

  for (const Text& t : kCoreTexts) rex::StoreString(base, t.address, t.text);
  // The bounds 4 and 3 are written out and not taken from the tables, so a new failure kind needs
  // a row, an address and a larger bound. For kind 2 and i = 1 the text "library thread 2
  // processor could not be set" goes to kTextThreadProcessorFailed + kTextStride. A text longer
  // than the stride would have its tail overwritten by the next one; the longest now has 43
  // characters.
  for (uint32_t kind = 0; kind < 4; ++kind) {
    for (uint32_t i = 0; i < 3; ++i) rex::StoreString(base, kThreadTextAddresses[kind] + i * game::ac::kTextStride, kThreadTexts[kind][i]);
  }
  for (const Text& t : kPlatformTexts) rex::StoreString(base, t.address, t.text);
}

}  // namespace

// The function is local to this source file, so this registration is the one way it gets called.
REX_IMAGE_DATA("audio_a", LayAudioAData)
