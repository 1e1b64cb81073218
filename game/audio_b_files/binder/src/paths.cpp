// The file layer's path rules: copies that turn '/' into '\' except as the second byte of a two-byte
// character, joins of a directory and a name, the plain path of a found entry, and the name hash and
// exact match that file-list binds use. Every copy is bounded by its destination and stops at the
// source's terminator.
#include "binder_internal.h"

namespace game::audio_b_files {

namespace binder_internal {

void PathCopy(uint8_t* base, uint32_t dst, uint32_t dst_size, uint32_t src, uint32_t src_length) {
  const uint64_t wanted = uint64_t(src_length) + 1;
  const uint32_t limit = uint32_t(wanted < dst_size ? wanted : dst_size);
  if (limit == 0) return;
  uint32_t n = 0;
  if (src != 0) {
    while (n + 1 < limit) {
      const uint8_t c = rex::Load8(base, src + n);
      if (c == 0) break;
      rex::Store8(base, dst + n, c == '/' ? '\\' : c);
      ++n;
      if (c >= 0x80 && n + 1 < limit) {
        const uint8_t second = rex::Load8(base, src + n);
        if (second == 0) break;
        rex::Store8(base, dst + n, second);
        ++n;
      }
    }
  }
  rex::Store8(base, dst + n, 0);
}

void PathJoin(uint8_t* base, uint32_t dst, uint32_t dst_size, uint32_t dir, uint32_t name) {
  if (dst_size == 0) return;
  rex::Store8(base, dst, 0);
  uint32_t length = 0;
  if (dir != 0 && rex::Load8(base, dir) != 0) {
    const uint32_t dir_length = Length(base, dir);
    PathCopy(base, dst, dst_size, dir, dir_length);
    length = dir_length;
    if (dst_size >= 2 && length <= dst_size - 2 && rex::Load8(base, dst + length - 1) != '\\') {
      rex::Store8(base, dst + length, '\\');
      rex::Store8(base, dst + length + 1, 0);
      ++length;
    }
  }
  if (length >= dst_size || name == 0) return;
  uint32_t rest = name;
  if (length > 0 && rex::Load8(base, dst + length - 1) == '\\') {
    while (rex::Load8(base, rest) == '\\' || rex::Load8(base, rest) == '/') ++rest;
  }
  if (rex::Load8(base, rest) != 0) PathCopy(base, dst + length, dst_size - length, rest, Length(base, rest));
}

int32_t NameHash(const uint8_t* base, uint32_t name) {
  if (name == 0) return 0;
  uint32_t hash = 0;
  bool second = false;
  for (uint32_t k = 1;; ++k) {
    uint8_t c = rex::Load8(base, name + k - 1);
    if (c == 0) break;
    if (second) {
      second = false;
    } else {
      if (c == '/') c = '\\';
      second = c >= 0x80;
    }
    hash += k * uint32_t(int32_t(int8_t(c)));
  }
  return int32_t(hash);
}

int32_t CharCompare(uint8_t a, uint8_t b) {
  if (a == b) return 0;
  auto fold = [](uint8_t c) -> int8_t {
    if (c >= 'a' && c <= 'z') return int8_t(c - 'a' + 'A');
    if (c == '\\') return '/';
    return int8_t(c);
  };
  const int8_t fa = fold(a), fb = fold(b);
  return fa > fb ? 1 : (fa < fb ? -1 : 0);
}

}  // namespace binder_internal

namespace {

using namespace binder_internal;

void SndBPathCopy(PPCContext& ctx, uint8_t* base) { PathCopy(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6)); }
void SndBPathJoin(PPCContext& ctx, uint8_t* base) { PathJoin(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6)); }
void SndBNameHash(PPCContext& ctx, uint8_t* base) { ctx.r3 = Signed(NameHash(base, rex::Low32(ctx.r3))); }
void SndBNameCharCompare(PPCContext& ctx, uint8_t*) {
  ctx.r3 = Signed(CharCompare(uint8_t(ctx.r3), uint8_t(ctx.r4)));
}

// The plain path that serves a found entry: a directory holder's path joined with the name, another
// holder's path alone, or the name alone when nothing holds the entry.
void SndBEntryPathBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t entry = rex::Low32(ctx.r3), name = rex::Low32(ctx.r4), dst = rex::Low32(ctx.r5), size = rex::Low32(ctx.r6);
  const uint32_t holder_id = rex::Load32(base, entry + bind_lookup::kEHolder);
  const uint32_t path = rex::Load32(base, entry + bind_lookup::kEPath);
  const uint32_t holder = holder_id != 0 ? rex::CallGuestU32(ctx, base, addr::kSndBBindFindById, {holder_id}) : 0;
  if (holder != 0 && Field(base, holder, bind_node::kKind) == bind_node::kDirectory) {
    PathJoin(base, dst, size, path, name);
  } else if (holder != 0) {
    PathCopy(base, dst, size, path, Length(base, path));
  } else {
    PathCopy(base, dst, size, name, Length(base, name));
  }
}

// Exact, case-sensitive match; a query '/' stands for '\' except as a two-byte character's second byte.
void SndBNameMatch(PPCContext& ctx, uint8_t* base) {
  const uint32_t image = rex::Low32(ctx.r3), stored = rex::Low32(ctx.r4), query = rex::Low32(ctx.r5), out = rex::Low32(ctx.r6);
  if (out != 0) rex::FillGuest(base, out, 0, bind_lookup::kEntrySize);
  ctx.r3 = 0;
  if (stored == 0 || query == 0) return;
  bool second = false;
  for (uint32_t i = 0;; ++i) {
    const uint8_t s = rex::Load8(base, stored + i);
    uint8_t q = rex::Load8(base, query + i);
    if (!second && q == '/') q = '\\';
    if (s != q) return;
    if (s == 0) break;
    second = !second && s >= 0x80;
  }
  if (out != 0) {
    rex::Store32(base, out, rex::Load32(base, image));
    rex::Store64(base, out + 8, rex::Load64(base, image + 8));
    for (uint32_t o = 16; o < 32; o += 4) rex::Store32(base, out + o, rex::Load32(base, image + o));
  }
  ctx.r3 = 1;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBPathCopy, SndBPathCopy)
REX_GUEST_FUNCTION(addr::kSndBPathJoin, SndBPathJoin)
REX_GUEST_FUNCTION(addr::kSndBNameHash, SndBNameHash)
REX_GUEST_FUNCTION(addr::kSndBNameCharCompare, SndBNameCharCompare)
REX_GUEST_FUNCTION(addr::kSndBEntryPathBuild, SndBEntryPathBuild)
REX_GUEST_FUNCTION(addr::kSndBNameMatch, SndBNameMatch)

}  // namespace game::audio_b_files
