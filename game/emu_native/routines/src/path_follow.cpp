// One step of a slot entry along its circular path: the node check, lane or node-line mode for
// the point steered at, the blended value, the step count that paces every blend, the direction,
// smoothing and attitude blends, the height, and the move along the direction on the coprocessor.
#include <algorithm>
#include <cmath>

#include "game/emu_native/addresses.h"
#include "guest/numeric.h"
#include "native_internal.h"
#include "rex/function_table.h"

namespace game::emu_native {
namespace {

// Register 16 arrives from the node check holding a node address. Registers 17 to 22 hold the
// targets that the rest of the step blends towards, whichever mode supplied them.
constexpr uint32_t kEntryRegister = 29;
constexpr uint32_t kNextNodeRegister = 16;
constexpr uint32_t kReferenceRegister = 25;
constexpr uint32_t kTargetX = 17, kTargetZ = 18, kTargetY = 21;
constexpr uint32_t kTiltBRegister = 19, kTiltARegister = 20, kAttitudeRegister = 22;

constexpr uint32_t kReferenceHoldsLanes = 0x10000000;
constexpr uint32_t kForceNodeLine = 0x400;
constexpr uint32_t kWindowSide = 0x20;
constexpr uint32_t kFixedStepFlags = 0x21;
constexpr int32_t kBlendIndexLimit = 63;
// A full turn is 0x10000, so this is 33.75 degrees.
constexpr int32_t kDirectionWindow = 0x1800;
constexpr int32_t kIdleSteps = 32767;
constexpr int32_t kFewestSteps = 4;
constexpr int32_t kFixedSteps = 16;
constexpr uint32_t kBlendScale = 0x42000000;  // 32.0

int32_t Signed16(uint32_t v) { return int32_t(SignExtend16(v)); }
int32_t Signed8(uint32_t v) { return int32_t(SignExtend8(v)); }

uint32_t BlendTableWord(Emu& emu, int32_t index) {
  // The table is addressed from its middle, so negative indexes reach the entries below. Index -2
  // reads 8 bytes under the zero entry, and 80 is held to 63.
  const uint32_t zero = emulated::kBlendTable + (emu.Read32(emulated::kBlendTableZero) >> 1);
  return emu.Read32(zero + 4 * uint32_t(std::clamp(index, -kBlendIndexLimit, kBlendIndexLimit)));
}

// Lane mode, when the reference entry and the entry allow it and its countdown still runs.
bool LaneStep(Emu& emu, uint32_t entry, uint32_t reference) {
  if (emu.Read32(reference + slot_entry::kFlags) & kReferenceHoldsLanes) return false;
  if (Signed8(emu.Read8(entry + slot_entry::kReactionB)) > 0) return false;
  if (emu.Read16(entry + slot_entry::kRouteFlags) & kForceNodeLine) return false;
  emu.Call(addr::kLateralTargetChoice, {0});
  const int32_t countdown = Signed16(emu.Read16(entry + slot_entry::kLaneCountdown));
  // The countdown is stored even when the node line is then used. A count of 1 becomes 0 and still
  // takes a lane step; a count of 0 becomes -1 and does not.
  emu.Write16(entry + slot_entry::kLaneCountdown, uint32_t(countdown - 1));
  if (countdown <= 0) return false;
  emu.Call(addr::kLateralMoveStep, {0});
  emu.SetDirect8(emulated::kLaneSwitchByte, emu.Direct8(emulated::kLaneSwitchByte) + 1u);
  return true;
}

void NodeLine(Emu& emu, uint32_t entry, uint32_t next) {
  emu.SetReg(kTargetX, emu.Read32(next + path_node::kX));
  emu.SetReg(kTargetZ, emu.Read32(next + path_node::kZ));
  emu.SetReg(kTiltBRegister, SignExtend16(emu.Read16(next + path_node::kTargetTiltB)));
  emu.SetReg(kTiltARegister, SignExtend16(emu.Read16(next + path_node::kTargetTiltA)));
  emu.SetReg(kTargetY, emu.Read32(next + path_node::kY));
  // Nodes store directions in quarter units, so 0x1000 stands for the quarter turn 0x4000.
  emu.SetReg(kAttitudeRegister, 4 * SignExtend16(emu.Read16(next + path_node::kDirection)));
  // The lateral offset returns to the node's default and the sideways velocity is dropped, so no
  // old lane movement is left in the entry.
  emu.Write16(entry + slot_entry::kRouteOffset, emu.Read16(next + path_node::kDefaultLateral));
  emu.Write16(entry + slot_entry::kLateralVelocity, 0);
}

// The word the blend of step five scales: from the entry's own blended value with one slot, from
// the distance to the other slot's node with more.
uint32_t BlendSource(Emu& emu, uint32_t entry, uint32_t reference) {
  if (emu.Direct8(emulated::kSlotCount) <= 1) {
    const float current = emu.ReadFloat(entry + slot_entry::kBlendCurrent);
    float d = emu.ReadFloat(entry + slot_entry::kBlendTarget) - current;
    // The current value has reached its target. This step picks a new target and returns 0,
    // leaving the current value alone; later steps move towards it.
    if (Bits(d) == 0) {
      int32_t index = Signed16(emu.Read16(reference + slot_entry::kPathCompareA)) - Signed16(emu.Read16(entry + slot_entry::kPathCompareA));
      const uint32_t row = emulated::kBlendBounds + 2 * uint32_t(emu.Direct8(emulated::kHandledCount));
      const int32_t low = Signed8(emu.Read8(row)), high = Signed8(emu.Read8(row + 1));
      // The bounds are a pair of signed bytes chosen by the handled count. With bounds -10 and 20
      // a difference of 35 becomes 20.
      if (index < low) {
        index = low;
      } else if (index > high) {
        index = high;
      }
      const int32_t apart = int32_t(emu.Read8(entry + slot_entry::kPathCompareB)) - int32_t(emu.Read8(reference + slot_entry::kPathCompareB));
      // The difference may be negative, in which case the byte is read from below kBlendAdjust.
      index += Signed8(emu.Read8(emulated::kBlendAdjust + uint32_t(apart)));
      emu.Write32(entry + slot_entry::kBlendTarget, BlendTableWord(emu, index));
      return 0;
    }
    const float limit = emu.ReadFloat(emulated::kBlendStepLimit);
    const float lowest = -std::fabs(limit);
    // The negated test also sends a NaN to the lower bound. With a limit of 0.5 a gap of 2.0 moves
    // by 0.5, while a gap of 0.2 is closed in one step.
    if (!(d >= lowest)) {
      d = lowest;
    } else if (d > limit) {
      d = limit;
    }
    const float moved = current + d;
    emu.WriteFloat(entry + slot_entry::kBlendCurrent, moved);
    return Bits(moved);
  }
  if (emu.Direct8(emulated::kSlotByteA) == emu.Direct8(emulated::kSlotByteB)) {
    emu.Write16(entry + slot_entry::kPathOffsetB, emu.Read16(entry + slot_entry::kPathOffset));
    return 0;
  }
  // Both offsets are in bytes, so dividing by the record size gives a distance in whole nodes.
  int32_t q = (Signed16(emu.Read16(entry + slot_entry::kPathOffsetB)) - Signed16(emu.Read16(entry + slot_entry::kPathOffset))) /
              int32_t(path_node::kSize);
  // With 20 nodes, 15 ahead becomes -5 and -10 becomes 10, while 10 stays as it is.
  const int32_t m = int32_t(emu.Read16(entry + slot_entry::kPathNodeCount));
  // The shorter way round the circular path.
  if (q > (m >> 1)) {
    q -= m;
  } else if (q <= (-m) >> 1) {
    q += m;
  }
  // Sixteen table entries to a node, so the clamp is reached at four nodes: 3 gives index 48, 4
  // gives 64 and is held to 63.
  const uint32_t word = BlendTableWord(emu, 16 * q);
  const uint32_t v = emu.Ask(2, {kBlendScale, word});
  emu.EndCommand();
  return v;
}

void PathFollowStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t entry = emu.Reg(kEntryRegister);
  // The check leaves in register 16 the node the entry was on before any advance. When it moves
  // the offset on, the record after that one is the node just entered, unless the path wrapped.
  emu.Call(addr::kNodeAdvanceCheck, {0});
  // The record behind the current node, also past the last node (no wrap).
  const uint32_t next = emu.Reg(kNextNodeRegister) + path_node::kSize;
  emu.SetReg(kNextNodeRegister, next);
  const uint32_t reference = emu.Ram32(emulated::kOwnEntry);
  emu.SetReg(kReferenceRegister, reference);
  if (!LaneStep(emu, entry, reference)) NodeLine(emu, entry, next);

  const uint32_t v = BlendSource(emu, entry, reference);
  emu.Issue(36, {emu.Read32(next + path_node::kBlendValue)});
  emu.Issue(40, {emu.Read32(entry + slot_entry::kBlendParameter)});
  emu.Issue(38, {v});
  emu.Command(37);
  emu.Write32(entry + slot_entry::kBlendOut, emu.Result());
  emu.EndCommand();

  // Steps to the target: distance over rate, at least 4; a stationary entry takes 32767.
  int32_t n = kIdleSteps;
  float s = float(kIdleSteps);
  // A zero speed word skips the division, and the large count then makes the integer blends below
  // all but stand still.
  if (emu.Read32(entry + slot_entry::kSpeedFloat) != 0) {
    const uint32_t distance = emu.Ask(67, {emu.Read32(entry + slot_entry::kX), emu.Read32(entry + slot_entry::kZ),
                                           emu.Reg(kTargetX), emu.Reg(kTargetZ)});
    emu.EndCommand();
    const uint32_t steps = emu.Ask(3, {distance, emu.Read32(entry + slot_entry::kSpeedFloat)});
    emu.EndCommand();
    s = AsFloat(steps);
    n = guest::TruncateToInt32(double(s));
    // The two forms of the count are kept in step here: 12.5 gives n = 12 and s = 12.5, while 4.7
    // gives 4 for both.
    if (n <= kFewestSteps) {
      n = kFewestSteps;
      s = float(kFewestSteps);
    }
  }

  // Inside the window the entry turns a quarter of the way towards the reference's direction.
  const uint32_t window = emu.Ask(65, {emu.Read32(entry + slot_entry::kX), emu.Read32(entry + slot_entry::kZ)});
  emu.EndCommand();
  if (int32_t(window) < 0) {  // sign bit: the point lies in the window
    // Cutting the difference to 16 bits gives the shorter turn: 0x0100 against 0xFF00 is 0x200.
    const int32_t d = Signed16(emu.Read16(reference + slot_entry::kDirection) - emu.Read16(entry + slot_entry::kDirection));
    const bool inside = (emu.Read32(entry + slot_entry::kFlags) & kWindowSide) ? (d >= -kDirectionWindow && d <= 0)
                                                                         : (d >= 0 && d <= kDirectionWindow);
    // The shift rounds down, so -5 turns by -2 while 3 does not turn at all.
    if (inside) emu.Write16(entry + slot_entry::kDirection, emu.Read16(entry + slot_entry::kDirection) + uint32_t(d >> 2));
  }

  bool turn = true;
  if (emu.Read16(entry + slot_entry::kSurfaceFlags) & kFixedStepFlags) {
    // Only n changes; s keeps the count from the distance, so the height blend is not affected.
    // These flags are tested first, so such an entry turns even when kReactionB is set.
    n = kFixedSteps;
  } else if (emu.Read8(entry + slot_entry::kReactionB) != 0) {
    // Only the direction blend is left out; attitude, tilt and height still move.
    turn = false;
  }
  if (turn) {
    const uint32_t heading = emu.Ask(15, {emu.Reg(kTargetZ), emu.Read32(entry + slot_entry::kX), emu.Read32(entry + slot_entry::kZ),
                                          emu.Reg(kTargetX)});
    emu.EndCommand();
    const uint32_t direction = emu.Read16(entry + slot_entry::kDirection);
    const int32_t d = Signed16(heading - direction);
    // Division drops the fraction, so a difference smaller than the step count leaves the
    // direction unchanged: 10 / 16 is 0.
    emu.Write16(entry + slot_entry::kDirection, direction + uint32_t(d / n));
  }

  // Smoothing: the next node's input, scaled down more the slower the entry goes.
  const int32_t sh = int32_t(0x14E - emu.Read32(entry + slot_entry::kSpeed)) >> 6;
  const int32_t input = Signed16(emu.Read16(next + path_node::kSmoothingInput));
  const int32_t t = uint32_t(sh) > 31 ? (input < 0 ? -1 : 0) : input >> sh;
  const int32_t smoothed = Signed16(emu.Read16(entry + slot_entry::kDecayPairB));
  // Moves an eighth of the way: from 80 towards 0 the step is -10, giving 70.
  emu.Write16(entry + slot_entry::kDecayPairB, uint32_t(smoothed + (Signed16(uint32_t(t - smoothed)) >> 3)));
  // Needs both the new direction and the new smoothed value, so it follows the two updates.
  emu.Write16(entry + slot_entry::kAttitude, emu.Read16(entry + slot_entry::kDirection) - emu.Read16(entry + slot_entry::kDecayPairB));

  const int32_t attitude = Signed16(emu.Reg(kAttitudeRegister) - emu.Read16(entry + slot_entry::kAttitudeB)) / n;
  // From here on the register holds the change made, not the target. The tilt blends below do the
  // same.
  emu.SetReg(kAttitudeRegister, uint32_t(attitude));
  emu.Write16(entry + slot_entry::kAttitudeB, emu.Read16(entry + slot_entry::kAttitudeB) + uint32_t(attitude));
  const auto blend = [&](uint32_t reg, uint32_t field) {
    const uint32_t current = emu.Read16(field);
    // Unlike the attitude difference, this one is not wrapped to 16 bits, so a tilt going from
    // -0x7000 to 0x7000 passes through 0.
    const int32_t change = int32_t(emu.Reg(reg) - SignExtend16(current)) / n;
    emu.SetReg(reg, uint32_t(change));
    emu.Write16(field, current + uint32_t(change));
  };
  blend(kTiltBRegister, entry + slot_entry::kTiltB);
  blend(kTiltARegister, entry + slot_entry::kTiltA);

  // Height, blended by the step count as a float.
  emu.Issue(36, {emu.Reg(kTargetY)});
  emu.Issue(39, {emu.Read32(entry + slot_entry::kY)});
  // Uses s, which keeps its fraction and is never the fixed 16.
  emu.Issue(41, {Bits(s)});
  emu.Issue(38, {emu.Read32(entry + slot_entry::kY)});
  emu.Command(37);
  emu.Write32(entry + slot_entry::kY, emu.Result());
  emu.EndCommand();

  emu.Command(71);
  emu.Param(uint32_t(-Signed16(emu.Read16(entry + slot_entry::kDirection))));
  emu.Param(emu.Read32(entry + slot_entry::kSpeedFloat));
  emu.Param(emu.Read32(entry + slot_entry::kX));
  emu.Param(emu.Read32(entry + slot_entry::kZ));
  // A braced list is evaluated from left to right, so the four results are taken in the order the
  // coprocessor delivers them.
  const uint32_t moved[4] = {emu.Result(), emu.Result(), emu.Result(), emu.Result()};
  emu.EndCommand();
  emu.Write32(entry + slot_entry::kVelocityX, moved[0]);
  emu.Write32(entry + slot_entry::kVelocityZ, moved[1]);
  // The position is replaced last, because the distance, window and heading above all work from
  // the old one.
  emu.Write32(entry + slot_entry::kX, moved[2]);
  emu.Write32(entry + slot_entry::kZ, moved[3]);
  emu.Finish(flag);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kPathFollowStep, PathFollowStep)

}  // namespace game::emu_native
