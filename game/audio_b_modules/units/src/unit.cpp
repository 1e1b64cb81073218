// Library B's sound unit: creation, construction, instance counting and state, teardown, and the
// release, start, stop and query operations the manager and the game call.
#include "units_internal.h"

namespace game::audio_b_modules::units {

// The unit's four instance counters and what the recompute derives from them.
void RecomputeState(uint8_t* base, uint32_t u) {
  // Counts are read as signed, so one that has gone below zero is treated as nothing counted.
  const auto count = [&](uint32_t field) { return int32_t(L(base, u + field)); };
  int32_t state = StateOf(base, u);
  // The tests are in order of precedence. With one instance of kind 8 and two of kind 1 the state
  // is 4; when the kind 8 one leaves it becomes 1. Kind 6 alone keeps whatever state was there.
  if (count(unit_layout::kKind8Count) > 0) {
    state = 4;
  } else if (count(unit_layout::kKind1Count) > 0) {
    state = 1;
  } else if (count(unit_layout::kKinds2To4Count) > 0) {
    state = 2;
  } else if (count(unit_layout::kKind6Count) > 0) {
    // unchanged
  } else if (state == 1 || state == 2 || state == 3) {
    if (L(base, u + unit_layout::kStopRequested) == 1) {
      // The stop request is used up by the change to 0, so it cannot end a later sound as well.
      S(base, u + unit_layout::kStopRequested, 0);
      state = 0;
    } else {
      state = 3;
    }
  }
  S(base, u + unit_layout::kState, uint32_t(state));
}

void ForceSettle(PPCContext& ctx, uint8_t* base, uint32_t unit) {
  // The retire call comes first, so any count or state it still changes is overwritten by the
  // zeros below. Source, serials and level are not touched.
  rex::CallGuest(ctx, base, bp::kSndBPlaybackRetireUnit, {L(base, unit + unit_layout::kPlayback), L(base, unit + unit_layout::kUnitSerial)});
  for (uint32_t f : {unit_layout::kKind1Count, unit_layout::kKinds2To4Count, unit_layout::kKind8Count, unit_layout::kKind6Count, unit_layout::kStopRequested, unit_layout::kState}) {
    S(base, unit + f, 0);
  }
}

namespace {

// SndBCreateUnit (r3 manager, r4 error word) -> unit or 0.
void SndBCreateUnit(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = rex::Low32(ctx.r3), error = rex::Low32(ctx.r4);
  SetStatus(base, error, 0);
  // A null manager, a manager without an allocator and a failed allocation all end in u == 0 and
  // report kNoMemory.
  const uint32_t allocator = manager != 0 ? L(base, manager + manager_layout::kAllocator) : 0;
  const uint32_t u = allocator == 0 ? 0 : rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {unit_layout::kSize, allocator, addr::kTagUnit, 4});
  if (u == 0) {
    SetStatus(base, error, kNoMemory);
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, bm::units_text::kMsgUnitNoMemory, uint64_t(int64_t(kNoMemory))});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBUnitConstruct, {u, manager});
  // The unit joins the manager's list only after its start has succeeded, so on failure deleting
  // it is enough and no detach is needed.
  if (rex::Low32(rex::CallVirtual(ctx, base, u, unit_op::kStartUnit, {kUnitSlots})) == 0) {
    SetStatus(base, error, kNoMemory);
    rex::CallVirtual(ctx, base, u, unit_op::kDelete, {1});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBManagerAttachUnit, {manager, u});
  ctx.r3 = u;
}

// The registers pass through unchanged, so this takes the same arguments and leaves the same
// result in r3.
void SndBCreateUnit2(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kSndBCreateUnit); }

// SndBUnitConstruct (r3 storage, r4 manager) -> unit.
void SndBUnitConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), manager = rex::Low32(ctx.r4);
  // Two zero words in the link mean the unit is on no list until the manager attaches it.
  S(base, u + unit_layout::kManagerLink, 0);
  S(base, u + unit_layout::kManagerLink + 4, 0);
  S(base, u + unit_layout::kManager, manager);
  S(base, u + unit_layout::kTable, addr::kSndBUnitClass);
  S(base, u + unit_layout::kSource, 0);
  for (uint32_t block : {Pending(u), Applied(u)}) {
    // Clear first, then defaults; the other way round the clear would wipe the defaults it covers.
    rex::CallGuest(ctx, base, addr::kSndBParamBlockClear, {block});
    rex::CallGuest(ctx, base, addr::kSndBParamBlockDefaults, {block});
  }
  S(base, u + unit_layout::kState, 0);
  // The playback service is copied from the manager here and read from the unit from then on, so
  // the manager must be non-null and already have its service.
  S(base, u + unit_layout::kPlayback, L(base, manager + manager_layout::kPlayback));
  S(base, u + unit_layout::kUnitSerial, DrawSerial(base, addr::kUnitSerialCounter));
  // Zeroes each word from the request serial up to, but not including, the level. It relies on the
  // layout order: a field added between the two is cleared as well, one placed outside is not.
  for (uint32_t f = unit_layout::kRequestSerial; f < unit_layout::kLevel; f += 4) S(base, f + u, 0);
  // Set after the loop so it cannot be zeroed again; 1 is also the second value an idle unit
  // answers in the playback queries.
  S(base, u + unit_layout::kStartResultB, 1);
  rex::StoreF32(base, u + unit_layout::kLevel, 1.0f);
  ctx.r3 = u;
}

// SndBUnitDelete / SndBUnitBaseDelete (r3 object, r4 flags).
void SndBUnitDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3);
  // The first word goes back to the base class table, so from here the object has only the base's
  // operations. Source, bank and controls are not released; SndBUnitFinish must have done that
  // before.
  S(base, u, addr::kSndBUnitBaseClass);
  // Bit 0 of the flags asks for the storage to be freed too. Creation and release both pass 1.
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {u, unit_layout::kSize});
  ctx.r3 = u;
}
void SndBUnitBaseDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3);
  // The base object is just its table word, hence the 4 bytes.
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {u, 4});
  ctx.r3 = u;
}

// SndBParamBlockClear (r3 block): zero up to and including the owner unit.
void SndBParamBlockClear(PPCContext& ctx, uint8_t* base) { rex::FillGuest(base, rex::Low32(ctx.r3), 0, param_block::kClearSize); }

// SndBUnitMoveCategory (r3 unit, r4 old kind, r5 new kind).
void SndBUnitMoveCategory(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3);
  const int32_t from = int32_t(rex::Low32(ctx.r4)), to = int32_t(rex::Low32(ctx.r5));
  // The addition is unsigned, so adding -1 wraps round and lowers the stored count by one.
  const auto add = [&](uint32_t field, int32_t d) { S(base, u + field, L(base, u + field) + uint32_t(d)); };
  // Offset 0 can stand for "no counter" because the unit's first word is its class table.
  const auto counter = [](int32_t kind, bool leaving) -> uint32_t {
    switch (kind) {
      case 1: return unit_layout::kKind1Count;
      case 2: case 3: case 4: return unit_layout::kKinds2To4Count;
      case 6: return unit_layout::kKind6Count;
      case 7: return leaving ? unit_layout::kKind6Count : 0;  // counted down when left, never up
      case 8: return unit_layout::kKind8Count;
      default: return 0;
    }
  };
  // Moving from kind 2 to kind 1 takes one from the shared counter and adds one to the kind 1
  // counter, giving state 1 if no kind 8 remains. Moving from 2 to 3 changes the same counter down
  // and up, so the count stays.
  if (const uint32_t f = counter(from, true); f != 0) add(f, -1);
  if (const uint32_t f = counter(to, false); f != 0) add(f, 1);
  // Recomputed only after both changes; between them a unit with a single instance would look
  // empty and could fall to 3 or 0.
  RecomputeState(base, u);
}

void SndBUnitGetSerial(PPCContext& ctx, uint8_t* base) { ctx.r3 = L(base, rex::Low32(ctx.r3) + unit_layout::kUnitSerial); }
void SndBUnitGetRequestSerial(PPCContext& ctx, uint8_t* base) { ctx.r3 = L(base, rex::Low32(ctx.r3) + unit_layout::kRequestSerial); }
void SndBUnitGetPlayback(PPCContext& ctx, uint8_t* base) { ctx.r3 = L(base, rex::Low32(ctx.r3) + unit_layout::kPlayback); }
// Asking with 0 answers 1 for a unit without a source.
void SndBUnitHasSource(PPCContext& ctx, uint8_t* base) { ctx.r3 = SourceOf(base, rex::Low32(ctx.r3)) == rex::Low32(ctx.r4) ? 1 : 0; }
void SndBUnitSourceOwnedBy(PPCContext& ctx, uint8_t* base) {
  const uint32_t source = SourceOf(base, rex::Low32(ctx.r3)), object = rex::Low32(ctx.r4);
  // A unit without a source answers 0 even when the object asked about is 0.
  ctx.r3 = source != 0 && rex::Low32(rex::CallVirtual(ctx, base, source, source_op::kOwner)) == object ? 1 : 0;
}

// One pass of the teardown's wait: the playback service's processing and the recompute, under the
// renderer's lock-all level.
void FinishPass(PPCContext& ctx, uint8_t* base, uint32_t u) {
  // The renderer is read once, so the unlock goes to the same one that was locked. Without a
  // renderer the pass runs unlocked.
  const uint32_t renderer = L(base, ManagerOf(base, u) + manager_layout::kRenderer);
  if (renderer != 0) rex::CallGuest(ctx, base, addr::kSndBRendererLockAll, {renderer});
  rex::CallGuest(ctx, base, bp::kSndBPlaybackProcess, {L(base, u + unit_layout::kPlayback)});
  RecomputeState(base, u);
  if (renderer != 0) rex::CallGuest(ctx, base, addr::kSndBRendererUnlockAll, {renderer});
}

// SndBUnitFinish (r3 unit): stop, wait (bounded) until idle, then controls, slots, bank and source go.
void SndBUnitFinish(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3);
  // This operation has no status argument, so the calls below share a temporary word whose value
  // is not read.
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t st = frame.Local();
  rex::CallVirtual(ctx, base, u, unit_op::kStop, {1, st});
  // One pass before the loop, so a unit that drains straight away does not sleep.
  FinishPass(ctx, base, u);
  for (uint32_t pass = 0; StateOf(base, u) != 0; ++pass) {
    // With a sleep of 1 per pass the limit of 2000 comes to roughly two seconds. After that the
    // unit is settled by force, so teardown goes on instead of waiting for a sound that does not
    // end.
    if (pass == kWaitPasses) {
      NoteWaitBound(ctx, base);
      ForceSettle(ctx, base, u);
      break;
    }
    // File work is run on every pass, so sounds that depend on it can still move towards their end
    // while this code waits.
    rex::CallGuest(ctx, base, audio_b_files::addr::kSndBFsExecute);
    rex::CallGuest(ctx, base, ba::kSndBSleep, {1});
    FinishPass(ctx, base, u);
  }
  // The newest node is fetched again each time, since DropControl has just removed and destroyed
  // the previous one and its link can no longer be followed.
  for (uint32_t node; (node = Newest(base, u + unit_layout::kControls)) != 0;) DropControl(ctx, base, u, ControlOfLink(node));
  if (const uint32_t bank = BankOf(base, u); bank != 0) {
    const uint32_t count = L(base, bank + slot_bank_op::kSlotCount);
    for (uint32_t i = 0; i < count; ++i) {
      // Occupied slots are emptied through the unit's own detach operation while the bank still
      // exists; empty ones are skipped.
      if (rex::CallGuestU32(ctx, base, bp::kSndBArrayEntryAt, {bank, i}) != 0) rex::CallVirtual(ctx, base, u, unit_op::kDetachSlot, {i, st});
    }
    rex::CallVirtual(ctx, base, bank, slot_bank_op::kDestroy);
    // Cleared so that BankOf tests made from here on find no bank.
    S(base, u + unit_layout::kBank, 0);
  }
  // The source goes last, once the stop, the wait and the detaching are done with it.
  rex::CallVirtual(ctx, base, u, unit_op::kReleaseSource, {st});
}

// ---- release, start, stop, queries ----

void SndBUnitRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3);
  SetStatus(base, rex::Low32(ctx.r4), 0);
  // The order is fixed: finish still needs the manager for its renderer, the detach needs the
  // unit's link, and the delete frees the storage both of them use.
  rex::CallVirtual(ctx, base, u, unit_op::kFinish);
  rex::CallGuest(ctx, base, addr::kSndBManagerDetachUnit, {ManagerOf(base, u), u});
  rex::CallVirtual(ctx, base, u, unit_op::kDelete, {1});
}

// SndBUnitStart (r3 unit, r4 slot count) -> 1, or 0 when no slot bank could be made.
void SndBUnitStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), count = rex::Low32(ctx.r4);
  const uint32_t bank = rex::CallGuestU32(ctx, base, bp::kSndBSlotBankCreate, {AllocatorOf(base, u), 1, count});
  // Stored even when 0, so that the finish on the failure path finds no bank to empty.
  S(base, u + unit_layout::kBank, bank);
  if (bank == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::units_text::kMsgSlotBankFailed});
    // Failure finishes the unit but does not free it; that is left to the caller, as
    // SndBCreateUnit does with its delete.
    rex::CallVirtual(ctx, base, u, unit_op::kFinish);
    ctx.r3 = 0;
    return;
  }
  // Written into the pending set, so every later CopyPending carries the owner unit into the
  // applied one.
  S(base, Pending(u) + param_block::kOwnerUnit, u);
  ctx.r3 = 1;
}

void SndBUnitGetState(PPCContext& ctx, uint8_t* base) {
  SetStatus(base, rex::Low32(ctx.r4), 0);
  // Returns the state as last stored; nothing is recomputed for the query.
  ctx.r3 = uint32_t(StateOf(base, rex::Low32(ctx.r3)));
}

// SndBUnitStop (r3 unit, r4 mode, r5 status).
void SndBUnitStop(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), mode = rex::Low32(ctx.r4);
  SetStatus(base, rex::Low32(ctx.r5), 0);
  const uint32_t playback = L(base, u + unit_layout::kPlayback), serial = L(base, u + unit_layout::kUnitSerial);
  switch (StateOf(base, u)) {
    // In state 3 nothing was counted at the last recompute, so the unit goes to 0 at once without
    // a call to the playback service.
    case 3: S(base, u + unit_layout::kState, 0); break;
    case 4:
      // State 4 does not wait to drain either: the requests are retired and the state is set right
      // here.
      rex::CallGuest(ctx, base, bp::kSndBPlaybackRetireUnit, {playback, serial});
      S(base, u + unit_layout::kState, 0);
      break;
    case 0: case 1: case 2:
      // Mode 0 and mode 1 reach the service through different calls; any other mode just records
      // the request. For a unit with two kind 2 instances the state stays 2 until both are gone,
      // and RecomputeState then gives 0 instead of 3.
      if (mode == 0) rex::CallGuest(ctx, base, bp::kSndBPlaybackStopUnit, {playback, serial});
      if (mode == 1) rex::CallGuest(ctx, base, bp::kSndBDispatchByState, {playback, 0, serial});
      S(base, u + unit_layout::kStopRequested, 1);
      break;
    default: break;
  }
}

// The status arrives in r4 and moves to third place, since the mode takes the second.
void SndBUnitStopMode0(PPCContext& ctx, uint8_t* base) { rex::CallVirtual(ctx, base, rex::Low32(ctx.r3), unit_op::kStop, {0, ctx.r4}); }
void SndBUnitRecomputeState(PPCContext& ctx, uint8_t* base) { RecomputeState(base, rex::Low32(ctx.r3)); }

void SndBUnitSourceOwner(PPCContext& ctx, uint8_t* base) {
  SetStatus(base, rex::Low32(ctx.r4), 0);
  const uint32_t source = SourceOf(base, rex::Low32(ctx.r3));
  // Having no source is an ordinary answer here: 0, with the status left at 0 and no notice.
  ctx.r3 = source != 0 ? rex::CallVirtual(ctx, base, source, source_op::kOwner) : 0;
}

// Shared body of the four info getters, which differ just in the word read and the notice raised.
void SourceWord(PPCContext& ctx, uint8_t* base, uint32_t word, uint32_t message) {
  const uint32_t status = rex::Low32(ctx.r4), source = SourceOf(base, rex::Low32(ctx.r3));
  SetStatus(base, status, 0);
  if (source != 0) {
    ctx.r3 = L(base, source + word);
    return;
  }
  SetStatus(base, status, kRefused);
  rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, message});
  // Set after the notice, because that call uses r3 for its own arguments.
  ctx.r3 = 0;
}
void SndBUnitGetSourceInfoA(PPCContext& ctx, uint8_t* base) { SourceWord(ctx, base, source_op::kInfoA, bm::units_text::kMsgInfoA); }
void SndBUnitGetSourceInfoB(PPCContext& ctx, uint8_t* base) { SourceWord(ctx, base, source_op::kInfoB, bm::units_text::kMsgInfoB); }
void SndBUnitGetSourceInfoC(PPCContext& ctx, uint8_t* base) { SourceWord(ctx, base, source_op::kInfoC, bm::units_text::kMsgInfoC); }
void SndBUnitGetSourceInfoD(PPCContext& ctx, uint8_t* base) { SourceWord(ctx, base, source_op::kInfoD, bm::units_text::kMsgInfoD); }

// SndBUnitQueryDescription (r3 unit, r4 status) -> the description's answer; 0 without a source.
void SndBUnitQueryDescription(PPCContext& ctx, uint8_t* base) {
  SetStatus(base, rex::Low32(ctx.r4), 0);
  const uint32_t source = SourceOf(base, rex::Low32(ctx.r3));
  // Status stays 0 here, so without a source the notice and the 0 result are the only signs.
  if (source == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {1, bm::units_text::kMsgDescriptionNoSource});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = rex::CallVirtual(ctx, base, DescriptionOf(ctx, base, source), source_desc_op::kQuery);
}


// SndBUnitQueryPosition (r3 unit, r4 status) -> word.
void SndBUnitQueryPosition(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3);
  SetStatus(base, rex::Low32(ctx.r4), 0);
  if (!PlayingUnit(base, u)) {
    ctx.r3 = 0;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t out = frame.Local();
  // Zeroed beforehand, so a call that answers 1 without writing a position yields 0 and not old
  // stack content.
  S(base, out, 0);
  const uint32_t r = rex::CallGuestU32(ctx, base, bp::kSndBPlaybackUnitPosition,
                                        {L(base, u + unit_layout::kPlayback), L(base, u + unit_layout::kUnitSerial), L(base, u + unit_layout::kRequestSerial), out});
  // Same order as SndBUnitQueryProgress: the service's position first, then 0 if a stop was
  // requested, then the description's position. Here the service's answer has to be exactly 1.
  if (r == 1) {
    ctx.r3 = L(base, out);
  } else if (L(base, u + unit_layout::kStopRequested) == 1) {
    ctx.r3 = 0;
  } else {
    ctx.r3 = rex::CallVirtual(ctx, base, DescriptionOf(ctx, base, SourceOf(base, u)), source_desc_op::kPosition);
  }
}

void SndBUnitGetPlaybackValue(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3);
  SetStatus(base, rex::Low32(ctx.r4), 0);
  rex::CallGuest(ctx, base, bp::kSndBPlaybackUnitValue, {L(base, u + unit_layout::kPlayback), L(base, u + unit_layout::kUnitSerial), 0});
  // The service's result comes back in f1 and is rounded to single precision before it is passed
  // on.
  ctx.f1 = double(float(ctx.f1));
}

void SndBUnitControlCount(PPCContext& ctx, uint8_t* base) {
  SetStatus(base, rex::Low32(ctx.r4), 0);
  ctx.r3 = L(base, rex::Low32(ctx.r3) + unit_layout::kControls + sound_b_processing::list::kCount);
}

// SndBUnitControlName (r3 unit, r4 index, r5 status) -> name of the index-th newest control, or 0.
void SndBUnitControlName(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), index = rex::Low32(ctx.r4);
  SetStatus(base, rex::Low32(ctx.r5), 0);
  uint32_t node = Newest(base, u + unit_layout::kControls);
  // Index 0 is the newest control. With three controls index 2 gives the oldest, while index 3
  // runs off the end and the result is 0.
  for (uint32_t i = 0; i < index && node != 0; ++i) node = Older(base, node);
  ctx.r3 = node != 0 ? rex::CallVirtual(ctx, base, ControlOfLink(node), control_op::kName) : 0;
}

// Takes no status word; the result is 0 when the manager has no renderer.
void SndBUnitGetRenderer(PPCContext& ctx, uint8_t* base) { ctx.r3 = L(base, ManagerOf(base, rex::Low32(ctx.r3)) + manager_layout::kRenderer); }
// The two differ only in the register that holds the status: r5 here, r6 in the next one.
void SndBUnitNoOp1(PPCContext& ctx, uint8_t* base) { SetStatus(base, rex::Low32(ctx.r5), 0); }
void SndBUnitNoOp2(PPCContext& ctx, uint8_t* base) { SetStatus(base, rex::Low32(ctx.r6), 0); }

}  // namespace

// Creation reaches SndBUnitConstruct by its address, and construction reaches SndBParamBlockClear
// the same way, so these entries must exist before the first unit is made.
REX_GUEST_FUNCTION(addr::kSndBCreateUnit, SndBCreateUnit)
REX_GUEST_FUNCTION(addr::kSndBCreateUnit2, SndBCreateUnit2)
REX_GUEST_FUNCTION(addr::kSndBUnitConstruct, SndBUnitConstruct)
REX_GUEST_FUNCTION(addr::kSndBUnitDelete, SndBUnitDelete)
REX_GUEST_FUNCTION(addr::kSndBUnitBaseDelete, SndBUnitBaseDelete)
REX_GUEST_FUNCTION(addr::kSndBParamBlockClear, SndBParamBlockClear)
REX_GUEST_FUNCTION(addr::kSndBUnitMoveCategory, SndBUnitMoveCategory)
REX_GUEST_FUNCTION(addr::kSndBUnitGetSerial, SndBUnitGetSerial)
REX_GUEST_FUNCTION(addr::kSndBUnitGetRequestSerial, SndBUnitGetRequestSerial)
REX_GUEST_FUNCTION(addr::kSndBUnitGetPlayback, SndBUnitGetPlayback)
REX_GUEST_FUNCTION(addr::kSndBUnitHasSource, SndBUnitHasSource)
REX_GUEST_FUNCTION(addr::kSndBUnitSourceOwnedBy, SndBUnitSourceOwnedBy)
REX_GUEST_FUNCTION(addr::kSndBUnitFinish, SndBUnitFinish)
REX_GUEST_FUNCTION(addr::kSndBUnitRelease, SndBUnitRelease)
REX_GUEST_FUNCTION(addr::kSndBUnitStart, SndBUnitStart)
REX_GUEST_FUNCTION(addr::kSndBUnitGetState, SndBUnitGetState)
REX_GUEST_FUNCTION(addr::kSndBUnitStop, SndBUnitStop)
REX_GUEST_FUNCTION(addr::kSndBUnitStopMode0, SndBUnitStopMode0)
REX_GUEST_FUNCTION(addr::kSndBUnitRecomputeState, SndBUnitRecomputeState)
REX_GUEST_FUNCTION(addr::kSndBUnitSourceOwner, SndBUnitSourceOwner)
REX_GUEST_FUNCTION(addr::kSndBUnitGetSourceInfoA, SndBUnitGetSourceInfoA)
REX_GUEST_FUNCTION(addr::kSndBUnitGetSourceInfoB, SndBUnitGetSourceInfoB)
REX_GUEST_FUNCTION(addr::kSndBUnitGetSourceInfoC, SndBUnitGetSourceInfoC)
REX_GUEST_FUNCTION(addr::kSndBUnitGetSourceInfoD, SndBUnitGetSourceInfoD)
REX_GUEST_FUNCTION(addr::kSndBUnitQueryDescription, SndBUnitQueryDescription)
REX_GUEST_FUNCTION(addr::kSndBUnitQueryPosition, SndBUnitQueryPosition)
REX_GUEST_FUNCTION(addr::kSndBUnitGetPlaybackValue, SndBUnitGetPlaybackValue)
REX_GUEST_FUNCTION(addr::kSndBUnitControlCount, SndBUnitControlCount)
REX_GUEST_FUNCTION(addr::kSndBUnitControlName, SndBUnitControlName)
REX_GUEST_FUNCTION(addr::kSndBUnitGetRenderer, SndBUnitGetRenderer)
REX_GUEST_FUNCTION(addr::kSndBUnitNoOp1, SndBUnitNoOp1)
REX_GUEST_FUNCTION(addr::kSndBUnitNoOp2, SndBUnitNoOp2)

}  // namespace game::audio_b_modules::units
