// The file system's six servers (five request servers chosen by device, one unpack server) in static
// blocks of the file layer, and the reserve pools built in its work area.
#include <utility>

#include "fs_internal.h"

namespace game::audio_b_files {
namespace {

using namespace internal;

// Creates, looks up, kicks and destroys the layer's servers, and builds the two reserve pools.
// Each server has a record, a thread area and a name in a static block, plus an address word that
// the get, kick and stop methods go by; 0 there means no server. The start methods fill those
// words and the stop methods clear them, so stopping also works after a start that failed midway.
// The reserve pools keep a started word and a record address in the same manner, the address being
// set only when both pools exist.
constexpr uint32_t kRequest = addr::kSndBRequestServers;
constexpr uint32_t kUnpack = addr::kSndBUnpackServer;

// Creates a server in `record` with its own thread area and name, threaded or kicked.
uint32_t CreateServer(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t thread_area, uint32_t name,
                      uint32_t threaded) {
  rex::GuestStackFrame frame(ctx, base, server::kConfigSize);
  const uint32_t config = frame.Local();
  // The whole configuration is zeroed first, so the fields not set below reach the create call as
  // 0 and not as old stack contents.
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBMemSet, {config, 0, server::kConfigSize});
  rex::Store32(base, config + server::kConfigMode, threaded);
  rex::Store32(base, config + server::kConfigName, name);
  rex::Store32(base, config + server::kConfigThreadArea, thread_area);
  rex::Store32(base, config + server::kConfigThreadSize, fs_servers::kThreadAreaSize);
  // Returns the server's address; callers take 0 as failure and must not place such a server.
  return rex::CallGuestU32(ctx, base, addr::kSndBServerCreate, {record, config});
}

// Applied after creation, and only to a server that exists. The priority is widened with its sign,
// so a negative one keeps its value in the 64-bit register.
void Place(PPCContext& ctx, uint8_t* base, uint32_t server, int32_t priority) {
  rex::CallGuest(ctx, base, addr::kSndBServerSetPriority, {server, Signed(priority)});
  rex::CallGuest(ctx, base, addr::kSndBServerSetProcessor, {server, fs_servers::kProcessor});
}

void SndBRequestServersStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t threaded = rex::Low32(ctx.r3);
  // Raised before any server is made and left up on failure; the stop method lowers it.
  rex::Store32(base, kRequest + fs_servers::kStarted, 1);
  // Clears the server records only. Address words are rewritten one at a time in the loop below.
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBMemSet,
                 {kRequest + fs_servers::kServers, 0, uint32_t(fs_servers::kRequestCount * server::kSize)});
  for (uint32_t i = 0; i < fs_servers::kRequestCount; ++i) {
    // Names, records, thread areas and addresses are parallel arrays under one index: server 3 has
    // its name at 3 * kNameSize, its record at 3 * server::kSize and its address word at byte 12
    // of their arrays.
    const uint32_t name = kRequest + fs_servers::kNames + fs_servers::kNameSize * i;
    // One index is singled out: it takes the second name format and base, and runs at low priority
    // where the others run at high.
    const bool memory = i == fs_servers::kMemoryServer;
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBFormatV,
                   {name, fs_servers::kNameSize, memory ? addr::kServerNameFormat2 : addr::kServerNameFormat1,
                    memory ? addr::kServerNameBase2 : addr::kServerNameBase1, i});
    const uint32_t server = CreateServer(ctx, base, kRequest + fs_servers::kServers + server::kSize * i,
                                         kRequest + fs_servers::kThreadAreas + fs_servers::kThreadAreaSize * i, name, threaded);
    // Stored before the test, so a failed slot holds 0 and is passed over by stop and kick.
    // Servers made earlier in the loop stay alive until SndBRequestServersStop destroys them.
    rex::Store32(base, kRequest + fs_servers::kAddresses + 4 * i, server);
    if (server == 0) {
      rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kServerCreateFailed});
      ctx.r3 = Signed(-1);
      return;
    }
    Place(ctx, base, server, memory ? fs_servers::kPriorityLow : fs_servers::kPriorityHigh);
  }
  ctx.r3 = 0;
}

// Goes by the address words alone, not by the started word, so it handles a full set, a partial
// one or none at all, and a repeated call finds only zeros.
void SndBRequestServersStop(PPCContext& ctx, uint8_t* base) {
  for (uint32_t i = 0; i < fs_servers::kRequestCount; ++i) {
    const uint32_t at = kRequest + fs_servers::kAddresses + 4 * i;
    if (const uint32_t server = rex::Load32(base, at); server != 0) {
      rex::CallGuest(ctx, base, addr::kSndBServerDestroy, {server});
      rex::Store32(base, at, 0);
    }
  }
  // Wiped after the loop, because the destroy calls are given servers that live in these records.
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBMemSet,
                 {kRequest + fs_servers::kServers, 0, uint32_t(fs_servers::kRequestCount * server::kSize)});
  rex::Store32(base, kRequest + fs_servers::kStarted, 0);
  ctx.r3 = 0;
}

void SndBRequestServerGet(PPCContext& ctx, uint8_t* base) {
  const int32_t i = S(ctx.r3);
  // The index is tested as signed, so -1 is refused as well as 5 when there are five servers. A
  // valid index whose server was not created returns 0 without a report, so callers have to expect
  // 0 either way.
  if (i < 0 || i >= int32_t(fs_servers::kRequestCount)) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kServerIndex, Signed(audio_b_base::kCodeArgument)});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = rex::Load32(base, kRequest + fs_servers::kAddresses + 4 * uint32_t(i));
}

// Follows the same steps as the request servers for a single server, and adds a scratch buffer
// that is zeroed here and handed out through SndBUnpackScratchGet.
void SndBUnpackServerStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t threaded = rex::Low32(ctx.r3);
  rex::Store32(base, kUnpack + fs_servers::kUStarted, 1);
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBMemSet, {kUnpack + fs_servers::kUServer, 0, server::kSize});
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBMemSet, {kUnpack + fs_servers::kUScratch, 0, fs_servers::kScratchSize});
  const uint32_t name = kUnpack + fs_servers::kUName;
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBFormatV,
                 {name, fs_servers::kNameSize, addr::kServerNameFormat3, addr::kServerNameBase3, 0});
  const uint32_t server =
      CreateServer(ctx, base, kUnpack + fs_servers::kUServer, kUnpack + fs_servers::kUThreadArea, name, threaded);
  rex::Store32(base, kUnpack + fs_servers::kUAddress, server);
  if (server == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kServerCreateFailed});
    ctx.r3 = Signed(-1);
    return;
  }
  rex::CallGuest(ctx, base, sound_b_engine::addr::kSndNoOp, {kUnpack + fs_servers::kUScratch});
  // Published only once the server exists; after a failed create this start has not set the
  // scratch word.
  rex::Store32(base, kUnpack + fs_servers::kUScratchWord, kUnpack + fs_servers::kUScratch);
  Place(ctx, base, server, fs_servers::kPriorityLow);
  ctx.r3 = 0;
}

// Withdraws the scratch word, then destroys the server, and only then wipes the buffer and the
// record, so neither is cleared under a live server. Both words are tested, which lets it run
// after a failed start.
void SndBUnpackServerStop(PPCContext& ctx, uint8_t* base) {
  if (rex::Load32(base, kUnpack + fs_servers::kUScratchWord) != 0) {
    rex::CallGuest(ctx, base, sound_b_engine::addr::kSndNoOp, {rex::Load32(base, kUnpack + fs_servers::kUScratchWord)});
    rex::Store32(base, kUnpack + fs_servers::kUScratchWord, 0);
  }
  if (const uint32_t server = rex::Load32(base, kUnpack + fs_servers::kUAddress); server != 0) {
    rex::CallGuest(ctx, base, addr::kSndBServerDestroy, {server});
    rex::Store32(base, kUnpack + fs_servers::kUAddress, 0);
  }
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBMemSet, {kUnpack + fs_servers::kUScratch, 0, fs_servers::kScratchSize});
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBMemSet, {kUnpack + fs_servers::kUServer, 0, server::kSize});
  rex::Store32(base, kUnpack + fs_servers::kUStarted, 0);
  ctx.r3 = 0;
}

// One-word tables: only index 0 exists.
void OneWord(PPCContext& ctx, uint8_t* base, uint32_t word) {
  // Any index but 0 is reported, negative ones included. For index 0 the word is returned as it
  // stands, so the answer is 0 while the server is not up.
  if (S(ctx.r3) != 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kServerIndex, Signed(audio_b_base::kCodeArgument)});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = rex::Load32(base, word);
}
void SndBUnpackServerGet(PPCContext& ctx, uint8_t* base) { OneWord(ctx, base, kUnpack + fs_servers::kUAddress); }
void SndBUnpackScratchGet(PPCContext& ctx, uint8_t* base) { OneWord(ctx, base, kUnpack + fs_servers::kUScratchWord); }

// Servers are kicked in index order and empty slots are skipped, so this may be called before
// start or after stop. It sets no result of its own; callers that need one write r3 themselves.
void SndBRequestServersKick(PPCContext& ctx, uint8_t* base) {
  for (uint32_t i = 0; i < fs_servers::kRequestCount; ++i) {
    if (const uint32_t server = rex::Load32(base, kRequest + fs_servers::kAddresses + 4 * i); server != 0) {
      rex::CallGuest(ctx, base, addr::kSndBServerKick, {server});
    }
  }
}

void SndBUnpackServerKick(PPCContext& ctx, uint8_t* base) {
  if (const uint32_t server = rex::Load32(base, kUnpack + fs_servers::kUAddress); server != 0) {
    rex::CallGuest(ctx, base, addr::kSndBServerKick, {server});
  }
}

// ---- reserve pools: blocks no operation of the layer takes, built for the configuration ----

constexpr uint32_t kReserve = addr::kReservePools;
constexpr uint32_t kRecord = kReserve + reserve_pools::kRecord;

// The small count does not grow with the configured count: 1 and 100 both give kReserveSmall,
// while zero or less gives 0.
void SndBReserveSmallCount(PPCContext& ctx, uint8_t*) { ctx.r3 = S(ctx.r3) > 0 ? uint32_t(fs_config::kReserveSmall) : 0; }

// -> bytes, or -1 when a pool would not fit in 31 bits.
int64_t PoolBytes(PPCContext& ctx, uint8_t* base, uint32_t block, int32_t count) {
  // A pool with no blocks takes no space, and the size call is not made for it.
  if (count <= 0) return 0;
  const uint32_t bytes = rex::CallGuestU32(ctx, base, addr::kSndBFixedPoolWorkSize, {block, uint32_t(count)});
  return bytes == 0 ? -1 : bytes;
}

void SndBReservePoolsWorkSize(PPCContext& ctx, uint8_t* base) {
  const int32_t n = S(ctx.r3), k = S(ctx.r4);
  const int64_t a = PoolBytes(ctx, base, fs_config::kReserveBlock, n);
  const int64_t b = PoolBytes(ctx, base, fs_config::kReserveSmallBlock, k);
  // The sum is made in 64 bits, so two pools that fit one by one but pass kMaxArea together are
  // refused instead of wrapping.
  const bool fits = a >= 0 && b >= 0 && a + b <= int64_t(fs_config::kMaxArea);
  ctx.r3 = Signed(fits ? a + b : audio_b_base::kCodeNoMemory);
}

// Takes the two counts, the area and its size, and works out both pool sizes again with PoolBytes.
// The block sizes and counts must therefore match those given to SndBReservePoolsWorkSize.
void SndBReservePoolsInit(PPCContext& ctx, uint8_t* base) {
  const int32_t n = S(ctx.r3), k = S(ctx.r4);
  const uint32_t area = rex::Low32(ctx.r5);
  const int32_t size = S(ctx.r6);
  // Message 0 means failing without a notice. The started word is not lowered here, so a failed
  // start still has to be followed by SndBReservePoolsFinish.
  auto fail = [&](uint32_t message) {
    if (message != 0) rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, message});
    ctx.r3 = Signed(-1);
  };
  if (rex::Load32(base, kReserve + reserve_pools::kStarted) != 0) return fail(addr::fs_text::kReserveStarted);
  rex::Store32(base, kReserve + reserve_pools::kStarted, 1);
  // No reserve configured counts as a successful start: the started word is up, the record address
  // stays as it was and the small count is not looked at.
  if (n == 0) {
    ctx.r3 = 0;
    return;
  }
  // A record address left over while the started word was down means pools are still recorded, and
  // creating new ones would lose track of them.
  if (rex::Load32(base, kReserve + reserve_pools::kRecordAddress) != 0) return fail(0);
  if (n <= 0 || k <= 0) return fail(addr::fs_text::kReserveCounts);
  const int64_t large = PoolBytes(ctx, base, fs_config::kReserveBlock, n);
  const int64_t small = PoolBytes(ctx, base, fs_config::kReserveSmallBlock, k);
  if (large < 0 || small < 0 || int64_t(size) < large + small) return fail(addr::fs_text::kReserveSmall);
  const uint32_t pool = rex::CallGuestU32(ctx, base, addr::kSndBFixedPoolCreate,
                                          {fs_config::kReserveBlock, uint32_t(n), area, uint32_t(large)});
  // The small pool starts right where the large one ends: with an area at 0x2000 and 0x400 bytes
  // of large pool it is placed at 0x2400.
  const uint32_t small_pool =
      rex::CallGuest(ctx, base, addr::kSndBFixedPoolCreate,
                     {fs_config::kReserveSmallBlock, uint32_t(k), area + uint32_t(large), uint32_t(small)});
  if (pool != 0 && small_pool != 0) {
    rex::Store32(base, kRecord + reserve_pools::kCount, uint32_t(n));
    rex::Store32(base, kRecord + reserve_pools::kSmallCount, uint32_t(k));
    rex::Store32(base, kRecord + reserve_pools::kPool, pool);
    rex::Store32(base, kRecord + reserve_pools::kSmallPool, small_pool);
    // Set last, after the four words it stands for, since SndBReservePoolsFinish takes a non-zero
    // address to mean that the record is filled.
    rex::Store32(base, kReserve + reserve_pools::kRecordAddress, kRecord);
    ctx.r3 = 0;
    return;
  }
  // Reached when at least one create failed. Whichever pool was made is destroyed, so the area is
  // not left with a live pool that nothing records.
  for (uint32_t made : {small_pool, pool}) {
    if (made != 0) rex::CallGuest(ctx, base, addr::kSndBFixedPoolDestroy, {made});
  }
  // The 16 bytes are the record's four words: two counts and two pool addresses.
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBMemSet, {kRecord, 0, 16});
  fail(0);
}

void SndBReservePoolsFinish(PPCContext& ctx, uint8_t* base) {
  // After a start that failed before reaching the reserve pools, the file system's shutdown lands
  // here; it gets -1, which it ignores.
  if (rex::Load32(base, kReserve + reserve_pools::kStarted) == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kReserveNotStarted});
    ctx.r3 = Signed(-1);
    return;
  }
  if (rex::Load32(base, kReserve + reserve_pools::kRecordAddress) != 0) {
    // The small pool goes first, the reverse of the order of creation. Each pool word is zeroed
    // with its count, so no address of a destroyed pool stays in the record.
    for (auto [pool, count] : {std::pair{reserve_pools::kSmallPool, reserve_pools::kSmallCount}, std::pair{reserve_pools::kPool, reserve_pools::kCount}}) {
      if (const uint32_t p = rex::Load32(base, kRecord + pool); p != 0) {
        rex::CallGuest(ctx, base, addr::kSndBFixedPoolDestroy, {p});
      }
      rex::Store32(base, kRecord + pool, 0);
      rex::Store32(base, kRecord + count, 0);
    }
    rex::Store32(base, kReserve + reserve_pools::kRecordAddress, 0);
  }
  // Lowered even when there were no pools, as after a start with a count of 0, so that a later
  // init is accepted.
  rex::Store32(base, kReserve + reserve_pools::kStarted, 0);
  ctx.r3 = 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBRequestServersStart, SndBRequestServersStart)
REX_GUEST_FUNCTION(addr::kSndBRequestServersStop, SndBRequestServersStop)
REX_GUEST_FUNCTION(addr::kSndBRequestServerGet, SndBRequestServerGet)
REX_GUEST_FUNCTION(addr::kSndBUnpackServerStart, SndBUnpackServerStart)
REX_GUEST_FUNCTION(addr::kSndBUnpackServerStop, SndBUnpackServerStop)
REX_GUEST_FUNCTION(addr::kSndBUnpackServerGet, SndBUnpackServerGet)
REX_GUEST_FUNCTION(addr::kSndBUnpackScratchGet, SndBUnpackScratchGet)
REX_GUEST_FUNCTION(addr::kSndBRequestServersKick, SndBRequestServersKick)
REX_GUEST_FUNCTION(addr::kSndBUnpackServerKick, SndBUnpackServerKick)
REX_GUEST_FUNCTION(addr::kSndBReserveSmallCount, SndBReserveSmallCount)
REX_GUEST_FUNCTION(addr::kSndBReservePoolsWorkSize, SndBReservePoolsWorkSize)
REX_GUEST_FUNCTION(addr::kSndBReservePoolsInit, SndBReservePoolsInit)
REX_GUEST_FUNCTION(addr::kSndBReservePoolsFinish, SndBReservePoolsFinish)

}  // namespace game::audio_b_files
