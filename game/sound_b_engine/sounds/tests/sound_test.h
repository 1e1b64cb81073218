/*
 * Surrounds the sound code with fakes, so that tests call its guest entry points and see what
 * comes out. SetUp puts host functions at the addresses the sounds call, then builds classes, a
 * manager and a unit that lead to them. Some fakes do real work on guest memory, such as linking
 * lists and filling blocks; others record their arguments for the test. The answers kept in
 * members are read at each call, so a test steers a fake by assigning to them. The builders need
 * what SetUp makes, so a derived fixture calls it first.
 */
#pragma once
// What the sound object tests share: list routines and parameter-block defaults that behave as their
// owners' do, a recording inner controller, units with a manager and a voice set, recording voice
// operations, and helpers that build sounds, groups and fresh blocks in guest memory.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/unit_layout.h"
#include "game/sound_b_engine/sound_layout.h"
#include "game/sound_b_engine/testing/engine_test.h"

namespace game::sound_b_engine {

// The tests' own guest functions.
constexpr uint32_t kSoundTestWindow = 0x8FFD9000;
// The offsets only have to differ: each address gets a fake in SetUp and is reached through a
// class slot.
constexpr uint32_t kInnerDelete = kSoundTestWindow + 0x00;
constexpr uint32_t kInnerAdd = kSoundTestWindow + 0x04;
constexpr uint32_t kInnerTake = kSoundTestWindow + 0x08;
constexpr uint32_t kInnerActive = kSoundTestWindow + 0x0C;
constexpr uint32_t kInnerValue = kSoundTestWindow + 0x10;
constexpr uint32_t kInnerFind = kSoundTestWindow + 0x14;
constexpr uint32_t kUnitTest = kSoundTestWindow + 0x20;
constexpr uint32_t kProbeStart = kSoundTestWindow + 0x30;
constexpr uint32_t kProbeSlot = kSoundTestWindow + 0x34;  // a child's other operations: answer 0
constexpr uint32_t kObserverAcquire = kSoundTestWindow + 0x40;
constexpr uint32_t kObserverRelease = kSoundTestWindow + 0x44;
// A bare number that tests compare; no memory is laid for it here.
constexpr uint32_t kVoiceSet = 0x7F0F0000;     // the voice set every unit answers
constexpr uint32_t kOutputGroup = 0x7F0F1000;  // the output group every unit answers

// One start of a probe child: which child, the block it got, and that block's switch and handle.
struct ProbeStart {
  uint32_t child;
  uint32_t block;
  // Switch and handle are read while the start runs, since the same block may hold other values by
  // the time a test looks.
  uint8_t accumulate;
  uint32_t handle;
};

class SoundTest : public SoundBEngineTest {
 protected:
  void SetUp() override {
    SoundBEngineTest::SetUp();
    // Lists: the modules' append links at the head, the second kind's at the tail; remove unlinks.
    FakeAt(bm::kSndBListAppend).Does([](PPCContext& c, uint8_t* b) { Link(b, uint32_t(c.r3), uint32_t(c.r4), true); });
    FakeAt(bp::kSndBListAppend2).Does([](PPCContext& c, uint8_t* b) { Link(b, uint32_t(c.r3), uint32_t(c.r4), false); });
    // A node holds its previous link at +0 and its next at +4; a list holds head, tail and count
    // at +0, +4 and +8. Removing the only node sets head and tail to 0. Membership is not checked,
    // so a node that is not linked would still lower the count.
    FakeAt(bm::kSndBListRemove).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t list = uint32_t(c.r3), n = uint32_t(c.r4);
      const uint32_t prev = rex::Load32(b, n), next = rex::Load32(b, n + 4);
      if (rex::Load32(b, list) == n) rex::Store32(b, list, next);
      if (rex::Load32(b, list + 4) == n) rex::Store32(b, list + 4, prev);
      if (prev) rex::Store32(b, prev + 4, next);
      if (next) rex::Store32(b, next, prev);
      rex::Store32(b, n, 0);
      rex::Store32(b, n + 4, 0);
      rex::Store32(b, list + 8, rex::Load32(b, list + 8) - 1);
    });
    FakeAt(bm::kSndBParamBlockDefaults).Does([](PPCContext& c, uint8_t* b) { Defaults(b, uint32_t(c.r3)); });
    // Clears only the base part of the block, kBaseSize bytes, while the defaults fill all of
    // kSize.
    FakeAt(bm::kSndBParamBlockClear).Does([](PPCContext& c, uint8_t* b) {
      rex::FillGuest(b, uint32_t(c.r3), 0, param_roles::kBaseSize);
    });
    // The inner controller: 16 bytes from the sound's allocator; records what it is given.
    inner_class_ = NewClass({{0, kInnerDelete}, {1, kInnerAdd}, {4, kInnerTake}, {5, kInnerActive},
                             {6, kInnerValue}, {8, kInnerFind}});
    FakeAt(bp::kSndBInnerControllerCreate).Does([this](PPCContext& c, uint8_t* b) {
      if (fail_inner_) {
        c.r3 = 0;
        return;
      }
      // The memory comes from the guest's own allocation call rather than Alloc, so an inner
      // controller that is not deleted shows up as a leak. The delete fake has to pass the same
      // size, 16. A failed allocation is handed on as 0.
      const uint32_t inner = uint32_t(rex::CallGuest(c, b, ba::kSndBNew, {16, c.r3, c.r4, 0, 4}));
      if (inner) rex::Store32(b, inner, inner_class_);
      c.r3 = inner;
    });
    FakeAt(kInnerDelete).Does([](PPCContext& c, uint8_t* b) { rex::CallGuest(c, b, ba::kSndBDelete, {c.r3, 16}); });
    added_ = &FakeAt(kInnerAdd).Does([this](PPCContext& c, uint8_t*) { c.r3 = add_result_; });
    taken_ = &FakeAt(kInnerTake);
    FakeAt(kInnerActive).Does([this](PPCContext& c, uint8_t*) { c.r3 = inner_active_; });
    // A floating-point answer goes back in f1, not r3.
    FakeAt(kInnerValue).Does([this](PPCContext& c, uint8_t*) { c.f1 = inner_value_; });
    FakeAt(kInnerFind).Returns(0);
    // Units: id, second key and play key in their serial words, a manager whose allocator is the kit's.
    unit_class_ = NewClass({{1, kUnitTest}});
    FakeAt(kUnitTest).Does([this](PPCContext& c, uint8_t*) { c.r3 = unit_test_; });
    manager_ = Alloc(96);
    rex::Store32(base(), manager_ + sound_manager::kAllocator, allocator());
    FakeAt(bm::kSndBUnitId).Does([](PPCContext& c, uint8_t* b) { c.r3 = rex::Load32(b, uint32_t(c.r3) + audio_b_modules::unit_layout::kUnitSerial); });
    FakeAt(bm::kSndBUnitSecondKey).Does([](PPCContext& c, uint8_t* b) {
      c.r3 = rex::Load32(b, uint32_t(c.r3) + audio_b_modules::unit_layout::kRequestSerial);
    });
    FakeAt(bm::kSndBUnitGetPlayback).Returns(kVoiceSet);
    FakeAt(bm::kSndBUnitOutputGroup).Returns(kOutputGroup);
    // The three numbers differ, so a test can see which of them a call has used; the start trace,
    // for example, expects the id 7.
    unit_ = NewUnit(7, 70, 700);
    voices_start_ = &FakeAt(bp::kSndBInstanceSetStart).Does([this](PPCContext& c, uint8_t* b) {
      // The block is copied at the call because it is the sound's working area, which the next
      // start writes over.
      started_blocks_.push_back(Snapshot(b, uint32_t(c.r4)));
      c.r3 = 0x1000;
    });
    // Probe children: Start records its call; their other operations answer 0.
    FakeAt(kProbeStart).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t block = uint32_t(c.r4);
      probe_starts_.push_back({uint32_t(c.r3), block, rex::Load8(b, block + param_roles::kAccumulateSwitch),
                               rex::Load32(b, block + param_roles::kGroupHandle)});
      c.r3 = 1;
    });
    FakeAt(kProbeSlot).Returns(0);
    probe_class_ = NewClass({{sound::kSlotStart, kProbeStart}, {sound::kSlotTeardown, kProbeSlot}});
    acquired_ = &FakeAt(kObserverAcquire);
    released_ = &FakeAt(kObserverRelease);
    observer_class_ = NewClass({{sound::kSlotAcquire, kObserverAcquire}, {sound::kSlotReleaseNotice, kObserverRelease}});
  }

  // The new node's outer link is not written, and in an empty list neither link is, so a node must
  // arrive with both links 0. Remove leaves them that way. A stale next link on a node added at
  // the tail would send a walk past the end.
  static void Link(uint8_t* b, uint32_t list, uint32_t n, bool head) {
    const uint32_t first = rex::Load32(b, list), last = rex::Load32(b, list + 4);
    if (first == 0) {
      rex::Store32(b, list, n);
      rex::Store32(b, list + 4, n);
    } else if (head) {
      rex::Store32(b, n + 4, first);
      rex::Store32(b, first, n);
      rex::Store32(b, list, n);
    } else {
      rex::Store32(b, n, last);
      rex::Store32(b, last + 4, n);
      rex::Store32(b, list + 4, n);
    }
    rex::Store32(b, list + 8, rex::Load32(b, list + 8) + 1);
  }

  // The fresh values of a parameter block.
  static void Defaults(uint8_t* b, uint32_t block) {
    // Zero is the neutral value for the gates: with both modes 0 they are off, and their levels do
    // not matter.
    rex::FillGuest(b, block, 0, param_roles::kSize);
    // Each of these pairs becomes {0, 1}, an offset and a factor that leave a value as it is when
    // blocks are merged. Pair 4 is the exception, with 1 in both halves.
    for (const uint32_t p : {param_roles::kPair0, param_roles::kPair1, param_roles::kPair2, param_roles::kPair3, param_roles::kPair5, param_roles::kPair6, param_roles::kPair7,
                             uint32_t(::game::audio_b_modules::param_block::kPair5)}) {
      rex::StoreF32(b, block + p + 4, 1.0f);
    }
    rex::StoreF32(b, block + param_roles::kPair4, 1.0f);
    rex::StoreF32(b, block + param_roles::kPair4 + 4, 1.0f);
    rex::Store32(b, block + param_roles::kRun, 5);
    for (uint32_t i = 0; i < 4; ++i) rex::StoreF32(b, block + param_roles::kRun + 4 + 4 * i, 1.0f);
    rex::StoreF32(b, block + 104, 1.0f);
    rex::Store8(b, block + 108, 2);
    rex::Store8(b, block + 140, 2);
    for (uint32_t i = 0; i < 8; ++i) {
      rex::StoreF32(b, block + param_roles::kTableScales + 4 * i, 1.0f);
      rex::StoreF32(b, block + param_roles::kBankScales + 4 * i, 1.0f);
    }
    rex::Store8(b, block + param_roles::kStartChance, 100);
  }
  static std::vector<uint8_t> Snapshot(const uint8_t* b, uint32_t block) {
    std::vector<uint8_t> v(param_roles::kSize);
    for (uint32_t i = 0; i < param_roles::kSize; ++i) v[i] = rex::Load8(b, block + i);
    return v;
  }

  // All units share one class and one manager, so both have to exist before the first call.
  uint32_t NewUnit(uint32_t id, uint32_t key, uint32_t play_key) {
    const uint32_t unit = Alloc(audio_b_modules::unit_layout::kSize);
    rex::Store32(base(), unit, unit_class_);
    rex::Store32(base(), unit + audio_b_modules::unit_layout::kManager, manager_);
    rex::Store32(base(), unit + audio_b_modules::unit_layout::kUnitSerial, id);
    rex::Store32(base(), unit + audio_b_modules::unit_layout::kRequestSerial, key);
    rex::Store32(base(), unit + audio_b_modules::unit_layout::kStartSerial, play_key);
    return unit;
  }
  // A fresh block owned by the test's unit.
  uint32_t FreshBlock(uint32_t unit = 0) {
    const uint32_t block = Alloc(param_roles::kSize);
    Defaults(base(), block);
    // A unit of 0 stands for the fixture's own unit_.
    rex::Store32(base(), block + param_roles::kOwnerUnit, unit ? unit : unit_);
    return block;
  }

  // A creation record over a zero-filled definition of the given kind.
  uint32_t NewCreation(uint32_t kind = 0, uint32_t context = 0, uint32_t observer = 0) {
    const uint32_t def = Alloc(sound_definition::kSize);
    rex::Store32(base(), def + sound_definition::kKind, kind);
    rex::Store8(base(), def + sound_definition::kStartChance, 100);
    const uint32_t creation = Alloc(sound_creation::kSize);
    LayWords(creation, {allocator(), context, def, observer});
    return creation;
  }
  // Lets a test change the definition after the creation record is made and before a constructor
  // reads it.
  uint32_t Definition(uint32_t creation) { return rex::Load32(base(), creation + sound_creation::kDefinition); }

  // A waveform sound constructed with its class table and an inner controller, not set up.
  uint32_t NewWave() {
    const uint32_t sound = Alloc(wave_sound::kSize);
    Call(addr::kSndBSoundConstruct, {sound, NewCreation()});
    // The constructor called above is that of the base sound, so the waveform class is written
    // after it to have the last word.
    rex::Store32(base(), sound, addr::kSndBWaveSoundClass);
    GiveInner(sound);
    return sound;
  }
  void GiveInner(uint32_t sound) {
    // While fail_inner_ is set the answer is 0, and the sound is left without an inner controller.
    Call(bp::kSndBInnerControllerCreate, {allocator(), 2, 8});
    rex::Store32(base(), sound + sound::kInner, uint32_t(Result()));
  }
  // A group in `mode` with `n` probe children, constructed and given an inner controller.
  uint32_t NewGroup(uint32_t mode, uint32_t n) {
    const uint32_t group = Alloc(sound_group::kSize);
    Call(addr::kSndBSoundGroupConstruct, {group, NewCreation(1)});
    GiveInner(group);
    // The mode is written straight into the group, so the definition's mode and the check on it
    // play no part.
    rex::Store32(base(), group + sound_group::kMode, mode);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t child = Alloc(wave_sound::kSize);
      rex::Store32(base(), child, probe_class_);
      // The list grows over all groups of a test. After two groups of two children, those of the
      // second have positions 2 and 3 in StartedPositions.
      children_.push_back(child);
      // Children are added at the tail, so the list order matches children_. Link counts only in
      // the list itself; the group's own child count is stored after the loop.
      Link(base(), group + sound_group::kChildren, child + sound::kGroupLink, false);
    }
    rex::Store16(base(), group + sound_group::kChildCount, uint16_t(n));
    return group;
  }
  // The positions of the children started since the last call.
  std::vector<int> StartedPositions() {
    // Answers positions in the order of the starts, with -1 for a child that NewGroup did not
    // make. The record is emptied at the end, so two calls in a row do not report a start twice.
    std::vector<int> out;
    for (const ProbeStart& s : probe_starts_) {
      int pos = -1;
      for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i] == s.child) pos = int(i);
      }
      out.push_back(pos);
    }
    probe_starts_.clear();
    return out;
  }
  std::vector<uint32_t> ListRecords(uint32_t list, uint32_t link_offset) {
    std::vector<uint32_t> out;
    // The walk stops after 64 records, so a list linked into a ring makes a test fail instead of
    // hang. Each link sits inside its record, and its offset is taken off to get the record's
    // start.
    for (uint32_t l = rex::Load32(base(), list); l != 0 && out.size() < 64; l = rex::Load32(base(), l + 4)) {
      out.push_back(l - link_offset);
    }
    return out;
  }

  float F(uint32_t at) { return rex::LoadF32(base(), at); }
  uint32_t U(uint32_t at) { return rex::Load32(base(), at); }
  void SetF(uint32_t at, float v) { rex::StoreF32(base(), at, v); }
  void SetU(uint32_t at, uint32_t v) { rex::Store32(base(), at, v); }

  uint32_t inner_class_ = 0, unit_class_ = 0, probe_class_ = 0, observer_class_ = 0;
  uint32_t manager_ = 0, unit_ = 0;
  // By default entries are accepted, the unit agrees and the inner controller is not active. With
  // unit_test_ at 0, a block whose gate B mode is 1 gets start class 2.
  uint32_t add_result_ = 1, unit_test_ = 1, inner_active_ = 0;
  double inner_value_ = 1.0;
  bool fail_inner_ = false;
  rex::testing::Fake* added_ = nullptr;
  rex::testing::Fake* taken_ = nullptr;
  rex::testing::Fake* voices_start_ = nullptr;
  rex::testing::Fake* acquired_ = nullptr;
  rex::testing::Fake* released_ = nullptr;
  // One snapshot per voice start, in call order, so an index here matches the same index in the
  // calls of voices_start_.
  std::vector<std::vector<uint8_t>> started_blocks_;
  std::vector<ProbeStart> probe_starts_;
  std::vector<uint32_t> children_;
};

}  // namespace game::sound_b_engine
