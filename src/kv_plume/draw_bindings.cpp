// What a draw binds: the heap and sampler slots of its eight sampler units, the descriptor sets that
// show each unit's texture and sampler at the unit's index, and what the frame's command list already
// has bound, so a draw records only what changed since the draw before it.

#include <cstring>

#include "kv_plume/internal.h"
#include "rex/guest_range.h"

namespace kv_plume {

using namespace plume;

namespace {

// Sets made for draws, of each kind, before the older ones are let go.
constexpr size_t kMaxUnitSets = 1024;
// A device's fetch constants of the eight samplers: 24 bytes each from device + 1152.
constexpr uint32_t kFetchConstants = 1152;
constexpr uint32_t kFetchBytes = 24;

// The memo entry of a fetch constant's first four words.
uint32_t MemoIndex(const uint8_t* words) {
  uint64_t a, b;
  std::memcpy(&a, words, 8);
  std::memcpy(&b, words + 8, 8);
  return uint32_t(((a ^ (b * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull) >> 58) % kBindingMemos;
}

UnitKey KeyOf(const uint32_t* slots) {
  UnitKey key;
  for (uint32_t u = 0; u < kSamplerUnits; ++u) key.slot[u] = uint16_t(slots[u]);
  return key;
}

// Copies the heap's descriptors of the units' slots into the set.
void WriteUnitTextures(UnitSet& u, const UnitKey& key) {
  const TextureHeapState& t = state().textures;
  for (uint32_t unit = 0; unit < kSamplerUnits; ++unit) {
    const uint32_t slot = key.slot[unit];
    if (slot < t.heapDescriptors.size() && t.heapDescriptors[slot].texture) {
      const HeapDescriptor& h = t.heapDescriptors[slot];
      u.set->setTexture(unit, h.texture, RenderTextureLayout::SHADER_READ, h.view);
    }
  }
  u.heapWrites = t.heapWrites;
}

// The set of one kind for the key, made (and filled by `fill`) on first use. A full map's sets go onto
// the frame's retired list: draws recorded earlier in the frame may still use them.
template <typename Fill>
UnitSet* FindOrMake(std::unordered_map<UnitKey, UnitSet, UnitKeyHash>& sets, const UnitKey& key,
                    const RenderDescriptorSetDesc& desc, Fill fill) {
  if (const auto it = sets.find(key); it != sets.end()) return &it->second;
  State& s = state();
  if (sets.size() >= kMaxUnitSets) {
    for (auto& [k, u] : sets) s.frame.lists.retiredSets.push_back(std::move(u.set));
    sets.clear();
    // What the frame bound may be among them; the next draw binds its sets again.
    s.draw.bound.textures = nullptr;
    s.draw.bound.samplers = nullptr;
  }
  UnitSet made;
  made.set = s.gpu.device->createDescriptorSet(desc);
  if (!made.set) {
    if (!s.draw.unitSetsWarned) {
      s.draw.unitSetsWarned = true;
      Warn("plume: could not make the descriptor sets of a draw's textures and samplers -- such draws are not "
           "recorded");
    }
    return nullptr;
  }
  fill(made);
  return &sets.emplace(key, std::move(made)).first->second;
}

}  // namespace

size_t UnitKeyHash::operator()(const UnitKey& k) const {
  uint64_t a, b;
  std::memcpy(&a, k.slot, 8);
  std::memcpy(&b, k.slot + 4, 8);
  return size_t((a * 0x9E3779B97F4A7C15ull) ^ (b + 0x632BE59BD9B4E019ull + (a >> 29)));
}

uint8_t BindSamplerUnits(uint8_t* base, UnitSlots& slots) {
  State& s = state();
  DrawPath& d = s.draw;
  // One range check covers the eight fetch constants. A constant bound before in this frame binds the
  // slots it gave then: nothing that decides them changes within a frame, but for a texture going stale,
  // which starts a new generation.
  const uint64_t at = uint64_t(d.device) + kFetchConstants;
  const uint8_t* words = d.device != 0 && at + kSamplerUnits * kFetchBytes <= 0x100000000ull
                             ? rex::GuestRangePointer(base, uint32_t(at), kSamplerUnits * kFetchBytes)
                             : nullptr;
  uint8_t unresolved = 0;
  for (uint32_t unit = 0; unit < kSamplerUnits; ++unit) {
    const uint8_t* w = words ? words + unit * kFetchBytes : nullptr;
    BindingMemo* m = w ? &d.bindingMemos[MemoIndex(w)] : nullptr;
    int32_t heapSlot;
    uint32_t samplerSlot;
    if (m && m->generation == d.bindingGeneration && std::memcmp(m->words, w, sizeof m->words) == 0) {
      heapSlot = m->heapSlot;
      samplerSlot = m->samplerSlot;
    } else {
      TextureFetch f;
      heapSlot = EnsureTexture(unit, base, f);
      samplerSlot = heapSlot >= 0 ? EnsureSampler(f) : 0;
      // Kept: a texture in the heap with a cached sampler, or a constant that names no texture. A
      // texture that could not be placed, or a sampler that could not be made, is tried again.
      if (m && (heapSlot >= 0 ? samplerSlot != 0 : f.valid != 1)) {
        std::memcpy(m->words, w, sizeof m->words);
        m->heapSlot = heapSlot;
        m->samplerSlot = samplerSlot;
        m->generation = d.bindingGeneration;
      }
    }
    if (heapSlot < 0) {
      unresolved |= uint8_t(1u << unit);
      slots.slot[unit] = 0;
      slots.slot[8 + unit] = 0;
    } else {
      slots.slot[unit] = uint32_t(heapSlot);
      slots.slot[8 + unit] = samplerSlot;
    }
  }
  return unresolved;
}

const RenderDescriptorSet* UnitTextureSet(const UnitSlots& slots) {
  const UnitKey key = KeyOf(slots.slot);
  UnitSet* u = FindOrMake(state().draw.textureUnitSets, key, UnitTextureSetDesc(),
                          [&](UnitSet& made) { WriteUnitTextures(made, key); });
  if (!u) return nullptr;
  // A heap slot's texture changed since (an upload, an eviction, a mirror): copy the heap again. Draws
  // recorded earlier in the frame see the change, as they see a re-upload into the same texture.
  if (u->heapWrites != state().textures.heapWrites) WriteUnitTextures(*u, key);
  return u->set.get();
}

const RenderDescriptorSet* UnitSamplerSet(const UnitSlots& slots) {
  const UnitKey key = KeyOf(slots.slot + 8);
  UnitSet* u = FindOrMake(state().draw.samplerUnitSets, key, UnitSamplerSetDesc(), [&](UnitSet& made) {
    const TextureHeapState& t = state().textures;
    for (uint32_t unit = 0; unit < kSamplerUnits; ++unit) {
      const uint32_t slot = key.slot[unit];
      const RenderSampler* sampler = slot == 0 ? t.defaultSampler.get()
                                     : slot <= t.samplers.size() ? t.samplers[slot - 1].get()
                                                                 : nullptr;
      if (sampler) made.set->setSampler(unit, sampler);
    }
  });
  return u ? u->set.get() : nullptr;
}

void ForgetFrameBindings() { state().draw.bound = {}; }

void ForgetUnitBindings() {
  DrawPath& d = state().draw;
  if (++d.bindingGeneration == 0) {
    // After a wrap no old entry may pass for a current one.
    for (BindingMemo& m : d.bindingMemos) m.generation = 0;
    d.bindingGeneration = 1;
  }
}

void ReleaseUnitSets() {
  DrawPath& d = state().draw;
  d.textureUnitSets.clear();
  d.samplerUnitSets.clear();
  d.bound = {};
  ForgetUnitBindings();
}

}  // namespace kv_plume
