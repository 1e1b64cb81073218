#pragma once
// Layouts and numbers of the core's service group: the report buffers, the step registry, the
// thread configuration record and the library threads' records (big-endian words in guest memory).

#include <cstdint>

namespace game::audio_a_core {

// Every report buffer; a report keeps at most kTextBufferSize - 1 characters.
constexpr uint32_t kTextBufferSize = 256;

namespace step_registry {
constexpr int32_t kGroups = 8;
constexpr int32_t kSlots = 6;
// A slot: {function, user word, name}; free while its function is 0.
constexpr uint32_t kFunction = 0;
constexpr uint32_t kUserWord = 4;
constexpr uint32_t kName = 8;
constexpr uint32_t kSlotSize = 12;
}  // namespace step_registry

// The 24-byte thread configuration: priorities of threads 1-3, then their processors.
namespace thread_config {
constexpr uint32_t Priority(uint32_t thread_index) { return 4 * thread_index; }
constexpr uint32_t Processor(uint32_t thread_index) { return 12 + 4 * thread_index; }
constexpr uint32_t kSize = 24;
}  // namespace thread_config

// One library thread's record (three of them, threads 1-3 at indexes 0-2).
namespace library_thread {
constexpr uint32_t kCount = 3;
constexpr uint32_t kHandle = 0;
constexpr uint32_t kId = 4;
constexpr uint32_t kStop = 8;
constexpr uint32_t kEnded = 12;      // set to 1 by the thread just before it returns
// 1 when a stop gave up waiting for the thread: it holds a registry reference of its own and its
// handle stays open until a later start finds it ended.
constexpr uint32_t kAbandoned = 16;
constexpr uint32_t kSize = 20;
}  // namespace library_thread

// Values of the service mode word.
namespace service_mode {
constexpr int32_t kAutomatic = -1;
constexpr int32_t kAllGroups = 1;
constexpr int32_t kGameGroupOnly = 2;
constexpr int32_t kLateGroups = 3;
}  // namespace service_mode

// Thread modes of SndAStartThreads: 0 and 2 run the library threads, 1 leaves every group to the
// per-frame service.
namespace thread_mode {
constexpr int32_t kNoThreads = 1;
constexpr bool UsesLibraryThreads(int32_t mode) { return mode == 0 || mode == 2; }
}  // namespace thread_mode

}  // namespace game::audio_a_core
