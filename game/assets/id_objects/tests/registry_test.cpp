// The id registry on the real object registry: ids and their wrap, deferred destruction and its two
// flush points, walks that meet new objects, the registry object's frame, and the calls by id.
#include <functional>

#include "guest/rtti.h"
#include "id_object_fixture.h"

namespace game::assets::testing {
namespace {
constexpr uint32_t kKey = 0x00120034;
constexpr uint32_t kSpy = 0x8FFE3000;

class IdRegistryTest : public IdObjectTest {
 protected:
  void SetUp() override {
    IdObjectTest::SetUp();
    F(addr::kStepFactor, 1.0f);
    NewItem(kKey, 0.0f, 11.0f, {NewList({Element(1)})});  // range [0, 10]
    // One class table for every object of the test, whose slots count their calls per object and
    // then run the real operation (or the test's own step).
    table_ = Take(4 * id_object::kSlotCount);
    guest::RegisterGuestClass(table_, {guest::kIdObjectType, guest::kIdObjectBaseType});
    for (uint32_t i = 0; i < id_object::kSlotCount; ++i) W(table_ + 4 * i, W(addr::kIdObjectVtable + 4 * i));
    for (uint32_t slot : {id_object::kSlotDestruct, id_object::kSlotEvaluateNow, id_object::kSlotDraw, id_object::kSlotUpdate}) {
      W(table_ + 4 * slot, kSpy + 4 * slot);
      const uint32_t real = W(addr::kIdObjectVtable + 4 * slot);
      FakeAt(kSpy + 4 * slot).Does([this, slot, real](PPCContext& c, uint8_t* b) {
        const uint32_t obj = uint32_t(c.r3);
        const uint32_t id = ids_[obj];
        counts_[{slot, id}]++;
        order_.push_back({slot, id});
        auto hook = hooks_.find({slot, id});
        if (hook != hooks_.end()) hook->second();
        c.r3 = obj;
        rex::CallGuest(c, b, real);
      });
    }
  }
  // A registered object playing the test item, with the counting table.
  uint32_t Make(uint32_t flags = id_object::kLoop) {
    const uint32_t desc = NewDesc(kKey);
    W(desc + id_desc::kFlags, flags);
    const uint32_t id = Create(desc);
    const uint32_t obj = Find(id);
    W(obj, table_);
    ids_[obj] = id;
    return id;
  }
  void Queue(uint32_t id) { Call(addr::kIdObjectQueueDestroy, {id}); }
  void Flush() { Call(addr::kIdObjectFlushDestroyed); }
  int Count(uint32_t slot, uint32_t id) { return counts_[{slot, id}]; }
  uint32_t Pending() { return (W(addr::kPendingIds + 4) - W(addr::kPendingIds)) / 4; }
  void StartSystem() {
    Call(top_level::addr::kRegistryObjectConstruct, {addr::kIdObjectSystem});
    W(addr::kIdObjectSystem, addr::kIdObjectSystemVtable);
    Call(addr::kIdObjectSystemStart);
  }

  uint32_t table_ = 0;
  std::map<uint32_t, uint32_t> ids_;
  std::map<std::pair<uint32_t, uint32_t>, int> counts_;
  std::vector<std::pair<uint32_t, uint32_t>> order_;
  std::map<std::pair<uint32_t, uint32_t>, std::function<void()>> hooks_;
};

TEST_F(IdRegistryTest, IdsRiseFromOneAndWrapPastTakenOnes) {
  EXPECT_EQ(Make(), 1u);
  EXPECT_EQ(Make(), 2u);
  EXPECT_EQ(Make(), 3u);
  W(addr::kIdCounter, 0xFFFFFFFE);
  EXPECT_EQ(Make(), 0xFFFFFFFFu);
  EXPECT_EQ(Make(), 4u) << "0 is never an id; 1 to 3 are taken";
  EXPECT_EQ(W(addr::kIdCounter), 4u);
  Queue(2);
  EXPECT_EQ(Make(), 5u) << "a queued id is still taken";
  Flush();
  StartSystem();  // the counter restarts; survivors keep their ids
  EXPECT_EQ(Make(), 2u);
  EXPECT_EQ(Find(0), 0u);
  EXPECT_EQ(Find(77), 0u);
}

TEST_F(IdRegistryTest, FlushDeletesEachQueuedObjectOnce) {
  const uint32_t a = Make(), b = Make(), c = Make(), d = Make();
  const size_t before = live_blocks().size();
  // c's destructor queues d, which the same flush deletes; a twice, an absent id and 0 are harmless.
  hooks_[{id_object::kSlotDestruct, c}] = [&] { Queue(d); };
  Queue(a);
  Queue(a);
  Queue(999);
  Queue(0);
  Queue(c);
  EXPECT_NE(Find(a), 0u) << "found until the flush";
  Flush();
  EXPECT_EQ(Count(id_object::kSlotDestruct, a), 1);
  EXPECT_EQ(Count(id_object::kSlotDestruct, c), 1);
  EXPECT_EQ(Count(id_object::kSlotDestruct, d), 1);
  for (uint32_t id : {a, c, d}) EXPECT_EQ(Find(id), 0u);
  EXPECT_NE(Find(b), 0u);
  EXPECT_EQ(Pending(), 0u);
  EXPECT_EQ(live_blocks().size(), before - 3 * 3 + 1)
      << "three objects, their key map heads and id map nodes freed; the vector's storage kept";
  // A node whose object pointer is 0 is erased without a call.
  W(IdMap().Payload(IdMap().Find(b)), 0);
  Queue(b);
  Flush();
  EXPECT_EQ(Count(id_object::kSlotDestruct, b), 0);
  EXPECT_EQ(IdMap().size(), 0u);
}

TEST_F(IdRegistryTest, WalksMeetObjectsCreatedDuringThem) {
  const uint32_t a = Make(), b = Make();
  uint32_t made = 0;
  hooks_[{id_object::kSlotUpdate, a}] = [&] { made = Make(); };
  Call(addr::kIdObjectUpdateAll);
  EXPECT_EQ(made, 3u);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {id_object::kSlotUpdate, a}, {id_object::kSlotUpdate, b}, {id_object::kSlotUpdate, made}};
  EXPECT_EQ(order_, expected);
  order_.clear();
  Call(addr::kIdObjectStepAll);
  Call(addr::kIdObjectDrawAll);
  const std::vector<std::pair<uint32_t, uint32_t>> walks = {{id_object::kSlotEvaluateNow, a}, {id_object::kSlotEvaluateNow, b},
                                                            {id_object::kSlotEvaluateNow, made}, {id_object::kSlotDraw, a},
                                                            {id_object::kSlotDraw, b}, {id_object::kSlotDraw, made}};
  EXPECT_EQ(order_, walks);
}

TEST_F(IdRegistryTest, FramesOnTheRegistryWithZeroOneAndThreeSteps) {
  StartSystem();
  Frame();  // the start request takes effect
  EXPECT_EQ(rex::Load8(base(), addr::kIdObjectSystem + top_level::registry_object::kFixedRate), 1u);
  const uint32_t a = Make();
  for (int steps : {0, 1, 3}) {
    counts_.clear();
    SetSteps(steps);
    Frame();
    EXPECT_EQ(Count(id_object::kSlotEvaluateNow, a), steps) << steps << " steps";
    EXPECT_EQ(Count(id_object::kSlotUpdate, a), 1) << "animated once per drawn frame";
    EXPECT_EQ(Count(id_object::kSlotDraw, a), 1);
  }
  // Drawn in the first draw pass, whose filed commands the frame's stages flush before the second
  // pass, and animated in the second: an object drawn in the second pass would file commands the
  // next frame clears unseen.
  counts_.clear();
  SetSteps(1);
  Update();
  Call(top_level::addr::kRegistryDrawPassA);
  EXPECT_EQ(Count(id_object::kSlotDraw, a), 1) << "drawn in the first pass";
  EXPECT_EQ(Count(id_object::kSlotUpdate, a), 0);
  Call(top_level::addr::kRegistryDrawPassB);
  EXPECT_EQ(Count(id_object::kSlotDraw, a), 1);
  EXPECT_EQ(Count(id_object::kSlotUpdate, a), 1) << "animated in the second pass";
  // Done in the animation pass: drawn once more, then gone before the next frame's draw.
  const uint32_t done = Make(0);
  F(Find(done) + id_object::kTime, 10.5f);
  counts_.clear();
  SetSteps(1);
  Frame();
  EXPECT_EQ(Count(id_object::kSlotDestruct, done), 1);
  EXPECT_EQ(Count(id_object::kSlotDraw, done), 1);
  EXPECT_EQ(Find(done), 0u);
  // An id queued between frames goes at the next update step, or without one at the animation pass.
  const uint32_t b = Make(), c = Make();
  Queue(b);
  SetSteps(1);
  Update();
  EXPECT_EQ(Find(b), 0u);
  Queue(c);
  SetSteps(0);
  Update();
  EXPECT_NE(Find(c), 0u);
  Call(top_level::addr::kRegistryDrawPassA);
  EXPECT_NE(Find(c), 0u);
  Call(top_level::addr::kRegistryDrawPassB);
  EXPECT_EQ(Find(c), 0u);

  // Ending the system leaves the objects in the map.
  Call(addr::kIdObjectSystemStop);
  EXPECT_NE(Result(), 0u);
  Frame();
  Frame();
  EXPECT_EQ(Count(id_object::kSlotDestruct, a), 0);
  EXPECT_NE(Find(a), 0u);
}

TEST_F(IdRegistryTest, StopWithoutTheSystemRegisteredChangesNothing) {
  Call(top_level::addr::kRegistryObjectConstruct, {addr::kIdObjectSystem});
  W(addr::kIdObjectSystem, addr::kIdObjectSystemVtable);
  Call(addr::kIdObjectSystemStop);
  EXPECT_EQ(Result(), 0u);
  EXPECT_TRUE(Listed().empty());
}

TEST_F(IdRegistryTest, CallsById) {
  const uint32_t id = Make(), queued = Make(), gone = Make();
  Queue(gone);
  Flush();
  Queue(queued);
  const uint32_t obj = Find(id);
  auto call = [&](uint32_t wrapper, uint32_t target, uint64_t r4 = 0, uint64_t r5 = 0) {
    Call(wrapper, {target, r4, r5});
    return uint32_t(Result());
  };
  for (uint32_t absent : {0u, gone, 4242u}) {
    EXPECT_EQ(call(addr::kIdObjectVcall13, absent), 0u);
    EXPECT_EQ(call(addr::kIdObjectVcall24, absent), 0u) << "0, not a pointer";
    EXPECT_EQ(call(addr::kIdObjectVcall16, absent, 1), 0u);
  }
  EXPECT_EQ(call(addr::kIdObjectVcall24, id), obj + id_object::kTime);
  call(addr::kIdObjectVcall16, queued, 0x101);
  EXPECT_TRUE(W(Find(queued) + id_object::kFlags) & id_object::kHidden) << "a queued object is reached until the flush";
  call(addr::kIdObjectVcall15, id, 1);
  call(addr::kIdObjectVcall17, id, 0);
  EXPECT_EQ(W(obj + id_object::kFlags), id_object::kPaused);
  const uint32_t v = Take(12);
  F(v, 1.5f);
  F(v + 4, 2.5f);
  F(v + 8, 3.5f);
  call(addr::kIdObjectVcall27, id, v);
  call(addr::kIdObjectVcall29, id, v);
  call(addr::kIdObjectVcall32, id, v + 8);
  EXPECT_EQ(F(obj + id_object::kPosition + 4), 2.5f);
  EXPECT_EQ(F(obj + id_object::kRotation + 8), 3.5f);
  EXPECT_EQ(F(obj + id_object::kTime), 3.5f);
  W(obj + id_object::kFlags, id_object::kFinished);
  EXPECT_EQ(call(addr::kIdObjectVcall13, id), 1u);
  call(addr::kIdObjectVcall34, id);
  EXPECT_EQ(W(obj + id_object::kFlags), 0u);
  EXPECT_EQ(F(obj + id_object::kTime), 0.0f);

  // Slot 18 receives both keys; slot 35 is not called without a record.
  auto& range = FakeAt(kSpy + 4 * id_object::kSlotSetRangeByMarkers);
  auto& point = FakeAt(kSpy + 4 * id_object::kSlotGetLayoutPoint).Returns(7);
  W(table_ + 4 * id_object::kSlotSetRangeByMarkers, kSpy + 4 * id_object::kSlotSetRangeByMarkers);
  W(table_ + 4 * id_object::kSlotGetLayoutPoint, kSpy + 4 * id_object::kSlotGetLayoutPoint);
  call(addr::kIdObjectVcall18, id, 11, 12);
  ASSERT_EQ(range.count(), 1u);
  EXPECT_EQ(range.calls()[0].r4, 11u);
  EXPECT_EQ(range.calls()[0].r5, 12u);
  EXPECT_EQ(call(addr::kIdObjectVcall35, id, 0), 0u);
  EXPECT_EQ(point.count(), 0u);
  EXPECT_EQ(call(addr::kIdObjectVcall35, id, Take(96)), 1u);
  EXPECT_EQ(point.count(), 1u);

  // An object of another class under an id is not an IdObject.
  W(obj, addr::kIdObjectBaseVtable);
  EXPECT_EQ(call(addr::kIdObjectVcall24, id), 0u);
}

}  // namespace
}  // namespace game::assets::testing
