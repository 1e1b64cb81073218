// The slot replay driver with recording fakes in place of the routines it runs: its gates, the
// replay depth, the order of its phases, the emulated registers and halfwords it keeps, and which
// samples it commits; the commit's record, speed integer and emulated call; the lap counters.

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/emu_native/addresses.h"
#include "game/online/addresses.h"
#include "linked_test.h"

namespace game::bridges::testing {
namespace {

// Runs the real replay driver while the routines it calls are replaced by fakes that append their
// name and first arguments to calls_, so a test can check the order of a whole frame. The fake
// sample read also fills in the sample from age_ and frames_, which is how a test steers the
// replay depth. A test sets those tables, the slot list and the local slot before it calls the
// driver. Since the history advance is a fake as well, ring heads stay where the test put them.
class SlotReplayTest : public LinkedTest {
 protected:
  void SetUp() override {
    LinkedTest::SetUp();
    lobby_ = &FakeAt(online::addr::kOnlineLobbyStateIs10).Returns(1);
    // One bit inside the range 0x07F80000 that the gate test below clears; with the lobby fake
    // answering 1 and two or more slots listed, the driver runs.
    Poke(emu::kGateWord, 0x00080000, 4);
    rex::Store32(base(), Block(bridge_block::kPeriod), 2000);
    rex::Store32(base(), Block(bridge_block::kClock), 1'000'000);
    // The driver only lowers a record's depth, so it must start high or the computed depth would
    // never show.
    for (uint32_t s = 0; s < kSlots; ++s) rex::Store32(base(), Record(s) + slot_record::kDepth, 60);
    // Every routine the driver runs, recorded by name; the sample read sets the age and frames of
    // its slot from the tables below.
    auto log = [this](const char* name, uint32_t address) {
      // The lambda keeps just the name pointer, which is fine for the string literals passed here;
      // a temporary string would dangle by the time the fake runs.
      FakeAt(address).Does([this, name](PPCContext& ctx, uint8_t*) {
        calls_.push_back({name, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5)});
      });
    };
    log("advance", addr::kSlotHistoryAdvance);
    log("extrapolate", addr::kSlotSampleExtrapolate);
    log("step", addr::kSlotSampleStep);
    log("capture", addr::kSlotHistoryCapture);
    log("restore", addr::kSlotHistoryRestore);
    log("apply", addr::kSlotLinkOffsetsApply);
    log("save", addr::kSlotLinkOffsetsSave);
    log("commit", addr::kSlotSampleCommit);
    FakeAt(addr::kSlotSampleRead).Does([this](PPCContext& ctx, uint8_t* b) {
      const uint32_t sample = uint32_t(ctx.r3), slot = uint32_t(ctx.r5);
      calls_.push_back({"read", sample, uint32_t(ctx.r4), slot});
      // Remembers where the driver put the sample of this slot, so that commits can later be
      // matched by address.
      samples_[slot] = sample;
      rex::Store8(b, sample + slot_sample::kValid, 1);
      rex::Store8(b, sample + slot_sample::kSlot, uint8_t(slot));
      rex::Store32(b, sample + slot_sample::kAge, uint32_t(age_[slot]));
      rex::Store32(b, sample + slot_sample::kFrames, uint32_t(frames_[slot]));
    });
    FakeAt(emu_native::addr::kNativeProcA).Does([this](PPCContext& ctx, uint8_t*) {
      // Logs emulated register 29 in place of a second argument, because the driver hands its step
      // argument over in that register.
      calls_.push_back({"procA", uint32_t(ctx.r3), Reg(29), 0});
    });
  }

  struct Seen {
    std::string name;
    uint32_t a, b, c;
  };
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Seen& c : calls_) names.push_back(c.name);
    return names;
  }
  // Returns the calls of one routine in the order they were made, so an index into the result
  // stands for a step or a record.
  std::vector<Seen> Named(const std::string& name) const {
    std::vector<Seen> out;
    for (const Seen& c : calls_) {
      if (c.name == name) out.push_back(c);
    }
    return out;
  }
  int32_t Depth(uint32_t slot) { return int32_t(rex::Load32(base(), Record(slot) + slot_record::kDepth)); }

  rex::testing::Fake* lobby_ = nullptr;
  std::vector<Seen> calls_;
  std::array<int32_t, kSlots> age_{}, frames_{};
  std::array<uint32_t, kSlots> samples_{};
};

TEST_F(SlotReplayTest, NothingHappensBehindAClosedGate) {
  struct Case {
    const char* what;
    uint32_t lobby, gate, count;
  };
  // 0xF807FFFF has every bit set except those of 0x07F80000, so bits outside that range don't open
  // the gate. The two slot-count cases use 0x04000000, which lies inside the range, and so fail on
  // the count alone.
  for (const Case c : {Case{"lobby not running", 0, 0x00080000, 2}, {"gate bits clear", 1, 0xF807FFFF, 2},
                       {"one slot", 1, 0x04000000, 1}, {"no slot", 1, 0x04000000, 0}}) {
    SCOPED_TRACE(c.what);
    lobby_->Returns(c.lobby);
    Poke(emu::kGateWord, c.gate, 4);
    Poke(emu::kSlotCount, c.count, 1);
    const PathCounts before = counts_;
    Call(addr::kSlotReplayFrame);
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(counts_.accessor_writes, before.accessor_writes);
    // The register block isn't even asked for: a closed gate returns before the driver saves any
    // emulated state.
    EXPECT_EQ(FakeAt(cpu::addr::kEmuRegisters).count(), 0u);
  }
}

TEST_F(SlotReplayTest, DepthFollowsTheSampleAgeCappedAndDroppedWhenStale) {
  struct Case {
    const char* what;
    int32_t age, frames, period, depth;
  };
  // Depth is age divided by period, rounded down, with a cap of 48, and 0 once the sample is more
  // than 20 frames old. 11999 / 2000 gives 5. With period 0 or below, 16667 is used instead, so
  // 50000 gives 2, just short of 3. A zero or negative age gives 0.
  for (const Case c : {Case{"age 100 periods: capped", 100 * 2000, 0, 2000, 48},
                       {"period 0 falls back to 16667", 30000, 0, 0, 1},
                       {"negative period falls back too", 50000, 0, -5, 2},
                       {"21 frames old: stale", 100 * 2000, 21, 2000, 0},
                       {"20 frames old still counts", 5 * 2000 + 1999, 20, 2000, 5},
                       {"age 0", 0, 0, 2000, 0},
                       {"negative age", -4000, 0, 2000, 0}}) {
    SCOPED_TRACE(c.what);
    calls_.clear();
    ListSlots({0, 1});
    Poke(emu::kLocalSlot, 0, 1);
    rex::Store32(base(), Block(bridge_block::kPeriod), uint32_t(c.period));
    // Each case needs a fresh 60, as a depth of 0 or 1 left by an earlier case could not rise
    // again.
    rex::Store32(base(), Record(1) + slot_record::kDepth, 60);
    age_[1] = c.age;
    frames_[1] = c.frames;
    Call(addr::kSlotReplayFrame);
    EXPECT_EQ(Depth(1), c.depth);
    // Steps n down to -1 for the remote slot, each with a capture.
    const auto captures = Named("capture");
    uint32_t remote = 0;
    for (const auto& cap : captures) remote += cap.a == Record(1) ? 1 : 0;
    // Steps from n down to -1 make n + 2 captures: the capped depth of 48 gives 50, and depth 0
    // still gives two, for the current and the coming frame.
    EXPECT_EQ(remote, uint32_t(c.depth + 2));
  }
}

TEST_F(SlotReplayTest, DepthIsOnlyEverLowered) {
  ListSlots({0, 1});
  Poke(emu::kLocalSlot, 0, 1);
  rex::Store32(base(), Record(1) + slot_record::kDepth, 3);
  // Ten periods of age would give depth 10, but the record already holds 3 and keeps it.
  age_[1] = 10 * 2000;
  Call(addr::kSlotReplayFrame);
  EXPECT_EQ(Depth(1), 3);
}

TEST_F(SlotReplayTest, PhasesRunInOrderWithTargetsPayloadsAndTheLocalSlotOnlyAtTheComingFrame) {
  ListSlots({0, 1});
  Poke(emu::kLocalSlot, 0, 1);
  Poke(emu::kStepArgument, 0x00512345, 4);
  // Ring of slot 1: head 5, stop 3, so steps -1, 0 and 1 have entries and step 2 has none.
  rex::Store32(base(), Record(1) + slot_record::kHead, 5);
  rex::Store32(base(), Record(1) + slot_record::kStop, 3);
  rex::Store32(base(), Record(0) + slot_record::kHead, 7);
  rex::Store32(base(), Record(0) + slot_record::kStop, 7);
  // Both ages divide down to depth 2. The spare 5 in slot 1's age drops out there and must not
  // turn up in the step targets checked below.
  age_[0] = 2 * 2000;
  age_[1] = 2 * 2000 + 5;
  Call(addr::kSlotReplayFrame);
  // The advance is faked, so the heads stay where they were laid. Depths: 2 for both.
  const std::vector<std::string> expected = {
      "advance", "advance",
      "read", "extrapolate", "capture", "capture", "capture", "step", "capture",
      "read", "extrapolate", "step", "capture", "step", "capture", "step", "capture", "step", "capture",
      "restore", "restore", "apply", "apply", "procA", "save", "save",
      "restore", "restore", "apply", "apply", "procA", "save", "save",
      "restore", "restore", "apply", "apply", "procA", "save", "save",
      "restore", "restore", "apply", "apply", "procA", "save", "save",
      "commit"};
  EXPECT_EQ(Names(), expected);
  const auto steps = Named("step");
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].b, 1'000'000u + 2000);  // the local slot: only the coming frame
  const uint32_t r1 = Record(1);
  const uint32_t entry_size = slot_record::kEntrySize;
  // The target of step k is the bridge clock minus k periods, so k = 2 aims at 996000 and k = -1
  // at 1002000.
  const std::array<uint32_t, 4> targets = {1'000'000 - 4000, 1'000'000 - 2000, 1'000'000, 1'000'000 + 2000};
  // Step k uses the entry k + 1 places behind the head, and the payload begins 4 bytes into it.
  // From head 5, steps -1, 0 and 1 give entries 5, 4 and 3; step 2 would pass the stop at 3 and
  // gets 0. The entry at the stop itself is still used.
  const std::array<uint32_t, 4> payloads = {0, r1 + 3 * entry_size + 4, r1 + 4 * entry_size + 4, r1 + 5 * entry_size + 4};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(steps[1 + i].b, targets[i]) << i;
    EXPECT_EQ(steps[1 + i].c, payloads[i]) << i;
  }
  const auto procs = Named("procA");
  for (const auto& p : procs) {
    EXPECT_EQ(p.a, 0u);
    EXPECT_EQ(p.b, 0x00512345u);
  }
  // Replay fields are left cleared.
  for (uint32_t s : {0u, 1u}) {
    EXPECT_EQ(rex::Load8(base(), Record(s) + slot_record::kReplayActive), 0);
    EXPECT_EQ(rex::Load32(base(), Record(s) + slot_record::kCurrentEntry), 0u);
    EXPECT_EQ(rex::Load32(base(), Record(s) + slot_record::kStep), 0u);
  }
  // Restores in phase D: entry of step k or 0 per record, in record order.
  const auto restores = Named("restore");
  // Four steps times two records. The index is 2 * (2 - k) + record, so restores[3] is k = 1 of
  // record 1 and restores[6] is k = -1 of record 0.
  ASSERT_EQ(restores.size(), 8u);
  EXPECT_EQ(restores[0].b, 0u);                  // record 0, k = 2: ring empty
  EXPECT_EQ(restores[1].b, 0u);                  // record 1, k = 2: walk meets the stop
  EXPECT_EQ(restores[3].b, r1 + 3 * entry_size);  // k = 1
  // Record 0 has head and stop both at 7, so its walk finds an entry for the coming frame and for
  // no step before it.
  EXPECT_EQ(restores[6].b, Record(0) + 7 * entry_size);  // k = -1: the head
}

TEST_F(SlotReplayTest, ReplayedStepSeesTheReplayFields) {
  ListSlots({0, 1});
  Poke(emu::kLocalSlot, 0, 1);
  rex::Store32(base(), Record(1) + slot_record::kHead, 5);
  std::vector<std::pair<int32_t, uint32_t>> seen;
  // Looks at the records from inside the replayed step, since the driver clears these fields
  // before it returns.
  FakeAt(emu_native::addr::kNativeProcA).Does([&](PPCContext&, uint8_t* b) {
    EXPECT_EQ(rex::Load8(b, Record(1) + slot_record::kReplayActive), 1);
    seen.push_back({int32_t(rex::Load32(b, Record(1) + slot_record::kStep)), rex::Load32(b, Record(1) + slot_record::kCurrentEntry)});
  });
  Call(addr::kSlotReplayFrame);
  const uint32_t e = slot_record::kEntrySize;
  // With age 0 the depth is 0, so just steps 0 and -1 are replayed. They sit one place behind the
  // head and at the head: entries 4 and 5.
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, uint32_t>>{{0, Record(1) + 4 * e}, {-1, Record(1) + 5 * e}}));
}

TEST_F(SlotReplayTest, RegistersAndTheTwoHalfwordsComeOutUnchanged) {
  ListSlots({0, 1, 2});
  Poke(emu::kLocalSlot, 1, 1);
  // A different value in each register, so a restore that mixed up two of them would fail as well.
  for (uint32_t n = 0; n < 72; ++n) SetReg(n, 0x11110000u + n * 0x01010101u);
  // 72 registers of 4 bytes make the 288 bytes compared after the call.
  const std::vector<uint8_t> before(rex::HostPtr(base(), regs_), rex::HostPtr(base(), regs_) + 288);
  Poke(emu::kReplayHalfA, 0xBEEF, 2);
  Poke(emu::kReplayHalfB, 0x1234, 2);
  age_[0] = age_[2] = 3 * 2000;
  auto scribble = [this](PPCContext&, uint8_t*) {
    for (uint32_t n = 0; n < 72; ++n) SetReg(n, 0xDEAD0000u + n);
  };
  FakeAt(emu_native::addr::kNativeProcA).Does([this, scribble](PPCContext& ctx, uint8_t* b) {
    scribble(ctx, b);
    Poke(emu::kReplayHalfA, 0, 2);
    Poke(emu::kReplayHalfB, 0xFFFF, 2);
  });
  FakeAt(addr::kSlotSampleStep).Does(scribble);
  // The commit scribbles too, so the registers must be put back after the last commit, later than
  // the two halfwords.
  FakeAt(addr::kSlotSampleCommit).Does(scribble);
  Call(addr::kSlotReplayFrame);
  EXPECT_EQ(std::vector<uint8_t>(rex::HostPtr(base(), regs_), rex::HostPtr(base(), regs_) + 288), before);
  // The halfwords are written back after the replay; the commits come after that.
  EXPECT_EQ(Peek(emu::kReplayHalfA, 2), 0xBEEFu);
  EXPECT_EQ(Peek(emu::kReplayHalfB, 2), 0x1234u);
  // Halfwords the commits change stay changed: they are restored before the commits run.
  FakeAt(addr::kSlotSampleCommit).Does([this](PPCContext&, uint8_t*) { Poke(emu::kReplayHalfA, 0x5555, 2); });
  Call(addr::kSlotReplayFrame);
  EXPECT_EQ(Peek(emu::kReplayHalfA, 2), 0x5555u);
  EXPECT_EQ(Peek(emu::kReplayHalfB, 2), 0x1234u);
}

TEST_F(SlotReplayTest, CommitsBySlotNumberSkippingTheLocalSlotAndSlotBytesPastEight) {
  // Slot bytes 9 and 255 index no record and are passed over without ending the loop, so slot 1
  // behind them is still read. Reads and commits follow the order of the list, here 2 before 0.
  ListSlots({2, 9, 0, 255, 1});
  Poke(emu::kLocalSlot, 1, 1);
  Call(addr::kSlotReplayFrame);
  std::vector<uint32_t> read_slots, committed;
  for (const auto& r : Named("read")) read_slots.push_back(r.c);
  EXPECT_EQ(read_slots, (std::vector<uint32_t>{2, 0, 1}));
  for (const auto& c : Named("commit")) committed.push_back(c.a);
  EXPECT_EQ(committed, (std::vector<uint32_t>{samples_[2], samples_[0]}));
  // Each sample is the one its own slot was read into.
  for (const auto& r : Named("read")) EXPECT_EQ(r.b, Object(r.c == 2 ? 0 : r.c == 0 ? 2 : 4));
}

TEST_F(SlotReplayTest, AllEightSamplesStartCleared) {
  ListSlots({0, 1});
  Poke(emu::kLocalSlot, 0, 1);
  std::vector<uint8_t> seen;
  FakeAt(addr::kSlotSampleCommit).Does([&](PPCContext& ctx, uint8_t* b) {
    const uint32_t sample = uint32_t(ctx.r3);
    // Samples lie side by side, indexed by slot byte, so stepping back by the slot number finds
    // sample 0. Sample 7 belongs to no listed slot and the read fake never fills it; its bytes
    // show what the driver put there at the start.
    const uint32_t first = sample - slot_sample::kSize * rex::Load8(b, sample + slot_sample::kSlot);
    // Copied while the driver is still running. If no commit came, seen would stay empty and the
    // comparison would fail.
    seen.assign(rex::HostPtr(b, first + slot_sample::kSize * 7), rex::HostPtr(b, first + slot_sample::kSize * 8));
  });
  Call(addr::kSlotReplayFrame);
  EXPECT_EQ(seen, std::vector<uint8_t>(slot_sample::kSize, 0));
}

TEST_F(SlotReplayTest, AReentryFromAReplayedStepIsLoggedAndSkipped) {
  ListSlots({0, 1});
  Poke(emu::kLocalSlot, 0, 1);
  uint32_t inner = 0;
  FakeAt(emu_native::addr::kNativeProcA).Does([&](PPCContext& ctx, uint8_t* b) {
    ++inner;
    rex::CallGuest(ctx, b, addr::kSlotReplayFrame);
  });
  Call(addr::kSlotReplayFrame);
  // Depth 0 means two replayed steps, so the inner call is tried twice. The reads stay at two, one
  // per slot, because neither attempt gets as far as reading samples.
  EXPECT_EQ(inner, 2u);
  EXPECT_EQ(Named("read").size(), 2u);
  EXPECT_TRUE(Logged("slot replay: entered again from a replayed step; the inner call is skipped"));
  // The guard is released: the next frame runs.
  Call(addr::kSlotReplayFrame);
  EXPECT_EQ(Named("read").size(), 4u);
}


// Calls the commit routine directly with a hand-built sample for slot 3 and object 0. Fakes stand
// in for the three emulated calls it makes, and two of them check registers and parameter memory
// at the moment they are called, so a wrong order of work inside the commit shows up in these
// tests. A test changes the sample, the object or the slot's previous record before the call, then
// reads the object and that record back. The lap test shares the fixture for its lap length of
// 1000.
class SlotCommitTest : public LinkedTest {
 protected:
  void SetUp() override {
    LinkedTest::SetUp();
    sample_ = Alloc(slot_sample::kSize);
    rex::Store8(base(), sample_ + slot_sample::kValid, 1);
    rex::Store32(base(), sample_ + slot_sample::kObject, Object(0));
    rex::Store8(base(), sample_ + slot_sample::kSlot, 3);
    rex::Store32(base(), sample_ + slot_sample::kClock, 5000);
    rex::Store32(base(), sample_ + slot_sample::kFrames, 4);
    rex::StoreF32(base(), sample_ + slot_sample::kY, 2.5f);
    // Each byte holds its own offset, so a block copied from the wrong place can't match by
    // chance.
    for (uint32_t i = slot_sample::kSpeedRate; i < slot_sample::kRatesEnd; ++i) rex::Store8(base(), sample_ + i, uint8_t(i));
    Poke(emu::kLapLength, 1000, 2);
    rex::StoreF32(base(), addr::kSlotSpeedScale, 0.5f);
    for (uint32_t i = 0; i < 4; ++i) Poke(emu::kCommitParams + 4 * i, 0x100 + i, 4);
    proc_c_ = &FakeAt(emu_native::addr::kNativeProcC).Does([this](PPCContext& ctx, uint8_t*) {
      EXPECT_EQ(ctx.r3, 0u);
      EXPECT_EQ(Reg(29), Object(0));
      // While procC runs, the four parameter words hold the sample's Y as floats. The commit must
      // put the old words, 0x100 to 0x103, back afterwards.
      for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(RamFloat(emu::kCommitParams + 4 * i), 2.5f);
      // Written by the fake as if procC had produced them; the commit reads both halfwords
      // afterwards, for the derived values and for the previous record.
      Poke(Object(0) + 0x28, 0xFFF0, 2);
      Poke(Object(0) + 0x2C, 0x0102, 2);
    });
    proc_b_ = &FakeAt(emu_native::addr::kNativeProcB);
    run_ = &FakeAt(cpu::addr::kEmuCallAndRun).Does([this](PPCContext& ctx, uint8_t*) {
      EXPECT_EQ(ctx.r3, 0xF2F0u);
      EXPECT_EQ(Reg(29), Object(0));
    });
    Poke(Object(0) + 0x52, 0x0020, 2);
    Poke(Object(0) + 0x56, 0x0003, 2);
  }
  uint32_t sample_ = 0;
  rex::testing::Fake *proc_c_ = nullptr, *proc_b_ = nullptr, *run_ = nullptr;
};

TEST_F(SlotCommitTest, AFreshSampleBecomesTheSlotsPreviousRecord) {
  SetRamFloat(Object(0) + 0x34, 10.0f);
  Call(addr::kSlotSampleCommit, {sample_});
  const uint32_t prev = Prev(3);
  EXPECT_EQ(rex::Load8(base(), prev), 1);
  EXPECT_EQ(rex::Load32(base(), prev + 4), 5000u);
  // A fresh record starts at 0 frames; the sample's own count of 4 isn't carried over.
  EXPECT_EQ(rex::Load32(base(), prev + 8), 0u);
  EXPECT_EQ(std::vector<uint8_t>(rex::HostPtr(base(), prev + 0x0C), rex::HostPtr(base(), prev + 0x48)),
            std::vector<uint8_t>(rex::HostPtr(base(), sample_ + 0x2C), rex::HostPtr(base(), sample_ + 0x68)));
  EXPECT_EQ(rex::Load16(base(), prev + 0x48), 0xFFF0);
  EXPECT_EQ(rex::Load16(base(), prev + 0x4A), 0);
  EXPECT_EQ(rex::Load16(base(), prev + 0x4C), 0x0102);
  // Derived halfwords wrap; the parameter words are back; the speed integer; the emulated call.
  EXPECT_EQ(Peek(Object(0) + 0x4C, 2), 0x0010u);
  EXPECT_EQ(Peek(Object(0) + 0x50, 2), 0x0105u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Peek(emu::kCommitParams + 4 * i, 4), 0x100 + i);
  // The speed 10.0 times the scale 0.5.
  EXPECT_EQ(Peek(Object(0) + 0x18, 4), 5u);
  EXPECT_EQ(proc_c_->count(), 1u);
  EXPECT_EQ(proc_b_->count(), 1u);
  EXPECT_EQ(proc_b_->calls()[0].r3, 0u);
  EXPECT_EQ(run_->count(), 1u);
}

TEST_F(SlotCommitTest, APreviousRecordIsRestoredAndKeptWhenItsStampIsNotOlder) {
  struct Case {
    uint32_t prev_stamp;
    uint8_t valid;
    uint32_t stamp, frames;
  };
  // The sample's clock is 5000. A record stamped 5000 or 9000 is kept and takes the sample's frame
  // count of 4, while one stamped 4999 is replaced and starts again at 0 frames.
  for (const Case c : {Case{5000, 7, 5000, 4}, {9000, 7, 9000, 4}, {4999, 1, 5000, 0}}) {
    SCOPED_TRACE(c.prev_stamp);
    const uint32_t prev = Prev(3);
    // 7 counts as valid but differs from the 1 that a fresh record gets, so a kept record can be
    // told from a rewritten one.
    rex::Store8(base(), prev, 7);
    rex::Store32(base(), prev + 4, c.prev_stamp);
    rex::Store16(base(), prev + 0x48, 0x1111);
    rex::Store16(base(), prev + 0x4C, 0x2222);
    rex::Store32(base(), sample_ + slot_sample::kPrev, prev);
    std::vector<uint32_t> restored;
    // Takes the place of the fixture's procC and notes what the object holds on entry: the
    // halfwords of the previous record must be back in the object before the call.
    proc_c_->Does([&](PPCContext&, uint8_t*) { restored = {Peek(Object(0) + 0x28, 2), Peek(Object(0) + 0x2C, 2)}; });
    Call(addr::kSlotSampleCommit, {sample_});
    EXPECT_EQ(restored, (std::vector<uint32_t>{0x1111, 0x2222}));
    EXPECT_EQ(rex::Load8(base(), prev), c.valid);
    EXPECT_EQ(rex::Load32(base(), prev + 4), c.stamp);
    EXPECT_EQ(rex::Load32(base(), prev + 8), c.frames);
  }
}

TEST_F(SlotCommitTest, SpeedIntegerTruncatesTowardZeroAndSaturates) {
  struct Case {
    float speed;
    int32_t expected;
  };
  // Speeds are halved by the scale: -5.4 becomes -2.7 and then -2, where rounding down would give
  // -3. 1e10 becomes 5e9, beyond a signed 32-bit integer, and stops at its maximum; NaN gives the
  // minimum.
  for (const Case c : {Case{-5.4f, -2}, {5.4f, 2}, {std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
                       {1e10f, INT32_MAX}, {-1e10f, INT32_MIN}}) {
    SCOPED_TRACE(c.speed);
    SetRamFloat(Object(0) + 0x34, c.speed);
    Call(addr::kSlotSampleCommit, {sample_});
    EXPECT_EQ(int32_t(Peek(Object(0) + 0x18, 4)), c.expected);
  }
}

TEST_F(SlotCommitTest, AnInvalidSampleTouchesNothing) {
  rex::Store8(base(), sample_ + slot_sample::kValid, 0);
  const PathCounts before = counts_;
  Call(addr::kSlotSampleCommit, {sample_});
  // Equal access counts mean the routine leaves right after the valid byte, without touching
  // emulated memory through the counted paths.
  EXPECT_EQ(counts_, before);
  EXPECT_EQ(proc_c_->count() + proc_b_->count() + run_->count(), 0u);
  EXPECT_EQ(rex::Load8(base(), Prev(3)), 0);
}

TEST_F(SlotCommitTest, LapCountersFollowTheLapLine) {
  struct Case {
    uint32_t progress;
    int8_t lap, highest;
    int16_t position;
    int8_t new_lap, new_highest;
    uint32_t new_progress;
  };
  // The old place in the lap is compared with the new one. From 990 to 10 counts a lap up, and
  // progress becomes 3 * 1000 + 10 = 3010. From 10 to 990 counts one down but leaves the highest
  // lap alone. In lap 0 that gives lap -1 and a progress of -10, stored as 65526.
  for (const Case c : {Case{2990, 2, 2, 10, 3, 3, 3010}, {2010, 2, 2, 990, 1, 2, 1990}, {10, 0, 0, 990, -1, 0, 65526},
                       {2500, 2, 2, 500, 2, 2, 2500}}) {
    SCOPED_TRACE(c.progress);
    Poke(Object(1) + slot_object::kProgress, c.progress, 2);
    Poke(Object(1) + slot_object::kLap, uint8_t(c.lap), 1);
    Poke(Object(1) + slot_object::kHighestLap, uint8_t(c.highest), 1);
    Poke(Object(1) + slot_object::kLapPosition, uint16_t(c.position), 2);
    Call(addr::kSlotLapUpdate, {Object(1)});
    EXPECT_EQ(int8_t(Peek(Object(1) + slot_object::kLap, 1)), c.new_lap);
    EXPECT_EQ(int8_t(Peek(Object(1) + slot_object::kHighestLap, 1)), c.new_highest);
    EXPECT_EQ(Peek(Object(1) + slot_object::kProgress, 2), c.new_progress);
  }
}

}  // namespace
}  // namespace game::bridges::testing
