// A multi-megabyte gzip member of an archive whose directory alone is resident, loaded through
// ResourceWait (2,048-byte overlapped reads on the platform's I/O thread, each inflated through the
// 16 KiB inflate buffer while the next is in flight), beside zlib's one-shot inflate of the same
// packed bytes from host memory, in the same run. Both sides are checked to give the same bytes
// first; the ratio of their wall times is printed at the end, at most 4x (at least 0.25x the speed)
// being the goal.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "corvane_bench/ratios.h"
#include "game/resources/addresses.h"
#include "game/resources/resource_records.h"
#include "game/services/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/files.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {
// Times two ways of unpacking one 8 MiB member in a single process. The first use of G builds the
// guest: a runtime with its heap calls replaced, a stack, and a temporary archive file holding the
// packed text. CheckSameOutput runs both loads once and ends the process on a mismatch, so timing
// starts only from matching results. The benchmarks then share that one Guest, its handle and its
// buffers, so a loaded member must be released before the next load.
constexpr uint32_t kUnpacked = 8u << 20;
// The first MiB is the guest stack, which leaves 63 MiB for blocks. At 8 MiB of unpacked data per
// load, seven such blocks would use that up, so repeated loads depend on Free making blocks
// available again.
constexpr uint32_t kArenaBytes = 64u << 20;

// The game heaps and operator new over one arena: freed blocks are reused by size, so every
// iteration finds the blocks of the one before.
struct Arena {
  // Addresses from next up to end have not been handed out yet; Allocate takes from there only
  // when no freed block of the same rounded size exists.
  uint32_t next = 0, end = 0;
  std::multimap<uint32_t, uint32_t> free_by_size;
  std::map<uint32_t, uint32_t> live;  // block -> size

  uint32_t Allocate(uint32_t size) {
    // Rounds up to a multiple of 64, so 100 becomes 128. Requests of nearly equal size then share
    // a key in free_by_size, where only an exact match is reused.
    size = (size + 63) & ~63u;
    uint32_t block = 0;
    if (auto it = free_by_size.find(size); it != free_by_size.end()) {
      block = it->second;
      free_by_size.erase(it);
    } else {
      if (end - next < size) return 0;
      block = next;
      next += size;
    }
    live[block] = size;
    return block;
  }
  void Free(uint32_t block) {
    // Callers pass only an address, so the size comes from live. An address that is not live, such
    // as 0, is ignored.
    auto it = live.find(block);
    if (it == live.end()) return;
    free_by_size.emplace(it->second, block);
    live.erase(it);
  }
};
Arena g_arena;
uint32_t g_root_text = 0;

// The heap is the first argument and the size the second, hence r4 here and r3 in OperatorNew. The
// heap is ignored: all of them draw on one arena.
void HeapAlloc(PPCContext& ctx, uint8_t*) { ctx.r3 = g_arena.Allocate(uint32_t(ctx.r4)); }
void HeapFree(PPCContext& ctx, uint8_t*) { g_arena.Free(uint32_t(ctx.r4)); }
void OperatorNew(PPCContext& ctx, uint8_t*) { ctx.r3 = g_arena.Allocate(uint32_t(ctx.r3)); }
void OperatorDelete(PPCContext& ctx, uint8_t*) { g_arena.Free(uint32_t(ctx.r3)); }
void FileSearchRoot(PPCContext& ctx, uint8_t*) { ctx.r3 = uint32_t(ctx.r3) == 0 ? g_root_text : 0; }
void DiscError(PPCContext&, uint8_t*) {
  std::fprintf(stderr, "a read failed\n");
  std::abort();
}

void Put32(std::string& s, uint32_t v) {
  // Highest byte first, the order the archive's words are read in: 2148 (0x864) is appended as 00
  // 00 08 64.
  for (int shift = 24; shift >= 0; shift -= 8) s += char(v >> shift);
}

std::string Gzip(const std::string& text) {
  z_stream z{};
  // 31 is the largest window, 15 bits, plus 16 to ask for a gzip header and trailer. ZlibInflate
  // passes the same value.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  // With deflateBound bytes of room, one Z_FINISH call can complete the stream; the string is cut
  // to the real length afterwards.
  std::string out(deflateBound(&z, uLong(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = uInt(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct Guest {
  rex::Runtime runtime;
  PPCContext ctx;
  std::filesystem::path root;
  std::string text, packed;
  std::vector<uint8_t> host_out;
  uint32_t handle = 0, archive_name = 0, member_name = 0;

  Guest() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    uint32_t arena = 0;
    if (!heap->Alloc(kArenaBytes, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    // The stack grows down from just below the end of the first MiB, and blocks start above it, so
    // the two do not meet.
    ctx.r1 = arena + (1 << 20) - 0x100;
    g_arena.next = arena + (1 << 20);
    g_arena.end = arena + kArenaBytes;
    auto& d = *runtime.dispatcher();
    d.SetFunction(game::top_level::addr::kHeapAlloc, &HeapAlloc);
    d.SetFunction(game::top_level::addr::kHeapFree, &HeapFree);
    d.SetFunction(game::top_level::addr::kOperatorNew, &OperatorNew);
    d.SetFunction(game::top_level::addr::kOperatorDelete, &OperatorDelete);
    d.SetFunction(game::services::addr::kFileSearchRoot, &FileSearchRoot);
    d.SetFunction(game::services::addr::kStartDiscErrorUiThread, &DiscError);
    g_root_text = Text("game:");
    archive_name = Text("pack.far");
    member_name = Text("big");
    handle = g_arena.Allocate(game::resources::resource_handle::kRecordSize);

    // Text-like data with numbers in it packs to about a third.
    for (uint32_t i = 0; text.size() < kUnpacked; ++i) {
      // The product wraps at 32 bits, which scatters the sector numbers yet gives the same text on
      // every run.
      text += "lap " + std::to_string(i) + " sector " + std::to_string((i * 2654435761u) % 100000) + "\n";
    }
    text.resize(kUnpacked);
    packed = Gzip(text);
    host_out.resize(kUnpacked);
    std::string image = "FArC";
    // The directory length counts from byte 8: 4 for the header word, 4 for the name with its
    // terminator, 12 for three words. That is 20, so the directory ends at byte 28.
    Put32(image, 4 + 4 + 12);
    Put32(image, 0);
    image += std::string("big", 4);
    // The member starts 100 bytes into the second 2,048-byte sector, so its data is not aligned to
    // a sector.
    Put32(image, 2048 + 100);
    Put32(image, uint32_t(packed.size()));
    // A size other than 0 here marks the entry as packed.
    Put32(image, kUnpacked);
    image.resize(2048 + 100, '\0');
    image += packed;
    root = std::filesystem::temp_directory_path() / ("corvane_member_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    // The stream is a temporary, closed at the end of this statement, so the whole file is written
    // before the guest opens it.
    std::ofstream(root / "pack.far", std::ios::binary).write(image.data(), std::streamsize(image.size()));
    guest::files::SetGameDataRoot(root);
    rex::CallGuest(ctx, base(), game::res::kFileSlotsInit);
    rex::CallGuest(ctx, base(), game::res::kResourceManagerAcquire);
  }
  ~Guest() { std::filesystem::remove_all(root); }
  uint8_t* base() { return runtime.base(); }
  uint32_t Text(const std::string& s) {
    const uint32_t a = g_arena.Allocate(uint32_t(s.size()) + 1);
    rex::StoreString(base(), a, s);
    return a;
  }

  // The member through the resource manager; its size, or 0 when it did not load.
  uint32_t LoadMember() {
    rex::CallGuest(ctx, base(), game::res::kResourceHandleInit, {handle});
    if (rex::CallGuest(ctx, base(), game::res::kResourceLoadStart, {handle, archive_name, member_name, 6, 0}) != 1) return 0;
    rex::CallGuest(ctx, base(), game::res::kResourceWait, {handle});
    return uint32_t(rex::CallGuest(ctx, base(), game::res::kResourceGetSize, {handle}));
  }
  void ReleaseMember() { rex::CallGuest(ctx, base(), game::res::kResourceRelease, {handle}); }

  uLong ZlibInflate() {
    z_stream z{};
    if (inflateInit2(&z, 31) != Z_OK) std::abort();
    z.next_in = reinterpret_cast<Bytef*>(packed.data());
    z.avail_in = uInt(packed.size());
    z.next_out = host_out.data();
    z.avail_out = uInt(host_out.size());
    const int r = inflate(&z, Z_FINISH);
    // Z_STREAM_END means the gzip stream was complete and its trailer matched; every other result
    // counts as 0 bytes.
    const uLong n = r == Z_STREAM_END ? z.total_out : 0;
    inflateEnd(&z);
    return n;
  }
};

Guest& G() {
  static Guest* g = new Guest();
  return *g;
}

void CheckSameOutput() {
  Guest& g = G();
  if (g.ZlibInflate() != kUnpacked || std::memcmp(g.host_out.data(), g.text.data(), kUnpacked) != 0) {
    std::fprintf(stderr, "zlib's inflate differs from the source\n");
    std::exit(1);
  }
  const uint32_t size = g.LoadMember();
  // The data address is taken and compared before ReleaseMember, since the block may be handed out
  // again after that.
  const uint32_t data = uint32_t(rex::CallGuest(g.ctx, g.base(), game::res::kResourceGetData, {g.handle}));
  if (size != kUnpacked || data == 0 || std::memcmp(rex::HostPtr(g.base(), data), g.host_out.data(), kUnpacked) != 0) {
    std::fprintf(stderr, "the member loaded through ResourceWait differs from zlib's inflate\n");
    std::exit(1);
  }
  g.ReleaseMember();
  std::printf("member: %u bytes unpacked, %zu packed\n", kUnpacked, g.packed.size());
}

void BM_ResourceWaitPackedMember(benchmark::State& state) {
  Guest& g = G();
  for (auto _ : state) {
    benchmark::DoNotOptimize(g.LoadMember());
    // The release is timed too; it gives the blocks back for the next pass, which uses the same
    // handle.
    g.ReleaseMember();
  }
  // Both benchmarks count unpacked bytes, so their throughputs can be compared directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * kUnpacked);
}
void BM_ZlibOneShotInflate(benchmark::State& state) {
  Guest& g = G();
  for (auto _ : state) benchmark::DoNotOptimize(g.ZlibInflate());
  state.SetBytesProcessed(int64_t(state.iterations()) * kUnpacked);
}
// Wall time is needed because part of the load runs on the I/O thread, which this thread's CPU
// time would miss. UseRealTime also adds the "/real_time" suffix that main's ratio names contain.
BENCHMARK(BM_ResourceWaitPackedMember)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZlibOneShotInflate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  CheckSameOutput();
  corvane_bench::Ratio r{"BM_ResourceWaitPackedMember/real_time", "BM_ZlibOneShotInflate/real_time",
                         "ResourceWait of a packed member / zlib one-shot inflate (goal <= 4x)"};
  r.real_time = true;
  return corvane_bench::RunWithRatios(argc, argv, {r});
}
