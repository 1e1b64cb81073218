#pragma once
// An audio system for benchmarks: its render clients' frames go nowhere and nothing paces them, so a
// benchmark renders frames directly and measures only the work of making them.

#include "rex/audio/audio_system.h"

namespace corvane_bench {

class DiscardingAudioSystem : public rex::audio::AudioSystem {
 public:
  using AudioSystem::AudioSystem;
  struct Driver : rex::audio::AudioDriver {
    using AudioDriver::AudioDriver;
    void SubmitFrame(uint32_t) override {}
  };
  uint32_t CreateDriver(size_t, rex::thread::Semaphore*, rex::audio::AudioDriver** out) override {
    *out = new Driver(memory());
    return 0;
  }
  void DestroyDriver(rex::audio::AudioDriver* driver) override { delete driver; }
};

}  // namespace corvane_bench
