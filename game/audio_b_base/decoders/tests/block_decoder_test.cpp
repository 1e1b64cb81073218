// The voices' block-audio decoder over a scripted block codec: a format of a 16-byte header (magic,
// channels, rate, blocks, lead, trail) and 64-byte blocks of 1024 samples per channel, read from
// real rings (the input without a mirror, so data after its wrap comes as a second region).
#include <algorithm>
#include <cstring>
#include <deque>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/decoder_layouts.h"
#include "game/audio_b_base/layouts.h"
#include "game/sound_b_processing/testing/sndb_kit.h"

namespace game::audio_b_base {
namespace {

// With these sizes a stream of two blocks takes 16 + 2 * 64 = 144 bytes, which fits the 256-byte
// input ring that Make sets up by default.
constexpr uint32_t kHeader = 16, kBlockBytes = 64;
constexpr uint32_t kLengthHook = ba::decoders::kBlockCode + 0x1F00;  // a test hook in the window's unused end

// A stream plays blocks * 1024 - lead - trail samples per channel. The rate is signed so that a
// test can ask for one below zero.
struct Header {
  int32_t channels = 2, rate = 44100;
  uint32_t blocks = 2, lead = 0, trail = 0;
};
// Numbers are stored high byte first in 16 bits: 44100 is 0xAC44 and becomes AC 44. Rates above
// 65535 would not survive the trip.
std::vector<uint8_t> HeaderBytes(const Header& h) {
  std::vector<uint8_t> v = {'B', 'K', 'H', 'D', uint8_t(h.channels), 0, uint8_t(h.rate >> 8), uint8_t(h.rate),
                            uint8_t(h.blocks >> 8), uint8_t(h.blocks), uint8_t(h.lead >> 8), uint8_t(h.lead),
                            uint8_t(h.trail >> 8), uint8_t(h.trail), 0, 0};
  // Byte 5 carries the sign; when it is not zero, the scripted parser negates the value it reads
  // from bytes 6 and 7.
  if (h.rate < 0) v[5] = 0x80;
  return v;
}
// The tag tells blocks apart when the recorded bytes are compared. A block holds no more than two
// different byte values, so the header's four-letter magic cannot turn up inside one.
std::vector<uint8_t> Block(uint8_t tag) {
  std::vector<uint8_t> v(kBlockBytes, tag);
  v[0] = 0xFF;
  v[1] = 0xFF;
  return v;
}

// The scripted codec: what it was given and what it answers.
struct Codec {
  int create_result = 0;
  std::deque<uint32_t> decode_results;  // 0 when empty
  bool parsed = false;
  Header h;
  // Positions are in samples per channel, counted from the start of the current stream. Samples
  // from next up to decoded_end are decoded but not yet handed out.
  int64_t first = 0, count = 0, next = 0, decoded_end = 0;
  std::vector<std::vector<uint8_t>> headers, blocks;
  // Sizes of the second region passed with each accepted header or block; more than zero means
  // that the data in the call continued past the ring's wrap.
  std::vector<uint32_t> header_second_sizes, block_second_sizes;
  // Both go up on creation and down on release, and Destroy expects them back at zero.
  int references = 0, handles = 0;
};

// The real decoder runs between real rings, with its codec calls replaced by fakes. Bytes go in
// through Write, Step or Process has the decoder parse a header, report its length, decode blocks
// and fetch samples, and Drain collects the outputs in got_. A case calls Make, feeds and runs the
// decoder, checks, then calls Destroy, which also verifies that codec references, handles and
// memory were given back.
class BlockDecoderTest : public sound_b_processing::testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    // Joins the two input regions, given as address and size in r4/r5 and r6/r7, so the fakes can
    // treat wrapped data as one run. A region of size 0 is skipped and its address is not touched.
    auto regions = [](uint8_t* b, const PPCContext& c) {
      std::vector<uint8_t> v;
      const uint32_t s1 = uint32_t(c.r4), n1 = uint32_t(c.r5), s2 = uint32_t(c.r6), n2 = uint32_t(c.r7);
      if (n1) v.insert(v.end(), rex::HostPtr(b, s1), rex::HostPtr(b, s1) + n1);
      if (n2) v.insert(v.end(), rex::HostPtr(b, s2), rex::HostPtr(b, s2) + n2);
      return v;
    };
    FakeAt(ba::kSndBBlockCodecInit).Does([this](PPCContext& c, uint8_t*) { ++codec_.references, c.r3 = 0; });
    FakeAt(ba::kSndBBlockCodecFinish).Does([this](PPCContext& c, uint8_t*) { --codec_.references, c.r3 = 0; });
    FakeAt(ba::kSndBBlockCodecCreate).Does([this](PPCContext& c, uint8_t* b) {
      // The memory size handed to the codec has to match the channel count in r3, the same sum
      // that the work-size test checks.
      EXPECT_EQ(uint32_t(c.r6), uint32_t(c.r3) * decoder_base::block_decoder::kMemoryPerChannel + decoder_base::block_decoder::kMemoryExtra);
      if (codec_.create_result == 0) {
        // The address of the codec's memory doubles as its handle, which is why the creation test
        // finds kCore equal to kCodecMemory. A failed creation stores nothing and counts no
        // handle.
        rex::Store32(b, uint32_t(c.r7), uint32_t(c.r5));
        ++codec_.handles;
      }
      c.r3 = uint32_t(codec_.create_result);
    });
    FakeAt(ba::kSndBBlockCodecDestroy).Does([this](PPCContext&, uint8_t*) { --codec_.handles; });
    // The header parser looks for the magic: the bytes before it are skipped.
    FakeAt(ba::kSndBBlockCodecParseHeader).Does([this, regions](PPCContext& c, uint8_t* b) {
      const std::vector<uint8_t> v = regions(b, c);
      const uint8_t magic[] = {'B', 'K', 'H', 'D'};
      auto at = std::search(v.begin(), v.end(), magic, magic + 4);
      // A magic with fewer than 16 bytes from it to the end of the data gets the same answer as no
      // magic at all.
      if (at == v.end() || v.end() - at < int(kHeader)) {
        c.r3 = 3;
        return;
      }
      const uint8_t* p = &*at;
      codec_.h = Header{int32_t(p[4]), (p[5] ? -1 : 1) * int32_t(p[6] << 8 | p[7]), uint32_t(p[8] << 8 | p[9]),
                        uint32_t(p[10] << 8 | p[11]), uint32_t(p[12] << 8 | p[13])};
      codec_.parsed = true;
      // A new header starts its stream at sample 0, so the output values of a second stream begin
      // again at index 0.
      codec_.next = codec_.decoded_end = 0;
      codec_.headers.emplace_back(at, at + kHeader);
      codec_.header_second_sizes.push_back(uint32_t(c.r7));
      // The count of bytes used includes whatever was skipped: with a 64-byte block and 5 stray
      // bytes ahead of the header it is 69 + 16 = 85.
      rex::Store32(b, uint32_t(c.r8), uint32_t(at - v.begin()) + kHeader);
      c.r3 = 0;
    });
    // Builds a fake that reports one header field. Before a header has been parsed it stores all
    // ones and answers 6 instead of 0.
    auto getter = [this](int32_t Header::*field) {
      return [this, field](PPCContext& c, uint8_t* b) {
        rex::Store32(b, uint32_t(c.r4), codec_.parsed ? uint32_t(codec_.h.*field) : 0xFFFFFFFFu);
        c.r3 = codec_.parsed ? 0 : 6;
      };
    };
    FakeAt(ba::kSndBBlockCodecChannels).Does(getter(&Header::channels));
    FakeAt(ba::kSndBBlockCodecRate).Does(getter(&Header::rate));
    FakeAt(ba::kSndBBlockCodecBlockBytes).Does([](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r4), kBlockBytes);
      c.r3 = 0;
    });
    FakeAt(ba::kSndBBlockCodecLength).Does([this](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r4), codec_.h.blocks);
      rex::Store32(b, uint32_t(c.r5), codec_.h.lead);
      rex::Store32(b, uint32_t(c.r6), codec_.h.trail);
      c.r3 = 0;
    });
    FakeAt(ba::kSndBBlockCodecSetRange).Does([this](PPCContext& c, uint8_t*) {
      codec_.first = int64_t(c.r4);
      codec_.count = int64_t(c.r5);
      c.r3 = 0;
    });
    FakeAt(ba::kSndBBlockCodecWantsInput).Does([this](PPCContext& c, uint8_t* b) {
      // More input is wanted once the decoded samples have all been handed out or dropped, so at
      // most one block is pending at a time if the decoder asks before decoding.
      rex::Store32(b, uint32_t(c.r4), codec_.next >= codec_.decoded_end ? 1 : 0);
      c.r3 = 0;
    });
    FakeAt(ba::kSndBBlockCodecDecode).Does([this, regions](PPCContext& c, uint8_t* b) {
      const std::vector<uint8_t> v = regions(b, c);
      uint32_t result = 0;
      if (!codec_.decode_results.empty()) {
        result = codec_.decode_results.front();
        codec_.decode_results.pop_front();
      }
      // Results 0 and 9 both take a block and add 1024 samples. For other results nothing is
      // recorded and the used-bytes word is left unwritten.
      if (result == 0 || result == 9) {
        EXPECT_GE(v.size(), kBlockBytes);
        codec_.blocks.emplace_back(v.begin(), v.begin() + kBlockBytes);
        codec_.block_second_sizes.push_back(uint32_t(c.r7));
        codec_.decoded_end += 1024;
        rex::Store32(b, uint32_t(c.r8), kBlockBytes);
      }
      c.r3 = result;
    });
    // Output: samples lead .. lead + count of the blocks decoded so far, valued channel * 10000 + index.
    FakeAt(ba::kSndBBlockCodecOutput).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t pointers = uint32_t(c.r4), channels = uint32_t(c.r5), most = uint32_t(c.r6);
      Codec& k = codec_;
      // The lead is skipped by moving next forward, but no further than what has been decoded. A
      // lead longer than the first block would therefore ask for another block before any sample
      // comes out.
      if (k.next < k.first) k.next = std::min(k.first, k.decoded_end);
      // The end is capped by both the decoded data and the range. With two blocks and a lead and
      // trail of 1000, the range is 1000 to 1048: the first block yields 24 samples, the second
      // the other 24.
      const int64_t end = std::min(k.decoded_end, k.first + k.count);
      // next can already lie beyond the range's end after the trail was dropped, so the difference
      // is kept from going below zero.
      const int64_t n = std::max<int64_t>(0, std::min<int64_t>(most, end - k.next));
      for (uint32_t ch = 0; ch < channels; ++ch) {
        for (int64_t i = 0; i < n; ++i) {
          // The step of 10000 keeps channels distinct, since no stream here has more than 3072
          // samples, and values this small are exact as floats.
          rex::StoreF32(b, rex::Load32(b, pointers + 4 * ch) + uint32_t(4 * i), float(ch * 10000 + (k.next + i)));
        }
      }
      k.next += n;
      if (k.next >= k.first + k.count) k.next = k.decoded_end;  // the trail is dropped
      rex::Store32(b, uint32_t(c.r7), uint32_t(n));
      c.r3 = 0;
    });
    FakeAt(kLengthHook).Does([this](PPCContext& c, uint8_t*) {
      // The callback must receive the context word that Make stored in the decoder.
      EXPECT_EQ(uint32_t(c.r3), 0xC0FFEEu);
      lengths_.push_back(uint32_t(c.r4));
    });
  }

  uint64_t CallR(uint32_t address, std::initializer_list<uint64_t> args) {
    Call(address, args);
    return Result();
  }
  uint32_t Word(uint32_t at) { return rex::Load32(base(), at); }
  uint32_t Ring(uint32_t size, uint32_t mirror) {
    const uint32_t ring = uint32_t(CallR(addr::kSndBRingNew, {allocator(), size, mirror, 4}));
    EXPECT_NE(ring, 0u);
    return ring;
  }
  // Builds a decoder that is ready to process: rings attached, enabled and already in the running
  // state. Each output ring holds 2048 bytes, or 512 float samples, and its 512-byte mirror
  // matches one cycle of 128 samples.
  uint32_t Make(uint32_t outputs, uint32_t input_size = 256) {
    const uint32_t d = uint32_t(CallR(ba::decoders::kSndBBlockDecoderCreate, {allocator(), outputs}));
    EXPECT_NE(d, 0u);
    input_ = Ring(input_size, 0);
    outputs_.clear();
    // All eight output slots are written, with 0 in those beyond the requested count. The used
    // ones come first, so an index into outputs_ is also the channel index in got_.
    for (uint32_t k = 0; k < 8; ++k) {
      const uint32_t out = k < outputs ? Ring(2048, 512) : 0;
      if (out) outputs_.push_back(out);
      rex::Store32(base(), d + decoder_base::kOutputs + 4 * k, out);
    }
    rex::Store32(base(), d + decoder_base::kInput, input_);
    rex::Store32(base(), d + decoder_base::kLengthCallback, kLengthHook);
    rex::Store32(base(), d + decoder_base::kCallbackContext, 0xC0FFEE);
    rex::Store32(base(), d + decoder_base::kEnable, 1);
    rex::Store32(base(), d + decoder_base::kRunState, decoder_base::kRunning);
    got_.assign(outputs, {});
    return d;
  }
  // The decoder goes first, while the rings it points to still exist, then the rings. The leak
  // check comes last because all of these must be gone by then.
  void Destroy(uint32_t d) {
    rex::CallVirtual(ctx, base(), d, decoder_base::kSlotDestroy, {});
    Call(addr::kSndBObjectDestroy, {input_});
    for (uint32_t out : outputs_) Call(addr::kSndBObjectDestroy, {out});
    EXPECT_EQ(codec_.references, 0);
    EXPECT_EQ(codec_.handles, 0);
    ExpectNoLeaks();
  }
  // Two words shared by every stream lock here: the address at 0 and the byte count at 4. A new
  // lock overwrites them, so a lock has to be committed before the next one is taken.
  uint32_t Scratch() {
    if (scratch_ == 0) scratch_ = Alloc(8);
    return scratch_;
  }
  // Writes what the input takes of `bytes` from `from` (both sides of the wrap); answers the count.
  size_t Write(const std::vector<uint8_t>& bytes, size_t from = 0) {
    size_t n = 0;
    // One lock reaches at most to the ring's end, so a second round fills the part after the wrap.
    // At position 250 of 256, a 16-byte header goes in as 6 bytes and then 10.
    for (int twice = 0; twice < 2 && from + n < bytes.size(); ++twice) {
      Call(addr::kSndBStreamLockForWrite, {input_, Scratch()});
      const size_t k = std::min<size_t>(Word(Scratch() + 4), bytes.size() - from - n);
      if (k) std::memcpy(rex::HostPtr(base(), Word(Scratch())), bytes.data() + from + n, k);
      Call(addr::kSndBStreamCommitWrite, {input_, Scratch(), k});
      n += k;
    }
    return n;
  }
  // Moves the input's positions on by `n` bytes (written and consumed), so the next data wraps.
  void Skip(uint32_t n) {
    Write(std::vector<uint8_t>(n, 0xEE));
    Call(addr::kSndBStreamLockForRead, {input_, Scratch()});
    Call(addr::kSndBStreamCommitRead, {input_, Scratch(), n});
  }
  uint32_t Readable(uint32_t stream) { return uint32_t(CallR(addr::kSndBStreamReadable, {stream})); }
  void Drain() {
    for (size_t k = 0; k < outputs_.size(); ++k) {
      // The second round picks up what lies after the wrap. Samples are appended, so got_ grows
      // across calls until it is reset.
      for (int twice = 0; twice < 2; ++twice) {
        Call(addr::kSndBStreamLockForRead, {outputs_[k], Scratch()});
        const uint32_t n = Word(Scratch() + 4);
        for (uint32_t i = 0; i + 4 <= n; i += 4) got_[k].push_back(rex::LoadF32(base(), Word(Scratch()) + i));
        Call(addr::kSndBStreamCommitRead, {outputs_[k], Scratch(), n});
      }
    }
  }
  // Feeds all of `bytes`, ends the input, and runs Process(128) until the decoder leaves its run state.
  void Pump(uint32_t d, const std::vector<uint8_t>& bytes) {
    size_t written = 0;
    // The bound turns a decoder that never stops into a failed check by the caller instead of a
    // hang.
    for (int round = 0; round < 2000; ++round) {
      written += Write(bytes, written);
      // The end is flagged only when the last byte is in the ring; flagged earlier, the decoder
      // could finish with part of the stream still unwritten.
      if (written == bytes.size()) rex::Store8(base(), d + decoder_base::kInputEnded, 1);
      Call(ba::decoders::kSndBBlockDecoderProcess, {d, 128});
      // Emptying the outputs after every pass gives the next one room, since a long stream does
      // not fit in a 512-sample ring.
      Drain();
      if (written == bytes.size() && Word(d + decoder_base::kRunState) != decoder_base::kRunning) break;
    }
    EXPECT_EQ(written, bytes.size());
  }
  // The same formula as the scripted output; from is the index within the stream before the lead
  // is cut, so a lead of 100 makes the first value 100.
  static std::vector<float> Expected(uint32_t channel, int64_t from, int64_t count) {
    std::vector<float> v;
    for (int64_t i = 0; i < count; ++i) v.push_back(float(channel * 10000 + (from + i)));
    return v;
  }

  Codec codec_;
  uint32_t input_ = 0, scratch_ = 0;
  std::vector<uint32_t> outputs_;
  std::vector<std::vector<float>> got_;
  std::vector<uint32_t> lengths_;
};

// A header, its blocks tagged 0, 1, 2 and so on, then any extra bytes as given.
std::vector<uint8_t> Stream(const Header& h, std::initializer_list<std::vector<uint8_t>> extra = {}) {
  std::vector<uint8_t> v = HeaderBytes(h);
  for (uint32_t i = 0; i < h.blocks; ++i) {
    const auto b = Block(uint8_t(i));
    v.insert(v.end(), b.begin(), b.end());
  }
  for (const auto& e : extra) v.insert(v.end(), e.begin(), e.end());
  return v;
}

TEST_F(BlockDecoderTest, LeadAndTrailLeaveBlocksTimes1024LessBothAndTheRunEnds) {
  struct Case {
    Header h;
    uint32_t outputs;
  };
  // The totals are 874, 3072, 48 and 1 samples. The last case has three outputs for two channels,
  // so its third output must stay empty.
  for (const Case& c : {Case{{1, 48000, 1, 100, 50}, 1}, Case{{2, 44100, 3, 0, 0}, 2}, Case{{6, 32000, 2, 1000, 1000}, 6},
                        Case{{2, 22050, 1, 0, 1023}, 3}}) {
    SCOPED_TRACE(c.h.lead);
    codec_ = Codec{};
    lengths_.clear();
    const uint32_t d = Make(c.outputs);
    Pump(d, Stream(c.h));
    const int64_t total = int64_t(c.h.blocks) * 1024 - c.h.lead - c.h.trail;
    // Comparing the whole list also proves that the length was reported exactly once.
    EXPECT_EQ(lengths_, std::vector<uint32_t>{uint32_t(total)});
    EXPECT_EQ(Word(d + decoder_base::kTotalSamples), uint32_t(total));
    EXPECT_EQ(Word(d + decoder_base::kProduced), uint32_t(total));
    EXPECT_EQ(Word(d + decoder_base::kChannels), uint32_t(c.h.channels));
    EXPECT_EQ(rex::LoadF32(base(), d + decoder_base::kSampleRate), float(c.h.rate));
    EXPECT_EQ(Word(d + decoder_base::kRunState), decoder_base::kFinished);
    EXPECT_EQ(codec_.first, int64_t(c.h.lead));
    EXPECT_EQ(codec_.count, total);
    for (int32_t k = 0; k < c.h.channels; ++k) EXPECT_EQ(got_[k], Expected(uint32_t(k), c.h.lead, total)) << k;
    for (size_t k = size_t(c.h.channels); k < got_.size(); ++k) EXPECT_TRUE(got_[k].empty());
    ASSERT_EQ(codec_.blocks.size(), c.h.blocks);
    for (uint32_t i = 0; i < c.h.blocks; ++i) EXPECT_EQ(codec_.blocks[i], Block(uint8_t(i)));
    EXPECT_EQ(Readable(input_), 0u);
    // Disabled, the finished decoder goes idle.
    rex::Store32(base(), d + decoder_base::kEnable, 0);
    Call(ba::decoders::kSndBBlockDecoderStep, {d, 128});
    EXPECT_EQ(Word(d + decoder_base::kRunState), decoder_base::kIdle);
    Destroy(d);
  }
  EXPECT_TRUE(notices().empty());
}

TEST_F(BlockDecoderTest, AHeaderAndABlockAcrossTheRingsWrapAreReadInOneCall) {
  // At 250 the header splits into 6 and 10 bytes. At 200 it ends at 216, so the first block has 40
  // bytes before the wrap and 24 after it.
  for (uint32_t skip : {250u, 200u}) {  // the header across the wrap; then the first block
    SCOPED_TRACE(skip);
    codec_ = Codec{};
    const uint32_t d = Make(2);
    Skip(skip);
    const Header h{2, 44100, 2, 0, 0};
    Pump(d, Stream(h));
    ASSERT_EQ(codec_.headers.size(), 1u);
    EXPECT_EQ(codec_.headers[0], HeaderBytes(h));
    ASSERT_EQ(codec_.blocks.size(), 2u);
    EXPECT_EQ(codec_.blocks[0], Block(0));
    EXPECT_EQ(codec_.blocks[1], Block(1));
    // The call that read across the wrap got a second region.
    const uint32_t second = skip == 250 ? codec_.header_second_sizes[0] : codec_.block_second_sizes[0];
    EXPECT_GT(second, 0u);
    EXPECT_EQ(got_[1], Expected(1, 0, 2048));
    Destroy(d);
  }
}

TEST_F(BlockDecoderTest, DecodeResultsZeroAndNineGoOnSixAndTenSeekTheNextHeader) {
  struct Case {
    uint32_t result;
    bool goes_on;
  };
  for (const Case& c : {Case{0, true}, Case{9, true}, Case{6, false}, Case{10, false}}) {
    SCOPED_TRACE(c.result);
    codec_ = Codec{};
    lengths_.clear();
    // The first block decodes normally and the second gets the result under test; later decodes
    // find the queue empty and succeed.
    codec_.decode_results = {0, c.result};
    const uint32_t d = Make(1);
    // One stream of two blocks, then a second stream of one block after a few stray bytes.
    const Header first{1, 44100, 2, 0, 0}, second{1, 44100, 1, 0, 0};
    std::vector<uint8_t> bytes = Stream(first, {std::vector<uint8_t>(5, 0x11)});
    const std::vector<uint8_t> more = Stream(second);
    bytes.insert(bytes.end(), more.begin(), more.end());
    if (!c.goes_on) {
      // The failed block's bytes stay; the header search skips them and the stray bytes.
      Pump(d, bytes);
      // The first length is still the 2048 promised by the header, although just one of its blocks
      // is decoded.
      EXPECT_EQ(lengths_, (std::vector<uint32_t>{2048, 1024}));
      // One block from each stream; the failed one was not recorded.
      EXPECT_EQ(codec_.blocks.size(), 2u);
      std::vector<float> want = Expected(0, 0, 1024);
      // The second stream's samples start from index 0 again, so the same 1024 values are expected
      // twice in a row.
      const std::vector<float> then = Expected(0, 0, 1024);
      want.insert(want.end(), then.begin(), then.end());
      EXPECT_EQ(got_[0], want);
    } else {
      Pump(d, Stream(first));
      EXPECT_EQ(codec_.blocks.size(), 2u);
      EXPECT_EQ(got_[0], Expected(0, 0, 2048));
    }
    EXPECT_EQ(Word(d + decoder_base::kRunState), decoder_base::kFinished);
    Destroy(d);
  }
}

TEST_F(BlockDecoderTest, TooLittleInputAndAFullOutputEndThePassQuietly) {
  const uint32_t d = Make(2);
  const std::vector<uint8_t> bytes = Stream({2, 44100, 2, 0, 0});
  // 79 bytes: the whole header and one byte less than a block.
  Write(std::vector<uint8_t>(bytes.begin(), bytes.begin() + kHeader + kBlockBytes - 1));
  EXPECT_EQ(CallR(ba::decoders::kSndBBlockDecoderStep, {d, 128}), 0u);
  EXPECT_TRUE(codec_.blocks.empty());  // 63 of 64 bytes: no decode
  EXPECT_EQ(Readable(input_), kBlockBytes - 1);  // the header was taken, the block's bytes stay
  EXPECT_EQ(Word(d + decoder_base::kPhase), decoder_base::kDecoding);

  // 511 free bytes in the second output: nothing is written, the block taken stays taken.
  Write(bytes, kHeader + kBlockBytes - 1);
  Call(addr::kSndBStreamLockForWrite, {outputs_[1], Scratch()});
  // A cycle needs 128 * 4 = 512 bytes, so 511 free is one too few. The first output is empty, yet
  // it must get nothing either, or the channels would drift apart.
  Call(addr::kSndBStreamCommitWrite, {outputs_[1], Scratch(), 2048 - 511});
  EXPECT_EQ(CallR(ba::decoders::kSndBBlockDecoderStep, {d, 128}), 0u);
  EXPECT_EQ(codec_.blocks.size(), 1u);
  EXPECT_EQ(Readable(input_), kBlockBytes);
  EXPECT_EQ(Readable(outputs_[0]), 0u);
  EXPECT_EQ(uint32_t(CallR(addr::kSndBStreamAvailable, {outputs_[1], 0})), 511u);
  EXPECT_EQ(Word(d + decoder_base::kProduced), 0u);
  EXPECT_TRUE(notices().empty());
  // Once drained, the stream comes out whole; count 0 still runs one cycle of 128.
  Drain();
  // The drain also collected the filler committed to the second output, so the results are cleared
  // before real samples arrive.
  got_.assign(2, {});
  EXPECT_EQ(CallR(ba::decoders::kSndBBlockDecoderStep, {d, 0}), 0u);
  Drain();
  EXPECT_EQ(got_[0], Expected(0, 0, 128));
  rex::Store8(base(), d + decoder_base::kInputEnded, 1);
  // The remaining 1920 samples are fetched here; the bound of 100 passes keeps a stalled decoder
  // from looping forever.
  for (int i = 0; i < 100 && Word(d + decoder_base::kRunState) == decoder_base::kRunning; ++i) {
    Call(ba::decoders::kSndBBlockDecoderProcess, {d, 512});
    Drain();
  }
  EXPECT_EQ(got_[0], Expected(0, 0, 2048));
  EXPECT_EQ(got_[1], Expected(1, 0, 2048));
  // Passes that filled an output part way still count their samples, so the stream ends.
  EXPECT_EQ(Word(d + decoder_base::kProduced), 2048u);
  EXPECT_EQ(Word(d + decoder_base::kRunState), decoder_base::kFinished);
  Destroy(d);
}

TEST_F(BlockDecoderTest, HeadersThatCannotPlayAreReportedAndFinal) {
  struct Case {
    Header h;
    uint32_t outputs, message;
    bool with_count;
  };
  // The last case asks for 1024 - 1200 = -176 samples. The channel message carries the count as
  // its one argument; for the other message the arguments are not checked.
  const Case cases[] = {
      {{7, 44100, 1, 0, 0}, 8, ba::decoders::kMsgBlockDecoderChannels, true},  // more than the format's six
      {{3, 44100, 1, 0, 0}, 2, ba::decoders::kMsgBlockDecoderChannels, true},  // more than the voice's outputs
      {{2, 0, 1, 0, 0}, 2, ba::decoders::kMsgBlockDecoderBadValues, false},
      {{2, -5, 1, 0, 0}, 2, ba::decoders::kMsgBlockDecoderBadValues, false},
      {{2, 44100, 1, 600, 600}, 2, ba::decoders::kMsgBlockDecoderBadValues, false},  // negative total
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h.channels * 1000 + c.h.rate);
    codec_ = Codec{};
    ClearNotices();
    const uint32_t d = Make(c.outputs);
    Write(Stream(c.h));
    // The step answers 0 for a bad header as well, so the failure shows in the phase and the
    // notice, not in the result.
    EXPECT_EQ(CallR(ba::decoders::kSndBBlockDecoderStep, {d, 128}), 0u);
    EXPECT_EQ(Word(d + decoder_base::kPhase), decoder_base::kError);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].level, 0u);
    EXPECT_EQ(notices()[0].message, c.message);
    if (c.with_count) {
      EXPECT_EQ(notices()[0].words, std::vector<uint32_t>{uint32_t(c.h.channels)});
    }
    // A further pass must stay in the error state: no decode, no output and no second notice.
    Call(ba::decoders::kSndBBlockDecoderProcess, {d, 128});
    EXPECT_TRUE(codec_.blocks.empty());
    for (uint32_t out : outputs_) EXPECT_EQ(Readable(out), 0u);
    EXPECT_EQ(notices().size(), 1u);
    Destroy(d);
  }
  // Not a header at all: reported, final.
  codec_ = Codec{};
  ClearNotices();
  const uint32_t d = Make(1);
  // 40 bytes are more than a header needs, so the report is about the missing magic and not about
  // too little data.
  Write(std::vector<uint8_t>(40, 0x42));
  Call(ba::decoders::kSndBBlockDecoderProcess, {d, 128});
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{ba::decoders::kMsgBlockDecoderBadHeader});
  EXPECT_EQ(Word(d + decoder_base::kPhase), decoder_base::kError);
  Destroy(d);
}

TEST_F(BlockDecoderTest, CreationFailuresLeaveNothingAndTheWorkSizeFollowsTheChannels) {
  // One channel gives 3584 + 1216 = 4800 bytes and six give 21504 + 1216 = 22720: only the first
  // part grows with the channels.
  EXPECT_EQ(CallR(ba::decoders::kSndBBlockDecoderWorkSize, {1}), 3584u + 1216u);
  EXPECT_EQ(CallR(ba::decoders::kSndBBlockDecoderWorkSize, {6}), 6 * 3584u + 1216u);
  // The first allocation is the decoder itself and the second the codec's memory, told apart by
  // their messages. After the second fails, the first must be released too, which the leak check
  // below covers.
  FailNthAllocation(1);
  EXPECT_EQ(CallR(ba::decoders::kSndBBlockDecoderCreate, {allocator(), 2}), 0u);
  FailNthAllocation(2);
  EXPECT_EQ(CallR(ba::decoders::kSndBBlockDecoderCreate, {allocator(), 2}), 0u);
  EXPECT_EQ(NoticeMessages(), (std::vector<uint32_t>{ba::decoders::kMsgBlockDecoderNoMemory, ba::decoders::kMsgBlockDecoderNoCodecMemory}));
  EXPECT_EQ(codec_.references, 0);
  // Here both allocations succeed and the codec refuses to start, so the memory and the codec
  // reference have to be given back.
  codec_.create_result = 5;
  EXPECT_EQ(CallR(ba::decoders::kSndBBlockDecoderCreate, {allocator(), 2}), 0u);
  EXPECT_EQ(codec_.references, 0);
  // The decoder has eight output slots, so 0 and 9 are the nearest counts outside the accepted
  // range.
  for (uint32_t channels : {0u, 9u}) EXPECT_EQ(CallR(ba::decoders::kSndBBlockDecoderCreate, {allocator(), channels}), 0u);
  ExpectNoLeaks();
  // With the codec answering 0 again, creation must work after all those failures and hold exactly
  // one reference until the destroy call.
  codec_.create_result = 0;
  const uint32_t d = uint32_t(CallR(ba::decoders::kSndBBlockDecoderCreate, {allocator(), 2}));
  EXPECT_EQ(Word(d), ba::decoders::kSndBBlockDecoderClass);
  EXPECT_EQ(codec_.references, 1);
  EXPECT_EQ(Word(d + decoder_base::kCore), Word(d + decoder_base::block_decoder::kCodecMemory));
  EXPECT_EQ(Word(d + decoder_base::block_decoder::kAllocator), allocator());
  rex::CallVirtual(ctx, base(), d, decoder_base::kSlotDestroy, {});
  EXPECT_EQ(codec_.references, 0);
  EXPECT_EQ(codec_.handles, 0);
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::audio_b_base
