// Vertex layouts: the host layout of each vertex shader, read from the vertex-fetch instructions the
// guest's Direct3D library patched for the declaration in use. Three readers write the same result.

#include <algorithm>
#include <cstring>

#include "kv_plume/internal.h"
#include "rex/guest_access.h"

namespace kv_plume {

namespace {

// In bytes: 2048 is 512 words, or 170 whole instructions of three words each.
constexpr uint32_t kIncrementalWindow = 2048;

uint32_t Word(const uint8_t* p, size_t index) { return rex::LoadBE32(p + index * 4); }

// The compiled swizzle of an instruction: w1 of the registered code, when the code holds it.
bool CompiledWord(const ShaderEntry& e, uint32_t instruction, uint32_t word, uint32_t* out) {
  // The offset just past the wanted word. Instruction 2, word 1 gives 24 + 4 + 4 = 32, so bytes 28
  // to 31 are read. On false the output is left untouched, so callers either preset it or test the
  // result.
  const size_t end = size_t(instruction) * 12 + word * 4 + 4;
  if (e.guestCode.size() < end) return false;
  *out = rex::LoadBE32(e.guestCode.data() + end - 4);
  return true;
}

bool CodeHoldsInstruction(const ShaderEntry& e, uint32_t instruction) {
  return e.guestCode.size() >= size_t(instruction) * 12 + 12;
}

bool IsVertexEntry(const ShaderEntry& e) { return e.record && e.record->stage == 1; }

// A word of a guest shader object that may point at its live microcode.
bool MicrocodeCandidate(uint32_t word) {
  // A cheap range test that saves reading guest memory for every word of an object. Passing it
  // proves nothing yet: MatchesCode still has to compare the bytes.
  const uint32_t top = word >> 24;
  return (top >= 0xA0 && top <= 0xCF) || (word >= 0x82000000u && word <= 0x834FFFFFu);
}

bool MatchesCode(const ShaderEntry& e, uint32_t address, GuestRangeReader reader, uint8_t* base) {
  // At most the first 32 bytes are compared, and shorter code is compared whole. Empty code is
  // refused below, since a comparison of zero bytes would match any address.
  const uint32_t n = uint32_t(std::min<size_t>(e.guestCode.size(), 32));
  if (n == 0) return false;
  const uint8_t* p = reader(address, n, base);
  return p && std::memcmp(p, e.guestCode.data(), n) == 0;
}

void LogElementTail(const VertexLayoutElement& e) {
  if (PlumeVertexFormat(e) == plume::RenderFormat::UNKNOWN) Warn("      ^^ UNMAPPED GPUVERTEXFORMAT {}", e.format);
}

}  // namespace

// The numbers are element bytes, component count and word bytes, the first being the product of
// the other two: 32_32_32_FLOAT is 3 * 4 = 12. An unknown format yields a valid reference with
// zero sizes, which UploadByteOrder takes as its sign to do nothing.
const GuestVertexFormat& LookupGuestVertexFormat(uint32_t format) {
  static const GuestVertexFormat k8888{"8_8_8_8", 4, 4, 1}, k32{"32_FLOAT", 4, 1, 4}, k32x2{"32_32_FLOAT", 8, 2, 4},
      k32x4{"32_32_32_32_FLOAT", 16, 4, 4}, k32x3{"32_32_32_FLOAT", 12, 3, 4}, unmapped{"UNHANDLED", 0, 0, 0};
  switch (format) {
    case 6: return k8888;
    case 36: return k32;
    case 37: return k32x2;
    case 38: return k32x4;
    case 57: return k32x3;
    default: return unmapped;
  }
}

plume::RenderFormat PlumeVertexFormat(const VertexLayoutElement& e) {
  using plume::RenderFormat;
  switch (e.format) {
    case 6:
      // Only this format consults the sign and normalised flags; the float formats ignore them.
      if (e.normalised) return e.isSigned ? RenderFormat::R8G8B8A8_SNORM : RenderFormat::R8G8B8A8_UNORM;
      return e.isSigned ? RenderFormat::R8G8B8A8_SINT : RenderFormat::R8G8B8A8_UINT;
    case 36: return RenderFormat::R32_FLOAT;
    case 37: return RenderFormat::R32G32_FLOAT;
    case 38: return RenderFormat::R32G32B32A32_FLOAT;
    case 57: return RenderFormat::R32G32B32_FLOAT;
    default: return RenderFormat::UNKNOWN;
  }
}

// Unpacks the three words of one fetch instruction, already converted from big-endian. Usage,
// index and instruction number come from the shader's record, because they are not taken from the
// words themselves.
VertexLayoutElement DecodeVertexFetch(uint32_t w0, uint32_t w1, uint32_t w2, const ShaderBlobVertexInput& input,
                                      uint32_t compiledSwizzle) {
  VertexLayoutElement e;
  e.usage = input.usage;
  e.usageIndex = input.usageIndex;
  e.instruction = input.instruction;
  e.format = (w1 >> 16) & 0x3F;
  // Stride and offset are stored in 4-byte units. With w2 = 0x00000305 the stride is 5 * 4 = 20
  // bytes and the offset 3 * 4 = 12 bytes.
  e.stride = (w2 & 0xFF) * 4;
  e.offset = ((w2 >> 8) & 0x7FFFFF) * 4;
  // This flag is inverted: a clear bit 13 means normalised. So w1 = 0x00063000 is format 6, signed
  // and not normalised, which PlumeVertexFormat maps to R8G8B8A8_SINT.
  e.normalised = (w1 & (1u << 13)) == 0;
  e.isSigned = (w1 & (1u << 12)) != 0;
  // Two fields form one index, three slots to a group: group 31 with slot 2 gives 31 * 3 + 2 = 95.
  e.fetchConstant = ((w0 >> 20) & 0x1F) * 3 + ((w0 >> 25) & 3);
  e.patchedSwizzle = w1 & 0xFFF;
  e.compiledSwizzle = compiledSwizzle;
  return e;
}

bool VertexLayoutsEqual(const VertexLayout& a, const VertexLayout& b) { return a == b; }

// Fills the byte order that makes up for a patched swizzle differing from the compiled one, and
// returns the element size, or 0 for an unknown format. Map entries past the returned size are not
// written, so the caller must not rely on them.
uint32_t UploadByteOrder(const VertexLayoutElement& e, uint8_t (&map)[16]) {
  const GuestVertexFormat& f = LookupGuestVertexFormat(e.format);
  if (f.elementBytes == 0) return 0;
  // Starting from the identity keeps the table complete when some selectors are skipped below.
  uint32_t permutation[4] = {0, 1, 2, 3};
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t a = (e.patchedSwizzle >> (3 * k)) & 7, b = (e.compiledSwizzle >> (3 * k)) & 7;
    // Selectors 4 to 7 name no component, and a format may lack the one named, so both cases keep
    // the identity. Patched xyzw against compiled zyxw gives the permutation 2, 1, 0, 3.
    if (a < 4 && b < 4 && a < f.components && b < f.components) permutation[b] = a;
  }
  for (uint32_t c = 0; c < f.components; ++c) {
    // The XOR with 3 reverses the bytes within each 4-byte word. Format 6 with equal swizzles
    // gives 3, 2, 1, 0; with the permutation 2, 1, 0, 3 it gives 1, 2, 3, 0.
    for (uint32_t i = 0; i < f.wordBytes; ++i) map[c * f.wordBytes + i] = uint8_t((permutation[c] * f.wordBytes + i) ^ 3);
  }
  return f.elementBytes;
}

std::string SwizzleLetters(uint32_t swizzle) {
  static const char kLetters[] = "xyzw01?_";
  std::string s(4, ' ');
  // The lowest three bits give the first letter, so 0x688 reads "xyzw".
  for (uint32_t k = 0; k < 4; ++k) s[k] = kLetters[(swizzle >> (3 * k)) & 7];
  return s;
}

// Goes from the object to its hash and from the hash to the entry; either step may find nothing.
// The pointer leads into the shared map, so the callers here hold the renderer lock for as long as
// they use it.
ShaderEntry* EntryForObject(uint32_t shaderObject) {
  State& s = state();
  auto obj = s.shaders.objects.find(shaderObject);
  if (obj == s.shaders.objects.end()) return nullptr;
  auto it = s.shaders.entries.find(obj->second);
  return it == s.shaders.entries.end() ? nullptr : &it->second;
}

// Finds the microcode's start inside a fixed window by searching for the first fetch instruction,
// then decodes every vertex input relative to that start. The layout is stored only when all
// inputs decode, so an early return leaves the entry without a layout and a later call can try
// again.
void OnIncrementalPatch(uint32_t shaderObject, uint32_t declaration, uint32_t microcode, GuestRangeReader reader,
                        uint8_t* base) {
  if (!SwitchOn()) return;
  std::lock_guard lock(RendererMutex());
  State& s = state();
  DrawPath& d = s.draw;
  // Counted before the checks below, so calls for unknown objects or already known layouts are
  // included.
  ++d.incrementalPatches;
  const ShaderBlobRecord* named = nullptr;
  if (auto obj = s.shaders.objects.find(shaderObject); obj != s.shaders.objects.end()) {
    named = FindShaderBlob(obj->second);
  }
  if (bool& logged = d.incrementalFirstCallLogged[shaderObject]; !logged) {
    logged = true;
    Warn("plume: IncrementalShaderPatchAndLoad first call for {} (shader={:08X} decl={:08X} ucode={:08X})",
         named ? named->name : "(unknown object)", shaderObject, declaration, microcode);
  }
  ShaderEntry* e = EntryForObject(shaderObject);
  // A layout that is already known is never replaced here; OnVfetchPatch does replace one.
  if (!reader || microcode == 0 || !e || !IsVertexEntry(*e) || e->layoutKnown) return;
  const ShaderBlobRecord& r = *e->record;
  if (r.vertexInputCount == 0) return;
  // The layout cannot be read from the microcode: said once per shader.
  auto unreadable = [&] {
    if (e->readWarningGiven) return;
    e->readWarningGiven = true;
    Warn("plume: {} incremental patch -- ucode@{:08X} is not {} bytes of readable guest memory, so the layout "
         "cannot be read from it",
         r.name, microcode, kIncrementalWindow);
  };
  // The whole window must be readable, even when the shader itself is much shorter.
  const uint8_t* window = reader(microcode, kIncrementalWindow, base);
  if (!window) {
    unreadable();
    return;
  }
  const uint32_t first = r.vertexInputs[0].instruction;
  if (!CodeHoldsInstruction(*e, first)) return;
  // The anchor is word 0 of the first fetch as registered, so this search works only if the live
  // copy still holds that word unchanged.
  uint32_t anchor = 0;
  CompiledWord(*e, first, 0, &anchor);
  int64_t start = -1;
  for (uint32_t i = 0; i < kIncrementalWindow / 4 && start < 0; ++i) {
    // The first match that leaves room for the preceding instructions wins. With first = 2, a
    // match at word 3 would put the start at -3 and is passed over, while one at word 10 gives
    // start 4.
    if (Word(window, i) == anchor && int64_t(i) - 3 * int64_t(first) >= 0) start = int64_t(i) - 3 * int64_t(first);
  }
  if (start < 0) {
    if (!e->readWarningGiven) {
      e->readWarningGiven = true;
      Warn("plume: {} incremental patch -- anchor {:08X} not found in ucode@{:08X}; first 12 dwords: {:08X} {:08X} "
           "{:08X} {:08X} {:08X} {:08X} {:08X} {:08X} {:08X} {:08X} {:08X} {:08X}",
           r.name, anchor, microcode, Word(window, 0), Word(window, 1), Word(window, 2), Word(window, 3),
           Word(window, 4), Word(window, 5), Word(window, 6), Word(window, 7), Word(window, 8), Word(window, 9),
           Word(window, 10), Word(window, 11));
    }
    return;
  }
  VertexLayout layout;
  for (uint32_t k = 0; k < r.vertexInputCount; ++k) {
    const ShaderBlobVertexInput& in = r.vertexInputs[k];
    // Counted in words, in 64 bits so that a large instruction number cannot wrap. The last usable
    // position is 509, whose three words end exactly at 512.
    const uint64_t at = uint64_t(start) + 3ull * in.instruction;
    // Bytes past the window are never read: such a layout is treated as not readable.
    if (at + 3 > kIncrementalWindow / 4) {
      unreadable();
      return;
    }
    const uint32_t w0 = Word(window, at), w1 = Word(window, at + 1), w2 = Word(window, at + 2);
    // Without a compiled word the live swizzle stands for both, so UploadByteOrder finds no
    // difference to make up for.
    uint32_t compiled = w1 & 0xFFF;
    if (uint32_t cw1; CompiledWord(*e, in.instruction, 1, &cw1)) compiled = cw1 & 0xFFF;
    const VertexLayoutElement el = DecodeVertexFetch(w0, w1, w2, in, compiled);
    // One placeholder discards the whole layout, including the elements already decoded.
    if (IsPlaceholder(el)) {
      if (!e->placeholderWarningGiven) {
        e->placeholderWarningGiven = true;
        Warn("plume: {} incremental ucode@{:08X}+{} STILL PLACEHOLDER at insn {} (w1={:08X} w2={:08X}) -- r8 is "
             "likely the SOURCE ucode, with the patched copy going into the PM4 stream",
             r.name, microcode, start, in.instruction, w1, w2);
      }
      return;
    }
    layout.push_back(el);
  }
  e->layout = std::move(layout);
  e->layoutKnown = true;
  Warn("plume: vertex layout for {} via INCREMENTAL patch (ucode @{:08X}+{} dwords, decl={:08X})", r.name, microcode,
       start, declaration);
  for (const VertexLayoutElement& el : e->layout) {
    Warn("   {}{}  insn {:<3} format {:<3} ({})  stride {:<4} offset {:<4} -> plume {}", DeclUsageName(el.usage),
         el.usageIndex, el.instruction, el.format, LookupGuestVertexFormat(el.format).name, el.stride, el.offset,
         uint32_t(PlumeVertexFormat(el)));
    LogElementTail(el);
  }
}

// Reads the patched instructions straight from the destination address, so no search is needed,
// but each one is checked against the registered code first. Unlike the other two readers it goes
// on working after a layout is known and replaces it when the patch has changed it.
void OnVfetchPatch(uint32_t shaderObject, uint32_t destination, uint32_t declaration, uint32_t variant,
                   GuestRangeReader reader, uint8_t* base) {
  if (!reader || destination == 0 || !SwitchOn()) return;
  std::lock_guard lock(RendererMutex());
  State& s = state();
  ++s.draw.vfetchPatches;
  ShaderEntry* e = EntryForObject(shaderObject);
  if (!e || !IsVertexEntry(*e) || e->record->vertexInputCount == 0) return;
  const ShaderBlobRecord& r = *e->record;
  // The inputs need not be in instruction order, so the highest number sets the read size: a last
  // instruction of 5 needs 6 * 12 = 72 bytes.
  uint32_t last = 0;
  for (uint32_t k = 0; k < r.vertexInputCount; ++k) last = std::max<uint32_t>(last, r.vertexInputs[k].instruction);
  const uint32_t bytes = (last + 1) * 12;
  const uint8_t* patched = reader(destination, bytes, base);
  if (!patched) {
    if (!e->readWarningGiven) {
      e->readWarningGiven = true;
      Warn("plume: {} vfetch patch -- destination {:08X} is not {} bytes of readable guest memory (variant {}, decl "
           "{:08X})",
           r.name, destination, bytes, variant, declaration);
    }
    return;
  }
  VertexLayout layout;
  for (uint32_t k = 0; k < r.vertexInputCount; ++k) {
    const ShaderBlobVertexInput& in = r.vertexInputs[k];
    // This must come before the CompiledWord calls, whose results are ignored: without it, missing
    // code would be compared as zeros.
    if (!CodeHoldsInstruction(*e, in.instruction)) return;
    const uint8_t* insn = patched + size_t(in.instruction) * 12;
    const uint32_t w0 = rex::LoadBE32(insn), w1 = rex::LoadBE32(insn + 4), w2 = rex::LoadBE32(insn + 8);
    uint32_t cw0 = 0, cw1 = 0;
    CompiledWord(*e, in.instruction, 0, &cw0);
    CompiledWord(*e, in.instruction, 1, &cw1);
    // Only the low 20 bits must agree. The fetch constant lies above them, in bits 20 to 26, so a
    // changed constant does not count as a different shader.
    if ((w0 & 0xFFFFF) != (cw0 & 0xFFFFF)) {
      if (!e->readWarningGiven) {
        e->readWarningGiven = true;
        Warn("plume: {} vfetch patch at {:08X}+{} is NOT this shader -- insn {} reads {:08X}, the container says "
             "{:08X} (variant {}, decl {:08X})",
             r.name, destination, in.instruction * 12, in.instruction, w0, cw0, variant, declaration);
      }
      return;
    }
    const VertexLayoutElement el = DecodeVertexFetch(w0, w1, w2, in, cw1 & 0xFFF);
    if (IsPlaceholder(el)) {
      if (!e->placeholderWarningGiven) {
        e->placeholderWarningGiven = true;
        Warn("plume: {} vfetch patch at {:08X} left insn {} on the compiler's placeholder (w1={:08X} w2={:08X}) -- "
             "variant {}, decl {:08X}",
             r.name, destination, in.instruction, w1, w2, variant, declaration);
      }
      return;
    }
    layout.push_back(el);
  }
  // Repeating the same patch ends here, so it neither counts as a change nor logs again.
  if (e->layoutKnown && VertexLayoutsEqual(layout, e->layout)) return;
  e->layout = std::move(layout);
  e->layoutKnown = true;
  // The layout is already stored at this point; after eight changes only the logging stops.
  if (++e->vfetchLayoutChanges > 8) return;
  Warn("plume: vertex layout {} for {} via the VFETCH PATCHER sub_82231BF8 (ucode {:08X}, variant {}, decl {:08X} -- "
       "decl=0 is the 83%-of-draws case)",
       e->vfetchLayoutChanges, r.name, destination, variant, declaration);
  for (const VertexLayoutElement& el : e->layout) {
    Warn("   {}{}  insn {:<3} format {:<3} ({})  stride {:<4} offset {:<4} fetch-const {} -> plume {} , swizzle "
         "patched {} vs compiled {}{}",
         DeclUsageName(el.usage), el.usageIndex, el.instruction, el.format, LookupGuestVertexFormat(el.format).name,
         el.stride, el.offset, el.fetchConstant, uint32_t(PlumeVertexFormat(el)), SwizzleLetters(el.patchedSwizzle),
         SwizzleLetters(el.compiledSwizzle),
         el.patchedSwizzle != el.compiledSwizzle ? "  <-- DIFFERS, compensated CPU-side" : "");
    uint8_t map[16] = {};
    // A size of 0 means the format is unknown and the map holds nothing worth printing.
    if (const uint32_t size = UploadByteOrder(el, map)) {
      Warn("      upload byte order {} {} {} {}{}", map[0], map[1], map[2], map[3], size >= 5 ? " ..." : "");
    }
    LogElementTail(el);
  }
}

// Walks all vertex shaders and tries to read a layout for those still without one, using the live
// microcode their guest object points at. Whatever cannot be read yet counts as pending and is
// tried again on the next call.
void DeriveVertexLayouts(const char* reason, GuestRangeReader reader, uint8_t* base) {
  if (!reader || !SwitchOn()) return;
  std::lock_guard lock(RendererMutex());
  State& s = state();
  uint32_t derived = 0, pending = 0;
  for (auto& [hash, e] : s.shaders.entries) {
    if (!IsVertexEntry(e)) continue;
    if (e.layoutKnown) {
      ++derived;
      continue;
    }
    if (e.guestCode.empty() || e.guestObject == 0) {
      ++pending;
      continue;
    }
    // The search runs until it succeeds once; after that the remembered address is used.
    if (!e.liveMicrocodeFound) {
      const uint8_t* object = reader(e.guestObject, 128, base);
      if (!object) {
        ++pending;
        continue;
      }
      // The first 32 words of the object are tried as pointers, and the first whose target begins
      // with the registered code is taken.
      for (uint32_t i = 0; i < 32 && !e.liveMicrocodeFound; ++i) {
        const uint32_t word = Word(object, i);
        if (MicrocodeCandidate(word) && MatchesCode(e, word, reader, base)) {
          e.liveMicrocodeAddress = word;
          e.liveMicrocodeFound = true;
        }
      }
      if (!e.liveMicrocodeFound) {
        ++pending;
        continue;
      }
    }
    const ShaderBlobRecord& r = *e.record;
    // Read anew on each call even when the address is known, because the patch may arrive after
    // the microcode was found.
    const uint8_t* live = reader(e.liveMicrocodeAddress, uint32_t(e.guestCode.size()), base);
    if (!live) {
      ++pending;
      continue;
    }
    VertexLayout layout;
    // A shader without vertex inputs starts as unpatched and therefore stays pending.
    bool patched = r.vertexInputCount > 0;
    for (uint32_t k = 0; k < r.vertexInputCount && patched; ++k) {
      const ShaderBlobVertexInput& in = r.vertexInputs[k];
      if (!CodeHoldsInstruction(e, in.instruction)) {
        patched = false;
        break;
      }
      const uint8_t* insn = live + size_t(in.instruction) * 12;
      // The swizzle bits are cleared and the compiled swizzle is passed as 0, so both sides are
      // equal and UploadByteOrder keeps the components in order. Layouts from this reader thus
      // carry no swizzle information.
      const VertexLayoutElement el =
          DecodeVertexFetch(rex::LoadBE32(insn), rex::LoadBE32(insn + 4) & ~0xFFFu, rex::LoadBE32(insn + 8), in, 0);
      // The element is still appended, but the loop condition ends the walk and the layout is
      // dropped.
      if (IsPlaceholder(el)) patched = false;
      layout.push_back(el);
    }
    if (patched) {
      e.layout = std::move(layout);
      e.layoutKnown = true;
      ++derived;
      Warn("plume: vertex layout for {} (microcode @{:08X})", r.name, e.liveMicrocodeAddress);
      for (const VertexLayoutElement& el : e.layout) {
        Warn("   {}{}  insn {:<3} format {:<3} ({})  stride {:<4} offset {:<4} -> plume {} , endian swap {}",
             DeclUsageName(el.usage), el.usageIndex, el.instruction, el.format, LookupGuestVertexFormat(el.format).name,
             el.stride, el.offset, uint32_t(PlumeVertexFormat(el)), LookupGuestVertexFormat(el.format).wordBytes);
        if (PlumeVertexFormat(el) == plume::RenderFormat::UNKNOWN) {
          Warn("      ^^ UNMAPPED GPUVERTEXFORMAT {} -- a wrong vertex format is silent corruption, so this attribute "
               "is not usable yet",
               el.format);
        }
      }
      continue;
    }
    ++pending;
    // The details below are logged once per shader, while the pending count above still rises on
    // every call.
    if (e.notPatchedDiagnosticsGiven) continue;
    e.notPatchedDiagnosticsGiven = true;
    Warn("plume: {} NOT PATCHED -- diagnostic (object@{:08X} code@{:08X})", r.name, e.guestObject,
         e.liveMicrocodeAddress);
    for (uint32_t k = 0; k < r.vertexInputCount; ++k) {
      const uint32_t insn = r.vertexInputs[k].instruction;
      if (!CodeHoldsInstruction(e, insn)) continue;
      const uint8_t* l = live + size_t(insn) * 12;
      const uint8_t* c = e.guestCode.data() + size_t(insn) * 12;
      Warn("   insn {:<3} live {:08X} {:08X} {:08X}   created {:08X} {:08X} {:08X}", insn, Word(l, 0), Word(l, 1),
           Word(l, 2), Word(c, 0), Word(c, 1), Word(c, 2));
    }
    // Looks at 48 words where the search above looked at 32, so a copy pointed at from offsets 128
    // to 188 shows up here although the search did not consider it.
    if (const uint8_t* object = reader(e.guestObject, 192, base)) {
      for (uint32_t i = 0; i < 48; ++i) {
        const uint32_t word = Word(object, i);
        if (!MicrocodeCandidate(word)) continue;
        Warn("   object+{:<3} -> {:08X}{}", i * 4, word, MatchesCode(e, word, reader, base) ? "   *** MICROCODE COPY ***" : "");
      }
    }
  }
  if (derived || pending) {
    Warn("plume: vertex layouts ({}) -- derived {} / pending {} (pending = shader not bound yet, so not patched yet)",
         reason, derived, pending);
  }
}

}  // namespace kv_plume
