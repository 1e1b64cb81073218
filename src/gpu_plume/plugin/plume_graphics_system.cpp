// ferrogpu: the guest GPU's command processor. It owns the GPU register window, drains the ring
// buffer and the indirect buffers the guest's graphics code fills with PM4 packets, completes register
// and memory waits, writes fences back, and raises the vertical-blank and command-stream interrupts.
// It draws nothing: the native renderer draws from the hooked graphics calls.
//
// The command stream is guest-controlled input. Every range it names is checked against guest
// physical memory before it is read or written, every count is bounded by what is present, and a
// stream that breaks the rules is reported once and skipped; shutdown never waits on the guest.

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "pm4.h"
#include "rex/chrono.h"
#include "rex/dispatcher.h"
#include "rex/graphics_system.h"
#include "rex/guest_access.h"
#include "rex/kernel.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/xboxkrnl_video.h"

namespace {

using rex::memory::RingBuffer;
using rex::system::XHostThread;
using rex::system::XThread;

constexpr uint32_t kRegisterWindowBase = 0x7FC80000u;
constexpr uint32_t kRegisterWindowMask = 0xFFFF0000u;
constexpr uint32_t kRegisterWindowSize = 0x0000FFFFu;
constexpr uint32_t kRegisterCount = 0x5003;
constexpr uint32_t kMaxRegister = kRegisterCount - 1;
constexpr uint32_t kWritePointerNeverWritten = 0xBAADF00Du;
constexpr uint32_t kThreadStackSize = 128 * 1024;
constexpr uint32_t kPhysicalMask = 0x1FFFFFFFu;
constexpr uint32_t kPhysicalWordMask = 0x1FFFFFFCu;
constexpr uint32_t kMaxIndirectDepth = 4;
constexpr uint32_t kStatusSuccess = rex::system::X_STATUS_SUCCESS;
constexpr uint32_t kStatusUnsuccessful = rex::system::X_STATUS_UNSUCCESSFUL;
constexpr uint32_t kStatusInvalidParameter = rex::system::X_STATUS_INVALID_PARAMETER;
// A guest-requested poll interval beyond this many milliseconds is not honoured.
constexpr uint32_t kMaxWaitIntervalMs = 100;

// Registers with a meaning of their own.
enum : uint32_t {
  kRegRingReadPointer = 0x01C4,
  kRegRingWritePointer = 0x01C5,
  kRegScratchMask = 0x01DC,
  kRegScratchAddress = 0x01DD,
  kRegScratch0 = 0x0578,
  kRegWaitLatch = 0x0A31,
  kRegQueryLow = 0x0C44,
  kRegQueryHigh = 0x0C45,
  kRegChipId = 0x0F00,
  kRegChipRevision = 0x0F01,
  kRegDisplayHeight = 0x194C,
  kRegDisplayReady = 0x1951,
  kRegDisplaySize = 0x1961,
  kRegEvent = 0x21F9,
  kRegCountsAddress = 0x2325,
};

rex::LogCategoryId Category() {
  static const rex::LogCategoryId id = rex::RegisterLogCategory("core");
  return id;
}

template <typename... Args>
void Log(spdlog::level::level_enum level, spdlog::format_string_t<Args...> fmt, Args&&... args) {
  if (spdlog::logger* l = rex::GetLoggerRaw(Category()); l && l->should_log(level)) {
    l->log(level, fmt, std::forward<Args>(args)...);
  }
}
template <typename... Args>
void Info(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  Log(spdlog::level::info, fmt, std::forward<Args>(args)...);
}
template <typename... Args>
void Warn(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  Log(spdlog::level::warn, fmt, std::forward<Args>(args)...);
}
template <typename... Args>
void Error(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  Log(spdlog::level::err, fmt, std::forward<Args>(args)...);
}

// A switch counts by its presence, the empty value included.
bool EnvironmentSwitch(const char* name) { return std::getenv(name) != nullptr; }

// Decimal text as a number; text without digits gives 0.
double ParseDecimal(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == '+') ++text;
  double value = 0;
  const char* end = text + std::strlen(text);
  if (std::from_chars(text, end, value, std::chars_format::fixed | std::chars_format::scientific).ec != std::errc{}) {
    return 0;
  }
  return value;
}

uint64_t NowNs() { return rex::chrono::Clock::QueryHostTickCount(); }

// Kinds of malformed command stream; each is reported once per graphics system.
enum class Fault { kRing, kIndirectBuffer, kMemoryRead, kMemoryWrite, kWaitInterval, kCallback, kVblankBehind, kCount };

// The packets of a ring stretch or of an indirect buffer: a ring reader plus the bytes still to walk.
struct PacketReader {
  RingBuffer ring;
  uint32_t available;  // bytes

  uint32_t Read() {
    available -= 4;
    return ring.ReadAndSwap32();
  }
  void Skip(uint32_t bytes) {
    available -= bytes;
    ring.AdvanceRead(bytes);
  }
};

// The payload of one type-3 packet. Words past the packet's own count read 0, so a short packet
// never makes a handler read the next packet or past the buffer.
struct Payload {
  const uint8_t* buffer;
  uint32_t capacity;
  uint32_t start;
  uint32_t count;
  uint32_t operator[](uint32_t i) const {
    if (i >= count) return 0;
    return rex::LoadBE32(buffer + (uint64_t(start) + 4ull * i) % capacity);
  }
};

class PlumeGraphicsSystem final : public rex::system::IGraphicsSystem {
 public:
  PlumeGraphicsSystem() : read_counts_(new std::atomic<uint32_t>[kRegisterCount]) {
    for (auto& r : registers_) r.store(0, std::memory_order_relaxed);
    for (uint32_t i = 0; i < kRegisterCount; ++i) read_counts_[i].store(0, std::memory_order_relaxed);
  }

  ~PlumeGraphicsSystem() override {
    Shutdown();
    ReleaseThread(vsync_thread_);
    ReleaseThread(drain_thread_);
    // The window's handlers point at this object.
    if (window_mapped_) memory_->RemoveVirtualMappedRange(kRegisterWindowBase, this);
  }

  uint32_t SetupPresentation(rex::ui::WindowedAppContext*) override {
    Info("ferrogpu: no host presentation -- the native renderer owns its window");
    return kStatusSuccess;
  }

  uint32_t SetupGuestGpu(rex::runtime::FunctionDispatcher* dispatcher,
                         rex::system::KernelState* kernel_state) override {
    if (!dispatcher || !kernel_state) {
      Error("ferrogpu: SetupGuestGpu called without a dispatcher or kernel state");
      return kStatusInvalidParameter;
    }
    dispatcher_ = dispatcher;
    kernel_state_ = kernel_state;
    memory_ = kernel_state->memory();
    if (!memory_ || !memory_->AddVirtualMappedRange(kRegisterWindowBase, kRegisterWindowMask, kRegisterWindowSize,
                                                    this, &ReadRegister, &WriteRegister)) {
      Error("ferrogpu: could not map the GPU register window at 0x7FC80000");
      return kStatusUnsuccessful;
    }
    window_mapped_ = true;
    running_.exchange(true);
    StartThread(drain_thread_, "plume ring drain", [this] { return DrainLoop(); });
    StartThread(vsync_thread_, "plume vsync", [this] { return VsyncLoop(); });
    Info(
        "ferrogpu: guest GPU up -- registers mapped, ring drainer and vblank running (no draws are executed; "
        "drawing comes from the D3D9 hooks)");
    return kStatusSuccess;
  }

  uint32_t ReservedSlot3() override { return 0; }
  rex::ui::UiProvider* GetUiProvider() override { return nullptr; }
  rex::ui::Presenter* GetPresenter() override { return nullptr; }

  void SetInterruptCallback(uint32_t callback, uint32_t user_data) override {
    interrupt_user_data_.store(user_data, std::memory_order_relaxed);
    interrupt_callback_.store(callback, std::memory_order_release);
    Info("ferrogpu: SetInterruptCallback({:08X}, {:08X})", callback, user_data);
  }

  void InitializeRingBuffer(uint32_t physical_address, uint32_t size_log2) override {
    read_pointer_.store(0, std::memory_order_relaxed);
    ring_size_.store(1u << ((size_log2 + 3) % 32), std::memory_order_relaxed);
    ring_base_.store(physical_address, std::memory_order_release);
    Info("ferrogpu: ring buffer at {:08X}, {} bytes", physical_address, ring_size_.load(std::memory_order_relaxed));
  }

  void EnableReadPointerWriteBack(uint32_t physical_address, uint32_t /*block_size*/) override {
    write_back_address_.store(physical_address, std::memory_order_relaxed);
    Info("ferrogpu: read-pointer write-back to {:08X}", physical_address);
  }

  void ReservedSlot9() override {}

  void Shutdown() override {
    if (!running_.exchange(false)) return;
    drain_cv_.notify_all();
    StopThread(drain_thread_);
    StopThread(vsync_thread_);
    Info("ferrogpu: shut down");
  }

 private:
  // ---- threads ----

  template <typename Body>
  void StartThread(XHostThread*& slot, const char* name, Body body) {
    auto* thread = new XHostThread(kernel_state_, kThreadStackSize, 0, std::move(body));
    ReleaseThread(slot);
    slot = thread;
    thread->set_name(name);
    thread->Create();
  }

  // Waits for the thread to end. A thread may be asleep (on the fake clock in tests, or in a wait's
  // poll interval), so sleeps are cut short until it is gone.
  static void StopThread(XHostThread*& slot) {
    if (!slot) return;
    const int64_t slice_us = 1000;
    do {
      rex::thread::InterruptSleeps();
    } while (slot->Wait(0, 0, false, &slice_us) == rex::system::X_STATUS_TIMEOUT);
    // The thread drops its own reference after it has signalled its end; joining makes sure it is
    // done with the runtime before the caller may tear the runtime down.
    slot->Join();
    ReleaseThread(slot);
  }

  static void ReleaseThread(XHostThread*& slot) {
    if (slot) slot->Release();
    slot = nullptr;
  }

  bool FirstReport(Fault fault) { return !fault_reported_[size_t(fault)].exchange(true); }

  // ---- guest physical memory ----

  // Host pointer of [physical, physical + size) when all of it is allocated guest physical memory,
  // null otherwise.
  uint8_t* PhysicalRange(uint32_t physical, uint32_t size) const {
    if (size == 0 || uint64_t(physical) + size > rex::memory::kPhysicalSize) return nullptr;
    const rex::memory::BaseHeap* heap = memory_->physical_heap();
    if (!heap || heap->QueryRangeAccess(physical, physical + size - 1) == 0) return nullptr;
    return memory_->physical_membase() + physical;
  }

  // Host pointer of `size` bytes to be written at a physical address named by the command stream.
  uint8_t* WritableRange(uint32_t physical, uint32_t size) {
    uint8_t* host = PhysicalRange(physical, size);
    if (!host && FirstReport(Fault::kMemoryWrite)) {
      Warn("ferrogpu: write of {} bytes at phys {:08X} lies outside guest memory -- skipped", size, physical);
    }
    return host;
  }

  const uint8_t* ReadableRange(uint32_t physical, uint32_t size) {
    const uint8_t* host = PhysicalRange(physical, size);
    if (!host && FirstReport(Fault::kMemoryRead)) {
      Warn("ferrogpu: read of {} bytes at phys {:08X} lies outside guest memory -- skipped", size, physical);
    }
    return host;
  }

  // The GPU stores in its own little-endian order after the address word's endian transform.
  void StoreWithEndianMode(uint32_t address_word, uint32_t value) {
    if (uint8_t* host = WritableRange(address_word & kPhysicalWordMask, 4)) {
      const uint32_t v = ferrogpu::pm4::ApplyEndianMode(value, address_word & 3);
      std::memcpy(host, &v, 4);
    }
  }

  // Loads the word a memory poll looks at; the caller has checked the range.
  uint32_t PollMemory(uint32_t address_word) const {
    uint32_t v;
    std::memcpy(&v, memory_->physical_membase() + (address_word & kPhysicalWordMask), 4);
    return ferrogpu::pm4::ApplyEndianMode(v, address_word & 3);
  }

  void StoreBigEndian(uint32_t physical, uint32_t value) {
    if (uint8_t* host = WritableRange(physical & kPhysicalMask, 4)) {
      rex::StoreBE32(host, value);
      std::atomic_thread_fence(std::memory_order_release);
    }
  }

  // ---- register window ----

  uint32_t Register(uint32_t index) const { return registers_[index].load(std::memory_order_relaxed); }
  void SetRegister(uint32_t index, uint32_t value) { registers_[index].store(value, std::memory_order_relaxed); }

  static uint32_t ReadRegister(PPCContext*, void* context, uint32_t address) {
    return static_cast<PlumeGraphicsSystem*>(context)->OnRead((address >> 2) & 0x3FFF);
  }

  static void WriteRegister(PPCContext*, void* context, uint32_t address, uint32_t value) {
    static_cast<PlumeGraphicsSystem*>(context)->OnWrite((address >> 2) & 0x3FFF, value);
  }

  static rex::kernel::xboxkrnl::X_VIDEO_MODE QueryVideoMode() {
    rex::kernel::xboxkrnl::X_VIDEO_MODE mode{};
    rex::kernel::xboxkrnl::VdQueryVideoMode(&mode);
    return mode;
  }

  uint32_t OnRead(uint32_t index) {
    if (read_counts_[index].fetch_add(1, std::memory_order_relaxed) + 1 == 2000) {
      Warn("ferrogpu: guest has read register {:04X} 2000 times (value {:08X}) -- it is probably spinning on it",
           index, Register(index));
    }
    switch (index) {
      case kRegChipId: return 0x08100748u;
      case kRegChipRevision: return 0x0000200Eu;
      case kRegDisplayHeight: {
        const auto mode = QueryVideoMode();
        return std::min(rex::LoadBE32(&mode.display_height), 0xFFFu);
      }
      case kRegDisplayReady: return 1;
      case kRegDisplaySize: {
        const auto mode = QueryVideoMode();
        return std::min(rex::LoadBE32(&mode.display_width), 0xFFFu) << 16 |
               std::min(rex::LoadBE32(&mode.display_height), 0xFFFu);
      }
      default: return Register(index);
    }
  }

  void OnWrite(uint32_t index, uint32_t value) {
    if (index != kRegRingWritePointer) {
      WritePacketRegister(index, value);
      return;
    }
    if (write_pointer_writes_.fetch_add(1, std::memory_order_relaxed) < 4) {
      Info("ferrogpu: guest set the ring write pointer to {:08X}", value);
    }
    // The register is stored first, so a packet the drain runs at once may still overwrite it.
    SetRegister(kRegRingWritePointer, value);
    write_pointer_.exchange(value);
    drain_cv_.notify_one();
  }

  void WritePacketRegister(uint32_t index, uint32_t value) {
    if (index > kMaxRegister) return;
    if (index == kRegWaitLatch) {
      SetRegister(index, value | 0x80000000u);
      return;
    }
    SetRegister(index, value);
    if ((index & 0x7FF8) != kRegScratch0) return;
    const uint32_t n = index - kRegScratch0;
    if (!(Register(kRegScratchMask) >> n & 1)) return;
    const uint32_t target = Register(kRegScratchAddress) + 4 * n;
    StoreBigEndian(target, value);
    if (scratch_write_backs_.fetch_add(1, std::memory_order_relaxed) < 8) {
      Warn("ferrogpu: scratch writeback -- reg {} value {:08X} -> phys {:08X}", n, value, target);
    }
    if (n == 1 && vblanks_delivered_.load(std::memory_order_relaxed) < 2400 &&
        latch_messages_.load(std::memory_order_relaxed) < 80) {
      latch_messages_.fetch_add(1, std::memory_order_relaxed);
      Warn("ferrogpu: latch reg1 {} value {:08X} at +{:.2f}ms after tick (vblank {}, {} swaps seen)",
           value ? "SET" : "stream-clear", value, MsSinceVblank(), vblanks_delivered_.load(std::memory_order_relaxed),
           swap_counter_.load(std::memory_order_relaxed));
    }
  }

  double MsSinceVblank() const {
    return double(int64_t(NowNs()) - last_vblank_ns_.load(std::memory_order_relaxed)) / 1e6;
  }

  // ---- ring drain ----

  int DrainLoop() {
    while (running_.load(std::memory_order_acquire)) {
      const uint32_t w = write_pointer_.load(std::memory_order_acquire);
      const uint32_t base = ring_base_.load(std::memory_order_acquire);
      const uint32_t size = ring_size_.load(std::memory_order_relaxed);
      if (w == kWritePointerNeverWritten || w == read_pointer_.load(std::memory_order_relaxed) || base == 0 ||
          !memory_) {
        // The writer signals without the mutex, so a wake-up can be missed; the pointer is looked at
        // again under the mutex, which narrows that window, and the wait is bounded to 1 ms.
        std::unique_lock lock(drain_mutex_);
        drain_cv_.wait_for(lock, std::chrono::milliseconds(1),
                           [&] { return write_pointer_.load(std::memory_order_acquire) != w || !running_.load(); });
        continue;
      }
      DrainStretch(base, size, w);
      read_pointer_.store(w, std::memory_order_relaxed);
      SetRegister(kRegRingReadPointer, w);
      if (packets_walked_ <= 7) Info("ferrogpu: drained to {:08X} ({} packets walked so far)", w, packets_walked_);
      WriteBackReadPointer(w);
    }
    return 0;
  }

  void DrainStretch(uint32_t base, uint32_t size, uint32_t w) {
    uint8_t* host = size >= 4 ? PhysicalRange(base & kPhysicalMask, size) : nullptr;
    if (!host) {
      if (FirstReport(Fault::kRing)) {
        Warn("ferrogpu: ring buffer at {:08X} ({} bytes) lies outside guest memory -- its packets are dropped", base,
             size);
      }
      return;
    }
    PacketReader reader{RingBuffer(host, size), 0};
    reader.ring.set_read_offset(read_pointer_.load(std::memory_order_relaxed) * 4);
    reader.ring.set_write_offset(w * 4);
    reader.available = reader.ring.read_count();
    while (reader.available >= 4 && running_.load(std::memory_order_relaxed)) {
      if (!ExecutePacket(reader)) break;
      current_read_pointer_ = reader.ring.read_offset() / 4;
    }
  }

  void WriteBackReadPointer(uint32_t value) {
    if (const uint32_t address = write_back_address_.load(std::memory_order_relaxed)) StoreBigEndian(address, value);
  }

  bool ExecutePacket(PacketReader& reader) {
    ++packets_walked_;
    const uint32_t header = reader.Read();
    if (header == 0) return true;
    const uint32_t count = ferrogpu::pm4::PacketCount(header);
    switch (ferrogpu::pm4::PacketType(header)) {
      case 0: {
        if (reader.available < 4 * count) return false;
        const uint32_t first = header & 0x7FFF;
        const bool one_register = header & 0x8000;
        for (uint32_t i = 0; i < count; ++i) WritePacketRegister(one_register ? first : first + i, reader.Read());
        return true;
      }
      case 1: {
        if (reader.available < 8) return false;
        const uint32_t a = reader.Read();
        const uint32_t b = reader.Read();
        WritePacketRegister(header & 0x7FF, a);
        WritePacketRegister((header >> 11) & 0x7FF, b);
        return true;
      }
      case 2: return true;
      default: return ExecuteType3(reader, header, count);
    }
  }

  static bool IsSweepOpcode(uint32_t opcode) {
    using namespace ferrogpu::pm4;
    switch (opcode) {
      case kRegRmw: case kQueryEvent: case kLoadRegisterBlock: case kLoadRegisterBlockFromMemory: case kRegToMem:
      case kCondWrite: case kEventWrite: case kClearMemoryWord: case kSetConstant: case kSetConstantAlt:
      case kEventWriteExtent:
        return true;
      default: return false;
    }
  }

  bool ExecuteType3(PacketReader& reader, uint32_t header, uint32_t count) {
    using namespace ferrogpu::pm4;
    if (reader.available < 4 * count) return false;
    const uint32_t opcode = Type3Opcode(header);
    const Payload p{reader.ring.buffer(), reader.ring.capacity(), reader.ring.read_offset(), count};
    static const bool no_bin = EnvironmentSwitch("KV_PLUME_NOBIN");
    if (Type3Predicated(header) && !no_bin && ((bin_select_ & bin_mask_) == 0 || opcode == kSwapMarker)) {
      if (predicated_skips_++ < 8) {
        Warn("ferrogpu: predicated SKIP opcode {:02X} ({} words) select={:016X} mask={:016X}", opcode, count,
             bin_select_, bin_mask_);
      }
      reader.Skip(4 * count);
      return true;
    }
    static const bool no_sweep = EnvironmentSwitch("KV_PLUME_NOSWEEP");
    if (no_sweep && IsSweepOpcode(opcode)) {
      reader.Skip(4 * count);
      return true;
    }
    if (!opcode_seen_[opcode]) {
      opcode_seen_[opcode] = true;
      Warn("ferrogpu: first PM4 type-3 opcode {:02X} ({} words)", opcode, count);
    }
    const bool consumed = ExecuteOpcode(opcode, p);
    reader.Skip(4 * count);
    return consumed;
  }

  // Runs one type-3 packet. False only when a wait inside it was abandoned at shutdown.
  bool ExecuteOpcode(uint32_t opcode, const Payload& p) {
    using namespace ferrogpu::pm4;
    switch (opcode) {
      case kRegRmw: {
        const uint32_t r = p[0] & 0x1FFF;
        const uint32_t and_mask = (p[0] >> 31) ? Register(p[1] & 0x1FFF) : p[1];
        const uint32_t or_mask = (p[0] >> 30 & 1) ? Register(p[2] & 0x1FFF) : p[2];
        WritePacketRegister(r, (Register(r) & and_mask) | or_mask);
        break;
      }
      case kQueryEvent:
        if (p[0] & 0x100) {
          SetRegister(kRegEvent, 8);
          const uint32_t bit = p[0] & 0x3F;
          const uint32_t reg = bit < 32 ? kRegQueryLow : kRegQueryHigh;
          SetRegister(reg, Register(reg) | (1u << (bit & 31)));
        } else {
          SetRegister(kRegEvent, 7);
        }
        break;
      case kLoadRegisterBlock:
        if (const auto first = RegisterBlockStart(p[0]); first && p.count >= 2) {
          for (uint32_t i = 1; i < p.count; ++i) WritePacketRegister(*first + i - 1, p[i]);
        }
        break;
      case kLoadRegisterBlockFromMemory: {
        const uint32_t n = p[2] & 0xFFF;
        const auto first = RegisterBlockStart(p[1]);
        if (n == 0 || !first) break;
        if (const uint8_t* src = ReadableRange(p[0] & kPhysicalMask, 4 * n)) {
          for (uint32_t i = 0; i < n; ++i) WritePacketRegister(*first + i, rex::LoadBE32(src + 4 * i));
        }
        break;
      }
      case kIndirectBuffer:
      case kIndirectBufferAlt:
        RunIndirectBuffer(p[0] & kPhysicalMask, p[1] & 0xFFFFF);
        break;
      case kWaitRegMem: return WaitRegMem(p);
      case kMemWrite:
        for (uint32_t i = 1; i < p.count; ++i) StoreWithEndianMode(p[0] + 4 * (i - 1), p[i]);
        break;
      case kRegToMem: StoreWithEndianMode(p[1], Register(p[0] & 0x1FFF)); break;
      case kCondWrite: ConditionalWrite(p); break;
      case kEventWrite: SetRegister(kRegEvent, p[0] & 0x3F); break;
      case kClearMemoryWord:
        if (uint8_t* host = WritableRange(p[0] & kPhysicalWordMask, 4)) std::memset(host, 0, 4);
        break;
      case kSetBinMask: SetBin(bin_mask_, uint64_t(p[0]) << 32 | p[1], 0, "MASK64"); break;
      case kSetBinSelect: SetBin(bin_select_, uint64_t(p[0]) << 32 | p[1], 0, "SELECT64"); break;
      case kInterrupt: {
        const uint32_t mask = p[0];
        if (interrupt_packets_.fetch_add(1, std::memory_order_relaxed) < 4) {
          Warn("ferrogpu: command-stream INTERRUPT, cpu mask {:02X}", mask);
        }
        for (uint32_t cpu = 0; cpu < 6; ++cpu) {
          if (mask >> cpu & 1) DispatchInterrupt(1, cpu);
        }
        break;
      }
      case kSetConstant:
      case kSetConstantAlt:
        for (uint32_t i = 1; i < p.count; ++i) WritePacketRegister((p[0] & 0xFFFF) + i - 1, p[i]);
        break;
      case kEventWriteShadow: {
        const bool counter = p[0] >> 31;
        const uint32_t value = counter ? swap_counter_.load(std::memory_order_relaxed) : p[2];
        StoreWithEndianMode(p[1], value);
        if (event_shadow_writes_++ < 16) {
          Warn("ferrogpu: EVENT_WRITE_SHD -> phys {:08X} = {:08X}{}", p[1] & 0xFFFFFFFCu, value,
               counter ? " (counter)" : "");
        }
        break;
      }
      case kEventWriteExtent: {
        SetRegister(kRegEvent, p[0] & 0x3F);
        static constexpr uint8_t kExtent[12] = {0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 0, 1};
        if (uint8_t* host = WritableRange(p[1] & kPhysicalWordMask, sizeof(kExtent))) {
          std::memcpy(host, kExtent, sizeof(kExtent));
        }
        break;
      }
      case kEventWriteZpd: OcclusionCounts(); break;
      case kSetBinMaskLo: SetBin(bin_mask_, p[0], kHighHalf, "MASK_LO"); break;
      case kSetBinMaskHi: SetBin(bin_mask_, uint64_t(p[0]) << 32, kLowHalf, "MASK_HI"); break;
      case kSetBinSelectLo: SetBin(bin_select_, p[0], kHighHalf, "SELECT_LO"); break;
      case kSetBinSelectHi: SetBin(bin_select_, uint64_t(p[0]) << 32, kLowHalf, "SELECT_HI"); break;
      case kSwapMarker: swap_counter_.fetch_add(1, std::memory_order_relaxed); break;
      default: break;
    }
    return true;
  }

  static constexpr uint64_t kLowHalf = 0x00000000FFFFFFFFull;
  static constexpr uint64_t kHighHalf = 0xFFFFFFFF00000000ull;

  // Replaces the bits of a bin register outside `kept` and reports the change.
  void SetBin(uint64_t& bin, uint64_t bits, uint64_t kept, const char* name) {
    bin = (bin & kept) | bits;
    if (bin_changes_++ < 16) {
      Warn("ferrogpu: SET_BIN_{} -> select={:016X} mask={:016X}", name, bin_select_, bin_mask_);
    }
  }

  void RunIndirectBuffer(uint32_t address, uint32_t length) {
    if (indirect_buffers_++ < 4) Warn("ferrogpu: indirect buffer at {:08X}, {} words", address, length);
    if (length == 0) return;
    if (indirect_depth_ >= kMaxIndirectDepth) {
      Warn("ferrogpu: indirect buffer SKIPPED at depth {} ({} words) -- fences inside it are lost", indirect_depth_,
           length);
      return;
    }
    uint8_t* host = PhysicalRange(address, 4 * length);
    if (!host) {
      if (FirstReport(Fault::kIndirectBuffer)) {
        Warn("ferrogpu: indirect buffer at {:08X} ({} words) lies outside guest memory -- skipped", address, length);
      }
      return;
    }
    ++indirect_depth_;
    // The buffer is walked from its start to its end.
    PacketReader reader{RingBuffer(host, 4 * length), 4 * length};
    while (reader.available >= 4 && running_.load(std::memory_order_relaxed)) {
      if (!ExecutePacket(reader)) {
        Warn("ferrogpu: packet failed inside indirect buffer at {:08X} -- {} of {} words abandoned", address,
             reader.available / 4, length);
        break;
      }
    }
    --indirect_depth_;
  }

  // Publishes how far the ring has been walked while the drain waits, so the guest's ring-space
  // waits can complete.
  void PublishProgress() {
    if (current_read_pointer_ == published_read_pointer_) return;
    published_read_pointer_ = current_read_pointer_;
    SetRegister(kRegRingReadPointer, current_read_pointer_);
    WriteBackReadPointer(current_read_pointer_);
  }

  uint32_t PollRegister(uint32_t index) {
    if (index == kRegWaitLatch) {
      SetRegister(kRegWaitLatch, 0);
      return 0;
    }
    return index > kMaxRegister ? 0 : Register(index);
  }

  bool WaitRegMem(const Payload& p) {
    const uint32_t control = p[0], target = p[1], reference = p[2], mask = p[3];
    const uint32_t function = control & 7;
    const bool memory = control & 0x10;
    const char* kind = memory ? "mem" : "reg";
    if (wait_packets_++ < 8) {
      Warn("ferrogpu: WAIT_REG_MEM {} {:08X} op={} ref={:08X} mask={:08X}", kind, target, function, reference, mask);
    }
    if (memory && !ReadableRange(target & kPhysicalWordMask, 4)) return true;
    uint32_t interval_ms = std::max(p[4], 256u) >> 8;
    if (interval_ms > kMaxWaitIntervalMs) {
      if (FirstReport(Fault::kWaitInterval)) {
        Warn("ferrogpu: WAIT_REG_MEM poll interval {:08X} is out of range -- polling every {} ms instead", p[4],
             kMaxWaitIntervalMs);
      }
      interval_ms = kMaxWaitIntervalMs;
    }
    const uint64_t start = NowNs();
    PublishProgress();
    uint64_t spins = 1;
    for (;; ++spins) {
      const uint32_t value = memory ? PollMemory(target) : PollRegister(target);
      if (ferrogpu::pm4::Compare(function, value & mask, reference)) break;
      if (!running_.load(std::memory_order_relaxed)) return false;
      if (spins == 1000) {
        Warn("ferrogpu: WAIT_REG_MEM parked 1000 spins -- {} {:08X} op={} ref={:08X} mask={:08X} current={:08X}", kind,
             target, function, reference, mask, value);
      }
      if (spins < 500 || NowNs() - start < 4'000'000) {
        std::this_thread::yield();
      } else {
        rex::thread::Sleep(uint64_t(interval_ms) * 1000);
      }
    }
    if (spins > 1) {
      const double elapsed = double(NowNs() - start) / 1e6;
      total_wait_ms_.store(total_wait_ms_.load(std::memory_order_relaxed) + elapsed, std::memory_order_relaxed);
      if (elapsed >= 1.0) {
        const uint32_t n = long_waits_.fetch_add(1, std::memory_order_relaxed) + 1;
        if (n <= 40) {
          Warn(
              "ferrogpu: WAIT_REG_MEM park #{} took {:.2f}ms, cleared {:+.2f}ms after tick -- {} {:08X} op={} "
              "ref={:08X} mask={:08X}",
              n, elapsed, MsSinceVblank(), kind, target, function, reference, mask);
        }
      }
    }
    return true;
  }

  void ConditionalWrite(const Payload& p) {
    const uint32_t control = p[0];
    uint32_t value;
    if (control & 0x10) {
      if (!ReadableRange(p[1] & kPhysicalWordMask, 4)) return;
      value = PollMemory(p[1]);
    } else {
      value = Register(p[1] & 0x1FFF);
    }
    if (!ferrogpu::pm4::Compare(control & 7, value & p[3], p[2])) return;
    if (control & 0x100) {
      StoreWithEndianMode(p[4], p[5]);
    } else {
      WritePacketRegister(p[4] & 0x1FFF, p[5]);
    }
  }

  // The occlusion-count record of eight words at the address in the counts register.
  void OcclusionCounts() {
    const uint32_t address = Register(kRegCountsAddress);
    const uint32_t physical = address & kPhysicalMask;
    uint8_t* host = address ? WritableRange(physical, 32) : nullptr;
    uint32_t words[8] = {};
    if (host) std::memcpy(words, host, 32);  // little-endian host: the words as the GPU reads them
    if (zpd_packets_++ < 12) {
      Warn("ferrogpu: ZPD #{} counts_addr={:08X} struct: {:08X} {:08X} {:08X} {:08X} {:08X} {:08X} {:08X} {:08X}",
           zpd_packets_ - 1, address, words[0], words[1], words[2], words[3], words[4], words[5], words[6],
           words[7]);
    }
    if (!host) return;
    auto marker = [&](int i) { return rex::LoadBE32(host + 4 * i) == 0xFFFFFEEDu; };
    const bool found = (marker(4) && marker(5)) || (marker(2) && marker(3));
    std::memset(host, 0, 32);
    if (found) {
      static constexpr uint8_t kThousand[4] = {0xE8, 0x03, 0x00, 0x00};
      std::memcpy(host, kThousand, 4);
      std::memcpy(host + 16, kThousand, 4);
    }
  }

  // ---- interrupts and vertical blank ----

  void DispatchInterrupt(uint32_t source, uint32_t cpu) {
    const uint32_t callback = interrupt_callback_.load(std::memory_order_acquire);
    if (!callback || !dispatcher_) return;
    XThread* thread = XThread::GetCurrentThread();
    if (!thread) return;
    thread->SetActiveCpu(uint8_t(cpu));
    const uint64_t args[2] = {source, interrupt_user_data_.load(std::memory_order_relaxed)};
    // The callback address is the guest's; a bad one must not end the plug-in's thread.
    auto failed = [&](const char* why) {
      if (FirstReport(Fault::kCallback)) {
        Warn("ferrogpu: interrupt callback {:08X} failed: {} -- the interrupt is dropped", callback, why);
      }
    };
    try {
      dispatcher_->ExecuteInterrupt(thread->thread_state(), callback, args, 2);
    } catch (const std::exception& e) {
      failed(e.what());
      return;
    } catch (...) {
      failed("unknown exception");
      return;
    }
    if (source == 0 && (vblanks_delivered_.fetch_add(1, std::memory_order_relaxed) + 1) % 600 == 0) HealthReport();
  }

  int VsyncLoop() {
    double rate = 60;
    if (const char* text = std::getenv("KV_PLUME_VBLANKHZ")) {
      const double value = ParseDecimal(text);
      if (value >= 1 && value <= 1000) {
        rate = value;
        Warn(
            "ferrogpu: KV_PLUME_VBLANKHZ={} -- the guest paces off this 1:1, so the GAME SPEED changes with it. "
            "Diagnostic only.",
            rate);
      }
    }
    uint64_t period = uint64_t(double(rex::chrono::Clock::guest_tick_frequency()) / rate);
    if (period == 0) period = 1;
    // Catch-up after a stall is bounded to one second of vertical blanks.
    const uint64_t max_behind = std::max<uint64_t>(1, uint64_t(rate + 0.5));
    uint64_t last = rex::chrono::Clock::QueryGuestTickCount();
    while (running_.load(std::memory_order_acquire)) {
      const uint64_t now = rex::chrono::Clock::QueryGuestTickCount();
      if ((now - last) / period > max_behind) {
        if (FirstReport(Fault::kVblankBehind)) {
          Warn("ferrogpu: vertical blank fell {} periods behind -- delivering one and resuming from now",
               (now - last) / period);
        }
        last = now - period;
      }
      while (now - last >= period && running_.load(std::memory_order_relaxed)) {
        last_vblank_ns_.store(int64_t(NowNs()), std::memory_order_relaxed);
        DispatchInterrupt(0, 2);
        last += period;
      }
      rex::thread::Sleep(1000);
    }
    return 0;
  }

  // Reads a big-endian word at a guest virtual address when it is readable memory.
  bool LoadVirtual32(uint32_t address, uint32_t* out) const {
    const rex::memory::BaseHeap* heap = memory_->LookupHeap(address);
    if (!heap || uint64_t(address) + 3 > 0xFFFFFFFFull ||
        !(heap->QueryRangeAccess(address, address + 3) & rex::memory::kProtectRead)) {
      return false;
    }
    *out = rex::LoadBE32(memory_->virtual_membase() + address + heap->host_address_offset());
    return true;
  }

  // The guest's command-stream callback looks registered when its device block names a handler.
  bool CallbackReady() const {
    const uint32_t user = interrupt_user_data_.load(std::memory_order_relaxed);
    uint32_t device = 0, handler = 0;
    return user != 0 && LoadVirtual32(user + 0x2B14, &device) && device != 0 && LoadVirtual32(device + 16, &handler) &&
           handler != 0;
  }

  std::string MostReadRegisters() const {
    struct Entry {
      uint32_t index = 0, count = 0;
    };
    std::array<Entry, 6> top{};
    for (uint32_t i = 0; i < kRegisterCount; ++i) {
      const uint32_t c = read_counts_[i].load(std::memory_order_relaxed);
      if (c == 0) continue;
      for (size_t j = 0; j < top.size(); ++j) {
        if (c > top[j].count) {
          std::copy_backward(top.begin() + j, top.end() - 1, top.end());
          top[j] = {i, c};
          break;
        }
      }
    }
    std::string text;
    for (const Entry& e : top) {
      if (e.count == 0) break;
      text += fmt::format("{:04X}x{} ", e.index, e.count);
    }
    return text;
  }

  void HealthReport() {
    const uint32_t rptr = read_pointer_.load(std::memory_order_relaxed);
    const uint32_t wptr = write_pointer_.load(std::memory_order_relaxed);
    const bool behind = wptr != rptr && wptr != kWritePointerNeverWritten;
    Warn(
        "ferrogpu: {} vblanks; {} INTERRUPT packets seen; rptr {:08X} wptr {:08X}{}; cs-callback {}; {} cs pending; "
        "WAIT parks {:.0f}ms total, {} over 1ms",
        vblanks_delivered_.load(std::memory_order_relaxed), interrupt_packets_.load(std::memory_order_relaxed), rptr,
        wptr, behind ? "  <-- WE ARE BEHIND" : "", CallbackReady() ? "ready" : "NOT REGISTERED", 0,
        total_wait_ms_.load(std::memory_order_relaxed), long_waits_.load(std::memory_order_relaxed));
    Warn("ferrogpu:   most-read registers: {}", MostReadRegisters());
  }

  // ---- state ----

  rex::runtime::FunctionDispatcher* dispatcher_ = nullptr;
  rex::system::KernelState* kernel_state_ = nullptr;
  rex::memory::Memory* memory_ = nullptr;
  bool window_mapped_ = false;
  std::array<std::atomic<uint32_t>, kRegisterCount> registers_;
  std::atomic<uint32_t> interrupt_callback_{0};
  std::atomic<uint32_t> interrupt_user_data_{0};
  std::atomic<uint32_t> ring_base_{0};
  std::atomic<uint32_t> ring_size_{0};
  std::atomic<uint32_t> read_pointer_{0};
  std::atomic<uint32_t> write_back_address_{0};
  std::atomic<uint32_t> write_pointer_{kWritePointerNeverWritten};
  uint32_t indirect_depth_ = 0;
  // Counters of the drain thread alone.
  uint64_t packets_walked_ = 0;
  uint64_t indirect_buffers_ = 0;
  uint64_t wait_packets_ = 0;
  uint64_t event_shadow_writes_ = 0;
  uint64_t zpd_packets_ = 0;
  uint64_t predicated_skips_ = 0;
  uint64_t bin_changes_ = 0;
  std::array<bool, 128> opcode_seen_{};
  uint64_t bin_select_ = 0xFFFFFFFFull;
  uint64_t bin_mask_ = 0xFFFFFFFFull;
  uint32_t current_read_pointer_ = 0;
  uint32_t published_read_pointer_ = 0;
  // Counters shared with guest threads and the vertical-blank thread.
  std::atomic<uint64_t> interrupt_packets_{0};
  std::atomic<uint64_t> scratch_write_backs_{0};
  std::atomic<uint32_t> swap_counter_{0};
  std::atomic<uint64_t> write_pointer_writes_{0};
  std::atomic<uint64_t> vblanks_delivered_{0};
  std::atomic<double> total_wait_ms_{0};
  std::atomic<uint32_t> long_waits_{0};
  std::atomic<uint32_t> latch_messages_{0};
  std::atomic<int64_t> last_vblank_ns_{0};
  std::unique_ptr<std::atomic<uint32_t>[]> read_counts_;
  std::array<std::atomic<bool>, size_t(Fault::kCount)> fault_reported_{};
  std::mutex drain_mutex_;
  std::condition_variable drain_cv_;
  std::atomic<bool> running_{false};
  XHostThread* drain_thread_ = nullptr;
  XHostThread* vsync_thread_ = nullptr;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t rex_gpu_abi_version() { return rex::system::kGpuPluginAbiVersion; }

__attribute__((visibility("default"))) rex::system::IGraphicsSystem* rex_gpu_create(
    uint32_t version, const rex::system::GpuPluginHostParams* params) {
  if (version != rex::system::kGpuPluginAbiVersion) {
    Error("ferrogpu: ABI {} requested, this plugin is {}", version, rex::system::kGpuPluginAbiVersion);
    return nullptr;
  }
  if (params && params->backend_name) {
    Info("ferrogpu: host asked for backend '{}' -- not used, the native renderer creates its own device",
         params->backend_name);
  }
  return new (std::nothrow) PlumeGraphicsSystem();
}
}
