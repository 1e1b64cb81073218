#pragma once
// What the voice's tests share: a mixer unit (its send table and output rate), a voice's creation
// record over real stream buffers, and heaps of the base services as work areas.

#include <cmath>
#include <map>
#include <memory>

#include "game/audio_b_base/decoder_layouts.h"
#include "game/sound_b_engine/player_layouts.h"
#include "game/sound_b_engine/testing/voice_decoder_test.h"

namespace game::sound_b_engine {

class VoiceTest : public VoiceDecoderTest {
 protected:
  static constexpr uint32_t kSendValue = 0x5E5D;
  static constexpr uint32_t kContextWord = 0xC0C0;

  void SetUp() override {
    VoiceDecoderTest::SetUp();
    owner_ = Alloc(16);
    table_ = uint32_t(CallR(addr::kSndBSendTableCreate, {allocator(), 0, 4, 0}));
    ASSERT_NE(table_, 0u);
    rex::Store32(base(), owner_ + mixer_unit::kSendTable, table_);
    rex::StoreF32(base(), owner_ + mixer_unit::kOutputRate, 48000.0f);
    status_ = Alloc(4);
    rex::Store32(base(), status_, 0xAAAA);
    input_ = NewRing(kInputBytes);
  }
  void TearDown() override {
    if (base_started_) Call(ba::kSndBBaseFinish);
    VoiceDecoderTest::TearDown();
  }

  // A creation record; the work allocator is the kit's unless one is given.
  uint32_t Config(uint32_t kind, uint32_t channels, float rate = 32000.0f, uint32_t work = 0) {
    const uint32_t cfg = Alloc(voice_config::kSize);
    LayWords(cfg, {owner_, allocator(), work == 0 ? allocator() : work, kContextWord, channels, Bits(rate), input_,
                   kSendValue, status_, kind, 0, 0});
    return cfg;
  }
  uint32_t Create(uint32_t cfg) { return uint32_t(CallR(addr::kSndBVoiceCreate, {cfg})); }
  // One player's record for a pool: a cleared control block, a parameter block of one channel of
  // codec kind 2 at `rate`, and work areas of the library's two heap sizes. Starts the base services
  // (the heaps take the library's global lock).
  struct PlayerRecord {
    uint32_t control, params, records;
  };
  PlayerRecord OnePlayerRecord(float rate) {
    if (!base_started_) Call(ba::kSndBBaseInit);
    base_started_ = true;
    PlayerRecord r{Alloc(player_control::kSize), Alloc(player_params::kSize), Alloc(player2::kPlayerRecordSize)};
    rex::FillGuest(base(), r.control, 0, player_control::kSize);
    rex::FillGuest(base(), r.params, 0, player_params::kSize);
    rex::Store8(base(), r.params + player_params::kChannels, 1);
    rex::Store32(base(), r.params + player_params::kCodecKind, 2);
    rex::StoreF32(base(), r.params + player_params::kSourceRate, rate);
    const uint32_t size1 = uint32_t(CallR(addr::kSndBPlayerUnitHeapSize, {}));
    const uint32_t size2 = uint32_t(CallR(addr::kSndBPlayerDataHeapSize, {1, 2}));
    EXPECT_GT(size1, 24u);
    EXPECT_GT(size2, 24u);
    LayWords(r.records, {r.control, r.params, Alloc(size1 + 16), Alloc(size2 + 16)});
    return r;
  }
  // Gives back the fixture's own send table and voice input, then expects nothing left.
  void ReleaseFixtureAndExpectNoLeaks() {
    Call(addr::kSndBSendTableDestroy, {table_});
    Call(ba::kSndBObjectDestroy, {input_});
    ExpectNoLeaks();
  }
  // A heap of the base services over `size` bytes of the kit's allocator, and its use so far.
  uint32_t NewHeap(uint32_t size) {
    if (!base_started_) Call(ba::kSndBBaseInit);  // the heaps take the library's global lock
    base_started_ = true;
    const uint32_t area = Alloc(size + 16, 16);
    const uint32_t heap = uint32_t(CallR(ba::kSndBHeapCreate, {area, size}));
    EXPECT_EQ(rex::Load32(base(), heap + audio_b_base::heap::kTotal), size);
    return heap;
  }
  // An allocator interface over the kit's that counts what each allocation costs in the library's own
  // terms: the bytes asked for plus SndBLockWorkSize(alignment), the overhead a work size allows.
  struct Counting {
    uint32_t allocator = 0;
    uint32_t now = 0, peak = 0;
    std::map<uint32_t, uint32_t> cost;  // block -> cost
    std::vector<uint32_t> costs;        // in allocation order
  };
  Counting& NewCounting() {
    static constexpr uint32_t kAllocate = kTestWindow + 0x40, kRelease = kTestWindow + 0x44;
    if (counting_class_ == 0) {
      FakeAt(kAllocate).Does([this](PPCContext& c, uint8_t* b) {
        Counting& k = *counting_.at(uint32_t(c.r3));
        const uint32_t size = uint32_t(c.r4), alignment = uint32_t(c.r6);
        const uint32_t block = uint32_t(rex::CallVirtual(c, b, allocator(), ba::kAllocatorSlotAllocate, {c.r4, c.r5, c.r6}));
        if (block != 0) {
          const uint32_t cost = size + uint32_t(rex::CallGuest(c, b, ba::kSndBLockWorkSize, {alignment}));
          k.cost[block] = cost;
          k.costs.push_back(cost);
          k.now += cost;
          k.peak = std::max(k.peak, k.now);
        }
        c.r3 = block;
      });
      FakeAt(kRelease).Does([this](PPCContext& c, uint8_t* b) {
        Counting& k = *counting_.at(uint32_t(c.r3));
        const uint32_t block = uint32_t(c.r4);
        if (auto it = k.cost.find(block); it != k.cost.end()) {
          k.now -= it->second;
          k.cost.erase(it);
        }
        rex::CallVirtual(c, b, allocator(), ba::kAllocatorSlotRelease, {c.r4});
      });
      counting_class_ = NewClass({{ba::kAllocatorSlotAllocate, kAllocate},
                                  {ba::kAllocatorSlotAllocate2, kAllocate},
                                  {ba::kAllocatorSlotRelease, kRelease}});
    }
    auto k = std::make_unique<Counting>();
    k->allocator = Alloc(16);
    rex::Store32(base(), k->allocator, counting_class_);
    Counting& ref = *k;
    counting_[k->allocator] = std::move(k);
    return ref;
  }
  uint32_t HeapPeak(uint32_t heap) { return rex::Load32(base(), heap + ::game::audio_b_base::heap::kPeak); }
  uint32_t HeapInUse(uint32_t heap) { return rex::Load32(base(), heap + ::game::audio_b_base::heap::kInUse); }
  // The sends the owner's table holds, slot by slot.
  std::vector<uint32_t> TableEntries() {
    std::vector<uint32_t> v;
    const uint32_t entries = rex::Load32(base(), table_ + send_table::kEntries);
    for (uint32_t i = 0; i < 4; ++i) v.push_back(rex::Load32(base(), entries + 4 * i));
    return v;
  }
  float F(uint32_t at) { return rex::LoadF32(base(), at); }
  // Calls a control with float arguments in f1, f2, ...
  void CallF(uint32_t address, std::initializer_list<uint64_t> args, std::initializer_list<double> floats) {
    double* f[] = {&ctx.f1, &ctx.f2, &ctx.f3, &ctx.f4, &ctx.f5, &ctx.f6};
    size_t i = 0;
    for (double v : floats) *f[i++] = v;
    Call(address, args);
  }

  uint32_t owner_ = 0, table_ = 0, status_ = 0;
  bool base_started_ = false;
  uint32_t counting_class_ = 0;
  std::map<uint32_t, std::unique_ptr<Counting>> counting_;
};

}  // namespace game::sound_b_engine
