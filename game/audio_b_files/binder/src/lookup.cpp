// Lookups through a binder: each bind node tested in walk order (archives through their tables of
// contents, file lists by hash and exact name, directories queued and probed on disk after the walk),
// by name or by 16-bit number, and what the loader and the file adapter get from them.
#include "binder_internal.h"
#include "guest/imports.h"

namespace game::audio_b_files {
namespace {

using namespace binder_internal;

// Turns a bind id into its node's address, with 0 for none. The longer overload further down is a
// different operation: it searches a binder for a file by number.
uint32_t FindById(PPCContext& ctx, uint8_t* base, uint32_t id) {
  return rex::CallGuestU32(ctx, base, addr::kSndBBindFindById, {id});
}

// The archive record whose source is final: a plain file, or a chain of containing binds that ends
// in a located source record. A chain longer than the node count is a loop and gives 0.
uint32_t ArchiveSource(PPCContext& ctx, uint8_t* base, uint32_t node) {
  // With a node count of 3 the loop takes at most 4 steps. A sound chain cannot be longer than the
  // number of nodes, so running out of steps means that the links form a loop.
  for (uint32_t step = 0; node != 0 && step <= Global(base, binder_state::kNodeCount); ++step) {
    const uint32_t a = Field(base, node, bind_node::kRecord);
    if (a == 0) return 0;
    const uint32_t kind = Field(base, node, bind_node::kSourceKind);
    if (kind == bind_node::kSourcePlain) return a;
    if (kind != bind_node::kSourceInBind) return 0;
    const uint32_t r = rex::Load32(base, a + bind_lookup::kArchiveSource);
    if (r == 0) return 0;
    const uint32_t holder = rex::Load32(base, r + bind_lookup::kRHolder);
    const uint32_t next = holder != 0 ? FindById(ctx, base, holder) : 0;
    // The chain ends where the source record names no holder or names an id that has no node. The
    // answer is the record of the last archive in the chain, not of the one asked about.
    if (next == 0) return rex::Load32(base, r + bind_lookup::kRState) == bind_lookup::kLocated ? a : 0;
    node = next;
  }
  return 0;
}
void SndBBindArchiveSource(PPCContext& ctx, uint8_t* base) { ctx.r3 = ArchiveSource(ctx, base, rex::Low32(ctx.r3)); }

// '*' and nine digits name a file-table row. Fewer characters before the terminator, or any of the
// nine not a digit, and the name is an ordinary name (nothing past a terminator is read).
bool RowNumber(const uint8_t* base, uint32_t buf, int32_t* row) {
  // "*000000012" gives row 12. Nine digits reach at most 999999999, which fits in an int32_t. Text
  // after the ninth digit is not looked at, so "*000000012.bin" gives 12 too.
  if (rex::Load8(base, buf) != '*') return false;
  int32_t v = 0;
  for (uint32_t i = 1; i <= bind_lookup::kRowDigits; ++i) {
    const uint8_t c = rex::Load8(base, buf + i);
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *row = v;
  return true;
}

uint32_t TryArchive(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t query, uint32_t buf, uint32_t result) {
  const uint32_t a = Field(base, node, bind_node::kRecord);
  if (a == 0) return 0;
  const uint32_t t = a + bind_lookup::kArchiveToc;
  const uint32_t source = rex::Load32(base, a + bind_lookup::kArchiveSource);
  // This is the case of an archive inside another bind whose source says it is located although
  // its chain no longer leads to a final source. Its entry is then refreshed from its holder
  // before the lookup uses it.
  if (Field(base, node, bind_node::kSourceKind) == bind_node::kSourceInBind && source != 0 &&
      rex::Load32(base, source + bind_lookup::kRState) == bind_lookup::kLocated && ArchiveSource(ctx, base, node) == 0) {
    const uint32_t holder = FindById(ctx, base, rex::Load32(base, a + bind_lookup::kEHolder));
    if (holder != 0 && Field(base, holder, bind_node::kSourceKind) == bind_node::kSourceInBind && Field(base, holder, bind_node::kRecord) != 0) {
      // The archive's record begins with an entry, so copying kEntrySize bytes replaces just that
      // part. The source address was read beforehand and stays in use below.
      CopyGuest(base, a, Field(base, holder, bind_node::kRecord), bind_lookup::kEntrySize);
    }
    // Leaving the located state is what makes the refresh happen once: the condition above no
    // longer holds on the next lookup.
    rex::Store32(base, source + bind_lookup::kRState, bind_lookup::kRelocated);
    rex::Store32(base, source + bind_lookup::kRWord52, 2);
  }
  // A name wins over a number; the number is looked at only when the query has no name.
  const bool by_name = rex::Load32(base, query + bind_lookup::kQName) != 0;
  const uint32_t group = Global(base, binder_state::kGroupSwitch);
  const uint32_t p1 = Global(base, binder_state::kGroupParam1), p2 = Global(base, binder_state::kGroupParam2);
  uint64_t found = 0;
  if (by_name) {
    int32_t row = -1;
    // A row number is an exact address in the file table, so it goes straight to that row even
    // while the group switch is on.
    if (RowNumber(base, buf, &row) && row >= 0) {
      // While the group switch is on, a miss in the groups is final. The plain name search runs
      // only with the switch off, and the search by number below follows the same rule.
      found = rex::CallGuest(ctx, base, addr::kSndBTocFindByRow, {t, result, uint32_t(row)});
    } else if (group != 0 && rex::CallGuestU32(ctx, base, addr::kSndBTocGroupFindByName, {t, p1, p2, buf, result}) == 1) {
      found = 1;
    } else if (group == 0) {
      found = rex::CallGuest(ctx, base, addr::kSndBTocFindByName, {t, result, buf});
    }
  } else {
    const uint32_t id = rex::Load32(base, query + bind_lookup::kQNumber) & 0xFFFF;
    if (group != 0 && rex::CallGuestU32(ctx, base, addr::kSndBTocGroupFindById, {t, p1, p2, id, result}) == 1) {
      found = 1;
    } else if (group == 0) {
      found = rex::CallGuest(ctx, base, addr::kSndBTocFindById, {t, result, id});
    }
  }
  if (rex::Low32(found) == 0) return 0;
  const uint32_t entry = rex::Load32(base, query + bind_lookup::kQEntry);
  // Without an entry the query only asks whether the file exists, so neither the entry nor the
  // span is filled.
  if (entry == 0) return node;
  const uint32_t id = Field(base, node, bind_node::kId);
  const uint32_t holder = rex::Load32(base, a + bind_lookup::kEHolder);
  rex::Store32(base, entry + bind_lookup::kESource, rex::Load32(base, a + bind_lookup::kESource));
  rex::Store64(base, entry + bind_lookup::kEOffset, rex::Load64(base, result + toc::kROffset));
  rex::Store32(base, entry + bind_lookup::kEStoredSize, rex::Load32(base, result + toc::kRStored));
  rex::Store32(base, entry + bind_lookup::kESize, rex::Load32(base, result + toc::kRSize));
  rex::Store32(base, entry + bind_lookup::kEPath, rex::Load32(base, a + bind_lookup::kEPath));
  // A file in an archive that stands on its own is held by that archive, so its own id is used.
  // Later steps read a holder of 0 as "nothing found", so the field has to be filled.
  rex::Store32(base, entry + bind_lookup::kEHolder, holder != 0 ? holder : id);
  const uint32_t span = query + bind_lookup::kQSpan;
  // An archive without a final source still answers with its node, but the span keeps the zeros
  // RunQuery gave it. A span source of 0 tells RunQuery to leave the entry as it is.
  if (ArchiveSource(ctx, base, node) == 0) return node;
  if (Field(base, node, bind_node::kSourceKind) == bind_node::kSourceInBind && source != 0) {
    // The archive's place in its container: offsets combine as 32-bit halves.
    const uint32_t r_holder = rex::Load32(base, source + bind_lookup::kRHolder);
    // The file's distance from the archive's start is added to the place where the archive really
    // lies. With the source at 0x8000, the archive's entry at 0x2000 and the file at 0x2800, the
    // result is 0x8800.
    const int32_t offset = int32_t(uint32_t(rex::Load64(base, source + bind_lookup::kROffset)) -
                                   uint32_t(rex::Load64(base, a + bind_lookup::kEOffset)) +
                                   uint32_t(rex::Load64(base, entry + bind_lookup::kEOffset)));
    rex::Store32(base, span + bind_lookup::kSSource, rex::Load32(base, source + bind_lookup::kRSource));
    rex::Store32(base, span + bind_lookup::kSPath, rex::Load32(base, source + bind_lookup::kRPath));
    rex::Store64(base, span + bind_lookup::kSOffset, uint64_t(int64_t(offset)));
    rex::Store32(base, span + bind_lookup::kSHolder, r_holder != 0 ? rex::Load32(base, entry + bind_lookup::kEHolder) : id);
    rex::Store32(base, span + bind_lookup::kSBindId, id);
    // A source that names no holder is the outermost one, so both the span and the entry name this
    // archive as the holder.
    if (r_holder == 0) rex::Store32(base, entry + bind_lookup::kEHolder, id);
  } else {
    // An archive that is a plain file needs no translation, and the span simply repeats the entry.
    rex::Store32(base, span + bind_lookup::kSSource, rex::Load32(base, entry + bind_lookup::kESource));
    rex::Store32(base, span + bind_lookup::kSPath, rex::Load32(base, entry + bind_lookup::kEPath));
    rex::Store64(base, span + bind_lookup::kSOffset, rex::Load64(base, entry + bind_lookup::kEOffset));
    rex::Store32(base, span + bind_lookup::kSHolder, rex::Load32(base, entry + bind_lookup::kEHolder));
    rex::Store32(base, span + bind_lookup::kSBindId, id);
  }
  return node;
}

uint32_t TryFileList(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t query, uint32_t buf, uint32_t temp) {
  const uint32_t list = Field(base, node, bind_node::kRecord);
  if (list == 0) return 0;
  // The count is signed, so a negative one leaves the loop without a pass. A list whose entries
  // address is 0 is skipped in the same way.
  const int32_t count = S(rex::Load32(base, list + bind_lookup::kListCount));
  const uint32_t entries = rex::Load32(base, list + bind_lookup::kListEntries);
  const int32_t hash = NameHash(base, buf);
  for (int32_t i = 0; i < count && entries != 0; ++i) {
    const uint32_t e = entries + uint32_t(i) * bind_lookup::kListEntrySize;
    // The hash only sorts out entries cheaply. Different names can share one, so a hit still has
    // to pass the name comparison, and a failed comparison moves on to the next entry.
    if (rex::Load32(base, e + bind_lookup::kLState) != bind_node::kReady || S(rex::Load32(base, e + bind_lookup::kLHash)) != hash) continue;
    if (rex::CallGuestU32(ctx, base, addr::kSndBNameMatch, {e + bind_lookup::kLImage, rex::Load32(base, e + bind_lookup::kLName), buf, temp}) != 1) {
      continue;
    }
    if (const uint32_t entry = rex::Load32(base, query + bind_lookup::kQEntry); entry != 0) {
      // The name match works on temp, and the caller's entry is written only after a match.
      // Candidates that fail leave it untouched.
      CopyGuest(base, entry, temp, bind_lookup::kEntrySize);
      if (rex::Load32(base, entry + bind_lookup::kEHolder) == 0) rex::Store32(base, entry + bind_lookup::kEHolder, Field(base, node, bind_node::kId));
    }
    return node;
  }
  return 0;
}

uint32_t TryDirectory(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t query, uint32_t buf, uint32_t temp) {
  // Directories take no part in a nested query. The nested search below passes 1 for this flag, so
  // it cannot start another one or queue files on disk.
  if (rex::Load32(base, query + bind_lookup::kQNested) != 0) return 0;
  const uint32_t base_path = Field(base, node, bind_node::kBasePath);
  // The length is counted no further than the buffer size, and a base path that reaches it leaves
  // no room for the name, so the directory is passed over.
  const uint32_t l = base_path != 0 ? Length(base, base_path, bind_lookup::kComposeSize) : 0;
  if (l >= bind_lookup::kComposeSize) return 0;
  // TryNode left the base path and the name in this buffer. Cutting it back to the base path makes
  // room for the directory's own path between the two.
  rex::Store8(base, buf + l, 0);
  PathJoin(base, buf + l, bind_lookup::kComposeSize - l, Field(base, node, bind_node::kPathBuffer), rex::Load32(base, query + bind_lookup::kQName));
  const uint32_t record = Field(base, node, bind_node::kRecord);
  const uint32_t nested = record != 0 ? rex::Load32(base, record + bind_lookup::kDirNested) : 0;
  if (nested != 0) {
    rex::GuestStackFrame frame(ctx, base, 8);
    const uint32_t found = frame.Local();
    rex::Store32(base, found, 0);
    rex::FillGuest(base, temp, 0, bind_lookup::kEntrySize);
    // The arguments after the path are the nested flag, the entry, no span and the found word.
    // Without a span, RunQuery folds the final source into temp. The answer is the node of the
    // holder named there.
    rex::CallGuest(ctx, base, addr::kSndBBinderFindByPath, {nested, buf, 1, temp, 0, found});
    if (rex::Load32(base, found) == 0) return 0;
    if (const uint32_t entry = rex::Load32(base, query + bind_lookup::kQEntry); entry != 0) CopyGuest(base, entry, temp, bind_lookup::kEntrySize);
    return FindById(ctx, base, rex::Load32(base, temp + bind_lookup::kEHolder));
  }
  const uint32_t count = rex::Load32(base, query + bind_lookup::kQCandidateCount);
  if (count >= bind_lookup::kMaxCandidates) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kWarning, addr::binder_text::kTooManyDirectories});
    return 0;
  }
  // Each candidate takes 8 bytes, the node and its visit number; the fourth one lies 24 bytes in.
  // The function then answers 0, so the walk goes on to the remaining nodes.
  const uint32_t at = query + bind_lookup::kQCandidates + 8 * count;
  rex::Store32(base, at, node);
  rex::Store32(base, at + 4, rex::Load32(base, query + bind_lookup::kQVisits));
  rex::Store32(base, query + bind_lookup::kQCandidateCount, count + 1);
  return 0;
}

uint32_t TryNode(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t query) {
  // Visits are counted before the state check, so nodes that are not ready use up a number too.
  // The count gives a queued directory its place in walk order.
  rex::Store32(base, query + bind_lookup::kQVisits, rex::Load32(base, query + bind_lookup::kQVisits) + 1);
  if (Field(base, node, bind_node::kState) != bind_node::kReady) return 0;
  const uint32_t name = rex::Load32(base, query + bind_lookup::kQName);
  const uint32_t kind = Field(base, node, bind_node::kKind);
  // Only an archive can be asked by number, because directories and file lists know their files by
  // name.
  if (name == 0 && kind != bind_node::kArchive) return 0;
  rex::GuestStackFrame frame(ctx, base, bind_lookup::kComposeSize + 4 + toc::kResultSize + bind_lookup::kEntrySize);
  const uint32_t buf = frame.Local(), result = frame.Local(bind_lookup::kComposeSize + 4),
                 temp = frame.Local(bind_lookup::kComposeSize + 4 + toc::kResultSize);
  // The compose buffer, the lookup result and the temporary entry lie in one frame in this order
  // and are cleared together. A change to one size has to be made in the offsets above as well.
  rex::FillGuest(base, buf, 0, bind_lookup::kComposeSize + 4 + toc::kResultSize + bind_lookup::kEntrySize);
  if (name != 0) PathJoin(base, buf, bind_lookup::kComposeSize, Field(base, node, bind_node::kBasePath), name);
  switch (kind) {
    case bind_node::kDirectory: return TryDirectory(ctx, base, node, query, buf, temp);
    case bind_node::kArchive: return TryArchive(ctx, base, node, query, buf, result);
    case bind_node::kFileList: return TryFileList(ctx, base, node, query, buf, temp);
    default: return 0;
  }
}
void SndBBindTryNode(PPCContext& ctx, uint8_t* base) { ctx.r3 = TryNode(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4)); }

// Depth first over a sibling chain: each node, then its children, before the next sibling. The walk
// visits at most the node count of nodes, so a broken link cannot make it spin.
uint32_t SearchTree(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t query, uint32_t depth = 0) {
  const uint32_t limit = Global(base, binder_state::kNodeCount);
  // The same limit also bounds the recursion, so a child link that leads back to a parent ends
  // instead of using up the stack.
  if (depth > limit) return 0;
  for (uint32_t n = node, steps = 0; n != 0 && steps <= limit; n = Field(base, n, bind_node::kNext), ++steps) {
    if (const uint32_t answer = TryNode(ctx, base, n, query); answer != 0) return answer;
    if (const uint32_t child = Field(base, n, bind_node::kChild); child != 0) {
      if (const uint32_t answer = SearchTree(ctx, base, child, query, depth + 1); answer != 0) return answer;
    }
  }
  return 0;
}
void SndBBindSearchTree(PPCContext& ctx, uint8_t* base) { ctx.r3 = SearchTree(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4)); }

// A return of 0 means that the search ran, not that it found something; the node and found outputs
// tell that. The value -2 is for a missing binder or an empty query, and node_out is not written
// then.
int32_t Search(PPCContext& ctx, uint8_t* base, uint32_t binder, uint32_t query, uint32_t node_out, uint32_t found_out) {
  if (found_out != 0) rex::Store32(base, found_out, 0);
  if (binder == 0) return -2;
  const uint32_t name = rex::Load32(base, query + bind_lookup::kQName);
  // A query needs a name or a number, with -1 standing for no number. FindById cuts its number to
  // 16 bits, so even 65535 is not mistaken for -1.
  if (name == 0 && S(rex::Load32(base, query + bind_lookup::kQNumber)) == -1) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode, {0, addr::binder_text::kNoQuery, Signed(-2)});
    return -2;
  }
  uint32_t answer = 0;
  {
    // The tree lock covers only the walk over the nodes. The binder's own node is tried before its
    // children.
    Held tree(ctx, base, binder_state::kTreeLock);
    answer = TryNode(ctx, base, binder, query);
    if (answer == 0) {
      if (const uint32_t child = Field(base, binder, bind_node::kChild); child != 0) answer = SearchTree(ctx, base, child, query);
    }
  }
  // Probing the disk starts a load and waits for it, so it is left until the tree lock has been
  // released.
  const uint32_t count = rex::Load32(base, query + bind_lookup::kQCandidateCount);
  if (name != 0 && count != 0) {
    rex::GuestStackFrame frame(ctx, base, bind_lookup::kComposeSize + 4);
    const uint32_t buf = frame.Local();
    for (uint32_t i = 0; i < count && i < bind_lookup::kMaxCandidates; ++i) {
      const uint32_t node = rex::Load32(base, query + bind_lookup::kQCandidates + 8 * i);
      // The lock was given up after the node was queued, so its kind is read again before its
      // paths are used.
      if (Field(base, node, bind_node::kKind) != bind_node::kDirectory) continue;
      const uint32_t base_path = Field(base, node, bind_node::kBasePath);
      const uint32_t l = base_path != 0 ? Length(base, base_path, bind_lookup::kComposeSize) : 0;
      if (l >= bind_lookup::kComposeSize) continue;
      rex::FillGuest(base, buf, 0, bind_lookup::kComposeSize + 4);
      if (base_path != 0) PathCopy(base, buf, bind_lookup::kComposeSize, base_path, l);
      PathJoin(base, buf + l, bind_lookup::kComposeSize - l, Field(base, node, bind_node::kPathBuffer), name);
      const int64_t size = int64_t(rex::CallGuest(ctx, base, addr::kSndBPlainFileSize, {buf}));
      // A missing file answers -1 and an empty one 0; both are passed over, and the next directory
      // in the queue gets its turn.
      if (size <= 0) continue;
      if (const uint32_t entry = rex::Load32(base, query + bind_lookup::kQEntry); entry != 0) {
        const uint32_t record = Field(base, node, bind_node::kRecord);
        rex::Store32(base, entry + bind_lookup::kESource, 0);
        rex::Store64(base, entry + bind_lookup::kEOffset, 0);
        rex::Store32(base, entry + bind_lookup::kEStoredSize, uint32_t(size));
        rex::Store32(base, entry + bind_lookup::kESize, uint32_t(size));
        // The entry gets the directory's path and not the composed file path.
        // SndBBinderLocateForLoad later joins the requested name to it.
        rex::Store32(base, entry + bind_lookup::kEPath, record != 0 ? rex::Load32(base, record + bind_lookup::kDirPath) : 0);
        rex::Store32(base, entry + bind_lookup::kEHolder, Field(base, node, bind_node::kId));
      }
      // An archive may have filled the span during the walk. A source of 0 keeps RunQuery from
      // laying that span over the entry just written for the file on disk.
      rex::Store32(base, query + bind_lookup::kQSpan + bind_lookup::kSSource, 0);
      rex::Store32(base, query + bind_lookup::kQSpan + bind_lookup::kSBindId, 0);
      answer = node;
      break;
    }
  }
  if (node_out != 0) rex::Store32(base, node_out, answer);
  if (found_out != 0) rex::Store32(base, found_out, answer != 0 ? 1 : 0);
  return 0;
}
void SndBBinderSearch(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Signed(Search(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6)));
}

// Runs one query and hands its span to the caller: copied out when a span is given, else folded
// into the entry when the span names a source; a given span is cleared on failure.
int32_t RunQuery(PPCContext& ctx, uint8_t* base, uint32_t binder, uint32_t entry, uint32_t name, int32_t number,
                 uint32_t nested, uint32_t span, uint32_t node_out, uint32_t found_out) {
  rex::GuestStackFrame frame(ctx, base, bind_lookup::kQuerySize);
  const uint32_t q = frame.Local();
  // Clearing the query sets the candidate count, the visit count and the span to zero, which
  // Search and TryArchive rely on.
  rex::FillGuest(base, q, 0, bind_lookup::kQuerySize);
  rex::Store32(base, q + bind_lookup::kQEntry, entry);
  rex::Store32(base, q + bind_lookup::kQName, name);
  rex::Store32(base, q + bind_lookup::kQNumber, uint32_t(number));
  rex::Store32(base, q + bind_lookup::kQNested, nested);
  const int32_t r = Search(ctx, base, binder, q, node_out, found_out);
  const uint32_t qs = q + bind_lookup::kQSpan;
  if (r == 0 && entry != 0) {
    if (span != 0) {
      CopyGuest(base, span, qs, bind_lookup::kSpanSize);
    } else if (rex::Load32(base, qs + bind_lookup::kSSource) != 0) {
      rex::Store32(base, entry + bind_lookup::kESource, rex::Load32(base, qs + bind_lookup::kSSource));
      rex::Store32(base, entry + bind_lookup::kEPath, rex::Load32(base, qs + bind_lookup::kSPath));
      rex::Store64(base, entry + bind_lookup::kEOffset, rex::Load64(base, qs + bind_lookup::kSOffset));
      rex::Store32(base, entry + bind_lookup::kEHolder, rex::Load32(base, qs + bind_lookup::kSHolder));
    }
  } else if (span != 0) {
    rex::FillGuest(base, span, 0, bind_lookup::kSpanSize);
  }
  return r;
}

int32_t FindById(PPCContext& ctx, uint8_t* base, uint32_t binder, uint32_t id, uint32_t entry, uint32_t span,
                 uint32_t node_out, uint32_t found_out) {
  return RunQuery(ctx, base, binder, entry, 0, int32_t(id & 0xFFFF), 0, span, node_out, found_out);
}
void SndBBinderFindById(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Signed(FindById(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6), rex::Low32(ctx.r7), rex::Low32(ctx.r8)));
}

// A path that contains the number marker is turned into a search by number. Nested queries skip
// this and take the path as it stands.
int32_t FindByPath(PPCContext& ctx, uint8_t* base, uint32_t binder, uint32_t path, uint32_t nested, uint32_t entry,
                   uint32_t span, uint32_t found_out) {
  if (binder != 0 && path != 0 && nested != 1) {
    if (const uint32_t at = rex::CallGuestU32(ctx, base, guest::kStrstr, {path, addr::kBindNumberMarker}); at != 0) {
      // Base 0 lets strtol choose by prefix: "16" and "0x10" both give 16, while "010" gives 8.
      // Digits are expected at a fixed distance after the marker, which may stand anywhere in the
      // path.
      const int32_t number = S(rex::CallGuest(ctx, base, guest::kStrtol, {at + bind_lookup::kMarkerDigitsAt, 0, 0}));
      // A negative number falls through to the ordinary path search, and text without digits reads
      // as 0 and is searched as number 0.
      if (number >= 0) return FindById(ctx, base, binder, uint32_t(number), entry, span, found_out, 0);
    }
  }
  return RunQuery(ctx, base, binder, entry, path, -1, nested, span, 0, found_out);
}
void SndBBinderFindByPath(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Signed(FindByPath(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6), rex::Low32(ctx.r7), rex::Low32(ctx.r8)));
}

void SndBBinderFindEntry(PPCContext& ctx, uint8_t* base) {
  const uint32_t binder = rex::Low32(ctx.r3), path = rex::Low32(ctx.r4), entry = rex::Low32(ctx.r5), found = rex::Low32(ctx.r6);
  // Both outputs are cleared before the check for a running binder, so a stopped one returns -1
  // and leaves no old answer behind.
  if (entry != 0) rex::FillGuest(base, entry, 0, bind_lookup::kEntrySize);
  if (found != 0) rex::Store32(base, found, 0);
  if (!Running(base)) {
    ctx.r3 = Signed(-1);
    return;
  }
  ctx.r3 = Signed(FindByPath(ctx, base, binder, path, 0, entry, 0, found));
}

// The path is passed in because the load case may have composed a fuller one than the entry holds.
// The entry's 32-bit sizes are widened to 64 bits. The location must not be 0, which both callers
// check.
void FillLocation(uint8_t* base, uint32_t location, uint32_t entry, uint32_t path) {
  rex::FillGuest(base, location, 0, loader::kLocationSize);
  rex::Store32(base, location + loader::kLocSource, rex::Load32(base, entry + bind_lookup::kESource));
  rex::Store64(base, location + loader::kLocOffset, rex::Load64(base, entry + bind_lookup::kEOffset));
  rex::Store64(base, location + loader::kLocStoredSize, rex::Load32(base, entry + bind_lookup::kEStoredSize));
  rex::Store64(base, location + loader::kLocSize, rex::Load32(base, entry + bind_lookup::kESize));
  rex::Store32(base, location + loader::kLocPath, path);
  rex::Store32(base, location + loader::kLocHolderId, rex::Load32(base, entry + bind_lookup::kEHolder));
}

void SndBBinderLocateById(PPCContext& ctx, uint8_t* base) {
  const uint32_t binder = rex::Low32(ctx.r3), id = rex::Low32(ctx.r4), location = rex::Low32(ctx.r5), found_out = rex::Low32(ctx.r6);
  rex::GuestStackFrame frame(ctx, base, bind_lookup::kEntrySize + bind_lookup::kSpanSize + 8);
  const uint32_t entry = frame.Local(), span = frame.Local(bind_lookup::kEntrySize), node = frame.Local(bind_lookup::kEntrySize + bind_lookup::kSpanSize);
  rex::FillGuest(base, entry, 0, bind_lookup::kEntrySize + bind_lookup::kSpanSize + 8);
  if (found_out != 0) rex::Store32(base, found_out, 0);
  // The span is not read afterwards, but passing one matters: RunQuery then leaves the entry
  // unfolded, and the location describes it as the archive or list wrote it.
  const int32_t r = FindById(ctx, base, binder, id, entry, span, node, 0);
  // Since 0 is also returned for a miss, the holder id decides whether a file was found.
  if (r == 0 && rex::Load32(base, entry + bind_lookup::kEHolder) != 0) {
    if (location != 0) FillLocation(base, location, entry, rex::Load32(base, entry + bind_lookup::kEPath));
    const uint32_t answer = rex::Load32(base, node);
    // The found output receives the node's address here, not 1. The call succeeds only when there
    // is both a node and a location to fill; a found file without a location gives -1.
    if (found_out != 0) rex::Store32(base, found_out, answer);
    ctx.r3 = Signed(answer != 0 && location != 0 ? 0 : -1);
    return;
  }
  if (location != 0) rex::FillGuest(base, location, 0, loader::kLocationSize);
  ctx.r3 = Signed(r);
}

void SndBBinderLocateForLoad(PPCContext& ctx, uint8_t* base) {
  const uint32_t binder = rex::Low32(ctx.r3), path = rex::Low32(ctx.r4), location = rex::Low32(ctx.r5), plain = rex::Low32(ctx.r6), plain_size = rex::Low32(ctx.r7),
                 found_out = rex::Low32(ctx.r8);
  rex::GuestStackFrame frame(ctx, base, bind_lookup::kEntrySize + bind_lookup::kSpanSize + 8);
  const uint32_t entry = frame.Local(), span = frame.Local(bind_lookup::kEntrySize), found = frame.Local(bind_lookup::kEntrySize + bind_lookup::kSpanSize);
  rex::FillGuest(base, entry, 0, bind_lookup::kEntrySize + bind_lookup::kSpanSize + 8);
  if (found_out != 0) rex::Store32(base, found_out, 0);
  const int32_t r = FindByPath(ctx, base, binder, path, 0, entry, span, found);
  // When the search did not find the file, the plain path is still worked out for the caller:
  // under the binder's base path if it has one, else a copy of the request. The location itself is
  // cleared further down if the entry has no holder.
  if (rex::Load32(base, found) != 1 && plain != 0) {
    const uint32_t binder_base = binder != 0 && Field(base, binder, bind_node::kKind) == bind_node::kBinder ? Field(base, binder, bind_node::kBasePath) : 0;
    if (binder_base != 0) {
      PathJoin(base, plain, plain_size, binder_base, path);
    } else {
      rex::CallGuest(ctx, base, audio_b_base::addr::kSndBStrCopyN, {plain, plain_size, path});
    }
    rex::Store32(base, entry + bind_lookup::kEPath, plain);
  }
  const uint32_t holder_id = rex::Load32(base, entry + bind_lookup::kEHolder);
  if (holder_id != 0 && r == 0) {
    const uint32_t holder = FindById(ctx, base, holder_id);
    uint32_t where = rex::Load32(base, entry + bind_lookup::kEPath);
    // For a file on disk the entry names only its directory, so the requested path is joined to
    // it. The comparison with plain keeps a path from being joined onto its own buffer.
    if (holder != 0 && Field(base, holder, bind_node::kKind) == bind_node::kDirectory && plain != 0 && where != plain) {
      PathJoin(base, plain, plain_size, where, path);
      where = plain;
    }
    if (location != 0) FillLocation(base, location, entry, where);
    if (found_out != 0) rex::Store32(base, found_out, rex::Load32(base, found));
  } else if (location != 0) {
    rex::FillGuest(base, location, 0, loader::kLocationSize);
  }
  ctx.r3 = Signed(r);
}

// The status of a started load, kicking unthreaded servers while it runs. A loader that reads idle
// after its start was stopped or refused: that is a failure, not a reason to wait for ever.
int32_t WaitDone(PPCContext& ctx, uint8_t* base, uint32_t l) {
  // The loop has no time limit. It ends when the status leaves kLoading or cannot be read, so it
  // must be used on a load that has been started.
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t status = frame.Local();
  for (;;) {
    if (rex::CallGuest(ctx, base, addr::kSndBLoaderGetStatus, {l, status}) != 0) return -1;
    const int32_t s = S(rex::Load32(base, status));
    if (s == loader::kComplete) return 0;
    if (s != loader::kLoading) return -1;
    // The servers are kicked on every pass, because without threads of their own nothing else
    // would move the load forward while this loop waits.
    rex::CallGuest(ctx, base, addr::kSndBFsKickAllServers);
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBSleep, {1});
  }
}
void SndBLoaderWaitDone(PPCContext& ctx, uint8_t* base) { ctx.r3 = Signed(WaitDone(ctx, base, rex::Low32(ctx.r3))); }

// Opens the file with a zero-length load, asks the device for the open handle's size, and closes it
// with a second zero-length load on that handle. Refused starts count as failures.
void SndBPlainFileSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t path = rex::Low32(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, 32);
  const uint32_t index = frame.Local(), device = frame.Local(4), flag = frame.Local(8), l_out = frame.Local(12),
                 handle = frame.Local(16), size = frame.Local(24);
  // The eight fields share 32 bytes: words at 0, 4, 8 and 12, the handle from 16 and the 64-bit
  // size from 24. Clearing them means that an output nobody wrote reads as 0.
  rex::FillGuest(base, index, 0, 32);
  ctx.r3 = Signed(-1);
  if (path == 0 || rex::CallGuest(ctx, base, addr::kSndBDeviceResolve, {path, index, device}) != 0) {
    ctx.r3 = Signed(-1);
    return;
  }
  // The steps run in this order and stop at the first failure. The loader is created last, so an
  // early return has nothing to destroy.
  if (rex::CallGuest(ctx, base, addr::kSndBDeviceExists, {rex::Load32(base, device), path, flag}) != 0 ||
      rex::Load32(base, flag) != 1 || rex::CallGuest(ctx, base, addr::kSndBDeviceResolve, {path, index, device}) != 0 ||
      rex::CallGuest(ctx, base, addr::kSndBLoaderCreateSystem, {l_out}) != 0) {
    ctx.r3 = Signed(-1);
    return;
  }
  const uint32_t l = rex::Load32(base, l_out);
  int64_t result = -1;
  // Option 0 keeps the handle open when the zero-length load ends, as the size is asked of that
  // open handle. It is set to 1 before the second load so that this one closes the file.
  rex::CallGuest(ctx, base, addr::kSndBLoaderSetCloseOption, {l, 0});
  if (rex::CallGuest(ctx, base, addr::kSndBLoaderRead, {l, 0, path, 0, 0, 0, 0}) == 0 && WaitDone(ctx, base, l) == 0 &&
      rex::CallGuest(ctx, base, addr::kSndBLoaderGetHandle, {l, handle}) == 0 && rex::Load32(base, handle) != 0) {
    // The size starts as -1, so a device that refuses and writes nothing is reported as a failure
    // rather than as an empty file.
    rex::Store64(base, size, uint64_t(-1));
    rex::CallGuest(ctx, base, addr::kSndBDeviceGetSize, {rex::Load32(base, device), rex::Load32(base, handle), size});
    result = int64_t(rex::Load64(base, size));
    rex::CallGuest(ctx, base, addr::kSndBLoaderSetCloseOption, {l, 1});
    // The size has been read by now, so a close that is refused does not change the answer.
    if (rex::CallGuest(ctx, base, addr::kSndBLoaderReadWithHandle, {l, rex::Load32(base, handle), path, 0, 0, 0, 0}) == 0) {
      WaitDone(ctx, base, l);
    }
  }
  rex::CallGuest(ctx, base, addr::kSndBLoaderDestroy, {l});
  ctx.r3 = uint64_t(result < 0 ? -1 : result);
}

void SndBFileGetSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t binder_in = rex::Low32(ctx.r3), path = rex::Low32(ctx.r4), size_out = rex::Low32(ctx.r5);
  if (size_out == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::binder_text::kFileSizeArgument, Signed(-2)});
    ctx.r3 = Signed(-2);
    return;
  }
  // The output is set to -1 before the path is checked, so each later failure leaves a size that
  // cannot be taken for a real one.
  rex::Store64(base, size_out, uint64_t(-1));
  if (path == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::binder_text::kFileSizeArgument, Signed(-2)});
    ctx.r3 = Signed(-2);
    return;
  }
  const uint32_t binder = binder_in != 0 && rex::CallGuest(ctx, base, addr::kSndBBinderCheck) == 0 ? binder_in : 0;
  rex::GuestStackFrame frame(ctx, base, bind_lookup::kEntrySize + 8 + bind_lookup::kFileSizeCompose);
  const uint32_t entry = frame.Local(), found = frame.Local(bind_lookup::kEntrySize), buf = frame.Local(bind_lookup::kEntrySize + 8);
  // The found word is cleared along with the entry, because without a binder the search is skipped
  // and the word is still read below.
  rex::FillGuest(base, entry, 0, bind_lookup::kEntrySize + 8);
  if (binder != 0) {
    rex::CallGuest(ctx, base, addr::kSndBBinderFindEntry, {binder, path, entry, found});
    // A file the binder knows answers from its entry and nothing is opened. Only when there is no
    // holder does the code go on to measure a file on disk.
    if (rex::Load32(base, found) != 0 && rex::Load32(base, entry + bind_lookup::kEHolder) != 0) {
      rex::Store64(base, size_out, rex::Load32(base, entry + bind_lookup::kESize));
      ctx.r3 = 0;
      return;
    }
  }
  const uint32_t binder_base = binder != 0 && Field(base, binder, bind_node::kKind) == bind_node::kBinder ? Field(base, binder, bind_node::kBasePath) : 0;
  // A miss in a binder with a base path is looked for under that path. Otherwise the path is built
  // from the entry, which is all zeros when there is no binder.
  if (rex::Load32(base, found) != 1 && binder_base != 0) {
    PathJoin(base, buf, bind_lookup::kFileSizeCompose, binder_base, path);
  } else {
    rex::CallGuest(ctx, base, addr::kSndBEntryPathBuild, {entry, path, buf, bind_lookup::kFileSizeCompose});
  }
  const int64_t size = int64_t(rex::CallGuest(ctx, base, addr::kSndBPlainFileSize, {buf}));
  // The size is stored even when it is -1, and the return value then reports the failure. A size
  // of 0 counts as success here, unlike in Search.
  rex::Store64(base, size_out, uint64_t(size));
  ctx.r3 = Signed(size >= 0 ? 0 : -1);
}

}  // namespace

// The bindings also serve the code above: TryDirectory reaches the path search and Search reaches
// the file size through their guest addresses, although both are defined further down.
REX_GUEST_FUNCTION(addr::kSndBBindArchiveSource, SndBBindArchiveSource)
REX_GUEST_FUNCTION(addr::kSndBBindTryNode, SndBBindTryNode)
REX_GUEST_FUNCTION(addr::kSndBBindSearchTree, SndBBindSearchTree)
REX_GUEST_FUNCTION(addr::kSndBBinderSearch, SndBBinderSearch)
REX_GUEST_FUNCTION(addr::kSndBBinderFindById, SndBBinderFindById)
REX_GUEST_FUNCTION(addr::kSndBBinderFindByPath, SndBBinderFindByPath)
REX_GUEST_FUNCTION(addr::kSndBBinderFindEntry, SndBBinderFindEntry)
REX_GUEST_FUNCTION(addr::kSndBBinderLocateById, SndBBinderLocateById)
REX_GUEST_FUNCTION(addr::kSndBBinderLocateForLoad, SndBBinderLocateForLoad)
REX_GUEST_FUNCTION(addr::kSndBLoaderWaitDone, SndBLoaderWaitDone)
REX_GUEST_FUNCTION(addr::kSndBPlainFileSize, SndBPlainFileSize)
REX_GUEST_FUNCTION(addr::kSndBFileGetSize, SndBFileGetSize)

}  // namespace game::audio_b_files
