// The data file of saved content: loads accept sound files and reject every damaged one without
// touching the destination; the content-size estimate. zlib's crc32 is the CRC oracle.

#include <zlib.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "rex/testing/guest_test.h"

namespace game::services {
namespace {

constexpr uint32_t kVersion = content_task::kVersionWord;

void PutWord(std::vector<uint8_t>& out, size_t at, uint32_t word) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(word >> (24 - 8 * i));
}

// A DataBlob as the format describes it, built here from the bytes and zlib's CRC.
std::vector<uint8_t> Blob(const std::vector<uint8_t>& payload, uint32_t version = kVersion) {
  std::vector<uint8_t> out(16 + payload.size());
  PutWord(out, 0, 100);
  PutWord(out, 4, version);
  PutWord(out, 8, uint32_t(crc32(0, payload.data(), uInt(payload.size()))));
  PutWord(out, 12, uint32_t(payload.size()));
  if (!payload.empty()) std::memcpy(out.data() + 16, payload.data(), payload.size());
  return out;
}

std::vector<uint8_t> Payload(size_t n) {
  std::vector<uint8_t> p(n);
  for (size_t i = 0; i < n; ++i) p[i] = uint8_t(i * 37 + 11);
  return p;
}

class DataBlobTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    Call(addr::kCrc32BuildTable);
    rex::Store32(base(), addr::kContentTask + content_task::kVersion, kVersion);
  }
  // Runs the accept routine over the file with a destination of `capacity` bytes filled with 0xEE.
  bool Accept(const std::vector<uint8_t>& file, uint32_t capacity) {
    destination_ = Alloc(capacity + 16);
    rex::FillGuest(base(), destination_, 0xEE, capacity + 16);
    rex::Store32(base(), addr::kContentTask + content_task::kPayload, destination_);
    rex::Store32(base(), addr::kContentTask + content_task::kPayloadLength, capacity);
    const uint32_t bytes = GuardedInput(std::span<const uint8_t>(file.data(), file.size()));
    Call(addr::kContentAcceptLoadedData, {bytes, file.size()});
    return uint8_t(Result()) != 0;
  }
  std::vector<uint8_t> Destination(uint32_t n) {
    std::vector<uint8_t> out(n);
    for (uint32_t i = 0; i < n; ++i) out[i] = rex::Load8(base(), destination_ + i);
    return out;
  }
  uint32_t destination_ = 0;
};

TEST_F(DataBlobTest, SoundFileIsCopiedAndItsLengthReplacesTheCapacity) {
  const std::vector<uint8_t> payload = Payload(1352);
  ASSERT_TRUE(Accept(Blob(payload), 2000));
  EXPECT_EQ(Destination(1352), payload);
  EXPECT_EQ(rex::Load32(base(), addr::kContentTask + content_task::kPayloadLength), 1352u);
  EXPECT_EQ(rex::Load8(base(), destination_ + 1352), 0xEE);  // nothing past the payload
}

TEST_F(DataBlobTest, DamagedFilesAreRefusedAndTheDestinationStaysUntouched) {
  const std::vector<uint8_t> good = Blob(Payload(64));
  auto with_word = [&](size_t at, uint32_t word) {
    std::vector<uint8_t> f = good;
    PutWord(f, at, word);
    return f;
  };
  std::vector<uint8_t> flipped = good;
  flipped[40] ^= 1;
  std::vector<uint8_t> header_only = with_word(12, 1);
  header_only.resize(16);
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    uint32_t capacity;
  } cases[] = {
      {"wrong magic", with_word(0, 101), 64},
      {"other version", with_word(4, 0x20110517), 64},
      {"CRC mismatch", flipped, 64},
      {"length past the end", with_word(12, 65), 64},
      {"length near 2^32", with_word(12, 0xFFFFFFF8u), 64},
      {"under 16 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 15), 64},
      {"header only, length 1", header_only, 64},
      {"larger than the capacity", good, 63},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Accept(c.file, c.capacity));
    EXPECT_EQ(Destination(c.capacity), std::vector<uint8_t>(c.capacity, 0xEE));
    EXPECT_EQ(rex::Load32(base(), addr::kContentTask + content_task::kPayloadLength), c.capacity);
  }
}

TEST_F(DataBlobTest, EmptyPayloadIsSound) {
  EXPECT_TRUE(Accept(Blob({}), 8));
  EXPECT_EQ(rex::Load32(base(), addr::kContentTask + content_task::kPayloadLength), 0u);
}

TEST_F(DataBlobTest, SizeEstimateFollowsThePackageRule) {
  // B = ceil(S / 4096) + 2; the 170-block edge is where a second level begins.
  const struct {
    uint64_t file_size, bytes_needed;
  } cases[] = {
      {1368, 126976},                       // B 3: L1 1
      {1048592, 1191936},                   // B 259: L1 2, L2 1
      {168 * 4096, (2 + 170 + 26) * 4096},  // B 170: one level
      {169 * 4096, ((2 + 1) * 2 + 171 + 26) * 4096},  // B 171: L1 2, L2 1
      {0, (2 + 2 + 26) * 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file_size);
    Call(addr::kContentSizeEstimate, {c.file_size});
    EXPECT_EQ(Result(), c.bytes_needed);
  }
}

}  // namespace
}  // namespace game::services
