#include "rex/testing/guest_test.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace rex::testing {
namespace {

// A test of a routine with many neighbours fakes each of them; a test of the start-up walks watches
// every initialiser and exit thunk of the table as well.
constexpr size_t kMaxFakes = 512;
// Indexed by a fake's position in fakes_. The table belongs to the process and each fixture counts
// from slot 0, so only one fixture can hold fakes at a time.
std::array<Fake*, kMaxFakes> g_fake_slots{};

// The slot number is compiled into the function, because a guest function receives only the
// context and the base and has no room for a pointer to its Fake.
template <size_t N>
void FakeThunk(PPCContext& ctx, uint8_t* base) {
  g_fake_slots[N]->Invoke(ctx, base);
}

template <size_t... I>
constexpr std::array<runtime::GuestFunction, sizeof...(I)> MakeThunks(std::index_sequence<I...>) {
  return {&FakeThunk<I>...};
}
constexpr auto kThunks = MakeThunks(std::make_index_sequence<kMaxFakes>{});

}  // namespace

std::vector<LogLine> LogCapture::Lines() {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> LogCapture::Texts() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& l : lines_) out.push_back(l.text);
  return out;
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

// spdlog's base_sink already holds its mutex when it calls this, so the lock is not taken again
// here. The name and payload are views that last only for the call, hence the copies.
void LogCapture::sink_it_(const spdlog::details::log_msg& msg) {
  lines_.push_back({std::string(msg.logger_name.data(), msg.logger_name.size()), msg.level,
                    std::string(msg.payload.data(), msg.payload.size())});
}

std::vector<std::pair<uint32_t, uint32_t>> Fake::Args() const {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (auto& c : calls_) out.emplace_back(uint32_t(c.r3), uint32_t(c.r4));
  return out;
}

void Fake::Invoke(PPCContext& ctx, uint8_t* base) {
  {
    // The lock covers only the record. The behaviour runs outside it, so it may call guest code
    // that comes back to this same fake.
    std::lock_guard lock(mutex_);
    calls_.push_back({ctx.r3, ctx.r4, ctx.r5, ctx.r6, ctx.r7, ctx.r8, ctx.r9, ctx.r10, ctx.f1, ctx.f2, ctx.lr,
                      ctx.f3, ctx.f4, ctx.f5, ctx.f6, ctx.v1});
  }
  if (behaviour_) {
    behaviour_(ctx, base);
  } else {
    ctx.r3 = result_;
  }
}

void GuestTest::SetUp() {
  chrono::Clock::SetFake(true);
  log_ = std::make_shared<LogCapture>();
  AddLogSink(log_);
  runtime_ = std::make_unique<Runtime>();
  ASSERT_TRUE(runtime_->Setup(PPCImageInfo{}));
  audio_ = std::make_unique<CapturingAudioSystem>(runtime_->dispatcher());
  audio_->Setup(runtime_->kernel_state());
  kernel().set_audio_system(audio_.get());
  memory::BaseHeap* heap = memory().LookupHeap(0x40000000u);
  ASSERT_TRUE(heap->Alloc(256 * 1024, 0x10000, memory::kAllocationReserve | memory::kAllocationCommit,
                          memory::kProtectRead | memory::kProtectWrite, true, &stack_));
  ctx = PPCContext{};
  // The stack grows down, so r1 starts near the top, 0x40000 - 0x100 = 0x3FF00 bytes in. The 0x100
  // bytes above keep words addressed upwards from r1 inside the block.
  ctx.r1 = stack_ + 256 * 1024 - 0x100;
}

void GuestTest::TearDown() {
  for (size_t i = 0; i < fakes_.size(); ++i) g_fake_slots[i] = nullptr;
  guarded_.reset();
  // TearDown runs even after a fatal failure in SetUp, so audio_ is null when the runtime's Setup
  // was what failed.
  if (audio_) {
    // Clients still registered stop here, before the memory their render callbacks use goes.
    if (runtime_) kernel().set_audio_system(nullptr);
    audio_->Shutdown();
    audio_.reset();
  }
  runtime_.reset();
  // Fakes go before the heaps, because the behaviours UseFakeHeap gives them hold raw pointers to
  // those heaps.
  fakes_.clear();
  fake_heaps_.clear();
  RemoveLogSink(log_);
  chrono::Clock::SetFake(false);
}

uint32_t GuestTest::Alloc(uint32_t size, uint32_t alignment) {
  uint32_t address = 0;
  memory::BaseHeap* heap = memory().LookupHeap(0x40000000u);
  EXPECT_TRUE(heap->Alloc(size, alignment, memory::kAllocationReserve | memory::kAllocationCommit,
                          memory::kProtectRead | memory::kProtectWrite, false, &address));
  return address;
}

uint32_t GuestTest::AllocPhysical(uint32_t size, uint32_t window) {
  uint32_t address = 0;
  memory::BaseHeap* heap = memory().LookupHeap(window);
  EXPECT_TRUE(heap && heap->Alloc(size, 0, memory::kAllocationReserve | memory::kAllocationCommit,
                                  memory::kProtectRead | memory::kProtectWrite, false, &address));
  return address;
}

void GuestTest::LayWords(uint32_t address, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    Store32(base(), address, w);
    address += 4;
  }
}

void GuestTest::Call(uint32_t address, std::initializer_list<uint64_t> args) {
  CallGuest(ctx, base(), address, args);
}

// The thread gets a guest stack of its own and a copy of ctx taken now, so what body does to its
// registers never shows in ctx. The caller joins the thread, and whatever body captured by
// reference must live until then.
std::thread GuestTest::OnHostThread(std::function<void(PPCContext&)> body) {
  constexpr uint32_t kStackSize = 0x10000;
  const uint32_t stack = Alloc(kStackSize);
  PPCContext copy = ctx;
  copy.r1 = stack + kStackSize - 0x100;
  return std::thread([copy, body = std::move(body)]() mutable { body(copy); });
}

uint32_t FakeHeap::Allocate(uint8_t* base, uint32_t size) {
  if (guarded_) {
    // The budget here counts live bytes, since Free gives them back; the arena below counts every
    // byte it ever handed out and reuses none.
    if (size > size_ - guarded_bytes_) throw std::runtime_error("test arena exhausted");
    const uint32_t block = guarded_->Allocate(size);
    if (block == 0) throw std::runtime_error("no guest pages left for a guarded block");
    guarded_bytes_ += size;
    FillGuest(base, block, 0xCD, size);
    live_[block] = size;
    ++allocations_;
    return block;
  }
  // An empty request still takes 16 bytes, so no two blocks share an address; 17 bytes take 32.
  const uint32_t rounded = size == 0 ? 16 : (size + 15) & ~15u;
  // Rounding can wrap: 0xFFFFFFF8 + 15 becomes 7, which rounds to 0 and is caught as smaller than
  // the size.
  if (rounded < size || rounded > arena_ + size_ - next_) throw std::runtime_error("test arena exhausted");
  const uint32_t block = next_;
  next_ += rounded;
  FillGuest(base, block, 0xCD, size);
  live_[block] = size;
  ++allocations_;
  return block;
}

void FakeHeap::Free(uint8_t* base, uint32_t block) {
  if (block == 0) return;
  auto it = live_.find(block);
  // A pointer into the middle of a block ends up here, as does a second free, because the first
  // one erased the entry.
  if (it == live_.end()) {
    ADD_FAILURE() << "free of a block that is not allocated: " << std::hex << block;
    return;
  }
  if (guarded_) {
    guarded_bytes_ -= it->second;
    guarded_->Free(block);
  } else {
    FillGuest(base, block, 0xDD, it->second);
  }
  live_.erase(it);
  ++frees_;
}

FakeHeap& GuestTest::UseFakeHeap(uint32_t allocate, uint32_t free, uint32_t arena_size, FakeHeapMode mode) {
  // Held by pointer so that the address both behaviours capture stays valid when the vector grows.
  fake_heaps_.push_back(std::make_unique<FakeHeap>());
  FakeHeap* heap = fake_heaps_.back().get();
  if (mode == FakeHeapMode::kGuardPages) {
    heap->guarded_ = &Guarded();
  } else {
    heap->arena_ = heap->next_ = Alloc(arena_size);
  }
  heap->size_ = arena_size;
  FakeAt(allocate).Does([heap](PPCContext& c, uint8_t* b) { c.r3 = heap->Allocate(b, uint32_t(c.r3)); });
  FakeAt(free).Does([heap](PPCContext& c, uint8_t* b) { heap->Free(b, uint32_t(c.r3)); });
  return *heap;
}

GuardedMemory& GuestTest::Guarded() {
  if (!guarded_) guarded_ = std::make_unique<GuardedMemory>(memory());
  return *guarded_;
}

uint32_t GuestTest::GuardedInput(std::span<const uint8_t> bytes) {
  const uint32_t block = Guarded().Place(bytes);
  EXPECT_NE(block, 0u) << "no guest pages left for a guarded input";
  return block;
}

uint32_t GuestTest::GuardedInput(std::string_view text) {
  return GuardedInput(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

runtime::GuestFunction GuestTest::NewFake() {
  if (fakes_.size() >= kMaxFakes) throw std::runtime_error("too many fakes in one test");
  fakes_.push_back(std::make_unique<Fake>());
  const size_t slot = fakes_.size() - 1;
  g_fake_slots[slot] = fakes_.back().get();
  return kThunks[slot];
}

Fake& GuestTest::FakeAt(uint32_t address) {
  dispatcher().SetFunction(address, NewFake());
  return *fakes_.back();
}

// Unlike FakeAt, this leaves the address's own entry in place: a hook there still runs, and the
// fake is met only through CallReplaced.
Fake& GuestTest::FakeBodyAt(uint32_t address) {
  dispatcher().SetReplaced(address, NewFake());
  return *fakes_.back();
}

// Puts back the registered function of the highest kind, not an entry the test itself had set
// before the fake. Among equal kinds the first one registered stays, as the comparison is strict.
void GuestTest::Unfake(uint32_t address) {
  const runtime::FunctionRecord* chosen = nullptr;
  for (const auto& record : runtime::RegisteredFunctions()) {
    if (record.address == address && (chosen == nullptr || record.kind > chosen->kind)) chosen = &record;
  }
  ASSERT_NE(chosen, nullptr) << "nothing is registered at " << std::hex << address;
  dispatcher().SetFunction(address, chosen->function);
}

// Matches a whole message, not a part of one.
bool GuestTest::Logged(std::string_view text) {
  for (auto& t : log_->Texts()) {
    if (t == text) return true;
  }
  return false;
}

}  // namespace rex::testing
