#pragma once
// ferrogpu's graphics-system object: the guest GPU's command processor. It owns the GPU register window,
// drains the ring buffer and the indirect buffers the guest's graphics code fills with PM4 packets,
// completes register and memory waits, writes fences back, and raises the vertical-blank and
// command-stream interrupts. It draws nothing: the native renderer draws from the hooked graphics calls.
//
// Its jobs live in files of their own: the object's life cycle and the guest memory it touches
// (plume_graphics_system.cpp), the register file and window (register_file.cpp), the ring drain
// (ring_drain.cpp), the packet interpreter (packet_interpreter.cpp), and interrupts with the vertical
// blank (interrupts.cpp).
//
// The command stream is guest-controlled input. Every range it names is checked against guest
// physical memory before it is read or written, every count is bounded by what is present, and a
// stream that breaks the rules is reported once and skipped; shutdown never waits on the guest.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "ferrogpu/pm4.h"
#include "rex/chrono.h"
#include "rex/dispatcher.h"
#include "rex/graphics_system.h"
#include "rex/guest_access.h"
#include "rex/kernel.h"
#include "rex/logging.h"
#include "rex/memory.h"

namespace ferrogpu {

inline constexpr uint32_t kRegisterWindowBase = 0x7FC80000u;
inline constexpr uint32_t kRegisterWindowMask = 0xFFFF0000u;
inline constexpr uint32_t kRegisterWindowSize = 0x0000FFFFu;
inline constexpr uint32_t kRegisterCount = 0x5003;
inline constexpr uint32_t kMaxRegister = kRegisterCount - 1;
inline constexpr uint32_t kWritePointerNeverWritten = 0xBAADF00Du;
inline constexpr uint32_t kPhysicalMask = 0x1FFFFFFFu;
inline constexpr uint32_t kPhysicalWordMask = 0x1FFFFFFCu;
inline constexpr uint32_t kMaxIndirectDepth = 4;
// A guest-requested poll interval beyond this many milliseconds is not honoured.
inline constexpr uint32_t kMaxWaitIntervalMs = 100;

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

rex::LogCategoryId Category();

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

inline uint64_t NowNs() { return rex::chrono::Clock::QueryHostTickCount(); }

// Kinds of malformed command stream; each is reported once per graphics system.
enum class Fault { kRing, kIndirectBuffer, kMemoryRead, kMemoryWrite, kWaitInterval, kCallback, kVblankBehind, kCount };

// The packets of a ring stretch or of an indirect buffer: a ring reader plus the bytes still to walk.
struct PacketReader {
  rex::memory::RingBuffer ring;
  uint32_t available;  // bytes

  uint32_t Read() {
    available -= 4;
    return ring.ReadAndSwap32();
  }
  void Skip(uint32_t bytes) {
    available -= bytes;
    ring.AdvanceRead(bytes);
  }
  // Steps over the filler words (type-2 NOPs and zero words) at the reader; returns how many. Command
  // streams pad with long runs of them.
  uint32_t SkipFiller() {
    uint32_t n = 0;
    // Four words at a time where they lie before the buffer's end: as stored, a filler word is 0 but
    // for the type-2 bit.
    constexpr uint64_t kNotFiller = 0xFFFFFF7FFFFFFF7Full;
    while (available >= 16 && ring.read_offset() + 16 <= ring.capacity()) {
      uint64_t words[2];
      std::memcpy(words, ring.buffer() + ring.read_offset(), 16);
      if ((words[0] | words[1]) & kNotFiller) break;
      Skip(16);
      n += 4;
    }
    while (available >= 4) {
      const uint32_t word = ring.PeekSwap32();
      if (word != 0 && word != pm4::kType2) break;
      Read();
      ++n;
    }
    return n;
  }
};

// The payload of one type-3 packet. Words past the packet's own count read 0, so a short packet
// never makes a handler read the next packet or past the buffer.
struct Payload {
  const uint8_t* buffer;
  uint32_t capacity;
  uint32_t start;
  uint32_t count;
  [[gnu::always_inline]] uint32_t operator[](uint32_t i) const {
    if (i >= count) return 0;
    // start lies inside the buffer and the payload is no longer than the buffer: one lap at most.
    uint64_t offset = uint64_t(start) + 4ull * i;
    if (offset >= capacity) offset -= capacity;
    return rex::LoadBE32(buffer + offset);
  }
};

// The register file and what the window counts. Guest threads, the drain and the vertical-blank
// thread all reach it.
struct RegisterFile {
  RegisterFile();
  std::array<std::atomic<uint32_t>, kRegisterCount> values;
  std::unique_ptr<std::atomic<uint32_t>[]> read_counts;
  std::atomic<uint64_t> write_pointer_writes{0};
  std::atomic<uint64_t> scratch_write_backs{0};
  std::atomic<uint32_t> latch_messages{0};
};

// The ring the guest fills and how far it has been walked.
struct RingState {
  std::atomic<uint32_t> base{0};
  std::atomic<uint32_t> size{0};
  std::atomic<uint32_t> read_pointer{0};
  std::atomic<uint32_t> write_back_address{0};
  std::atomic<uint32_t> write_pointer{kWritePointerNeverWritten};
  // The drain thread's own: how far the stretch being walked has come, and what was last published.
  uint32_t current_read_pointer = 0;
  uint32_t published_read_pointer = 0;
  std::mutex mutex;
  std::condition_variable wake;
  // Where the drain came to rest: the write pointer it has done all it can for (every packet before
  // it walked, the read pointer published), and whether it is parked in a wait whose condition
  // did not hold at its first poll. Each change of either, and the drain's end, moves `rests` on
  // and wakes its waiters.
  std::atomic<uint32_t> settled{kWritePointerNeverWritten};
  std::atomic<bool> parked{false};
  std::atomic<uint32_t> rests{0};
};

// The packet interpreter's state and counters: the drain thread's alone, but for the counters a
// guest thread's report or the vertical blank reads.
struct InterpreterState {
  uint32_t indirect_depth = 0;
  uint64_t packets_walked = 0;
  uint64_t indirect_buffers = 0;
  uint64_t wait_packets = 0;
  uint64_t event_shadow_writes = 0;
  uint64_t zpd_packets = 0;
  uint64_t predicated_skips = 0;
  uint64_t bin_changes = 0;
  std::array<bool, 128> opcode_seen{};
  // How the drain's loop runs an unpredicated packet of each opcode, learnt from the first one that
  // took the whole way: through ExecuteType3 (not seen yet, or held back by a switch), straight to
  // its handler, stepped over (opcodes that do nothing here, such as draws: the renderer draws), or,
  // for the register loads, straight into the register file from the payload.
  enum Route : uint8_t { kRouteFull, kRouteDirect, kRouteInert, kRouteSetConstant, kRouteLoadRegisterBlock };
  std::array<uint8_t, 128> opcode_route{};
  uint64_t bin_select = 0xFFFFFFFFull;
  uint64_t bin_mask = 0xFFFFFFFFull;
  // True once a predicated packet is known to run like an unpredicated one (the selected bins meet
  // the mask, or the switch ignores the predicate): the drain's loop then routes predicated packets
  // of every opcode but the swap marker as it routes the others. Set by ExecuteType3, kept by SetBin.
  bool predicate_passes = false;
  std::atomic<uint64_t> interrupt_packets{0};
  std::atomic<uint32_t> swap_counter{0};
  std::atomic<double> total_wait_ms{0};
  std::atomic<uint32_t> long_waits{0};
};

// The guest's interrupt callback and the vertical blanks delivered to it.
struct InterruptState {
  std::atomic<uint32_t> callback{0};
  std::atomic<uint32_t> user_data{0};
  std::atomic<uint64_t> vblanks_delivered{0};
  std::atomic<int64_t> last_vblank_ns{0};
};

class PlumeGraphicsSystem final : public rex::system::IGraphicsSystem {
 public:
  ~PlumeGraphicsSystem() override;

  uint32_t SetupPresentation(rex::ui::WindowedAppContext*) override;
  uint32_t SetupGuestGpu(rex::runtime::FunctionDispatcher* dispatcher, rex::system::KernelState* kernel_state) override;
  uint32_t ReservedSlot3() override { return 0; }
  rex::ui::UiProvider* GetUiProvider() override { return nullptr; }
  rex::ui::Presenter* GetPresenter() override { return nullptr; }
  void SetInterruptCallback(uint32_t callback, uint32_t user_data) override;
  void InitializeRingBuffer(uint32_t physical_address, uint32_t size_log2) override;
  void EnableReadPointerWriteBack(uint32_t physical_address, uint32_t block_size) override;
  void ReservedSlot9() override {}
  void Shutdown() override;

  // Blocks until the drain has come to rest at `write_pointer`, is parked in a wait, or has stopped;
  // true only in the first case. For callers that feed the ring and want to know the outcome without
  // watching the clock (the command-stream harness).
  bool WaitSettled(uint32_t write_pointer);

 private:
  // ---- threads and faults (plume_graphics_system.cpp) ----
  template <typename Body>
  void StartThread(rex::system::XHostThread*& slot, const char* name, Body body);
  static void StopThread(rex::system::XHostThread*& slot);
  static void ReleaseThread(rex::system::XHostThread*& slot);
  bool FirstReport(Fault fault) { return !fault_reported_[size_t(fault)].exchange(true); }

  // ---- guest memory (plume_graphics_system.cpp) ----
  // Host pointer of [physical, physical + size) when all of it is allocated guest physical memory,
  // null otherwise: the one check of every range the command stream names.
  uint8_t* PhysicalRange(uint32_t physical, uint32_t size) const;
  // The same for a write or a read, reporting the first range outside guest memory.
  uint8_t* WritableRange(uint32_t physical, uint32_t size);
  const uint8_t* ReadableRange(uint32_t physical, uint32_t size);
  // The GPU stores in its own little-endian order after the address word's endian transform.
  void StoreWithEndianMode(uint32_t address_word, uint32_t value);
  // Loads the word a memory poll looks at; the caller has checked the range.
  uint32_t PollMemory(uint32_t address_word) const;
  void StoreBigEndian(uint32_t physical, uint32_t value);

  // ---- register file and window (register_file.cpp) ----
  uint32_t Register(uint32_t index) const { return registers_.values[index].load(std::memory_order_relaxed); }
  void SetRegister(uint32_t index, uint32_t value) {
    registers_.values[index].store(value, std::memory_order_relaxed);
  }
  static uint32_t ReadRegister(PPCContext*, void* context, uint32_t address);
  static void WriteRegister(PPCContext*, void* context, uint32_t address, uint32_t value);
  uint32_t OnRead(uint32_t index);
  void OnWrite(uint32_t index, uint32_t value);
  // The one path by which packets and window writes other than the write pointer change the register
  // file. Most registers only hold the value; the wait latch and the scratch registers do more.
  void WritePacketRegister(uint32_t index, uint32_t value) {
    if (index > kMaxRegister) return;
    if (index == kRegWaitLatch || (index & 0x7FF8) == kRegScratch0) {
      WriteSpecialRegister(index, value);
      return;
    }
    SetRegister(index, value);
  }
  // Writes the payload's words from `from` on to the registers from `first` on, in order, as
  // WritePacketRegister would one by one. Register packets load blocks and are most of a drain's work:
  // a block clear of the special registers and of the file's end, whose words do not wrap around the
  // ring, is stored straight.
  [[gnu::always_inline]] void WritePacketRegisters(uint32_t first, const Payload& p, uint32_t from);
  // The same for n big-endian words that lie one after another at src.
  [[gnu::always_inline]] void WriteRegisterRun(uint32_t first, const uint8_t* src, uint32_t n);
  // Runs the packet when its opcode loads registers from its payload (the bulk of a command stream's
  // type-3 packets); false for any other opcode.
  [[gnu::always_inline]] bool RegisterLoadOpcode(uint32_t opcode, const Payload& p);
  void WriteSpecialRegister(uint32_t index, uint32_t value);
  std::string MostReadRegisters() const;

  // ---- ring drain (ring_drain.cpp) ----
  int DrainLoop();
  // Watches the write pointer for a short while after a stretch; true when it moved from `w` (or the
  // drain is stopping), false when the drain should sleep.
  bool SpinForWritePointer(uint32_t w);
  void DrainStretch(uint32_t base, uint32_t size, uint32_t w);
  void WriteBackReadPointer(uint32_t value);
  // Announce that the drain has come to rest at `w`, has parked in or left a wait, or has ended.
  void NoteSettled(uint32_t w);
  void NoteParked(bool parked);
  void NoteRest();
  // Publishes how far the ring has been walked while the drain waits, so the guest's ring-space waits
  // can complete.
  void PublishProgress();

  // ---- packet interpreter (packet_interpreter.cpp) ----
  // Runs the packet at the reader; false when it is incomplete or a wait inside it was abandoned.
  // The packet may cross the buffer's end (it wraps): the loops below hand it only such packets.
  bool ExecutePacket(PacketReader& reader);
  // Runs, in one tight loop, the whole packets at the reader that lie before the buffer's end (and
  // the reader's end), and moves the reader past them; a packet that crosses either end is left for
  // ExecutePacket. False when a packet failed (a wait abandoned at shutdown). `ring` says the reader
  // walks the ring, whose progress a wait publishes.
  bool RunContiguous(PacketReader& reader, bool ring);
  // Runs the type-3 packet whose payload is given; the caller steps over the payload. The reader never
  // leaves the inline loop, so it stays in registers.
  bool ExecuteType3(uint32_t header, const Payload& p);
  // Runs one type-3 packet other than the register loads (RegisterLoadOpcode). False only when a wait
  // inside it was abandoned at shutdown.
  bool ExecuteOpcode(uint32_t opcode, const Payload& p);
  void SetBin(uint64_t& bin, uint64_t bits, uint64_t kept, const char* name);
  void LogBinChange(const char* name);
  void RunIndirectBuffer(uint32_t address, uint32_t length);
  uint32_t PollRegister(uint32_t index);
  bool WaitRegMem(const Payload& p);
  void ConditionalWrite(const Payload& p);
  void OcclusionCounts();

  // ---- interrupts and vertical blank (interrupts.cpp) ----
  void DispatchInterrupt(uint32_t source, uint32_t cpu);
  int VsyncLoop();
  double MsSinceVblank() const;
  bool CallbackReady() const;
  void HealthReport();

  // ---- state ----
  rex::runtime::FunctionDispatcher* dispatcher_ = nullptr;
  rex::system::KernelState* kernel_state_ = nullptr;
  rex::memory::Memory* memory_ = nullptr;
  bool window_mapped_ = false;
  RegisterFile registers_;
  RingState ring_;
  InterpreterState packets_;
  InterruptState interrupts_;
  std::array<std::atomic<bool>, size_t(Fault::kCount)> fault_reported_{};
  std::atomic<bool> running_{false};
  rex::system::XHostThread* drain_thread_ = nullptr;
  rex::system::XHostThread* vsync_thread_ = nullptr;
};

inline void PlumeGraphicsSystem::WriteRegisterRun(uint32_t first, const uint8_t* src, uint32_t n) {
  if (n == 0) return;
  const uint64_t last = uint64_t(first) + n - 1;
  const bool straight = last <= kMaxRegister && (last < kRegScratch0 || first > kRegScratch0 + 7) &&
                        (last < kRegWaitLatch || first > kRegWaitLatch);
  if (straight) {
    // No register of the run has a side effect: each word is stored as it is (the registers are
    // atomics that guest threads read while the drain runs, so each is stored on its own).
    for (uint32_t i = 0; i < n; ++i) SetRegister(first + i, rex::LoadBE32(src + 4 * i));
    return;
  }
  for (uint32_t i = 0; i < n; ++i) WritePacketRegister(first + i, rex::LoadBE32(src + 4 * i));
}

inline void PlumeGraphicsSystem::WritePacketRegisters(uint32_t first, const Payload& p, uint32_t from) {
  if (from >= p.count) return;
  const uint32_t n = p.count - from;
  const uint64_t begin = uint64_t(p.start) + 4ull * from;
  if (begin + 4ull * n <= p.capacity) {
    WriteRegisterRun(first, p.buffer + begin, n);
    return;
  }
  for (uint32_t i = from; i < p.count; ++i) WritePacketRegister(first + (i - from), p[i]);
}

inline bool PlumeGraphicsSystem::RegisterLoadOpcode(uint32_t opcode, const Payload& p) {
  switch (opcode) {
    case pm4::kSetConstant:
    case pm4::kSetConstantAlt: WritePacketRegisters(p[0] & 0xFFFF, p, 1); return true;
    case pm4::kLoadRegisterBlock:
      if (const auto first = pm4::RegisterBlockStart(p[0]); first && p.count >= 2) WritePacketRegisters(*first, p, 1);
      return true;
    default: return false;
  }
}

inline bool PlumeGraphicsSystem::ExecutePacket(PacketReader& reader) {
  ++packets_.packets_walked;
  const uint32_t header = reader.Read();
  if (header == 0 || header == pm4::kType2) {
    // Filler: the run that follows is walked in one go.
    packets_.packets_walked += reader.SkipFiller();
    return true;
  }
  const uint32_t count = pm4::PacketCount(header);
  switch (pm4::PacketType(header)) {
    case 0: {
      if (reader.available < 4 * count) return false;
      const uint32_t first = header & 0x7FFF;
      if (header & 0x8000) {  // every word to the one register
        for (uint32_t i = 0; i < count; ++i) WritePacketRegister(first, reader.Read());
        return true;
      }
      const Payload p{reader.ring.buffer(), reader.ring.capacity(), reader.ring.read_offset(), count};
      WritePacketRegisters(first, p, 0);
      reader.Skip(4 * count);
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
    default: {
      if (reader.available < 4 * count) return false;
      const Payload p{reader.ring.buffer(), reader.ring.capacity(), reader.ring.read_offset(), count};
      const bool consumed = ExecuteType3(header, p);
      reader.Skip(4 * count);
      return consumed;
    }
  }
}

}  // namespace ferrogpu
