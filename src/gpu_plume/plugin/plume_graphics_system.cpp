// ferrogpu: the plug-in's two entry points, and the graphics-system object's life cycle, threads and
// the guest physical memory it touches.

#include "plume_graphics_system.h"

#include <cstring>
#include <new>

#include "ferrogpu/pm4.h"
#include "ferrogpu/settle.h"

namespace ferrogpu {

using rex::system::XHostThread;

namespace {

// Both threads get this stack. The drain recurses on it, from RunIndirectBuffer through
// RunContiguous and ExecuteOpcode back to RunIndirectBuffer, and kMaxIndirectDepth stops that at
// four nested buffers.
constexpr uint32_t kThreadStackSize = 128 * 1024;
constexpr uint32_t kStatusSuccess = rex::system::X_STATUS_SUCCESS;
constexpr uint32_t kStatusUnsuccessful = rex::system::X_STATUS_UNSUCCESSFUL;
constexpr uint32_t kStatusInvalidParameter = rex::system::X_STATUS_INVALID_PARAMETER;

}  // namespace

rex::LogCategoryId Category() {
  // Registered by the first log call that gets here; later calls reuse the id, and the language
  // makes that first initialisation safe across threads.
  static const rex::LogCategoryId id = rex::RegisterLogCategory("core");
  return id;
}

PlumeGraphicsSystem::~PlumeGraphicsSystem() {
  // Comes first so that both threads have ended before the window and the members they use go
  // away. It returns at once when the system was never started or is already shut down.
  Shutdown();
  ReleaseThread(vsync_thread_);
  ReleaseThread(drain_thread_);
  // The window's handlers point at this object.
  if (window_mapped_) memory_->RemoveVirtualMappedRange(kRegisterWindowBase, this);
}

uint32_t PlumeGraphicsSystem::SetupPresentation(rex::ui::WindowedAppContext*) {
  Info("ferrogpu: no host presentation -- the native renderer owns its window");
  return kStatusSuccess;
}

uint32_t PlumeGraphicsSystem::SetupGuestGpu(rex::runtime::FunctionDispatcher* dispatcher,
                                            rex::system::KernelState* kernel_state) {
  if (!dispatcher || !kernel_state) {
    Error("ferrogpu: SetupGuestGpu called without a dispatcher or kernel state");
    return kStatusInvalidParameter;
  }
  dispatcher_ = dispatcher;
  kernel_state_ = kernel_state;
  memory_ = kernel_state->memory();
  if (!memory_ || !memory_->AddVirtualMappedRange(kRegisterWindowBase, kRegisterWindowMask, kRegisterWindowSize, this,
                                                  &ReadRegister, &WriteRegister)) {
    Error("ferrogpu: could not map the GPU register window at 0x7FC80000");
    return kStatusUnsuccessful;
  }
  // Set only once the mapping has succeeded, so after a failed setup the destructor does not
  // remove a range that was never added.
  window_mapped_ = true;
  // Must come before the threads start: the packet loops and WaitRegMem give up as soon as they
  // read false here.
  running_.exchange(true);
  StartThread(drain_thread_, "plume ring drain", [this] { return DrainLoop(); });
  StartThread(vsync_thread_, "plume vsync", [this] { return VsyncLoop(); });
  Info(
      "ferrogpu: guest GPU up -- registers mapped, ring drainer and vblank running (no draws are executed; "
      "drawing comes from the D3D9 hooks)");
  return kStatusSuccess;
}

void PlumeGraphicsSystem::SetInterruptCallback(uint32_t callback, uint32_t user_data) {
  // Stored ahead of the callback, whose release store publishes it: a thread that acquires the new
  // callback also sees this argument.
  interrupts_.user_data.store(user_data, std::memory_order_relaxed);
  interrupts_.callback.store(callback, std::memory_order_release);
  Info("ferrogpu: SetInterruptCallback({:08X}, {:08X})", callback, user_data);
}

void PlumeGraphicsSystem::InitializeRingBuffer(uint32_t physical_address, uint32_t size_log2) {
  ring_.read_pointer.store(0, std::memory_order_relaxed);
  // The argument is the log2 of the size in 8-byte units: 12 gives 1 << 15, or 32768 bytes. The
  // remainder keeps the shift below the width of the type.
  ring_.size.store(1u << ((size_log2 + 3) % 32), std::memory_order_relaxed);
  // Written last, with release order, so a thread that acquires the new base also sees the size
  // and the rewound read pointer.
  ring_.base.store(physical_address, std::memory_order_release);
  Info("ferrogpu: ring buffer at {:08X}, {} bytes", physical_address, ring_.size.load(std::memory_order_relaxed));
}

void PlumeGraphicsSystem::EnableReadPointerWriteBack(uint32_t physical_address, uint32_t /*block_size*/) {
  ring_.write_back_address.store(physical_address, std::memory_order_relaxed);
  Info("ferrogpu: read-pointer write-back to {:08X}", physical_address);
}

void PlumeGraphicsSystem::Shutdown() {
  // The exchange lets one caller through; a repeated call, such as the destructor's after an
  // explicit shutdown, does nothing.
  if (!running_.exchange(false)) return;
  ring_.wake.notify_all();
  StopThread(drain_thread_);
  StopThread(vsync_thread_);
  Info("ferrogpu: shut down");
}

// ---- threads ----

template <typename Body>
void PlumeGraphicsSystem::StartThread(XHostThread*& slot, const char* name, Body body) {
  auto* thread = new XHostThread(kernel_state_, kThreadStackSize, 0, std::move(body));
  ReleaseThread(slot);
  // The slot owns the object before the thread runs, so StopThread can find it from then on.
  slot = thread;
  thread->set_name(name);
  thread->Create();
}

// Waits for the thread to end. A thread may be asleep (on the fake clock in tests, or in a wait's poll
// interval), so sleeps are cut short until it is gone.
void PlumeGraphicsSystem::StopThread(XHostThread*& slot) {
  if (!slot) return;
  const int64_t slice_us = 1000;
  do {
    // Repeated after each timed-out wait, because a thread may pass its check of running_ just
    // before the flag clears and only then go to sleep, as WaitRegMem can.
    rex::thread::InterruptSleeps();
  } while (slot->Wait(0, 0, false, &slice_us) == rex::system::X_STATUS_TIMEOUT);
  // The thread drops its own reference after it has signalled its end; joining makes sure it is done
  // with the runtime before the caller may tear the runtime down.
  slot->Join();
  ReleaseThread(slot);
}

void PlumeGraphicsSystem::ReleaseThread(XHostThread*& slot) {
  // Clearing the slot makes a second release harmless.
  if (slot) slot->Release();
  slot = nullptr;
}

// ---- guest physical memory ----

uint8_t* PlumeGraphicsSystem::PhysicalRange(uint32_t physical, uint32_t size) const {
  // The sum is taken in 64 bits so that it cannot wrap: 0xFFFFFFF0 plus 0x20 gives 0x100000010 and
  // is refused, where 32 bits would give 0x10 and pass.
  if (size == 0 || uint64_t(physical) + size > rex::memory::kPhysicalSize) return nullptr;
  const rex::memory::BaseHeap* heap = memory_->physical_heap();
  // The heap is asked about the first and last byte, both included: four bytes at 0x1000 ask for
  // 0x1000 to 0x1003.
  if (!heap || heap->QueryRangeAccess(physical, physical + size - 1) == 0) return nullptr;
  return memory_->physical_membase() + physical;
}

uint8_t* PlumeGraphicsSystem::WritableRange(uint32_t physical, uint32_t size) {
  uint8_t* host = PhysicalRange(physical, size);
  // FirstReport is reached only on failure, so good ranges do not use up the one report. Reads
  // have a report of their own.
  if (!host && FirstReport(Fault::kMemoryWrite)) {
    Warn("ferrogpu: write of {} bytes at phys {:08X} lies outside guest memory -- skipped", size, physical);
  }
  return host;
}

const uint8_t* PlumeGraphicsSystem::ReadableRange(uint32_t physical, uint32_t size) {
  const uint8_t* host = PhysicalRange(physical, size);
  if (!host && FirstReport(Fault::kMemoryRead)) {
    Warn("ferrogpu: read of {} bytes at phys {:08X} lies outside guest memory -- skipped", size, physical);
  }
  return host;
}

void PlumeGraphicsSystem::StoreWithEndianMode(uint32_t address_word, uint32_t value) {
  // The low two bits of the address word choose the endian transform and the rest name the word:
  // 0xA0001002 stores at 0x1000 with mode 2.
  if (uint8_t* host = WritableRange(address_word & kPhysicalWordMask, 4)) {
    const uint32_t v = pm4::ApplyEndianMode(value, address_word & 3);
    std::memcpy(host, &v, 4);
  }
}

uint32_t PlumeGraphicsSystem::PollMemory(uint32_t address_word) const {
  uint32_t v;
  // No range check here: WaitRegMem checks once before its loop and ConditionalWrite just before
  // its call, both with this same mask.
  std::memcpy(&v, memory_->physical_membase() + (address_word & kPhysicalWordMask), 4);
  return pm4::ApplyEndianMode(v, address_word & 3);
}

void PlumeGraphicsSystem::StoreBigEndian(uint32_t physical, uint32_t value) {
  // The low two bits stay part of the address here, since this store takes no endian mode from
  // them.
  if (uint8_t* host = WritableRange(physical & kPhysicalMask, 4)) {
    rex::StoreBE32(host, value);
    // Keeps the stored word ahead of atomic stores this thread makes afterwards.
    std::atomic_thread_fence(std::memory_order_release);
  }
}

}  // namespace ferrogpu

extern "C" {

__attribute__((visibility("default"))) uint32_t rex_gpu_abi_version() { return rex::system::kGpuPluginAbiVersion; }

__attribute__((visibility("default"))) rex::system::IGraphicsSystem* rex_gpu_create(
    uint32_t version, const rex::system::GpuPluginHostParams* params) {
  // Checked before params is touched, since a host built for another ABI may lay that structure
  // out differently.
  if (version != rex::system::kGpuPluginAbiVersion) {
    ferrogpu::Error("ferrogpu: ABI {} requested, this plugin is {}", version, rex::system::kGpuPluginAbiVersion);
    return nullptr;
  }
  if (params && params->backend_name) {
    ferrogpu::Info("ferrogpu: host asked for backend '{}' -- not used, the native renderer creates its own device",
                   params->backend_name);
  }
  // A failed allocation of the object gives null, as a version mismatch does. The object is idle
  // until SetupGuestGpu maps the window and starts the threads.
  return new (std::nothrow) ferrogpu::PlumeGraphicsSystem();
}

// See ferrogpu/settle.h.
__attribute__((visibility("default"))) int ferrogpu_wait_settled(rex::system::IGraphicsSystem* system,
                                                                 uint32_t write_pointer) {
  // The cast is unchecked, so the pointer must come from rex_gpu_create. A 0 means the drain
  // parked in a wait or stopped.
  return static_cast<ferrogpu::PlumeGraphicsSystem*>(system)->WaitSettled(write_pointer) ? 1 : 0;
}
}
