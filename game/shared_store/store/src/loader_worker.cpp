// The loader worker: on a thread of its own it keeps the model table's entries that describe models,
// sorts them by key, converts and welds each model into four large heap blocks one behind the other,
// and installs the converted records as the model cache.
#include <algorithm>
#include <cstring>

#include "game/resources/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/containers.h"
#include "guest/exceptions.h"
#include "guest/imports.h"
#include "loader_internal.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"
#include "rex/guest_range.h"
#include "rex/logging.h"
#include "rex/shutdown_hooks.h"
#include "shared_store_internal.h"

namespace game::shared_store {

LoaderWorkers::LoaderWorkers(rex::system::KernelState* kernel) : kernel_(kernel) {}

LoaderWorkers::~LoaderWorkers() {
  for (rex::system::XThread* t : threads_) t->Release();
}

void LoaderWorkers::PruneEnded() {
  std::erase_if(threads_, [](rex::system::XThread* t) {
    if (!t->has_ended()) return false;
    t->Release();
    return true;
  });
}

void LoaderWorkers::Track(rex::system::XThread* thread) {
  std::lock_guard lock(mutex_);
  // Registered with the first worker (the kernel state's extensions cannot register while made).
  if (!hooked_) rex::system::AddShutdownHook(*kernel_, [this] { StopAndJoin(); });
  hooked_ = true;
  PruneEnded();
  thread->Retain();
  threads_.push_back(thread);
}

void LoaderWorkers::StopAndJoin() {
  stop_.store(true, std::memory_order_release);
  std::vector<rex::system::XThread*> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  for (rex::system::XThread* t : threads) {
    t->Join();
    t->Release();
  }
}

uint32_t LoaderWorkers::Running() {
  std::lock_guard lock(mutex_);
  PruneEnded();
  return uint32_t(threads_.size());
}

LoaderWorkers& Workers() { return rex::system::kernel_state()->Extension<LoaderWorkers>(); }

namespace {

using namespace converted_mesh;

constexpr uint32_t kArrays[4] = {kPolygons, kPositions, kNormals, kTexCoords};
constexpr uint32_t kElementSizes[4] = {kPolygonSize, kPositionSize, kNormalSize, kTexCoordSize};
constexpr uint32_t kSmallCapacity[4] = {0x800, 0x800, 0x400, 0x1000};
constexpr uint32_t kLargeCapacity[4] = {0x28258, 0x34800, 0x28400, 0x89000};

uint32_t LoadLE32(const uint8_t* base, uint32_t a) { return rex::ByteSwap32(rex::Load32(base, a)); }

void WorkMeshReallocate(PPCContext& ctx, uint8_t* base) {
  const uint32_t buffer = uint32_t(ctx.r3);
  const bool large = (ctx.r4 & 0xFF) != 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t slot = buffer + buffer::kWorkMeshBlocks + 4 * i;
    if (const uint32_t block = rex::Load32(base, slot)) rex::CallGuest(ctx, base, top_level::addr::kHeapFree, {buffer::kHeap, block});
    rex::Store32(base, slot, 0);
  }
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t capacity = large ? kLargeCapacity[i] : kSmallCapacity[i];
    const uint32_t block = uint32_t(rex::CallGuest(ctx, base, top_level::addr::kHeapAlloc,
                                                   {buffer::kHeap, capacity * kElementSizes[i], addr::kHeapTag, 0}));
    if (block == 0) {
      // No room: the array holds nothing rather than claiming room at address 0.
      rex::LogError("core", "shared store: heap {} has no room for a work mesh block of {} bytes", buffer::kHeap,
                    capacity * kElementSizes[i]);
      capacity = 0;
    }
    rex::Store32(base, buffer + buffer::kWorkMeshBlocks + 4 * i, block);
    const uint32_t array = buffer + buffer::kWorkMesh + kArrays[i];
    rex::Store32(base, array + mesh_array::kCount, 0);
    rex::Store32(base, array + mesh_array::kCapacity, capacity);
    rex::Store32(base, array + mesh_array::kData, block);
  }
}

// The entries of the table that describe models, as records in table order.
void CollectRecords(const uint8_t* base, guest::GuestVector& records, uint32_t table, uint32_t n) {
  uint8_t record[model_record::kSize] = {};
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t e = table + i * model_table_entry::kSize;
    const uint32_t w0 = LoadLE32(base, e + model_table_entry::kPolygonList);
    const uint32_t w1 = LoadLE32(base, e + model_table_entry::kCoordList);
    const uint32_t w2 = LoadLE32(base, e + model_table_entry::kWordList);
    if (w0 < emu_lists::kWordMemoryStart || w0 > emu_lists::kWordMemoryLast) continue;
    if (w1 >= emu_lists::kHalfwordTableStart || w2 >= emu_lists::kHalfwordTableStart) continue;
    rex::StoreBE32(record + model_record::kKey, w0);
    rex::StoreBE32(record + model_record::kKey + 4, w2);
    rex::StoreBE32(record + model_record::kKey + 8, w1);
    rex::StoreBE32(record + model_record::kExtra, LoadLE32(base, e + model_table_entry::kExtra));
    rex::StoreBE32(record + model_record::kMesh + kId, i);
    records.PushBack(record);
  }
}

// Converts and welds the record's model into the work mesh, keeps the mesh in the record and moves
// the work mesh's arrays past the elements the model took.
void ConvertRecord(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t record) {
  const uint32_t work = buffer + buffer::kWorkMesh;
  rex::CallGuest(ctx, base, addr::kModelConvert, {work, record, rex::Load32(base, record + model_record::kMesh + kId)});
  if (rex::Load32(base, work + kPolygons + mesh_array::kCount) == 0) {
    for (const uint32_t array : {kPositions, kNormals, kTexCoords}) rex::Store32(base, work + array + mesh_array::kCount, 0);
  } else {
    WeldMesh(ctx, base, work);
  }
  std::memcpy(rex::HostPtr(base, record + model_record::kMesh), rex::HostPtr(base, work), kSize);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t array = work + kArrays[i];
    const uint32_t count = rex::Load32(base, array + mesh_array::kCount);
    const uint32_t capacity = rex::Load32(base, array + mesh_array::kCapacity);
    rex::Store32(base, array + mesh_array::kData, rex::Load32(base, array + mesh_array::kData) + count * kElementSizes[i]);
    rex::Store32(base, array + mesh_array::kCapacity, capacity - std::min(count, capacity));
    rex::Store32(base, array + mesh_array::kCount, 0);
  }
}

// The model cache becomes a copy of the records; its previous records go.
void Install(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t records) {
  rex::GuestStackFrame frame(ctx, base, guest::GuestVector::kFieldSize);
  const uint32_t copy = frame.Local();
  guest::GuestVector fresh(ctx, base, copy, model_record::kSize);
  fresh.CopyConstructFrom(records);
  guest::GuestVector cache(ctx, base, buffer + buffer::kModelCache, model_record::kSize);
  cache.Release();
  std::memcpy(rex::HostPtr(base, buffer + buffer::kModelCache), rex::HostPtr(base, copy), 12);
}

void LoaderWorkerRun(PPCContext& ctx, uint8_t* base) {
  const uint32_t buffer = SharedBuffer(base);
  if (buffer == 0) {
    rex::LogError("core", "shared store: no shared buffer; the loader converts no models");
    return;
  }
  uint32_t table = uint32_t(rex::CallGuest(ctx, base, resources::addr::kLoaderTablePointer));
  uint32_t n = uint32_t(rex::CallGuest(ctx, base, resources::addr::kLoaderTableEntryCount));
  const uint64_t table_bytes = uint64_t(n) * model_table_entry::kSize;
  if (table == 0 || (n != 0 && (table_bytes > 0xFFFFFFFFu || !rex::GuestRangeAccessible(table, uint32_t(table_bytes))))) {
    // An unmapped table holds no models: the cache is installed empty.
    rex::LogError("core", "shared store: the model table at {:#x} ({} entries) is not mapped; the model cache stays empty",
                  table, n);
    n = 0;
  }
  rex::GuestStackFrame frame(ctx, base, guest::GuestVector::kFieldSize);
  const uint32_t records_address = frame.Local();
  guest::GuestVector records(ctx, base, records_address, model_record::kSize);
  records.Construct();
  bool reallocated = false;
  try {
    records.Reserve(n);
    CollectRecords(base, records, table, n);
    rex::CallGuest(ctx, base, addr::kWorkMeshReallocate, {buffer, records.size() != 0 ? 1u : 0u});
    reallocated = true;
    rex::CallGuest(ctx, base, addr::kModelRecordSort, {records.first(), records.last()});
    LoaderWorkers& workers = Workers();
    for (uint32_t r = records.first(); r != records.last(); r += model_record::kSize) {
      if (workers.StopRequested()) {
        // Teardown: nothing is installed, and the previous cache lay in the blocks just freed.
        records.Release();
        guest::GuestVector(ctx, base, buffer + buffer::kModelCache, model_record::kSize).Clear();
        return;
      }
      ConvertRecord(ctx, base, buffer, r);
    }
    Install(ctx, base, buffer, records_address);
  } catch (...) {
    records.Release();
    if (reallocated) {
      // The previous cache's meshes lay in the blocks just freed: it cannot be kept.
      guest::GuestVector(ctx, base, buffer + buffer::kModelCache, model_record::kSize).Clear();
      rex::LogError("core", "shared store: the model cache is emptied after a failed conversion");
    }
    throw;
  }
  records.Release();
}

void LoaderWorkerThread(PPCContext& ctx, uint8_t* base) {
  const uint32_t job = uint32_t(ctx.r3);
  try {
    rex::CallGuest(ctx, base, addr::kLoaderWorkerRun);
  } catch (const guest::GuestThrow& e) {
    rex::LogError("core", "shared store: the loader worker failed ({}: {})", e.type_name(), e.what());
  } catch (const std::exception& e) {
    rex::LogError("core", "shared store: the loader worker failed ({})", e.what());
  }
  // The hand-over: everything the worker wrote is seen by whoever reads the flag clear.
  rex::AtomicByte(base, job + loader_job::kRunning).Store(0, std::memory_order_release);
  rex::CallGuest(ctx, base, guest::kEndGuestThread, {0});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kWorkMeshReallocate, WorkMeshReallocate)
REX_GUEST_FUNCTION(addr::kLoaderWorkerRun, LoaderWorkerRun)
REX_GUEST_FUNCTION(addr::kLoaderWorkerThread, LoaderWorkerThread)

}  // namespace game::shared_store
