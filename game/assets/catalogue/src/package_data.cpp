// Package data: the item table and the item record trees, turned from offsets into pointers in
// place. The whole tree is checked against the data before one word is changed, and a field that
// several references reach is converted once, so shared blocks come out right and damaged data is
// left as it was. Besides the item's own arrays, the walk follows what the identifier objects'
// walks follow from an element's +28 by its kind: a nested list (kind 3) or a frame sequence (kind 1),
// and the element linked at +32, whose transform they apply before the element's own. In
// well-formed data those are among the item's groups, sequences and elements and change nothing; in
// other data a reader would otherwise meet offsets that were never made pointers. What a curve
// record's or a frame sequence's count says its table holds must lie inside the data too.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/assets/addresses.h"
#include "game/assets/catalogue_records.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/logging.h"

namespace game::assets {
namespace {

using rex::Load32;
using rex::Store32;

// Marks per byte offset of the data: a field to convert, or a structure of that kind already walked
// there.
enum Mark : uint8_t { kField = 1, kItem = 2, kGroup = 4, kElement = 8 };

// Marks over package data of a known size, read through its host pointer. One bit per byte offset
// and kind keeps the marks of a 1 MiB package in 512 KiB that stays in cache while the walk runs,
// and the storage is kept per thread, cleared where it was used, so a load neither faults in fresh
// pages nor clears marks it never touches. Bits are set a byte at a time: fields lie a few bytes
// apart, and setting them in one shared word would make each mark wait on the store before it.
class DenseMarks {
 public:
  DenseMarks(uint8_t* host, uint32_t size) : host_(host), size_(size), words_((uint64_t(size) + 63) / 64) {
    Scratch& scratch = Storage();
    if (scratch.words.size() < kKinds * words_) scratch.words.resize(kKinds * words_);
    bytes_ = reinterpret_cast<uint8_t*>(scratch.words.data());
  }
  // The storage is left all zero for the next package: the field marks are dense and cleared whole,
  // the few structure marks one by one. Storage for packages up to 16 MiB is kept.
  ~DenseMarks() {
    Scratch& scratch = Storage();
    std::memset(bytes_, 0, words_ * 8);
    for (uint64_t at : scratch.structures) bytes_[at] = 0;
    scratch.structures.clear();
    if (scratch.words.size() > kKeptWords) {
      std::vector<uint64_t>().swap(scratch.words);
      std::vector<uint64_t>().swap(scratch.structures);
    }
  }
  DenseMarks(const DenseMarks&) = delete;
  DenseMarks& operator=(const DenseMarks&) = delete;

  uint32_t Word(const uint8_t*, uint32_t, uint32_t offset) const { return rex::LoadBE32(host_ + offset); }
  uint8_t Byte(const uint8_t*, uint32_t, uint32_t offset) const { return host_[offset]; }
  // Adds `data` to every marked field, in the order of their offsets.
  void Convert(uint8_t*, uint32_t data) const {
    static_assert(std::endian::native == std::endian::little, "bit k of a mark word is byte k / 8's bit k % 8");
    for (uint64_t w = 0; w < words_; ++w) {
      uint64_t bits;
      std::memcpy(&bits, bytes_ + w * 8, 8);
      for (; bits != 0; bits &= bits - 1) {
        uint8_t* at = host_ + (w * 64 + uint64_t(std::countr_zero(bits)));
        rex::StoreBE32(at, rex::LoadBE32(at) + data);
      }
    }
  }
  bool Inside(uint32_t, uint32_t offset, uint64_t extent) const { return uint64_t(offset) + extent <= size_; }
  bool IsField(uint32_t offset) const { return offset < size_ && (bytes_[offset / 8] >> (offset % 8) & 1) != 0; }
  [[gnu::always_inline]] bool TestAndSet(uint32_t offset, uint8_t kind) {
    const uint64_t at = KindIndex(kind) * words_ * 8 + offset / 8;
    const uint8_t bit = uint8_t(1u << (offset % 8));
    const bool was = (bytes_[at] & bit) != 0;
    if (kind != kField && !was) Storage().structures.push_back(at);
    bytes_[at] |= bit;
    return was;
  }

 private:
  static constexpr uint64_t kKinds = 4;
  static constexpr uint64_t kKeptWords = kKinds * (uint64_t(16) << 20) / 64;
  static constexpr uint64_t KindIndex(uint8_t kind) {
    return kind == kField ? 0 : kind == kItem ? 1 : kind == kGroup ? 2 : 3;
  }
  struct Scratch {
    std::vector<uint64_t> words;       // kKinds bitmaps, all zero between packages
    std::vector<uint64_t> structures;  // bytes of the structure bitmaps set by this package
  };
  static Scratch& Storage() {
    thread_local Scratch scratch;
    return scratch;
  }

  uint8_t* host_;
  uint64_t size_;
  uint64_t words_;
  uint8_t* bytes_;  // kKinds bitmaps of words_ * 8 bytes, fields first
};

// Marks over a tree whose data size nobody passes: every range must be guest memory.
class SparseMarks {
 public:
  uint32_t Word(const uint8_t* base, uint32_t data, uint32_t offset) const { return Load32(base, data + offset); }
  uint8_t Byte(const uint8_t* base, uint32_t data, uint32_t offset) const { return rex::Load8(base, data + offset); }
  void Convert(uint8_t* base, uint32_t data) const {
    for (const auto& [offset, m] : marks_) {
      if (m & kField) Store32(base, data + offset, Load32(base, data + offset) + data);
    }
  }
  bool Inside(uint32_t data, uint32_t offset, uint64_t extent) const {
    const uint64_t at = uint64_t(data) + offset;
    if (at > 0xFFFFFFFFu || extent > 0xFFFFFFFFu) return false;
    return rex::GuestRangeAccessible(uint32_t(at), extent == 0 ? 1 : uint32_t(extent));
  }
  bool IsField(uint32_t offset) const {
    const auto it = marks_.find(offset);
    return it != marks_.end() && (it->second & kField) != 0;
  }
  bool TestAndSet(uint32_t offset, uint8_t bit) {
    uint8_t& m = marks_[offset];
    const bool was = (m & bit) != 0;
    m |= bit;
    return was;
  }

 private:
  std::unordered_map<uint32_t, uint8_t> marks_;
};

// One walk over the tree: marks the fields to convert, or stops at the first field that points
// outside the data.
template <typename Marks>
class TreeWalk {
 public:
  TreeWalk(const uint8_t* base, uint32_t data, Marks& marks) : base_(base), data_(data), marks_(marks) {}

  bool failed() const { return failed_; }
  // The walk failed on a field that shares bytes with another field rather than pointing outside.
  bool overlap() const { return overlap_; }
  uint32_t bad_field() const { return bad_field_; }

  // The offset in the field at `field` (whose 4 bytes are known to lie inside), checked to leave
  // `extent` bytes inside, and the field marked; 0 stays 0 and is not marked.
  [[gnu::always_inline]] uint32_t Ref(uint32_t field, uint64_t extent, bool always = false) {
    if (failed_) return 0;
    const uint32_t v = Word(field);
    if (v == 0 && !always) return 0;
    if (!marks_.Inside(data_, v, extent)) {
      failed_ = true;
      bad_field_ = field;
      return 0;
    }
    if (!marks_.TestAndSet(field, kField)) {
      // Fields are converted in place by adding the data's address: two that share bytes would
      // corrupt each other, so data laid out that way is refused.
      for (uint32_t d = 1; d < 4; ++d) {
        if ((field >= d && marks_.IsField(field - d)) || marks_.IsField(field + d)) {
          failed_ = overlap_ = true;
          bad_field_ = field;
          return 0;
        }
      }
    }
    return v;
  }

  // The item record at `item` (checked by its referring field already), and the nested lists and
  // linked elements its elements lead to.
  void Item(uint32_t item) {
    if (failed_ || marks_.TestAndSet(item, kItem)) return;
    if (const uint32_t block = Ref(item + asset_item::kFirstBlock, asset_item::kFirstBlockSize)) {
      for (uint32_t i = 0; i < asset_item::kFirstBlockFields; ++i) Ref(block + 4 + 8 * i, 0);
    }
    const uint32_t groups_n = Word(item + asset_item::kGroupCount);
    const uint32_t groups = Ref(item + asset_item::kGroups, uint64_t(groups_n) * element_list::kSize);
    if (groups != 0) {
      for (uint32_t j = 0; j < groups_n && !failed_; ++j) Group(groups + j * element_list::kSize);
    }
    const uint32_t seq_n = Word(item + asset_item::kSequenceCount);
    const uint32_t seqs = Ref(item + asset_item::kSequences, uint64_t(seq_n) * frame_sequence::kSize);
    if (seqs != 0) {
      for (uint32_t j = 0; j < seq_n && !failed_; ++j) Frames(seqs + j * frame_sequence::kSize);
    }
    Ref(item + asset_item::kFurtherBlock, 0);
    WalkPending();
  }

  // Converts every marked field once.
  void Convert(uint8_t* base) const { marks_.Convert(base, data_); }

  uint32_t Word(uint32_t offset) const { return marks_.Word(base_, data_, offset); }

 private:
  // The nested lists and linked elements elements lead to, walked from a stack rather than by
  // recursion, so a long chain of them cannot exhaust the host stack; each is walked once (a chain
  // that comes back to a list or an element ends there).
  struct Pending {
    uint32_t at;
    Mark kind;  // kGroup or kElement
  };
  void WalkPending() {
    while (!pending_.empty() && !failed_) {
      const Pending next = pending_.back();
      pending_.pop_back();
      if (next.kind == kGroup) {
        Group(next.at);
      } else {
        Element(next.at);
      }
    }
    pending_.clear();
  }

  void Group(uint32_t group) {
    if (marks_.TestAndSet(group, kGroup)) return;
    const uint32_t n = Word(group + element_list::kCount);
    const uint32_t elements = Ref(group + element_list::kElements, uint64_t(n) * item_element::kSize);
    if (elements == 0) return;
    for (uint32_t i = 0; i < n && !failed_; ++i) Element(elements + i * item_element::kSize);
  }

  void Element(uint32_t e) {
    if (marks_.TestAndSet(e, kElement)) return;
    Ref(e + item_element::kOffset0, 0);
    const uint8_t kind = marks_.Byte(base_, data_, e + item_element::kKind);
    const uint64_t child_extent = kind == item_element::kKindList     ? element_list::kSize
                                  : kind == item_element::kKindFrames ? frame_sequence::kSize
                                                            : 0;
    if (const uint32_t child = Ref(e + item_element::kOffset28, child_extent)) {
      if (kind == item_element::kKindList) pending_.push_back({child, kGroup});
      if (kind == item_element::kKindFrames) Frames(child);
    }
    if (const uint32_t linked = Ref(e + item_element::kOffset32, item_element::kSize)) pending_.push_back({linked, kElement});
    const uint32_t n = Word(e + item_element::kEntryCount);
    if (const uint32_t entries = Ref(e + item_element::kEntries, uint64_t(n) * element_marker::kSize)) {
      for (uint32_t i = 0; i < n && !failed_; ++i) Ref(entries + i * element_marker::kSize + element_marker::kOffset, 0);
    }
    if (const uint32_t set = Ref(e + item_element::kCurveSet, curve_set::kSize)) {
      for (uint32_t i = 0; i < curve_set::kFields; ++i) CurveTable(set + curve_set::kFirstField + 8 * i);
      if (const uint32_t set3 = Ref(set + curve_set::kCurveSet3D, curve_set_3d::kSize)) {
        for (uint32_t i = 0; i < curve_set_3d::kFields; ++i) CurveTable(set3 + curve_set_3d::kFirstField + 8 * i);
      }
    }
    if (const uint32_t third = Ref(e + item_element::kThirdBlock, item_element::kThirdBlockSize)) {
      for (uint32_t i = 0; i < item_element::kThirdBlockFields; ++i) Ref(third + 4 + 8 * i, 0);
    }
  }

  // A frame sequence's records, as many as its count gives, lie inside the data.
  void Frames(uint32_t sequence) {
    Ref(sequence + frame_sequence::kOffset, uint64_t(Word(sequence + frame_sequence::kCount)) * frame_sequence::kFrameSize);
  }

  // A curve's table holds all its points inside the data, as the curve evaluation reads them.
  void CurveTable(uint32_t field) {
    Ref(field, uint64_t(Word(field - curve_table::kCountBefore)) * curve_table::kPointSize);
  }

  const uint8_t* base_;
  uint32_t data_;
  Marks& marks_;
  std::vector<Pending> pending_;
  bool failed_ = false;
  bool overlap_ = false;
  uint32_t bad_field_ = 0;
};

std::string NameOf(const uint8_t* base, uint32_t text) {
  return text != 0 && rex::GuestRangeAccessible(text, 1) ? rex::LoadString(base, text, 256) : std::string("?");
}

// (package data, size, file name) -> 1 relocated; 0 refused (one error, data untouched)
void AssetPackageRelocate(PPCContext& ctx, uint8_t* base) {
  const uint32_t data = uint32_t(ctx.r3), size = uint32_t(ctx.r4), name = uint32_t(ctx.r5);
  ctx.r3 = 0;
  // Checked readable here; the conversion below needs it writable too.
  uint8_t* host = data == 0 ? nullptr : rex::GuestRangePointer(base, data, std::max<uint32_t>(size, 1));
  if (host == nullptr || size < package_data::kHeaderSize) {
    rex::LogError("core", "assets: package {}: {} bytes hold no header at offset 0", NameOf(base, name), size);
    return;
  }
  DenseMarks marks(host, size);
  TreeWalk<DenseMarks> walk(base, data, marks);
  const uint32_t n = walk.Word(package_data::kItemCount);
  const uint32_t table = walk.Ref(package_data::kItemTable, uint64_t(n) * 4, true);
  for (uint32_t k = 0; k < n && !walk.failed(); ++k) {
    const uint32_t item = walk.Ref(table + 4 * k, asset_item::kSize, true);
    walk.Item(item);
  }
  if (walk.failed()) {
    if (walk.overlap()) {
      rex::LogError("core", "assets: package {}: the field at offset {:#x} shares bytes with another field",
                    NameOf(base, name), walk.bad_field());
    } else {
      rex::LogError("core", "assets: package {}: the field at offset {:#x} points outside its {} bytes",
                    NameOf(base, name), walk.bad_field(), size);
    }
    return;
  }
  // A table laid over the header would have the item count converted as if it were a pointer.
  for (uint32_t offset = 0; offset < package_data::kHeaderSize; ++offset) {
    if (offset != package_data::kItemTable && marks.IsField(offset)) {
      rex::LogError("core", "assets: package {}: the field at offset {:#x} lies in the header", NameOf(base, name), offset);
      return;
    }
  }
  if (rex::GuestRangeWritablePointer(base, data, size) == nullptr) {
    rex::LogError("core", "assets: package {}: its {} bytes cannot be written", NameOf(base, name), size);
    return;
  }
  walk.Convert(base);
  ctx.r3 = 1;
}

// (item record, data base): relocates one item tree in place. Each range must be guest memory; a
// tree that reaches outside it is left as it was.
void AssetItemRelocate(PPCContext& ctx, uint8_t* base) {
  const uint32_t item = uint32_t(ctx.r3), data = uint32_t(ctx.r4);
  SparseMarks marks;
  TreeWalk<SparseMarks> walk(base, data, marks);
  const uint32_t offset = item - data;
  if (!marks.Inside(data, offset, asset_item::kSize)) {
    rex::LogError("core", "assets: item record {:#010x} is not in guest memory", item);
    return;
  }
  walk.Item(offset);
  if (walk.failed()) {
    rex::LogError("core", "assets: item record {:#010x}: the field at offset {:#x} {}", item, walk.bad_field(),
                  walk.overlap() ? "shares bytes with another field" : "points outside guest memory");
    return;
  }
  walk.Convert(base);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kAssetPackageRelocate, AssetPackageRelocate)
REX_GUEST_FUNCTION(addr::kAssetItemRelocate, AssetItemRelocate)

}  // namespace game::assets
