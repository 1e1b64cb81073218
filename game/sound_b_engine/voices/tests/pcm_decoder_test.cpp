// The PCM decoder through real stream buffers: sox's and python's WAV files against sox's own float
// conversion, streams back to back, a header that arrives a byte short, odd tails and hostile headers.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/decoder_layouts.h"
#include "game/audio_b_base/layouts.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "game/sound_b_engine/testing/engine_test.h"
#include "game/sound_b_engine/testing/voice_decoder_test.h"

namespace game::sound_b_engine {
namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class PcmDecoderTest : public VoiceDecoderTest {
 protected:
  uint32_t NewPcm(uint32_t outputs) {
    const uint32_t d = CallR(addr::kSndBPcmDecoderCreate, {allocator()});
    EXPECT_NE(d, 0u);
    Attach(d, outputs);
    return d;
  }
  // sox's float conversion of a WAV, deinterleaved.
  std::vector<std::vector<float>> SoxFloats(const rex::testing::OracleFiles& files, const std::string& wav, uint32_t channels) {
    EXPECT_TRUE(rex::testing::RunCommand("sox -R " + files.Path(wav) + " -t f32 " + files.Path("ref.f32")));
    const std::vector<float> all = files.ReadFloats("ref.f32");
    std::vector<std::vector<float>> out(channels);
    for (size_t i = 0; i < all.size(); ++i) out[i % channels].push_back(all[i]);
    return out;
  }
};

TEST_F(PcmDecoderTest, WavFilesEqualSoxBitForBit) {
  struct Case { uint32_t channels; std::string make; };
  const Case cases[] = {
      {1, "sox -R -n -r 32000 -c 1 -b 16 {} synth 0.21 sine 440 vol 0.9"},
      {2, "sox -R -n -r 44100 -c 2 -b 16 {} synth 0.13 whitenoise"},
      {5, "python3"},
      {8, "python3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    rex::testing::OracleFiles files;
    const std::string wav = files.Path("in.wav");
    std::string cmd = c.make;
    if (cmd == "python3") {
      // Every channel sweeps the whole 16-bit range, both ends included.
      cmd = "python3 -c \"import wave,struct,random\nr=random.Random(" + std::to_string(c.channels) +
            ")\nw=wave.open('" + wav + "','wb');w.setnchannels(" + std::to_string(c.channels) +
            ");w.setsampwidth(2);w.setframerate(48000)\nv=[-32768,32767,0,-1,1]+[r.randint(-32768,32767) for _ in range(3000)]\n"
            "w.writeframes(b''.join(struct.pack('<h',x) for x in v*" + std::to_string(c.channels) + "))\nw.close()\"";
    } else {
      cmd.replace(cmd.find("{}"), 2, wav);
    }
    ASSERT_TRUE(rex::testing::RunCommand(cmd));
    const auto bytes = ReadFile(wav);
    const auto want = SoxFloats(files, "in.wav", c.channels);
    const uint32_t d = NewPcm(8);
    Start(d);
    const auto got = Pump(d, bytes, 700);
    EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kFinished);
    EXPECT_EQ(lengths_, std::vector<uint32_t>{uint32_t(want[0].size())});
    for (uint32_t k = 0; k < c.channels; ++k) ExpectBits(got[k], want[k]);
    for (uint32_t k = c.channels; k < 8; ++k) EXPECT_TRUE(got[k].empty());
    EXPECT_TRUE(notices().empty());
    Destroy(d);
  }
}

TEST_F(PcmDecoderTest, TwoWavesBackToBackGiveTwoLengthReports) {
  const auto a = Wave(2, 32000, Samples({1, 2, 3, 4, 5, 6}));
  const auto b = Wave(1, 22050, Samples({-32768, 32767, 7}));
  std::vector<uint8_t> both = a;
  both.insert(both.end(), b.begin(), b.end());
  const uint32_t d = NewPcm(2);
  Start(d);
  const auto got = Pump(d, both, 13);
  EXPECT_EQ(lengths_, (std::vector<uint32_t>{3, 3}));
  ExpectBits(got[0], {1 / 32768.f, 3 / 32768.f, 5 / 32768.f, -1.0f, 32767 / 32768.f, 7 / 32768.f});
  ExpectBits(got[1], {2 / 32768.f, 4 / 32768.f, 6 / 32768.f});
  EXPECT_EQ(rex::LoadF32(base(), d + audio_b_base::decoder_base::kSampleRate), 22050.0f);
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kChannels), 1u);
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kFinished);
  EXPECT_TRUE(notices().empty());
  Destroy(d);
}

TEST_F(PcmDecoderTest, AHeaderByteShortWaitsAndOddTailsAreDropped) {
  // 43 bytes: nothing taken; the 44th completes the header.
  const auto w = Wave(2, 8000, Samples({10, 20, 30, 40, 50}), 10);  // five samples: two frames and half of one
  const uint32_t d = NewPcm(2);
  Start(d);
  Write(std::vector<uint8_t>(w.begin(), w.begin() + 43));
  Call(addr::kSndBPcmDecoderProcess, {d, 128});
  EXPECT_EQ(Readable(input_), 43u);
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kPhase), audio_b_base::decoder_base::kHeaderWanted);
  EXPECT_TRUE(lengths_.empty());
  const auto got = Pump(d, std::vector<uint8_t>(w.begin() + 43, w.end()), 5);
  EXPECT_EQ(lengths_, std::vector<uint32_t>{2});
  ExpectBits(got[0], {10 / 32768.f, 30 / 32768.f});
  ExpectBits(got[1], {20 / 32768.f, 40 / 32768.f});
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kFinished);
  EXPECT_EQ(Readable(input_), 0u);
  EXPECT_TRUE(notices().empty());
  Destroy(d);

  // A data size that runs past the end: what is there plays, half a frame at the end is dropped.
  const uint32_t e = NewPcm(2);
  Start(e);
  const auto got2 = Pump(e, Wave(2, 8000, Samples({1, 2, 3}), 4000), 3);
  ExpectBits(got2[0], {1 / 32768.f});
  ExpectBits(got2[1], {2 / 32768.f});
  EXPECT_EQ(Word(e + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kFinished);
  EXPECT_EQ(Readable(input_), 0u);
  EXPECT_TRUE(notices().empty());
  Destroy(e);
}

TEST_F(PcmDecoderTest, HostileHeadersAreReportedConsumedAndFinished) {
  auto with_chunk_after = Wave(1, 8000, Samples({5, 6}));
  for (char ch : std::string("LIST\x04\0\0\0abcd", 12)) with_chunk_after.push_back(uint8_t(ch));
  auto not_riff = Wave(1, 8000, Samples({1}));
  std::memcpy(not_riff.data(), "RIFX", 4);
  auto no_format = Wave(1, 8000, Samples({1}));
  std::memcpy(no_format.data() + 12, "junk", 4);  // the data chunk comes without a format before it
  struct Case { const char* name; std::vector<uint8_t> bytes; uint32_t outputs; std::vector<float> played; };
  const Case cases[] = {
      {"not RIFF", not_riff, 2, {}},
      {"8-bit", Wave(1, 8000, {0x80, 0x81}, -1, 1, 8), 2, {}},
      {"extensible", Wave(1, 8000, Samples({1}), -1, 0xFFFE), 2, {}},
      {"float", Wave(1, 8000, Samples({1, 2}), -1, 3, 32), 2, {}},
      {"9 channels", Wave(9, 8000, Samples({1, 2, 3, 4, 5, 6, 7, 8, 9})), 8, {}},
      {"3 channels into 2 outputs", Wave(3, 8000, Samples({1, 2, 3})), 2, {}},
      {"block align", Wave(2, 8000, Samples({1, 2}), -1, 1, 16, 2), 2, {}},
      {"no format", no_format, 2, {}},
      {"chunk after data", with_chunk_after, 2, {5 / 32768.f, 6 / 32768.f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearNotices();
    const uint32_t d = NewPcm(c.outputs);
    Start(d);
    const auto got = Pump(d, c.bytes, 64);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].message, addr::kMsgPcmBadStream);
    EXPECT_EQ(notices()[0].level, 0u);
    EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kFinished);
    EXPECT_EQ(Readable(input_), 0u);
    ExpectBits(got[0], c.played);
    for (uint32_t k = 1; k < c.outputs; ++k) EXPECT_TRUE(got[k].empty());
    // Further input of a bad stream is dropped without another notice.
    Write({1, 2, 3});
    Call(addr::kSndBPcmDecoderProcess, {d, 128});
    Write({1, 2, 3});
    rex::Store32(base(), d + audio_b_base::decoder_base::kRunState, audio_b_base::decoder_base::kRunning);
    Call(addr::kSndBPcmDecoderProcess, {d, 128});
    EXPECT_EQ(Readable(input_), 0u);
    EXPECT_EQ(notices().size(), 1u);
    Destroy(d);
  }
}

TEST_F(PcmDecoderTest, WhileAnOutputIsFullProcessChangesNothingAndTheRestFollowsOnceDrained) {
  constexpr uint32_t kFrames = 900;  // more than the 512 samples an output ring holds
  std::vector<uint8_t> data;
  std::vector<float> want[2];
  for (uint32_t i = 0; i < 2 * kFrames; ++i) {
    const int16_t v = int16_t(uint16_t(i * 7919u));
    data.push_back(uint8_t(v));
    data.push_back(uint8_t(uint16_t(v) >> 8));
    want[i % 2].push_back(float(v) * (1.0f / 32768.0f));
  }
  const auto bytes = Wave(2, 8000, data);
  const uint32_t d = NewPcm(2);
  Start(d);
  ASSERT_EQ(Write(bytes), bytes.size());
  rex::Store8(base(), d + audio_b_base::decoder_base::kInputEnded, 1);
  for (int i = 0; i < 8; ++i) Call(addr::kSndBPcmDecoderProcess, {d, 128});
  ASSERT_EQ(Readable(outputs_[0]), kOutputBytes);
  // Every word of the decoder and of the three rings stays as it is, with both outputs full and with
  // only the second one full.
  auto snapshot = [&] {
    std::vector<uint8_t> s(pcm_decoder::kSize + 3 * ::game::audio_b_base::ring::kSize);
    std::memcpy(s.data(), rex::HostPtr(base(), d), pcm_decoder::kSize);
    const uint32_t rings[] = {input_, outputs_[0], outputs_[1]};
    for (uint32_t k = 0; k < 3; ++k) {
      std::memcpy(s.data() + pcm_decoder::kSize + k * ::game::audio_b_base::ring::kSize, rex::HostPtr(base(), rings[k]),
                  ::game::audio_b_base::ring::kSize);
    }
    return s;
  };
  std::vector<std::vector<float>> got(8);
  for (int only_second = 0; only_second < 2; ++only_second) {
    SCOPED_TRACE(only_second);
    if (only_second == 1) {
      const uint32_t region = Scratch();
      Call(ba::kSndBStreamLockForRead, {outputs_[0], region});
      for (uint32_t i = 0; i < 64; i += 4) got[0].push_back(rex::LoadF32(base(), Word(region) + i));
      Call(ba::kSndBStreamCommitRead, {outputs_[0], region, 64});
    }
    const auto before = snapshot();
    Call(addr::kSndBPcmDecoderProcess, {d, 128});
    EXPECT_EQ(snapshot(), before);
  }
  for (int round = 0; round < 20 && Word(d + audio_b_base::decoder_base::kRunState) == audio_b_base::decoder_base::kRunning; ++round) {
    Drain(got);
    Call(addr::kSndBPcmDecoderProcess, {d, 128});
  }
  Drain(got);
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kFinished);
  ExpectBits(got[0], want[0]);
  ExpectBits(got[1], want[1]);
  EXPECT_TRUE(notices().empty());
  Destroy(d);
}

TEST_F(PcmDecoderTest, ConversionAndHeaderEdges) {
  // Ten bytes of two channels: two frames, the last two bytes stay.
  const uint32_t d = NewPcm(2);
  rex::Store32(base(), d + audio_b_base::decoder_base::kChannels, 2);
  const uint32_t src = Alloc(16), outs = Alloc(8), consumed = Alloc(4);
  const uint32_t o0 = Alloc(64), o1 = Alloc(64);
  LayWords(outs, {o0, o1});
  const auto s = Samples({int16_t(0x8000), 0x7FFF, 0, -1, 9});
  std::memcpy(rex::HostPtr(base(), src), s.data(), s.size());
  EXPECT_EQ(CallR(addr::kSndBPcm16ToFloat, {d, 100, src, 10, consumed, outs, 100}), 2u);
  EXPECT_EQ(Word(consumed), 8u);
  ExpectBits(Floats(o0, 2), {-1.0f, 0.0f});
  ExpectBits(Floats(o1, 2), {32767 / 32768.f, -1 / 32768.f});
  EXPECT_EQ(CallR(addr::kSndBPcm16ToFloat, {d, 100, src, 10, consumed, outs, 0}), 0u);
  EXPECT_EQ(Word(consumed), 0u);
  // A header below 44 bytes changes nothing and reports nothing.
  const auto w = Wave(1, 8000, {});
  std::memcpy(rex::HostPtr(base(), src), w.data(), 16);
  rex::Store32(base(), d + audio_b_base::decoder_base::kTotalSamples, 77);
  EXPECT_EQ(CallR(addr::kSndBWaveHeaderParse, {d, src, 16}), 0u);
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kTotalSamples), 77u);
  EXPECT_TRUE(lengths_.empty());
  // Enable 0: idle, nothing decoded.
  Write(Wave(1, 8000, Samples({1})));
  rex::Store32(base(), d + audio_b_base::decoder_base::kRunState, audio_b_base::decoder_base::kRunning);
  Call(addr::kSndBPcmDecoderProcess, {d, 128});
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kIdle);
  EXPECT_EQ(Readable(input_), 46u);
  Destroy(d);
}

// The scale cells may differ by sign: every sample takes its own sign's scale, in each channel
// layout the conversion has its own loop for (one, two, more channels), over runs long enough for
// whole vectors and their tails; two channels are converted in one pass only into outputs apart.
TEST_F(PcmDecoderTest, EachSignTakesItsOwnScaleInEveryChannelLayout) {
  const float positive = 1.0f / 32767.0f, negative = 1.0f / 32768.0f;
  rex::StoreF32(base(), addr::kPcmScalePositive, positive);
  rex::StoreF32(base(), addr::kPcmScaleNegative, negative);
  // Fewer frames than a group, whole groups, and groups with a tail; nothing written past a run.
  for (const auto& [channels, frames] : {std::pair{1u, 5u}, {1u, 16u}, {1u, 37u}, {2u, 5u}, {2u, 16u}, {2u, 37u}, {3u, 37u}}) {
    SCOPED_TRACE(::testing::Message() << channels << " channels, " << frames << " frames");
    constexpr uint32_t kGuard = 0xA5A5A5A5u;
    const uint32_t d = NewPcm(channels);
    rex::Store32(base(), d + audio_b_base::decoder_base::kChannels, channels);
    const uint32_t src = Alloc(2 * channels * frames), outs = Alloc(4 * channels), consumed = Alloc(4);
    std::vector<uint32_t> out(channels);
    for (uint32_t k = 0; k < channels; ++k) {
      out[k] = Alloc(4 * frames + 4);
      rex::Store32(base(), out[k] + 4 * frames, kGuard);
      rex::Store32(base(), outs + 4 * k, out[k]);
    }
    std::vector<int16_t> samples(channels * frames);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(i % 5 == 0 ? -32768 : int32_t(i * 7919 % 65536) - 32768);
    for (size_t i = 0; i < samples.size(); ++i) rex::Store16(base(), src + 2 * uint32_t(i), __builtin_bswap16(uint16_t(samples[i])));
    EXPECT_EQ(CallR(addr::kSndBPcm16ToFloat, {d, 100, src, 2 * channels * frames, consumed, outs, 100}), frames);
    for (uint32_t k = 0; k < channels; ++k) {
      std::vector<float> want(frames);
      for (uint32_t j = 0; j < frames; ++j) {
        const int16_t v = samples[j * channels + k];
        want[j] = float(v) * (v >= 0 ? positive : negative);
      }
      ExpectBits(Floats(out[k], frames), want);
      EXPECT_EQ(Word(out[k] + 4 * frames), kGuard);
    }
    Destroy(d);
  }
  // Two outputs that overlap are written a channel after the other, the second over the first.
  const uint32_t d = NewPcm(2);
  rex::Store32(base(), d + audio_b_base::decoder_base::kChannels, 2);
  const uint32_t src = Alloc(16), outs = Alloc(8), consumed = Alloc(4), out = Alloc(32);
  LayWords(outs, {out, out + 8});
  const auto s = Samples({1, -2, 3, -4, 5, -6, 7, -8});
  std::memcpy(rex::HostPtr(base(), src), s.data(), s.size());
  EXPECT_EQ(CallR(addr::kSndBPcm16ToFloat, {d, 100, src, 16, consumed, outs, 100}), 4u);
  ExpectBits(Floats(out, 6), {1 * positive, 3 * positive, -2 * negative, -4 * negative, -6 * negative, -8 * negative});
  Destroy(d);
}

// The decoder runs its stream calls on the library's rings in place. The same stream decoded four
// ways leaves the same samples, ring words and ring bytes: in place; over rings whose table is a copy
// elsewhere, and with a word of the ring's table naming another function (both through the table,
// where that word's function is reached); and with a pass-through hook at every stream call (each
// hook reached, so the calls go through their addresses).
TEST_F(PcmDecoderTest, StreamCallsInPlaceEqualTheCallsThroughTheirAddressesAndTables) {
  std::vector<uint8_t> data;
  for (uint32_t i = 0; i < 4 * 1500 + 1; ++i) data.push_back(uint8_t(i * 37));  // and a byte past the samples
  const auto bytes = Wave(2, 22050, data, 4 * 1500);
  const uint32_t calls[] = {ba::kSndBStreamLockForRead, ba::kSndBStreamLockForWrite, ba::kSndBStreamCommitRead,
                            ba::kSndBStreamCommitWrite, ba::kSndBStreamReadable,     ba::kSndBStreamAvailable};
  struct Run {
    std::vector<std::vector<float>> got;
    std::vector<uint32_t> words;  // every ring's words but its table and area address
    std::vector<uint8_t> areas;
  };
  // Tables that name a pass-through stand-in for the ring's submit: a copy of the ring's table, or
  // the ring's table itself with that word changed.
  constexpr uint32_t kSubmit = kTestWindow + 0x30;
  const rex::runtime::GuestFunction submit = rex::runtime::CurrentDispatcher()->Lookup(ba::kSndBRingSubmit);
  rex::testing::Fake& submits = FakeAt(kSubmit).Does([submit](PPCContext& c, uint8_t* b) { submit(c, b); });
  const uint32_t submit_slot = 4 * ::game::audio_b_base::region::kSlotSubmit;
  auto run = [&](int mode) {
    const uint32_t d = NewPcm(2);
    const uint32_t table = Word(input_ + audio_b_base::ring::kTable);
    if (mode == 2 || mode == 4) {
      const uint32_t copy = Alloc(24);
      for (uint32_t i = 0; i < 6; ++i) rex::Store32(base(), copy + 4 * i, Word(table + 4 * i));
      rex::Store32(base(), copy + submit_slot, kSubmit);
      if (mode == 2) {
        for (uint32_t ring : {input_, outputs_[0], outputs_[1]}) rex::Store32(base(), ring + audio_b_base::ring::kTable, copy);
      } else {
        rex::Store32(base(), outputs_[1] + audio_b_base::ring::kTable, copy);  // the other rings keep theirs
      }
    }
    if (mode == 3) rex::Store32(base(), table + submit_slot, kSubmit);
    Start(d);
    Run r;
    // 300-byte pieces, fewer frames than a call asks for: the decoder looks for room before its later
    // passes, and the input's regions run into its mirror and wrap.
    r.got = Pump(d, bytes, 300);
    for (uint32_t ring : {input_, outputs_[0], outputs_[1]}) {
      for (uint32_t f = audio_b_base::ring::kText; f < audio_b_base::ring::kSize; f += 4) {
        if (f != audio_b_base::ring::kArea) r.words.push_back(Word(ring + f));
      }
      const uint8_t* area = rex::HostPtr(base(), Word(ring + audio_b_base::ring::kArea));
      r.areas.insert(r.areas.end(), area, area + Word(ring + audio_b_base::ring::kRing) + Word(ring + audio_b_base::ring::kMirror));
    }
    EXPECT_EQ(Word(d + audio_b_base::decoder_base::kRunState), audio_b_base::decoder_base::kFinished);
    if (mode == 3) rex::Store32(base(), table + submit_slot, ba::kSndBRingSubmit);
    Destroy(d);
    return r;
  };
  const Run direct = run(0);
  ASSERT_EQ(direct.got[0].size(), 1500u);
  size_t seen = 0;
  auto submitted_to_an_output = [&](uint32_t k = 0) {
    const auto& calls = submits.calls();
    const bool any = std::any_of(calls.begin() + ptrdiff_t(seen), calls.end(),
                                 [&](const rex::testing::FakeCall& c) { return uint32_t(c.r3) == outputs_[k]; });
    seen = calls.size();
    return any;
  };
  const Run copied = run(2);
  EXPECT_TRUE(submitted_to_an_output());
  const Run changed = run(3);
  EXPECT_TRUE(submitted_to_an_output());
  const Run one_copied = run(4);  // one ring's calls through the table, the others' in place
  EXPECT_TRUE(submitted_to_an_output(1));
  std::vector<rex::testing::Fake*> hooks;
  for (uint32_t at : calls) {
    const rex::runtime::GuestFunction own = rex::runtime::CurrentDispatcher()->Lookup(at);
    hooks.push_back(&FakeAt(at).Does([own](PPCContext& c, uint8_t* b) { own(c, b); }));
  }
  const Run hooked = run(1);
  // Each hook saw the decoder's calls: reads of its input, writes and room of its outputs.
  for (size_t k = 0; k < hooks.size(); ++k) {
    const bool reads = k == 0 || k == 2 || k == 4;
    EXPECT_TRUE(std::any_of(hooks[k]->calls().begin(), hooks[k]->calls().end(), [&](const rex::testing::FakeCall& c) {
      return reads ? uint32_t(c.r3) == input_ : uint32_t(c.r3) == outputs_[0] || uint32_t(c.r3) == outputs_[1];
    })) << k;
  }
  for (const Run* r : {&copied, &changed, &one_copied, &hooked}) {
    for (uint32_t k = 0; k < 2; ++k) ExpectBits(r->got[k], direct.got[k]);
    EXPECT_EQ(r->words, direct.words);
    EXPECT_EQ(r->areas, direct.areas);
  }
}

// A decoding step looks at its rings once; a mirror copy (guest code) in one output's commit may put
// a hook in, and the next output's commit of the same step must reach it.
TEST_F(PcmDecoderTest, AHookPutInByAMirrorCopyIsReachedByTheNextCommitOfTheStep) {
  std::vector<uint8_t> data;
  for (uint32_t i = 0; i < 4 * 1500; ++i) data.push_back(uint8_t(i * 53));
  const auto bytes = Wave(2, 22050, data, 4 * 1500);
  const uint32_t plain = NewPcm(2);
  Start(plain);
  const auto want = Pump(plain, bytes, 300);
  Destroy(plain);

  const uint32_t d = NewPcm(2);
  Start(d);
  const uint32_t area0 = Word(outputs_[0] + audio_b_base::ring::kArea);
  const rex::runtime::GuestFunction memmove = rex::runtime::CurrentDispatcher()->Lookup(guest::kMemmove);
  const rex::runtime::GuestFunction commit = rex::runtime::CurrentDispatcher()->Lookup(ba::kSndBStreamCommitWrite);
  bool hooked = false;
  std::vector<uint32_t> committed;  // the outputs the hook saw, in order
  FakeAt(guest::kMemmove).Does([&](PPCContext& c, uint8_t* b) {
    const uint32_t to = uint32_t(c.r3);
    memmove(c, b);
    if (!hooked && to >= area0 && to < area0 + kOutputBytes + 1024) {  // the first output's mirror
      hooked = true;
      FakeAt(ba::kSndBStreamCommitWrite).Does([&](PPCContext& c2, uint8_t* b2) {
        if (uint32_t(c2.r3) != input_) committed.push_back(uint32_t(c2.r3));
        commit(c2, b2);
      });
    }
  });
  const auto got = Pump(d, bytes, 300);
  ASSERT_TRUE(hooked);
  ASSERT_FALSE(committed.empty());
  EXPECT_EQ(committed[0], outputs_[1]);
  for (uint32_t k = 0; k < 2; ++k) ExpectBits(got[k], want[k]);
  Destroy(d);
}

TEST_F(PcmDecoderTest, AllocationFailureReportsAndDestroyFreesTheObject) {
  FailNthAllocation(1);
  EXPECT_EQ(CallR(addr::kSndBPcmDecoderCreate, {allocator()}), 0u);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].message, addr::kMsgPcmDecoderNoMemory);
  const uint32_t d = CallR(addr::kSndBPcmDecoderCreate, {allocator()});
  EXPECT_EQ(Word(d), addr::kSndBPcmDecoderClass);
  rex::CallVirtual(ctx, base(), d, audio_b_base::decoder_base::kSlotDestroy, {});
  EXPECT_EQ(live_blocks().count(d), 0u);
}

}  // namespace
}  // namespace game::sound_b_engine
