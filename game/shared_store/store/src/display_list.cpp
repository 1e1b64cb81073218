// The display-list walker: the emulated program's list of command words in the device's list RAM
// fills the shared buffer's tables, lighting records, matrix and parameter words, forwards a few
// values to the scene object, and draws every model it names through the emission.
//
// The list is the emulated program's own, so it is bounded here: indices are 64-bit, so no length
// wraps them; a command whose words would lie past the list's last word ends the walk before any
// of them is read; and a walk visits at most a fixed number of words, which ends a cycle of links.
// Each such end is logged (a few times per run at most).
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "game/shared_store/frame_layout.h"
#include "rex/dispatcher.h"
#include "rex/logging.h"
#include "shared_store_internal.h"

namespace game::shared_store {
namespace {

using display_list::kWords;

std::atomic<uint32_t> g_notices{0};  // walk ends logged so far

// Local records of a walk on the guest stack.
constexpr uint32_t kPassedHandle = 0, kCopyHandle = 8, kDescription = 16, kFindResult = 32, kLocalsSize = 48;

class Walker {
 public:
  Walker(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t list, uint32_t scene, uint32_t locals)
      : ctx_(ctx), base_(base), b_(buffer), list_(list), scene_(scene), locals_(locals) {}

  void Run(uint64_t start) {
    draw_enabled_ = rex::Load32(base_, b_ + buffer::kModelDrawEnable) != 0;
    if (scene_ != 0) {
      ctx_.f1 = rex::LoadF32(base_, addr::kListBeginA);
      ctx_.f2 = rex::LoadF32(base_, addr::kListBeginB);
      rex::CallVirtual(ctx_, base_, scene_, scene_slot::kListBegin);
    }
    uint64_t i = start;
    while (i < kWords) {
      uint32_t word = Word(i);
      if (word == 0) {
        // Filler: a zero word is command 0, one word that does nothing, and lists pad with long
        // runs of them; a run is stepped over at once, spending the budget as word by word.
        const uint64_t end = FillerEnd(i), room = display_list::kWalkBudget - walked_;
        if (end - i > room) {
          walked_ += room;
          Spend(i + room, 1);
          return;
        }
        walked_ += end - i;
        i = end;
        continue;
      }
      // A chain of links reads nothing else, so one that comes back to a link it passed goes round
      // until the budget is spent: the rounds the budget still holds are spent at once (the chain's
      // length is found as Brent's cycle search finds it), the last part step by step.
      uint64_t mark = kWords, power = 1, steps = 0;
      while ((word & display_list::kLinkBit) != 0) {
        i = (word >> 2) & 0x3FFFF;
        if (i >= kWords || !Spend(i, 1)) return;
        ++steps;
        if (i == mark) {
          walked_ += (display_list::kWalkBudget - walked_) / steps * steps;
          mark = kWords;
        } else if (steps == power) {
          mark = i;
          power *= 2;
          steps = 0;
        }
        word = Word(i);
      }
      const uint32_t code = (word >> 23) & 31;
      if (code > display_list::kLastCode) return;
      const uint64_t length = Command(code, word, i);
      if (length == 0 || !Spend(i, length)) return;
      i += length;
    }
  }

 private:
  uint32_t Word(uint64_t i) const { return rex::Load32(base_, list_ + 4 * uint32_t(i)); }
  // The first word at or after i that is not zero, or kWords: eight words at a time while they lie
  // in the list, then one at a time.
  uint64_t FillerEnd(uint64_t i) const {
    for (; i + 8 <= kWords; i += 8) {
      uint64_t w[4];
      std::memcpy(w, rex::HostPtr(base_, list_ + 4 * uint32_t(i)), sizeof w);
      if ((w[0] | w[1] | w[2] | w[3]) != 0) break;
    }
    while (i < kWords && Word(i) == 0) ++i;
    return i;
  }
  float Float(uint64_t i) const { return rex::LoadF32(base_, list_ + 4 * uint32_t(i)); }

  void Stop(const char* why, uint64_t at) {
    if (g_notices.fetch_add(1) < 16) rex::LogWarn("core", "shared store: display list {} at word {:X}; walk ended", why, at);
  }
  // The words the command at i reads, i + 1 to i + count, must lie in the list.
  bool Reads(uint64_t i, uint64_t count) {
    if (i + count < kWords) return true;
    Stop("command reads past the list's end", i);
    return false;
  }
  bool Spend(uint64_t at, uint64_t words) {
    walked_ += words;
    if (walked_ <= display_list::kWalkBudget) return true;
    Stop("walk is longer than the list (a cycle of links?)", at);
    return false;
  }

  // Carries out the command at i; returns its length in words, 0 to end the walk.
  uint64_t Command(uint32_t code, uint32_t word, uint64_t i) {
    switch (code) {
      case 0: return 1;
      case 1:
      case 17:
        if (draw_enabled_) {
          if (!Reads(i, 4)) return 0;
          DrawModel(word, i);
        }
        return 5;
      case 2:
      case 18:
        for (uint64_t j = i + 8;; j += 9) {
          if (j >= kWords) return 0;
          if ((Word(j) & 3) == 0) return j + 3 - i;
        }
      case 3: return SetWindow(i) ? 7 : 0;
      case 4: return WriteTable(i, buffer::kHalfwordTable, 2, buffer::kHalfwordTableHalfwords);
      case 5: return WriteTable(i, buffer::kWordTable, 4, buffer::kWordTableWords);
      case 6: return WriteLighting(i);
      case 7:
      case 8:
        if (!Reads(i, 1)) return 0;
        rex::Store32(base_, b_ + (code == 7 ? buffer::kLightingFlag : buffer::kDepthKeyWord), Word(i + 1));
        return 2;
      case 9:
        if (!Reads(i, 2)) return 0;
        rex::Store32(base_, b_ + buffer::kFloatPair, Word(i + 1));
        rex::Store32(base_, b_ + buffer::kFloatPair + 4, Word(i + 2));
        if (scene_ != 0) {
          ctx_.f1 = Float(i + 1);
          ctx_.f2 = Float(i + 2);
          rex::CallVirtual(ctx_, base_, scene_, scene_slot::kSetFloatPair);
        }
        return 3;
      case 10:
        if (!Reads(i, 3)) return 0;
        for (uint32_t k = 0; k < 3; ++k) rex::Store32(base_, b_ + buffer::kLightVector + 4 * k, Word(i + 1 + k));
        return 4;
      case 11:
        if (!Reads(i, 12)) return 0;
        for (uint32_t c = 0; c < 4; ++c) {
          for (uint32_t r = 0; r < 3; ++r) {
            rex::Store32(base_, b_ + buffer::kCurrentMatrix + 4 * (4 * r + c), Word(i + 1 + 3 * c + r));
          }
        }
        return 13;
      case 12:
        if (!Reads(i, 3)) return 0;
        for (uint32_t r = 0; r < 3; ++r) rex::Store32(base_, b_ + buffer::kCurrentMatrix + 4 * (4 * r + 3), Word(i + 1 + r));
        return 4;
      case 13: return 4;
      case 14:
        if (!Reads(i, 33)) return 0;
        return 34 + 3 * uint64_t(Word(i + 33));
      case 15:
        if (scene_ != 0) {
          rex::CallVirtual(ctx_, base_, scene_, scene_slot::kListFlush,
                           {rex::Load32(base_, b_ + buffer::kVertexStore), rex::Load32(base_, b_ + buffer::kVertexStoreUsed)});
        }
        return 0;
      case 16: return 2;
      case 20:
        if (!Reads(i, 2)) return 0;
        return 3 + uint64_t(Word(i + 2));
      case 22:
        if (!Reads(i, 1)) return 0;
        SetLogValue(Word(i + 1));
        return 2;
      default: return 0;  // 19 and 21 end the walk
    }
  }

  void DrawModel(uint32_t word, uint64_t i) {
    if (scene_ == 0) return;  // nothing to draw to
    const uint32_t description = locals_ + kDescription, result = locals_ + kFindResult;
    rex::Store32(base_, description, Word(i + 3));
    rex::Store32(base_, description + 4, Word(i + 2));
    rex::Store32(base_, description + 8, Word(i + 1));
    rex::Store32(base_, description + 12, 0);
    const uint32_t cache = b_ + buffer::kModelCache;
    rex::CallGuest(ctx_, base_, addr::kModelRecordFind, {result, cache, description});
    const uint32_t found = rex::Load32(base_, result);
    uint32_t mesh = found + model_record::kMesh;
    if (found == rex::Load32(base_, cache + 4)) {
      mesh = b_ + buffer::kWorkMesh;
      rex::CallGuest(ctx_, base_, addr::kModelConvert, {mesh, description, 0xFFFFFFFFu});
    }
    rex::CallGuest(ctx_, base_, addr::kModelInstanceEmit, {mesh, scene_, word, Word(i + 4), b_ + buffer::kColourBlock});
  }

  bool SetWindow(uint64_t i) {
    const uint32_t count = rex::Load32(base_, b_ + buffer::kWindowRecordCount);
    if (count >= window_record::kCapacity) return true;
    if (!Reads(i, 6)) return false;
    uint32_t w[6];
    for (uint32_t k = 0; k < 6; ++k) w[k] = Word(i + 1 + k);
    const uint32_t record = b_ + buffer::kWindowRecords + window_record::kSize * count;
    for (uint32_t k = 0; k < 6; ++k) {
      rex::Store16(base_, record + 4 * k, uint16_t(w[k]));
      rex::Store16(base_, record + 4 * k + 2, uint16_t(w[k] >> 16));
    }
    rex::Store32(base_, b_ + buffer::kWindowRecordCount, count + 1);
    const auto hi = [](uint32_t v) { return float(int16_t(uint16_t(v >> 16))); };
    const auto flipped_lo = [](uint32_t v) { return float(int16_t(uint16_t(512 - uint16_t(v)))); };
    float f[12] = {hi(w[0]), flipped_lo(w[1]), hi(w[1]), flipped_lo(w[0])};
    for (uint32_t k = 2; k < 6; ++k) {
      f[2 * k] = hi(w[k]);
      f[2 * k + 1] = flipped_lo(w[k]);
    }
    for (uint32_t k = 0; k < 12; ++k) rex::StoreF32(base_, b_ + buffer::kWindowFloats + 4 * k, f[k]);
    if (scene_ != 0) rex::CallVirtual(ctx_, base_, scene_, scene_slot::kWindowSet, {b_ + buffer::kWindowFloats});
    return true;
  }

  // WriteHalfwords and WriteWords: n entries from the index; entries past the table's end are
  // dropped, and only the data words of entries that fit are read.
  uint64_t WriteTable(uint64_t i, uint32_t table, uint32_t width, uint32_t entries) {
    if (!Reads(i, 2)) return 0;
    uint64_t index = Word(i + 1) & (entries - 1);
    const uint64_t n = Word(i + 2);
    const uint64_t fitting = std::min<uint64_t>(n, entries - index);
    const uint64_t readable = std::min<uint64_t>(fitting, kWords - (i + 3));
    for (uint64_t k = 0; k < readable; ++k, ++index) {
      const uint32_t value = Word(i + 3 + k);
      if (width == 2) {
        rex::Store16(base_, b_ + table + 2 * uint32_t(index), uint16_t(value));
      } else {
        rex::Store32(base_, b_ + table + 4 * uint32_t(index), value);
      }
    }
    if (readable < fitting) {
      Reads(i, 2 + fitting);  // says why the walk ends
      return 0;
    }
    return 3 + n;
  }

  uint64_t WriteLighting(uint64_t i) {
    if (!Reads(i, 2)) return 0;
    const uint64_t first = (Word(i + 1) >> 2) & 31, n = Word(i + 2);
    if (first + n <= buffer::kLightingRecordCount) {
      if (!Reads(i, 2 + 2 * n)) return 0;
      for (uint64_t k = 0; k < n; ++k) {
        const uint32_t a = Word(i + 3 + 2 * k), b = Word(i + 4 + 2 * k);
        const uint32_t r = b_ + buffer::kLightingTable + lighting_record::kSize * uint32_t(first + k);
        rex::StoreF32(base_, r + lighting_record::kDiffuse, float(a & 0xFF));
        rex::StoreF32(base_, r + lighting_record::kAmbient, float((a >> 8) & 0xFF));
        rex::StoreF32(base_, r + lighting_record::kSpecular, float((a >> 16) & 0xFF));
        rex::Store32(base_, r + lighting_record::kPowerCode, a >> 24);
        rex::Store32(base_, r + lighting_record::kExtra, b);
      }
    }
    return 3 + 2 * n;
  }

  void SetLogValue(uint32_t bits) {
    rex::Store32(base_, b_ + buffer::kLogValue, bits);
    const float v = std::bit_cast<float>(bits);
    const float floor = rex::LoadF32(base_, addr::kLogFloor), log_base = rex::LoadF32(base_, addr::kLogBase);
    const float x = v > floor ? v : floor;  // a NaN on either side gives the floor
    const float ratio = float(std::log(double(x))) / float(std::log(double(log_base)));
    float y = rex::LoadF32(base_, addr::kLogOffset) - rex::LoadF32(base_, addr::kLogScale) * ratio;
    const float ceiling = rex::LoadF32(base_, addr::kLogCeiling);
    if (y < -1.0f) {
      y = -1.0f;
    } else if (y > ceiling) {
      y = ceiling;
    }
    if (scene_ != 0) {
      ctx_.f1 = y;
      rex::CallVirtual(ctx_, base_, scene_, scene_slot::kSetLogValue);
    }
  }

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t b_, list_, scene_, locals_;
  bool draw_enabled_ = false;
  uint64_t walked_ = 0;
};

// r3/r4: the handle {object, block} by value, whose use the walk releases; r5 the list RAM; r6 the
// index of the first word.
void DisplayListWalk(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3), block = uint32_t(ctx.r4), list = uint32_t(ctx.r5);
  const uint32_t start = uint32_t(ctx.r6);
  rex::GuestStackFrame frame(ctx, base, kLocalsSize);
  const uint32_t locals = frame.Local();
  rex::Store32(base, locals + kPassedHandle, object);
  rex::Store32(base, locals + kPassedHandle + 4, block);
  rex::Store32(base, locals + kCopyHandle, object);
  rex::Store32(base, locals + kCopyHandle + 4, 0);
  rex::CallGuest(ctx, base, addr::kRefHandleAssign, {locals + kCopyHandle + 4, locals + kPassedHandle + 4});
  const uint32_t b = SharedBuffer(base);
  if (b != 0 && list != 0) {
    rex::Store32(base, b + buffer::kWindowRecordCount, 0);
    rex::Store32(base, b + buffer::kVertexStoreUsed, 0);
    Walker(ctx, base, b, list, object, locals).Run(start);
  }
  for (const uint32_t handle : {locals + kCopyHandle, locals + kPassedHandle}) {
    const uint32_t held = rex::Load32(base, handle + 4);
    if (held != 0) rex::CallGuest(ctx, base, addr::kRefHandleRelease, {held});
  }
}

}  // namespace

void display_list::ResetNoticesForTest() { g_notices.store(0); }

REX_GUEST_FUNCTION(addr::kDisplayListWalk, DisplayListWalk)

}  // namespace game::shared_store
