// The device interface: calls into a device's operation table with the outputs preset, and the
// resolution that picks for a name its device and the server that carries out work on it.
#include "devices_internal.h"
#include "guest/imports.h"

namespace game::audio_b_files {
namespace {

using namespace internal;

// The value an output holds before the operation runs, so a caller finds something defined there
// even when the slot is empty or the operation leaves the output alone. kFlag0 and kWord0 store
// the same zero word; kMinus64 is the one that writes eight bytes.
enum class Preset { kNone, kFlag0, kFlag1, kWord0, kMinus64 };

// Presets the output in `out_register`, then calls the slot with the arguments after the device
// (64-bit values in one register each). A missing operation answers -1 with the preset left.
uint64_t CallSlot(PPCContext& ctx, uint8_t* base, uint32_t slot, Preset preset, uint64_t out) {
  // The preset comes before the slot is looked up, which is why a missing operation still leaves
  // it behind. With kNone the `out` argument is ignored, and callers pass 0.
  switch (preset) {
    case Preset::kNone: break;
    case Preset::kFlag0:
    case Preset::kWord0: rex::Store32(base, rex::Low32(out), 0); break;
    case Preset::kFlag1: rex::Store32(base, rex::Low32(out), 1); break;
    case Preset::kMinus64: rex::Store64(base, rex::Low32(out), kFailed); break;
  }
  // The device is a table of 4-byte guest addresses, so slot 3 would sit at byte 12. A zero entry
  // means the device does not offer that operation.
  const uint32_t operation = rex::Load32(base, rex::Low32(ctx.r3) + 4 * slot);
  if (operation == 0) return kFailed;
  // The device itself is not handed on. The remaining arguments move down one register, r4 to r3
  // and so on, so the output an open gets in r7 reaches the operation in r6.
  return rex::CallGuest(ctx, base, operation, {ctx.r4, ctx.r5, ctx.r6, ctx.r7, ctx.r8});
}

void SndBDeviceExists(PPCContext& ctx, uint8_t* base) { ctx.r3 = CallSlot(ctx, base, device::kExists, Preset::kFlag0, ctx.r5); }
void SndBDeviceRemove(PPCContext& ctx, uint8_t* base) { ctx.r3 = CallSlot(ctx, base, device::kRemove, Preset::kNone, 0); }
// The output is the fifth argument here, after device, name, mode and access. It starts as 0, the
// value that means no handle.
void SndBDeviceOpen(PPCContext& ctx, uint8_t* base) { ctx.r3 = CallSlot(ctx, base, device::kOpen, Preset::kWord0, ctx.r7); }
// A close cannot be undone, so what the operation answered is of no use to the caller.
void SndBDeviceClose(PPCContext& ctx, uint8_t* base) {
  // CallSlot answers -1 both for an empty slot and for an operation that failed, so its result
  // cannot tell the two apart. The slot is therefore read separately, while r3 still holds the
  // device.
  const bool present = rex::Load32(base, rex::Low32(ctx.r3) + 4 * device::kClose) != 0;
  CallSlot(ctx, base, device::kClose, Preset::kNone, 0);
  ctx.r3 = present ? 0 : kFailed;
}
void SndBDeviceGetSize(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CallSlot(ctx, base, device::kSize, Preset::kMinus64, ctx.r5);
}
void SndBDeviceRead(PPCContext& ctx, uint8_t* base) { ctx.r3 = CallSlot(ctx, base, device::kRead, Preset::kNone, 0); }
void SndBDeviceReadDone(PPCContext& ctx, uint8_t* base) {
  // The flag starts as 1, so on a device without this operation a transfer reads as finished and a
  // loop waiting for the flag ends.
  ctx.r3 = CallSlot(ctx, base, device::kReadDone, Preset::kFlag1, ctx.r5);
}
void SndBDeviceReadCount(PPCContext& ctx, uint8_t* base) {
  // Starting from -1 keeps "no count known" apart from a transfer that moved 0 bytes.
  ctx.r3 = CallSlot(ctx, base, device::kReadCount, Preset::kMinus64, ctx.r5);
}
void SndBDeviceWrite(PPCContext& ctx, uint8_t* base) { ctx.r3 = CallSlot(ctx, base, device::kWrite, Preset::kNone, 0); }
void SndBDeviceWriteDone(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CallSlot(ctx, base, device::kWriteDone, Preset::kFlag1, ctx.r5);
}
void SndBDeviceWriteCount(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CallSlot(ctx, base, device::kWriteCount, Preset::kMinus64, ctx.r5);
}
void SndBDeviceFlush(PPCContext& ctx, uint8_t* base) { ctx.r3 = CallSlot(ctx, base, device::kFlush, Preset::kNone, 0); }

void SndBPlainFileDevice(PPCContext& ctx, uint8_t*) { ctx.r3 = addr::kPlainFileDeviceTable; }
void SndBMemoryDevice(PPCContext& ctx, uint8_t*) { ctx.r3 = addr::kMemoryDeviceTable; }

// Picks between the drive server and the plain server by the start of the name alone, ignoring
// case. "GaMe:\a" and "d:\a.bin" go to the drive server; "usr:\a.bin", "d:" and the empty name go
// to the plain one.
void SndBPlainFileServerIndex(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = rex::Low32(ctx.r3), out = rex::Low32(ctx.r4);
  // Both pointers are checked before either is used, so a refused call leaves the index unwritten.
  if (name == 0 || out == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::text::kMsgServerIndexArgument, Signed(audio_b_base::kCodeArgument)});
    ctx.r3 = kFailed;
    return;
  }
  const bool drive = rex::CallGuest(ctx, base, guest::kStringCompareNoCaseN,
                                    {name, addr::kShortDrivePrefix, device::kShortDriveLength}) == 0 ||
                     rex::CallGuest(ctx, base, guest::kStringCompareNoCaseN,
                                    {name, addr::kLongDrivePrefix, device::kLongDriveLength}) == 0;
  rex::Store32(base, out, uint32_t(drive ? device::kServerDrive : device::kServerPlain));
  ctx.r3 = 0;
}

void SndBDeviceResolve(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = rex::Low32(ctx.r3), index_out = rex::Low32(ctx.r4), device_out = rex::Low32(ctx.r5);
  // A null device_out is let through here and only refused at the end, after the index has been
  // written.
  if (name == 0 || index_out == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::text::kMsgServerIndexArgument, Signed(audio_b_base::kCodeArgument)});
    ctx.r3 = kFailed;
    return;
  }
  // An installed hook replaces the built-in rule completely. A nonzero answer goes back to the
  // caller as it is, with no message; 0 means the hook has resolved the name, and the index is
  // then checked below.
  if (const uint32_t hook = rex::Load32(base, addr::kSndBDeviceResolveHook); hook != 0) {
    const uint64_t result = rex::CallGuest(ctx, base, hook, {name, index_out, device_out});
    if (rex::Low32(result) != 0) {
      ctx.r3 = result;
      return;
    }
  } else {
    // The length is tested first, so a name too short to hold an address and a size is taken as a
    // plain file: "sndb-mem:x1/2" has 13 characters and qualifies, "sndb-mem:x1/" has 12 and does
    // not. Unlike the drive prefixes, this one must match in case.
    const bool memory =
        rex::CallGuestU32(ctx, base, guest::kStrlen, {name}) >= device::kMemoryNameMinLength &&
        rex::CallGuest(ctx, base, guest::kStrncmp, {name, addr::kMemoryPrefix, device::kMemoryPrefixLength}) == 0;
    if (memory) {
      rex::Store32(base, index_out, uint32_t(device::kServerMemory));
    } else {
      // The answer can be ignored: both arguments were found nonzero above, and a null argument is
      // the one thing this call refuses.
      rex::CallGuest(ctx, base, addr::kSndBPlainFileServerIndex, {name, index_out});
    }
    if (device_out != 0) rex::Store32(base, device_out, memory ? addr::kMemoryDeviceTable : addr::kPlainFileDeviceTable);
  }
  // The built-in rule has written an index by now, so this concerns the hook. A hook that answers
  // 0 without writing leaves the caller's own word in place, and it is recognised only if the
  // caller had set it to kServerUnresolved beforehand.
  if (int32_t(rex::Load32(base, index_out)) == device::kServerUnresolved) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify,
                   {kLevelError, addr::text::kMsgResolveUnresolved, name, 0, 0});
    ctx.r3 = kFailed;
    return;
  }
  // The index stays written although the call fails: "d:\a" without a device output leaves 0 there
  // and answers -1.
  if (device_out == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify,
                   {kLevelError, addr::text::kMsgResolveNoDevice, name, 0, 0});
    ctx.r3 = kFailed;
    return;
  }
  ctx.r3 = 0;
}

// Copies the name with every '/' turned into '\'; nothing is written when it does not fit.
void SndBCopyPathBackslash(PPCContext& ctx, uint8_t* base) {
  const uint32_t destination = rex::Low32(ctx.r3), size = rex::Low32(ctx.r4), source = rex::Low32(ctx.r5);
  if (destination == 0 || source == 0) {
    ctx.r3 = 0;
    return;
  }
  // The count includes the terminator and is held in 64 bits so that adding 1 cannot wrap.
  // "a/b\c/d" has 7 characters and needs a size of 8; a size of 7 is refused.
  const uint64_t n = uint64_t(rex::CallGuestU32(ctx, base, guest::kStrlen, {source})) + 1;
  if (n > size) {
    ctx.r3 = 0;
    return;
  }
  // The terminator is copied by the same loop. Each byte is read before the same index is written,
  // so source and destination may be the same buffer.
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t c = rex::Load8(base, source + i);
    rex::Store8(base, destination + i, c == '/' ? uint8_t('\\') : c);
  }
  ctx.r3 = destination;
}

}  // namespace

// The functions above have internal linkage, so the guest addresses bound here are how callers
// such as the tests and the operations' users reach them.
REX_GUEST_FUNCTION(addr::kSndBDeviceExists, SndBDeviceExists)
REX_GUEST_FUNCTION(addr::kSndBDeviceRemove, SndBDeviceRemove)
REX_GUEST_FUNCTION(addr::kSndBDeviceOpen, SndBDeviceOpen)
REX_GUEST_FUNCTION(addr::kSndBDeviceClose, SndBDeviceClose)
REX_GUEST_FUNCTION(addr::kSndBDeviceGetSize, SndBDeviceGetSize)
REX_GUEST_FUNCTION(addr::kSndBDeviceRead, SndBDeviceRead)
REX_GUEST_FUNCTION(addr::kSndBDeviceReadDone, SndBDeviceReadDone)
REX_GUEST_FUNCTION(addr::kSndBDeviceReadCount, SndBDeviceReadCount)
REX_GUEST_FUNCTION(addr::kSndBDeviceWrite, SndBDeviceWrite)
REX_GUEST_FUNCTION(addr::kSndBDeviceWriteDone, SndBDeviceWriteDone)
REX_GUEST_FUNCTION(addr::kSndBDeviceWriteCount, SndBDeviceWriteCount)
REX_GUEST_FUNCTION(addr::kSndBDeviceFlush, SndBDeviceFlush)
REX_GUEST_FUNCTION(addr::kSndBPlainFileDevice, SndBPlainFileDevice)
REX_GUEST_FUNCTION(addr::kSndBMemoryDevice, SndBMemoryDevice)
REX_GUEST_FUNCTION(addr::kSndBPlainFileServerIndex, SndBPlainFileServerIndex)
REX_GUEST_FUNCTION(addr::kSndBDeviceResolve, SndBDeviceResolve)
REX_GUEST_FUNCTION(addr::kSndBCopyPathBackslash, SndBCopyPathBackslash)

}  // namespace game::audio_b_files
