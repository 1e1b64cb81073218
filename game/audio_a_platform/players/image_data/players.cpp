// Data of audio library A's request queues: their report texts (handed to the formatting report
// function, so none holds a conversion). The wording is this port's.

#include <cstdint>
#include <iterator>

#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/queue_records.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

constexpr const char* kQueueReportTexts[] = {
    "request queue: null ring",
    "request queue: all 64 queues are in use",
    "request queue push: null queue",
    "request queue push: null name",
    "request queue reset: null queue",
    "request queue state: null queue",
    "request queue stop: null queue",
    "request queue: the name of the next request changed since it was queued",
    "request queue: no stream source",
};
static_assert(std::size(kQueueReportTexts) == size_t(game::audio_a_platform::QueueReport::kCount));

void LayAudioAPlatformPlayersData(uint8_t* base) {
  for (uint32_t i = 0; i < std::size(kQueueReportTexts); ++i) {
    rex::StoreString(base, game::ap::kQueueReports + i * game::audio_a_platform::kQueueReportStride, kQueueReportTexts[i]);
  }
}

}  // namespace

REX_IMAGE_DATA("audio_a_platform_players", LayAudioAPlatformPlayersData)
