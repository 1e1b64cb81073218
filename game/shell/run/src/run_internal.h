#pragma once
// Helpers the emulated run's display shares: the mode test, bounded reads and writes of the
// emulated work RAM, the notification state's fields and the anchors of an animation.

#include <cstdint>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/bridges/addresses.h"
#include "game/bridges/emulated_access.h"
#include "game/emu_hooks/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/run_display_layout.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::shell::run {

constexpr uint32_t kNotify = addr::kEmuNotifyState;
constexpr uint32_t kCodeWord = 13;

// Emulated words the display reads.
constexpr uint32_t kEmuRunRecordPointer = 0x501220;
constexpr uint32_t kEmuFurtherRecords = 0x501224;
constexpr uint32_t kEmuFurtherCount = 0x501084;
constexpr uint32_t kEmuClearedByte = 0x5014B8;
constexpr uint32_t kEmuVariantListByte = 0x5014B9;
constexpr uint32_t kEmuVariantByte = 0x501460;
constexpr uint32_t kEmuSuppressWord = 0x501A8C;
constexpr uint32_t kEmuClockWord = 0x5010CC;

// The emulated work RAM the display may touch. Its addresses come from the emulated program, so an
// access outside is logged and dropped (a read gives 0).
constexpr uint32_t kWorkRamFirst = 0x500000, kWorkRamEnd = 0x600000;
inline bool InWorkRam(uint32_t address, uint32_t width) {
  return address >= kWorkRamFirst && address < kWorkRamEnd && kWorkRamEnd - address >= width;
}
inline uint32_t EmuRead(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t width) {
  if (!InWorkRam(address, width)) {
    rex::LogWarn("core", "emulated run display: read of {} bytes at 0x{:X} outside work RAM ignored", width, address);
    return 0;
  }
  return bridges::ReadThrough(ctx, base, bridges::WorkRamReader(width), address, width);
}
inline void EmuWrite(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t value, uint32_t width) {
  if (!InWorkRam(address, width)) {
    rex::LogWarn("core", "emulated run display: write of {} bytes at 0x{:X} outside work RAM ignored", width, address);
    return;
  }
  bridges::WriteThrough(ctx, base, bridges::WorkRamWriter(width), address, value, width);
}

// The emulated run record and its fields.
inline uint32_t RunRecord(PPCContext& ctx, uint8_t* base) { return EmuRead(ctx, base, kEmuRunRecordPointer, 4); }
inline uint32_t RunField(PPCContext& ctx, uint8_t* base, uint32_t offset, uint32_t width) {
  return EmuRead(ctx, base, RunRecord(ctx, base) + offset, width);
}
inline uint32_t RunValue(PPCContext& ctx, uint8_t* base) { return RunField(ctx, base, emu_run_record::kValue, 4); }
inline uint32_t Progress(PPCContext& ctx, uint8_t* base) { return RunField(ctx, base, emu_run_record::kProgress, 2); }
inline bool Suppressed(PPCContext& ctx, uint8_t* base) { return EmuRead(ctx, base, kEmuSuppressWord, 4) != 0; }

// Anchors of one pose of an animation: filled at construction from the asset and sequence at a
// time; the destructor frees the descriptor's map and the anchor map.
class AnchorPose {
 public:
  static constexpr uint32_t kBytes = 16 + assets::id_desc::kSize;
  AnchorPose(PPCContext& ctx, uint8_t* base, uint32_t at, uint32_t key, uint32_t sequence, float time)
      : ctx_(ctx), base_(base), map_(at), desc_(at + 16) {
    Map().Construct();
    rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc_});
    rex::Store32(base, desc_ + assets::id_desc::kKey, key);
    rex::Store32(base, desc_ + assets::id_desc::kElementKey, sequence);
    rex::StoreF32(base, desc_ + assets::id_desc::kStartOverride, time);
    rex::Store32(base, desc_ + assets::id_desc::kSpace, kCodeWord);
    rex::CallGuest(ctx, base, assets::addr::kIdObjectApplyDesc, {desc_, map_});
  }
  ~AnchorPose() {
    guest::GuestMap(ctx_, base_, desc_ + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
    Map().Release();
  }
  AnchorPose(const AnchorPose&) = delete;
  AnchorPose& operator=(const AnchorPose&) = delete;
  // The anchor record of the part, or 0.
  uint32_t Find(uint32_t part) {
    guest::GuestMap m = Map();
    const uint32_t node = m.Find(part);
    return node == m.End() ? 0 : m.Payload(node);
  }

 private:
  guest::GuestMap Map() { return guest::GuestMap(ctx_, base_, map_, assets::kLayoutPointNodeSize); }
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t map_, desc_;
};

inline float AnchorX(uint8_t* base, uint32_t anchor) { return rex::LoadF32(base, anchor + assets::layout_point::kPoint); }
inline float AnchorY(uint8_t* base, uint32_t anchor) { return rex::LoadF32(base, anchor + assets::layout_point::kPoint + 4); }

}  // namespace game::shell::run
