// The draw queue's order, ownership and clears, and the flat quad command's calls.
#include <bit>

#include "draw_test.h"
#include "guest/allocation.h"

namespace game::text_draw::testing {
namespace {

constexpr uint32_t kFakeDestroy = addr::kWindow + 0xF000, kFakeDraw = addr::kWindow + 0xF004;

class DrawQueueTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    vtable_ = Alloc(8);
    LayWords(vtable_, {kFakeDestroy, kFakeDraw});
    FakeAt(kFakeDraw).Does([this](PPCContext& c, uint8_t*) { order_.push_back(names_[uint32_t(c.r3)] + " drawn"); });
    FakeAt(kFakeDestroy).Does([this](PPCContext& c, uint8_t*) {
      order_.push_back(names_[uint32_t(c.r3)] + " destroyed " + std::to_string(uint32_t(c.r4)));
    });
    FakeAt(top_level::addr::kHeapDeferFrees).Does([this](PPCContext& c, uint8_t*) {
      order_.push_back(fmt::format("defer frees {}", uint32_t(c.r3)));
    });
    FakeAt(top_level::addr::kHeapFlushFrees).Does([this](PPCContext& c, uint8_t*) {
      order_.push_back(fmt::format("flush frees {}", uint32_t(c.r3)));
    });
  }
  uint32_t Command(const std::string& name) {
    const uint32_t c = Alloc(8);
    LayWords(c, {vtable_});
    names_[c] = name;
    return c;
  }
  void Push(const std::string& name, int32_t slot, int32_t offset, int32_t queue) {
    Call(addr::kDrawQueuePush, {Command(name), uint32_t(slot), uint32_t(offset), uint32_t(queue)});
  }
  uint32_t ListSize(uint32_t index) {
    const uint32_t list = addr::kDrawQueueLists + draw_queue::kListSize * index;
    return (rex::Load32(base(), list + 4) - rex::Load32(base(), list)) / 4;
  }
  std::vector<std::string> TakeOrder() { return std::exchange(order_, {}); }

  uint32_t vtable_ = 0;
  std::map<uint32_t, std::string> names_;
  std::vector<std::string> order_;
};

TEST_F(DrawQueueTest, FlushDrawsSlotBySlotInPushOrderAndAgainUntilTheClear) {
  LayWords(addr::kDrawQueueCurrent, {0});
  Push("a", 5, 0, -1);
  Push("b", 3, 0, -1);
  Push("c", 5, 0, 0);
  Push("d", 3, 1, -1);  // queue 1
  Push("e", 31, 0, 2);
  EXPECT_EQ(ListSize(5), 2u);
  EXPECT_EQ(ListSize(32 + 3), 1u);
  Call(addr::kDrawQueueFlush, {0});
  EXPECT_EQ(TakeOrder(), (std::vector<std::string>{"b drawn", "a drawn", "c drawn"}));
  Call(addr::kDrawQueueFlush, {0});  // drawn again: commands stay filed until the clear
  EXPECT_EQ(TakeOrder(), (std::vector<std::string>{"b drawn", "a drawn", "c drawn"}));
  Call(addr::kDrawQueueFlush, {1});
  EXPECT_EQ(TakeOrder(), (std::vector<std::string>{"d drawn"}));

  const uint32_t storage = rex::Load32(base(), addr::kDrawQueueLists + draw_queue::kListSize * 5);
  Call(addr::kDrawQueueClearAll);
  EXPECT_EQ(TakeOrder(), (std::vector<std::string>{"defer frees 7", "b destroyed 1", "a destroyed 1", "c destroyed 1",
                                                   "d destroyed 1", "e destroyed 1", "flush frees 7"}));
  EXPECT_EQ(ListSize(5), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kDrawQueueLists + draw_queue::kListSize * 5), storage);  // storage kept
  Call(addr::kDrawQueueFlush, {0});
  EXPECT_TRUE(TakeOrder().empty());
}

TEST_F(DrawQueueTest, PushesAfterAClearReuseTheStorageAndGrowItWhenFull) {
  const uint32_t list = addr::kDrawQueueLists + draw_queue::kListSize * 7;
  for (const char* name : {"a", "b", "c"}) Push(name, 7, 0, 0);
  const uint32_t storage = rex::Load32(base(), list);
  const uint32_t room = (rex::Load32(base(), list + 8) - storage) / 4;
  Call(addr::kDrawQueueClearAll);
  TakeOrder();
  // Filling the kept storage puts every word in place; one more grows it, keeping the order.
  std::vector<std::string> want;
  for (uint32_t i = 0; i <= room; ++i) {
    const std::string name = fmt::format("n{}", i);
    want.push_back(name + " drawn");
    Push(name, 7, 0, 0);
    if (i < room) {
      EXPECT_EQ(rex::Load32(base(), list), storage) << i;
    }
  }
  EXPECT_NE(rex::Load32(base(), list), storage);
  EXPECT_EQ(ListSize(7), room + 1);
  Call(addr::kDrawQueueFlush, {0});
  EXPECT_EQ(TakeOrder(), want);
}

TEST_F(DrawQueueTest, TheCurrentQueueAndTheOffsetPickTheList) {
  LayWords(addr::kDrawQueueCurrent, {1});
  Push("x", 7, 1, -1);
  EXPECT_EQ(ListSize(2 * 32 + 7), 1u);
  Push("y", 7, 0, -1);
  EXPECT_EQ(ListSize(32 + 7), 1u);
}

TEST_F(DrawQueueTest, APushOutsideTheListsIsDroppedNotWrittenPastThem) {
  struct Case {
    int32_t slot, offset, queue;
  };
  for (const Case& c : {Case{32, 0, 0}, Case{-1, 0, 0}, Case{0, 1, 2}, Case{0, -1, 0}, Case{0, 0, 3}}) {
    Push("bad", c.slot, c.offset, c.queue);
    EXPECT_EQ(TakeOrder(), std::vector<std::string>{"bad destroyed 1"}) << c.slot << " " << c.offset << " " << c.queue;
  }
  for (uint32_t i = 0; i < draw_queue::kLists; ++i) EXPECT_EQ(ListSize(i), 0u);
  int warnings = 0;
  for (const auto& line : LogTexts()) warnings += line.find("outside the queues") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

// The flush and the clear keep the function found for a run of commands of one kind: an entry put at
// the slot's address while the first of three such commands runs is what the other two reach.
constexpr uint32_t kSwappedSlots[2] = {addr::kWindow + 0xF008, addr::kWindow + 0xF00C};  // destroy, draw
int g_before = 0, g_after = 0;
void After(PPCContext&, uint8_t*) { ++g_after; }
template <uint32_t kSlot>
void Before(PPCContext&, uint8_t*) {
  if (++g_before == 1) rex::runtime::CurrentDispatcher()->SetFunction(kSwappedSlots[kSlot], &After);
}

TEST_F(DrawQueueTest, AnEntryChangedWhileTheQueueRunsIsReachedByTheNextCommands) {
  const uint32_t vtable = Alloc(8);
  LayWords(vtable, {kSwappedSlots[0], kSwappedSlots[1]});
  for (int i = 0; i < 3; ++i) {
    const uint32_t command = Alloc(8);
    LayWords(command, {vtable});
    Call(addr::kDrawQueuePush, {command, 4, 0, 0});
  }
  struct Case {
    uint32_t call, slot;
    rex::runtime::GuestFunction before;
  };
  for (const Case& c : {Case{addr::kDrawQueueFlush, 1, &Before<1>}, Case{addr::kDrawQueueClearAll, 0, &Before<0>}}) {
    g_before = g_after = 0;
    dispatcher().SetFunction(kSwappedSlots[c.slot], c.before);
    Call(c.call, {0});
    EXPECT_EQ(g_before, 1) << std::hex << c.call;
    EXPECT_EQ(g_after, 2) << std::hex << c.call;
  }
}

// The clear frees quads without calling the delete operator while the default heap serves it, and
// asks again after each other command's destroy: a stand-in that such a destroy puts at the
// operator is reached by the frees of the quads after it, in their order, and only by those.
TEST_F(DrawQueueTest, AStandInPutAtTheDeleteOperatorByADestroySeesTheNextQuadsFrees) {
  UseDefaultHeap();
  ASSERT_TRUE(guest::DefaultHeapServesDelete());
  const uint32_t record = Alloc(quad::kRecordSize);
  LayWords(record + quad::kBlend, {0, 0x112233FF, 16});
  auto add_quad = [&] {
    Call(addr::kDrawQueueAddQuad, {record, 2, 0, 0});
    const uint32_t list = addr::kDrawQueueLists + draw_queue::kListSize * 2;
    return rex::Load32(base(), rex::Load32(base(), list + 4) - 4);
  };
  const uint32_t first = add_quad();
  Push("x", 2, 0, 0);
  const uint32_t second = add_quad(), third = add_quad();
  const rex::runtime::GuestFunction default_delete = dispatcher().Lookup(top_level::addr::kOperatorDelete);
  std::vector<uint32_t> deleted;
  FakeAt(kFakeDestroy).Does([&](PPCContext&, uint8_t*) {
    FakeAt(top_level::addr::kOperatorDelete).Does([&](PPCContext& c, uint8_t* b) {
      deleted.push_back(uint32_t(c.r3));
      default_delete(c, b);
    });
  });
  Call(addr::kDrawQueueClearAll);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{second, third}));
  // All three were freed, in their order: the last freed comes back first.
  const uint32_t again[3] = {add_quad(), add_quad(), add_quad()};
  EXPECT_EQ(std::vector<uint32_t>(again, again + 3), (std::vector<uint32_t>{third, second, first}));
}

// The clear reads a list's positions again after a command's destroy (which may file into the list
// and move its storage), though not between the quads it frees itself: a destroy that files one
// more quad into its full list has that quad freed too, after the others.
TEST_F(DrawQueueTest, AQuadFiledByADestroyDuringTheClearIsFreedByIt) {
  UseDefaultHeap();
  const uint32_t record = Alloc(quad::kRecordSize);
  LayWords(record + quad::kBlend, {0, 0x112233FF, 16});
  const uint32_t list = addr::kDrawQueueLists + draw_queue::kListSize * 9;
  auto add_quad = [&] {
    Call(addr::kDrawQueueAddQuad, {record, 9, 0, 0});
    return rex::Load32(base(), rex::Load32(base(), list + 4) - 4);
  };
  Push("x", 9, 0, 0);
  std::vector<uint32_t> quads;
  do {
    quads.push_back(add_quad());
  } while (rex::Load32(base(), list + 4) != rex::Load32(base(), list + 8));  // until the storage is full
  const uint32_t storage = rex::Load32(base(), list);
  uint32_t filed = 0;
  FakeAt(kFakeDestroy).Does([&](PPCContext&, uint8_t*) { filed = add_quad(); });
  const uint32_t live = guest::DefaultHeapLiveBlocks();
  Call(addr::kDrawQueueClearAll);
  ASSERT_NE(rex::Load32(base(), list), storage);  // the list grew into new storage
  EXPECT_EQ(ListSize(9), 0u);
  // The grown storage took the old one's place; every quad, the one filed last too, was freed.
  EXPECT_EQ(guest::DefaultHeapLiveBlocks(), live - quads.size());
  // The last freed comes back first.
  EXPECT_EQ(add_quad(), filed);
  EXPECT_EQ(add_quad(), quads.back());
}

TEST_F(DrawQueueTest, AnEmptyFlushResetsTwiceAroundTheIdentity) {
  Call(addr::kDrawQueueFlush, {0});
  const auto log = TakeLog();
  const auto first = std::find(log.begin(), log.end(), "GlMatrixMode(1700)");
  ASSERT_NE(first, log.end());
  EXPECT_EQ(*(first + 1), "GlLoadIdentity()");
  const size_t reset = size_t(first - log.begin());
  EXPECT_EQ(log.size(), 2 * reset + 2);
  EXPECT_EQ(std::vector<std::string>(log.begin(), first), std::vector<std::string>(first + 2, log.end()));
  Call(addr::kDrawQueueClearAll);
  EXPECT_EQ(TakeOrder(), (std::vector<std::string>{"defer frees 7", "flush frees 7"}));
}

TEST_F(DrawQueueTest, SaveLayoutRecordsTheCurrentLayoutAsARectangle) {
  SetScreen(4, 1280, 720);
  Call(addr::kDrawQueueSaveLayout);
  EXPECT_EQ(rex::Load32(base(), addr::kDrawQueueSavedLayout), 4u);
  EXPECT_EQ(F(addr::kDrawQueueSavedLayout + 4), 0.0f);
  EXPECT_EQ(F(addr::kDrawQueueSavedLayout + 12), 1280.0f);
  EXPECT_EQ(F(addr::kDrawQueueSavedLayout + 16), 720.0f);
}

class QuadTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    Record(StateCalls());
    LayF(addr::kDrawThreshold, {1.0f});
    record_ = Alloc(quad::kRecordSize);
  }
  // Files the quad into slot 0 of queue 0 and draws that queue.
  void DrawQuad(float x, float y, float w, float h, uint32_t blend, std::array<uint8_t, 4> colour, uint32_t layout) {
    LayF(record_, {x, y, w, h});
    LayWords(record_ + quad::kBlend, {blend, uint32_t(colour[0]) << 24 | colour[1] << 16 | colour[2] << 8 | colour[3],
                                      layout});
    Call(addr::kDrawQueueAddQuad, {record_, 0, 0, 0});
    rex::FillGuest(base(), record_, 0, quad::kRecordSize);  // the command keeps its own copy
    TakeLog();
    Call(addr::kDrawQueueFlush, {0});
    Call(addr::kDrawQueueClearAll);
  }
  // The log between the flush's two resets.
  std::vector<std::string> CommandCalls() {
    std::vector<std::string> out;
    bool in = false;
    for (const auto& line : TakeLog()) {
      if (line == "GlLoadIdentity()") {
        in = true;
        continue;
      }
      if (in && line.rfind("GlDisable(BE2)", 0) == 0) break;
      if (in) out.push_back(line);
    }
    return out;
  }
  uint32_t record_ = 0;
};

TEST_F(QuadTest, AQuadIsOneStripOfFourColouredVertices) {
  DrawQuad(10.0f, 20.0f, 30.0f, 40.0f, 2, {0x11, 0x22, 0x33, 0x80}, 16);
  EXPECT_EQ(CommandCalls(), (std::vector<std::string>{"Blend(1)", "BlendMode(2)", "VertexArray(1)", "ColorArray(1)",
                                                      "VertexPointer(10)", "ColorPointer(10)", "GlApplyShaderState()",
                                                      "GlDrawArrays(5,0,4)", "VertexArray(0)", "ColorArray(0)"}));
  ASSERT_EQ(draws_.size(), 1u);
  const Draw& d = draws_[0];
  const float want[4][2] = {{10, 20}, {10, 60}, {40, 20}, {40, 60}};  // A, B, D, C
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(d.Float(k, 0), want[k][0]) << k;
    EXPECT_EQ(d.Float(k, 4), want[k][1]) << k;
    EXPECT_EQ(d.Float(k, 8), 0.0f);
    EXPECT_EQ(d.Word(k, 12), 0x80332211u);  // alpha, c2, c1, c0
  }
}

// An unmapped quad's far corners are each one float addition, x + w and y + h, made bit for bit as
// the host's scalar addition makes it (the corners are built four lanes at a time): signed zeros,
// subnormals, rounding, overflow, infinities and NaNs kept and quieted.
TEST_F(QuadTest, FarCornersAreSingleFloatAdditionsBitForBit) {
  struct Case {
    uint32_t a, b;
  };
  const Case cases[] = {
      {0x80000000, 0x80000000}, {0x80000000, 0x00000000}, {0x00000001, 0x00000001}, {0x80000001, 0x00000003},
      {0x3F800001, 0x33800000}, {0x7F7FFFFF, 0x7F7FFFFF}, {0x7F800000, 0xFF800000}, {0x7FC01234, 0x3F800000},
      {0x3F800000, 0x7F800001}, {0xFFA00005, 0x80000000},
  };
  for (const Case& c : cases) {
    // x = a, w = b and y = b, h = a: each lane adds both ways round.
    const float a = std::bit_cast<float>(c.a), b = std::bit_cast<float>(c.b);
    draws_.clear();
    DrawQuad(a, b, b, a, 0, {1, 2, 3, 255}, 16);
    ASSERT_EQ(draws_.size(), 1u) << std::hex << c.a << " " << c.b;
    volatile float va = a, vb = b;
    const uint32_t right = std::bit_cast<uint32_t>(float(va + vb)), bottom = std::bit_cast<uint32_t>(float(vb + va));
    const uint32_t want[4][2] = {{c.a, c.b}, {c.a, bottom}, {right, c.b}, {right, bottom}};  // A, B, D, C
    for (uint32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(draws_[0].Word(k, 0), want[k][0]) << std::hex << c.a << " " << c.b << " vertex " << k;
      EXPECT_EQ(draws_[0].Word(k, 4), want[k][1]) << std::hex << c.a << " " << c.b << " vertex " << k;
      EXPECT_EQ(draws_[0].Word(k, 8), 0u);
      EXPECT_EQ(draws_[0].Word(k, 12), 0xFF030201u);
    }
  }
}

TEST_F(QuadTest, AnAlphaNotAboveTheThresholdDrawsNothing) {
  DrawQuad(0, 0, 8, 8, 0, {255, 255, 255, 1}, 16);
  EXPECT_TRUE(CommandCalls().empty());
  EXPECT_TRUE(draws_.empty());
}

TEST_F(QuadTest, ALayoutMapsEachCornerIntoTheCurrentOne) {
  SetScreen(2, kScreenW, kScreenH);
  DrawQuad(100.0f, 50.0f, 20.0f, -10.0f, 0, {1, 2, 3, 255}, 5);
  ASSERT_EQ(draws_.size(), 1u);
  const float s = Width(2) / Width(5);
  auto map = [&](float v) { return 0.5f * Width(2) + (v - 0.5f * Width(5)) * s; };
  const float want[4][2] = {{100, 50}, {100, 40}, {120, 50}, {120, 40}};
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(draws_[0].Float(k, 0), map(want[k][0])) << k;
    EXPECT_FLOAT_EQ(draws_[0].Float(k, 4), map(want[k][1])) << k;
  }
}

}  // namespace
}  // namespace game::text_draw::testing
