// Data of audio library A's output module: the format every source voice is made with (16-bit
// stereo PCM at 48000 Hz, no extra bytes), the end-of-stream frame, the operation-set word, the
// constants of rate, routing and level, and the report texts. All values and wording are this
// port's: a ratio of 1/48000 per Hz against the 48000 Hz format, at most 4; surround and centre
// folded into stereo at 1/sqrt(2), stereo into mono at 1/2; levels in tenths of a decibel, silent at
// -96 dB and below, gain 10^(level/200).

#include <cmath>
#include <cstdint>

#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/output_records.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

using game::audio_a_platform::OutputReport;
using game::audio_a_platform::OutputReportText;

struct Text {
  OutputReport id;
  const char* text;
};

constexpr Text kTexts[] = {
    {OutputReport::kLockCreateFailed, "output lock could not be created"},
    {OutputReport::kDeviceTooManyChannels, "output voice has more than 6 channels"},
    {OutputReport::kSubmitFailed, "voice packet could not be queued (status %08X)"},
    {OutputReport::kEndMarkerFailed, "voice end marker could not be queued (status %08X)"},
    {OutputReport::kCreateOutNull, "voice create: null out pointer"},
    {OutputReport::kCreateNoHeap, "voice create: no process heap"},
    {OutputReport::kCreateNoBlock, "voice create: no memory for the voice"},
    {OutputReport::kCreateVoiceFailed, "voice create: source voice could not be created (status %08X)"},
    {OutputReport::kDestroyNull, "voice destroy: null voice"},
    {OutputReport::kDestroyNotInUse, "voice destroy: voice not in use"},
    {OutputReport::kStartNull, "voice start: null voice"},
    {OutputReport::kStartNotInUse, "voice start: voice not in use"},
    {OutputReport::kResetNull, "voice reset: null voice"},
    {OutputReport::kResetNotInUse, "voice reset: voice not in use"},
    {OutputReport::kPauseNull, "voice pause: null voice"},
    {OutputReport::kPauseNotInUse, "voice pause: voice not in use"},
    {OutputReport::kResumeNull, "voice resume: null voice"},
    {OutputReport::kResumeNotInUse, "voice resume: voice not in use"},
    {OutputReport::kIsPausedNull, "voice is-paused: null voice"},
    {OutputReport::kServiceNull, "voice service: null voice"},
    {OutputReport::kServiceNotInUse, "voice service: voice not in use"},
    {OutputReport::kEndOfDataNull, "voice end of data: null voice"},
    {OutputReport::kEndOfDataNotInUse, "voice end of data: voice not in use"},
    {OutputReport::kGetStateNull, "voice get state: null voice"},
    {OutputReport::kGetStateNotInUse, "voice get state: voice not in use"},
    {OutputReport::kGetRateNull, "voice get rate: null voice"},
    {OutputReport::kGetRateNotInUse, "voice get rate: voice not in use"},
    {OutputReport::kGetPositionNull, "voice get position: null voice"},
    {OutputReport::kGetPositionNotInUse, "voice get position: voice not in use"},
    {OutputReport::kSetRateNull, "voice set rate: null voice"},
    {OutputReport::kSetRateNotInUse, "voice set rate: voice not in use"},
    {OutputReport::kSetPitchNull, "voice set pitch: null voice"},
    {OutputReport::kSetPitchNotInUse, "voice set pitch: voice not in use"},
    {OutputReport::kChannelCountNull, "voice channel count: null voice"},
    {OutputReport::kChannelCountNotInUse, "voice channel count: voice not in use"},
    {OutputReport::kChannelCountBad, "voice channel count: count must be 1 or 2"},
    {OutputReport::kSetSourceNull, "voice set source: null voice or ring array"},
    {OutputReport::kSetSourceNotInUse, "voice set source: voice not in use"},
    {OutputReport::kSetSourceCountBad, "voice set source: count must be 1 or 2"},
    {OutputReport::kSendLevelNull, "voice send level: null voice"},
    {OutputReport::kSendLevelNotInUse, "voice send level: voice not in use"},
    {OutputReport::kSendLevelChannelBad, "voice send level: channel out of range"},
};
static_assert(std::size(kTexts) == size_t(OutputReport::kCount));

void LayAudioAOutputData(uint8_t* base) {
  rex::Store32(base, game::ap::kOutputOperationSet, 1);
  rex::Store16(base, game::ap::kOutputFormat + 0, 1);        // linear PCM
  rex::Store16(base, game::ap::kOutputFormat + 2, 2);        // channels
  rex::Store32(base, game::ap::kOutputFormat + 4, 48000);    // samples per second
  rex::Store32(base, game::ap::kOutputFormat + 8, 192000);   // bytes per second
  rex::Store16(base, game::ap::kOutputFormat + 12, 4);       // block alignment
  rex::Store16(base, game::ap::kOutputFormat + 14, 16);      // bits per sample
  rex::Store16(base, game::ap::kOutputFormat + 16, 0);       // no bytes follow a PCM format
  rex::Store32(base, game::ap::kOutputEndFrame, 0);          // one silent stereo frame
  rex::StoreF32(base, game::ap::kOutputMaxRatio, 4.0f);
  rex::StoreF32(base, game::ap::kOutputRatioPerHz, float(1.0 / 48000.0));
  rex::StoreF32(base, game::ap::kOutputSurroundFold, float(1.0 / std::sqrt(2.0)));
  rex::StoreF32(base, game::ap::kOutputMonoFold, 0.5f);
  rex::StoreF32(base, game::ap::kOutputSilentLevel, -960.0f);
  rex::StoreF32(base, game::ap::kOutputGainScale, float(1.0 / 200.0));
  rex::StoreF64(base, game::ap::kOutputGainBase, 10.0);
  for (const Text& t : kTexts) rex::StoreString(base, OutputReportText(t.id), t.text);
}

}  // namespace

REX_IMAGE_DATA("audio_a_output", LayAudioAOutputData)
