// The render graph as the engine start links it: source port -> mix bus (channels 8-15 sent to an
// effect node running the reverb block, its return added) -> downmix router -> insert point, pulled
// block by block through the insert point's output node as the engine's render does.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "rex/testing/oracle.h"

namespace game::sound_b_processing {
namespace {

constexpr uint32_t kFakes = 0x8FFD6000;
constexpr uint32_t kToneRender = kFakes + 0x00;
constexpr uint32_t kNoOp = kFakes + 0x04;
constexpr uint32_t kEffectNodeProcess = kFakes + 0x08;
constexpr uint32_t kInsertProcess = kFakes + 0x0C;
constexpr uint32_t kInsertInputLink = kFakes + 0x10;
constexpr uint32_t kInsertOutputLink = kFakes + 0x14;
constexpr uint32_t kN = channel_set::kBlockSamples;
constexpr double kRate = 48000.0;
constexpr float kLevel = 0.70710677f;  // the router's level cell L of this test
// The prepared tones: 1 kHz at 0.5 on the bus's direct channel 2, 3 kHz at 0.25 on its send channel 8.
constexpr double kToneA = 1000.0, kToneB = 3000.0;
constexpr float kAmpA = 0.5f, kAmpB = 0.25f;

class GraphTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    LayUnitCells();
    LaySingle(addr::kChannelSetSingle, 0.0f);
    LaySingle(addr::kDownmixLevel, kLevel);
    LaySingle(addr::kDownmixFold, 1.0f);
    // The image's class tables of the graph's nodes.
    LayClass(addr::kSndBMixBusClass, {{0, addr::kSndBMixBusProcess}, {1, addr::kSndBMixBusDelete}});
    LayClass(addr::kSndBBusPortClass, {{0, addr::kSndBBusPortProcess}, {1, addr::kSndBBusPortDelete}});
    LayClass(addr::kSndBInsertPointClass, {{1, addr::kSndBInsertPointDelete}});
    LayClass(addr::kSndBPassNodeClass, {{0, addr::kSndBPassNodeProcess}, {1, addr::kSndBPassNodeDelete}});
    LayClass(addr::kSndBDownmixClass, {{0, addr::kSndBDownmixProcess}, {1, addr::kSndBDownmixDestroy}});
    LayClass(addr::kSndBSourcePortClass, {{0, addr::kSndBSourcePortProcess}, {1, addr::kSndBSourcePortDelete}, {2, addr::kSndBSourcePortDestroy}});
    LayClass(addr::kSndBSourceHolderClass, {{0, addr::kSndBSourceHolderDestroy}, {1, addr::kSndBSourceHolderDelete}});
    // The modules' block kernels and filter set-up (an identity low-frequency filter).
    UseBlockKernels();
    FakeAt(bm::kSndBIirFilterSetBandPass).Does([](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, uint32_t(c.r3) + iir_filter::kGain, 1.0f);
      rex::StoreF32(b, uint32_t(c.r3) + iir_filter::kNum, 1.0f);
      c.r3 = 1;
    });
    // The second part: an empty source list, the holder's stream object and the output node that
    // plays the prepared tones into the bus's input channels.
    FakeAt(be::kSndBSourceListCreate).Returns(Alloc(16));
    FakeAt(be::kSndBSourceListMix);
    FakeAt(be::kSndBSourceListRelease);
    FakeAt(kNoOp);
    FakeAt(be::kSndBHolderStreamStep);
    const uint32_t stream = Alloc(64);
    LayWords(stream, {NewClass({{2, kNoOp}, {9, kNoOp}, {10, kNoOp}})});
    FakeAt(be::kSndBHolderStreamCreate).Returns(stream);
    output_node_ = TreeObject(NewClass({{0, kToneRender}, {1, kNoOp}}));
    FakeAt(be::kSndBOutputNodeCreate).Returns(output_node_);
    FakeAt(be::kSndBOutputNodeRelease);
    FakeAt(kToneRender).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t set = uint32_t(c.r4);
      for (uint32_t i = 0; i < 16; ++i) rex::Store8(b, set + channel_set::kPresence + i, i == 2 || i == 8 ? 1 : 0);
      for (uint32_t k = 0; k < kN; ++k, ++clock_) {
        const double t = double(clock_) / kRate;
        rex::StoreF32(b, rex::Load32(b, set + 4 * 2) + 4 * k, kAmpA * float(std::sin(2 * std::numbers::pi * kToneA * t)));
        rex::StoreF32(b, rex::Load32(b, set + 4 * 8) + 4 * k, kAmpB * float(std::sin(2 * std::numbers::pi * kToneB * t)));
      }
    });
    // The voice manager whose pool 0 the port's holder names.
    const uint32_t entry = Alloc(80), table = Alloc(4);
    LayWords(table, {entry});
    manager_ = Alloc(32);
    LayWords(manager_ + source_port::kEntryTable, {table});

    // The effect node: renders the bus's port into a set of its own and runs the reverb on the first
    // send channel, four samples at a time, into return channels 0-3 (L, R, -R, -L).
    LayReverb();
    effect_set_ = Alloc(channel_set::kSize);
    FakeAt(kEffectNodeProcess).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t node = uint32_t(c.r3), ret = uint32_t(c.r4);
      const uint32_t port = rex::Load32(b, rex::Load32(b, node + tree_object::kReceivedHead) + tree_link::kOwnerTop);
      rex::CallVirtual(c, b, port, 0, {effect_set_});
      const uint32_t send = rex::Load32(b, effect_set_ + 0);
      uint32_t outs[4];
      for (uint32_t j = 0; j < 4; ++j) outs[j] = rex::Load32(b, ret + 4 * j);
      for (uint32_t k = 0; k < kN; k += 4) {
        for (uint32_t j = 0; j < 4; ++j) c.v1.u32[j] = rex::Load32(b, send + 4 * (k + j));
        rex::CallGuest(c, b, addr::kSndBReverbBlock, {reverb_, reverb_, outs[0] + 4 * k, outs[1] + 4 * k, outs[2] + 4 * k, outs[3] + 4 * k});
      }
      for (uint32_t j = 0; j < 8; ++j) rex::Store8(b, ret + channel_set::kPresence + j, j < 4 ? 1 : 0);
      rex::Store32(b, ret + channel_set::kChannelCount, 4);
    });
    effect_node_ = TreeObject(NewClass({{0, kEffectNodeProcess}}));

    // The effect put into the insert point: it renders its input and halves channels 0 and 1.
    FakeAt(kInsertProcess).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t effect = uint32_t(c.r3), set = uint32_t(c.r4);
      const uint32_t in = rex::Load32(b, effect + 28);
      rex::CallVirtual(c, b, rex::Load32(b, in + tree_link::kOwnerTop), 0, {set});
      for (uint32_t ch = 0; ch < 2; ++ch) {
        const uint32_t buf = rex::Load32(b, set + 4 * ch);
        for (uint32_t k = 0; k < kN; ++k) rex::StoreF32(b, buf + 4 * k, 0.5f * rex::LoadF32(b, buf + 4 * k));
      }
    });
    FakeAt(kInsertInputLink).Does([](PPCContext& c, uint8_t* b) { c.r3 = rex::Load32(b, uint32_t(c.r3) + 28); });
    FakeAt(kInsertOutputLink).Does([](PPCContext& c, uint8_t* b) { c.r3 = rex::Load32(b, uint32_t(c.r3) + 32); });
    insert_ = TreeObject(NewClass({{0, kInsertProcess}, {1, kInsertInputLink}, {2, kInsertOutputLink}}));
    const uint32_t in = Alloc(16), out = Alloc(16);
    rex::FillGuest(base(), in, 0, 16);
    rex::FillGuest(base(), out, 0, 16);
    rex::Store32(base(), out + tree_link::kOwnerTop, insert_);
    rex::Store32(base(), insert_ + 28, in);
    rex::Store32(base(), insert_ + 32, out);

    // The engine's render set: eight channels of 128 samples.
    set_ = Alloc(channel_set::kSize);
    rex::FillGuest(base(), set_, 0, channel_set::kSize);
    for (uint32_t i = 0; i < 8; ++i) rex::Store32(base(), set_ + 4 * i, Alloc(4 * kN));
    rex::Store32(base(), set_ + channel_set::kBufferCount, 8);
    rex::Store32(base(), set_ + channel_set::kSampleCount, kN);
    Build();
  }
  uint32_t TreeObject(uint32_t cls) {
    const uint32_t o = Alloc(64);
    rex::FillGuest(base(), o, 0, 64);
    rex::Store32(base(), o + tree_object::kClass, cls);
    rex::Store32(base(), o + tree_object::kAllocator, allocator());
    return o;
  }
  // A reverb that only delays: pre-delay 8 samples, transparent all-passes, and of the combs only the
  // one that enters both sides unweighted (the mix weights are the image's zeros), 12 samples, no
  // feedback. Its left and right outputs are the send delayed by 20 samples.
  void LayReverb() {
    reverb_ = Alloc(4096);
    rex::FillGuest(base(), reverb_, 0, 4096);
    auto delay = [this](uint32_t record, uint32_t samples) {
      const uint32_t ring = Alloc(4 * 64);
      rex::FillGuest(base(), ring, 0, 4 * 64);
      LayWords(record + delay_line::kRing, {ring});
      LayWords(record + delay_line::kDelay, {samples});
      LayWords(record + delay_line::kWriteIndex, {0});
      LayWords(record + delay_line::kMask, {63});
    };
    delay(reverb_ + reverb::kPreDelay, 8);
    for (uint32_t k = 0; k < reverb::kAllpassCount; ++k) {
      const uint32_t stage = reverb_ + reverb::kAllpasses + allpass_stage::kSize * k;
      delay(stage, 4);
      LayVector(stage + allpass_stage::kInputGain, 1, 1, 1, 1);
    }
    for (uint32_t k = 0; k < reverb::kCombCount; ++k) delay(reverb_ + reverb::kCombs + filtered_comb::kSize * k, 12);
    LayVector(addr::kReverbInputScale, 1, 1, 1, 1);
    LayVector(reverb_ + reverb::kInputGain, 1, 1, 1, 1);
  }
  // Creates the nodes and links them as the engine start does.
  void Build() {
    const uint32_t config = Alloc(source_port::kConfigSize);
    LayWords(config, {0, 0, manager_, 0});
    Call(addr::kSndBSourcePortCreate, {allocator(), addr::kSndBSourcePortTag, config});
    port_ = uint32_t(Result());
    Call(addr::kSndBMixBusCreate, {allocator(), 0});
    bus_ = uint32_t(Result());
    Call(addr::kSndBDownmixCreate, {allocator(), 0});
    router_ = uint32_t(Result());
    Call(addr::kSndBInsertPointCreate, {allocator(), 0});
    point_ = uint32_t(Result());
    ASSERT_TRUE(port_ && bus_ && router_ && point_);
    Call(addr::kSndBTreeAttach, {port_, bus_});
    Call(addr::kSndBMixBusAttach, {bus_, effect_node_});
    Call(addr::kSndBTreeAttach, {bus_, router_});
    Call(addr::kSndBTreeAttach, {router_, point_});
  }
  // One engine block: the insert point's output node renders into the eight-channel set.
  void Render(PPCContext& c) {
    for (uint32_t i = 0; i < 16; ++i) rex::Store8(base(), set_ + channel_set::kPresence + i, 0);
    rex::Store32(base(), set_ + channel_set::kChannelCount, 8);
    rex::CallVirtual(c, base(), rex::Load32(base(), point_ + insert_point::kOutput), 0, {set_});
  }
  float Sample(uint32_t ch, uint32_t k) const { return rex::LoadF32(base(), rex::Load32(base(), set_ + 4 * ch) + 4 * k); }
  uint8_t Present(uint32_t ch) const { return rex::Load8(base(), set_ + channel_set::kPresence + ch); }

  uint64_t clock_ = 0;
  uint32_t manager_ = 0, output_node_ = 0, effect_node_ = 0, effect_set_ = 0, reverb_ = 0, insert_ = 0, set_ = 0;
  uint32_t port_ = 0, bus_ = 0, router_ = 0, point_ = 0;
};

// Mode 7: channel 0 = bus 0 + bus 2 * L = reverb L + (tone A - reverb R) * L, channel 1 = reverb R +
// (-reverb L) * L, with L = R the delayed send: tone A at 0.5 L in channel 0 only, tone B at
// 0.25 (1 - L) in both. The inserted effect halves both channels.
TEST_F(GraphTest, AToneThroughPortBusRouterAndInsertPointLandsWhereTheRoutesSay) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is missing";
  Call(addr::kSndBDownmixSetMode, {router_, 7});
  constexpr uint32_t kWarmUp = 5, kBlocks = 75;  // 9600 samples: both tones on exact FFT bins
  for (const bool inserted : {false, true}) {
    SCOPED_TRACE(inserted ? "with the inserted effect" : "bypassed");
    if (inserted) {
      Call(addr::kSndBInsertPointInsert, {point_, insert_});
      ASSERT_EQ(Result(), 1u);
    }
    std::vector<float> y(8 * kBlocks * kN, 0.0f);
    for (uint32_t blk = 0; blk < kWarmUp + kBlocks; ++blk) {
      Render(ctx);
      ASSERT_EQ(rex::Load32(base(), set_ + channel_set::kChannelCount), 2u);
      for (uint32_t ch = 0; ch < 8; ++ch) ASSERT_EQ(Present(ch), ch < 2 ? 1 : 0) << ch;
      if (blk < kWarmUp) continue;
      for (uint32_t ch = 0; ch < 2; ++ch) {
        for (uint32_t k = 0; k < kN; ++k) y[(ch * kBlocks + blk - kWarmUp) * kN + k] = Sample(ch, k);
      }
    }
    rex::testing::OracleFiles files;
    files.WriteFloats("y.f32", y);
    ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + RENDER_GRAPH_ORACLE + " tones " +
                                         files.folder().string() + " 48000 1000 3000"));
    std::istringstream rows(files.ReadText("tones.txt"));
    const double scale = inserted ? 0.5 : 1.0;
    const double want[2][2] = {{kAmpA * kLevel * scale, kAmpB * (1.0 - kLevel) * scale}, {0.0, kAmpB * (1.0 - kLevel) * scale}};
    for (uint32_t ch = 0; ch < 2; ++ch) {
      double a = 0, b = 0;
      rows >> a >> b;
      EXPECT_NEAR(a, want[ch][0], 1e-4) << "1 kHz in channel " << ch;
      EXPECT_NEAR(b, want[ch][1], 1e-4) << "3 kHz in channel " << ch;
    }
  }
}

// The audio output's thread renders block after block under the core's enter while the game thread,
// under enter too, switches the router's mode and puts the effect in and takes it out again. Every
// block shows the channel count of the mode that held while it rendered.
TEST_F(GraphTest, RendersOnASecondThreadWhileTheGameThreadChangesModesAndEffects) {
  std::recursive_mutex enter;  // the engine core's enter and leave
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> blocks{0}, wrong{0};
  Call(addr::kSndBDownmixSetMode, {router_, 7});
  std::thread render = OnHostThread([&](PPCContext& c) {
    while (!stop.load() || blocks.load() < 50) {
      std::lock_guard lock(enter);
      const uint32_t mode = rex::Load32(base(), router_ + downmix::kMode);
      Render(c);
      const uint32_t count = rex::Load32(base(), set_ + channel_set::kChannelCount);
      if (count != (mode == 1 ? 1u : 2u) || Present(count) != 0) wrong.fetch_add(1);
      blocks.fetch_add(1);
    }
  });
  for (uint32_t i = 0; i < 400; ++i) {
    std::lock_guard lock(enter);
    Call(addr::kSndBDownmixSetMode, {router_, i % 2 == 0 ? 7u : 1u});
    if (i % 3 == 0) {
      Call(addr::kSndBInsertPointInsert, {point_, insert_});
    } else if (i % 3 == 1) {
      Call(addr::kSndBInsertPointRemove, {point_, insert_});
    }
  }
  stop.store(true);
  render.join();
  EXPECT_GE(blocks.load(), 50u);
  EXPECT_EQ(wrong.load(), 0u);
  // The insert point holds one link per node after all the moves.
  const uint32_t input = rex::Load32(base(), point_ + insert_point::kInput), output = rex::Load32(base(), point_ + insert_point::kOutput);
  const uint32_t in_link = rex::Load32(base(), input + tree_object::kOwnedHead), out_link = rex::Load32(base(), output + tree_object::kReceivedHead);
  EXPECT_EQ(rex::Load32(base(), in_link + tree_link::kNextOwned), 0u);
  EXPECT_EQ(rex::Load32(base(), out_link + tree_link::kNextReceived), 0u);
  EXPECT_TRUE(notices().empty());
}

}  // namespace
}  // namespace game::sound_b_processing
