/*
 * Host lambdas answer the guest's heap and resource calls here, so a test decides when memory runs
 * out and when a load finishes. A load begins in Start, which copies the script registered for its
 * name, moves on only when Pump is called, and ends loaded or failed until Release empties the
 * handle. Progress is split between the state word in guest memory and the loads_ map on the host.
 * Loaded data is taken from heap 6 through the same live_ record as the guest's own allocations,
 * so a leak of either kind shows up in LiveIn.
 */
#pragma once
// The catalogue's fixture: recording game heaps, a scripted resource manager (each load queued for
// a number of pumps, then loaded from given bytes or left failed), the python oracles, and readers
// of the catalogue's tables.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/assets/addresses.h"
#include "game/assets/catalogue_records.h"
#include "game/resources/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/allocation.h"
#include "guest/containers.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"
#include "rex/testing/oracle.h"

namespace game::assets::testing {

constexpr uint32_t kCatalog = addr::kAssetCatalog;
constexpr uint32_t kStateEmpty = 6, kStateQueued = 7, kStateLoaded = 5, kStateFailed = 15;
constexpr uint32_t kHandleState = 8;

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string ReadHost(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Runs one of the catalogue's python oracles; false when python3 cannot run.
inline bool RunOracle(const rex::testing::OracleFiles& files, std::string_view script, const std::string& args) {
  return rex::testing::RunCommand(std::string("/usr/bin/python3 ") + CATALOGUE_ORACLES + "/" + std::string(script) +
                                  " " + args + " " + files.folder().string());
}

// Recording game heaps: blocks by heap index, and every free checked.
class HeapRecordingTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    FakeAt(tl::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) {
      const int32_t heap = int32_t(uint32_t(c.r3));
      // Answers null for the one heap a test names in refuse_heap_; the other heaps keep working.
      if (refuse_heap_ == heap) {
        c.r3 = 0;
        return;
      }
      c.r3 = HeapBlock(heap, uint32_t(c.r4));
    });
    FakeAt(tl::kHeapFree).Does([this](PPCContext& c, uint8_t*) { FreeHeapBlock(int32_t(uint32_t(c.r3)), uint32_t(c.r4)); });
    FakeAt(tl::kMemCopy).Does([](PPCContext& c, uint8_t* b) {
      std::memmove(b + uint32_t(c.r3), b + uint32_t(c.r4), uint32_t(c.r5));
    });
  }
  // The 0xCD fill makes code that reads a field before writing it see garbage rather than a lucky
  // zero. Pump calls this directly, so refuse_heap_ = 6 does not stop a scripted load from getting
  // its block.
  uint32_t HeapBlock(int32_t heap, uint32_t size) {
    const uint32_t block = Alloc(size == 0 ? 1 : size);
    rex::FillGuest(base(), block, 0xCD, size);
    live_[block] = heap;
    return block;
  }
  void FreeHeapBlock(int32_t heap, uint32_t block) {
    const auto it = live_.find(block);
    // The assertion leaves this function at once, so the end iterator is never dereferenced. A
    // wrong heap is only an expectation: the block is still erased and is not counted as a leak as
    // well.
    ASSERT_NE(it, live_.end()) << "freed a block that is not allocated";
    EXPECT_EQ(it->second, heap) << "freed to another heap";
    live_.erase(it);
  }
  size_t LiveIn(int32_t heap) const {
    size_t n = 0;
    for (const auto& [block, h] : live_) n += h == heap;
    return n;
  }
  uint32_t Get(uint32_t a) { return rex::Load32(base(), a); }
  // Whether a logged line contains `part`.
  bool Mentioned(std::string_view part) {
    for (const std::string& t : LogTexts()) {
      if (t.find(part) != std::string::npos) return true;
    }
    return false;
  }
  size_t Errors() {
    size_t n = 0;
    for (const auto& line : LogLines()) n += line.level == spdlog::level::err;
    return n;
  }

  std::map<uint32_t, int32_t> live_;
  int32_t refuse_heap_ = -1;
};

// A stand-in resource manager driven by Pump(): a load names its archive (or, for a plain file, its
// name) and follows that name's script.
class CatalogueTest : public HeapRecordingTest {
 protected:
  // pumps counts the Pump calls that merely wait, and the load settles on the one after: with 1,
  // the first call lowers it to 0 and the second loads or fails. With 0 the first call settles it.
  struct Script {
    std::string bytes;
    int pumps = 1;
    bool fail = false;
  };
  struct Load {
    // Load counts down its own copy, so the entry in scripts_ stays as the test wrote it and
    // serves later loads of that name. data is non-zero only while the load owns a heap 6 block.
    int pumps;
    Script script;
    uint32_t data = 0;
  };

  void SetUp() override {
    HeapRecordingTest::SetUp();
    FakeAt(res::kResourceHandleInit).Does([this](PPCContext& c, uint8_t*) {
      rex::FillGuest(base(), uint32_t(c.r3), 0, 88);
      SetState(uint32_t(c.r3), kStateEmpty);
    });
    starts_ = &FakeAt(res::kResourceLoadStart).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = Start(uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5));
    });
    FakeAt(res::kResourceLoadStartSimple).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = Start(uint32_t(c.r3), 0, uint32_t(c.r4));
    });
    FakeAt(res::kResourceIsBusy).Does([this](PPCContext& c, uint8_t*) { c.r3 = Busy(uint32_t(c.r3)); });
    FakeAt(res::kResourceHasFailed).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = State(uint32_t(c.r3)) == kStateFailed;
    });
    FakeAt(res::kResourceGetData).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t h = uint32_t(c.r3);
      c.r3 = State(h) == kStateLoaded ? loads_[h].data : 0;
    });
    FakeAt(res::kResourceGetSize).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t h = uint32_t(c.r3);
      c.r3 = State(h) == kStateLoaded ? uint32_t(loads_[h].script.bytes.size()) : 0;
    });
    releases_ = &FakeAt(res::kResourceReleaseEx).Does([this](PPCContext& c, uint8_t*) { Release(uint32_t(c.r3)); });
    FakeAt(res::kResourceRelease).Does([this](PPCContext& c, uint8_t*) { Release(uint32_t(c.r3)); });
    // A failed handle still counts as busy, so without the separate test for failure this loop
    // would never end.
    FakeAt(res::kResourceWait).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t h = uint32_t(c.r3);
      while (Busy(h) && State(h) != kStateFailed) Pump();
    });
    flag155_ = &FakeAt(res::kResourceManagerSetFlag155);
    Call(res::kResourceHandleInit, {kCatalog + catalog::kHandle});
    // Taken last, so blocks that set-up itself left in the default heap do not count as growth.
    heap7_baseline_ = guest::DefaultHeapLiveBlocks();
  }

  // One frame of the manager: each queued load counts down, then loads or fails.
  void Pump() {
    for (auto& [h, load] : loads_) {
      // Released and loaded entries stay in loads_ and are passed over here. A failed one is still
      // busy and is simply marked failed again.
      if (!Busy(h)) continue;
      if (load.pumps > 0) {
        --load.pumps;
        continue;
      }
      if (load.script.fail) {
        SetState(h, kStateFailed);
        continue;
      }
      const uint32_t size = uint32_t(load.script.bytes.size());
      load.data = HeapBlock(6, size);
      rex::CopyToGuest(base(), load.data, load.script.bytes.data(), size);
      SetState(h, kStateLoaded);
    }
  }

  uint32_t State(uint32_t h) { return Get(h + kHandleState); }
  void SetState(uint32_t h, uint32_t s) { rex::Store32(base(), h + kHandleState, s); }
  // States 0, 5 and 6 are idle; everything else is busy, including 15 (failed). A failed handle
  // therefore has to be released before Start accepts it again.
  uint32_t Busy(uint32_t h) {
    const uint32_t s = State(h);
    return s != 0 && s != kStateLoaded && s != kStateEmpty;
  }
  // Heap 7 stands for the guest library's allocations (OperatorNew's default heap in tests).
  int64_t Heap7Growth() const { return int64_t(guest::DefaultHeapLiveBlocks()) - int64_t(heap7_baseline_); }

  // Catalogue operations.
  uint32_t Op(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }
  // The vector's first word is read afresh on each call, so an index stays usable if the storage
  // moves, while an address kept from an earlier call may not. The index is not checked against
  // PackageCount.
  uint32_t Package(uint32_t index) { return Get(addr::kAssetPackageVector) + index * package::kSize; }
  uint32_t Requests(uint32_t index) { return Get(Package(index) + package::kRequests); }
  uint32_t Loaded(uint32_t index) { return rex::Load8(base(), Package(index) + package::kLoaded); }
  uint32_t DataOf(uint32_t index) { return Get(Package(index) + package::kData); }
  uint32_t PackageCount() { return guest::GuestVector(ctx, base(), addr::kAssetPackageVector, package::kSize).size(); }

  // A table's entries as the oracle prints them ("E key word [label] [file] value n", then "I ...").
  std::vector<std::string> DumpTable(uint32_t table) {
    // Entries and items are listed in stored order, so comparing the lines also compares the
    // order. An entry with key 1, word 2, value 3 and one item gives "E 1 2 [label] [file] 3 1"
    // and then its "I" line.
    std::vector<std::string> lines;
    guest::GuestVector vec(ctx, base(), table, catalog_entry::kSize);
    for (uint32_t i = 0; i < vec.size(); ++i) {
      const uint32_t e = vec.At(i), d = e + catalog_entry::kDescriptor;
      guest::GuestVector items(ctx, base(), d + descriptor::kItems, item_entry::kSize);
      lines.push_back("E " + std::to_string(Get(e)) + " " + std::to_string(Get(d)) + " [" +
                      guest::GuestString(ctx, base(), d + descriptor::kLabel).Get() + "] [" +
                      guest::GuestString(ctx, base(), d + descriptor::kFileName).Get() + "] " +
                      std::to_string(Get(d + descriptor::kValue)) + " " + std::to_string(items.size()));
      for (uint32_t k = 0; k < items.size(); ++k) {
        const uint32_t it = items.At(k);
        lines.push_back("I " + std::to_string(Get(it)) + " " + std::to_string(Get(it + 4)) + " [" +
                        guest::GuestString(ctx, base(), it + item_entry::kName).Get() + "]");
      }
    }
    return lines;
  }

  std::map<std::string, Script> scripts_;  // by archive name, or by file name for plain files
  // Keyed by the handle's guest address.
  std::map<uint32_t, Load> loads_;
  rex::testing::Fake* starts_ = nullptr;
  rex::testing::Fake* releases_ = nullptr;
  rex::testing::Fake* flag155_ = nullptr;
  uint32_t heap7_baseline_ = 0;

 private:
  uint32_t Start(uint32_t h, uint32_t archive, uint32_t name) {
    if (name == 0 || Busy(h)) return 0;
    const std::string key = rex::LoadString(base(), archive != 0 ? archive : name);
    const auto it = scripts_.find(key);
    // An unknown archive differs from an unknown plain file: it is accepted with no waiting pumps
    // and an failing script, so the caller sees a queued load that fails at the next Pump.
    if (it == scripts_.end() && archive == 0) return 0;  // a plain file that does not exist
    // Must come before loads_[h] is overwritten, or the address of the previous load's block would
    // be lost and the block would stay in live_.
    Release(h);
    loads_[h] = Load{it == scripts_.end() ? 0 : it->second.pumps,
                     it == scripts_.end() ? Script{{}, 0, true} : it->second};
    SetState(h, archive != 0 ? kStateQueued : 1);
    return 1;
  }
  void Release(uint32_t h) {
    const auto it = loads_.find(h);
    // Clearing data makes a second release harmless: it finds 0, frees nothing and only sets the
    // state to empty again.
    if (it != loads_.end() && it->second.data != 0) {
      FreeHeapBlock(6, it->second.data);
      it->second.data = 0;
    }
    SetState(h, kStateEmpty);
  }
};

}  // namespace game::assets::testing
