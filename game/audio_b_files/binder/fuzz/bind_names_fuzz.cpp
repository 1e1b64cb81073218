// Names from any bytes through the path rules and a running binder: copies and joins into
// destinations that end at a no-access page, the exact name match, the name hash, the name compare,
// and lookups by name (with '*' rows and the number marker) over a binder holding an archive of three
// files and a file list. Every name ends at a no-access page, so a read past its terminator faults.

#include <algorithm>
#include <string>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "game/audio_b_base/testing/fuzz_start.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"
#include "rex/fuzzing/harness.h"

namespace {
namespace base_addr = game::audio_b_base::addr;
namespace addr = game::audio_b_files::addr;
namespace bn = game::audio_b_files::bind_node;
namespace bs = game::audio_b_files::binder_state;
namespace lk = game::audio_b_files::bind_lookup;
namespace tc = game::audio_b_files::toc;
constexpr uint32_t kHeapSize = 1u << 18;
constexpr uint32_t kNodes = 8, kMaxPath = 64;
// A file table of three rows: ("", a.bin), (snd, b.bin), (snd, c.bin).
constexpr char kTable[] =
    "40555446000000f900010040000000ac000000f90000000700080024000000035a0000000d5a000000115400000016540000001d56"
    "0000002254000000295a0000002c540000003100000036000000370000000a0000000a000000000000000000000000000000360000"
    "00000000003d00000041000000140000001400000000000000400000000100000036000000000000003d0000004700000000000000"
    "0000000000000000800000000200000036000000003c4e554c4c3e007461626c6500446972004e616d650053746f7265640053697a"
    "65004f6666736574004964005573657200417474720000612e62696e00736e6400622e62696e00632e62696e00";

std::vector<uint8_t> Hex(const char* hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) out.push_back(uint8_t(std::stoul(std::string(hex + i, 2), nullptr, 16)));
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& harness = rex::fuzzing::Harness::Get();
  uint8_t* base = harness.base();
  PPCContext ctx = harness.Context();
  auto call = [&](uint32_t address, std::initializer_list<uint64_t> args) { return harness.Call(ctx, address, args); };
  game::audio_b_base::testing::StartBaseOnce(harness, ctx);
  FuzzedDataProvider input(data, size);
  auto& guarded = harness.guarded();
  auto lay = [&](const std::string& text) {
    const uint32_t at = guarded.Allocate(uint32_t(text.size()) + 1);
    rex::CopyToGuest(base, at, text.data(), text.size());
    rex::Store8(base, at + uint32_t(text.size()), 0);
    return at;
  };
  const uint32_t dst_size = input.ConsumeIntegralInRange<uint32_t>(0, 300);
  const std::string a = input.ConsumeRandomLengthString(300), b = input.ConsumeRandomLengthString(300);
  const std::string c = input.ConsumeRemainingBytesAsString();
  const uint32_t na = lay(a), nb = lay(b), nc = lay(c);

  // Path rules into a destination that ends at a no-access page.
  const uint32_t dst = guarded.Allocate(std::max<uint32_t>(dst_size, 1));
  call(addr::kSndBPathCopy, {dst, dst_size, na, uint32_t(a.size())});
  if (dst_size != 0) FUZZ_CHECK(rex::LoadString(base, dst, dst_size).size() < dst_size);
  call(addr::kSndBPathJoin, {dst, dst_size, na, nb});
  if (dst_size != 0) FUZZ_CHECK(rex::LoadString(base, dst, dst_size).size() < dst_size);
  const uint32_t image = guarded.Allocate(lk::kEntrySize), out = guarded.Allocate(lk::kEntrySize);
  rex::FillGuest(base, image, 0x11, lk::kEntrySize);
  FUZZ_CHECK(call(addr::kSndBNameMatch, {image, na, nb, out}) <= 1);
  // A stored name is kept in backslash form, while a query '/' stands for '\\' outside a two-byte
  // character: a name matches itself exactly when every '/' in it is a two-byte character's second
  // byte, and any name matches its own path copy (its backslash form).
  const std::string a_text = a.substr(0, a.find('\0'));
  bool loose_slash = false;
  for (size_t i = 0; i < a_text.size(); ++i) {
    if (uint8_t(a_text[i]) >= 0x80) ++i;
    else if (a_text[i] == '/') loose_slash = true;
  }
  FUZZ_CHECK(call(addr::kSndBNameMatch, {image, na, na, out}) == (loose_slash ? 0u : 1u));
  const uint32_t stored = guarded.Allocate(uint32_t(a_text.size()) + 1);
  call(addr::kSndBPathCopy, {stored, uint32_t(a_text.size()) + 1, na, uint32_t(a_text.size())});
  FUZZ_CHECK(call(addr::kSndBNameMatch, {image, stored, na, out}) == 1);
  call(addr::kSndBNameHash, {nc});
  const int32_t order = int32_t(call(addr::kSndBTocNameCompare, {na, nb, nc}));
  FUZZ_CHECK(order >= -255 && order <= 255);

  // A binder with an archive and a file list, looked up by the input's names.
  const uint32_t work = uint32_t(call(addr::kSndBBinderWorkSize, {kNodes, kMaxPath}));
  FUZZ_CHECK(call(addr::kSndBBinderInit, {kNodes, kMaxPath, guarded.Allocate(work), work}) == kNodes);
  const uint32_t root = addr::kSndBBinderState + bs::kRoot;
  auto take = [&](uint32_t kind, uint32_t id, uint32_t record) {
    const uint32_t node = rex::Load32(base, root + bn::kNext);
    const uint32_t next = rex::Load32(base, node + bn::kNext);
    rex::Store32(base, root + bn::kNext, next);
    if (next != 0) rex::Store32(base, next + bn::kBack, root);
    rex::Store32(base, node + bn::kNext, 0);
    rex::Store32(base, node + bn::kKind, kind);
    rex::Store32(base, node + bn::kState, bn::kReady);
    rex::Store32(base, node + bn::kSourceKind, kind == bn::kArchive ? bn::kSourcePlain : 0);
    rex::Store32(base, node + bn::kRecord, record);
    rex::Store32(base, node + bn::kId, id);
    return node;
  };
  const uint32_t binder = take(bn::kBinder, 0, 0);
  rex::Store32(base, root + bn::kChild, binder);
  rex::Store32(base, binder + bn::kBack, root);
  const uint32_t heap = uint32_t(call(base_addr::kSndBHeapCreate, {guarded.Allocate(kHeapSize), kHeapSize}));
  const auto bytes = Hex(kTable);
  const uint32_t table_image = guarded.Allocate(uint32_t(bytes.size()));
  rex::CopyToGuest(base, table_image, bytes.data(), bytes.size());
  const uint32_t table = uint32_t(call(base_addr::kSndBUtfOpen, {heap, 1, table_image, uint32_t(bytes.size())}));
  FUZZ_CHECK(table != 0);
  const uint32_t record = guarded.Allocate(lk::kArchiveRecordSize);
  rex::FillGuest(base, record, 0, lk::kArchiveRecordSize);
  rex::Store32(base, record + lk::kEPath, lay("game:\\arc.bin"));
  const uint32_t t = record + lk::kArchiveToc;
  rex::Store32(base, t + tc::kState, tc::kReady);
  rex::Store64(base, t + tc::kHeader + tc::kHFileTablePos, 1);
  rex::Store16(base, t + tc::kHeader + tc::kHRevision, 8);
  rex::Store32(base, t + tc::kFileTable + tc::kFTable, table);
  rex::Store32(base, t + tc::kFileTable + tc::kFRows, 3);
  rex::Store32(base, t + tc::kFileTable + tc::kFHeader, t + tc::kHeader);
  const uint32_t archive = take(bn::kArchive, 7, record);
  rex::Store32(base, binder + bn::kChild, archive);
  rex::Store32(base, archive + bn::kBack, binder);
  const uint32_t entries = guarded.Allocate(lk::kListEntrySize);
  rex::FillGuest(base, entries, 0, lk::kListEntrySize);
  rex::Store32(base, entries + lk::kLState, bn::kReady);
  rex::Store32(base, entries + lk::kLName, na);
  rex::Store32(base, entries + lk::kLHash, uint32_t(call(addr::kSndBNameHash, {na})));
  const uint32_t list_record = guarded.Allocate(8);
  rex::Store32(base, list_record, 1);
  rex::Store32(base, list_record + 4, entries);
  const uint32_t list = take(bn::kFileList, 8, list_record);
  rex::Store32(base, archive + bn::kNext, list);
  rex::Store32(base, list + bn::kBack, archive);

  const uint32_t entry = guarded.Allocate(lk::kEntrySize), found = guarded.Allocate(4);
  for (uint32_t name : {na, nb, nc}) {
    const int32_t r = int32_t(call(addr::kSndBBinderFindEntry, {binder, name, entry, found}));
    FUZZ_CHECK(r == 0 || r == -2);
  }
  // The file list's stored name is a: a plain name (printable, no separator, marker or row form)
  // finds the list or the archive before it.
  const bool plain = a.size() < 200 && (a.empty() || a[0] != '*') && a.find('#') == std::string::npos &&
                     std::all_of(a.begin(), a.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F && ch != '/' && ch != '\\'; });
  call(addr::kSndBBinderFindEntry, {binder, na, entry, found});
  FUZZ_CHECK(!plain || rex::Load32(base, found) == 1);
  call(addr::kSndBBinderFinish, {});
  harness.EndInput();
  return 0;
}
