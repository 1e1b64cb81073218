// The display-list emitters: a list of table entries copied into the display device as one packet
// (head word, placeholder, streamed words, the word count patched at the packet's start), either
// as pairs moved by two offsets or as four-field entries with bits overridden.
#include <atomic>

#include "game/emu_native/addresses.h"
#include "native_internal.h"
#include "rex/function_table.h"
#include "rex/logging.h"

namespace game::emu_native {
namespace {

constexpr uint32_t kListRegister = 16;
constexpr uint32_t kDeviceRegister = 26;
constexpr uint32_t kPortRegister = 28;
constexpr uint32_t kRecordSize = 8;
constexpr uint32_t kEndRecord = 0xFFFF;
constexpr uint32_t kPointHead = 0x805000;
constexpr uint32_t kMaskedHead = 0x800000;
constexpr uint32_t kPointFillBase = 0x147A800;   // twice this is the point table
constexpr uint32_t kMaskedFillBase = 0x1478000;  // twice this is the masked table

// The last byte of the memory a list starts in: the bus maps one megabyte a row below 0x3000000
// and 256 MB a row above.
uint32_t StoreLast(uint32_t a) { return a < 0x3000000 ? (a | 0xFFFFF) : (a | 0x0FFFFFFF); }

// The packet under way on the device: opened with its head word, closed with its word count.
class Packet {
 public:
  explicit Packet(Emu& emu)
      : emu_(emu), device_(emu.Reg(kDeviceRegister)), port_(device_ + emu.Reg(kPortRegister)) {}
  void Open(uint32_t head) {
    emu_.Write32(device_ + device::kPacketReset, 0);
    emu_.Write32(port_, head);
    start_ = emu_.Read32(device_ + device::kWritePosition);
    emu_.Write32(port_, 0);
  }
  void Put(uint32_t word) { emu_.Write32(port_, word); }
  void Close() {
    const uint32_t end = emu_.Read32(device_ + device::kWritePosition);
    emu_.Write32(start_ + device::kCountPatch, ((end - start_) >> 2) - 1);
  }

 private:
  Emu& emu_;
  uint32_t device_, port_;
  uint32_t start_ = 0;
};

// The next record of a list, or false at its end record. A list without one stops at the end of
// its memory, once logged, rather than walking on through the machine's memory.
bool NextRecord(Emu& emu, uint32_t first, uint32_t& record, std::atomic<bool>& noted, const char* who) {
  record += kRecordSize;
  emu.SetReg(kListRegister, record);
  if (record < first || record + kRecordSize - 1 > StoreLast(first)) {
    if (!noted.exchange(true)) rex::LogError("core", "{}: list at 0x{:X} has no end record", who, first);
    return false;
  }
  return emu.Read16(record) != kEndRecord;
}

std::atomic<bool> point_list_noted{false};
std::atomic<bool> masked_list_noted{false};

void PointListEmit(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t first = emu.Reg(kListRegister);
  uint32_t record = first;
  if (emu.Read16(record) != kEndRecord) {
    Packet packet(emu);
    const uint32_t head = kPointHead + emu.Read16(record + 6);
    emu.SetReg(21, head);
    packet.Open(head);
    uint32_t p = emulated::kPointTable + 2 * emu.Read16(record + 6);
    emu.SetReg(20, p);
    const uint32_t dx = emu.Reg(17), dy = emu.Reg(18);
    for (;;) {
      const uint32_t count = emu.Read16(record);
      emu.SetReg(22, count);
      for (uint32_t i = LoopCount(count); i > 0; --i) {
        emu.SetReg(23, dx + emu.Read16(p));
        emu.SetReg(24, dy + emu.Read16(p + 2));
        packet.Put(emu.Reg(23));
        packet.Put(emu.Reg(24));
        p += 4;
        emu.SetReg(20, p);
      }
      if (!NextRecord(emu, first, record, point_list_noted, "PointListEmit")) break;
      // Pairs between the tables of two records go out unmoved; a table behind p is not revisited.
      const uint32_t q = 2 * (kPointFillBase + SignExtend16(emu.Read16(record + 6)));
      emu.SetReg(19, q);
      if (q > p) {
        const uint32_t n = (q - p) >> 2;
        emu.SetReg(19, n);
        for (uint32_t i = LoopCount(n); i > 0; --i) {
          packet.Put(emu.Read16(p));
          packet.Put(emu.Read16(p + 2));
          p += 4;
          emu.SetReg(20, p);
        }
      }
    }
    packet.Close();
  }
  emu.Finish(flag);
}

void MaskedListEmit(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  uint32_t mask[4], value[4];
  for (uint32_t i = 0; i < 4; ++i) {
    mask[i] = emu.Reg(17 + i) >> 16;
    value[i] = emu.Reg(17 + i) & mask[i];
    emu.SetReg(17 + i, value[i]);
  }
  const uint32_t first = emu.Reg(kListRegister);
  uint32_t record = first;
  if (emu.Read16(record) != kEndRecord) {
    Packet packet(emu);
    packet.Open(kMaskedHead | emu.Read16(record + 4));
    uint32_t p = emulated::kMaskedTable + 2 * emu.Read16(record + 4);
    emu.SetReg(22, p);
    for (;;) {
      for (uint32_t i = 0; i < 4; ++i) packet.Put((emu.Read16(p + 2 * i) & ~mask[i]) | value[i]);
      p += 8;
      emu.SetReg(22, p);
      if (!NextRecord(emu, first, record, masked_list_noted, "MaskedListEmit")) break;
      const uint32_t q = 2 * (kMaskedFillBase + emu.Read16(record + 4));
      emu.SetReg(21, q);
      if (q > p) {
        for (uint32_t n = LoopCount((q - p) >> 3); n > 0; --n) {
          for (uint32_t i = 0; i < 4; ++i) packet.Put(emu.Read16(p + 2 * i));
          p += 8;
          emu.SetReg(22, p);
        }
      }
    }
    packet.Close();
  }
  emu.Finish(flag);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kPointListEmit, PointListEmit)
REX_GUEST_FUNCTION(addr::kMaskedListEmit, MaskedListEmit)

}  // namespace game::emu_native
