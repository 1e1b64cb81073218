// The input library: controller state, capabilities and motors for the ports 0-3, the raw device and
// property queries of wheels, and the force-feedback requests, over rex::input.
//
// Force-feedback requests run asynchronously on a request block: a started request reads 997 until
// the next call into this library, which finishes it (status and extended error written, its event
// set). A cancel finishes a pending request at once, so nothing here ever waits.

#include "guest/input.h"

#include <bit>
#include <mutex>
#include <vector>

#include "files/files_internal.h"
#include "net/sessions_internal.h"
#include "guest/imports.h"
#include "guest/kernel.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/input.h"
#include "rex/kernel.h"
#include "system/system_ui_internal.h"

namespace guest {
namespace {

using rex::input::DeviceKind;
using rex::input::PadSnapshot;
namespace in = guest::input;

// ---- pending force-feedback requests ----

struct PendingRequest {
  uint32_t block;
  uint32_t extended_error;
};

struct InputLibrary {
  explicit InputLibrary(rex::system::KernelState*) {}
  std::mutex mutex;
  std::vector<PendingRequest> pending;
};

InputLibrary& Library() { return rex::system::kernel_state()->Extension<InputLibrary>(); }

void FinishBlock(uint8_t* base, uint32_t block, uint32_t result) {
  if (!rex::GuestRangeWritablePointer(base, block, in::request_block::kSize)) return;
  rex::Store32(base, block + in::request_block::kStatus, result);
  rex::Store32(base, block + in::request_block::kExtendedError, result);
  if (const uint32_t event = rex::Load32(base, block + in::request_block::kEvent)) SetEventObject(event);
}

// Every entry point first finishes the requests started by earlier calls.
void FinishPending(uint8_t* base) {
  std::vector<PendingRequest> done;
  {
    InputLibrary& lib = Library();
    std::lock_guard lock(lib.mutex);
    done.swap(lib.pending);
  }
  for (const PendingRequest& r : done) FinishBlock(base, r.block, r.extended_error);
}

uint32_t StartRequest(uint8_t* base, uint32_t block, const rex::input::ForceRequest& request) {
  if (request.port >= rex::input::kPortCount ||
      !rex::GuestRangeWritablePointer(base, block, in::request_block::kSize)) {
    return in::kErrorBadArguments;
  }
  const rex::input::ForceOutcome outcome = rex::input::ForceFeedback()->Start(request);
  if (outcome.result != in::kErrorIoPending) return outcome.result;
  rex::Store32(base, block + in::request_block::kStatus, in::kErrorIoPending);
  rex::Store32(base, block + in::request_block::kExtendedError, 0);
  InputLibrary& lib = Library();
  std::lock_guard lock(lib.mutex);
  lib.pending.push_back({block, outcome.extended_error});
  return in::kErrorIoPending;
}

// Reads `count` records of `words_each` big-endian words; false when the range is not readable.
bool ReadWords(uint8_t* base, uint32_t address, uint32_t count, uint32_t words_each, std::vector<uint32_t>& out) {
  const uint32_t n = count * words_each;
  if (n == 0) return true;
  if (!rex::GuestRangePointer(base, address, 4 * n)) return false;
  out.reserve(n);
  for (uint32_t i = 0; i < n; ++i) out.push_back(rex::Load32(base, address + 4 * i));
  return true;
}

// ---- controller state ----

PadSnapshot Connected(uint32_t port) { return rex::input::Snapshot(port); }

void StoreGamepad(uint8_t* base, uint32_t at, uint16_t buttons, uint8_t lt, uint8_t rt, int16_t lx, int16_t ly,
                  int16_t rx, int16_t ry) {
  namespace pad = in::gamepad;
  rex::Store16(base, at + pad::kButtons, buttons);
  rex::Store8(base, at + pad::kLeftTrigger, lt);
  rex::Store8(base, at + pad::kRightTrigger, rt);
  rex::Store16(base, at + pad::kLeftX, uint16_t(lx));
  rex::Store16(base, at + pad::kLeftY, uint16_t(ly));
  rex::Store16(base, at + pad::kRightX, uint16_t(rx));
  rex::Store16(base, at + pad::kRightY, uint16_t(ry));
}

// The device on a port whose record the caller fills: false, with the result in r3, for a bad port
// or record and for an empty port.
bool DeviceForRecord(PPCContext& ctx, uint8_t* base, uint32_t port, uint32_t out, uint32_t size, PadSnapshot& s) {
  FinishPending(base);
  if (port >= rex::input::kPortCount || !rex::GuestRangeWritablePointer(base, out, size)) {
    ctx.r3 = in::kErrorBadArguments;
    return false;
  }
  s = Connected(port);
  ctx.r3 = s.kind == DeviceKind::kNone ? in::kErrorDeviceNotConnected : in::kSuccess;
  return s.kind != DeviceKind::kNone;
}

// (port, flags, capabilities out) -> 0, 1167 for an empty port
void InputGetCapabilities(PPCContext& ctx, uint8_t* base) {
  namespace caps = in::capabilities;
  const uint32_t out = uint32_t(ctx.r5);
  PadSnapshot s;
  if (!DeviceForRecord(ctx, base, uint32_t(ctx.r3), out, caps::kSize, s)) return;
  rex::FillGuest(base, out, 0, caps::kSize);
  rex::Store8(base, out + caps::kType, caps::kTypeGamepad);
  rex::Store8(base, out + caps::kSubType, s.kind == DeviceKind::kWheel ? caps::kSubTypeWheel : caps::kSubTypeGamepad);
  // Every control the layout has, at full resolution.
  StoreGamepad(base, out + caps::kGamepad, 0xF3FF, 0xFF, 0xFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF);
  const uint16_t motor = s.has_motors ? 0xFFFF : 0;
  rex::Store16(base, out + caps::kLeftMotorSpeed, motor);
  rex::Store16(base, out + caps::kRightMotorSpeed, motor);
}

// (port, state out) -> 0, 1167 for an empty port
void InputGetState(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r4);
  PadSnapshot s;
  if (!DeviceForRecord(ctx, base, uint32_t(ctx.r3), out, in::state::kSize, s)) return;
  rex::Store32(base, out + in::state::kPacketNumber, s.packet);
  StoreGamepad(base, out + in::state::kGamepad, s.buttons, s.left_trigger, s.right_trigger, s.left_x, s.left_y,
               s.right_x, s.right_y);
}

// (port, vibration) -> 0, 1167 for an empty port
void InputSetState(PPCContext& ctx, uint8_t* base) {
  FinishPending(base);
  const uint32_t port = uint32_t(ctx.r3), vib = uint32_t(ctx.r4);
  if (port >= rex::input::kPortCount || !rex::GuestRangePointer(base, vib, in::vibration::kSize)) {
    ctx.r3 = in::kErrorBadArguments;
    return;
  }
  const bool sent = rex::input::SetMotorSpeeds(port, rex::Load16(base, vib + in::vibration::kLeftMotorSpeed),
                                               rex::Load16(base, vib + in::vibration::kRightMotorSpeed));
  ctx.r3 = sent ? in::kSuccess : in::kErrorDeviceNotConnected;
}

// ---- wheels: raw state and properties ----

// (port, device handle out, new-data word out) -> nonzero for a wheel on the port. SDL tells nothing of
// reports arriving, so every read counts as new data.
void InputGetRawState(PPCContext& ctx, uint8_t* base) {
  FinishPending(base);
  const uint32_t port = uint32_t(ctx.r3), handle_out = uint32_t(ctx.r4), new_data_out = uint32_t(ctx.r5);
  if (port >= rex::input::kPortCount || Connected(port).kind != DeviceKind::kWheel ||
      !rex::GuestRangeWritablePointer(base, handle_out, 4) || !rex::GuestRangeWritablePointer(base, new_data_out, 4)) {
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, handle_out, port + in::kDeviceHandleBase);
  rex::Store32(base, new_data_out, 1);
  ctx.r3 = 1;
}

enum class PropertyKind { kInt, kFloat, kBool };

struct Property {
  uint32_t id_address;
  PropertyKind kind;
  uint32_t (*value)(const PadSnapshot&);
};

uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }

// SDL knows neither a wheel's rotation range (0 lets the game take its own) nor a gear selector.
constexpr Property kProperties[] = {
    {kInputPropertyRotationRange, PropertyKind::kInt, [](const PadSnapshot&) { return 0u; }},
    {kInputPropertySelectorKind, PropertyKind::kInt, [](const PadSnapshot&) { return 0u; }},
    {kInputPropertySelectorFitted, PropertyKind::kInt, [](const PadSnapshot&) { return 0u; }},
    {kInputPropertySelectorPosition, PropertyKind::kInt, [](const PadSnapshot&) { return 0u; }},
    {kInputPropertyPedalOne, PropertyKind::kFloat, [](const PadSnapshot& s) { return FloatBits(s.pedal_one); }},
    {kInputPropertyPedalTwo, PropertyKind::kFloat, [](const PadSnapshot& s) { return FloatBits(s.pedal_two); }},
    {kInputPropertySteering, PropertyKind::kFloat, [](const PadSnapshot& s) { return FloatBits(s.steering); }},
    {kInputPropertyShiftDown, PropertyKind::kBool, [](const PadSnapshot& s) { return uint32_t(s.shift_down); }},
    {kInputPropertyShiftUp, PropertyKind::kBool, [](const PadSnapshot& s) { return uint32_t(s.shift_up); }},
};

// (device, identifier by value in r4:r5, value out) -> 1 with the value stored, 0 for an unknown
// device or identifier, or one of another kind.
void DeviceGet(PPCContext& ctx, uint8_t* base, PropertyKind kind) {
  FinishPending(base);
  const uint32_t port = uint32_t(ctx.r3) - in::kDeviceHandleBase, out = uint32_t(ctx.r6);
  const uint64_t id_high = ctx.r4, id_low = ctx.r5;
  ctx.r3 = 0;
  if (port >= rex::input::kPortCount || !rex::GuestRangeWritablePointer(base, out, 4)) return;
  const PadSnapshot s = Connected(port);
  if (s.kind != DeviceKind::kWheel) return;
  for (const Property& p : kProperties) {
    if (p.kind != kind || !rex::GuestRangePointer(base, p.id_address, 16)) continue;
    if (rex::Load64(base, p.id_address) != id_high || rex::Load64(base, p.id_address + 8) != id_low) continue;
    rex::Store32(base, out, p.value(s));
    ctx.r3 = 1;
    return;
  }
}

void InputDeviceGetInt(PPCContext& ctx, uint8_t* base) { DeviceGet(ctx, base, PropertyKind::kInt); }
void InputDeviceGetFloat(PPCContext& ctx, uint8_t* base) { DeviceGet(ctx, base, PropertyKind::kFloat); }
void InputDeviceGetBool(PPCContext& ctx, uint8_t* base) { DeviceGet(ctx, base, PropertyKind::kBool); }

// ---- force feedback ----

// (port, 16 bytes out) -> 0 with the capability words, or an error
void ForceFeedbackGetCaps(PPCContext& ctx, uint8_t* base) {
  FinishPending(base);
  const uint32_t port = uint32_t(ctx.r3), out = uint32_t(ctx.r4);
  if (port >= rex::input::kPortCount || !rex::GuestRangeWritablePointer(base, out, in::kForceCapabilitiesSize)) {
    ctx.r3 = in::kErrorBadArguments;
    return;
  }
  std::array<uint32_t, 4> words{};
  if (!rex::input::ForceFeedback()->Capabilities(port, words)) {
    ctx.r3 = in::kErrorDeviceNotConnected;
    return;
  }
  for (uint32_t i = 0; i < words.size(); ++i) rex::Store32(base, out + 4 * i, words[i]);
  ctx.r3 = in::kSuccess;
}

rex::input::ForceRequest Request(rex::input::ForceRequest::Kind kind, uint32_t port) {
  rex::input::ForceRequest r;
  r.kind = kind;
  r.port = port;
  return r;
}

// (port, block)
void ForceFeedbackReset(PPCContext& ctx, uint8_t* base) {
  FinishPending(base);
  ctx.r3 = StartRequest(base, uint32_t(ctx.r4), Request(rex::input::ForceRequest::Kind::kReset, uint32_t(ctx.r3)));
}

// (port, effect records, count, block)
void ForceFeedbackDefineEffects(PPCContext& ctx, uint8_t* base) {
  FinishPending(base);
  auto r = Request(rex::input::ForceRequest::Kind::kDefineEffects, uint32_t(ctx.r3));
  r.count = uint32_t(ctx.r5);
  if (r.count > in::kForceEffectsMax ||
      !ReadWords(base, uint32_t(ctx.r4), r.count, in::kForceEffectRecordSize / 4, r.words)) {
    ctx.r3 = in::kErrorBadArguments;
    return;
  }
  ctx.r3 = StartRequest(base, uint32_t(ctx.r6), r);
}

// (port, pairs, pair count, mode, block)
void ForceFeedbackPlayEffects(PPCContext& ctx, uint8_t* base) {
  FinishPending(base);
  auto r = Request(rex::input::ForceRequest::Kind::kPlayEffects, uint32_t(ctx.r3));
  r.count = uint32_t(ctx.r5);
  r.value = uint32_t(ctx.r6);
  if (r.count > in::kForcePairsMax || !ReadWords(base, uint32_t(ctx.r4), r.count, 2, r.words)) {
    ctx.r3 = in::kErrorBadArguments;
    return;
  }
  ctx.r3 = StartRequest(base, uint32_t(ctx.r7), r);
}

// (port, gain, block)
void ForceFeedbackSetGain(PPCContext& ctx, uint8_t* base) {
  FinishPending(base);
  auto r = Request(rex::input::ForceRequest::Kind::kSetGain, uint32_t(ctx.r3));
  r.value = uint32_t(ctx.r4);
  ctx.r3 = StartRequest(base, uint32_t(ctx.r5), r);
}

// (block) -> 997 while it runs, else its extended error; block 0: the calling thread's last error
void OverlappedExtendedError(PPCContext& ctx, uint8_t* base) {
  FinishPending(base);
  const uint32_t block = uint32_t(ctx.r3);
  if (block == 0) {
    ctx.r3 = files::ThreadLastError();
    return;
  }
  if (!rex::GuestRangePointer(base, block, in::request_block::kSize)) {
    ctx.r3 = in::kErrorBadArguments;
    return;
  }
  const uint32_t status = rex::Load32(base, block + in::request_block::kStatus);
  ctx.r3 = status == in::kErrorIoPending ? status : rex::Load32(base, block + in::request_block::kExtendedError);
}

// (block) -> 0 when the block was pending (it is finished at once as aborted), 1168 otherwise. The
// library's own requests have all finished by the time this call looks; a block that still reads 997
// has nothing behind it and is finished all the same, so nobody waits on it for ever.
void CancelAsyncRequest(PPCContext& ctx, uint8_t* base) {
  FinishPending(base);
  const uint32_t block = uint32_t(ctx.r3);
  // A message box on screen is closed as cancelled, a session request ends as aborted; the block
  // has finished when this returns.
  if (CancelSystemUiRequest(base, block) || sessions::CancelRequest(base, block)) {
    ctx.r3 = in::kSuccess;
    return;
  }
  if (!rex::GuestRangeWritablePointer(base, block, in::request_block::kSize)) {
    ctx.r3 = in::kErrorBadArguments;
    return;
  }
  const bool pending = rex::Load32(base, block + in::request_block::kStatus) == in::kErrorIoPending;
  if (pending) FinishBlock(base, block, in::kErrorOperationAborted);
  ctx.r3 = pending ? in::kSuccess : in::kErrorNotFound;
}

}  // namespace

REX_GUEST_STANDIN(kInputGetCapabilities, InputGetCapabilities)
REX_GUEST_STANDIN(kInputGetState, InputGetState)
REX_GUEST_STANDIN(kInputSetState, InputSetState)
REX_GUEST_STANDIN(kInputGetRawState, InputGetRawState)
REX_GUEST_STANDIN(kInputDeviceGetInt, InputDeviceGetInt)
REX_GUEST_STANDIN(kInputDeviceGetFloat, InputDeviceGetFloat)
REX_GUEST_STANDIN(kInputDeviceGetBool, InputDeviceGetBool)
REX_GUEST_STANDIN(kForceFeedbackGetCaps, ForceFeedbackGetCaps)
REX_GUEST_STANDIN(kForceFeedbackReset, ForceFeedbackReset)
REX_GUEST_STANDIN(kForceFeedbackDefineEffects, ForceFeedbackDefineEffects)
REX_GUEST_STANDIN(kForceFeedbackPlayEffects, ForceFeedbackPlayEffects)
REX_GUEST_STANDIN(kForceFeedbackSetGain, ForceFeedbackSetGain)
REX_GUEST_STANDIN(kOverlappedExtendedError, OverlappedExtendedError)
REX_GUEST_STANDIN(kCancelAsyncRequest, CancelAsyncRequest)

}  // namespace guest
