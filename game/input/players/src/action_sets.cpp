// Per-player action sets: the two InputStates rebuilt every frame from the players' action blocks,
// with double press, long hold, auto-repeat and toggle derived per action, and the queries on them.

#include <atomic>

#include "game/input/addresses.h"
#include "guest/exceptions.h"
#include "players_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::input {
namespace {

using rex::Load32;
using rex::Store32;

// A number that is not a player falls back to player 0, so the address is inside the state array
// for any input.
uint32_t StateOf(uint32_t player) { return addr::kInputSystem + input_state::kSize * (IsPlayer(player) ? player : 0); }
// Signed, so that the counters compared with it below are compared as signed numbers.
int32_t Tuning(const uint8_t* base, uint32_t offset) { return int32_t(Load32(base, addr::kInputSystem + offset)); }

// InputStateConstruct (state) -> state
void InputStateConstruct(PPCContext& ctx, uint8_t* base) { rex::FillGuest(base, uint32_t(ctx.r3), 0, input_state::kSize); }

// InputSystemConstruct (system) -> system
void InputSystemConstruct(PPCContext& ctx, uint8_t* base) {
  // Kept in a local because the nested calls use r3 for their own argument.
  const uint32_t system = uint32_t(ctx.r3);
  for (uint32_t p = 0; p < kPlayerCount; ++p) rex::CallGuest(ctx, base, addr::kInputStateConstruct, {system + input_state::kSize * p});
  rex::FillGuest(base, system + input_system::kRepeatMask, 0, 2 * action_set::kSize);
  ctx.r3 = system;
}

// InputSystemInit ()
void InputSystemInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = addr::kInputSystem;
  Store32(base, s + input_system::kRepeatDelay, uint32_t(input_system::kStartRepeatDelay));
  Store32(base, s + input_system::kRepeatInterval, uint32_t(input_system::kStartRepeatInterval));
  Store32(base, s + input_system::kDoubleWindow, uint32_t(input_system::kStartDoubleWindow));
  Store32(base, s + input_system::kHoldThreshold, uint32_t(input_system::kStartHoldThreshold));
  // Every action starts out allowed to auto-repeat and to count as a long hold.
  Actions::All().Store(base, s + input_system::kRepeatMask);
  Actions::All().Store(base, s + input_system::kHoldMask);
  // The ready byte is 0 while the players are reset and becomes 1 only after that call has
  // returned.
  rex::Store8(base, s + input_system::kReady, 0);
  rex::CallGuest(ctx, base, addr::kInputPlayersReset);
  rex::Store8(base, s + input_system::kReady, 1);
}

// PlayerActionBlockReset (block)
void PlayerActionBlockReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3);
  // The clear ends with the last analog word; bytes behind it are left alone, apart from the kept
  // word stored next.
  rex::FillGuest(base, block, 0, action_block::kAnalog + 4 * kAnalogWordCount);
  Store32(base, block + action_block::kKeptWord, 0);
}

// PlayerActionBlockInit (block)
void PlayerActionBlockInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3);
  rex::FillGuest(base, block, 0, 3 * action_set::kSize);
  rex::CallGuest(ctx, base, addr::kPlayerActionBlockReset, {block});
}

// InputStateUpdate (state, player)
void InputStateUpdate(PPCContext& ctx, uint8_t* base) {
  // Works on whole sets first and then on each action's counters. a, b and c are the block's
  // pressed, released and held sets and d is the held set of the last update; x, y, z and h become
  // double press, long hold, repeat and toggle. Nothing but the analog words and counters is
  // written before all sets are ready.
  const uint32_t state = uint32_t(ctx.r3), player = uint32_t(ctx.r4);
  // The block is copied by a guest function, which needs a guest address to write to, so it lives
  // on the guest stack.
  rex::GuestStackFrame frame(ctx, base, action_block::kSize);
  const uint32_t local = frame.Local();
  // Zeroed first, so whatever the copy does not write reads as no action and no movement.
  rex::CallGuest(ctx, base, addr::kPlayerActionBlockReset, {local});

  Actions c = Actions::Load(base, state + input_state::kHeld);
  // Saved before c is replaced by the new block's held set, since the edges below need both.
  const Actions d = c;
  const bool taken = (rex::CallGuest(ctx, base, addr::kInputCopyPlayerBlock, {local, player}) & 0xFF) != 0;
  rex::Store8(base, state + input_state::kBlockTaken, taken ? 1 : 0);
  c = Actions::Load(base, local + action_block::kHeld);
  const Actions a = Actions::Load(base, local + action_block::kPressed);
  Actions b = Actions::Load(base, local + action_block::kReleased);
  // When no block was taken, the analog words keep their last values, while the action sets still
  // come from the local block.
  if (taken) {
    for (uint32_t n = 0; n < input_state::kAnalogTaken; ++n) {
      Store32(base, state + input_state::kAnalog + 4 * n, Load32(base, local + action_block::kAnalog + 4 * n));
    }
  }
  // An action that is still held is not reported as released, even if the block lists it as both.
  b = b & ~c;
  // Flips each action that is in the pressed set, so one press turns it on and the next turns it
  // off.
  const Actions h = Actions::Load(base, state + input_state::kToggle) ^ a;
  // The counters below use edges worked out from the two held sets, not the block's own a and b,
  // which are only stored and, in the case of a, used for the toggle.
  const Actions pressed = c & ~d, released = d & ~c;

  const int32_t window = Tuning(base, input_system::kDoubleWindow), threshold = Tuning(base, input_system::kHoldThreshold);
  const int32_t delay = Tuning(base, input_system::kRepeatDelay), interval = Tuning(base, input_system::kRepeatInterval);
  const Actions hold_mask = Actions::Load(base, addr::kInputSystem + input_system::kHoldMask);
  const Actions repeat_mask = Actions::Load(base, addr::kInputSystem + input_system::kRepeatMask);
  Actions x, y, z;
  for (uint32_t n = 0; n < kActionCount; ++n) {
    const uint32_t count = state + input_state::kDoubleCount + 4 * n, armed = state + input_state::kDoubleArmed + 4 * n;
    // A release arms the action and the updates after it are counted. With a window of 10, a new
    // press on the 10th update is a double press and one on the 11th is too late, because the
    // expiry is tested first. A hit disarms too, and the release that follows arms again.
    if (Load32(base, armed) == 1) {
      const int32_t k = int32_t(Load32(base, count)) + 1;
      Store32(base, count, uint32_t(k));
      if (k > window) {
        Store32(base, armed, 0);
      } else if (pressed.Has(n)) {
        x.Add(n);
        Store32(base, armed, 0);
      }
    } else if (released.Has(n)) {
      Store32(base, armed, 1);
      Store32(base, count, 0);
    }

    const uint32_t hold = state + input_state::kHoldCount + 4 * n;
    if (c.Has(n) && hold_mask.Has(n)) {
      Store32(base, hold, Load32(base, hold) + 1);
    } else if (!released.Has(n)) {
      Store32(base, hold, 0);
    }
    // With a threshold of 30 the action enters the set on its 30th held update and stays while
    // held. A threshold of 0 or less would put in every action.
    if (int32_t(Load32(base, hold)) >= threshold) y.Add(n);

    const uint32_t repeat = state + input_state::kRepeatCount + 4 * n, phase = state + input_state::kRepeatPhase + 4 * n;
    if (c.Has(n) && repeat_mask.Has(n)) {
      // Phase 0 is idle, 1 waits out the first delay and 2 the shorter or longer interval after
      // it. With a delay of 20 and an interval of 5, a held action fires on updates 1, 22, 28 and
      // 34, since the count has to pass the limit, not just reach it.
      const uint32_t ph = Load32(base, phase);
      if (ph == 1 || ph == 2) {
        const int32_t r = int32_t(Load32(base, repeat)) + 1;
        Store32(base, repeat, uint32_t(r));
        if (r > (ph == 1 ? delay : interval)) {
          z.Add(n);
          Store32(base, phase, 2);
          Store32(base, repeat, 0);
        }
      } else {
        z.Add(n);
        Store32(base, phase, 1);
        Store32(base, repeat, 0);
      }
    } else {
      // The count can stay as it is, because the next press sets it to 0 when it enters phase 1.
      Store32(base, phase, 0);
    }
  }

  a.Store(base, state + input_state::kPressed);
  b.Store(base, state + input_state::kReleased);
  c.Store(base, state + input_state::kHeld);
  d.Store(base, state + input_state::kPrevious);
  x.Store(base, state + input_state::kDouble);
  y.Store(base, state + input_state::kLongHold);
  z.Store(base, state + input_state::kRepeat);
  h.Store(base, state + input_state::kToggle);
}

// InputUpdateAll ()
void InputUpdateAll(PPCContext& ctx, uint8_t* base) {
  // Runs once, ahead of the players' updates, so all of them work from the same frame's input.
  rex::CallGuest(ctx, base, addr::kInputFrameUpdate);
  for (uint32_t p = 0; p < kPlayerCount; ++p) rex::CallGuest(ctx, base, addr::kInputStateUpdate, {StateOf(p), p});
}

// InputStateGet (player) -> the player's state; any other number gives player 0's
void InputStateGet(PPCContext& ctx, uint8_t*) { ctx.r3 = StateOf(uint32_t(ctx.r3)); }

// InputAnalogValue (state, n) -> analog word n
void InputAnalogValue(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = uint32_t(ctx.r3), n = uint32_t(ctx.r4);
  if (n >= kAnalogWordCount) {
    // A word past the eighteen would read the port bits and the counters behind them.
    static std::atomic<bool> told{false};
    // exchange hands back the old value, so only the first bad call is logged, even with several
    // threads.
    if (!told.exchange(true)) rex::LogWarn("core", "InputAnalogValue: analog word {} out of range, answering 0", n);
    ctx.r3 = 0;
    return;
  }
  // Sign-extended to the full register, so a stored 0xFFFFFFFF comes back as -1.
  ctx.r3 = uint64_t(int64_t(int32_t(Load32(base, state + input_state::kAnalog + 4 * n))));
}

uint32_t CheckedAction(PPCContext& ctx, uint8_t* base) {
  // Reads r4 only and leaves r3 alone for a good number, so callers can still take the state from
  // r3 afterwards.
  const uint32_t n = uint32_t(ctx.r4);
  if (n >= kActionCount) guest::ThrowOutOfRange(ctx, base);
  return n;
}

// InputActionPressed (state, n) -> 1 when n is in A
void InputActionPressed(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = CheckedAction(ctx, base);
  ctx.r3 = Actions::Load(base, uint32_t(ctx.r3) + input_state::kPressed).Has(n) ? 1 : 0;
}

// InputActionDown (state, n) -> 1 when n is in C
void InputActionDown(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = CheckedAction(ctx, base);
  ctx.r3 = Actions::Load(base, uint32_t(ctx.r3) + input_state::kHeld).Has(n) ? 1 : 0;
}

// InputActionConsume (state, n)
void InputActionConsume(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = CheckedAction(ctx, base);
  const uint32_t state = uint32_t(ctx.r3);
  // Double press, long hold, repeat and toggle are left as they are. The next update takes the
  // stored held set as the previous one, so an action still down then counts as newly pressed for
  // the double-press test.
  for (uint32_t set : {input_state::kPressed, input_state::kReleased, input_state::kHeld}) {
    Actions s = Actions::Load(base, state + set);
    s.Remove(n);
    s.Store(base, state + set);
  }
}

// InputOverrideSet (state, bit, on)
void InputOverrideSet(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = uint32_t(ctx.r3), bit = uint32_t(ctx.r4), on = uint32_t(ctx.r5);
  // Checked ahead of the shift, which is only defined for bits below 32.
  if (bit >= kPortBitCount) guest::ThrowOutOfRange(ctx, base);
  const uint32_t word = Load32(base, state + input_state::kPortBits);
  // Any nonzero value of on sets the bit, and the other bits of the word are kept.
  Store32(base, state + input_state::kPortBits, on != 0 ? word | (1u << bit) : word & ~(1u << bit));
}

}  // namespace

// Each line ties a guest address to the function that answers calls to it. PlayerActionBlockInit
// is tied to two addresses, so a change to it affects callers of both.
REX_GUEST_FUNCTION(addr::kInputStateConstruct, InputStateConstruct)
REX_GUEST_FUNCTION(addr::kInputSystemConstruct, InputSystemConstruct)
REX_GUEST_FUNCTION(addr::kInputSystemInit, InputSystemInit)
REX_GUEST_FUNCTION(addr::kPlayerActionBlockReset, PlayerActionBlockReset)
REX_GUEST_FUNCTION(addr::kPlayerActionBlockInit, PlayerActionBlockInit)
REX_GUEST_FUNCTION(addr::kPlayerActionBlockInitWindowEntry, PlayerActionBlockInit)
REX_GUEST_FUNCTION(addr::kInputStateUpdate, InputStateUpdate)
REX_GUEST_FUNCTION(addr::kInputUpdateAll, InputUpdateAll)
REX_GUEST_FUNCTION(addr::kInputStateGet, InputStateGet)
REX_GUEST_FUNCTION(addr::kInputAnalogValue, InputAnalogValue)
REX_GUEST_FUNCTION(addr::kInputActionPressed, InputActionPressed)
REX_GUEST_FUNCTION(addr::kInputActionDown, InputActionDown)
REX_GUEST_FUNCTION(addr::kInputActionConsume, InputActionConsume)
REX_GUEST_FUNCTION(addr::kInputOverrideSet, InputOverrideSet)

}  // namespace game::input
