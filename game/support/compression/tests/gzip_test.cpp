// The gzip wrappers against the gzip program, python3's gzip and zlib modules, and zlib itself as a
// second reader: round trips both ways over many sizes, the streaming inflater fed random chunks
// into 16 KB windows, damaged input, windows that must not be written past, and the state table.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/support/addresses.h"
#include "game/support/inflate_stream_layout.h"
#include "game/support/testing/oracle.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace {

using game::support::testing::RunPython;
using game::support::testing::RunTool;
using rex::Load32;

constexpr uint32_t kWindow = 0x4000;  // the resource manager's output window
// A stray write of this same byte value would go unseen, so a fence catches a write only when it
// changes the byte.
constexpr uint8_t kCanary = 0xA5;
constexpr uint32_t kCanaryBytes = 64;

// Text-like data that compresses, or noise that does not.
std::string Data(size_t size, uint32_t seed, bool noise) {
  // The generator is seeded, so the same size, seed and kind give the same bytes on each run and a
  // failure can be repeated.
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  static const char* words[] = {"corvane ", "race ", "lap ", "0123 ", "\n", "engine ", "zz"};
  // The loop has no step of its own: both branches advance i, noise by one byte and text by up to
  // a whole word. Size 0 skips it and gives an empty string.
  for (size_t i = 0; i < size;) {
    if (noise) {
      s[i++] = char(rng());
    } else {
      // The last word is cut where the size is reached, so the result is exactly size bytes long;
      // with size 1 only the first letter of the chosen word is kept.
      for (const char* w = words[rng() % 7]; *w && i < size; ++w) s[i++] = *w;
    }
  }
  return s;
}

// Reads the data on standard input. With -n neither a name nor a time goes into the header, which
// leaves it at the plain 10 bytes that the cuts in the truncation test count on. A failed run is
// recorded, but its output is still returned.
std::string GzipTool(const std::string& data) {
  auto r = RunTool("gzip -c -n -6", data);
  EXPECT_TRUE(r.ok);
  return r.out;
}

// Drives the guest functions through Call, with guest addresses as arguments, and reads the
// results back from guest memory. Output windows come from Fenced, which remembers each one for
// ExpectFencesIntact; googletest builds a new fixture for each test, so the list starts empty.
class GzipTest : public rex::testing::GuestTest {
 protected:
  // Guest bytes with canaries before and after, so a write outside the window shows.
  uint32_t Fenced(uint32_t size) {
    // For a size of 1000 the block takes 1128 bytes: canaries at 0 to 63, the window at 64 to
    // 1063, canaries again at 1064 to 1127.
    const uint32_t block = Alloc(size + 2 * kCanaryBytes);
    // The window itself is filled too, so bytes the call left unwritten read back as the canary
    // value.
    rex::FillGuest(base(), block, kCanary, size + 2 * kCanaryBytes);
    // The start of the block is kept, not the window's address returned below; the check adds the
    // front canaries back when it looks behind the window.
    fences_.emplace_back(block, size);
    return block + kCanaryBytes;
  }
  // Checks the fences made so far in the test, not just the latest. A failed ASSERT leaves only
  // this helper, so the calling test carries on with the failure recorded.
  void ExpectFencesIntact() {
    for (auto [block, size] : fences_) {
      for (uint32_t i = 0; i < kCanaryBytes; ++i) {
        ASSERT_EQ(rex::Load8(base(), block + i), kCanary) << "written before a window";
        ASSERT_EQ(rex::Load8(base(), block + kCanaryBytes + size + i), kCanary) << "written past a window";
      }
    }
  }
  std::string Read(uint32_t a, uint32_t n) {
    std::string s(n, '\0');
    rex::CopyFromGuest(base(), a, s.data(), n);
    return s;
  }
  // The guest functions sign-extend their result to 64 bits; cutting it to 32 gives zlib's
  // negative codes back, such as -5. It means something only after a call that sets r3, which
  // Init, SetOutput and Destroy do not.
  int32_t R() const { return int32_t(Result()); }

  // One-shot call: the result and, on success, what it wrote.
  int32_t OneShot(uint32_t fn, const std::string& src, uint32_t capacity, std::string* out, uint32_t* size_after) {
    const uint32_t in = GuardedInput(src);
    const uint32_t dst = Fenced(capacity);
    // This guest word goes in as the capacity and comes back as the number of bytes written. A
    // failed call leaves the capacity in it, which the tests check through size_after.
    const uint32_t size_ref = Alloc(4);
    rex::Store32(base(), size_ref, capacity);
    Call(fn, {dst, size_ref, in, src.size()});
    *size_after = Load32(base(), size_ref);
    // The minimum keeps the read inside the window even if a wrong size came back. After a failure
    // the size is still the capacity, so out then receives the whole window, canary filling
    // included.
    if (out) *out = Read(dst, std::min(*size_after, capacity));
    ExpectFencesIntact();
    return R();
  }

  // The resource manager's loop: every chunk is fed until it is used up, each call with a fresh
  // window; the output is what the output total grew by. Returns the last result.
  int32_t Stream(uint32_t record, const std::string& gz, std::mt19937& rng, std::string* out, uint32_t window = kWindow) {
    // One window serves the whole stream, so its bytes must be copied out after each feed, before
    // the next one writes over them.
    const uint32_t win = Fenced(window);
    Call(game::sup::kInflateStreamBegin, {record, win, window});
    if (R() != 0) return R();
    int32_t r = 0;
    for (size_t at = 0; at < gz.size();) {
      // Between 1 and 20000 bytes, clipped to what is left. The small chunks can split the gzip
      // header or trailer, the large ones can expand past the window.
      const size_t n = std::min<size_t>(gz.size() - at, 1 + rng() % 20000);
      const uint32_t chunk = GuardedInput(std::string_view(gz).substr(at, n));
      at += n;
      // Repeating the same arguments does not feed the chunk twice: 3 is answered only while input
      // is left over, and Feed then ignores its arguments and goes on from the record's own
      // position. A chunk that fills two windows with input left each time, and then part of a
      // third, answers 3, 3, 0.
      do {
        // The total counts from Begin, so the difference across one feed is what that feed wrote
        // at the start of the window. It stays readable after the stream has ended, because the
        // counters are mirrored first and the end changes only the state.
        const uint32_t before = Load32(base(), record + game::support::inflate_stream::kTotalOut);
        // This has to come before each feed: the last one moved the record's output position
        // forward and used up its room. With no room left inflate cannot go on and reports a
        // buffer error, which ends the stream.
        Call(game::sup::kInflateStreamSetOutput, {record, win, window});
        Call(game::sup::kInflateStreamFeed, {record, chunk, n});
        r = R();
        *out += Read(win, Load32(base(), record + game::support::inflate_stream::kTotalOut) - before);
      } while (r == game::support::inflate_stream::kOutputFull);
      // A feed answers 0 both when it wants more input and when the data has ended; only the state
      // tells them apart. Going on after the end would turn the good result into -2.
      if (r != 0 || int32_t(Load32(base(), record + game::support::inflate_stream::kState)) != game::support::inflate_stream::kActive) break;
    }
    ExpectFencesIntact();
    return r;
  }

  uint32_t NewRecord() {
    const uint32_t record = Alloc(game::support::inflate_stream::kSize);
    // The junk makes sure that Init does the clearing. Left in place, it would give a state that
    // is neither idle nor ended, and Begin would refuse the record.
    rex::FillGuest(base(), record, 0xEE, game::support::inflate_stream::kSize);
    Call(game::sup::kInflateStreamInit, {record});
    return record;
  }
  int32_t State(uint32_t record) { return int32_t(Load32(base(), record + game::support::inflate_stream::kState)); }

  // The start of each fenced block, front canaries included, and the size of the window inside it.
  std::vector<std::pair<uint32_t, uint32_t>> fences_;
};

TEST_F(GzipTest, OneShotRoundTripsWithTheGzipProgramBothWays) {
  // The two largest sizes exceed both deflate's 32 KB history and the 65535 bytes that one stored
  // block can hold; size 0 covers a stream with no data at all.
  for (size_t size : {size_t(0), size_t(1), size_t(12), size_t(1000), size_t(65543), size_t(300000)}) {
    for (bool noise : {false, true}) {
      SCOPED_TRACE(testing::Message() << size << (noise ? " noise" : " text"));
      const std::string data = Data(size, uint32_t(size), noise);
      // Ours, read back by the gzip program.
      const uint32_t room = uint32_t(size + size / 100 + 64);
      std::string packed;
      uint32_t packed_size = 0;
      ASSERT_EQ(OneShot(game::sup::kGzipCompress, data, room, &packed, &packed_size), Z_OK);
      const auto unpacked = RunTool("gzip -dc", packed);
      ASSERT_TRUE(unpacked.ok);
      EXPECT_EQ(unpacked.out, data);
      // The gzip program's, read by ours into exactly the room it needs; one byte less is -5 and
      // leaves the size alone.
      const std::string theirs = GzipTool(data);
      std::string got;
      uint32_t got_size = 0;
      // For size 0 the capacity is 0 as well. Window accepts that without a range check and still
      // passes a non-null pointer, which zlib insists on, so the empty stream can reach its end.
      ASSERT_EQ(OneShot(game::sup::kGzipUncompress, theirs, uint32_t(size), &got, &got_size), Z_OK);
      EXPECT_EQ(got_size, size);
      EXPECT_EQ(got, data);
      if (size > 0) {
        EXPECT_EQ(OneShot(game::sup::kGzipUncompress, theirs, uint32_t(size - 1), nullptr, &got_size), Z_BUF_ERROR);
        // The size reference is written only at the stream's end, so it still holds the capacity
        // that was passed in.
        EXPECT_EQ(got_size, size - 1);
      }
    }
  }
}

TEST_F(GzipTest, TwelveCharactersThroughHundredByteBuffers) {
  std::string packed, back;
  uint32_t n = 0;
  ASSERT_EQ(OneShot(game::sup::kGzipCompress, "twelve chars", 100, &packed, &n), Z_OK);
  ASSERT_EQ(OneShot(game::sup::kGzipUncompress, packed, 100, &back, &n), Z_OK);
  EXPECT_EQ(n, 12u);
  EXPECT_EQ(back, "twelve chars");
  // Too small a destination for the compressed form is a buffer error too.
  EXPECT_EQ(OneShot(game::sup::kGzipCompress, Data(5000, 1, true), 100, nullptr, &n), Z_BUF_ERROR);
  EXPECT_EQ(n, 100u);
}

TEST_F(GzipTest, StreamingMatchesPythonsGzipOverRandomChunks) {
  // python3 writes the streams; each is read by the inflater in random chunks into 16 KB windows.
  const auto py = RunPython(
      "import gzip, random, sys\n"
      "r = random.Random(7)\n"
      "for n in (0, 1, 100, 16384, 16385, 70000, 400000):\n"
      "  data = bytes(r.choice(b'abcabcxyz\\n ') for _ in range(n)) if n % 2 else r.randbytes(n)\n"
      "  gz = gzip.compress(data, compresslevel=1 + n % 9, mtime=0)\n"
      "  sys.stdout.buffer.write(b'%d %d\\n' % (len(data), len(gz)) + data + gz)\n",
      "");
  ASSERT_TRUE(py.ok);
  std::mt19937 rng(11);
  size_t at = 0, cases = 0;
  while (at < py.out.size()) {
    // Each case is a line with two lengths, then the data and the gzip bytes with nothing between
    // them. The search for a newline works only from the start of a case, since the data holds
    // newlines of its own. For "0 20" at offset 0, eol is 4, the data is empty, the gzip bytes run
    // from 5 to 24 and the next case starts at 25.
    const size_t eol = py.out.find('\n', at);
    size_t n = 0, g = 0;
    ASSERT_EQ(std::sscanf(py.out.c_str() + at, "%zu %zu", &n, &g), 2);
    const std::string data = py.out.substr(eol + 1, n), gz = py.out.substr(eol + 1 + n, g);
    at = eol + 1 + n + g;
    SCOPED_TRACE(n);
    const uint32_t record = NewRecord();
    std::string out;
    EXPECT_EQ(Stream(record, gz, rng, &out), 0);
    EXPECT_EQ(State(record), game::support::inflate_stream::kEnded) << "the stream ends with its data";
    EXPECT_EQ(out, data);
    EXPECT_EQ(Load32(base(), record + game::support::inflate_stream::kTotalOut), uint32_t(n));
    // The trailer counts as input, so equality shows that the checksum and length were read too
    // and that nothing was left over.
    EXPECT_EQ(Load32(base(), record + game::support::inflate_stream::kTotalIn), uint32_t(g));
    // The record keeps zlib's own code, 1 at the end of the data, while the caller of the feed is
    // told 0.
    EXPECT_EQ(int32_t(Load32(base(), record + game::support::inflate_stream::kLastResult)), Z_STREAM_END);
    // Ended: a further feed is refused and changes nothing.
    Call(game::sup::kInflateStreamFeed, {record, GuardedInput(gz), gz.size()});
    // The state is tested before the inflater is looked up, and this refusal writes nothing into
    // the record, not even the last result.
    EXPECT_EQ(R(), Z_STREAM_ERROR);
    EXPECT_EQ(State(record), game::support::inflate_stream::kEnded);
    ++cases;
  }
  // Matches the seven lengths in the script; without it, empty or short output from python would
  // pass with too few cases read.
  EXPECT_EQ(cases, 7u);
}

TEST_F(GzipTest, AWindowFilledFirstContinuesWithTheLeftOverInput) {
  const std::string data = Data(50000, 3, false);
  const std::string gz = GzipTool(data);
  const uint32_t record = NewRecord();
  // The window is far smaller than the 50000 bytes of data, so a single chunk holding the whole
  // stream needs at least 50 feeds.
  const uint32_t win = Fenced(1000);
  const uint32_t chunk = GuardedInput(gz);
  Call(game::sup::kInflateStreamBegin, {record, win, 1000});
  ASSERT_EQ(R(), 0);
  // The first feed needs no SetOutput, because Begin has already stored the window in the record.
  Call(game::sup::kInflateStreamFeed, {record, chunk, gz.size()});
  ASSERT_EQ(R(), game::support::inflate_stream::kOutputFull);
  std::string out = Read(win, 1000);
  EXPECT_GT(Load32(base(), record + game::support::inflate_stream::kAvailIn), 0u);
  // The same chunk passed again is not consumed twice: the stream goes on from where it stopped.
  int32_t r = game::support::inflate_stream::kOutputFull;
  while (r == game::support::inflate_stream::kOutputFull) {
    const uint32_t before = Load32(base(), record + game::support::inflate_stream::kTotalOut);
    Call(game::sup::kInflateStreamSetOutput, {record, win, 1000});
    Call(game::sup::kInflateStreamFeed, {record, chunk, gz.size()});
    r = R();
    out += Read(win, Load32(base(), record + game::support::inflate_stream::kTotalOut) - before);
  }
  EXPECT_EQ(r, 0);
  EXPECT_EQ(out, data);
  ExpectFencesIntact();
}

TEST_F(GzipTest, ZlibWrappedAndRawDeflateAreRefused) {
  const auto py = RunPython(
      "import sys, zlib\n"
      "d = b'hello hello hello ' * 40\n"
      "c = zlib.compressobj(6, zlib.DEFLATED, -15)\n"
      "raw = c.compress(d) + c.flush()\n"
      "sys.stdout.buffer.write(len(zlib.compress(d)).to_bytes(4, 'big') + zlib.compress(d) + raw)\n",
      "");
  ASSERT_TRUE(py.ok);
  // The script writes a 4-byte big-endian length, the zlib stream of that length, and then the raw
  // deflate data up to the end.
  const uint32_t zlen = rex::LoadBE32(py.out.data());
  for (const std::string& bad : {py.out.substr(4, zlen), py.out.substr(4 + zlen)}) {
    uint32_t n = 0;
    // Setting up the inflater succeeds for both inputs; the error comes from the first inflate
    // call, which finds no gzip signature in the first two bytes.
    EXPECT_EQ(OneShot(game::sup::kGzipUncompress, bad, 4096, nullptr, &n), Z_DATA_ERROR);
    EXPECT_EQ(n, 4096u);
    const uint32_t record = NewRecord();
    std::mt19937 rng(1);
    std::string out;
    EXPECT_EQ(Stream(record, bad, rng, &out), Z_DATA_ERROR);
    EXPECT_EQ(State(record), game::support::inflate_stream::kEnded);
    EXPECT_EQ(int32_t(Load32(base(), record + game::support::inflate_stream::kLastResult)), Z_DATA_ERROR);
  }
}

TEST_F(GzipTest, TruncatedAndFlippedStreamsNeverPassAsGoodData) {
  const std::string data = Data(3000, 5, false);
  const std::string gz = GzipTool(data);
  uint32_t n = 0;
  // Cut anywhere: the one-shot reports a buffer error (or a bad header); the stream waits for more.
  for (size_t cut : {size_t(0), size_t(5), size_t(10), gz.size() / 2, gz.size() - 8, gz.size() - 1}) {
    SCOPED_TRACE(cut);
    // The 4000 bytes of room exceed the 3000 of data, so a buffer error here comes from missing
    // input and not from a full window.
    const int32_t r = OneShot(game::sup::kGzipUncompress, gz.substr(0, cut), 4000, nullptr, &n);
    EXPECT_TRUE(r == Z_BUF_ERROR || r == Z_DATA_ERROR) << r;
    EXPECT_EQ(n, 4000u);
    // With nothing to feed, the loop in Stream would not run once.
    if (cut == 0) continue;
    const uint32_t record = NewRecord();
    std::mt19937 rng(2);
    std::string out;
    EXPECT_EQ(Stream(record, gz.substr(0, cut), rng, &out), 0);
    EXPECT_EQ(State(record), game::support::inflate_stream::kActive);
    // What came out before the cut must be a true beginning of the data, whatever its length.
    EXPECT_EQ(out, data.substr(0, out.size()));
    Call(game::sup::kInflateStreamEnd, {record});
    // Ending an inflater before its data is complete is no error to zlib, so a broken-off download
    // can be closed with result 0.
    EXPECT_EQ(R(), Z_OK);
    EXPECT_EQ(State(record), game::support::inflate_stream::kEnded);
  }
  // Every single bit flipped: success only with the original bytes (the checksum sees the rest).
  const uint32_t in = Alloc(uint32_t(gz.size()));
  // The loop below makes eight calls for each byte of the stream, so it reuses these buffers
  // instead of going through OneShot, which allocates anew on each call.
  const uint32_t dst = Fenced(4000);
  const uint32_t size_ref = Alloc(4);
  for (size_t bit = 0; bit < gz.size() * 8; ++bit) {
    std::string flipped = gz;
    // Bit 19, for example, is mask 8 in byte 2.
    flipped[bit / 8] = char(flipped[bit / 8] ^ (1 << (bit % 8)));
    rex::CopyToGuest(base(), in, flipped.data(), flipped.size());
    // The capacity must be put back each time, because a successful call replaces it with 3000.
    rex::Store32(base(), size_ref, 4000);
    Call(game::sup::kGzipUncompress, {dst, size_ref, in, flipped.size()});
    // Some flips do succeed: inflate does not judge header fields such as the time or the
    // operating system, and the data then has to be unchanged.
    if (R() == Z_OK) {
      ASSERT_EQ(Read(dst, Load32(base(), size_ref)), data) << "bit " << bit;
    } else {
      ASSERT_TRUE(R() == Z_DATA_ERROR || R() == Z_BUF_ERROR) << "bit " << bit << ": " << R();
      ASSERT_EQ(Load32(base(), size_ref), 4000u);
    }
  }
  ExpectFencesIntact();
}

TEST_F(GzipTest, OneShotReadsOnlyTheFirstMember) {
  const std::string a = Data(500, 8, false), b = Data(700, 9, false);
  std::string out;
  uint32_t n = 0;
  // Finish makes a single inflate call, which stops after the first member's trailer. The room
  // would hold both members, 1200 bytes, so a size of 500 comes from stopping there and not from a
  // lack of space.
  EXPECT_EQ(OneShot(game::sup::kGzipUncompress, GzipTool(a) + GzipTool(b), 4000, &out, &n), Z_OK);
  EXPECT_EQ(n, 500u);
  EXPECT_EQ(out, a);
}

TEST_F(GzipTest, StateTable) {
  const std::string gz = GzipTool("some data");
  const uint32_t win = Fenced(kWindow);
  const uint32_t in = GuardedInput(gz);
  enum Op { kBegin, kFeed, kEnd, kSetOutput };
  // One row is one call on a fresh record that was first brought to the state from. The result is
  // not compared for SetOutput, which answers nothing.
  struct Case {
    int32_t from;  // 0 idle, 1 active, 2 ended
    Op op;
    int32_t result;
    int32_t to;
  };
  // An active stream goes to ended on a feed because the input is a complete stream and fits the
  // window; with part of it the state would stay active.
  const Case cases[] = {
      {game::support::inflate_stream::kIdle, kBegin, Z_OK, game::support::inflate_stream::kActive},          {game::support::inflate_stream::kActive, kBegin, Z_STREAM_ERROR, game::support::inflate_stream::kActive},
      {game::support::inflate_stream::kEnded, kBegin, Z_OK, game::support::inflate_stream::kActive},         {game::support::inflate_stream::kIdle, kFeed, Z_STREAM_ERROR, game::support::inflate_stream::kIdle},
      {game::support::inflate_stream::kActive, kFeed, Z_OK, game::support::inflate_stream::kEnded},          {game::support::inflate_stream::kEnded, kFeed, Z_STREAM_ERROR, game::support::inflate_stream::kEnded},
      {game::support::inflate_stream::kIdle, kEnd, Z_OK, game::support::inflate_stream::kIdle},              {game::support::inflate_stream::kActive, kEnd, Z_OK, game::support::inflate_stream::kEnded},
      {game::support::inflate_stream::kEnded, kEnd, Z_OK, game::support::inflate_stream::kEnded},            {game::support::inflate_stream::kEnded, kSetOutput, 0, game::support::inflate_stream::kEnded},
      {game::support::inflate_stream::kActive, kSetOutput, 0, game::support::inflate_stream::kActive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " op " << c.op);
    const uint32_t record = NewRecord();
    // A new record is already idle. The other two states start with Begin, and the ended one is
    // then reached through Destroy.
    if (c.from != game::support::inflate_stream::kIdle) {
      Call(game::sup::kInflateStreamBegin, {record, win, kWindow});
      ASSERT_EQ(State(record), game::support::inflate_stream::kActive);
    }
    if (c.from == game::support::inflate_stream::kEnded) Call(game::sup::kInflateStreamDestroy, {record});
    ASSERT_EQ(State(record), c.from);
    // Needed for the ended case, where SetOutput has to leave the old window address in place.
    const uint32_t out_before = Load32(base(), record + game::support::inflate_stream::kNextOut);
    switch (c.op) {
      case kBegin: Call(game::sup::kInflateStreamBegin, {record, win, kWindow}); break;
      case kFeed: Call(game::sup::kInflateStreamFeed, {record, in, gz.size()}); break;
      case kEnd: Call(game::sup::kInflateStreamEnd, {record}); break;
      case kSetOutput: Call(game::sup::kInflateStreamSetOutput, {record, win + 8, 16}); break;
    }
    // SetOutput does not set r3, so there is no result of its own to compare.
    if (c.op != kSetOutput) {
      EXPECT_EQ(R(), c.result);
    }
    EXPECT_EQ(State(record), c.to);
    if (c.op == kSetOutput) {
      EXPECT_EQ(Load32(base(), record + game::support::inflate_stream::kNextOut), c.to == game::support::inflate_stream::kActive ? win + 8 : out_before);
    }
    // Ends the inflater of a case that finished active; on an idle or ended record this changes
    // nothing.
    Call(game::sup::kInflateStreamDestroy, {record});
  }
}

TEST_F(GzipTest, InitOverALiveRecordEndsItAndTheRecordStartsAfresh) {
  const std::string data = Data(20000, 4, false);
  const std::string gz = GzipTool(data);
  const uint32_t record = NewRecord();
  const uint32_t win = Fenced(kWindow);
  Call(game::sup::kInflateStreamBegin, {record, win, kWindow});
  // The first 100 bytes are only part of the stream, so the inflater is left in mid-data for Init
  // to end.
  Call(game::sup::kInflateStreamFeed, {record, GuardedInput(gz.substr(0, 100)), 100});
  ASSERT_EQ(State(record), game::support::inflate_stream::kActive);
  Call(game::sup::kInflateStreamInit, {record});
  // Covers the whole record word by word; the state is among the words, and zero there means idle.
  for (uint32_t off = 0; off < game::support::inflate_stream::kSize; off += 4) EXPECT_EQ(Load32(base(), record + off), 0u) << off;
  // A stream begun afresh reads a whole stream again, from its header.
  std::mt19937 rng(3);
  std::string out;
  EXPECT_EQ(Stream(record, gz, rng, &out), 0);
  EXPECT_EQ(out, data);
  // The owner cleared the record by hand while it was live: Begin takes it as idle.
  Call(game::sup::kInflateStreamBegin, {record, win, kWindow});
  rex::FillGuest(base(), record, 0, game::support::inflate_stream::kSize);
  // The table still holds the earlier inflater although the record reads as idle. Begin ends that
  // one before it stores the new one; merely replacing the entry would free the z_stream without
  // releasing zlib's memory behind it.
  Call(game::sup::kInflateStreamBegin, {record, win, kWindow});
  EXPECT_EQ(R(), Z_OK);
  EXPECT_EQ(State(record), game::support::inflate_stream::kActive);
}

// Streams live at once are fed in turn, a chunk of one and then of the other, and one ends and begins
// again in the middle: each goes on from its own state.
TEST_F(GzipTest, StreamsFedInTurnKeepTheirOwnState) {
  const std::string data[2] = {Data(30000, 5, false), Data(9000, 6, true)};
  const std::string gz[2] = {GzipTool(data[0]), GzipTool(data[1])};
  // Feeding two records in turn makes each lookup miss the stream that was remembered last, so a
  // wrong match in Find would mix their data.
  const uint32_t record[2] = {NewRecord(), NewRecord()};
  const uint32_t win[2] = {Fenced(kWindow), Fenced(kWindow)};
  std::string out[2];
  size_t at[2] = {0, 0};
  bool restarted = false;
  for (int i = 0; i < 2; ++i) Call(game::sup::kInflateStreamBegin, {record[i], win[i], kWindow});
  // The turn flips on each pass and a stream that is used up is skipped, so the longer one
  // finishes alone.
  for (int turn = 0; at[0] < gz[0].size() || at[1] < gz[1].size(); turn ^= 1) {
    if (at[turn] >= gz[turn].size()) continue;
    const size_t n = std::min<size_t>(gz[turn].size() - at[turn], 700);
    const uint32_t chunk = GuardedInput(std::string_view(gz[turn]).substr(at[turn], n));
    at[turn] += n;
    int32_t r = 0;
    do {
      const uint32_t before = Load32(base(), record[turn] + game::support::inflate_stream::kTotalOut);
      Call(game::sup::kInflateStreamSetOutput, {record[turn], win[turn], kWindow});
      Call(game::sup::kInflateStreamFeed, {record[turn], chunk, n});
      r = R();
      out[turn] += Read(win[turn], Load32(base(), record[turn] + game::support::inflate_stream::kTotalOut) - before);
    } while (r == game::support::inflate_stream::kOutputFull);
    ASSERT_EQ(r, 0) << "stream " << turn;
    // The noise stays near 9000 bytes when packed, so half is passed with the seventh chunk of
    // 700, at 4900.
    if (turn == 1 && !restarted && at[1] >= gz[1].size() / 2) {
      // The second ends half way and reads its whole stream again from a fresh begin.
      restarted = true;
      Call(game::sup::kInflateStreamEnd, {record[1]});
      // The same address now stands for a new inflater. The remembered pointer has to be dropped
      // along with the old stream, or the next feed would reach one that is already freed.
      Call(game::sup::kInflateStreamBegin, {record[1], win[1], kWindow});
      ASSERT_EQ(R(), Z_OK);
      // Input position and collected output go back to the start together, since the new inflater
      // expects a header and delivers the data from its first byte.
      at[1] = 0;
      out[1].clear();
    }
  }
  EXPECT_EQ(out[0], data[0]);
  EXPECT_EQ(out[1], data[1]);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(State(record[i]), game::support::inflate_stream::kEnded);
  ExpectFencesIntact();
}

TEST_F(GzipTest, RangesOutsideGuestMemoryAreRefusedAndLogged) {
  constexpr uint32_t kUnmapped = 0x3FFF0000;  // nothing is committed there
  const std::string gz = GzipTool("x");
  const uint32_t record = NewRecord();
  const uint32_t win = Fenced(kWindow);
  Call(game::sup::kInflateStreamBegin, {record, kUnmapped, kWindow});
  EXPECT_EQ(R(), Z_STREAM_ERROR);
  // The window is checked before an inflater is made, so the record is marked ended with nothing
  // in the table, and the next Begin may use it again.
  EXPECT_EQ(State(record), game::support::inflate_stream::kEnded);
  EXPECT_TRUE(Logged("InflateStreamBegin: output window 3FFF0000+4000 lies outside guest memory"));

  Call(game::sup::kInflateStreamBegin, {record, win, kWindow});
  Call(game::sup::kInflateStreamFeed, {record, kUnmapped, 100});
  EXPECT_EQ(R(), Z_STREAM_ERROR);
  EXPECT_EQ(State(record), game::support::inflate_stream::kEnded) << "a refused feed ends the stream";
  // The log prints sizes in hexadecimal, so the 100 bytes of input appear as 64 and the 16384 of
  // the window as 4000.
  char feed_line[128];
  std::snprintf(feed_line, sizeof feed_line,
                "InflateStreamFeed: input 3FFF0000+64 or output %08X+4000 lies outside guest memory", win);
  EXPECT_TRUE(Logged(feed_line));
  // A window that runs past the end of committed memory is outside too.
  Call(game::sup::kInflateStreamBegin, {record, win, kWindow});
  // SetOutput stores the address and size without looking at the range; the 16 MB window is
  // refused only when the feed turns it into a host pointer.
  Call(game::sup::kInflateStreamSetOutput, {record, win, 0x01000000});
  Call(game::sup::kInflateStreamFeed, {record, GuardedInput(gz), gz.size()});
  EXPECT_EQ(R(), Z_STREAM_ERROR);

  // Here the record itself is out of reach, so the call is refused before its state is read and
  // there is nowhere to store a result.
  Call(game::sup::kInflateStreamFeed, {kUnmapped, 0, 0});
  EXPECT_EQ(R(), Z_STREAM_ERROR);
  const uint32_t size_ref = Alloc(4);
  rex::Store32(base(), size_ref, 100);
  Call(game::sup::kGzipUncompress, {win, size_ref, kUnmapped, 10});
  EXPECT_EQ(R(), Z_STREAM_ERROR);
  // The size reference is checked before the other two ranges, because the capacity needed to
  // check the destination is read through it.
  Call(game::sup::kGzipCompress, {win, kUnmapped, win, 10});
  EXPECT_EQ(R(), Z_STREAM_ERROR);
  EXPECT_EQ(Load32(base(), size_ref), 100u);
  ExpectFencesIntact();
}

}  // namespace
