#pragma once
// Builds what no operation of the file layer creates: binders and binds in the binder's node pool
// (taken from the free list, id sorted into the index, linked under a parent or into the top-level
// list), the records attached to them, and archive tables of contents filled from table images.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "game/audio_b_files/testing/files_test.h"

namespace game::audio_b_files::testing {

class BinderTest : public FilesTest {
 protected:
  static constexpr uint32_t kState = addr::kSndBBinderState;
  static constexpr uint32_t kRoot = kState + binder_state::kRoot;

  // Starts the binder alone (no file system) in a fresh area; answers SndBBinderInit's result.
  int32_t StartBinder(uint32_t count, uint32_t max_path = 64) {
    const uint32_t size = CallR(addr::kSndBBinderWorkSize, {count, max_path});
    return int32_t(CallR(addr::kSndBBinderInit, {count, max_path, Alloc(size + 32), size}));
  }
  uint32_t G(uint32_t field) { return Word(kState + field); }
  uint32_t F(uint32_t node, uint32_t field) { return Word(node + field); }
  void SetF(uint32_t node, uint32_t field, uint32_t v) { rex::Store32(base(), node + field, v); }

  std::vector<uint32_t> FreeList() {
    std::vector<uint32_t> out;
    for (uint32_t n = F(kRoot, bind_node::kNext); n != 0 && out.size() < 100000; n = F(n, bind_node::kNext)) out.push_back(n);
    return out;
  }
  std::vector<uint32_t> Chain(uint32_t first) {
    std::vector<uint32_t> out;
    for (uint32_t n = first; n != 0 && out.size() < 100000; n = F(n, bind_node::kNext)) out.push_back(n);
    return out;
  }
  std::vector<std::pair<uint32_t, uint32_t>> Index() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t i = 0; i < G(binder_state::kIndexCount); ++i) {
      const uint32_t e = G(binder_state::kIndex) + 8 * i;
      out.push_back({Word(e), Word(e + 4)});
    }
    return out;
  }

  // Takes the first free node and gives it kind, id (into the index), state ready and its texts.
  uint32_t Take(uint32_t kind, uint32_t id = 0, const std::string& base_path = "", const std::string& own_path = "",
                uint32_t record = 0) {
    const uint32_t node = F(kRoot, bind_node::kNext);
    EXPECT_NE(node, 0u) << "no free node";
    if (node == 0) return 0;
    const uint32_t next = F(node, bind_node::kNext);
    SetF(kRoot, bind_node::kNext, next);
    if (next != 0) SetF(next, bind_node::kBack, kRoot);
    SetF(node, bind_node::kBack, 0);
    SetF(node, bind_node::kNext, 0);
    SetF(node, bind_node::kKind, kind);
    SetF(node, bind_node::kState, bind_node::kReady);
    SetF(node, bind_node::kSourceKind, kind == bind_node::kArchive ? bind_node::kSourcePlain : 0);
    SetF(node, bind_node::kBasePath, base_path.empty() ? 0 : Text(base_path));
    if (!own_path.empty()) LayString(F(node, bind_node::kPathBuffer), own_path);
    SetF(node, bind_node::kRecord, record);
    if (id != 0) AddId(node, id);
    return node;
  }
  void AddId(uint32_t node, uint32_t id) {
    SetF(node, bind_node::kId, id);
    auto index = Index();
    index.push_back({id, node});
    std::sort(index.begin(), index.end());
    for (size_t i = 0; i < index.size(); ++i) {
      rex::Store32(base(), G(binder_state::kIndex) + 8 * uint32_t(i), index[i].first);
      rex::Store32(base(), G(binder_state::kIndex) + 8 * uint32_t(i) + 4, index[i].second);
    }
    rex::Store32(base(), kState + binder_state::kIndexCount, uint32_t(index.size()));
  }
  // Appends node to parent's children (the back link of a first child names the parent).
  void Link(uint32_t parent, uint32_t node) {
    uint32_t last = 0;
    for (uint32_t n = F(parent, bind_node::kChild); n != 0; n = F(n, bind_node::kNext)) last = n;
    if (last == 0) {
      SetF(parent, bind_node::kChild, node);
      SetF(node, bind_node::kBack, parent);
    } else {
      SetF(last, bind_node::kNext, node);
      SetF(node, bind_node::kBack, last);
    }
  }
  void LinkTopLevel(uint32_t node, uint32_t key) {
    const uint32_t top = kState + binder_state::kTopLevel;
    SetF(node, bind_node::kOwnerKey, key);
    uint32_t last = 0;
    for (uint32_t n = Word(top); n != 0; n = F(n, bind_node::kNext)) last = n;
    if (last == 0) {
      rex::Store32(base(), top, node);
    } else {
      SetF(last, bind_node::kNext, node);
      SetF(node, bind_node::kBack, last);
    }
  }
  // A binder under the root, whose children are its binds.
  uint32_t NewBinder(const std::string& default_dir = "") {
    const uint32_t b = Take(bind_node::kBinder, 0, default_dir);
    Link(kRoot, b);
    return b;
  }
  // A directory bind: its own path is the directory; reported entries carry `dir_path`.
  uint32_t NewDirectory(uint32_t binder, uint32_t id, const std::string& dir, uint32_t nested = 0) {
    const uint32_t record = Alloc(bind_lookup::kDirRecordSize);
    rex::Store32(base(), record + bind_lookup::kDirPath, Text(dir));
    rex::Store32(base(), record + bind_lookup::kDirNested, nested);
    const uint32_t node = Take(bind_node::kDirectory, id, "", dir, record);
    Link(binder, node);
    return node;
  }
  // An archive bind over a plain file: its record's own entry names the archive's path (its source
  // word, an open handle the loader would use, is 0: opened by path); the table of contents at +32
  // is filled by the caller (TocFromTable, TocFromIds).
  uint32_t NewArchive(uint32_t binder, uint32_t id, const std::string& path, uint32_t source_word = 0) {
    const uint32_t record = Alloc(bind_lookup::kArchiveRecordSize);
    rex::Store32(base(), record + bind_lookup::kESource, source_word);
    rex::Store32(base(), record + bind_lookup::kEPath, Text(path));
    const uint32_t node = Take(bind_node::kArchive, id, "", "", record);
    Link(binder, node);
    return node;
  }
  uint32_t TocOf(uint32_t archive) { return F(archive, bind_node::kRecord) + bind_lookup::kArchiveToc; }

  struct ListFile {
    std::string name;
    uint32_t size;
    uint64_t offset;
  };
  // A file-list bind; each entry holds the stored name, its hash and an entry image.
  uint32_t NewFileList(uint32_t binder, uint32_t id, const std::vector<ListFile>& files, const std::string& path = "list.bin") {
    const uint32_t entries = Alloc(bind_lookup::kListEntrySize * uint32_t(files.size() + 1));
    for (uint32_t i = 0; i < files.size(); ++i) {
      const uint32_t e = entries + bind_lookup::kListEntrySize * i;
      const uint32_t name = Text(files[i].name);
      rex::Store32(base(), e + bind_lookup::kLState, bind_node::kReady);
      rex::Store32(base(), e + bind_lookup::kLImage + bind_lookup::kESource, 0x77);
      rex::Store64(base(), e + bind_lookup::kLImage + bind_lookup::kEOffset, files[i].offset);
      rex::Store32(base(), e + bind_lookup::kLImage + bind_lookup::kEStoredSize, files[i].size);
      rex::Store32(base(), e + bind_lookup::kLImage + bind_lookup::kESize, files[i].size);
      rex::Store32(base(), e + bind_lookup::kLImage + bind_lookup::kEPath, Text(path));
      rex::Store32(base(), e + bind_lookup::kLName, name);
      rex::Store32(base(), e + bind_lookup::kLHash, CallR(addr::kSndBNameHash, {name}));
    }
    const uint32_t record = Alloc(8);
    LayWords(record, {uint32_t(files.size()), entries});
    const uint32_t node = Take(bind_node::kFileList, id, "", "", record);
    Link(binder, node);
    return node;
  }

  // ---- tables of contents ----
  static std::vector<uint8_t> Hex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
  }
  uint32_t OpenTable(const std::string& hex) {
    const auto bytes = Hex(hex);
    const uint32_t at = Alloc(uint32_t(bytes.size()) + 16);
    rex::CopyToGuest(base(), at, bytes.data(), bytes.size());
    const uint32_t table = CallR(audio_b_base::addr::kSndBUtfOpen, {allocator(), 1, at, uint32_t(bytes.size())});
    EXPECT_NE(table, 0u) << "table image refused";
    return table;
  }
  uint32_t Rows(uint32_t table) { return Word(table + audio_b_base::utf::kTRowCount); }
  // A table of contents with a file table (state 18).
  void TocFromTable(uint32_t t, uint32_t table, uint32_t revision, uint32_t data_base, bool sorted, uint64_t content = 0) {
    rex::FillGuest(base(), t, 0, toc::kSize);
    rex::Store32(base(), t + toc::kState, toc::kReady);
    const uint32_t h = t + toc::kHeader;
    rex::Store32(base(), h + toc::kHDataBase, data_base);
    rex::Store64(base(), h + toc::kHFileTablePos, 0x800);
    rex::Store16(base(), h + toc::kHRevision, uint16_t(revision));
    rex::Store16(base(), h + toc::kHSorted, sorted ? 1 : 0);
    LayWords(t + toc::kFileTable, {table, Rows(table), h});
    rex::Store32(base(), t + toc::kGroupTables + toc::kGFileTable, t + toc::kFileTable);
    rex::Store64(base(), t + toc::kContentOffset, content);
  }
  // Ids-only layout: the two id tables, alignment, base and the running-offset caches of step N.
  void TocFromIds(uint32_t t, uint32_t t16, uint32_t t32, uint32_t alignment, uint32_t data_base, int32_t step,
                  const std::vector<uint64_t>& cache16, const std::vector<uint64_t>& cache32, uint64_t content = 0) {
    rex::FillGuest(base(), t, 0, toc::kSize);
    rex::Store32(base(), t + toc::kState, toc::kReady);
    rex::Store64(base(), t + toc::kHeader + toc::kHIdTablePos, 0x1000);
    const uint32_t ids = t + toc::kIdTables;
    LayWords(ids, {t16, t32, t16 ? Rows(t16) : 0, t32 ? Rows(t32) : 0});
    rex::Store16(base(), ids + toc::kIAlign, uint16_t(alignment));
    rex::Store32(base(), ids + toc::kIBase, data_base);
    rex::Store32(base(), ids + toc::kIStep, uint32_t(step));
    auto lay = [&](const std::vector<uint64_t>& values) -> uint32_t {
      if (values.empty()) return 0;
      const uint32_t at = Alloc(8 * uint32_t(values.size()));
      for (size_t i = 0; i < values.size(); ++i) rex::Store64(base(), at + 8 * uint32_t(i), values[i]);
      return at;
    };
    rex::Store32(base(), ids + toc::kICache16, lay(cache16));
    rex::Store32(base(), ids + toc::kICache32, lay(cache32));
    rex::Store64(base(), t + toc::kContentOffset, content);
  }

  // The lines a script writes (empty when it cannot run).
  static std::vector<std::string> RunLines(const std::string& command) {
    std::vector<std::string> lines;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return lines;
    std::string current;
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe.get())) > 0) current.append(chunk, n);
    std::istringstream in(current);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

}  // namespace game::audio_b_files::testing
