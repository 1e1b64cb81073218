// Resolves: a guest resolve closes the renderer frame, stamps the destination texture so the heap
// samples it from the mirror or uploads it again, and with KV_PLUME_SCATTER writes the frame's pixels
// into the destination's guest memory in its layout and channel order. Resolve flags fold the clears a
// resolve asks for into the frame target. The conversion workers spread that writeback over threads.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "kv_guest_mem/kv_guest_mem.h"
#include "kv_plume/internal.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace kv_plume {

namespace {

// Byte offsets into the guest texture object, tried in this order. OnResolve takes the first one
// that decodes to a plausible 8888 fetch constant, so a change of order can change which constant
// wins.
constexpr uint32_t kFetchOffsets[] = {28, 16, 24, 32, 36};
// Rows one claim hands out. Work of up to 32 rows is never split, as ParallelFor then runs it on
// the caller.
constexpr uint32_t kChunkRows = 32;
constexpr uint32_t kFrameRowBytes = kFrameWidth * 4;

// The worker pool. A job is published with its counters before the generation changes under the mutex;
// a worker claims chunks only of the generation that woke it, and ParallelFor returns only when every
// chunk is done and no worker is still inside the job.
struct WorkerPool {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  uint64_t generation = 0;
  // Borrowed from the caller of ParallelFor and null between calls. A worker that wakes too late
  // finds null and goes back to waiting.
  const ParallelJob* job = nullptr;
  uint32_t count = 0, chunks = 0;
  // next hands out chunk indexes and runs past chunks, since each claimer stops on an index that
  // is too high. done counts finished chunks, and inside counts workers that still hold the job
  // pointer.
  std::atomic<uint32_t> next{0}, done{0}, inside{0};
  std::vector<std::thread> threads;
  bool started = false;
};

WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

// Run by the workers and by the caller of ParallelFor alike. The atomic increment gives each index
// to one thread. For 70 rows the three chunks are 0-32, 32-64 and 64-70, the last one cut short by
// the min.
void ClaimChunks(WorkerPool& pool, const ParallelJob& job) {
  for (uint32_t i = pool.next.fetch_add(1); i < pool.chunks; i = pool.next.fetch_add(1)) {
    job(i * kChunkRows, std::min(pool.count, i * kChunkRows + kChunkRows));
    pool.done.fetch_add(1);
  }
}

void WorkerThreadMain(WorkerPool& pool) {
  uint64_t seen = 0;
  for (;;) {
    const ParallelJob* job = nullptr;
    {
      std::unique_lock lock(pool.mutex);
      // Comparing generations rather than trusting the notification covers spurious wakeups, and
      // also a job published before this thread began to wait.
      pool.wake.wait(lock, [&] { return pool.stop || pool.generation != seen; });
      if (pool.stop) return;
      seen = pool.generation;
      job = pool.job;
      // Counted while the mutex is still held. ParallelFor clears the job under the same mutex, so
      // a worker has either been counted by then or will read null. Counting after the unlock
      // would let ParallelFor return while the job is about to be used.
      if (job) pool.inside.fetch_add(1);
    }
    if (job) {
      ClaimChunks(pool, *job);
      pool.inside.fetch_sub(1);
    }
  }
}

}  // namespace

// Passing 0 asks the standard library for the thread count. Does nothing if the pool has already
// started.
void StartWorkerPool(uint32_t hardwareThreads) {
  WorkerPool& pool = Pool();
  std::lock_guard lock(pool.mutex);
  if (pool.started) return;
  pool.started = true;
  pool.stop = false;
  const uint32_t hw = hardwareThreads ? hardwareThreads : std::thread::hardware_concurrency();
  // Also taken when the library reports 0 for an unknown count. The pool still counts as started,
  // without threads, and ParallelFor then runs everything on the caller.
  if (hw < 5) return;
  // n includes the calling thread, so the loop starts one fewer. With 8 hardware threads n is 6
  // and 5 workers start; with 5 it is 3 and 2 start.
  const uint32_t n = std::min(hw - 2, 6u);
  for (uint32_t i = 0; i + 1 < n; ++i) pool.threads.emplace_back(WorkerThreadMain, std::ref(pool));
}

void StopWorkerPool() {
  WorkerPool& pool = Pool();
  {
    std::lock_guard lock(pool.mutex);
    pool.stop = true;
  }
  pool.wake.notify_all();
  // Joined without the mutex, because each worker has to take it to wake up and see stop.
  for (std::thread& t : pool.threads) t.join();
  std::lock_guard lock(pool.mutex);
  pool.threads.clear();
  pool.started = false;
}

void EnsureWorkerPool() {
  // The pool exists before the stop is registered, so at exit its threads are joined before it is
  // destroyed (exit runs both in the reverse order of their registration).
  Pool();
  static std::once_flag stopAtExit;
  std::call_once(stopAtExit, [] { std::atexit(StopWorkerPool); });
  StartWorkerPool();
}

// Leaves out the thread that calls ParallelFor, which works too; add one for the total.
uint32_t WorkerCount() {
  WorkerPool& pool = Pool();
  std::lock_guard lock(pool.mutex);
  return uint32_t(pool.threads.size());
}

// Blocks until the job has covered rows 0 to count. Calls must not overlap, since they share one
// set of counters; OnResolve makes its call under the renderer mutex.
void ParallelFor(const ParallelJob& job, uint32_t count) {
  WorkerPool& pool = Pool();
  if (count < kChunkRows + 1 || WorkerCount() == 0) {
    job(0, count);
    return;
  }
  // These are written without the mutex. No worker can be reading them, because the previous call
  // waited for inside to reach zero, and the generation change below publishes them.
  pool.count = count;
  // Rounds up, so 1080 rows make 34 chunks and the last one has 24 rows.
  pool.chunks = (count + kChunkRows - 1) / kChunkRows;
  pool.next.store(0);
  pool.done.store(0);
  {
    std::lock_guard lock(pool.mutex);
    pool.job = &job;
    ++pool.generation;
  }
  pool.wake.notify_all();
  // The caller claims chunks as well, so the job finishes even if no worker wakes in time.
  ClaimChunks(pool, job);
  while (pool.done.load() != pool.chunks) std::this_thread::yield();
  // No worker may still hold the job once this returns: it is the caller's.
  {
    std::lock_guard lock(pool.mutex);
    pool.job = nullptr;
  }
  while (pool.inside.load() != 0) std::this_thread::yield();
}

const char* ResolveSourceName(uint32_t flags) {
  static constexpr const char* kNames[] = {"RT0", "RT1", "RT2", "RT3", "DEPTHSTENCIL"};
  // The low three bits pick the source; 5 to 7 have no name and give "?".
  return (flags & 7) <= 4 ? kNames[flags & 7] : "?";
}

// Reads the maps, channel order and destination that OnResolve put into the resolve state, and
// writes nothing there. Rows don't depend on each other, so the workers can split them. Scaling
// takes the nearest lower frame row: a destination half as tall as the frame reads every second
// row.
void ScatterRows(uint32_t firstRow, uint32_t endRow) {
  State& s = state();
  ResolveState& r = s.resolves;
  uint8_t* dst = r.destination;
  const uint8_t* frame = s.frame.pixels.data();
  const uint32_t W = r.width, H = r.height;
  for (uint32_t y = firstRow; y < endRow; ++y) {
    const uint8_t* row = frame + size_t(uint64_t(y) * kFrameHeight / H) * kFrameRowBytes;
    const int32_t* map = r.scatterMap.data() + size_t(y) * W;
    for (uint32_t x = 0; x < W; ++x) {
      // A negative entry marks a texel whose bytes would fall outside the destination range.
      if (map[x] < 0) continue;
      const uint8_t* px = row + size_t(r.columnMap[x]) * 4;
      uint8_t* t = dst + map[x];
      if (r.complete) {
        t[0] = px[r.channelMap[0]], t[1] = px[r.channelMap[1]], t[2] = px[r.channelMap[2]], t[3] = px[r.channelMap[3]];
        continue;
      }
      // Some guest byte has no source channel here, so it keeps the value already in memory.
      for (uint32_t k = 0; k < 4; ++k) {
        if (r.channelMap[k] != 0xFF) t[k] = px[r.channelMap[k]];
      }
    }
  }
}

void OnResolve(uint32_t textureObject, uint8_t* base) {
  State& s = state();
  ResolveState& r = s.resolves;
  const uint32_t e = ++r.entries;
  const bool on = SwitchOn();
  if (!on || !base || textureObject == 0 || !s.run.ready) {
    if (e <= 4) {
      Warn("plume: RESOLVE entry #{} early-out (enabled={} init={} dest={:08X})", e, on, s.run.ready, textureObject);
    }
    return;
  }
  std::lock_guard lock(RendererMutex());
  // Checked again because the first test ran without the mutex, and the renderer may have gone
  // down in between.
  if (!s.run.ready) return;
  // Comes before the test of frame.open, so that a frame opened here is closed by this same
  // resolve.
  OpenFrameForWaitingClear();
  if (s.frame.open) {
    s.frame.resolveClosing = true;
    EndFrame(false);
    s.frame.resolveClosing = false;
  }
  // Without scatter the missing pixels don't matter, and the destination is still stamped below.
  if (s.frame.pixels.empty() && s.sw.scatter) {
    if (e < 5 || e % 512 == 0) {
      Warn("plume: RESOLVE entry #{} -- no pixels ever captured (frame_open={}, dest={:08X}); the recorder has not "
           "drawn anything yet",
           e, s.frame.open, textureObject);
    }
    return;
  }
  TextureFetch F;
  uint32_t offset = 0;
  bool found = false;
  for (uint32_t o : kFetchOffsets) {
    // Stops before the address would wrap past the 32-bit guest space.
    if (uint64_t(textureObject) + o > 0xFFFFFFFFu) break;
    DecodeFetchAt(F, textureObject + o, base);
    if (F.valid == 1 && F.format == kGuestFormat8888 && F.width >= 64 && F.width <= 4096 && F.height >= 64 &&
        F.height <= 4096) {
      offset = o;
      found = true;
      break;
    }
  }
  const uint32_t n = ++r.resolves;
  if (!found) {
    if (n <= 4) Warn("plume: RESOLVE #{} -- no fetch constant found in texture {:08X}", n, textureObject);
    return;
  }
  // The fetch pitch counts units of 32 texels, so 40 means 1280. The width is the lower limit for
  // a pitch that is too small.
  const uint32_t P = std::max(F.pitch * 32, F.width);
  // Tiled surfaces take up whole 32x32 blocks. At 1280x720 that makes 1280 * 736 * 4 = 3768320
  // bytes, against 3686400 for a linear one.
  const uint32_t size = F.tiled ? ((P + 31) & ~31u) * ((F.height + 31) & ~31u) * 4 : P * F.height * 4;
  // Keeps the low 29 bits, the physical address. Used as the key below, it lets different virtual
  // views of the same memory share one stamp.
  const uint32_t q = F.base & 0x1FFFFFFFu;
  auto notWritable = [&] {
    if (n <= 4) Warn("plume: RESOLVE #{} -- dest {:08X} ({}x{}) not writable", n, F.base, F.width, F.height);
  };
  const uint32_t v = kv_guest_mem::PhysicalToVirtual(q, size);
  if (!v || !rex::GuestRangePointer(base, v, size)) {
    notWritable();
    return;
  }
  TextureHeapState& t = s.textures;
  t.mirrorGenerations[q] = t.mirrorRefreshes;
  const uint32_t frame = s.frame.number + 1;
  // A destination already stamped with this frame number is not written back again, though its
  // mirror generation has just been renewed.
  if (auto stamp = t.resolveStamps.find(q); stamp != t.resolveStamps.end() && stamp->second == frame) return;
  t.resolveStamps[q] = frame;
  if (s.frame.pixels.empty() || !s.sw.scatter) return;
  // The writeback stores into the destination: memory the guest may only read is left alone.
  uint8_t* dst = rex::GuestRangeWritablePointer(base, v, size);
  if (!dst) {
    notWritable();
    return;
  }

  const uint64_t start = NowNs();
  ++s.timing.scatters;
  // The maps hold offsets relative to the destination, so its address is not compared. Surfaces of
  // the same shape share them, while alternating between two shapes rebuilds them each time.
  if (P != r.pitch || F.width != r.width || F.height != r.height || size != r.size || (F.tiled != 0) != r.tiled) {
    const uint32_t m = ++r.mapsBuilt;
    r.pitch = P, r.width = F.width, r.height = F.height, r.size = size, r.tiled = F.tiled != 0;
    r.columnMap.resize(F.width);
    for (uint32_t x = 0; x < F.width; ++x) r.columnMap[x] = uint32_t(uint64_t(x) * kFrameWidth / F.width);
    r.scatterMap.assign(size_t(F.width) * F.height, -1);
    for (uint32_t y = 0; y < F.height; ++y) {
      for (uint32_t x = 0; x < F.width; ++x) {
        // The offset is in bytes. In a linear surface of pitch 1280, texel (3, 2) lies at (2 *
        // 1280 + 3) * 4 = 10252.
        const uint64_t o = r.tiled ? TiledOffset2D(x, y, P, 2) : (uint64_t(y) * P + x) * 4;
        if (o + 4 <= size) r.scatterMap[size_t(y) * F.width + x] = int32_t(o);
      }
    }
    uint32_t threads = 1;
    if (s.sw.mtScatter) {
      EnsureWorkerPool();
      threads = WorkerCount() + 1;
    }
    Warn("plume: scatter map #{} built -- {}x{} pitch {} {} ({:.1f} MB); a map rebuilt every frame would cost more "
         "than it saves; scattering on {} thread(s)",
         m, F.width, F.height, P, r.tiled ? "tiled" : "linear", double(r.scatterMap.size() * 4) / 1048576.0, threads);
  }
  // The frame is stored blue, green, red, alpha; each guest byte gets the channel its selector reads.
  std::fill(std::begin(r.channelMap), std::end(r.channelMap), uint8_t(0xFF));
  const uint8_t frameChannel[4] = {2, 1, 0, 3};
  // Inverts the fetch swizzle: sampling reads component c from guest byte sel, so the writeback
  // stores component c there. Selectors 0, 1, 2, 3 give the map 2, 1, 0, 3. Selectors above 3 name
  // no byte and are skipped, and if two components share a byte the later one wins.
  for (uint32_t c = 0; c < 4; ++c) {
    const uint32_t sel = SwizzleSelector(F.swizzle, c);
    if (sel <= 3) r.channelMap[sel] = frameChannel[c];
  }
  // With every byte assigned, ScatterRows can copy all four without testing each.
  r.complete = std::none_of(std::begin(r.channelMap), std::end(r.channelMap), [](uint8_t v) { return v == 0xFF; });
  r.destination = dst;
  if (s.sw.mtScatter) {
    EnsureWorkerPool();
    ParallelFor(ScatterRows, F.height);
  } else {
    ScatterRows(0, F.height);
  }
  // Can be cleared at once, since ParallelFor returns only after the last row is written.
  r.destination = nullptr;
  if (n < 9 || n % 600 == 0) {
    Warn("plume: RESOLVE #{} -- frame -> guest {:08X} {}x{} {} (fetch at +{:#x})", n, F.base, F.width, F.height,
         F.tiled ? "tiled" : "linear", offset);
  }
  AddElapsedMs(s.timing.scatterMs, start);
}

// Bit 0x100 asks for a colour clear and 0x200 for a depth and stencil clear. The clear is left
// pending on the frame target, not carried out here. Each distinct flags value is logged once and
// only counted after that.
void OnResolveFlags(uint32_t flags, uint32_t r1, float clearDepth, uint8_t* base) {
  if (!SwitchOn()) return;
  std::lock_guard lock(RendererMutex());
  State& s = state();
  ResolveState& r = s.resolves;
  const uint32_t c = ++r.flagsCalls;
  uint32_t colourPointer = 0, stencil = 0;
  bool colourReadable = false;
  float colour[4] = {};
  if ((flags & 0x300) && r1 != 0) {
    if (const uint8_t* p = rex::GuestRangePointer(base, r1 + 92, 4)) {
      colourPointer = rex::LoadBE32(p);
      if (const uint8_t* q = rex::GuestRangePointer(base, colourPointer, 16)) {
        for (int i = 0; i < 4; ++i) {
          const uint32_t bits = rex::LoadBE32(q + 4 * i);
          // LoadBE32 has put the word into host order; copying its bits gives the float without a
          // numeric conversion.
          std::memcpy(&colour[i], &bits, 4);
        }
        colourReadable = true;
      }
    }
    if (const uint8_t* p = rex::GuestRangePointer(base, r1 + 108, 4)) stencil = rex::LoadBE32(p);
    if (s.sw.resolveClear) {
      // This clear follows the resolve: a guest clear still waiting comes before both.
      if (s.run.ready) OpenFrameForWaitingClear();
      uint32_t bits = 0;
      if (flags & 0x100) {
        bits |= 1;
        if (colourReadable) std::copy(colour, colour + 4, s.target.pendingClear.color);
      }
      if (flags & 0x200) {
        bits |= 0x30;
        s.target.pendingClear.depth = clearDepth;
        s.target.pendingClear.stencil = stencil;
      }
      // Or-ed in, so a depth clear does not drop a colour clear that is already pending.
      s.target.pendingClear.flags |= bits;
      ++r.flagsApplied;
    }
  }
  const auto known = std::find_if(r.flags.begin(), r.flags.end(), [&](const ResolveFlagsRecord& f) { return f.flags == flags; });
  if (known != r.flags.end()) {
    ++known->calls;
    return;
  }
  // Caps the list; further new values are only counted, without a log line.
  if (r.flags.size() >= kMaxResolveFlags) {
    ++r.flagsOverflow;
    return;
  }
  r.flags.push_back({flags, 1});
  // The signed shift keeps the sign of the top six bits, so flags of 0xFC000000 show an exponent
  // bias of -1.
  Warn("plume: RESOLVE FLAGS {:#06x} (new, call #{}) -- source {} fragments {:#x} exp-bias {}{}{} (frame {})", flags, c,
       ResolveSourceName(flags), (flags >> 4) & 7, int32_t(flags) >> 26, (flags & 0x100) ? "  *** CLEARRENDERTARGET ***" : "",
       (flags & 0x200) ? "  *** CLEARDEPTHSTENCIL ***" : "", s.frame.number);
  if (flags & 0x300) {
    Warn("plume:   resolve-clear colour ptr {:08X} -> {} z={:.3f} stencil={} -- {}", colourPointer,
         colourReadable ? fmt::format("({:.3f},{:.3f},{:.3f},{:.3f})", colour[0], colour[1], colour[2], colour[3])
                        : std::string("(unreadable)"),
         clearDepth, stencil, s.sw.resolveClear ? "APPLIED to the frame target" : "IGNORED (KV_PLUME_RESOLVECLEAR=0)");
  }
}

}  // namespace kv_plume
