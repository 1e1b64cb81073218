// The PM4 packet interpreter: register packets, and the type-3 opcodes the command processor acts on --
// register and memory writes, waits, conditional writes, events, indirect buffers, bins, interrupts
// and swap markers. Draw packets are walked over: the native renderer draws.

#include <algorithm>
#include <cstring>
#include <thread>

#include "ferrogpu/pm4.h"
#include "plume_graphics_system.h"
#include "rex/env.h"

namespace ferrogpu {

namespace {

constexpr uint64_t kLowHalf = 0x00000000FFFFFFFFull;
constexpr uint64_t kHighHalf = 0xFFFFFFFF00000000ull;

bool IsSweepOpcode(uint32_t opcode) {
  using namespace pm4;
  switch (opcode) {
    case kRegRmw: case kQueryEvent: case kLoadRegisterBlock: case kLoadRegisterBlockFromMemory: case kRegToMem:
    case kCondWrite: case kEventWrite: case kClearMemoryWord: case kSetConstant: case kSetConstantAlt:
    case kEventWriteExtent:
      return true;
    default: return false;
  }
}

}  // namespace

bool PlumeGraphicsSystem::ExecuteType3(uint32_t header, const Payload& p) {
  using namespace pm4;
  const uint32_t opcode = Type3Opcode(header);
  const uint32_t count = p.count;
  // Both switches are read once, on the first packet that asks; their presence alone turns them on.
  static const bool no_bin = rex::env::Present("KV_PLUME_NOBIN");
  packets_.predicate_passes = no_bin || (packets_.bin_select & packets_.bin_mask) != 0;
  if (Type3Predicated(header) && !no_bin &&
      ((packets_.bin_select & packets_.bin_mask) == 0 || opcode == kSwapMarker)) {
    if (packets_.predicated_skips++ < 8) {
      Warn("ferrogpu: predicated SKIP opcode {:02X} ({} words) select={:016X} mask={:016X}", opcode, count,
           packets_.bin_select, packets_.bin_mask);
    }
    return true;
  }
  static const bool no_sweep = rex::env::Present("KV_PLUME_NOSWEEP");
  if (no_sweep && IsSweepOpcode(opcode)) return true;
  if (!packets_.opcode_seen[opcode]) {
    packets_.opcode_seen[opcode] = true;
    Warn("ferrogpu: first PM4 type-3 opcode {:02X} ({} words)", opcode, count);
  }
  if (packets_.opcode_route[opcode] == InterpreterState::kRouteFull) {
    // ExecuteOpcode may mark it inert.
    packets_.opcode_route[opcode] = opcode == kSetConstant || opcode == kSetConstantAlt
                                        ? InterpreterState::kRouteSetConstant
                                    : opcode == kLoadRegisterBlock ? InterpreterState::kRouteLoadRegisterBlock
                                                                   : InterpreterState::kRouteDirect;
  }
  return RegisterLoadOpcode(opcode, p) || ExecuteOpcode(opcode, p);
}

bool PlumeGraphicsSystem::ExecuteOpcode(uint32_t opcode, const Payload& p) {
  using namespace pm4;
  InterpreterState& in = packets_;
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
    case kLoadRegisterBlockFromMemory: {
      const uint32_t n = p[2] & 0xFFF;
      const auto first = RegisterBlockStart(p[1]);
      if (n == 0 || !first) break;
      if (const uint8_t* src = ReadableRange(p[0] & kPhysicalMask, 4 * n)) {
        WritePacketRegisters(*first, Payload{src, 4 * n, 0, n}, 0);
      }
      break;
    }
    case kIndirectBuffer:
    case kIndirectBufferAlt:
      RunIndirectBuffer(p[0] & kPhysicalMask, p[1] & 0xFFFFF);
      break;
    case kWaitRegMem: return WaitRegMem(p);
    case kMemWrite: {
      const uint32_t address = p[0];
      for (uint32_t i = 1; i < p.count; ++i) StoreWithEndianMode(address + 4 * (i - 1), p[i]);
      break;
    }
    case kRegToMem: StoreWithEndianMode(p[1], Register(p[0] & 0x1FFF)); break;
    case kCondWrite: ConditionalWrite(p); break;
    case kEventWrite: SetRegister(kRegEvent, p[0] & 0x3F); break;
    case kClearMemoryWord:
      if (uint8_t* host = WritableRange(p[0] & kPhysicalWordMask, 4)) std::memset(host, 0, 4);
      break;
    case kSetBinMask: SetBin(in.bin_mask, uint64_t(p[0]) << 32 | p[1], 0, "MASK64"); break;
    case kSetBinSelect: SetBin(in.bin_select, uint64_t(p[0]) << 32 | p[1], 0, "SELECT64"); break;
    case kInterrupt: {
      const uint32_t mask = p[0];
      if (in.interrupt_packets.fetch_add(1, std::memory_order_relaxed) < 4) {
        Warn("ferrogpu: command-stream INTERRUPT, cpu mask {:02X}", mask);
      }
      for (uint32_t cpu = 0; cpu < 6; ++cpu) {
        if (mask >> cpu & 1) DispatchInterrupt(1, cpu);
      }
      break;
    }
    case kEventWriteShadow: {
      const bool counter = p[0] >> 31;
      const uint32_t value = counter ? in.swap_counter.load(std::memory_order_relaxed) : p[2];
      StoreWithEndianMode(p[1], value);
      if (in.event_shadow_writes++ < 16) {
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
    case kSetBinMaskLo: SetBin(in.bin_mask, p[0], kHighHalf, "MASK_LO"); break;
    case kSetBinMaskHi: SetBin(in.bin_mask, uint64_t(p[0]) << 32, kLowHalf, "MASK_HI"); break;
    case kSetBinSelectLo: SetBin(in.bin_select, p[0], kHighHalf, "SELECT_LO"); break;
    case kSetBinSelectHi: SetBin(in.bin_select, uint64_t(p[0]) << 32, kLowHalf, "SELECT_HI"); break;
    case kSwapMarker:  // the drain is the one writer: no locked add
      in.swap_counter.store(in.swap_counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      break;
    default: in.opcode_route[opcode] = InterpreterState::kRouteInert; break;
  }
  return true;
}

// Replaces the bits of a bin register outside `kept`.
void PlumeGraphicsSystem::SetBin(uint64_t& bin, uint64_t bits, uint64_t kept, const char* name) {
  bin = (bin & kept) | bits;
  // The next predicated packet goes through ExecuteType3, which looks at the bins again.
  packets_.predicate_passes = false;
  LogBinChange(name);
}

void PlumeGraphicsSystem::LogBinChange(const char* name) {
  if (packets_.bin_changes++ < 16) {
    Warn("ferrogpu: SET_BIN_{} -> select={:016X} mask={:016X}", name, packets_.bin_select, packets_.bin_mask);
  }
}

void PlumeGraphicsSystem::RunIndirectBuffer(uint32_t address, uint32_t length) {
  InterpreterState& in = packets_;
  if (in.indirect_buffers++ < 4) Warn("ferrogpu: indirect buffer at {:08X}, {} words", address, length);
  if (length == 0) return;
  if (in.indirect_depth >= kMaxIndirectDepth) {
    Warn("ferrogpu: indirect buffer SKIPPED at depth {} ({} words) -- fences inside it are lost", in.indirect_depth,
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
  ++in.indirect_depth;
  // The buffer is walked from its start to its end; only a last packet cut short by the end is left
  // to ExecutePacket, which refuses it.
  PacketReader reader{rex::memory::RingBuffer(host, 4 * length), 4 * length};
  while (reader.available >= 4 && running_.load(std::memory_order_relaxed)) {
    const bool ran = RunContiguous(reader, false);
    if (ran && (reader.available < 4 || !running_.load(std::memory_order_relaxed))) break;
    if (!ran || !ExecutePacket(reader)) {
      Warn("ferrogpu: packet failed inside indirect buffer at {:08X} -- {} of {} words abandoned", address,
           reader.available / 4, length);
      break;
    }
  }
  --in.indirect_depth;
}

bool PlumeGraphicsSystem::RunContiguous(PacketReader& reader, bool ring) {
  using namespace pm4;
  using Route = InterpreterState::Route;
  const uint8_t* const buffer = reader.ring.buffer();
  const uint32_t capacity = reader.ring.capacity();
  const uint32_t start = reader.ring.read_offset();
  const uint8_t* const stop = buffer + start + std::min(reader.available, capacity - start);
  const uint8_t* at = buffer + start;
  uint64_t walked = 0;
  bool ok = true;
  // The first header of each packet type: the type is in the top two bits.
  constexpr uint32_t kType1Headers = 1u << 30, kType2Headers = 2u << 30, kType3Headers = 3u << 30;
  // Shutdown is looked for before each type-3 packet that can wait or go on into an indirect buffer
  // (those that go to a handler); register loads and the packets stepped over are bounded by the
  // buffer, as are the register packets.
  while (stop - at >= 4) {
    const uint32_t header = rex::LoadBE32(at);
    const uint32_t room = uint32_t(stop - at) - 4;  // payload bytes that lie here
    // Payload bytes of a type-0 or type-3 packet: four for each word of its count.
    const uint32_t bytes = ((header >> 14) & 0xFFFCu) + 4;
    if (header >= kType3Headers) {  // the most common
      if (bytes > room) break;
      const uint32_t count = bytes / 4;
      const uint32_t opcode = Type3Opcode(header);
      uint8_t route = packets_.opcode_route[opcode];
      if (Type3Predicated(header) && (!packets_.predicate_passes || opcode == kSwapMarker)) route = Route::kRouteFull;
      const uint8_t* const payload = at + 4;
      if (route == Route::kRouteInert) {
        // Stepped over.
      } else if (route == Route::kRouteSetConstant) {
        // As RegisterLoadOpcode runs them; the payload lies whole here.
        WriteRegisterRun(rex::LoadBE32(payload) & 0xFFFF, payload + 4, count - 1);
      } else if (route == Route::kRouteLoadRegisterBlock) {
        if (const auto first = RegisterBlockStart(rex::LoadBE32(payload))) {
          WriteRegisterRun(*first, payload + 4, count - 1);
        }
      } else {
        if (!running_.load(std::memory_order_relaxed)) break;
        const uint32_t offset = uint32_t(at - buffer);
        // A wait inside publishes the ring's progress up to this packet.
        if (ring) ring_.current_read_pointer = offset / 4;
        const Payload p{buffer, capacity, offset + 4, count};
        ok = route == Route::kRouteFull ? ExecuteType3(header, p) : ExecuteOpcode(opcode, p);
      }
      at = payload + bytes;
      ++walked;
      if (!ok) break;
      continue;
    }
    if (header < kType1Headers && header != 0) {  // type 0; a zero word is filler
      if (bytes > room) break;
      const uint32_t count = bytes / 4;
      const uint32_t first = header & 0x7FFF;
      if (count == 1) {  // the most common: one register
        WritePacketRegister(first, rex::LoadBE32(at + 4));
      } else if (header & 0x8000) {  // every word to the one register
        for (uint32_t i = 0; i < count; ++i) WritePacketRegister(first, rex::LoadBE32(at + 4 + 4 * i));
      } else {
        WriteRegisterRun(first, at + 4, count);
      }
      at += 4 + bytes;
      ++walked;
      continue;
    }
    if (header < kType2Headers && header != 0) {  // type 1
      if (room < 8) break;
      WritePacketRegister(header & 0x7FF, rex::LoadBE32(at + 4));
      WritePacketRegister((header >> 11) & 0x7FF, rex::LoadBE32(at + 8));
      at += 12;
      ++walked;
      continue;
    }
    // Type 2 (one word) or a zero word, and the filler run that follows: stepped over 32 bytes at a
    // time while it lasts; as stored, a filler word (a zero word or a type-2 NOP) is 0 but for the
    // type-2 bit.
    constexpr uint64_t kNotFiller = 0xFFFFFF7FFFFFFF7Full;
    const uint8_t* next = at + 4;
    while (stop - next >= 32) {
      uint64_t w0, w1, w2, w3;
      std::memcpy(&w0, next, 8);
      std::memcpy(&w1, next + 8, 8);
      std::memcpy(&w2, next + 16, 8);
      std::memcpy(&w3, next + 24, 8);
      if ((w0 | w1 | w2 | w3) & kNotFiller) break;
      next += 32;
    }
    while (stop - next >= 4) {
      uint32_t w;
      std::memcpy(&w, next, 4);
      if (w & 0xFFFFFF7Fu) break;
      next += 4;
    }
    walked += uint64_t(next - at) / 4;
    at = next;
  }
  reader.Skip(uint32_t(at - buffer) - start);
  packets_.packets_walked += walked;
  if (ring) ring_.current_read_pointer = reader.ring.read_offset() / 4;
  return ok;
}

uint32_t PlumeGraphicsSystem::PollRegister(uint32_t index) {
  if (index == kRegWaitLatch) {
    SetRegister(kRegWaitLatch, 0);
    return 0;
  }
  return index > kMaxRegister ? 0 : Register(index);
}

bool PlumeGraphicsSystem::WaitRegMem(const Payload& p) {
  InterpreterState& in = packets_;
  const uint32_t control = p[0], target = p[1], reference = p[2], mask = p[3];
  const uint32_t function = control & 7;
  const bool memory = control & 0x10;
  const char* kind = memory ? "mem" : "reg";
  if (in.wait_packets++ < 8) {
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
    if (pm4::Compare(function, value & mask, reference)) break;
    if (!running_.load(std::memory_order_relaxed)) {
      NoteParked(false);
      return false;
    }
    if (spins == 1) NoteParked(true);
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
    NoteParked(false);
    const double elapsed = double(NowNs() - start) / 1e6;
    in.total_wait_ms.store(in.total_wait_ms.load(std::memory_order_relaxed) + elapsed, std::memory_order_relaxed);
    if (elapsed >= 1.0) {
      const uint32_t n = in.long_waits.fetch_add(1, std::memory_order_relaxed) + 1;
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

void PlumeGraphicsSystem::ConditionalWrite(const Payload& p) {
  const uint32_t control = p[0];
  uint32_t value;
  if (control & 0x10) {
    if (!ReadableRange(p[1] & kPhysicalWordMask, 4)) return;
    value = PollMemory(p[1]);
  } else {
    value = Register(p[1] & 0x1FFF);
  }
  if (!pm4::Compare(control & 7, value & p[3], p[2])) return;
  if (control & 0x100) {
    StoreWithEndianMode(p[4], p[5]);
  } else {
    WritePacketRegister(p[4] & 0x1FFF, p[5]);
  }
}

// The occlusion-count record of eight words at the address in the counts register.
void PlumeGraphicsSystem::OcclusionCounts() {
  const uint32_t address = Register(kRegCountsAddress);
  const uint32_t physical = address & kPhysicalMask;
  uint8_t* host = address ? WritableRange(physical, 32) : nullptr;
  uint32_t words[8] = {};
  if (host) std::memcpy(words, host, 32);  // little-endian host: the words as the GPU reads them
  if (packets_.zpd_packets++ < 12) {
    Warn("ferrogpu: ZPD #{} counts_addr={:08X} struct: {:08X} {:08X} {:08X} {:08X} {:08X} {:08X} {:08X} {:08X}",
         packets_.zpd_packets - 1, address, words[0], words[1], words[2], words[3], words[4], words[5], words[6],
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

}  // namespace ferrogpu
