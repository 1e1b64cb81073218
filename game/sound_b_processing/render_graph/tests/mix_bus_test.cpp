/*
 * Renders a mix bus between a fake source and a fake effect and compares its output with sums
 * worked out here. The source fills sixteen input channels: the first eight go straight to the
 * output, the last eight are sent through the bus's port to the attached effect, whose halved
 * return is added on top. Presence bytes, the send switch and the size of the output set decide
 * which parts count. Where numpy is available, an outside script computes the same case and the
 * samples must match bit for bit. Other tests cover the layout of the bus, attaching and
 * detaching, and the unwinding of failed builds.
 */
#include <array>
#include <bit>
#include <fstream>
#include <sstream>
#include <string>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "rex/testing/oracle.h"

namespace game::sound_b_processing {
namespace {

constexpr uint32_t kFakes = 0x8FFD2000;
constexpr uint32_t kSourceProcess = kFakes + 0x00;
constexpr uint32_t kEffectProcess = kFakes + 0x04;
constexpr uint32_t kN = channel_set::kBlockSamples;

// The whole part names the channel and the fraction the sample, so a mixed-up buffer or index
// shows: channel 8, sample 1 is 9 + 1/256 = 9.00390625. These values and their halves are exact in
// a float, which lets the tests compare with equality.
float InputSample(uint32_t channel, uint32_t k) { return float(channel + 1) + float(k) / 256.0f; }

// Sets up the source, the effect and an output set with sixteen buffers. The tests create and
// destroy the buses.
class MixBusTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    // A recognisable value in the shared single, which the construction test expects to find
    // copied into the three sets.
    LaySingle(addr::kChannelSetSingle, 0.25f);
    source_list_ = Alloc(16);
    FakeAt(be::kSndBSourceListCreate).Returns(source_list_);
    release_ = &FakeAt(be::kSndBSourceListRelease);
    mix_ = &FakeAt(be::kSndBSourceListMix);
    clear_ = &UseBlockKernels();
    // The source fills input channels with InputSample and the presence bytes of the case.
    FakeAt(kSourceProcess).Does([this](PPCContext& ctx, uint8_t* base) {
      const uint32_t set = uint32_t(ctx.r4);
      for (uint32_t i = 0; i < 16; ++i) {
        // A set begins with its buffer addresses, one word per channel. Its presence bytes lie at
        // kPresence, one per channel.
        const uint32_t b = rex::Load32(base, set + 4 * i);
        for (uint32_t k = 0; k < kN; ++k) rex::StoreF32(base, b + 4 * k, InputSample(i, k));
        rex::Store8(base, set + channel_set::kPresence + i, presence_[i]);
      }
    });
    // The effect renders the port into a set of its own and returns half of each sent channel.
    effect_process_ = &FakeAt(kEffectProcess).Does([this](PPCContext& ctx, uint8_t* base) {
      // Both registers are read before the nested call, which loads them with its own arguments.
      const uint32_t effect = uint32_t(ctx.r3), ret = uint32_t(ctx.r4);
      const uint32_t link = rex::Load32(base, effect + tree_object::kReceivedHead);
      // The link the effect received is owned by the bus's port, so this call makes the port
      // render the send set into effect_set_.
      rex::CallVirtual(ctx, base, rex::Load32(base, link + tree_link::kOwnerTop), 0, {effect_set_});
      for (uint32_t j = 0; j < 8; ++j) {
        // Any non-zero presence counts as sent and is returned as plain 1, so a 2 or a 7 on the
        // way in does not reach the output.
        const bool on = rex::Load8(base, effect_set_ + channel_set::kPresence + j) != 0;
        rex::Store8(base, ret + channel_set::kPresence + j, on ? 1 : 0);
        // The fixture gives effect_set_ no buffers, so the source addresses read here are the ones
        // that the port's render put there.
        const uint32_t from = rex::Load32(base, effect_set_ + 4 * j), to = rex::Load32(base, ret + 4 * j);
        for (uint32_t k = 0; on && k < kN; ++k) rex::StoreF32(base, to + 4 * k, 0.5f * rex::LoadF32(base, from + 4 * k));
      }
      rex::Store32(base, ret + channel_set::kChannelCount, rex::Load32(base, effect_set_ + channel_set::kChannelCount));
    });
    effect_set_ = Alloc(channel_set::kSize);
    source_ = Node(NewClass({{0, kSourceProcess}}));
    effect_ = Node(NewClass({{0, kEffectProcess}}));
    out_ = Alloc(channel_set::kSize);
    // Sixteen buffers exist in every case. How many of them the bus may use is set per case
    // through kBufferCount.
    for (uint32_t i = 0; i < 16; ++i) rex::Store32(base(), out_ + 4 * i, Alloc(4 * kN));
    rex::Store32(base(), out_ + channel_set::kSampleCount, kN);
  }
  uint32_t Node(uint32_t cls) {
    const uint32_t o = Alloc(32);
    std::memset(rex::HostPtr(base(), o), 0, 32);
    rex::Store32(base(), o + tree_object::kClass, cls);
    rex::Store32(base(), o + tree_object::kAllocator, allocator());
    return o;
  }
  uint32_t Create() {
    Call(addr::kSndBMixBusCreate, {allocator(), 0x1234});
    return uint32_t(Result());
  }
  float Out(uint32_t i, uint32_t k) { return rex::LoadF32(base(), rex::Load32(base(), out_ + 4 * i) + 4 * k); }

  // Read by the source fake while it renders, so a case must set it before calling Process.
  std::array<uint8_t, 16> presence_{};
  uint32_t source_list_ = 0, source_ = 0, effect_ = 0, effect_set_ = 0, out_ = 0;
  rex::testing::Fake *release_ = nullptr, *mix_ = nullptr, *clear_ = nullptr, *effect_process_ = nullptr;
};

TEST_F(MixBusTest, ConstructionLaysThreeSetsOverTheBusBuffers) {
  const uint32_t bus = Create();
  ASSERT_NE(bus, 0u);
  EXPECT_EQ(rex::Load32(base(), bus), addr::kSndBMixBusClass);
  // The send switch is on in a new bus.
  EXPECT_EQ(rex::Load32(base(), bus + mix_bus::kSendReturn), 1u);
  EXPECT_EQ(rex::Load32(base(), bus + mix_bus::kSources), source_list_);
  struct Set {
    uint32_t header, buffers, count;
  };
  for (const Set s : {Set{mix_bus::kInputSet, mix_bus::kInputBuffers, 16}, Set{mix_bus::kSendSet, mix_bus::kSendBuffers, 8},
                      Set{mix_bus::kReturnSet, mix_bus::kReturnBuffers, 8}}) {
    const uint32_t h = bus + s.header;
    EXPECT_EQ(rex::Load32(base(), h + channel_set::kBufferCount), s.count);
    EXPECT_EQ(rex::Load32(base(), h + channel_set::kSampleCount), kN);
    EXPECT_EQ(rex::LoadF32(base(), h + channel_set::kSingle76), 0.25f);
    // Buffers lie back to back inside the bus, 512 bytes apiece for 128 floats, so buffer 3 starts
    // 1536 bytes after the first.
    for (uint32_t i = 0; i < s.count; ++i) EXPECT_EQ(rex::Load32(base(), h + 4 * i), bus + s.buffers + 512 * i);
  }
  const uint32_t port = rex::Load32(base(), bus + mix_bus::kPort);
  EXPECT_EQ(rex::Load32(base(), port), addr::kSndBBusPortClass);
  // The port keeps the address of the send set in its word at +32, and that set is what an
  // attached effect gets to hear.
  EXPECT_EQ(rex::Load32(base(), port + 32), bus + mix_bus::kSendSet);
  EXPECT_EQ(rex::Load32(base(), rex::Load32(base(), bus + mix_bus::kPortLink)), port);
  Call(addr::kSndBMixBusDestroy, {bus});
  EXPECT_EQ(release_->count(), 1u);
  ExpectNoLeaks();
}

// Out channel i: the direct input (presence exactly 1) plus half the input channel 8+i the effect
// returns (any non-zero presence is sent), copied where the direct signal was absent.
TEST_F(MixBusTest, ProcessMixesDirectChannelsAndTheReturnOfTheSends) {
  struct Case {
    const char* name;
    std::array<uint8_t, 16> presence;
    // 0 turns the sends off. The effect is then not called even when attached, and the send set is
    // left alone.
    uint32_t send_return;
    bool attached;
    uint32_t out_buffers;
  };
  // The first eight presence values are direct channels, the last eight sends. In the second case
  // output 0 is direct plus half of channel 8, output 1 is just half of channel 9, and output 7
  // just half of channel 15. In the first case channel 1 stays silent, because a direct channel
  // needs a presence of exactly 1. The short set has three buffers, so outputs 3 to 7 are absent
  // although inputs exist for them.
  const Case cases[] = {
      {"presence 1 and 2", {1, 2, 1, 0, 0, 0, 0, 1}, 1, true, 16},
      {"sends added and copied", {1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 7}, 1, true, 16},
      {"switch 0", {1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 7}, 0, true, 16},
      {"short out set", {1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}, 1, true, 3},
      {"unattached", {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}, 1, false, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t bus = Create();
    Call(addr::kSndBTreeAttach, {source_, bus});
    if (c.attached) Call(addr::kSndBMixBusAttach, {bus, effect_});
    Call(addr::kSndBMixBusSetSendReturn, {bus, c.send_return});
    Call(addr::kSndBMixBusGetSendReturn, {bus});
    EXPECT_EQ(Result(), c.send_return);
    // A stale send set: a switch of 0 must leave it so.
    const uint32_t send0 = bus + mix_bus::kSendBuffers;
    // InputSample stays between 1 and 17, so -9 cannot come from a render.
    rex::StoreF32(base(), send0, -9.0f);
    rex::Store32(base(), out_ + channel_set::kBufferCount, c.out_buffers);
    // The filler proves that Process writes the first eight presence bytes itself, zeros included,
    // even beyond the output's buffer count.
    for (uint32_t i = 0; i < 16; ++i) rex::Store8(base(), out_ + channel_set::kPresence + i, 0xEE);
    presence_ = c.presence;
    // The fakes count over the whole test, so each case works with differences.
    const uint32_t clears = uint32_t(clear_->count()), effects = uint32_t(effect_process_->count());

    Call(addr::kSndBMixBusProcess, {bus, out_});
    EXPECT_EQ(mix_->count() > 0 && uint32_t(mix_->calls().back().r4) == bus + mix_bus::kInputSet, true);
    EXPECT_EQ(rex::Load32(base(), out_ + channel_set::kChannelCount), 8u);
    const bool sending = c.send_return != 0;
    EXPECT_EQ(effect_process_->count() - effects, sending && c.attached ? 1u : 0u);
    // With sends on and nothing attached, one clear takes the place of the effect call, and the
    // return set's presence bytes read zero further down.
    EXPECT_EQ(clear_->count() - clears, sending && !c.attached ? 1u : 0u);
    if (!sending) { EXPECT_EQ(rex::LoadF32(base(), send0), -9.0f); }
    for (uint32_t i = 0; i < 8; ++i) {
      const bool exists = i < c.out_buffers;
      const bool direct = exists && c.presence[i] == 1;
      const bool ret = exists && sending && c.attached && c.presence[8 + i] != 0;
      EXPECT_EQ(rex::Load8(base(), out_ + channel_set::kPresence + i), direct || ret ? 1 : 0) << i;
      if (!(direct || ret)) continue;
      for (uint32_t k : {0u, 1u, 77u, kN - 1}) {
        // For channel 0, sample 1 of the second case: 1.00390625 direct plus half of 9.00390625
        // gives 5.505859375.
        const float want = (direct ? InputSample(i, k) : 0.0f) + (ret ? 0.5f * InputSample(8 + i, k) : 0.0f);
        EXPECT_EQ(Out(i, k), want) << i << "," << k;
      }
    }
    if (sending && !c.attached) {
      for (uint32_t j = 0; j < 8; ++j) EXPECT_EQ(rex::Load8(base(), bus + mix_bus::kReturnSet + channel_set::kPresence + j), 0) << j;
    }
    // Every sample of the output against numpy's float32 sums.
    if (rex::testing::HasNumpy()) {
      rex::testing::OracleFiles files;
      std::vector<float> x(16 * kN);
      // Channels are written one after another, so sample k of channel ch is float number ch * kN
      // + k. The result file is read back by the same rule.
      for (uint32_t ch = 0; ch < 16; ++ch) {
        for (uint32_t k = 0; k < kN; ++k) x[ch * kN + k] = InputSample(ch, k);
      }
      files.WriteFloats("x.f32", x);
      std::ostringstream kase;
      // The case becomes one line: sixteen presence values, the switch, the attached flag and the
      // buffer count. The first case reads 1 2 1 0 0 0 0 1, eight zeros, then 1 1 16.
      for (uint8_t p : c.presence) kase << int(p) << " ";
      kase << c.send_return << " " << (c.attached ? 1 : 0) << " " << c.out_buffers << "\n";
      std::ofstream(files.Path("case.txt")) << kase.str();
      ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + RENDER_GRAPH_ORACLE + " bus " + files.folder().string()));
      const std::vector<float> y = files.ReadFloats("y.f32");
      std::istringstream presence(files.ReadText("presence.txt"));
      for (uint32_t i = 0; i < 8; ++i) {
        int want = 0;
        presence >> want;
        EXPECT_EQ(rex::Load8(base(), out_ + channel_set::kPresence + i), want) << i;
        for (uint32_t k = 0; want != 0 && k < kN; ++k) {
          // Comparing bit patterns also tells apart values that compare equal, such as 0.0 and
          // -0.0. Absent channels are skipped, since their buffers have no defined content.
          ASSERT_EQ(std::bit_cast<uint32_t>(Out(i, k)), std::bit_cast<uint32_t>(y[i * kN + k])) << i << "," << k;
        }
      }
    }
    Call(addr::kSndBMixBusDestroy, {bus});
  }
}

TEST_F(MixBusTest, AttachIsRefusedTwiceAndDestroyDetaches) {
  const uint32_t bus = Create();
  Call(addr::kSndBMixBusAttach, {bus, effect_});
  const uint32_t port_link = rex::Load32(base(), bus + mix_bus::kPortLink), return_link = rex::Load32(base(), bus + mix_bus::kReturnLink);
  // Attaching closes a loop: the effect receives the port's link, and it owns the return link
  // through which the bus pulls the effect's output.
  EXPECT_EQ(rex::Load32(base(), effect_ + tree_object::kReceivedHead), port_link);
  EXPECT_EQ(rex::Load32(base(), effect_ + tree_object::kOwnedHead), return_link);
  EXPECT_EQ(rex::Load32(base(), return_link + tree_link::kOwnerTop), effect_);

  const uint32_t other = Node(NewClass({{0, kEffectProcess}}));
  Call(addr::kSndBMixBusAttach, {bus, other});
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgMixBusAttachedAlready});
  EXPECT_EQ(rex::Load32(base(), bus + mix_bus::kAttached), effect_);
  // The refused effect must stay unlinked, not just be left out of kAttached.
  EXPECT_EQ(rex::Load32(base(), other + tree_object::kReceivedHead), 0u);

  // The effect outlives the bus, so destroying the bus has to take both links out of the effect's
  // lists, or they would point into freed memory.
  Call(addr::kSndBMixBusDestroy, {bus});
  EXPECT_EQ(rex::Load32(base(), effect_ + tree_object::kReceivedHead), 0u);
  EXPECT_EQ(rex::Load32(base(), effect_ + tree_object::kOwnedHead), 0u);
  ExpectNoLeaks();

  const uint32_t again = Create();
  Call(addr::kSndBMixBusDetach, {again});  // not attached: nothing changes
  // The same effect joins a second bus, which shows that the first one let go of it fully.
  Call(addr::kSndBMixBusAttach, {again, effect_});
  Call(addr::kSndBMixBusDetach, {again});
  EXPECT_EQ(rex::Load32(base(), again + mix_bus::kAttached), 0u);
  EXPECT_EQ(rex::Load32(base(), effect_ + tree_object::kReceivedHead), 0u);
  Call(addr::kSndBMixBusDestroy, {again});
  ExpectNoLeaks();
}

TEST_F(MixBusTest, AFailedMemberUnwindsTheBus) {
  for (uint32_t n = 1; n <= 4; ++n) {  // bus, port link, port, return link
    ClearNotices();
    FailNthAllocation(n);
    EXPECT_EQ(Create(), 0u) << n;
    ExpectNoLeaks();
  }
  // The source list comes from a fake and not from the kit's allocator, so its failure needs a
  // round of its own with a creator that returns 0.
  FakeAt(be::kSndBSourceListCreate).Returns(0);
  EXPECT_EQ(Create(), 0u);
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_processing
