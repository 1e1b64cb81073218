/*
 * Checks a guest system object made of an interface part and an engine part: its creation, its two
 * method tables, its failure paths and a few routines of its own. The fixture puts fakes at the
 * addresses of the engine routines, so the tests see which routine a call reaches and with which
 * registers, not what the real engine does. Creation runs through those fakes, and the tests then
 * read the object's words straight from guest memory. Slot tests first watch a target, then call
 * through a table and compare the one shared record of the last call.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_processing/testing/sndb_kit.h"

namespace game::sound_b_processing {
namespace {

// Guest addresses for the slots of a made-up class; being distinct, they tell a call through slot
// 0 from one through slot 2.
constexpr uint32_t kFakes = 0x8FFD5000;
constexpr uint32_t kOtherSlot0 = kFakes + 0x00;
constexpr uint32_t kOtherSlot2 = kFakes + 0x08;

// What one call of a method reached: the routine, r3 and the registers that must pass through.
struct Reached {
  // Stays 0 when the call never got to a watched routine.
  uint32_t target = 0;
  uint64_t r3 = 0;
  // r4 to r10 in that order, compared as whole 64-bit registers.
  std::vector<uint64_t> rest;
  double f1 = 0;
  bool operator==(const Reached&) const = default;
};

class SystemObjectTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    // The engine part's constructors of the modules, as they behave: class words, the allocator, the
    // configuration's first four words, nine cleared words.
    FakeAt(bm::kSndBSystemBaseConstruct).Does([](PPCContext& ctx, uint8_t* base) {
      rex::Store32(base, uint32_t(ctx.r3), bm::kSndBSystemBaseClass);
    });
    FakeAt(bm::kSndBEngineConstruct).Does([](PPCContext& ctx, uint8_t* base) {
      const uint32_t e = uint32_t(ctx.r3), config = uint32_t(ctx.r5);
      rex::Store32(base, e, bm::kSndBEngineClass);
      rex::Store32(base, e + engine::kAllocator, uint32_t(ctx.r4));
      rex::Store32(base, e + engine::kCore, 0);
      // With the words laid in SetUp this copies the 48000.0f bits, 44100, 100 and 2; the seeding
      // words after them are not copied.
      for (uint32_t w = 0; w < 16; w += 4) rex::Store32(base, e + engine::kConfigValue + w, rex::Load32(base, config + w));
      for (uint32_t w = engine::kRenderLink; w <= 60; w += 4) rex::Store32(base, e + w, 0);
    });
    // Kept in a member because its call count and order show which parts were destructed.
    set_table_ = &FakeAt(bm::kSndBSetTable3454).Does([](PPCContext& ctx, uint8_t* base) {
      rex::Store32(base, uint32_t(ctx.r3), bm::kSndBSystemDestructedClass);
    });
    // Captures the fixture, not the result, so a test can change start_result_ after SetUp and the
    // next start returns the new value.
    start_ = &FakeAt(bm::kSndBEngineStart).Does([this](PPCContext& ctx, uint8_t* base) {
      // Read during the call, since creation clears this word again before it returns.
      config_seen_ = rex::Load32(base, uint32_t(ctx.r3) + engine::kConfig);
      ctx.r3 = start_result_;
    });
    FakeAt(be::kSndBStaticInstance).Returns(be::kSndBStaticRecord);
    config_ = Alloc(engine::kConfigSize);
    LayWords(config_, {0, 44100, 100, 2, 1, 0, 512});
    // Must follow LayWords, which puts an integer 0 in word 0; the sample rate there is a float.
    rex::StoreF32(base(), config_, 48000.0f);
    error_ = Alloc(4);
  }
  uint32_t Create() {
    // A marker that is neither 0 nor an error code, so a creation that leaves the error word alone
    // cannot pass for one that reported success.
    LayWords(error_, {0x5555});
    Call(addr::kSndBCreateSystemObject, {allocator(), config_, error_});
    return uint32_t(Result());
  }
  int32_t Error() const { return int32_t(rex::Load32(base(), error_)); }
  // Records what reaches `target`.
  void Watch(uint32_t target) {
    FakeAt(target).Does([this, target](PPCContext& c, uint8_t*) {
      reached_ = {target, c.r3, {c.r4, c.r5, c.r6, c.r7, c.r8, c.r9, c.r10}, c.f1};
    });
  }
  // Calls slot `slot` of the table at `table` with r3 = `self` and marked argument registers.
  Reached CallSlot(uint32_t table, uint32_t slot, uint32_t self) {
    // Cleared first, because both tables are expected to give the same record: without this, a
    // second call that reached nothing would still match the first call's result.
    reached_ = {};
    ctx.r3 = self;
    // Each register gets its own value, so a swapped or overwritten one shows up in the
    // comparison.
    ctx.r4 = 0x44, ctx.r5 = 0x55, ctx.r6 = 0x66, ctx.r7 = 0x77, ctx.r8 = 0x88, ctx.r9 = 0x99, ctx.r10 = 0x1010;
    ctx.f1 = 0.375;
    // Table entries are 4-byte guest addresses, so slot 3 is read from table + 12. The call goes
    // through the fixture's ctx to keep the registers just set.
    dispatcher().Call(ctx, rex::Load32(base(), table + 4 * slot), base());
    return reached_;
  }

  uint32_t config_ = 0, error_ = 0, config_seen_ = 0;
  // Nonzero means the engine started; 0 makes creation fail.
  uint64_t start_result_ = 1;
  Reached reached_;
  rex::testing::Fake *set_table_ = nullptr, *start_ = nullptr;
};

// Every method through the interface part's table (r3 the object) and through the engine part's
// table (r3 the engine part) reaches the same engine operation with r3 the engine part and every
// other register as the caller left it.
TEST_F(SystemObjectTest, BothTablesReachTheSameEngineOperationWithTheEnginePartInR3) {
  const uint32_t object = Create();
  ASSERT_NE(object, 0u);
  const uint32_t engine = object + system_object::kEngine;
  // The index is the slot number, 0 to 18, so the order here is the table layout under test. The 0
  // stands for the destructor, which is not an engine operation.
  const uint32_t operations[] = {
      bm::kSndBEngineDestroySelf,      bm::kSndBEngineSetMixFloatA,     0 /* slot 2: the destructor */,
      bm::kSndBEngineRender,           bm::kSndBEngineSetMixFloatB,
      bm::kSndBEngineEffectOpA,        bm::kSndBEngineEffectOpB,        bm::kSndBEngineSetEffectFloatA,
      bm::kSndBEngineEffectOpFloat,    bm::kSndBEngineEffectOpFloats,   bm::kSndBEngineSetEffectFloatB,
      bm::kSndBEngineSetSendReturn,    bm::kSndBField8,                 bm::kSndBEngineGetSendReturn,
      bm::kSndBEngineSetDownmixMode,
      bm::kSndBEngineGetDownmixMode,   bm::kSndBEngineInsertEffect,     bm::kSndBEngineRemoveEffect,
      bm::kSndBEngineSetWord60,
  };
  const std::vector<uint64_t> rest = {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x1010};
  for (uint32_t slot = 0; slot < std::size(operations); ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    // Slot 2 is the exception: both tables lead to the system's own destructor with r3 the whole
    // object, so the entry in the engine part's table has to step back from the engine part to the
    // object's start.
    const uint32_t target = operations[slot] != 0 ? operations[slot] : addr::kSndBSystemDestroy;
    Watch(target);
    const Reached want{target, operations[slot] != 0 ? engine : object, rest, 0.375};
    EXPECT_EQ(CallSlot(addr::kSndBSystemObjectClass, slot, object), want);
    EXPECT_EQ(CallSlot(addr::kSndBSystemEngineClass, slot, engine), want);
  }
  // The engine part's start and shutdown entries jump with r3 unchanged.
  for (const auto& [slot, target] : {std::pair{engine::kSlotStart, bm::kSndBEngineStart}, std::pair{engine::kSlotShutdown, bm::kSndBEngineShutdown}}) {
    Watch(target);
    EXPECT_EQ(CallSlot(addr::kSndBSystemEngineClass, slot, engine), (Reached{target, engine, rest, 0.375}));
  }
  // These two entries are compared by address and not called.
  EXPECT_EQ(rex::Load32(base(), addr::kSndBSystemEngineClass + 4 * engine::kSlotCreateCore), addr::kSndBEngineCreateCore);
  EXPECT_EQ(rex::Load32(base(), addr::kSndBSystemEngineClass + 4 * engine::kSlotCreateSources), addr::kSndBEngineCreateSources);
}

TEST_F(SystemObjectTest, CreationStartsTheEngineAndForgetsTheCreatorsRecord) {
  const uint32_t object = Create();
  ASSERT_NE(object, 0u);
  EXPECT_EQ(object % 8, 0u);
  ASSERT_EQ(start_->count(), 1u);
  const auto& s = start_->calls()[0];
  EXPECT_EQ((std::vector<uint64_t>{s.r3, s.r4, s.r5, s.r6}), (std::vector<uint64_t>{object + system_object::kEngine, allocator(), 0, error_}));
  EXPECT_EQ(config_seen_, config_);  // valid while the start runs
  EXPECT_EQ(rex::Load32(base(), object + system_object::kConfig), 0u);  // and gone afterwards
  EXPECT_EQ(rex::Load32(base(), object), addr::kSndBSystemObjectClass);
  EXPECT_EQ(rex::Load32(base(), object + system_object::kEngine), addr::kSndBSystemEngineClass);
  EXPECT_EQ(rex::Load32(base(), object + 12), allocator());
  // Configuration words 0, 1 and 3 as the fake engine constructor copied them, at offsets 20, 24
  // and 32 of the object.
  EXPECT_EQ(rex::LoadF32(base(), object + 20), 48000.0f);
  EXPECT_EQ(rex::Load32(base(), object + 24), 44100u);
  EXPECT_EQ(rex::Load32(base(), object + 32), 2u);
  EXPECT_EQ(rex::Load32(base(), addr::kSndBGlobal4E88), addr::kSndBGlobal4E88Value);
  EXPECT_EQ(Error(), 0);
  // Destruction: both parts end on the destructed class; the 76 bytes go back.
  ctx.r3 = object;
  rex::CallVirtual(ctx, base(), object, system_object::kSlotDelete, {1});
  EXPECT_EQ(set_table_->count(), 2u);
  // The engine part is destructed before the object's own start.
  EXPECT_EQ(uint32_t(set_table_->calls()[0].r3), object + system_object::kEngine);
  EXPECT_EQ(uint32_t(set_table_->calls()[1].r3), object);
  ExpectNoLeaks();
}

TEST_F(SystemObjectTest, AFailedStartGivesMinusOneAndFreesTheObject) {
  start_result_ = 0;
  EXPECT_EQ(Create(), 0u);
  EXPECT_EQ(Error(), -1);
  // A failed start still destructs both parts before the memory goes back.
  EXPECT_EQ(set_table_->count(), 2u);
  // A failed start is told through the error word alone, unlike the allocation failure below,
  // which also raises a notice.
  EXPECT_TRUE(notices().empty());
  ExpectNoLeaks();

  start_result_ = 1;
  FailNthAllocation(1);
  EXPECT_EQ(Create(), 0u);
  EXPECT_EQ(Error(), -3);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgSystemObjectNoMemory});
  // Still the one call from the first creation: without memory the start is never reached.
  EXPECT_EQ(start_->count(), 1u);

  // The bare interface's destructor releases four bytes.
  ClearNotices();
  Call(audio_b_base::addr::kSndBNewMode1, {4, allocator(), 0, 4});
  const uint32_t iface = uint32_t(Result());
  Call(addr::kSndBSystemInterfaceDestroy, {iface, 1});
  EXPECT_EQ(Result(), iface);
  ExpectNoLeaks();
}

TEST_F(SystemObjectTest, OwnMethodsAndTheInstanceSetRecord) {
  const uint32_t object = Create();
  // The driver is a mere marker; the setters that would receive it are faked.
  const uint32_t core = Alloc(184), driver = 0xD1D1;
  LayWords(core + engine::kCoreDriver, {driver});
  LayWords(object + system_object::kEngine + engine::kCore, {core});
  LayWords(object + 56, {0x5656});
  Call(addr::kSndBSystemField56, {object});
  EXPECT_EQ(Result(), 0x5656u);

  // Processor and priority: the driver's setter with the value; the result word is 0 whatever the
  // thread service answers.
  for (const auto& [method, setter] : {std::pair{addr::kSndBSystemSetProcessor, addr::kSndBProcessDriverSetProcessor},
                                       std::pair{addr::kSndBSystemSetPriority, addr::kSndBProcessDriverSetPriority}}) {
    // An answer other than 0, so the 0 found in the result word cannot have come from the setter.
    auto& fake = FakeAt(setter).Returns(0xBAD);
    const uint32_t out = Alloc(4);
    LayWords(out, {0x1234});
    Call(method, {object, 3, out});
    ASSERT_EQ(fake.count(), 1u);
    EXPECT_EQ(uint32_t(fake.calls()[0].r3), driver);
    EXPECT_EQ(uint32_t(fake.calls()[0].r4), 3u);
    EXPECT_EQ(rex::Load32(base(), out), 0u);
  }

  // The slot callers: slot 0 or 2 of the other object with r3 = r4 = other, the rest unchanged.
  const uint32_t other = Alloc(8);
  // The object's first word points to its class table, where slots 0 and 2 are filled with the
  // watched addresses.
  LayWords(other, {NewClass({{0, kOtherSlot0}, {2, kOtherSlot2}})});
  for (const auto& [method, slot_fn] : {std::pair{addr::kSndBSystemCallSlot0, kOtherSlot0}, std::pair{addr::kSndBSystemCallSlot2, kOtherSlot2}}) {
    Watch(slot_fn);
    ctx.r5 = 0x55, ctx.r6 = 0x66, ctx.r7 = 0x77, ctx.r8 = 0x88, ctx.r9 = 0x99, ctx.r10 = 0x1010, ctx.f1 = 0.375;
    ctx.r3 = object, ctx.r4 = other;
    dispatcher().Call(ctx, method, base());
    EXPECT_EQ(reached_, (Reached{slot_fn, other, {other, 0x55, 0x66, 0x77, 0x88, 0x99, 0x1010}, 0.375}));
  }

  const uint32_t owner = Alloc(8);
  LayWords(owner, {0, allocator()});
  Call(addr::kSndBInstanceSetCreate, {owner});
  const uint32_t set = uint32_t(Result());
  ASSERT_NE(set, 0u);
  EXPECT_EQ(rex::Load32(base(), set + instance_set_record::kOwner), owner);
  // Every word between the owner and the static record starts out cleared.
  for (uint32_t w = 4; w < instance_set_record::kStatic; w += 4) EXPECT_EQ(rex::Load32(base(), set + w), 0u) << w;
  // The address that the static-instance fake from SetUp returned.
  EXPECT_EQ(rex::Load32(base(), set + instance_set_record::kStatic), be::kSndBStaticRecord);
  EXPECT_EQ(rex::Load32(base(), set + 32), 0u);
  FailNthAllocation(1);
  Call(addr::kSndBInstanceSetCreate, {owner});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(NoticeMessages().back(), addr::kMsgInstanceSetNoMemory);
}

}  // namespace
}  // namespace game::sound_b_processing
