#pragma once
// Package data holding well-formed item record trees, as offsets from the data's start, for cases
// that play items: each item's element lists (the last is its root list), elements with their keys,
// times, markers and constant curves, nested lists and frame sequences referred to by index. The
// relocation converts every offset written here.

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/assets/catalogue_records.h"
#include "game/assets/testing/table_builder.h"

namespace game::assets::testing {

struct PackageMarker {
  uint32_t key;
  float time;
};

struct PackageElement {
  uint32_t key = 0;
  float start = 0.0f, end = 100.0f, base = 0.0f, rate = 1.0f;
  uint16_t flags = 0x3;  // drawn and evaluated
  uint8_t kind = 0;      // 0 transform, 1 frame sequence, 2 hidden, 3 nested list
  int32_t child = -1;    // kind 3: index of one of the item's lists; kind 1: of its sequences
  std::vector<PackageMarker> markers;
  float x = 0.0f, y = 0.0f;  // constant position
  float scale_x = 1.0f, scale_y = 1.0f;  // constant scales; opacity is 1.0, every other curve 0.0
};

struct PackageSequence {
  uint16_t width = 16, height = 16;
  float frames_per_unit = 1.0f;
  std::vector<uint32_t> frames;  // each frame's draw key
};

struct PackageItem {
  float range_start = 0.0f, frame_count = 100.0f, rate = 1.0f;
  uint32_t width = 1280, height = 720;
  std::vector<std::vector<PackageElement>> lists;
  std::vector<PackageSequence> sequences;
};

namespace item_package_detail {
inline void PutFloat(std::string& s, size_t at, float v) { PutWord(s, at, std::bit_cast<uint32_t>(v)); }
inline void PutHalf(std::string& s, size_t at, uint16_t v) {
  if (s.size() < at + 2) s.resize(at + 2, '\0');
  s[at] = char(v >> 8);
  s[at + 1] = char(v);
}
// A frame of a sequence: its draw key, then four words the items here leave 0.
constexpr uint32_t kFrameRecordSize = 20;
// Room for `size` zero bytes at the end, 4-byte aligned; answers its offset.
inline uint32_t Take(std::string& s, size_t size) {
  s.resize((s.size() + 3) & ~size_t(3), '\0');
  const uint32_t at = uint32_t(s.size());
  s.resize(s.size() + size, '\0');
  return at;
}
}  // namespace item_package_detail

// The package's header, item table and trees, big-endian.
inline std::string BuildItemPackage(const std::vector<PackageItem>& items) {
  using namespace item_package_detail;
  std::string s;
  const uint32_t n = uint32_t(items.size());
  PutWord(s, package_data::kItemCount, n);
  PutWord(s, package_data::kItemTable, package_data::kHeaderSize);
  Take(s, package_data::kHeaderSize + 4 * n - s.size());
  for (uint32_t k = 0; k < n; ++k) {
    const PackageItem& item = items[k];
    const uint32_t at = Take(s, asset_item::kSize);
    PutWord(s, package_data::kHeaderSize + 4 * k, at);
    PutFloat(s, at + 0, item.range_start);
    PutFloat(s, at + 4, item.frame_count);
    PutFloat(s, at + 8, item.rate);
    PutWord(s, at + 16, item.width);
    PutWord(s, at + 20, item.height);
    const uint32_t groups = item.lists.empty() ? 0 : Take(s, element_list::kSize * item.lists.size());
    PutWord(s, at + asset_item::kGroupCount, uint32_t(item.lists.size()));
    PutWord(s, at + asset_item::kGroups, groups);
    const uint32_t sequences = item.sequences.empty() ? 0 : Take(s, frame_sequence::kSize * item.sequences.size());
    PutWord(s, at + asset_item::kSequenceCount, uint32_t(item.sequences.size()));
    PutWord(s, at + asset_item::kSequences, sequences);
    for (size_t q = 0; q < item.sequences.size(); ++q) {
      const PackageSequence& seq = item.sequences[q];
      const uint32_t record = sequences + frame_sequence::kSize * uint32_t(q);
      PutHalf(s, record + 4, seq.width);
      PutHalf(s, record + 6, seq.height);
      PutFloat(s, record + 8, seq.frames_per_unit);
      PutWord(s, record + 12, uint32_t(seq.frames.size()));
      const uint32_t frames = seq.frames.empty() ? 0 : Take(s, kFrameRecordSize * seq.frames.size());
      for (size_t f = 0; f < seq.frames.size(); ++f) PutWord(s, frames + kFrameRecordSize * uint32_t(f), seq.frames[f]);
      PutWord(s, record + frame_sequence::kOffset, frames);
    }
    for (size_t g = 0; g < item.lists.size(); ++g) {
      const std::vector<PackageElement>& list = item.lists[g];
      const uint32_t record = groups + element_list::kSize * uint32_t(g);
      const uint32_t elements = list.empty() ? 0 : Take(s, item_element::kSize * list.size());
      PutWord(s, record + element_list::kCount, uint32_t(list.size()));
      PutWord(s, record + element_list::kElements, elements);
      for (size_t i = 0; i < list.size(); ++i) {
        const PackageElement& e = list[i];
        const uint32_t el = elements + item_element::kSize * uint32_t(i);
        PutWord(s, el + item_element::kKey, e.key);
        PutFloat(s, el + 8, e.start);
        PutFloat(s, el + 12, e.end);
        PutFloat(s, el + 16, e.base);
        PutFloat(s, el + 20, e.rate);
        PutHalf(s, el + 24, e.flags);
        s[el + 27] = char(e.kind);
        if (e.child >= 0) {
          const uint32_t c = uint32_t(e.child);
          PutWord(s, el + item_element::kOffset28, e.kind == 3 ? groups + element_list::kSize * c : sequences + frame_sequence::kSize * c);
        }
        if (!e.markers.empty()) {
          const uint32_t markers = Take(s, element_marker::kSize * e.markers.size());
          for (size_t m = 0; m < e.markers.size(); ++m) {
            const uint32_t mk = markers + element_marker::kSize * uint32_t(m);
            PutFloat(s, mk + element_marker::kValue, e.markers[m].time);
            PutWord(s, mk + element_marker::kKey, e.markers[m].key);
          }
          PutWord(s, el + item_element::kEntryCount, uint32_t(e.markers.size()));
          PutWord(s, el + item_element::kEntries, markers);
        }
        // Curve records {count, table offset} at +4, +12, ... +60 of the set: position x, y at +20
        // and +28, scales at +44 and +52, opacity at +60; one point each, (time 0, value, slope 0).
        const uint32_t set = Take(s, curve_set::kSize);
        for (auto [record_at, value] : {std::pair{20u, e.x}, {28u, e.y}, {44u, e.scale_x}, {52u, e.scale_y}, {60u, 1.0f}}) {
          const uint32_t table = Take(s, 12);
          PutFloat(s, table + 4, value);
          PutWord(s, set + record_at, 1);
          PutWord(s, set + record_at + 4, table);
        }
        PutWord(s, el + item_element::kCurveSet, set);
      }
    }
  }
  return s;
}

}  // namespace game::assets::testing
