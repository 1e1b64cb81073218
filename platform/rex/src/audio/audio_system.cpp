/*
 * Connects guest audio callbacks to host playback. Each registered client has a driver, a
 * semaphore and a worker thread: the driver releases the semaphore when it has room, and the
 * worker then runs the guest callback. Frames come back through SubmitFrame, which passes them to
 * the client's driver. mutex_ guards the client table, but the guest callback runs without it.
 */
#include "rex/audio/audio_system.h"

#include "rex/dispatcher.h"
#include "rex/logging.h"

namespace rex::audio {

// The driver and the worker both keep pointers into this object, so it stays at one heap address
// and is freed only after both are gone.
struct AudioSystem::Client {
  uint32_t callback = 0;
  uint32_t callback_arg = 0;
  thread::Semaphore semaphore{0, kMaximumQueuedFrames};
  AudioDriver* driver = nullptr;
  system::XHostThread* worker = nullptr;
  std::atomic<bool> running{false};
};

AudioSystem::AudioSystem(runtime::FunctionDispatcher* dispatcher)
    : dispatcher_(dispatcher), memory_(dispatcher ? dispatcher->memory() : nullptr) {}

AudioSystem::~AudioSystem() = default;

uint32_t AudioSystem::Setup(system::KernelState* kernel_state) {
  kernel_state_ = kernel_state;
  Initialize();
  return system::X_STATUS_SUCCESS;
}

void AudioSystem::Shutdown() {
  // Empty slots just return an error, which is ignored here.
  for (size_t i = 0; i < kMaximumClientCount; ++i) UnregisterClient(i);
}

uint32_t AudioSystem::RegisterClient(uint32_t callback, uint32_t callback_arg, size_t* out_index,
                                     const PublishClient& publish) {
  if (!out_index || !kernel_state_) return system::X_STATUS_INVALID_PARAMETER;
  std::lock_guard lock(mutex_);
  size_t index = 0;
  while (index < kMaximumClientCount && clients_[index]) ++index;
  if (index == kMaximumClientCount) return system::X_STATUS_NO_MEMORY;

  auto client = std::make_unique<Client>();
  client->callback = callback;
  client->callback_arg = callback_arg;
  // The client is not in the table yet, so a failure here leaves the slot free.
  const uint32_t status = CreateDriver(index, &client->semaphore, &client->driver);
  if (status != system::X_STATUS_SUCCESS) return status;

  // The caller learns the index before the worker exists, so the guest callback cannot run ahead
  // of it.
  if (publish) publish(index);
  Client* c = client.get();
  c->running = true;
  c->worker = new system::XHostThread(kernel_state_, 0, 0, [this, c]() -> int {
    system::ThreadState* state = system::XThread::GetCurrentThread()->thread_state();
    const uint64_t arg = c->callback_arg;
    while (true) {
      c->semaphore.Wait();
      if (!c->running.load()) break;
      dispatcher_->ExecuteInterrupt(state, c->callback, &arg, 1);
    }
    return 0;
  });
  c->worker->set_name("Audio Worker");
  c->worker->Create();
  // The worker may already be inside its callback; a SubmitFrame from there waits for the mutex
  // held here and then finds the slot filled.
  clients_[index] = std::move(client);
  *out_index = index;
  return system::X_STATUS_SUCCESS;
}

void AudioSystem::StopClient(Client& client) {
  // Cleared before the release, so the woken worker sees it and leaves its loop. The driver is
  // destroyed only after the join.
  client.running = false;
  client.semaphore.Release(1);  // at the maximum the worker is awake anyway
  client.worker->Join();
  client.worker->Release();
  client.worker = nullptr;
  DestroyDriver(client.driver);
  client.driver = nullptr;
}

uint32_t AudioSystem::UnregisterClient(size_t index) {
  std::unique_ptr<Client> client;
  {
    std::lock_guard lock(mutex_);
    if (index >= kMaximumClientCount || !clients_[index]) return system::X_STATUS_INVALID_PARAMETER;
    // Only the removal happens under the lock. The worker's callback may be waiting for this mutex
    // in SubmitFrame, so joining the worker while holding it would deadlock.
    client = std::move(clients_[index]);
  }
  StopClient(*client);
  return system::X_STATUS_SUCCESS;
}

uint32_t AudioSystem::SubmitFrame(size_t index, uint32_t samples_address) {
  // Held through the submit, so the client cannot be removed and its driver destroyed in the
  // middle of it.
  std::lock_guard lock(mutex_);
  if (index >= kMaximumClientCount || !clients_[index]) return system::X_STATUS_INVALID_PARAMETER;
  clients_[index]->driver->SubmitFrame(samples_address);
  return system::X_STATUS_SUCCESS;
}

}  // namespace rex::audio
