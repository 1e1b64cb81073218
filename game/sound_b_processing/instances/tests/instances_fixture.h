/*
 * Lays a small world around the code under test: real instance and clock code runs, while the
 * core's locks, the driver, units, clients and players are fakes. Faked calls add a letter to one
 * shared log, in call order, so a test can check the sequence across objects with one string. Unit
 * moves go to a list of their own and also adjust the counters in the unit's memory. The scripted
 * answers are plain members, read when a fake is called, so a test may change them midway.
 */
#pragma once
// The instances' fixture: a manager with an engine core whose locks log, a real manager clock, units
// that record their counter moves, clients, and players whose run control and states are scripted.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {

// The fake at this address receives the unit in r3, the old state in r4 and the new one in r5.
constexpr uint32_t kUnitMove = 0x824A5918;
constexpr uint32_t kFakes = testing::kKitWindow + 0x800;
// The fakes need distinct addresses because these are placed in class tables and called through
// them.
constexpr uint32_t kEnter = kFakes + 0x00, kLeave = kFakes + 0x04, kLock = kFakes + 0x08, kUnlock = kFakes + 0x0C;
constexpr uint32_t kPlayerDestroy = kFakes + 0x10;
constexpr uint32_t kClientValue = kFakes + 0x20, kClientStarted = kFakes + 0x24, kClientForget = kFakes + 0x28;
// A delay of 0.25 becomes 250 units.
constexpr uint32_t kScale = 1000;  // clock units per delay unit

// The defaulted comparison lets whole lists of moves be compared in one expectation.
struct Move {
  uint32_t unit, from, to;
  bool operator==(const Move&) const = default;
};

class InstancesTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    LayUnitCells();
    LaySingle(addr::kInstanceDelayScale, float(kScale));
    // Makes a fake that appends a fixed text. The text is held as a pointer, so it must outlive
    // the fake, as string literals do.
    auto logs = [this](const char* text) { return [this, text](PPCContext&, uint8_t*) { log_ += text; }; };
    // The engine core and its driver.
    core_ = Alloc(256);
    // The pairs give a slot number and the address called through it.
    rex::Store32(base(), core_, NewClass({{1, kEnter}, {2, kLeave}, {3, kLock}, {4, kUnlock}}));
    FakeAt(kEnter).Does(logs("E"));
    FakeAt(kLeave).Does(logs("X"));
    FakeAt(kLock).Does(logs("L"));
    FakeAt(kUnlock).Does(logs("U"));
    driver_ = Alloc(64);
    Set(core_ + engine_core::kDriver, driver_);
    // The hook runs inside the wake, so a test can let something happen at the very point where
    // the driver would be woken.
    FakeAt(addr::kSndBProcessDriverWake).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), driver_);
      log_ += "W";
      if (on_wake_) on_wake_();
    });
    // Nothing really sleeps: the call must ask for 1 and is counted.
    FakeAt(audio_b_base::addr::kSndBSleep).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3, 1u);
      ++sleeps_;
    });
    // The manager with its clock.
    manager_ = Alloc(128);
    Set(manager_ + sound_manager::kAllocator, allocator());
    Set(manager_ + sound_manager::kCore, core_);
    // The clock is created through the kit's allocator and counts as a held block until
    // ReleaseClock.
    Call(addr::kSndBManagerClockCreate, {allocator()});
    clock_ = uint32_t(Result());
    Set(manager_ + sound_manager::kClock, clock_);
    // Units record their moves and keep the counters the moves name.
    FakeAt(kUnitMove).Does([this](PPCContext& c, uint8_t*) {
      const Move m{uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5)};
      moves_.push_back(m);
      // A counter offset of 0 means the state isn't counted. A move from 0 to 6 therefore only
      // raises a counter, one from 6 to 0 only lowers it, and one from 2 to 3 lowers and raises
      // the same one.
      if (uint32_t from = Counter(m.from)) Set(m.unit + from, Word(m.unit + from) - 1);
      if (uint32_t to = Counter(m.to)) Set(m.unit + to, Word(m.unit + to) + 1);
    });
    // Clients.
    client_class_ = NewClass({{instance::kClientSlotValue, kClientValue}, {instance::kClientSlotStarted, kClientStarted},
                              {instance::kClientSlotForget, kClientForget}});
    FakeAt(kClientStarted).Does([this](PPCContext& c, uint8_t*) {
      log_ += "s" + std::to_string(uint32_t(c.r4)) + "," + std::to_string(uint32_t(c.r5)) + "," +
              std::to_string(uint32_t(c.r6));
    });
    FakeAt(kClientForget).Does([this](PPCContext& c, uint8_t*) {
      // Printed as signed, so that a key of 0xFFFFFFFF reads as -1.
      log_ += "f" + std::to_string(int32_t(c.r5));
    });
    // Looking up a client that has no entry creates one with 0, which is then the answer.
    FakeAt(kClientValue).Does([this](PPCContext& c, uint8_t*) { c.r3 = client_values_[uint32_t(c.r3)]; });
    FakeAt(sound_b_engine::addr::kSndBClientAttachInstance).Does(logs("a"));
    // The instance's operations the tests stand in for: configure copies the name, as the real one does.
    if (fake_configure_) {
      FakeAt(addr::kSndBInstanceConfigure).Does([this](PPCContext& c, uint8_t* b) {
        log_ += "C";
        const uint32_t name = rex::Load32(b, uint32_t(c.r4) + instance_fields::kName);
        // At most 127 characters are taken, which leaves room for the terminator in a field of 128
        // bytes. A null name gives an empty one.
        const std::string text = name ? rex::LoadString(b, name, 127) : "";
        rex::StoreString(b, uint32_t(c.r3) + instance::kName, text);
      });
      FakeAt(addr::kSndBInstanceUpdatePending).Does(logs("P"));
    }
    FakeAt(addr::kSndBInstanceCreatePlayer).Does([this](PPCContext& c, uint8_t*) {
      log_ += "p";
      // Returning 0 stands for a player that could not be made.
      c.r3 = fail_player_ ? 0 : NewPlayer();
    });
    // Players: run control logs, priorities and states kept here.
    player_class_ = NewClass({{0, kPlayerDestroy}});
    // Records the destruction without freeing anything, so the player's memory stays readable for
    // the test.
    FakeAt(kPlayerDestroy).Does([this](PPCContext& c, uint8_t*) {
      log_ += "D";
      destroyed_.push_back(uint32_t(c.r3));
    });
    // Starting changes the player's state at once; a test that wants another state has to write it
    // after this call.
    FakeAt(addr::kSndBPlayerStart).Does([this](PPCContext& c, uint8_t*) {
      log_ += "B";
      Set(uint32_t(c.r3) + player::kState, player::kStarted);
    });
    FakeAt(addr::kSndBPlayerHalt).Does(logs("H"));
    FakeAt(addr::kSndBPlayerStop).Does(logs("T"));
    FakeAt(addr::kSndBPlayerStopFeed).Does(logs("F"));
    FakeAt(addr::kSndBPlayerUpdate).Does(logs("u"));
    FakeAt(addr::kSndBPlayerMarkChanged).Does(logs("m"));
    FakeAt(addr::kSndBPlayerGetPriority).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = uint32_t(priorities_[uint32_t(c.r3)]);
    });
    // The value is kept as well as logged, so a later priority step reads what was set here: 15
    // first, then 22 for a step of 7.
    FakeAt(addr::kSndBPlayerSetPriority).Does([this](PPCContext& c, uint8_t*) {
      priorities_[uint32_t(c.r3)] = int32_t(uint32_t(c.r4));
      log_ += "r" + std::to_string(int32_t(uint32_t(c.r4)));
    });
    FakeAt(addr::kSndBPlayerSetHeldFlag).Does([this](PPCContext& c, uint8_t*) {
      log_ += "h" + std::to_string(uint32_t(c.r4));
    });
    FakeAt(addr::kSndBPlayerHasVoice).Does([this](PPCContext& c, uint8_t*) { c.r3 = has_voice_; });
    // Narrowed to float so that tests can compare with float literals exactly.
    FakeAt(addr::kSndBPlayerSetParam08).Does([this](PPCContext& c, uint8_t*) { param08_.push_back(float(c.f1)); });
    FakeAt(addr::kSndBPlayerSourceValue).Does([this](PPCContext& c, uint8_t*) { c.f1 = source_values_[uint32_t(c.r3)]; });
    // The result carries the low byte of the player's address, and its base differs from the one
    // below, so a mixed-up query shows.
    FakeAt(addr::kSndBPlayerQueueWord50).Does([](PPCContext& c, uint8_t*) { c.r3 = 0x500 + uint32_t(c.r3) % 0x100; });
    FakeAt(addr::kSndBPlayerQueueWord64).Does([](PPCContext& c, uint8_t*) { c.r3 = 0x640 + uint32_t(c.r3) % 0x100; });
  }

  // Maps a state to the offset of the unit's counter for it. States 2, 3 and 4 share one counter,
  // as do 6 and 7; idle (0) and finished (5) have none and give 0.
  static uint32_t Counter(uint32_t state) {
    switch (state) {
      case 1: return audio_b_modules::unit_layout::kKind1Count;
      case 2: case 3: case 4: return audio_b_modules::unit_layout::kKinds2To4Count;
      case 8: return audio_b_modules::unit_layout::kKind8Count;
      case 6: case 7: return audio_b_modules::unit_layout::kKind6Count;
      default: return 0;
    }
  }

  uint32_t NewPlayer() {
    const uint32_t p = Alloc(player::kMemorySize);
    Set(p, player_class_);
    // A test that wants the step itself to update the player sets this word to 0.
    Set(p + player::kKind, 1);  // updated by the driver, not by the step
    players_.push_back(p);
    return p;
  }
  uint32_t NewUnit(uint32_t serial, uint32_t request, uint32_t start) {
    const uint32_t u = Alloc(audio_b_modules::unit_layout::kSize);
    Set(u + audio_b_modules::unit_layout::kUnitSerial, serial);
    Set(u + audio_b_modules::unit_layout::kRequestSerial, request);
    Set(u + audio_b_modules::unit_layout::kStartSerial, start);
    // A level of 1 leaves products with it unchanged.
    rex::StoreF32(base(), u + audio_b_modules::unit_layout::kLevel, 1.0f);
    return u;
  }
  uint32_t NewClient(uint32_t key) {
    const uint32_t c = Alloc(64);
    Set(c, client_class_);
    Set(c + instance::kClientKey, key);
    return c;
  }
  // A parameter record of the unit; the name is laid when given.
  uint32_t NewParams(uint32_t unit, const char* name = nullptr, float delay = 0.0f) {
    const uint32_t p = Alloc(instance_params::kSize);
    // Cleared word by word, so fields a test doesn't set read as 0: no client, no step, no name.
    for (uint32_t off = 0; off < instance_params::kSize; off += 4) Set(p + off, 0);
    Set(p + instance_fields::kUnit, unit);
    rex::StoreF32(base(), p + instance_fields::kStartDelay, delay);
    // Without a name the pointer stays 0, which the configure fake turns into an empty name.
    if (name != nullptr) {
      const uint32_t text = Alloc(128);
      LayString(text, name);
      Set(p + instance_fields::kName, text);
    }
    return p;
  }
  // The four default keys differ, so a swapped one is noticed. The result is 0 when creation
  // fails.
  uint32_t Create(uint32_t params, uint32_t a = 1, uint32_t b = 2, uint32_t c = 3, uint32_t d = 4) {
    Call(addr::kSndBInstanceCreate, {manager_, 0x1234, params, a, b, c, d});
    return uint32_t(Result());
  }
  // Time stands still between calls; events count down by the difference between the times set
  // here.
  void SetTime(uint64_t t) { Call(addr::kSndBManagerClockSetTime, {clock_, t}); }
  uint32_t State(uint32_t e) const { return Word(e + instance::kState); }
  uint32_t Word(uint32_t a) const { return rex::Load32(base(), a); }
  void Set(uint32_t a, uint32_t v) { rex::Store32(base(), a, v); }
  // Swapping empties the log as it is read. A test also calls this, ignoring the result, to drop
  // entries it doesn't care about.
  std::string Take() {
    std::string out;
    out.swap(log_);
    return out;
  }
  std::vector<Move> TakeMoves() {
    std::vector<Move> out;
    out.swap(moves_);
    return out;
  }
  // Frees what the kit's allocator still holds for the manager's clock.
  void ReleaseClock() { Call(addr::kSndBReleaseViaSlot1, {clock_}); }

  uint32_t core_ = 0, driver_ = 0, manager_ = 0, clock_ = 0, client_class_ = 0, player_class_ = 0;
  // Read once, during SetUp, so a derived fixture has to clear it before calling this SetUp for
  // the real functions to run.
  bool fake_configure_ = true;  // the instance's configure and pending refresh stand in
  bool fail_player_ = false;
  uint32_t has_voice_ = 1;
  int sleeps_ = 0;
  std::function<void()> on_wake_;
  std::string log_;
  std::vector<Move> moves_;
  // In order of making and of destroying, so comparing the two shows whether players were
  // destroyed once and in the same order.
  std::vector<uint32_t> players_, destroyed_;
  std::map<uint32_t, int32_t> priorities_;
  std::map<uint32_t, uint32_t> client_values_;
  std::map<uint32_t, double> source_values_;
  std::vector<float> param08_;
};

}  // namespace game::sound_b_processing
