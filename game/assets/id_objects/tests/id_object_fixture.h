#pragma once
// Identifier objects for tests: the real registry with the shared fake heap, a table of coordinate
// spaces, items looked up by key, a captured draw queue, and builders of item trees in guest memory.

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "game/assets/addresses.h"
#include "game/assets/catalogue_records.h"
#include "game/assets/id_object_layout.h"
#include "game/graphics/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/testing/registry_fixture.h"
#include "guest/containers.h"

namespace game::assets::testing {

struct Key {
  float t, v, tangent;
};

struct ElementSpec {
  uint32_t key = 0;
  float start = 0.0f, end = 100.0f, base = 0.0f, rate = 1.0f;
  uint16_t flags = id_element::kDrawn | id_element::kEvaluated;
  uint8_t kind = id_element::kKindTransform;
  uint8_t byte26 = 0;
  uint32_t child = 0;   // frame sequence (kind 1) or element list (kind 3)
  uint32_t linked = 0;
  std::vector<std::pair<uint32_t, float>> markers;  // (key, time)
};

inline ElementSpec Element(uint32_t key, float start = 0.0f, float end = 100.0f, uint8_t kind = 0, uint32_t child = 0) {
  ElementSpec s;
  s.key = key;
  s.start = start;
  s.end = end;
  s.kind = kind;
  s.child = child;
  return s;
}

struct CapturedDesc {
  std::vector<uint8_t> bytes;  // the 168-byte IdObjectDesc3D as it stood at the call
  uint32_t slot, sub, queue;
};

class IdObjectTest : public top_level::testing::RegistryTest {
 protected:
  static constexpr float kCentre = 0.5f;  // the coordinate spaces' centring factor in this fixture
  static constexpr uint32_t kPersistentCommand = 0x7E7E0000;

  void SetUp() override {
    RegistryTest::SetUp();
    data_ = next_ = Alloc(1u << 20);
    for (uint32_t n = 0; n < 16; ++n) spaces_[n] = {640 + 16 * n, 480 + 8 * n};
    spaces_[13] = {1280, 720};
    FakeAt(graphics::addr::kCoordSpaceGet).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t out = uint32_t(c.r3), n = uint32_t(c.r4);
      rex::Store32(b, out, n);
      rex::Store32(b, out + 4, spaces_[n][0]);
      rex::Store32(b, out + 8, spaces_[n][1]);
      rex::StoreF64(b, out + 16, double(spaces_[n][0]) / double(spaces_[n][1]));
    });
    FakeAt(graphics::addr::kCoordSpaceMapPoint).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t out = uint32_t(c.r3), a = uint32_t(c.r4), in = uint32_t(c.r5), s = uint32_t(c.r6);
      map_calls_.push_back({a, s});
      float x = rex::LoadF32(b, in), y = rex::LoadF32(b, in + 4);
      if (a < 16 && s < 16) {
        const float k = float(spaces_[a][0]) / float(spaces_[s][0]);
        x = std::fmaf(kCentre, float(spaces_[a][0]), std::fmaf(-kCentre, float(spaces_[s][0]), x) * k);
        y = std::fmaf(kCentre, float(spaces_[a][1]), std::fmaf(-kCentre, float(spaces_[s][1]), y) * k);
      }
      rex::StoreF32(b, out, x);
      rex::StoreF32(b, out + 4, y);
    });
    FakeAt(addr::kAssetCatalogGetItem).Does([this](PPCContext& c, uint8_t*) {
      auto it = items_.find(uint32_t(c.r3));
      c.r3 = it == items_.end() ? 0 : it->second;
    });
    FakeAt(text_draw::addr::kDrawQueueAddDesc).Does([this](PPCContext& c, uint8_t* b) {
      queued_.push_back(Capture(b, uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6)));
    });
    FakeAt(text_draw::addr::kObject252Create).Does([this](PPCContext& c, uint8_t* b) {
      persistent_.push_back(Capture(b, uint32_t(c.r3), 0, 0, 0));
      c.r3 = kPersistentCommand + uint32_t(persistent_.size());
    });
    IdMap().Construct();
  }

  static CapturedDesc Capture(uint8_t* b, uint32_t desc, uint32_t slot, uint32_t sub, uint32_t queue) {
    CapturedDesc d{std::vector<uint8_t>(b + desc, b + desc + id_desc_3d::kSize), slot, sub, queue};
    return d;
  }

  guest::GuestMap IdMap() { return guest::GuestMap(ctx, base(), addr::kIdMap, kKeyMapNodeSize); }

  // A readable, writable page followed by one that cannot be read; answers the second page's address.
  uint32_t UnreadablePageAfterReadable() { return GuardedInput(std::vector<uint8_t>(0x1000)) + 0x1000; }

  // Bump allocation in the fixture's data block, 16-byte aligned and zeroed.
  uint32_t Take(uint32_t size) {
    const uint32_t a = next_;
    next_ += (size + 15) & ~15u;
    return a;
  }
  void F(uint32_t address, float v) { rex::StoreF32(base(), address, v); }
  float F(uint32_t address) { return rex::LoadF32(base(), address); }
  uint32_t W(uint32_t address) { return rex::Load32(base(), address); }
  void W(uint32_t address, uint32_t v) { rex::Store32(base(), address, v); }

  // A CurveRecord at `record` with the given points.
  void SetCurve(uint32_t record, const std::vector<Key>& keys) {
    const uint32_t n = uint32_t(keys.size());
    const uint32_t table = Take(12 * n + 4);
    for (uint32_t i = 0; i < n; ++i) {
      F(table + 4 * i, keys[i].t);
      F(table + 4 * n + 8 * i, keys[i].v);
      F(table + 4 * n + 8 * i + 4, keys[i].tangent);
    }
    W(record, n);
    W(record + 4, table);
  }
  void SetConst(uint32_t record, float v) { SetCurve(record, {{0.0f, v, 0.0f}}); }

  // A curve set with opacity and scales 1.0 and every other curve empty (0.0); with a 3D block when
  // asked, whose scale z is 1.0.
  uint32_t NewCurveSet(bool with_3d = false) {
    const uint32_t set = Take(72);
    SetConst(set + id_curves::kOpacity, 1.0f);
    SetConst(set + id_curves::kScaleX, 1.0f);
    SetConst(set + id_curves::kScaleY, 1.0f);
    if (with_3d) {
      const uint32_t set3d = Take(64);
      SetConst(set3d + id_curves::kScaleZ, 1.0f);
      W(set + id_curves::kSet3D, set3d);
    }
    return set;
  }

  // An ElementList of the given elements; answers the list (8 bytes) and fills `elements` with their
  // addresses in order.
  uint32_t NewList(const std::vector<ElementSpec>& specs, std::vector<uint32_t>* elements = nullptr) {
    const uint32_t list = Take(8);
    const uint32_t array = Take(id_element::kSize * uint32_t(specs.size()) + 4);
    W(list, uint32_t(specs.size()));
    W(list + 4, array);
    for (uint32_t i = 0; i < specs.size(); ++i) {
      const ElementSpec& s = specs[i];
      const uint32_t el = array + id_element::kSize * i;
      W(el + id_element::kKey, s.key);
      F(el + id_element::kStart, s.start);
      F(el + id_element::kEnd, s.end);
      F(el + id_element::kBase, s.base);
      F(el + id_element::kRate, s.rate);
      rex::Store16(base(), el + id_element::kFlags, s.flags);
      rex::Store8(base(), el + id_element::kByte26, s.byte26);
      rex::Store8(base(), el + id_element::kKind, s.kind);
      W(el + id_element::kChild, s.child);
      W(el + id_element::kLinked, s.linked);
      if (!s.markers.empty()) {
        const uint32_t markers = Take(12 * uint32_t(s.markers.size()));
        for (uint32_t m = 0; m < s.markers.size(); ++m) {
          F(markers + 12 * m, s.markers[m].second);
          W(markers + 12 * m + 8, s.markers[m].first);
        }
        W(el + id_element::kMarkerCount, uint32_t(s.markers.size()));
        W(el + id_element::kMarkers, markers);
      }
      W(el + id_element::kCurveSet, NewCurveSet());
      if (elements) elements->push_back(el);
    }
    return list;
  }

  // A frame sequence of `count` frames whose draw keys are 100, 101, ...
  uint32_t NewSequence(uint32_t count, float per_unit = 1.0f, uint16_t width = 32, uint16_t height = 16) {
    const uint32_t s = Take(20);
    const uint32_t frames = Take(id_sequence::kFrameSize * count + 4);
    for (uint32_t i = 0; i < count; ++i) W(frames + id_sequence::kFrameSize * i, 100 + i);
    rex::Store8(base(), s + 0, 7);
    rex::Store8(base(), s + 1, 8);
    rex::Store8(base(), s + 2, 9);
    rex::Store16(base(), s + id_sequence::kWidth, width);
    rex::Store16(base(), s + id_sequence::kHeight, height);
    F(s + id_sequence::kFramesPerUnit, per_unit);
    W(s + id_sequence::kCount, count);
    W(s + id_sequence::kFrames, frames);
    return s;
  }

  // An item under `key` whose element groups are the given lists (the last is the root list).
  uint32_t NewItem(uint32_t key, float start, float frames, std::vector<uint32_t> groups = {},
                   uint32_t width = 100, uint32_t height = 50, float rate = 1.0f) {
    const uint32_t item = Take(asset_item::kSize);
    F(item + id_item::kRangeStart, start);
    F(item + id_item::kFrameCount, frames);
    F(item + id_item::kRate, rate);
    W(item + id_item::kWidth, width);
    W(item + id_item::kHeight, height);
    if (!groups.empty()) {
      const uint32_t array = Take(8 * uint32_t(groups.size()));
      for (uint32_t g = 0; g < groups.size(); ++g) {
        W(array + 8 * g, W(groups[g]));
        W(array + 8 * g + 4, W(groups[g] + 4));
      }
      W(item + asset_item::kGroupCount, uint32_t(groups.size()));
      W(item + asset_item::kGroups, array);
    }
    items_[key] = item;
    return item;
  }

  // A default descriptor (IdObjectDescInit) with the key set, on the fixture's data block.
  uint32_t NewDesc(uint32_t key) {
    const uint32_t d = Take(id_desc::kSize);
    Call(addr::kIdObjectDescInit, {d});
    W(d + id_desc::kKey, key);
    return d;
  }
  uint32_t Construct(uint32_t desc) {
    const uint32_t obj = Take(id_object::kSize);
    Call(addr::kIdObjectConstruct, {obj, desc});
    return obj;
  }
  uint32_t Create(uint32_t desc) {
    Call(addr::kIdObjectCreate, {desc});
    return uint32_t(Result());
  }
  uint32_t Find(uint32_t id) {
    Call(addr::kIdObjectFind, {id});
    return uint32_t(Result());
  }

  // A copy of the object's class table in the data block, whose slots the test may replace.
  uint32_t OwnTable(uint32_t obj, uint32_t from = addr::kIdObjectVtable) {
    const uint32_t table = Take(4 * id_object::kSlotCount);
    for (uint32_t i = 0; i < id_object::kSlotCount; ++i) W(table + 4 * i, W(from + 4 * i));
    W(obj, table);
    return table;
  }

  std::array<std::array<uint32_t, 2>, 16> spaces_{};
  std::map<uint32_t, uint32_t> items_;
  std::vector<std::pair<uint32_t, uint32_t>> map_calls_;
  std::vector<CapturedDesc> queued_, persistent_;
  uint32_t data_ = 0, next_ = 0;
};

}  // namespace game::assets::testing
