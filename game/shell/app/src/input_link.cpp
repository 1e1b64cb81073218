// The input command link: single command bytes exchanged with the party that answers through the
// controller input state, one exchange at a time, by a static registry object.
#include <cstdint>

#include "game/input/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/shell_layout.h"
#include "game/top_level/addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/containers.h"
#include "guest/startup.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::shell {
namespace {

using rex::CallGuest;
using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// Sends command bytes by setting override bits on player 0's input state and reads the answering
// byte from actions of players 0 and 1. Requests wait in a guest list and go from queued to sent
// to answered. Answered ones stay there, so a caller holding the key can still fetch the reply,
// until newer requests push them out or the list is cleared. Each update step first collects the
// answer to the request in flight, then sends the next. Ending runs a small state machine over
// several frames, which transmits a closing pair before it reports that it is done.
constexpr uint32_t kLink = addr::kInputLink;
constexpr uint32_t kNodePayload = guest::GuestList::kPayload;
// A list node is the list's own header followed by one request, so request fields lie at node +
// kNodePayload.
constexpr uint32_t kNodeSize = kNodePayload + input_link::kRequestSize;
constexpr uint32_t kStateQueued = 1, kStateSent = 2, kStateAnswered = 3;
constexpr uint32_t kNoKey = 0xFFFFFFFFu;
// Also the value ReadAnswer gives when no action is down, so an idle input reads as no answer.
constexpr uint8_t kNoAnswer = 0xFF;
constexpr uint8_t kClosingFirst = 0x0A, kClosingSecond = 0x10;

guest::GuestList Requests(PPCContext& ctx, uint8_t* base, uint32_t link) {
  return guest::GuestList(ctx, base, link + input_link::kRequests, kNodeSize);
}

// State 0 is none of the three request states and kNoKey is never issued by Queue, so the cleared
// record cannot pass for a request.
void ResetLastAnswered(uint8_t* base, uint32_t link) {
  const uint32_t last = link + input_link::kLastAnswered;
  Store32(base, last + input_link::kState, 0);
  Store32(base, last + input_link::kKey, kNoKey);
  Store32(base, last + input_link::kStartFrame, 0);
  Store8(base, last + input_link::kCommand, 0);
  Store8(base, last + input_link::kAnswer, kNoAnswer);
}

// The request node with this key, or 0.
uint32_t FindKey(PPCContext& ctx, uint8_t* base, uint32_t key) {
  // The static link's list is searched, whatever link the caller works on. The result points past
  // the node header, so the request's field offsets apply to it directly.
  guest::GuestList list = Requests(ctx, base, kLink);
  for (uint32_t n = list.Begin(); n != list.End(); n = list.Next(n)) {
    if (Load32(base, n + kNodePayload + input_link::kKey) == key) return n + kNodePayload;
  }
  return 0;
}

uint32_t Queue(PPCContext& ctx, uint8_t* base, uint32_t link, uint8_t command) {
  guest::GuestList list = Requests(ctx, base, link);
  // The dropped request may still be waiting or in flight; its key then finds nothing, so Pending
  // turns false and InputLinkReply gives 0.
  if (list.size() >= input_link::kQueueDepth) list.Erase(list.Begin());  // a full queue drops the oldest
  const uint32_t key = Load32(base, link + input_link::kNextKey);
  const uint32_t r = list.PushBack() + kNodePayload;
  Store32(base, r + input_link::kState, kStateQueued);
  Store32(base, r + input_link::kKey, key);
  Store32(base, r + input_link::kStartFrame, 0);
  Store8(base, r + input_link::kCommand, command);
  Store8(base, r + input_link::kAnswer, kNoAnswer);
  const uint32_t next = key + 1;
  // The counter steps over kNoKey: after key 0xFFFFFFFE it goes back to 0.
  Store32(base, link + input_link::kNextKey, next == kNoKey ? 0 : next);
  return key;
}

// The first queued request goes out, inverted into override bits 8-15 of player 0's input state,
// unless one is already in flight.
void SendNext(PPCContext& ctx, uint8_t* base, uint32_t link) {
  guest::GuestList list = Requests(ctx, base, link);
  for (uint32_t n = list.Begin(); n != list.End(); n = list.Next(n)) {
    const uint32_t r = n + kNodePayload;
    const uint32_t state = Load32(base, r + input_link::kState);
    // New requests join at the back, so one in flight stands ahead of the queued ones and is met
    // first. This keeps a single exchange open at a time.
    if (state == kStateSent) return;
    if (state != kStateQueued || Load32(base, r + input_link::kKey) == kNoKey) continue;
    const uint8_t command = Load8(base, r + input_link::kCommand);
    const uint32_t player0 = uint32_t(CallGuest(ctx, base, input::addr::kInputStateGet, {0}));
    // A clear command bit sets its override and a set bit clears it. For 0x0A, bits 1 and 3 are
    // set, so overrides 9 and 11 get 0 and the other six of 8-15 get 1.
    for (uint32_t i = 0; i < 8; ++i) {
      CallGuest(ctx, base, input::addr::kInputOverrideSet, {player0, 8 + i, ((command >> i) & 1) == 0 ? 1u : 0u});
    }
    Store32(base, r + input_link::kState, kStateSent);
    // The frame of sending, from which Collect measures the timeout.
    Store32(base, r + input_link::kStartFrame, uint32_t(CallGuest(ctx, base, top_level::addr::kFrameClockCounter)));
    Store8(base, r + input_link::kAnswer, kNoAnswer);
    return;
  }
}

// Builds the byte from actions 7-10 of two players: even bits come from player 0, odd bits from
// player 1, and an action that is down clears its bit. Player 1's action 8 alone clears bit 3 and
// gives 0xF7.
uint8_t ReadAnswer(PPCContext& ctx, uint8_t* base) {
  const uint32_t players[2] = {uint32_t(CallGuest(ctx, base, input::addr::kInputStateGet, {0})),
                               uint32_t(CallGuest(ctx, base, input::addr::kInputStateGet, {1}))};
  uint8_t answer = 0xFF;
  for (uint32_t bit = 0; bit < 8; ++bit) {
    const uint32_t action = 7 + bit / 2;
    if ((CallGuest(ctx, base, input::addr::kInputActionDown, {players[bit & 1], action}) & 0xFF) != 0) {
      answer = uint8_t(answer & ~(1u << bit));
    }
  }
  return answer;
}

// Finishes the request in flight, if there is one, with its answer or, after the timeout, with
// kNoAnswer. Until then the request stays sent and is looked at again on the next step.
void Collect(PPCContext& ctx, uint8_t* base, uint32_t link) {
  guest::GuestList list = Requests(ctx, base, link);
  uint32_t r = 0;
  for (uint32_t n = list.Begin(); n != list.End(); n = list.Next(n)) {
    if (Load32(base, n + kNodePayload + input_link::kState) == kStateSent &&
        Load32(base, n + kNodePayload + input_link::kKey) != kNoKey) {
      r = n + kNodePayload;
      break;
    }
  }
  if (r == 0) return;
  const uint8_t command = Load8(base, r + input_link::kCommand);
  uint8_t answer = ReadAnswer(ctx, base);
  // Commands 0x80-0x83 take whatever byte comes back; the others count as answered only when the
  // same byte is echoed.
  const bool query = command >= 0x80 && command <= 0x83;
  if (!query && answer != command) answer = kNoAnswer;
  const uint32_t last = link + input_link::kLastAnswered;
  // A byte equal to the previous answer, read for a different command, is taken as left over from
  // that exchange. After 0x0A was echoed, a query 0x80 that still reads 0x0A keeps waiting.
  if (answer == Load8(base, last + input_link::kAnswer) && command != Load8(base, last + input_link::kCommand)) answer = kNoAnswer;
  const uint32_t now = uint32_t(CallGuest(ctx, base, top_level::addr::kFrameClockCounter));
  // The unsigned difference stays right when the frame counter wraps.
  if (answer == kNoAnswer && now - Load32(base, r + input_link::kStartFrame) < input_link::kTimeoutFrames) return;
  Store8(base, r + input_link::kAnswer, answer);
  Store32(base, r + input_link::kState, kStateAnswered);
  // Copied after answer and state are stored, so the record the next leftover check compares with
  // is complete.
  rex::CopyToGuest(base, last, rex::HostPtr(base, r), input_link::kRequestSize);
}

// ---- the registry steps ----
void InputLinkOnStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t link = uint32_t(ctx.r3);
  Requests(ctx, base, link).Clear();
  // Keys start again at 0, so a key kept from before a restart may match a new request.
  Store32(base, link + input_link::kNextKey, 0);
  ResetLastAnswered(base, link);
  Store32(base, link + input_link::kClosingState, 0);
  Store32(base, link + input_link::kClosingKey, kNoKey);
  ctx.r3 = 1;
}

void InputLinkOnUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t link = uint32_t(ctx.r3);
  // Collecting first frees the link, so the next request can go out in the same step as the
  // previous answer.
  Collect(ctx, base, link);
  SendNext(ctx, base, link);
  ctx.r3 = 0;
}

// False covers answered, timed out, dropped and unknown keys alike.
bool Pending(PPCContext& ctx, uint8_t* base, uint32_t key) {
  const uint32_t r = FindKey(ctx, base, key);
  if (r == 0) return false;
  const uint32_t state = Load32(base, r + input_link::kState);
  return state == kStateQueued || state == kStateSent;
}

// Called every frame once the link is asked to end: the queue is dropped, the closing pair sent,
// and the step answers true the frame after their answer (or its timeout) came.
void InputLinkOnEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t link = uint32_t(ctx.r3);
  Collect(ctx, base, link);
  SendNext(ctx, base, link);
  ctx.r3 = 0;
  // One state per step: the first clears the queue, the second queues the pair, later ones wait,
  // and the last reports true. SendNext has already run when the pair is queued, so its first byte
  // leaves on the following step.
  switch (Load32(base, link + input_link::kClosingState)) {
    case 1:
      Queue(ctx, base, link, kClosingFirst);
      // Only the second key is kept: requests go out in order, so once it is finished the first is
      // too.
      Store32(base, link + input_link::kClosingKey, Queue(ctx, base, link, kClosingSecond));
      Store32(base, link + input_link::kClosingState, 2);
      return;
    case 2:
      if (!Pending(ctx, base, Load32(base, link + input_link::kClosingKey))) Store32(base, link + input_link::kClosingState, 3);
      return;
    case 3:
      ctx.r3 = 1;
      return;
    default:
      Requests(ctx, base, link).Clear();
      Store32(base, link + input_link::kClosingState, 1);
      return;
  }
}

void InputLinkDrawNothing(PPCContext& ctx, uint8_t*) { ctx.r3 = 0; }

// Undoes the initialiser in reverse: the link's own vtable is set again, its list released, and
// the base object destructed last.
void Destroy(PPCContext& ctx, uint8_t* base, uint32_t link) {
  Store32(base, link + top_level::registry_object::kVtable, addr::kInputLinkVtable);
  Requests(ctx, base, link).Release();
  CallGuest(ctx, base, top_level::addr::kRegistryObjectDestruct, {link});
}

void InputLinkDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t link = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  Destroy(ctx, base, link);
  // Bit 0 of the flags asks for the memory to be freed as well. The static link is destroyed
  // through the exit thunk, which does not free it.
  if (flags & 1) CallGuest(ctx, base, top_level::addr::kOperatorDelete, {link});
  ctx.r3 = link;
}

// The static initialiser: the link constructed idle, its destruction registered for the exit.
void InputLinkInitialiser(PPCContext& ctx, uint8_t* base) {
  // The base constructor runs before the link's vtable is stored, so the link's own table is the
  // one that remains.
  CallGuest(ctx, base, top_level::addr::kRegistryObjectConstruct, {kLink});
  Store32(base, kLink + top_level::registry_object::kVtable, addr::kInputLinkVtable);
  Requests(ctx, base, kLink).Construct();
  Store32(base, kLink + input_link::kNextKey, 0);
  ResetLastAnswered(base, kLink);
  Store32(base, kLink + input_link::kClosingState, 0);
  Store32(base, kLink + input_link::kClosingKey, 0);
  CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kInputLinkExitThunk});
}
void InputLinkExitThunk(PPCContext& ctx, uint8_t* base) { Destroy(ctx, base, kLink); }

// ---- the interface its callers use ----
void InputLinkStart(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, top_level::addr::kRegistryAddChild, {kLink, addr::kInputLinkName});
}
void InputLinkEnd(PPCContext& ctx, uint8_t* base) {
  // Only asks for the end; the closing exchange then takes place in InputLinkOnEnd.
  CallGuest(ctx, base, top_level::addr::kRegistryRequestEnd, {kLink});
}
void InputLinkQueue(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Queue(ctx, base, uint32_t(ctx.r3), uint8_t(ctx.r4));
}
// Same as InputLinkQueue, but on the static link. The returned key is what InputLinkPending and
// InputLinkReply take.
void InputLinkSend(PPCContext& ctx, uint8_t* base) { ctx.r3 = Queue(ctx, base, kLink, uint8_t(ctx.r3)); }
void InputLinkPending(PPCContext& ctx, uint8_t* base) { ctx.r3 = Pending(ctx, base, uint32_t(ctx.r3)); }
// (key) -> its answer; 0 for a key no longer (or never) in the queue.
void InputLinkReply(PPCContext& ctx, uint8_t* base) {
  // An answer of 0xFF means that none has come yet or that the request timed out; InputLinkPending
  // tells the two apart.
  const uint32_t r = FindKey(ctx, base, uint32_t(ctx.r3));
  ctx.r3 = r == 0 ? 0 : Load8(base, r + input_link::kAnswer);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kInputLinkOnStart, InputLinkOnStart)
REX_GUEST_FUNCTION(addr::kInputLinkOnUpdate, InputLinkOnUpdate)
REX_GUEST_FUNCTION(addr::kInputLinkOnEnd, InputLinkOnEnd)
REX_GUEST_FUNCTION(addr::kInputLinkDrawNothing, InputLinkDrawNothing)
REX_GUEST_FUNCTION(addr::kInputLinkDeletingDestruct, InputLinkDeletingDestruct)
REX_GUEST_FUNCTION(addr::kInputLinkInitialiser, InputLinkInitialiser)
REX_GUEST_FUNCTION(addr::kInputLinkExitThunk, InputLinkExitThunk)
REX_GUEST_FUNCTION(addr::kInputLinkStart, InputLinkStart)
REX_GUEST_FUNCTION(addr::kInputLinkEnd, InputLinkEnd)
REX_GUEST_FUNCTION(addr::kInputLinkQueue, InputLinkQueue)
REX_GUEST_FUNCTION(addr::kInputLinkSend, InputLinkSend)
REX_GUEST_FUNCTION(addr::kInputLinkPending, InputLinkPending)
REX_GUEST_FUNCTION(addr::kInputLinkReply, InputLinkReply)

}  // namespace game::shell
