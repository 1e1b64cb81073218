// The voice object and its factory: what a created voice holds and links, teardown and destruction
// giving everything back (twice, and half-built), failures that leave nothing behind, and the work
// sizes measured against what the set-up takes from real heaps.
#include "voice_test.h"

namespace game::sound_b_engine {
namespace {

uint32_t ParentOf(const uint8_t* base, uint32_t node) {
  const uint32_t link = rex::Load32(base, node + node::kParentLink);
  return link == 0 ? 0 : rex::Load32(base, link + sound_b_processing::tree_link::kOwnerTop);
}

TEST_F(VoiceTest, CreatedVoiceHoldsItsChainDecoderStreamsAndSend) {
  const uint32_t v = Create(Config(2, 2));
  ASSERT_NE(v, 0u);
  EXPECT_EQ(v % 16, 0u);
  EXPECT_EQ(Word(v + voice::kClass), addr::kSndBVoiceClass);
  EXPECT_EQ(Word(v + voice::kPlaying), 0u);
  EXPECT_EQ(Word(v + voice::kContext), kContextWord);
  EXPECT_EQ(Bits(F(v + voice::kRateRatio)), Bits(32000.0f / 48000.0f));
  EXPECT_EQ(F(v + voice::kPitchRatio), 1.0f);
  EXPECT_EQ(F(v + voice::kEnvelopeLevel), 1.0f);
  EXPECT_EQ(Bits(F(v + voice::kResampler + resampler_node::kStep)), Bits(32000.0f / 48000.0f));
  // The chain from the tail: pause <- delay <- resampler <- filter <- envelope <- source.
  const uint32_t source = Word(v + voice::kSource);
  EXPECT_EQ(ParentOf(base(), v + voice::kPause), v + voice::kDelay);
  EXPECT_EQ(ParentOf(base(), v + voice::kDelay), v + voice::kResampler);
  EXPECT_EQ(ParentOf(base(), v + voice::kResampler), v + voice::kFilter);
  EXPECT_EQ(ParentOf(base(), v + voice::kFilter), v + voice::kEnvelope);
  EXPECT_EQ(ParentOf(base(), v + voice::kEnvelope), source);
  EXPECT_EQ(ParentOf(base(), source), 0u);
  for (uint32_t node : {v + voice::kEnvelope, v + voice::kFilter, v + voice::kResampler, v + voice::kDelay, v + voice::kPause, source}) {
    EXPECT_EQ(Word(node + node::kAllocator), allocator());
  }
  EXPECT_EQ(Word(v + voice::kDelay + node::kName), addr::kDelayNodeName);
  EXPECT_EQ(Word(v + voice::kPause + node::kClass), addr::kSndBPauseNodeClass);
  // The source node reads the voice's two output streams and calls the voice's hooks.
  EXPECT_EQ(Word(source + node::kClass), addr::kSndBSourceNodeClass);
  EXPECT_EQ(Word(source + source_node::kFormat), 0u);
  EXPECT_EQ(Word(source + source_node::kRate), Bits(32000.0f));
  EXPECT_EQ(Word(source + source_node::kChannelCount), 2u);
  const uint32_t out0 = Word(v + voice::kOutput), out1 = Word(v + voice::kOutput + 4);
  ASSERT_NE(out0, 0u);
  ASSERT_NE(out1, 0u);
  EXPECT_EQ(Word(v + voice::kOutput + 8), 0u);
  EXPECT_EQ(Word(source + source_node::kStreams), out0);
  EXPECT_EQ(Word(source + source_node::kStreams + 4), out1);
  EXPECT_EQ(Word(source + source_node::kStreams + 8), 0u);
  EXPECT_EQ(Word(source + source_node::kFillHook), addr::kSndBVoiceFillHook);
  EXPECT_EQ(Word(source + source_node::kAfterFillHook), addr::kSndBVoiceAfterFill);
  EXPECT_EQ(Word(source + source_node::kHookContext), v);
  EXPECT_EQ(CallR(ba::kSndBStreamAvailable, {out0, 0}), 1024u);
  // The decoder reads the voice's input into its outputs and reports lengths to the voice.
  const uint32_t d = Word(v + voice::kDecoder);
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kClass), addr::kSndBPcmDecoderClass);
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kInput), input_);
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kOutputs), out0);
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kOutputs + 4), out1);
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kOutputs + 8), 0u);
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kLengthCallback), addr::kSndBVoiceOnSegmentLength);
  EXPECT_EQ(Word(d + audio_b_base::decoder_base::kCallbackContext), v);
  // The send renders the pause node and sits in the owner's first free slot with the caller's word.
  EXPECT_EQ(Word(v + voice::kSend + send::kSource), v + voice::kPause);
  EXPECT_EQ(Word(v + voice::kSendIndex), 0u);
  EXPECT_EQ(TableEntries()[0], v + voice::kSend);
  EXPECT_EQ(Word(Word(table_ + send_table::kValues)), kSendValue);
  for (uint32_t k = send::kGain; k < send::kSize; k += 4) ASSERT_EQ(Word(v + voice::kSend + k), 0u) << k;
  EXPECT_TRUE(notices().empty());
  // A second voice takes the next slot; its kind-0 decoder is the ADPCM one.
  const uint32_t w = Create(Config(0, 1));
  ASSERT_NE(w, 0u);
  EXPECT_EQ(Word(w + voice::kSendIndex), 1u);
  EXPECT_EQ(Word(Word(w + voice::kDecoder) + audio_b_base::decoder_base::kClass), addr::kSndBAdpcmDecoderClass);
}

TEST_F(VoiceTest, DestroyGivesEverythingBackAndDestroysTheDecoder) {
  const size_t live = live_blocks().size();
  const uint32_t v = Create(Config(2, 2));
  ASSERT_NE(v, 0u);
  const uint32_t d = Word(v + voice::kDecoder);
  const uint32_t out0 = Word(v + voice::kOutput), out1 = Word(v + voice::kOutput + 4);
  Call(addr::kSndBVoiceDestroy, {v});
  EXPECT_EQ(TableEntries(), (std::vector<uint32_t>{0, 0, 0, 0}));
  // Voice, source node and link records are released; so is the decoder. The output streams stay in
  // the work area, which goes as a whole.
  EXPECT_EQ(live_blocks().count(v), 0u);
  EXPECT_EQ(live_blocks().count(d), 0u);
  EXPECT_EQ(live_blocks().size(), live + 2);
  for (uint32_t out : {out0, out1}) {
    auto it = live_blocks().upper_bound(out);
    ASSERT_NE(it, live_blocks().begin());
    --it;
    EXPECT_LT(out, it->first + it->second);
  }
  EXPECT_TRUE(notices().empty());
}

TEST_F(VoiceTest, TeardownTwiceChangesNothingAndClearsNoForeignSlot) {
  const uint32_t v = Create(Config(2, 1));
  ASSERT_NE(v, 0u);
  Call(addr::kSndBVoiceTeardown, {v});
  for (uint32_t f : {voice::kDecoder, voice::kSource, voice::kSourceLink, voice::kEnvelopeLink, voice::kFilterLink, voice::kResamplerLink,
                     voice::kDelayLink, voice::kOutput}) {
    EXPECT_EQ(Word(v + f), 0u) << f;
  }
  EXPECT_EQ(Word(v + voice::kSendIndex), 0xFFFFFFFFu);
  EXPECT_EQ(Word(v + voice::kEnvelope + node::kParentLink), 0u);
  EXPECT_EQ(Word(v + voice::kPause + node::kParentLink), 0u);
  // Another send takes the freed slot 0; a second teardown of the voice leaves it registered.
  const uint32_t other = Alloc(send::kSize);
  EXPECT_EQ(CallR(addr::kSndBSendTableAdd, {table_, other, 1}), 0u);
  std::vector<uint8_t> before(rex::HostPtr(base(), v), rex::HostPtr(base(), v) + voice::kSize);
  const uint32_t allocs = allocations(), frees = releases();
  Call(addr::kSndBVoiceTeardown, {v});
  EXPECT_EQ(TableEntries()[0], other);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), rex::HostPtr(base(), v)));
  EXPECT_EQ(allocations(), allocs);
  EXPECT_EQ(releases(), frees);
  rex::CallVirtual(ctx, base(), v, voice::kSlotDelete, {1});
  EXPECT_EQ(live_blocks().count(v), 0u);
}

TEST_F(VoiceTest, DestructorPutsBackEveryClassTable) {
  const uint32_t v = Create(Config(2, 1));
  ASSERT_NE(v, 0u);
  Call(addr::kSndBVoiceTeardown, {v});
  Call(addr::kSndBVoiceDestruct, {v});
  EXPECT_EQ(Word(v + voice::kClass), addr::kSndBVoiceClass);
  // Every embedded node ends with the root class's table, the channel filters with the filter class.
  for (uint32_t n : {voice::kEnvelope, voice::kFilter, voice::kResampler, voice::kDelay, voice::kPause}) {
    EXPECT_EQ(Word(v + n), bp::kSndBRootClass) << n;
  }
  for (uint32_t i = 0; i < filter_node::kFilterCount; ++i) {
    EXPECT_EQ(Word(v + voice::kFilter + filter_node::kFilters + channel_filter::kSize * i), bp::kSndBFilterClass);
  }
}

// Each failure of the factory: no voice, nothing of the main allocator held, no send registered,
// and of the work area only output streams (they go with the area).
TEST_F(VoiceTest, FactoryFailuresLeaveNothingBehind) {
  struct Case {
    const char* name;
    uint32_t kind, channels;
    uint32_t fail_allocation;  // in order: voice 1, stream 2, decoder 3, source node 4, links 5-9; 0 none
    uint32_t work_heap;        // bytes of a heap as the work area; 0 a counting allocator
    bool full_table;
    uint32_t notice, notice_word;  // the last notice and its word; 0 none (any before it when a heap runs short)
  };
  const Case cases[] = {
      {"voice memory", 2, 1, 1, 0, false, addr::kMsgVoiceNoMemory, uint32_t(-3)},
      {"codec kind 3", 3, 1, 0, 0, false, addr::kMsgVoiceCodecKind, 3},
      {"codec kind 4", 4, 1, 0, 0, false, addr::kMsgVoiceCodecKind, 4},
      {"codec kind 6", 6, 1, 0, 0, false, addr::kMsgVoiceCodecKind, 6},
      {"no kind-1 decoder memory", 1, 1, 0, 4000, false, ::game::audio_b_base::addr::decoders::kMsgDecoderNoMemory, 0},
      {"kind 5, no codec memory", 5, 1, 4, 0, false, ba::decoders::kMsgBlockDecoderNoCodecMemory, 0},
      {"nine channels", 2, 9, 0, 0, false, addr::kMsgVoiceChannels, 9},
      {"no stream buffer", 2, 2, 0, 1500, false, ba::text::kMsgRingNoMemory, 0},
      {"no decoder memory", 2, 1, 0, 1800, false, addr::kMsgPcmDecoderNoMemory, 0},
      {"source node memory", 2, 1, 4, 0, false, addr::kMsgVoiceSourceNodeNoMemory, uint32_t(-3)},
      {"first link", 2, 1, 5, 0, false, bm::kMsgListCreateNoMemory, uint32_t(-3)},
      {"last link", 2, 1, 9, 0, false, bm::kMsgListCreateNoMemory, uint32_t(-3)},
      {"full send table", 2, 2, 0, 0, true, 0, 0},
  };
  const uint32_t ring_cost = [&] {
    Counting& k = NewCounting();
    EXPECT_NE(CallR(ba::kSndBStreamBufferCreate, {k.allocator, 1024, 512, 4}), 0u);
    return k.peak;
  }();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Counting& counting = NewCounting();
    const uint32_t work = c.work_heap == 0 ? counting.allocator : NewHeap(c.work_heap);
    std::vector<uint32_t> fillers;
    if (c.full_table) {
      for (int i = 0; i < 4; ++i) fillers.push_back(uint32_t(CallR(addr::kSndBSendTableAdd, {table_, Alloc(send::kSize), 9})));
    }
    const uint32_t cfg = Config(c.kind, c.channels, 32000.0f, work);
    const std::map<uint32_t, uint32_t> before = live_blocks();
    const std::vector<uint32_t> entries = TableEntries();
    ClearNotices();
    if (c.fail_allocation != 0) FailNthAllocation(c.fail_allocation);
    EXPECT_EQ(Create(cfg), 0u);
    FailNthAllocation(0);
    for (const auto& [block, size] : live_blocks()) {
      if (before.count(block) == 0) {
        EXPECT_EQ(counting.cost.count(block), 1u) << std::hex << block;
      }
    }
    for (const auto& [block, cost] : counting.cost) EXPECT_EQ(cost, ring_cost);
    EXPECT_LE(counting.cost.size(), std::min(c.channels, 8u));
    EXPECT_EQ(TableEntries(), entries);
    if (c.notice == 0) {
      EXPECT_TRUE(notices().empty());
    } else {
      ASSERT_FALSE(notices().empty());
      if (c.work_heap == 0) {
        EXPECT_EQ(notices().size(), 1u);
      }
      EXPECT_EQ(notices().back().message, c.notice);
      if (c.notice_word != 0) {
        EXPECT_EQ(notices().back().words.at(0), c.notice_word);
      }
    }
    for (uint32_t i = 0; i < fillers.size(); ++i) Call(addr::kSndBSendTableRemove, {table_, i});
  }
}

TEST_F(VoiceTest, StepOutOfRangeIsLimitedWithOneNotice) {
  const uint32_t v = Create(Config(2, 1, 48000.0f * 100));
  ASSERT_NE(v, 0u);
  EXPECT_EQ(F(v + voice::kResampler + resampler_node::kStep), 64.0f);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgStepTooLarge});
  ClearNotices();
  const uint32_t w = Create(Config(2, 1, 1.0f));
  ASSERT_NE(w, 0u);
  EXPECT_EQ(F(w + voice::kResampler + resampler_node::kStep), 1.0f / 1024.0f);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgStepTooSmall});
  // No channels: no stream, and a source node without streams.
  const uint32_t z = Create(Config(2, 0));
  ASSERT_NE(z, 0u);
  EXPECT_EQ(Word(z + voice::kOutput), 0u);
  EXPECT_EQ(Word(Word(z + voice::kSource) + source_node::kChannelCount), 0u);
  EXPECT_EQ(Word(Word(z + voice::kSource) + source_node::kStreams), 0u);
}

TEST_F(VoiceTest, WorkSizes) {
  EXPECT_EQ(CallR(addr::kSndBVoiceWorkSize, {}), 4240u);
  EXPECT_EQ(CallR(addr::kSndBVoiceUnitWorkSize, {}), 4308u);
  const uint32_t ring = uint32_t(CallR(ba::kSndBStreamBufferWorkSize, {1024, 512, 4}));
  EXPECT_EQ(CallR(addr::kSndBVoiceStreamWorkSize, {0, 2}), 132u);
  EXPECT_EQ(CallR(addr::kSndBVoiceStreamWorkSize, {2, 0}), 2 * ring + 456);
  EXPECT_EQ(CallR(addr::kSndBVoiceStreamWorkSize, {3, 2}), 3 * ring + 132);
  FakeAt(addr::kSndBMpegDecoderWorkSize).Returns(7488);
  auto& block = FakeAt(addr::kSndBBlockDecoderWorkSize).Returns(500);
  EXPECT_EQ(CallR(addr::kSndBVoiceStreamWorkSize, {1, 1}), ring + 7488);
  EXPECT_EQ(CallR(addr::kSndBVoiceStreamWorkSize, {4, 5}), 4 * ring + 500);
  EXPECT_EQ(uint32_t(block.calls().at(0).r3), 4u);
  EXPECT_TRUE(notices().empty());
  for (uint32_t kind : {3u, 4u, 6u}) {
    ClearNotices();
    EXPECT_EQ(CallR(addr::kSndBVoiceStreamWorkSize, {2, kind}), 0u);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].words.at(0), kind);
  }
  // The player's heaps: header and lock, then what is built in them.
  const uint32_t lock = uint32_t(CallR(ba::kSndBLockWorkSize, {8}));
  const uint32_t queue = uint32_t(CallR(ba::kSndBInputStreamWorkSize, {1, 6}));
  EXPECT_EQ(CallR(addr::kSndBPlayerUnitHeapSize, {}), 24 + lock + 4308 + queue);
  const uint32_t input = uint32_t(CallR(ba::kSndBStreamBufferWorkSize, {300 * 2, 144, 4}));
  EXPECT_EQ(CallR(addr::kSndBPlayerDataHeapSize, {2, 2}), 24 + lock + input + 2 * ring + 132);
}

// What the set-up takes, counted as the work sizes count it: the voice's own objects within
// SndBVoiceWorkSize, the streams and decoder exactly SndBVoiceStreamWorkSize; with the voice unit,
// the unit's objects within its work size and its input within its stream work size.
TEST_F(VoiceTest, WorkSizesCoverWhatTheSetUpTakes) {
  const uint32_t ring = uint32_t(CallR(ba::kSndBStreamBufferWorkSize, {1024, 512, 4}));
  for (uint32_t kind : {0u, 1u, 2u}) {
    for (uint32_t channels : {0u, 1u, 2u, 8u}) {
      SCOPED_TRACE(::testing::Message() << "kind " << kind << ", " << channels << " channels");
      Counting& own = NewCounting();
      Counting& work = NewCounting();
      const uint32_t cfg = Config(kind, channels, 32000.0f, work.allocator);
      rex::Store32(base(), cfg + voice_config::kAllocator, own.allocator);
      const uint32_t v = Create(cfg);
      ASSERT_NE(v, 0u);
      EXPECT_LE(own.peak, CallR(addr::kSndBVoiceWorkSize, {}));
      EXPECT_LE(work.peak, CallR(addr::kSndBVoiceStreamWorkSize, {channels, kind}));
      // Each stream buffer within the stream buffer's work size, the decoder exactly its share.
      ASSERT_EQ(work.costs.size(), channels + 1);
      for (uint32_t i = 0; i < channels; ++i) EXPECT_LE(work.costs[i], ring);
      EXPECT_EQ(work.costs.back(), kind == 0 ? 456u : kind == 1 ? 7488u : 132u);
      const uint32_t streams = work.peak - work.costs.back();
      Call(addr::kSndBVoiceDestroy, {v});
      EXPECT_EQ(own.now, 0u);
      EXPECT_EQ(work.now, streams);  // the decoder is gone, the streams go with the area

      Counting& unit_own = NewCounting();
      Counting& unit_work = NewCounting();
      const uint32_t ucfg = Alloc(voice_unit::kCfgSize);
      LayWords(ucfg, {owner_, unit_own.allocator, unit_work.allocator, input_, channels, Bits(32000.0f), 1, status_, kind, 0, 0});
      const uint32_t unit = uint32_t(CallR(addr::kSndBVoiceUnitCreate, {ucfg}));
      ASSERT_NE(unit, 0u);
      ASSERT_NE(Word(unit + voice_unit::kVoice), 0u);
      EXPECT_LE(unit_own.peak, CallR(addr::kSndBVoiceUnitWorkSize, {}));
      EXPECT_LE(unit_work.peak, CallR(addr::kSndBVoiceUnitStreamWorkSize, {channels, kind}));
      Call(addr::kSndBVoiceUnitDestroy, {unit});
      EXPECT_EQ(unit_own.now, 0u);
    }
  }
}

// A player's heaps of the sizes its formulas give hold the unit with its voice, and the voice's
// input, streams and decoder.
TEST_F(VoiceTest, PlayerHeapsOfTheirSizesHoldTheVoiceUnit) {
  const uint32_t queue = uint32_t(CallR(ba::kSndBInputStreamWorkSize, {1, 6}));
  for (uint32_t kind : {0u, 2u}) {
    for (uint32_t channels : {1u, 2u, 8u}) {
      SCOPED_TRACE(::testing::Message() << "kind " << kind << ", " << channels << " channels");
      const uint32_t unit_heap = NewHeap(uint32_t(CallR(addr::kSndBPlayerUnitHeapSize, {})) - queue);
      const uint32_t data_heap = NewHeap(uint32_t(CallR(addr::kSndBPlayerDataHeapSize, {channels, kind})));
      const uint32_t ucfg = Alloc(voice_unit::kCfgSize);
      LayWords(ucfg, {owner_, unit_heap, data_heap, input_, channels, Bits(32000.0f), 1, status_, kind, 0, 0});
      const uint32_t unit = uint32_t(CallR(addr::kSndBVoiceUnitCreate, {ucfg}));
      ASSERT_NE(unit, 0u);
      Call(addr::kSndBVoiceUnitDestroy, {unit});
      EXPECT_TRUE(notices().empty());
    }
  }
}

}  // namespace
}  // namespace game::sound_b_engine
