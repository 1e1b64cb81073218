// The memory blocks, the image loading through a fake resource manager and the page table. The
// reordered blocks are compared with what objcopy --reverse-bytes=4 and dd conv=swab make of the
// same files.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "game/resources/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/imports.h"
#include "machine_test_support.h"

namespace game::machine::testing {
namespace {

// The last three sizes leave a remainder in the units their images are reordered by: 4099 is 3
// over a multiple of 4, 1001 is 1 over a multiple of 2, and 2050 is 2 over a multiple of 4.
constexpr uint32_t kImageSizes[7] = {1000, 3000, 4101, 10000, 4099, 1001, 2050};
constexpr const char* kImageNames[7] = {"PROG.BIN", "DATA1.BIN", "DATA2.BIN", "PAGED.BIN", "WORDS.BIN", "HALVES.BIN", "RECORDS.BIN"};

// Runs a command that turns file `in` into file `out` and answers out's bytes.
Bytes Oracle(const std::string& command, const Bytes& input) {
  char dir[] = "/tmp/machine_images_XXXXXX";
  // An empty result stands for any failure here, and the caller's size assertion turns it into a
  // test failure.
  if (!mkdtemp(dir)) return {};
  const std::filesystem::path in = std::filesystem::path(dir) / "in", out = std::filesystem::path(dir) / "out";
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before the command reads it.
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size()));
  std::string line = command;
  // The search is case-sensitive, so the "if=" and "of=" of the dd command are not mistaken for
  // the placeholders.
  line.replace(line.find("IN"), 2, in.string());
  line.replace(line.find("OUT"), 3, out.string());
  Bytes result;
  if (std::system(line.c_str()) == 0) {
    std::ifstream file(out, std::ios::binary);
    result.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove_all(dir);
  return result;
}

class MemoryBlocksTest : public MachineTest {
 protected:
  // What the fake resource manager answers for one image. A failed load reports both size and data
  // as 0, and busy_polls is the number of busy answers still to give.
  struct Load {
    uint32_t size = 0, data = 0;
    int busy_polls = 0;
    bool failed = false;
  };

  void SetUp() override {
    MachineTest::SetUp();
    // The fixed seed gives the images the same contents on every run.
    std::mt19937 rng(99);
    const uint32_t names = Alloc(0x200);
    for (uint32_t i = 0; i < 7; ++i) {
      Bytes bytes(kImageSizes[i]);
      for (auto& b : bytes) b = uint8_t(rng());
      images_[i] = bytes;
      loads_[i].size = kImageSizes[i];
      loads_[i].data = Alloc(kImageSizes[i]);
      Put(loads_[i].data, bytes);
      LayString(names + 32 * i, kImageNames[i]);
      LayWords(addr::kImageFileNames + 4 * i, {names + 32 * i});
      LayWords(addr::kImageSizeLimits + 4 * i, {kImageSizes[i]});  // a size equal to its limit passes
    }
    heap_ = &FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& ctx, uint8_t* b) {
      // The count already includes the call being served, so the first allocation is number 0 and
      // the numbers match the block numbers.
      const uint32_t n = uint32_t(heap_->count() - 1);
      if (n == failing_block_) {
        ctx.r3 = 0;
        return;
      }
      const uint32_t block = Alloc(uint32_t(ctx.r4));
      rex::FillGuest(b, block, 0xCD, uint32_t(ctx.r4));  // what a heap leaves in a new block
      ctx.r3 = block;
    });
    start_ = &FakeAt(res::kResourceLoadStartSimple).Returns(1);
    FakeAt(res::kResourceIsBusy).Does([this](PPCContext& ctx, uint8_t*) {
      Load& l = loads_[Index(ctx)];
      // Each query uses up one busy answer, so a count of 3 yields 1, 1, 1 and then 0.
      ctx.r3 = l.busy_polls > 0 ? (l.busy_polls--, 1) : 0;
    });
    FakeAt(res::kResourceGetSize).Does([this](PPCContext& ctx, uint8_t*) {
      const Load& l = loads_[Index(ctx)];
      ctx.r3 = l.failed ? 0 : l.size;
    });
    FakeAt(res::kResourceGetData).Does([this](PPCContext& ctx, uint8_t*) {
      const Load& l = loads_[Index(ctx)];
      ctx.r3 = l.failed ? 0 : l.data;
    });
    release_ = &FakeAt(res::kResourceReleaseEx);
  }

  // Recovers the image number from the handle address in r3; a handle two handle sizes past
  // kImageHandles gives 2.
  static uint32_t Index(const PPCContext& ctx) {
    return (uint32_t(ctx.r3) - addr::kImageHandles) / blocks::kResourceHandleSize;
  }
  uint32_t Block(uint32_t n) { return rex::Load32(base(), addr::kEmuBlockTable + 4 * n); }
  uint32_t Map(uint32_t address) {
    Call(addr::kEmuMapAddress, {address});
    return uint32_t(Result());
  }
  uint32_t Poll() {
    Call(addr::kEmuImagesPoll);
    return uint32_t(Result());
  }
  size_t ErrorLines() {
    size_t n = 0;
    for (const auto& line : LogLines()) n += line.level == spdlog::level::err;
    return n;
  }

  std::array<Bytes, 7> images_;
  std::array<Load, 7> loads_;
  // Only seven blocks are requested, so 99 matches none of them and every allocation succeeds
  // unless a test changes it.
  uint32_t failing_block_ = 99;
  rex::testing::Fake* heap_ = nullptr;
  rex::testing::Fake* start_ = nullptr;
  rex::testing::Fake* release_ = nullptr;
};

TEST_F(MemoryBlocksTest, ImagesLoadIntoProgramMemoryAndTheBlocksOnceTheManagerIsDone) {
  Call(addr::kEmuPageTableClear);
  Call(addr::kEmuImagesBegin);
  ASSERT_EQ(heap_->count(), 7u);
  for (uint32_t n = 0; n < 7; ++n) {
    const auto& c = heap_->calls()[n];
    EXPECT_EQ(std::vector<uint64_t>({c.r3, c.r4, c.r5, c.r6}),
              std::vector<uint64_t>({6, blocks::kSizes[n], addr::kBlockTags[n], 0}));
    EXPECT_NE(Block(n), 0u);
  }
  // The fake heap fills new blocks with 0xCD, so zeros here prove that the code under test cleared
  // blocks 2 and 6 itself.
  EXPECT_EQ(Read(Block(2), blocks::kSizes[2]), Bytes(blocks::kSizes[2], 0));
  EXPECT_EQ(Read(Block(6), blocks::kSizes[6]), Bytes(blocks::kSizes[6], 0));
  ASSERT_EQ(start_->count(), 7u);
  for (uint32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(start_->calls()[i].r3, addr::kImageHandles + 88 * i);
    EXPECT_EQ(rex::LoadString(base(), uint32_t(start_->calls()[i].r4)), kImageNames[i]);
    EXPECT_EQ(start_->calls()[i].r5, 6u);
  }

  // One unfinished image holds back all seven. Until it is done, program memory stays zero and the
  // page table maps nothing; the fourth poll then does all the work at once.
  loads_[5].busy_polls = 3;
  for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(Poll(), 0u);
  EXPECT_EQ(Read(addr::kProgramMemory, 16), Bytes(16, 0));
  EXPECT_EQ(Map(0x2000000), 0u);
  EXPECT_EQ(Poll(), 1u);

  EXPECT_EQ(Read(addr::kProgramMemory, kImageSizes[0]), images_[0]);
  // The program image is stored twice, with the second copy one megabyte after the first.
  EXPECT_EQ(Read(addr::kProgramMemory + 0x100000, kImageSizes[0]), images_[0]);
  // Images 1 to 3 go unchanged into blocks 0 to 2, one block number lower than the image number.
  for (uint32_t i = 1; i <= 3; ++i) EXPECT_EQ(Read(Block(i - 1), kImageSizes[i]), images_[i]) << i;

  // Whole units only; what follows them in the block is as the heap left it.
  const struct {
    uint32_t image, block, unit;
    const char* command;
  } reordered[] = {{4, 3, 4, "objcopy -I binary -O binary --reverse-bytes=4 IN OUT"},
                   {5, 4, 2, "dd if=IN of=OUT conv=swab status=none"},
                   {6, 5, 4, "objcopy -I binary -O binary --reverse-bytes=4 IN OUT"}};
  for (const auto& r : reordered) {
    SCOPED_TRACE(r.command);
    // Integer division drops the partial unit: 4099 / 4 * 4 = 4096, 1001 / 2 * 2 = 1000 and 2050 /
    // 4 * 4 = 2048.
    const uint32_t whole = kImageSizes[r.image] / r.unit * r.unit;
    const Bytes expected = Oracle(r.command, Bytes(images_[r.image].begin(), images_[r.image].begin() + whole));
    // This also stops the loop when the external tool is missing or fails, since Oracle then
    // returns no bytes.
    ASSERT_EQ(expected.size(), whole);
    EXPECT_EQ(Read(Block(r.block), whole), expected);
    // Four bytes are enough to cover the longest leftover, three bytes, so a copied tail would
    // replace at least one 0xCD.
    EXPECT_EQ(Read(Block(r.block) + whole, 4), Bytes(4, 0xCD));
  }

  ASSERT_EQ(release_->count(), 7u);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(release_->Args()[i], std::make_pair(addr::kImageHandles + 88 * i, 1u));
  EXPECT_EQ(ErrorLines(), 0u);
}

TEST_F(MemoryBlocksTest, ThePageTableAndTheBlockWindowsMapTheirEdges) {
  Call(addr::kEmuPageTableClear);
  Call(addr::kEmuImagesBegin);
  ASSERT_EQ(Poll(), 1u);
  const uint32_t b0 = Block(0), b1 = Block(1), b2 = Block(2), b6 = Block(6);
  // Pages from 0x2000000 run straight through block 2 for 0x900000 bytes. Every page from
  // 0x2900000 to 0x2FFFFFF shares the single page of block 6, so 0x2FFFFFF gives b6 + 0xFFF. The
  // windows at 0x6400000 and 0x6C00000 span one megabyte each.
  const struct {
    uint32_t address, expected;
  } cases[] = {
      {0x2000000, b2},           {0x2000FFE, b2 + 0xFFE}, {0x2001000, b2 + 0x1000}, {0x28FFFFF, b2 + 0x8FFFFF},
      {0x2900000, b6},           {0x2901000, b6},         {0x2FFF000, b6},          {0x2FFFFFF, b6 + 0xFFF},
      {0x1FFFFFF, 0},            {0x3000000, 0},          {0x6400000, b0},          {0x64FFFFF, b0 + 0xFFFFF},
      {0x6500000, 0},            {0x63FFFFF, 0},          {0x6C00000, b1},          {0x6CFFFFF, b1 + 0xFFFFF},
      {0x6D00000, 0},            {0xFFFFFFFF, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Map(c.address), c.expected) << std::hex << c.address;

  // Entries beyond the table are not set.
  const Bytes table = Read(addr::kPageTable - 4, 4 * 4096 + 8);
  Call(addr::kEmuPageTableSet, {0x3000000, 0x12345678});
  Call(addr::kEmuPageTableSet, {0x1FFF000, 0x12345678});
  EXPECT_EQ(Read(addr::kPageTable - 4, 4 * 4096 + 8), table);

  Call(addr::kEmuBlock2MB);
  EXPECT_EQ(Result(), Block(5));
  Call(addr::kEmuBlock16MB, {0x10});
  EXPECT_EQ(Result(), Block(3) + 0x10);
  // 0x800000 drops out of the offset, so 0x800010 gives the same address as 0x10 above.
  Call(addr::kEmuBlock16MBAt, {0x800010});
  EXPECT_EQ(Result(), Block(3) + 0x10);
}

TEST_F(MemoryBlocksTest, AnImageThatCannotGoInIsReportedOnceByNameAndNothingIsCopied) {
  // The two cases for an image too large for its place raise the limit together with the size;
  // otherwise the limit check would reject the image first and the other message would never
  // appear.
  const struct {
    const char* name;
    uint32_t image;
    void (*set)(Load&, uint32_t& limit);
    const char* message;
  } cases[] = {
      {"over its limit", 3, [](Load&, uint32_t& limit) { limit -= 1; },
       "machine: image file \"PAGED.BIN\" has 10000 bytes, more than its limit of 9999; the emulated machine cannot start"},
      {"failed load", 2, [](Load& l, uint32_t&) { l.failed = true; },
       "machine: image file \"DATA2.BIN\" did not load; the emulated machine cannot start"},
      {"empty", 6, [](Load& l, uint32_t&) { l.size = 0; },
       "machine: image file \"RECORDS.BIN\" did not load; the emulated machine cannot start"},
      {"program above one megabyte", 0, [](Load& l, uint32_t& limit) { l.size = limit = 0x100004; },
       "machine: image file \"PROG.BIN\" has 1048580 bytes, more than its place in the machine holds (1048576); "
       "the emulated machine cannot start"},
      {"larger than its block", 1, [](Load& l, uint32_t& limit) { l.size = limit = 0x100001; },
       "machine: image file \"DATA1.BIN\" has 1048577 bytes, more than its place in the machine holds (1048576); "
       "the emulated machine cannot start"},
  };
  Call(addr::kEmuPageTableClear);
  Call(addr::kEmuImagesBegin);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    // The blocks stay allocated between cases; only the load is started again, after which a new
    // failure must be reported afresh.
    Call(addr::kEmuImagesLoadStart);
    const uint32_t good_size = loads_[c.image].size;
    uint32_t limit = rex::Load32(base(), addr::kImageSizeLimits + 4 * c.image);
    c.set(loads_[c.image], limit);
    // The original guest buffer holds only good_size bytes, so a larger size needs a buffer that
    // really is that long.
    if (loads_[c.image].size > good_size) loads_[c.image].data = Alloc(loads_[c.image].size);
    LayWords(addr::kImageSizeLimits + 4 * c.image, {limit});
    // A recognisable value that must survive, showing that a failed start does not touch the
    // latch.
    rex::Store32(base(), addr::kSystemLatch, 0x5A5A5A5A);
    const size_t released = release_->count();

    EXPECT_EQ(Poll(), 0u);
    // The second poll must fail quietly: the error count below is still 1 after both.
    EXPECT_EQ(Poll(), 0u);
    EXPECT_TRUE(Logged(c.message));
    EXPECT_EQ(ErrorLines(), 1u);
    EXPECT_EQ(Read(addr::kProgramMemory, 16), Bytes(16, 0));
    EXPECT_EQ(rex::Load32(base(), addr::kSystemLatch), 0x5A5A5A5Au);
    EXPECT_EQ(Map(0x2000000), 0u);
    EXPECT_EQ(release_->count(), released);

    // Puts size, data and limit back and clears the failed flag, so that the next case has just
    // one bad image. The bytes are copied again because the data may now be in the larger buffer.
    loads_[c.image] = Load{good_size, loads_[c.image].data};
    Put(loads_[c.image].data, images_[c.image]);
    LayWords(addr::kImageSizeLimits + 4 * c.image, {good_size});
  }
}

TEST_F(MemoryBlocksTest, ABlockThatCannotBeAllocatedIsLoggedAndNeverFilledOrCopiedInto) {
  failing_block_ = 2;
  // With memset replaced by a fake, each clearing call is recorded. Blocks 2 and 6 are normally
  // cleared, so a single call, aimed at block 6, shows that the missing block was skipped.
  auto& fill = FakeAt(guest::kMemset);
  Call(addr::kEmuImagesBegin);
  EXPECT_TRUE(Logged("machine: memory block 2 (9437184 bytes) could not be allocated"));
  EXPECT_EQ(Block(2), 0u);
  ASSERT_EQ(fill.count(), 1u);
  EXPECT_EQ(fill.calls()[0].r3, Block(6));
  EXPECT_EQ(Poll(), 0u);
  // Image 3 is the one that belongs in block 2, hence its name in the message.
  EXPECT_TRUE(Logged("machine: image file \"PAGED.BIN\" has no memory block to go to; the emulated machine cannot start"));

  // A block window whose block is missing maps nothing.
  rex::Store32(base(), addr::kEmuBlockTable, 0);
  // Simply adding the offset to the empty table entry would give 0x10, which looks like a valid
  // address; the result must be 0.
  EXPECT_EQ(Map(0x6400010), 0u);
}

}  // namespace
}  // namespace game::machine::testing
