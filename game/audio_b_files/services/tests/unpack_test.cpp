/*
 * Checks the guest's unpacking routines against blobs and token streams made by a Python reference
 * packer. The fixture writes the plain bytes to a file, runs the packer, reads its result back,
 * lays it in guest memory, calls the routine and compares the bytes it wrote. Guest areas obtained
 * through Guarded are remembered with their guard bytes, so a test calls ExpectGuardsIntact after
 * its last unpacking to catch writes outside them. The header size test builds its input by hand
 * and needs no packer.
 */
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "game/audio_b_base/testing/audio_b_test.h"
#include "game/audio_b_files/addresses.h"
#include "rex/testing/oracle.h"

namespace game::audio_b_files {
namespace {

using Bytes = std::vector<uint8_t>;

class UnpackTest : public audio_b_base::AudioBTest {
 protected:
  static constexpr uint32_t kGuard = 64;
  static constexpr uint8_t kGuardByte = 0xA5;

  Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened yields an empty vector, which the tests treat like a packer that
    // did not run.
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // The reference packer's blob of `expanded` (256 stored bytes and the payload).
  Bytes Pack(const Bytes& expanded, bool literals_only = false) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the packer opens it.
    std::ofstream(files_.Path("in"), std::ios::binary)
        .write(reinterpret_cast<const char*>(expanded.data()), std::streamsize(expanded.size()));
    const std::string command = std::string("python3 ") + PACK_ORACLE + " blob " + files_.Path("in") + " " +
                                files_.Path("out") + (literals_only ? " literals" : "");
    if (!rex::testing::RunCommand(command)) return {};
    return ReadFile(files_.Path("out"));
  }
  // The reference packer's raw stream of `tokens`.
  Bytes Stream(const std::string& tokens) {
    if (!rex::testing::RunCommand(std::string("python3 ") + PACK_ORACLE + " tokens " + files_.Path("s") + " " + tokens))
      return {};
    return ReadFile(files_.Path("s"));
  }
  // A guest area of `size` bytes between guard bytes.
  uint32_t Guarded(uint32_t size) {
    const uint32_t area = Alloc(size + 2 * kGuard);
    // The fill covers the middle too, so output bytes the routine never wrote read back as 0xA5.
    rex::FillGuest(base(), area, kGuardByte, size + 2 * kGuard);
    // Stores the start of the lower guard, not the address returned, which lies kGuard bytes
    // higher.
    guarded_.push_back({area, size});
    return area + kGuard;
  }
  void ExpectGuardsIntact() {
    for (const auto& [area, size] : guarded_) {
      for (uint32_t i = 0; i < kGuard; ++i) {
        ASSERT_EQ(rex::Load8(base(), area + i), kGuardByte) << "below an area";
        ASSERT_EQ(rex::Load8(base(), area + kGuard + size + i), kGuardByte) << "above an area";
      }
    }
  }
  void Lay(uint32_t at, const Bytes& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) rex::Store8(base(), at + uint32_t(i), bytes[i]);
  }
  Bytes Read(uint32_t at, size_t n) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = rex::Load8(base(), at + uint32_t(i));
    return out;
  }
  // Unpacks `blob` to a separate buffer or in its own place; the result and the buffer's bytes.
  std::pair<uint32_t, Bytes> Unpack(const Bytes& blob, uint32_t total, bool in_place) {
    const uint32_t scratch = Guarded(260);
    const uint32_t n = uint32_t(blob.size());
    uint32_t source, buffer;
    if (in_place) {
      // In place, the one area must hold the larger of blob and output: a compressible blob is
      // shorter than its output, a random one longer.
      source = buffer = Guarded(std::max(n, total));
    } else {
      source = Guarded(n);
      buffer = Guarded(total);
    }
    Lay(source, blob);
    const uint32_t result = CallR(addr::kSndBUnpackInPlace, {scratch, source, n, buffer, total});
    // The buffer is read back even when unpacking failed, so its bytes mean something only beside
    // a matching result.
    return {result, Read(buffer, total)};
  }

  // Payloads that pack well: runs from a small alphabet mixed with copies of earlier bytes.
  static Bytes Compressible(std::mt19937& rng, size_t size) {
    Bytes out;
    while (out.size() < size) {
      if (out.size() > 8 && rng() % 3 != 0) {
        const size_t from = rng() % out.size(), length = 3 + rng() % 300;
        // The output grows by one byte per step, so the source index stays below its end and a
        // copy may read bytes it has just added. With 10 bytes, from = 8 and length = 5 it reads
        // 8, 9, 10, 11, 12, which repeats the last two bytes.
        for (size_t i = 0; i < length && out.size() < size; ++i) out.push_back(out[from + i % (out.size() - from)]);
      } else {
        for (uint32_t i = rng() % 8; i > 0 && out.size() < size; --i) out.push_back(uint8_t('a' + rng() % 4));
      }
    }
    return out;
  }
  static Bytes Random(std::mt19937& rng, size_t size) {
    Bytes out(size);
    for (auto& b : out) b = uint8_t(rng());
    return out;
  }

  rex::testing::OracleFiles files_;
  std::vector<std::pair<uint32_t, uint32_t>> guarded_;
};

TEST_F(UnpackTest, SizesFromTheHeader) {
  // The size is little-endian at bytes 8-11 and the expanded size adds the 256 stored bytes: 0x10
  // gives 16 and 272. A 12-byte blob is just long enough to hold the field, 11 gives -1. A
  // negative payload size is passed on as it is, but its expanded size is -1.
  const struct {
    Bytes bytes;  // bytes 8-11
    uint32_t blob_size;
    int32_t payload, expanded;
  } cases[] = {
      {{0x10, 0, 0, 0}, 16, 16, 272},
      {{0, 0, 0, 0x80}, 16, int32_t(0x80000000), -1},
      {{0x01, 0x02, 0x03, 0x04}, 12, 0x04030201, 0x04030301},
      {{0x10, 0, 0, 0}, 11, -1, -1},
      {{0x00, 0xFF, 0xFF, 0x7F}, 16, 0x7FFFFF00, -1},  // the expanded size would not fit
  };
  const uint32_t blob = Alloc(16), out = Alloc(4);
  for (const auto& c : cases) {
    Lay(blob + 8, c.bytes);
    EXPECT_EQ(int32_t(CallR(addr::kSndBPackedPayloadSize, {blob, c.blob_size, out})), c.payload);
    EXPECT_EQ(SWord(out), c.payload);
    EXPECT_EQ(int32_t(CallR(addr::kSndBUnpackedSize, {blob, c.blob_size, out})), c.expanded);
    EXPECT_EQ(SWord(out), c.expanded);
  }
}

TEST_F(UnpackTest, SeededPayloadsRoundTripApartAndInPlace) {
  std::mt19937 rng(89);
  const size_t sizes[] = {0, 1, 3, 100, 4096, 30000, 65536, 1 + rng() % 65536};
  for (size_t size : sizes) {
    // The first 256 bytes are the part the packer stores unpacked; the compressible payload
    // follows them.
    Bytes expanded = Random(rng, 256);
    const Bytes payload = Compressible(rng, size);
    expanded.insert(expanded.end(), payload.begin(), payload.end());
    const Bytes blob = Pack(expanded);
    ASSERT_FALSE(blob.empty()) << "the packer did not run";
    for (bool in_place : {false, true}) {
      SCOPED_TRACE(testing::Message() << size << (in_place ? " in place" : " apart"));
      const auto [result, bytes] = Unpack(blob, uint32_t(expanded.size()), in_place);
      EXPECT_EQ(result, expanded.size());
      EXPECT_TRUE(bytes == expanded);
    }
  }
  ExpectGuardsIntact();
}

TEST_F(UnpackTest, RandomPayloadsExpandApartButCannotBeUnpackedInPlace) {
  std::mt19937 rng(7);
  const Bytes expanded = Random(rng, 256 + 4096);
  // Random bytes offer few matches, so the stream outgrows the payload both with the packer's own
  // choice of tokens and with literals alone.
  for (bool literals_only : {false, true}) {
    const Bytes blob = Pack(expanded, literals_only);
    ASSERT_FALSE(blob.empty()) << "the packer did not run";
    EXPECT_EQ(Unpack(blob, uint32_t(expanded.size()), false), std::make_pair(uint32_t(expanded.size()), expanded));
    // The stream is longer than the payload: writing would overtake the reading.
    EXPECT_EQ(Unpack(blob, uint32_t(expanded.size()), true).first, 0u);
  }
  ExpectGuardsIntact();
}

TEST_F(UnpackTest, ShortBlobsFailAndAnEmptyPayloadGivesTheStoredBytes) {
  std::mt19937 rng(3);
  Bytes expanded = Random(rng, 256);
  const Bytes blob = Pack(expanded);
  // With no payload the blob is the 16-byte header plus the 256 stored bytes.
  ASSERT_EQ(blob.size(), 272u);
  EXPECT_EQ(Unpack(blob, 256, false), std::make_pair(256u, expanded));
  EXPECT_EQ(Unpack(blob, 256, true), std::make_pair(256u, expanded));
  // Dropping the first byte leaves 271 bytes, one short of that minimum, and also shifts the
  // header fields.
  const Bytes short_blob(blob.begin() + 1, blob.end());
  EXPECT_EQ(Unpack(short_blob, 256, false).first, 0u);
  ExpectGuardsIntact();
}

TEST_F(UnpackTest, TokenStreams) {
  // L takes a byte in hex; M takes a distance d and a length, and copies from d + 3 bytes back. In
  // "L61 L62 L63 L64 M1,5" the copy starts four back, at 'a', and its fifth byte is the 'a' it
  // wrote first. The smallest reach is three bytes, so M0,3 after two literals fails.
  const struct {
    std::string tokens;
    uint32_t k;
    std::string expect;  // in decoding order (the output reversed); empty: the decoding fails
  } cases[] = {
      {"L61 L62 L63", 3, "abc"},
      {"L61 L62 L63 M0,3", 6, "abcabc"},  // d = 0 repeats the three bytes just written
      {"L61 L62 L63 L64 M1,5", 9, "abcdabcda"},  // a copy may overlap what it writes
      {"L61 L62 L63 M0,311", 314, ""},  // filled in below
      {"M0,3", 3, ""},                  // copies from beyond the output
      {"L61 L62 M0,3", 5, ""},          // copies from beyond the output
      {"L61 L62 L63 M0,4", 6, ""},      // writes below the output
      {"L61 L62", 3, ""},               // the stream runs out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tokens);
    std::string expect = c.expect;
    // Three literals and 311 copied bytes make 314 letters of repeated "abc"; left empty, this row
    // would be taken for an expected failure.
    if (c.tokens.find("311") != std::string::npos)
      for (int i = 0; i < 314; ++i) expect += "abc"[i % 3];
    const Bytes stream = Stream(c.tokens);
    ASSERT_FALSE(stream.empty()) << "the packer did not run";
    const uint32_t s = Guarded(uint32_t(stream.size())), out = Guarded(c.k);
    Lay(s, stream);
    // Clears just the output, leaving the guards as they are.
    rex::FillGuest(base(), out, 0, c.k);
    const uint32_t result = CallR(addr::kSndBUnpackCore, {s, uint32_t(stream.size()), out, c.k});
    if (expect.empty()) {
      EXPECT_EQ(result, 0u);
    } else {
      EXPECT_EQ(result, c.k);
      const Bytes bytes = Read(out, c.k);
      // Decoding fills the output from its high end down, so reading it backwards gives the order
      // of the tokens.
      EXPECT_EQ(std::string(bytes.rbegin(), bytes.rend()), expect);
    }
  }
  ExpectGuardsIntact();
}

TEST_F(UnpackTest, TruncatedStreamsFail) {
  std::mt19937 rng(11);
  Bytes expanded = Random(rng, 256);
  const Bytes payload = Compressible(rng, 2000);
  expanded.insert(expanded.end(), payload.begin(), payload.end());
  const Bytes blob = Pack(expanded);
  ASSERT_FALSE(blob.empty()) << "the packer did not run";
  // Strips the header in front and the stored bytes at the end, leaving the bare stream that the
  // core routine takes.
  const Bytes stream(blob.begin() + 16, blob.end() - 256);
  for (uint32_t cut : {1u, 2u, uint32_t(stream.size() / 2)}) {
    // The stream is consumed from its end, so cutting the front removes the bytes read last and
    // the decoder runs out before it has produced 2000 bytes.
    const Bytes tail(stream.begin() + cut, stream.end());
    const uint32_t s = Guarded(uint32_t(tail.size())), out = Guarded(2000);
    Lay(s, tail);
    EXPECT_EQ(CallR(addr::kSndBUnpackCore, {s, uint32_t(tail.size()), out, 2000}), 0u) << cut;
  }
  ExpectGuardsIntact();
}

}  // namespace
}  // namespace game::audio_b_files
