// The file system: its configuration, the size of the work area every module of the layer lives in,
// start-up in a fixed order (servers, handle pool, loader pools, reserve pools, binder, record pools,
// copy server, tick) and shutdown in the reverse order, and the kicks that move the servers on.
#include <array>

#include "fs_internal.h"

namespace game::audio_b_files {
namespace {

using namespace internal;

// Sizes, builds, drives and tears down the sound file layer from a configuration held in guest
// memory. SndBFsInit checks the configuration, raises the started word, takes or allocates an area
// and hands it to SndBFsBuild, which cuts it into consecutive pieces. ComputePieces runs both when
// the size is asked for and when the area is built, so both passes must see the same
// configuration. A failure after the started word is raised goes through SndBFsFinish, which walks
// the whole shutdown list even for a half-built layer. Once built, the tick calls
// SndBFsTickCallback, which kicks the request and unpack servers under one busy word per group.
constexpr int32_t kNoMemory = audio_b_base::kCodeNoMemory;

// A length of zero passes the configuration check with a warning and becomes kMinPath here. Sizing
// and building both take the length from this method, so a pool is never sized for one length and
// built for another.
int32_t PathLength(const FsConfig& c) { return Field(c, fs_config::kMaxPath) > fs_config::kMinPath ? Field(c, fs_config::kMaxPath) : fs_config::kMinPath; }

void SndBFsConfigCheck(PPCContext& ctx, uint8_t* base) {
  const FsConfig c = LoadConfig(base, rex::Low32(ctx.r3));
  // The fields are walked as consecutive words and the first negative one ends the check. Later
  // code casts counts to uint32_t, where -1 would turn into 4294967295 entries.
  for (uint32_t offset = fs_config::kBinderCount; offset <= fs_config::kMaxPath; offset += 4) {
    if (Field(c, offset) < 0) {
      rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                     {0, addr::fs_text::kConfigNegative, Signed(audio_b_base::kCodeArgument)});
      ctx.r3 = Signed(audio_b_base::kCodeArgument);
      return;
    }
  }
  if (Field(c, fs_config::kMaxPath) == 0)
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelWarning, addr::fs_text::kConfigNoPath});
  ctx.r3 = 0;
}

// Mode 0, 1 or 2 as configured; any other thread mode gives the copy server its own thread.
void SndBFsCopyServerParams(PPCContext& ctx, uint8_t* base) {
  const FsConfig c = LoadConfig(base, rex::Low32(ctx.r3));
  const int32_t mode = Field(c, fs_config::kThreadMode);
  uint32_t copy_mode = 0;
  if (mode >= 0 && mode <= 2) {
    copy_mode = uint32_t(mode);
  } else if (mode == 0x7FFFFFFF) {
    // The report does not stop the method: it still returns a word, with mode 0 in its low half.
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kConfigBadMode, Signed(audio_b_base::kCodeArgument)});
  }
  // Count and mode travel in one 64-bit register, count on top: 16 copies in mode 2 give
  // 0x0000001000000002.
  ctx.r3 = (uint64_t(uint32_t(Field(c, fs_config::kCopyCount))) << 32) | copy_mode;
}

// The seven pieces of the work area, each as its module sizes it. Counts and sizes are summed in 64
// bits: a configuration whose area would not fit in 31 bits is refused rather than wrapped.
struct Pieces {
  // Indexed in the order the pieces lie in the area: handle pool, loader pools, reserve pools,
  // binder, 48 pool, ext pool, copy server. SndBFsBuild advances its cursor by these entries in
  // the same order.
  std::array<uint32_t, 7> size{};
  uint32_t small_count = 0;
  // Loaders the layer needs for itself, kept apart from the configured loader count.
  uint32_t system_loaders = 0;
  uint64_t total = 0;
};

int32_t TooLarge(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                 {0, addr::fs_text::kWorkSizeTooLarge, Signed(kNoMemory)});
  return kNoMemory;
}

// Fills p and returns 0, or returns the first error and leaves p partly filled, so p may be used
// only after a 0. The config address is needed beside the loaded copy c because the copy server's
// parameters are read from guest memory again.
int32_t ComputePieces(PPCContext& ctx, uint8_t* base, uint32_t config, const FsConfig& c, Pieces& p) {
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t out = frame.Local();
  auto sized = [&](uint32_t address, std::initializer_list<uint64_t> args, uint32_t& size) {
    // The one out word serves several calls, so it is zeroed before each and copied out right
    // after. A module that fails without writing then leaves 0, not the previous module's size.
    rex::Store32(base, out, 0);
    const int32_t r = S(rex::CallGuest(ctx, base, address, args));
    size = rex::Load32(base, out);
    return r;
  };
  const int32_t path = PathLength(c);
  const int32_t handles = Field(c, fs_config::kHandleCount);
  p.size[0] = rex::CallGuestU32(ctx, base, addr::kSndBHandlePoolWorkSize, {uint32_t(handles)});
  // This call has no error code, so zero bytes for a positive count is read as a pool that does
  // not fit.
  if (handles > 0 && p.size[0] == 0) return TooLarge(ctx, base);

  p.small_count = rex::CallGuestU32(ctx, base, addr::kSndBReserveSmallCount, {uint32_t(Field(c, fs_config::kReserveCount))});
  // One loader for each binder, record, bind and small reserve block, plus one. With 16 binders, 8
  // records, 4 binds and 2 small blocks that is 31.
  const int64_t system = int64_t(Field(c, fs_config::kBinderCount)) + Field(c, fs_config::kRecordCount) + Field(c, fs_config::kBindCount) +
                         p.small_count + 1;
  if (system > int64_t(fs_config::kMaxArea)) return TooLarge(ctx, base);
  p.system_loaders = uint32_t(system);
  // Packed like the copy server's word: 4 configured loaders and 31 system loaders give
  // 0x000000040000001F. SndBFsBuild must form the same word for the init call.
  const uint64_t counts = (uint64_t(uint32_t(Field(c, fs_config::kLoaderCount))) << 32) | p.system_loaders;
  if (int32_t r = sized(addr::kSndBLoaderPoolsWorkSize, {counts, uint32_t(path), out}, p.size[1]); r != 0) return r;

  const int32_t reserve =
      S(rex::CallGuest(ctx, base, addr::kSndBReservePoolsWorkSize, {uint32_t(Field(c, fs_config::kReserveCount)), p.small_count}));
  // The reserve size comes back in the result itself, so the sign is what tells a size from an
  // error here.
  if (reserve < 0) return TooLarge(ctx, base);
  p.size[2] = uint32_t(reserve);

  const int64_t nodes = int64_t(Field(c, fs_config::kBinderCount)) + Field(c, fs_config::kBindCount);
  // The binder's size call returns a plain 32-bit number with no way to report overflow, so the
  // bound is tested before it. For 1000 nodes and a path of 256 the test value is 1000 * 328 + 96
  // = 328096.
  if (nodes != 0 && nodes * (path + 72) + 96 > int64_t(fs_config::kMaxArea)) return TooLarge(ctx, base);
  p.size[3] = rex::CallGuestU32(ctx, base, addr::kSndBBinderWorkSize, {uint32_t(nodes), uint32_t(path)});

  if (int32_t r = sized(addr::kSndBPool48WorkSize, {uint32_t(Field(c, fs_config::kRecordCount)), out}, p.size[4]); r != 0) return r;
  // The ext pool holds entries for records and copies together. The limit tested next also keeps
  // the 32-bit sum in SndBFsBuild from overflowing.
  const int64_t records = int64_t(Field(c, fs_config::kRecordCount)) + Field(c, fs_config::kCopyCount);
  if (records > int64_t(fs_config::kMaxArea)) return TooLarge(ctx, base);
  if (int32_t r = sized(addr::kSndBExtPoolWorkSize, {uint32_t(records), uint32_t(path), out}, p.size[5]); r != 0) return r;
  const uint64_t params = rex::CallGuest(ctx, base, addr::kSndBFsCopyServerParams, {config});
  if (int32_t r = sized(addr::kSndBCopyServerWorkSize, {params, out}, p.size[6]); r != 0) return r;

  // The total starts with an amount that belongs to no piece, because SndBFsBuild may skip up to 7
  // bytes to align the start of the area.
  p.total = fs_config::kAreaReserve;
  for (uint32_t s : p.size) p.total += s;
  if (p.total > fs_config::kMaxArea) return TooLarge(ctx, base);
  return 0;
}

void SndBFsWorkSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t config = rex::Low32(ctx.r3), size_out = rex::Low32(ctx.r4);
  if (size_out == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kWorkSizeOut, Signed(audio_b_base::kCodeArgument)});
    ctx.r3 = Signed(audio_b_base::kCodeArgument);
    return;
  }
  if (const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBFsConfigCheck, {config})); r != 0) {
    ctx.r3 = Signed(r);
    return;
  }
  Pieces p;
  if (const int32_t r = ComputePieces(ctx, base, config, LoadConfig(base, config), p); r != 0) {
    ctx.r3 = Signed(r);
    return;
  }
  // Written only on success; on an error the caller's word keeps its old value.
  rex::Store32(base, size_out, uint32_t(p.total));
  ctx.r3 = 0;
}

uint32_t Hooks(const uint8_t* base) { return rex::Load32(base, addr::kFsMemHooksAddress); }

void SndBFsInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t config = rex::Low32(ctx.r3);
  uint32_t area = rex::Low32(ctx.r4), size = rex::Low32(ctx.r5);
  if (const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBFsConfigCheck, {config})); r != 0) {
    ctx.r3 = Signed(r);
    return;
  }
  // A second start is refused without touching the running layer, since undo is not used until the
  // started word is this call's own.
  if (rex::Load32(base, addr::kFsStarted) != 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kFsStartedTwice});
    ctx.r3 = Signed(-1);
    return;
  }
  // Raised before anything can fail, because SndBFsFinish refuses to run while this word is 0 and
  // undo depends on it.
  rex::Store32(base, addr::kFsStarted, 1);
  auto undo = [&](int32_t r) {
    rex::CallGuest(ctx, base, addr::kSndBFsFinish);
    // Set after the shutdown, which leaves its own result in r3; the caller must get the original
    // error.
    ctx.r3 = Signed(r);
  };
  uint32_t needed = 0;
  {
    rex::GuestStackFrame frame(ctx, base, 4);
    rex::Store32(base, frame.Local(), 0);
    if (const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBFsWorkSize, {config, frame.Local()})); r != 0) {
      return undo(r);
    }
    needed = rex::Load32(base, frame.Local());
  }
  // Only a zero address together with a zero size asks the layer to allocate its own block.
  if (area == 0 && size == 0) {
    const uint32_t block = rex::CallGuestU32(ctx, base, addr::kSndBMemHooksAlloc, {Hooks(base), needed});
    if (block == 0) {
      rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode, {0, addr::fs_text::kFsNoBlock, Signed(kNoMemory)});
      return undo(kNoMemory);
    }
    // Recorded before the build, so that a failed build still gets the block freed by
    // SndBFsFinish.
    rex::Store32(base, addr::kFsOwnBlock, block);
    area = block;
    size = needed;
  } else if (int32_t(size) < int32_t(needed)) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kFsAreaSmall});
    return undo(kNoMemory);
  }
  rex::CallGuest(ctx, base, sound_b_engine::addr::kSndNoOp, {0});
  if (const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBFsBuild, {config, area, size})); r != 0) return undo(r);
  ctx.r3 = 0;
}

// Starts the modules one after another and returns at the first error without stopping those
// already up. That is left to SndBFsInit, whose undo runs the shutdown.
void SndBFsBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t config = rex::Low32(ctx.r3), area = rex::Low32(ctx.r4), size = rex::Low32(ctx.r5);
  const FsConfig c = LoadConfig(base, config);
  // Only thread mode 0 gives the servers their own threads; in other modes they are created to be
  // kicked.
  const uint32_t threaded = Field(c, fs_config::kThreadMode) == 0 ? 1 : 0;
  auto done = [&](int32_t r) { ctx.r3 = Signed(r); };
  if (S(rex::CallGuest(ctx, base, addr::kSndBRequestServersStart, {threaded})) != 0) return done(-1);
  if (S(rex::CallGuest(ctx, base, addr::kSndBUnpackServerStart, {threaded})) != 0) return done(-1);
  Pieces p;
  if (const int32_t r = ComputePieces(ctx, base, config, c, p); r != 0) return done(r);
  if (int64_t(int32_t(size)) < int64_t(p.total)) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode, {0, addr::fs_text::kFsAreaSmall, Signed(kNoMemory)});
    return done(kNoMemory);
  }
  const uint32_t path = uint32_t(PathLength(c));
  // Rounded up to 8 bytes, so an area at 0x1003 starts at 0x1008 and loses 5 bytes. Later pieces
  // follow without further rounding, so each module's size decides where the next one begins.
  uint32_t cursor = (area + 7) & ~7u;
  rex::CallGuest(ctx, base, addr::kSndBHandlePoolInit, {uint32_t(Field(c, fs_config::kHandleCount)), cursor, p.size[0]});
  cursor += p.size[0];
  const uint64_t counts = (uint64_t(uint32_t(Field(c, fs_config::kLoaderCount))) << 32) | p.system_loaders;
  if (const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBLoaderPoolsInit, {counts, path, cursor, p.size[1]}))) {
    return done(r);
  }
  cursor += p.size[1];
  if (const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBReservePoolsInit,
                                         {uint32_t(Field(c, fs_config::kReserveCount)), p.small_count, cursor, p.size[2]}))) {
    return done(r);
  }
  cursor += p.size[2];
  const uint32_t nodes = uint32_t(Field(c, fs_config::kBinderCount) + Field(c, fs_config::kBindCount));
  rex::CallGuest(ctx, base, addr::kSndBBinderInit, {nodes, path, cursor, p.size[3]});
  // The hooks go in only once the binder is initialised, and only when an allocate word is set.
  // The word at +8 is passed before the word at +4, so the argument order differs from the order
  // in memory.
  if (const uint32_t allocate = rex::Load32(base, addr::kSndBFsMemoryHookWords); allocate != 0) {
    rex::CallGuest(ctx, base, addr::kSndBBinderSetMemoryHooks,
                   {allocate, rex::Load32(base, addr::kSndBFsMemoryHookWords + 8),
                    rex::Load32(base, addr::kSndBFsMemoryHookWords + 4)});
  }
  cursor += p.size[3];
  if (const int32_t r =
          S(rex::CallGuest(ctx, base, addr::kSndBPool48Init, {uint32_t(Field(c, fs_config::kRecordCount)), cursor, p.size[4]}))) {
    return done(r);
  }
  cursor += p.size[4];
  const uint32_t records = uint32_t(Field(c, fs_config::kRecordCount) + Field(c, fs_config::kCopyCount));
  if (const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBExtPoolInit, {records, path, cursor, p.size[5]}))) {
    return done(r);
  }
  cursor += p.size[5];
  const uint64_t params = rex::CallGuest(ctx, base, addr::kSndBFsCopyServerParams, {config});
  if (const int32_t r = S(rex::CallGuest(ctx, base, addr::kSndBCopyServerInit, {params, cursor, p.size[6]}))) {
    return done(r);
  }
  cursor += p.size[6];
  {
    rex::GuestStackFrame frame(ctx, base, 8);
    rex::Store32(base, frame.Local(0), uint32_t(Field(c, fs_config::kThreadMode)));
    rex::Store32(base, frame.Local(4), fs_config::kTickPacingPeriodic);
    rex::CallGuest(ctx, base, addr::kSndBTickStartDefault, {frame.Local()});
  }
  // Registered last, when every module has been initialised, so the tick does not call into a
  // layer still being built.
  rex::CallGuest(ctx, base, addr::kSndBTickSetCallback, {addr::kSndBFsTickCallback, fs_config::kTickSlot});
  // The distance includes the alignment bytes: with an area at 0x1003 and pieces of 0x200 bytes
  // the cursor ends at 0x1208, which is 0x205 bytes used.
  if (cursor - area > size) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode, {0, addr::fs_text::kFsAreaSmall, Signed(kNoMemory)});
    return done(kNoMemory);
  }
  done(0);
}

void SndBFsFinish(PPCContext& ctx, uint8_t* base) {
  if (rex::Load32(base, addr::kFsStarted) == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kFsNotStarted});
    ctx.r3 = Signed(-1);
    return;
  }
  // The callback is removed first, so that the tick stops asking for kicks before the servers go
  // away.
  rex::CallGuest(ctx, base, addr::kSndBTickSetCallback, {0, fs_config::kTickSlot});
  // Results are ignored on purpose of reaching the end of the list: after a partial start a module
  // may answer that it was never started, and the ones behind it still have to be stopped.
  for (uint32_t finish : {addr::kSndBTickFinish, addr::kSndBCopyServerFinish, addr::kSndBExtPoolFinish,
                          addr::kSndBPool48Finish, addr::kSndBBinderFinish, addr::kSndBReservePoolsFinish,
                          addr::kSndBLoaderPoolsFinish, addr::kSndBHandlePoolFinish, addr::kSndBUnpackServerStop,
                          addr::kSndBRequestServersStop}) {
    rex::CallGuest(ctx, base, finish);
  }
  rex::CallGuest(ctx, base, sound_b_engine::addr::kSndNoOp, {0});
  // Freed only after the modules that live in the block have finished. A caller's own area is
  // never recorded here and stays the caller's.
  if (const uint32_t block = rex::Load32(base, addr::kFsOwnBlock); block != 0) {
    rex::CallGuest(ctx, base, addr::kSndBMemHooksFree, {Hooks(base), block});
    rex::Store32(base, addr::kFsOwnBlock, 0);
  }
  // Cleared after the free above, which still goes through the same hooks.
  rex::CallGuest(ctx, base, addr::kSndBMemHooksSetAlloc, {Hooks(base), 0, 0});
  rex::CallGuest(ctx, base, addr::kSndBMemHooksSetFree, {Hooks(base), 0, 0});
  rex::Store32(base, addr::kFsStarted, 0);
  ctx.r3 = 0;
}

// The tick thread runs the callbacks now, or the caller's thread when there is none.
void SndBFsExecute(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBTickKick);
  ctx.r3 = 0;
}

// Kicks both groups without looking at the busy words, unlike the tick callback.
void SndBFsKickAllServers(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBRequestServersKick);
  rex::CallGuest(ctx, base, addr::kSndBUnpackServerKick);
  ctx.r3 = 0;
}

// A kicker that finds the group's busy word taken skips its kick: another thread is kicking.
void KickOnce(PPCContext& ctx, uint8_t* base, uint32_t busy, uint32_t kick) {
  // The exchange returns the old value. The first thread gets 0 and kicks; a second one meanwhile
  // gets 1 and leaves, without clearing a word it does not hold. Both return 0, so a caller cannot
  // tell whether its kick was skipped.
  if (rex::CallGuestU32(ctx, base, addr::kSndBAtomicExchange, {busy, 1}) != 1) {
    rex::CallGuest(ctx, base, kick);
    rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {busy, 0});
  }
  ctx.r3 = 0;
}
void SndBFsKickRequestServersOnce(PPCContext& ctx, uint8_t* base) {
  KickOnce(ctx, base, addr::kFsKickRequestBusy, addr::kSndBRequestServersKick);
}
void SndBFsKickUnpackServerOnce(PPCContext& ctx, uint8_t* base) {
  KickOnce(ctx, base, addr::kFsKickUnpackBusy, addr::kSndBUnpackServerKick);
}

// Each group has its own busy word, so a thread busy with the request servers does not hold back
// the unpack server's kick.
void SndBFsTickCallback(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBFsKickRequestServersOnce);
  rex::CallGuest(ctx, base, addr::kSndBFsKickUnpackServerOnce);
}

void SndBFsSubmit(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBServerSubmit, {rex::Low32(ctx.r3), rex::Low32(ctx.r4)});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBFsConfigCheck, SndBFsConfigCheck)
REX_GUEST_FUNCTION(addr::kSndBFsCopyServerParams, SndBFsCopyServerParams)
REX_GUEST_FUNCTION(addr::kSndBFsWorkSize, SndBFsWorkSize)
REX_GUEST_FUNCTION(addr::kSndBFsInit, SndBFsInit)
REX_GUEST_FUNCTION(addr::kSndBFsBuild, SndBFsBuild)
REX_GUEST_FUNCTION(addr::kSndBFsFinish, SndBFsFinish)
REX_GUEST_FUNCTION(addr::kSndBFsExecute, SndBFsExecute)
REX_GUEST_FUNCTION(addr::kSndBFsKickAllServers, SndBFsKickAllServers)
REX_GUEST_FUNCTION(addr::kSndBFsKickRequestServersOnce, SndBFsKickRequestServersOnce)
REX_GUEST_FUNCTION(addr::kSndBFsKickUnpackServerOnce, SndBFsKickUnpackServerOnce)
REX_GUEST_FUNCTION(addr::kSndBFsTickCallback, SndBFsTickCallback)
REX_GUEST_FUNCTION(addr::kSndBFsSubmit, SndBFsSubmit)

}  // namespace game::audio_b_files
