// The entry list senders: an entry list of the emulated program's data region goes word by word to
// the device's data port (R26 + R28), each entry after a select write; the variant with block first
// sends the send context (when it changed) and the twelve words of coprocessor command 17.
#include "game/emu_native/addresses.h"
#include "native_internal.h"
#include "rex/function_table.h"

namespace game::emu_native {
namespace {

constexpr uint32_t kListRegister = 16;
constexpr uint32_t kDeviceRegister = 26;
constexpr uint32_t kPortRegister = 28;
constexpr uint32_t kContextRegister = 29;
constexpr uint32_t kBlockCommand = 17;
constexpr uint32_t kBlockWords = 12;

void Send(Emu& emu, uint32_t word) { emu.Write32(emu.Reg(kDeviceRegister) + emu.Reg(kPortRegister), word); }
void Select(Emu& emu, uint32_t offset) { emu.Write32(emu.Reg(kDeviceRegister) + offset, 0); }

// The guards, tested once per call: the list lies in the lists' range and the running total has not
// passed the limit.
bool ListAccepted(Emu& emu) {
  const uint32_t list = emu.Reg(kListRegister);
  if (list < emulated::kListsBegin || list >= emulated::kListsEnd) return false;
  return !(emu.Ram32(emulated::kRunningTotal) > emu.Ram32(emulated::kTotalLimit));
}

void EntryListSendWithBlock(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  if (ListAccepted(emu)) {
    const uint32_t context = emu.Read32(emu.Reg(kContextRegister) + emulated::kSendContextWord);
    if (context != emu.Ram32(emulated::kLastContext)) {
      emu.Poke32(emulated::kLastContext, context);
      Select(emu, device::kPairSelect);
      for (uint32_t i = 0; i < 2; ++i) Send(emu, emu.Read32(context + send_context::kPairWords + 4 * i));
      Select(emu, device::kTripleSelect);
      for (uint32_t i = 0; i < 3; ++i) Send(emu, emu.Read32(context + send_context::kTripleWords + 4 * i));
    }
    Select(emu, device::kBlockSelect);
    rex::CallGuest(ctx, base, machine::addr::kCoproBusCommand, {kBlockCommand * 16});
    for (uint32_t i = 0; i < kBlockWords; ++i) Send(emu, emu.Result());
    for (;;) {
      uint32_t list = emu.Reg(kListRegister);
      const uint32_t w0 = emu.Read32(list);
      list += 4;
      emu.SetReg(kListRegister, list);
      if (w0 == 0) break;
      emu.Poke32(emulated::kEntriesSent, emu.Ram32(emulated::kEntriesSent) + 1);
      uint32_t w[3];
      for (uint32_t i = 0; i < 3; ++i) {
        w[i] = emu.Read32(list);
        list += 4;
        emu.SetReg(kListRegister, list);
      }
      emu.Poke32(emulated::kRunningTotal, emu.Ram32(emulated::kRunningTotal) + w[2]);
      Select(emu, emu.Read32(context + send_context::kSelectOffset) + device::kEntrySelect);
      Send(emu, w[0]);
      Send(emu, w[1]);
      Send(emu, w0);
      Send(emu, emu.Ram32(emulated::kTotalLimit));
    }
  }
  emu.Finish(flag);
}

void EntryListSend(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  if (ListAccepted(emu)) {
    for (;;) {
      const uint32_t list = emu.Reg(kListRegister);
      const uint32_t w0 = emu.Read32(list);
      if (w0 == 0) break;
      uint32_t w[3];
      for (uint32_t i = 0; i < 3; ++i) w[i] = emu.Read32(list + 4 + 4 * i);
      emu.SetReg(kListRegister, list + 16);
      emu.Poke32(emulated::kRunningTotal, emu.Ram32(emulated::kRunningTotal) + w[2]);
      emu.Poke32(emulated::kEntriesSent, emu.Ram32(emulated::kEntriesSent) + 1);
      const uint32_t context = emu.Read32(emu.Reg(kContextRegister) + emulated::kSendContextWord);
      Select(emu, emu.Read32(context + send_context::kSelectOffset) + device::kEntrySelect);
      Send(emu, w[0]);
      Send(emu, w[1]);
      Send(emu, w0);
      Send(emu, emu.Ram32(emulated::kTotalLimit));
    }
  }
  emu.Finish(flag);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kEntryListSendWithBlock, EntryListSendWithBlock)
REX_GUEST_FUNCTION(addr::kEntryListSend, EntryListSend)

}  // namespace game::emu_native
