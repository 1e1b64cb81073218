#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/audio_b_files/testing/files_test.h"
#include "guest/files.h"
#include "rex/testing/gate.h"

namespace game::audio_b_files {
namespace {

// The game's configuration end to end: sixteen loaders read files of 0 to 4 MiB from the game data
// folder on the file system's own threads (or, kicked, on the test's thread), some of them stopped
// or destroyed while a read of theirs is held inside the device; then everything is torn down.
class EndToEndTest : public testing::FilesTest {
 protected:
  static constexpr uint32_t kResolve = addr::kTestHooks + 0xC0, kGatedRead = kResolve + 4;
  static constexpr int kLoaders = 16, kGated = 4;

  // Plain names spread over the four drive servers; "gate" names go to a device whose first read of
  // each load waits at the gate, gated load k on server k.
  void SetUp() override {
    FilesTest::SetUp();
    std::filesystem::create_directories(root_ / "game/gate");
    gated_table_ = Alloc(4 * device::kPlainSlots);
    for (uint32_t i = 0; i < device::kPlainSlots; ++i) {
      rex::Store32(base(), gated_table_ + 4 * i, Word(addr::kPlainFileDeviceTable + 4 * i));
    }
    rex::Store32(base(), gated_table_ + 4 * device::kRead, kGatedRead);
    FakeAt(kGatedRead).Does([this](PPCContext& c, uint8_t* b) {
      const uint64_t handle = c.r3, position = c.r4, count = c.r5, buffer = c.r6, capacity = c.r7;
      if (held_.fetch_add(1) < kGated) gate_.Pass();
      c.r3 = rex::CallGuest(c, b, addr::kSndBPlainRead, {handle, position, count, buffer, capacity});
    });
    FakeAt(kResolve).Does([this](PPCContext& c, uint8_t* b) {
      const std::string name = rex::LoadString(b, uint32_t(c.r3), 256);
      const bool gated = name.find("gate") != std::string::npos;
      const uint32_t index = gated ? uint32_t(name[name.size() - 5] - '0') : uint32_t(next_server_++ % 4);
      rex::Store32(b, uint32_t(c.r4), index);
      rex::Store32(b, uint32_t(c.r5), gated ? gated_table_ : uint32_t(addr::kPlainFileDeviceTable));
      c.r3 = 0;
    });
    rex::Store32(base(), addr::kSndBDeviceResolveHook, kResolve);
    const size_t sizes[] = {0, 1, 4095, 0x10000, 0x3FFFF, 0x40000, 0x40001, (1u << 20) + 3,
                            2u << 20, (3u << 20) + 77, (4u << 20) - 1, 4u << 20};
    for (size_t i = 0; i < std::size(sizes); ++i) {
      files_.push_back({"game:\\f" + std::to_string(i) + ".bin", Bytes(sizes[i], uint32_t(100 + i))});
      HostWrite(root_ / ("game/f" + std::to_string(i) + ".bin"), files_.back().data);
    }
    for (int k = 0; k < kGated; ++k) {
      files_.push_back({"game:\\gate\\" + std::to_string(k) + ".bin", Bytes(0x50000, uint32_t(200 + k))});
      HostWrite(root_ / ("game/gate/" + std::to_string(k) + ".bin"), files_.back().data);
    }
  }

  struct File {
    std::string name, data;
  };
  // Issues one whole-file read per file; answers the buffers.
  std::vector<uint32_t> IssueAll(const std::vector<uint32_t>& loaders) {
    std::vector<uint32_t> buffers;
    for (size_t i = 0; i < files_.size(); ++i) {
      const int64_t size = int64_t(files_[i].data.size());
      buffers.push_back(Alloc(uint32_t(size) + 16));
      EXPECT_EQ(Read(loaders[i], files_[i].name, 0, size, buffers.back(), size), 0) << files_[i].name;
    }
    return buffers;
  }
  // Waits (yielding, at most 60 s) until no listed loader is loading.
  bool WaitIdle(const std::vector<uint32_t>& loaders, bool execute) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      bool loading = false;
      for (uint32_t l : loaders) loading = loading || Status(l) == loader::kLoading;
      if (!loading) return true;
      if (execute) Call(addr::kSndBFsExecute);
      std::this_thread::yield();
    }
    return false;
  }
  void ExpectRead(uint32_t l, uint32_t buffer, const File& f) {
    EXPECT_EQ(Status(l), loader::kComplete) << f.name;
    EXPECT_EQ(LoaderResult(l), int32_t(f.data.size())) << f.name;
    EXPECT_TRUE(GuestBytes(buffer, f.data.size()) == f.data) << f.name;
  }
  uint32_t InUse(uint32_t pool) { return pool == 0 ? 0 : Word(pool + fixed_pool::kInUse); }
  // Nothing of the file system is left: no server, thread, handle or loader.
  void ExpectTornDown() {
    EXPECT_EQ(Word(addr::kFsStarted), 0u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(Word(addr::kSndBRequestServers + fs_servers::kAddresses + 4 * i), 0u);
    EXPECT_EQ(Word(addr::kSndBUnpackServer + fs_servers::kUAddress), 0u);
    EXPECT_EQ(Word(addr::kSndBTickService + tick::kThread), 0u);
    EXPECT_EQ(Word(addr::kHandlePool), 0u);
    EXPECT_EQ(Word(addr::kLoaderPools + loader_pools::kUser), 0u);
  }

  std::vector<File> files_;
  rex::testing::Gate gate_;
  std::atomic<int> held_{0};
  std::atomic<uint32_t> next_server_{0};
  uint32_t gated_table_ = 0;
};

TEST_F(EndToEndTest, ThreadedLoadsStopsAndDestroysThenFinish) {
  ASSERT_EQ(StartFs(kGameConfig), 0);
  gate_.Close();
  std::vector<uint32_t> loaders;
  for (int i = 0; i < kLoaders; ++i) loaders.push_back(NewLoader());
  const std::vector<uint32_t> buffers = IssueAll(loaders);
  gate_.WaitArrived(kGated);
  const uint32_t stopped[] = {loaders[12], loaders[13]}, destroyed[] = {loaders[14], loaders[15]};
  for (uint32_t l : stopped) EXPECT_EQ(CallR(addr::kSndBLoaderStop, {l}), 0u);
  std::vector<std::thread> destroyers;
  for (uint32_t l : destroyed) {
    destroyers.push_back(OnHostThread([this, l](PPCContext& c) { rex::CallGuest(c, base(), addr::kSndBLoaderDestroy, {l}); }));
  }
  gate_.Open();
  for (auto& d : destroyers) d.join();
  const std::vector<uint32_t> live(loaders.begin(), loaders.begin() + 14);
  ASSERT_TRUE(WaitIdle(live, false));
  for (int i = 0; i < 12; ++i) ExpectRead(loaders[size_t(i)], buffers[size_t(i)], files_[size_t(i)]);
  for (uint32_t l : stopped) EXPECT_EQ(Status(l), loader::kIdle) << "a stopped load reads as idle";
  EXPECT_EQ(InUse(Word(addr::kLoaderPools + loader_pools::kUser)), 14u);
  for (uint32_t l : live) EXPECT_EQ(CallR(addr::kSndBLoaderDestroy, {l}), 0u);
  EXPECT_EQ(InUse(Word(addr::kLoaderPools + loader_pools::kUser)), 0u);
  EXPECT_EQ(InUse(Word(addr::kHandlePool)), 0u) << "every file closed";
  ClearSeen();
  EXPECT_EQ(CallR(addr::kSndBFsFinish), 0u);
  EXPECT_TRUE(Messages().empty()) << "no block was left in a pool";
  ExpectTornDown();
}

// Loads of one path on the file system's threads while the file changes on disk between them: each
// reads what the path names now, though the platform keeps the file's descriptor between loads.
TEST_F(EndToEndTest, ReloadsFollowTheFileOnDisk) {
  ASSERT_EQ(StartFs(kGameConfig), 0);
  const uint32_t l = NewLoader();
  constexpr int64_t kCapacity = 0x50000;
  const uint32_t buffer = Alloc(uint32_t(kCapacity));
  const std::filesystem::path host = root_ / "game/f3.bin", other = root_ / "game/other.bin";
  struct Step {
    const char* what;
    std::function<void()> change;
    std::string after;  // empty: the load fails
  };
  const std::string first = files_[3].data, longer = Bytes(0x48000, 7), shorter = Bytes(100, 8), again = Bytes(5000, 9);
  const Step steps[] = {
      {"unchanged", [] {}, first},
      {"rewritten in place, longer", [&] { HostWrite(host, longer); }, longer},
      {"replaced by a rename, shorter", [&] {
         HostWrite(other, shorter);
         std::filesystem::rename(other, host);
       }, shorter},
      {"removed", [&] { std::filesystem::remove(host); }, ""},
      {"made again", [&] { HostWrite(host, again); }, again},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    ASSERT_EQ(Read(l, "game:\\f3.bin", 0, kCapacity, buffer, kCapacity), 0);
    ASSERT_TRUE(WaitIdle({l}, false));
    if (step.after.empty()) {
      EXPECT_EQ(Status(l), loader::kFailed);
      continue;
    }
    EXPECT_EQ(Status(l), loader::kComplete);
    EXPECT_EQ(LoaderResult(l), int32_t(step.after.size()));
    EXPECT_TRUE(GuestBytes(buffer, step.after.size()) == step.after);
    EXPECT_EQ(guest::files::KeptFileCount(), 1u) << "the closed file's descriptor is kept";
  }
  EXPECT_EQ(CallR(addr::kSndBLoaderDestroy, {l}), 0u);
  ClearSeen();
  EXPECT_EQ(CallR(addr::kSndBFsFinish), 0u);
}

TEST_F(EndToEndTest, KickedByExecuteOnTheCallersThread) {
  ASSERT_EQ(StartFs(kKickedConfig), 0);
  held_ = kGated;  // nothing waits at the gate
  std::vector<uint32_t> loaders;
  for (int i = 0; i < kLoaders; ++i) loaders.push_back(NewLoader());
  const std::vector<uint32_t> buffers = IssueAll(loaders);
  ASSERT_TRUE(WaitIdle(loaders, true));
  for (size_t i = 0; i < files_.size(); ++i) ExpectRead(loaders[i], buffers[i], files_[i]);
  for (uint32_t l : loaders) Call(addr::kSndBLoaderDestroy, {l});
  EXPECT_EQ(InUse(Word(addr::kHandlePool)), 0u);
  ClearSeen();
  EXPECT_EQ(CallR(addr::kSndBFsFinish), 0u);
  EXPECT_TRUE(Messages().empty());
  ExpectTornDown();
}

}  // namespace
}  // namespace game::audio_b_files
