#pragma once
// What the loader's parts share: the position order and the weld of one mesh, and the worker
// threads' record that teardown uses to stop and join them before guest memory goes.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "rex/kernel.h"
#include "rex/ppc_context.h"

namespace game::shared_store {

// PositionLess on two 12-byte positions (three big-endian f32) as guest memory holds them.
bool PositionLess(const uint8_t* a, const uint8_t* b);

// Welds the converted mesh at `mesh` (create, count, assign, compact, destroy through the table).
void WeldMesh(PPCContext& ctx, uint8_t* base, uint32_t mesh);

// The loader worker threads of one kernel state. Teardown asks them to stop (each ends at its next
// model without installing anything) and joins them while the dispatcher and memory still stand.
class LoaderWorkers {
 public:
  explicit LoaderWorkers(rex::system::KernelState* kernel);
  ~LoaderWorkers();
  // Keeps a reference to a worker just created so teardown can join it.
  void Track(rex::system::XThread* thread);
  bool StopRequested() const { return stop_.load(std::memory_order_acquire); }
  // Asks every worker to stop and waits until each has ended.
  void StopAndJoin();
  // Workers tracked and not yet ended.
  uint32_t Running();

 private:
  void PruneEnded();

  rex::system::KernelState* kernel_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  bool hooked_ = false;
  std::vector<rex::system::XThread*> threads_;
};

LoaderWorkers& Workers();

}  // namespace game::shared_store
