// The file adapter over fakes of the file layer's loader routines.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_files/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "game/top_level/heap_addresses.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// The handle is a plain marker value. The fakes compare it or hand it back, and no memory is laid
// out behind it.
constexpr uint32_t kLoader = 0x4F00;

// The adapter's own routines run here, while the loader routines below them are replaced, so each
// test controls what the loader answers and sees what it was given.
class FileAdapterTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    // The class table is laid with the adapter's routines so that calls through a slot, such as
    // the status test's, arrive at the code under test.
    LayClass(addr::kSndBFileAdapterClass, {{file_adapter::kSlotGetSize, addr::kSndBFileAdapterGetSize},
                                           {file_adapter::kSlotRead, addr::kSndBFileAdapterRead},
                                           {file_adapter::kSlotStop, addr::kSndBFileAdapterStop},
                                           {file_adapter::kSlotStatus, addr::kSndBFileAdapterStatus},
                                           {file_adapter::kSlotRelease, addr::kSndBFileAdapterRelease},
                                           {file_adapter::kSlotDelete, addr::kSndBFileAdapterDelete}});
    record_ = Alloc(8);
    LayWords(record_, {allocator(), 2});
    // The handle and the return code are set independently, so a test can pair a failure code with
    // a handle that was already taken. The code is widened with its sign, as a negative guest
    // result fills the whole 64-bit register.
    FakeAt(bf::kSndBLoaderCreateUser).Does([this](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r3), handle_);
      c.r3 = uint64_t(int64_t(create_rc_));
    });
  }
  uint32_t Create() {
    Call(addr::kSndBFileAdapterCreate, {record_});
    return uint32_t(Result());
  }
  uint32_t record_ = 0, handle_ = kLoader;
  int32_t create_rc_ = 0;
};

TEST_F(FileAdapterTest, CreationTakesALoaderHandleOrLeavesNothing) {
  auto& destroy = FakeAt(bf::kSndBLoaderDestroy);
  const uint32_t adapter = Create();
  ASSERT_NE(adapter, 0u);
  EXPECT_EQ(rex::Load32(base(), adapter), addr::kSndBFileAdapterClass);
  EXPECT_EQ(rex::Load32(base(), adapter + file_adapter::kLoader), kLoader);

  struct Case {
    const char* name;
    int32_t rc;
    uint32_t handle;
    size_t destroyed;
  };
  // Creation succeeds only with a code of 0 and a nonzero handle. A handle that came with an error
  // must be given back, so -3 with kLoader expects one destroy; the two cases with handle 0 have
  // nothing to give back and expect none.
  const Case cases[] = {{"no free handle", -1, 0, 0}, {"an error after the handle was taken", -3, kLoader, 1},
                        {"success without a handle", 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearNotices();
    create_rc_ = c.rc;
    handle_ = c.handle;
    // The fake's call count and the live blocks carry over from earlier cases, including the
    // adapter created above, so each case compares with the values taken just before it.
    const size_t before = destroy.count();
    const auto live = live_blocks().size();
    EXPECT_EQ(Create(), 0u);
    EXPECT_EQ(destroy.count() - before, c.destroyed);
    EXPECT_EQ(live_blocks().size(), live);
    EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgFileAdapterNoLoader});
  }
  ClearNotices();
  // Running out of memory for the adapter has its own message, distinct from a loader that could
  // not be had.
  FailNthAllocation(1);
  EXPECT_EQ(Create(), 0u);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgFileAdapterNoMemory});
}

TEST_F(FileAdapterTest, StatusPassesTheFourStatesAndMapsTheRestToError) {
  const uint32_t adapter = Create();
  uint32_t status = 0;
  // The lambda holds status by reference, so the loop changes the answer without installing a new
  // fake.
  FakeAt(bf::kSndBLoaderGetStatus).Does([&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(uint32_t(c.r3), kLoader);
    rex::Store32(b, uint32_t(c.r4), status);
  });
  // States 0 to 3 pass through without a notice. A 4 becomes 3 with one notice, and so does
  // 0xFFFFFFFF, which a signed comparison with 3 would let through.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {0xFFFFFFFF, 3}};
  for (const auto& [s, expected] : cases) {
    SCOPED_TRACE(s);
    ClearNotices();
    status = s;
    // This call goes through the object's class table, so it checks the slot as well as the
    // routine.
    rex::CallVirtual(ctx, base(), adapter, file_adapter::kSlotStatus);
    EXPECT_EQ(uint32_t(ctx.r3), expected);
    EXPECT_EQ(NoticeMessages().size(), s > 3 ? 1u : 0u);
  }
}

TEST_F(FileAdapterTest, OperationsReachTheLoaderWithTheirArguments) {
  const uint32_t adapter = Create();
  auto& read = FakeAt(bf::kSndBLoaderRead).Returns(uint64_t(int64_t(-4)));
  // The loader takes the arguments in another order: 0x6000, the fourth here, arrives in r8, and
  // 0x1234, the last, arrives in both r7 and r9. The adapter itself is replaced by its loader
  // handle.
  Call(addr::kSndBFileAdapterRead, {adapter, 0xB1, 0x5000, 0x6000, 0x1234});
  EXPECT_EQ(int32_t(Result()), -4);
  ASSERT_EQ(read.count(), 1u);
  const auto& r = read.calls()[0];
  EXPECT_EQ(uint32_t(r.r3), kLoader);
  EXPECT_EQ(uint32_t(r.r4), 0xB1u);
  EXPECT_EQ(uint32_t(r.r5), 0x5000u);
  EXPECT_EQ(r.r6, 0u);  // from the file's start, as a 64-bit offset
  EXPECT_EQ(r.r7, 0x1234u);
  EXPECT_EQ(uint32_t(r.r8), 0x6000u);
  EXPECT_EQ(r.r9, 0x1234u);

  auto& size = FakeAt(bf::kSndBFileGetSize).Returns(uint64_t(int64_t(-1)));
  Call(addr::kSndBFileAdapterGetSize, {adapter, 0xB1, 0x5000, 0x7000});
  EXPECT_EQ(int32_t(Result()), -1);
  // The size query needs no loader: the adapter argument is dropped, and the next two move up to
  // become the first two.
  EXPECT_EQ(size.Args()[0], std::make_pair(0xB1u, 0x5000u));
  auto& stop = FakeAt(bf::kSndBLoaderStop);
  Call(addr::kSndBFileAdapterStop, {adapter});
  EXPECT_EQ(stop.Args()[0].first, kLoader);
}

TEST_F(FileAdapterTest, ReleaseDestroysTheLoaderThenTheAdapter) {
  auto& destroy = FakeAt(bf::kSndBLoaderDestroy);
  const uint32_t adapter = Create();
  Call(addr::kSndBFileAdapterRelease, {adapter});
  EXPECT_EQ(destroy.count(), 1u);
  ExpectNoLeaks();
  const uint32_t bare = Create();
  // With the loader word at 0 the release must skip the loader's destroy, so the count stays at 1,
  // yet still free the adapter.
  rex::Store32(base(), bare + file_adapter::kLoader, 0);
  Call(addr::kSndBFileAdapterRelease, {bare});
  EXPECT_EQ(destroy.count(), 1u);
  ExpectNoLeaks();
}

TEST_F(FileAdapterTest, TheInterfaceDestructorReleasesThroughTheGamesDelete) {
  auto& game_delete = FakeAt(top_level::addr::kOperatorDelete);
  const uint32_t object = Alloc(8);
  Call(addr::kSndBFileAdapterDeleteIface, {object, 0});
  EXPECT_EQ(game_delete.count(), 0u);
  // The second argument decides whether memory is freed: 0 leaves the object alone and 1 passes it
  // to the game's delete. That delete is a fake, so the object can still be read afterwards to
  // check its class word.
  Call(addr::kSndBFileAdapterDeleteIface, {object, 1});
  EXPECT_EQ(game_delete.Args()[0].first, object);
  EXPECT_EQ(rex::Load32(base(), object), addr::kSndBFileIfaceClass);
}

}  // namespace
}  // namespace game::sound_b_processing
