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
  call(game::bf::kSndBPathCopy, {dst, dst_size, na, uint32_t(a.size())});
  if (dst_size != 0) FUZZ_CHECK(rex::LoadString(base, dst, dst_size).size() < dst_size);
  call(game::bf::kSndBPathJoin, {dst, dst_size, na, nb});
  if (dst_size != 0) FUZZ_CHECK(rex::LoadString(base, dst, dst_size).size() < dst_size);
  const uint32_t image = guarded.Allocate(game::audio_b_files::bind_lookup::kEntrySize), out = guarded.Allocate(game::audio_b_files::bind_lookup::kEntrySize);
  rex::FillGuest(base, image, 0x11, game::audio_b_files::bind_lookup::kEntrySize);
  FUZZ_CHECK(call(game::bf::kSndBNameMatch, {image, na, nb, out}) <= 1);
  // A stored name is kept in backslash form, while a query '/' stands for '\\' outside a two-byte
  // character: a name matches itself exactly when every '/' in it is a two-byte character's second
  // byte, and any name matches its own path copy (its backslash form).
  const std::string a_text = a.substr(0, a.find('\0'));
  bool loose_slash = false;
  for (size_t i = 0; i < a_text.size(); ++i) {
    if (uint8_t(a_text[i]) >= 0x80) ++i;
    else if (a_text[i] == '/') loose_slash = true;
  }
  FUZZ_CHECK(call(game::bf::kSndBNameMatch, {image, na, na, out}) == (loose_slash ? 0u : 1u));
  const uint32_t stored = guarded.Allocate(uint32_t(a_text.size()) + 1);
  call(game::bf::kSndBPathCopy, {stored, uint32_t(a_text.size()) + 1, na, uint32_t(a_text.size())});
  FUZZ_CHECK(call(game::bf::kSndBNameMatch, {image, stored, na, out}) == 1);
  call(game::bf::kSndBNameHash, {nc});
  const int32_t order = int32_t(call(game::bf::kSndBTocNameCompare, {na, nb, nc}));
  FUZZ_CHECK(order >= -255 && order <= 255);

  // A binder with an archive and a file list, looked up by the input's names.
  const uint32_t work = uint32_t(call(game::bf::kSndBBinderWorkSize, {kNodes, kMaxPath}));
  FUZZ_CHECK(call(game::bf::kSndBBinderInit, {kNodes, kMaxPath, guarded.Allocate(work), work}) == kNodes);
  const uint32_t root = game::bf::kSndBBinderState + game::audio_b_files::binder_state::kRoot;
  auto take = [&](uint32_t kind, uint32_t id, uint32_t record) {
    const uint32_t node = rex::Load32(base, root + game::audio_b_files::bind_node::kNext);
    const uint32_t next = rex::Load32(base, node + game::audio_b_files::bind_node::kNext);
    rex::Store32(base, root + game::audio_b_files::bind_node::kNext, next);
    if (next != 0) rex::Store32(base, next + game::audio_b_files::bind_node::kBack, root);
    rex::Store32(base, node + game::audio_b_files::bind_node::kNext, 0);
    rex::Store32(base, node + game::audio_b_files::bind_node::kKind, kind);
    rex::Store32(base, node + game::audio_b_files::bind_node::kState, game::audio_b_files::bind_node::kReady);
    rex::Store32(base, node + game::audio_b_files::bind_node::kSourceKind, kind == game::audio_b_files::bind_node::kArchive ? game::audio_b_files::bind_node::kSourcePlain : 0);
    rex::Store32(base, node + game::audio_b_files::bind_node::kRecord, record);
    rex::Store32(base, node + game::audio_b_files::bind_node::kId, id);
    return node;
  };
  const uint32_t binder = take(game::audio_b_files::bind_node::kBinder, 0, 0);
  rex::Store32(base, root + game::audio_b_files::bind_node::kChild, binder);
  rex::Store32(base, binder + game::audio_b_files::bind_node::kBack, root);
  const uint32_t heap = uint32_t(call(game::ba::kSndBHeapCreate, {guarded.Allocate(kHeapSize), kHeapSize}));
  const auto bytes = Hex(kTable);
  const uint32_t table_image = guarded.Allocate(uint32_t(bytes.size()));
  rex::CopyToGuest(base, table_image, bytes.data(), bytes.size());
  const uint32_t table = uint32_t(call(game::ba::kSndBUtfOpen, {heap, 1, table_image, uint32_t(bytes.size())}));
  FUZZ_CHECK(table != 0);
  const uint32_t record = guarded.Allocate(game::audio_b_files::bind_lookup::kArchiveRecordSize);
  rex::FillGuest(base, record, 0, game::audio_b_files::bind_lookup::kArchiveRecordSize);
  rex::Store32(base, record + game::audio_b_files::bind_lookup::kEPath, lay("game:\\arc.bin"));
  const uint32_t t = record + game::audio_b_files::bind_lookup::kArchiveToc;
  rex::Store32(base, t + game::audio_b_files::toc::kState, game::audio_b_files::toc::kReady);
  rex::Store64(base, t + game::audio_b_files::toc::kHeader + game::audio_b_files::toc::kHFileTablePos, 1);
  rex::Store16(base, t + game::audio_b_files::toc::kHeader + game::audio_b_files::toc::kHRevision, 8);
  rex::Store32(base, t + game::audio_b_files::toc::kFileTable + game::audio_b_files::toc::kFTable, table);
  rex::Store32(base, t + game::audio_b_files::toc::kFileTable + game::audio_b_files::toc::kFRows, 3);
  rex::Store32(base, t + game::audio_b_files::toc::kFileTable + game::audio_b_files::toc::kFHeader, t + game::audio_b_files::toc::kHeader);
  const uint32_t archive = take(game::audio_b_files::bind_node::kArchive, 7, record);
  rex::Store32(base, binder + game::audio_b_files::bind_node::kChild, archive);
  rex::Store32(base, archive + game::audio_b_files::bind_node::kBack, binder);
  const uint32_t entries = guarded.Allocate(game::audio_b_files::bind_lookup::kListEntrySize);
  rex::FillGuest(base, entries, 0, game::audio_b_files::bind_lookup::kListEntrySize);
  rex::Store32(base, entries + game::audio_b_files::bind_lookup::kLState, game::audio_b_files::bind_node::kReady);
  rex::Store32(base, entries + game::audio_b_files::bind_lookup::kLName, na);
  rex::Store32(base, entries + game::audio_b_files::bind_lookup::kLHash, uint32_t(call(game::bf::kSndBNameHash, {na})));
  const uint32_t list_record = guarded.Allocate(8);
  rex::Store32(base, list_record, 1);
  rex::Store32(base, list_record + 4, entries);
  const uint32_t list = take(game::audio_b_files::bind_node::kFileList, 8, list_record);
  rex::Store32(base, archive + game::audio_b_files::bind_node::kNext, list);
  rex::Store32(base, list + game::audio_b_files::bind_node::kBack, archive);

  const uint32_t entry = guarded.Allocate(game::audio_b_files::bind_lookup::kEntrySize), found = guarded.Allocate(4);
  for (uint32_t name : {na, nb, nc}) {
    const int32_t r = int32_t(call(game::bf::kSndBBinderFindEntry, {binder, name, entry, found}));
    FUZZ_CHECK(r == 0 || r == -2);
  }
  // The file list's stored name is a: a plain name (printable, no separator, marker or row form)
  // finds the list or the archive before it.
  const bool plain = a.size() < 200 && (a.empty() || a[0] != '*') && a.find('#') == std::string::npos &&
                     std::all_of(a.begin(), a.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F && ch != '/' && ch != '\\'; });
  call(game::bf::kSndBBinderFindEntry, {binder, na, entry, found});
  FUZZ_CHECK(!plain || rex::Load32(base, found) == 1);
  call(game::bf::kSndBBinderFinish, {});
  harness.EndInput();
  return 0;
}
