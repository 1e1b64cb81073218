// The binder's state and nodes: start-up in a work area, the id index, memory hooks and their
// forwarders, the status query, and releases against a python model of the node pool.
#include <atomic>
#include <map>
#include <thread>

#include "game/audio_b_files/testing/binder_builder.h"
#include "gtest/gtest.h"

namespace game::audio_b_files {
namespace {

// Runs the binder's own calls on small node pools and reads the node fields, free list and id
// index back after them. A test starts the binder itself, takes nodes off the free list with Take,
// links them under a binder, a directory or the top-level list, then releases or looks them up.
// The chains are part of the expected result, so their order matters as well as their contents.
// TearDown finishes the binder, because a start-up while one is running keeps the old pool.
class BinderNodesTest : public testing::BinderTest {
 protected:
  void TearDown() override {
    // Finish runs while the base fixture is still set up, and before its own TearDown.
    Call(addr::kSndBBinderFinish);
    BinderTest::TearDown();
  }
};

TEST_F(BinderNodesTest, WorkSizeAndStartUp) {
  EXPECT_EQ(CallR(addr::kSndBBinderWorkSize, {0, 28}), 0u);
  // Per node the size holds 8 bytes of index, 64 of node and 28 of path, 100 in all, plus 96 once:
  // 2 * 100 + 96 = 296. The refused start-up below offers 4 * 100 + 95, one byte short.
  EXPECT_EQ(CallR(addr::kSndBBinderWorkSize, {2, 28}), 296u);
  // No nodes: not running, and a lookup sees no binder.
  EXPECT_EQ(StartBinder(0), 0);
  EXPECT_EQ(G(binder_state::kMarker), 0u);
  EXPECT_EQ(int32_t(CallR(addr::kSndBBinderCheck)), -1);
  EXPECT_TRUE(Saw("not running"));
  // Too small an area is refused and leaves no locks behind.
  EXPECT_EQ(int32_t(CallR(addr::kSndBBinderInit, {4, 28, Alloc(512), 4 * 100 + 95})), 0);
  EXPECT_EQ(G(binder_state::kTreeLock), 0u);
  // A negative count is refused with 0 too, so a caller sees the same answer as for a small area.
  EXPECT_EQ(int32_t(CallR(addr::kSndBBinderInit, {uint32_t(-1), 28, Alloc(512), 512})), 0);

  ASSERT_EQ(StartBinder(6, 28), 6);
  EXPECT_EQ(G(binder_state::kMarker), kRoot);
  // Kept for the end of the test, where the refused second start-up must leave this same chain.
  const auto free = FreeList();
  ASSERT_EQ(free.size(), 6u);
  const uint32_t index = G(binder_state::kIndex);
  EXPECT_EQ(index % 32, 0u);
  EXPECT_EQ(free[0] % 32, 0u);
  // The index comes first with 8 bytes for a node, so six nodes put the first node at least 48
  // bytes after it.
  EXPECT_GE(free[0], index + 6 * 8);
  for (size_t i = 0; i < free.size(); ++i) {
    EXPECT_EQ(free[i], free[0] + 64 * i);
    // The back link of the first node in a chain names the chain's owner, here the root; later
    // nodes name the one before them.
    EXPECT_EQ(F(free[i], bind_node::kBack), i == 0 ? kRoot : free[i - 1]);
    // Path buffers follow the whole node array, 28 bytes apart: node 2's buffer is at 6 * 64 + 2 *
    // 28 = 440 bytes from the first node.
    EXPECT_EQ(F(free[i], bind_node::kPathBuffer), free[0] + 6 * 64 + 28 * uint32_t(i));
    EXPECT_EQ(rex::Load8(base(), F(free[i], bind_node::kPathBuffer)), 0);
  }
  EXPECT_EQ(F(kRoot, bind_node::kKind), bind_node::kRoot);
  EXPECT_EQ(F(kRoot, bind_node::kSourceKind), bind_node::kSourceRoot);
  // A second start-up answers the running count and changes nothing.
  ClearSeen();
  // Three nodes are asked for, but the answer stays at the six already running.
  EXPECT_EQ(StartBinder(3, 28), 6);
  EXPECT_TRUE(Saw("started twice"));
  EXPECT_EQ(FreeList(), free);
}

TEST_F(BinderNodesTest, IdIndexFindsNodesButNeverIdZero) {
  ASSERT_EQ(StartBinder(8), 8);
  // The ids go in out of order. Read as signed, 0xFFFFFFF0 would be -16 and sort before 7, which
  // would send a search the wrong way.
  const uint32_t a = Take(bind_node::kDirectory, 40), b = Take(bind_node::kDirectory, 7), c = Take(bind_node::kDirectory, 0xFFFFFFF0u);
  EXPECT_EQ(CallR(addr::kSndBBindFindById, {40}), a);
  EXPECT_EQ(CallR(addr::kSndBBindFindById, {7}), b);
  EXPECT_EQ(CallR(addr::kSndBBindFindById, {0xFFFFFFF0u}), c);  // compared unsigned
  EXPECT_EQ(CallR(addr::kSndBBindFindById, {8}), 0u);
  // An entry holding id 0 is never found.
  const uint32_t z = Take(bind_node::kDirectory);
  // The entry is put into the index by hand, so the zero answers below come from the lookups
  // refusing id 0 and not from an empty index.
  AddId(z, 0);
  EXPECT_EQ(CallR(addr::kSndBBindFindById, {0}), 0u);
  EXPECT_EQ(CallR(addr::kSndBBindLookupId, {0}), 0u);
}

TEST_F(BinderNodesTest, StatusCountsDirectChildren) {
  ASSERT_EQ(StartBinder(8), 8);
  const uint32_t binder = NewBinder();
  const uint32_t out = Alloc(8);
  // The status is two words: the node's kind, then the number of its direct children.
  EXPECT_EQ(CallR(addr::kSndBBinderGetStatus, {binder, out}), 0u);
  EXPECT_EQ(Word(out), bind_node::kBinder);
  EXPECT_EQ(Word(out + 4), 0u);
  const uint32_t d = NewDirectory(binder, 1, "d");
  NewDirectory(binder, 2, "e");
  Link(d, Take(bind_node::kDirectory, 3));  // a grandchild does not count
  Call(addr::kSndBBinderGetStatus, {binder, out});
  EXPECT_EQ(Word(out + 4), 2u);
  // The first word is dirtied so that the zero below proves the failing call cleared it.
  rex::Store32(base(), out, 0xAA);
  EXPECT_EQ(int32_t(CallR(addr::kSndBBinderGetStatus, {0, out})), -1);
  EXPECT_EQ(Word(out), 0u);
  EXPECT_EQ(int32_t(CallR(addr::kSndBBinderGetStatus, {binder, 0})), -1);
}

TEST_F(BinderNodesTest, ReleasingRootFreeOrFirstChild) {
  ASSERT_EQ(StartBinder(8), 8);
  const uint32_t binder = NewBinder();
  const uint32_t a = NewDirectory(binder, 1, "a"), b = NewDirectory(binder, 2, "b");
  const auto before = FreeList();
  // Releasing the root or a node that is already free must change nothing; a free node appended
  // again would damage the chain.
  Call(addr::kSndBBindRelease, {kRoot});
  Call(addr::kSndBBindRelease, {before[0]});
  EXPECT_EQ(FreeList(), before);
  EXPECT_EQ(F(kRoot, bind_node::kKind), bind_node::kRoot);
  Call(addr::kSndBBindRelease, {a});
  // Taking out the first child touches two links: the parent's child link moves on to b, and b's
  // back link now names the parent instead of a sibling.
  EXPECT_EQ(F(binder, bind_node::kChild), b);
  EXPECT_EQ(F(b, bind_node::kBack), binder);
  // A released node joins the tail of the free list, with its kind, path and index entry cleared.
  EXPECT_EQ(FreeList().back(), a);
  EXPECT_EQ(F(a, bind_node::kKind), 0u);
  EXPECT_EQ(rex::Load8(base(), F(a, bind_node::kPathBuffer)), 0);
  EXPECT_EQ(CallR(addr::kSndBBindFindById, {1}), 0u);
  EXPECT_EQ(CallR(addr::kSndBBindFindById, {2}), b);
}

TEST_F(BinderNodesTest, ReleaseAllEmptiesTheTopLevelListInOrder) {
  ASSERT_EQ(StartBinder(8), 8);
  // The third node gets no id, so emptying the index concerns the entries for 5 and 6.
  const uint32_t x = Take(bind_node::kBinder, 5), y = Take(bind_node::kBinder, 6), z = Take(bind_node::kBinder);
  LinkTopLevel(x, 1);
  LinkTopLevel(y, 2);
  LinkTopLevel(z, 1);
  // Keys 1, 2, 1 do not group the releases: the nodes reach the free list as x, y, z, in the order
  // they were linked.
  EXPECT_EQ(CallR(addr::kSndBBinderReleaseAll), 0u);
  EXPECT_EQ(Word(kState + binder_state::kTopLevel), 0u);
  const auto free = FreeList();
  // The three-element slice below needs at least this many nodes.
  ASSERT_GE(free.size(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(free.end() - 3, free.end()), (std::vector<uint32_t>{x, y, z}));
  EXPECT_TRUE(Index().empty());
}

// Releases of seeded trees, compared node by node with the python model.
TEST_F(BinderNodesTest, SeededReleasesMatchThePythonModel) {
  constexpr uint32_t kCount = 24;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    // Without this, the start-up for the next seed would answer the running count and keep the
    // previous seed's nodes.
    Call(addr::kSndBBinderFinish);
    ASSERT_EQ(StartBinder(kCount), int32_t(kCount));
    const auto lines = RunLines(std::string("/usr/bin/python3 ") + TOC_ORACLE_DIR + "/tree.py " + std::to_string(seed) +
                                " " + std::to_string(kCount));
    ASSERT_FALSE(lines.empty());
    // Read before a node is taken, so this is node 0. The model's numbers then map to addresses 64
    // bytes apart, with -1 for the root: node 3 is first + 192.
    const uint32_t first = FreeList().front();
    auto node = [&](int i) { return i == -1 ? kRoot : first + 64 * uint32_t(i); };
    auto number = [&](uint32_t n) { return n == kRoot ? -1 : int(n - first) / 64; };
    std::string context = "seed " + std::to_string(seed);
    // The model's output is a script run from top to bottom: NODE lines build the tree, OP lines
    // release parts of it, and the remaining lines state what the chains or the index must hold at
    // that point.
    for (const auto& line : lines) {
      std::istringstream in(line);
      std::string tag;
      in >> tag;
      if (tag == "NODE") {
        int i, parent;
        uint32_t id, key;
        in >> i >> parent >> id >> key;
        const uint32_t n = Take(bind_node::kDirectory, id);
        // A fresh pool must hand out nodes in address order. If it did not, the model's numbers
        // would name other nodes and later comparisons would mean nothing.
        ASSERT_EQ(n, node(i)) << context;
        // Parent -2 puts the node on the top-level list under its key; for other parents the key
        // is unused.
        if (parent == -2) {
          LinkTopLevel(n, key);
        } else {
          Link(node(parent), n);
        }
      } else if (tag == "OP") {
        std::string op;
        int v = 0;
        in >> op >> v;
        // The operations pile up in the context, so a failure message shows the whole sequence
        // that led to it.
        context += " " + op + " " + std::to_string(v);
        if (op == "one") Call(addr::kSndBBindRelease, {node(v)});
        if (op == "tree") Call(addr::kSndBBindReleaseTree, {node(v)});
        if (op == "key") Call(addr::kSndBBinderReleaseTopLevel, {uint32_t(v)});
        if (op == "all") Call(addr::kSndBBinderReleaseAll);
      } else {
        std::vector<int> got, want;
        int p = 0;
        // A CHILDREN line names the parent before the list, so that number must be read before the
        // loop takes the rest as expected children.
        if (tag == "CHILDREN") in >> p;
        std::string item;
        while (in >> item) {
          // Index items are written as id:node and are flattened into two numbers, matching the
          // pairs pushed to got below.
          if (tag == "INDEX") {
            const auto colon = item.find(':');
            want.push_back(std::stoi(item.substr(0, colon)));
            want.push_back(std::stoi(item.substr(colon + 1)));
          } else {
            want.push_back(std::stoi(item));
          }
        }
        if (tag == "FREE") for (uint32_t n : FreeList()) got.push_back(number(n));
        if (tag == "CHILDREN") for (uint32_t n : Chain(F(node(p), bind_node::kChild))) got.push_back(number(n));
        if (tag == "TOP") for (uint32_t n : Chain(Word(kState + binder_state::kTopLevel))) got.push_back(number(n));
        if (tag == "INDEX") {
          for (auto [id, n] : Index()) {
            got.push_back(int(id));
            got.push_back(number(n));
          }
        }
        EXPECT_EQ(got, want) << context << ": " << line;
      }
    }
  }
}

TEST_F(BinderNodesTest, HooksForwardUnderTheHookLockAndFailWithoutARelease) {
  // Hooks cannot be set before the binder has started.
  EXPECT_EQ(int32_t(CallR(addr::kSndBBinderSetMemoryHooks, {addr::kTestHooks + 0x40, addr::kTestHooks + 0x44, 9})), -1);
  ASSERT_EQ(StartBinder(4), 4);
  std::vector<std::pair<uint32_t, uint32_t>> allocs, frees;
  const uint32_t block = Alloc(64);
  // The first two arguments arrive in r3 and r4, and r3 carries the result back. The fakes capture
  // locals by reference, so the hooks must not be called once the test body has ended.
  FakeAt(addr::kTestHooks + 0x40).Does([&](PPCContext& c, uint8_t*) {
    allocs.push_back({uint32_t(c.r3), uint32_t(c.r4)});
    c.r3 = block;
  });
  FakeAt(addr::kTestHooks + 0x44).Does([&](PPCContext& c, uint8_t*) { frees.push_back({uint32_t(c.r3), uint32_t(c.r4)}); });
  ASSERT_EQ(CallR(addr::kSndBBinderSetMemoryHooks, {addr::kTestHooks + 0x40, addr::kTestHooks + 0x44, 9}), 0u);
  const uint32_t hooks = G(binder_state::kBinderHooksAddress);
  ASSERT_NE(hooks, 0u);
  // The caller passes just a size; the forwarder puts the user value 9 given at installation in
  // front of it.
  EXPECT_EQ(CallR(addr::kSndBMemHooksAlloc, {hooks, 100}), block);
  EXPECT_EQ(allocs, (std::vector<std::pair<uint32_t, uint32_t>>{{9, 100}}));
  // A node's data blocks go back through the binder hooks when it is released.
  const uint32_t n = Take(bind_node::kDirectory, 3);
  // The values are plain markers: the fake release function records them and never reads through
  // them.
  SetF(n, bind_node::kData1, 0x1111);
  SetF(n, bind_node::kData2, 0x2222);
  Call(addr::kSndBBindRelease, {n});
  // The second data block is returned before the first.
  EXPECT_EQ(frees, (std::vector<std::pair<uint32_t, uint32_t>>{{9, 0x2222}, {9, 0x1111}}));
  // An allocate function without a release function: the forwarders are installed with no user
  // hooks and fail without touching anything.
  ASSERT_EQ(CallR(addr::kSndBBinderSetMemoryHooks, {addr::kTestHooks + 0x40, 0, 9}), 0u);
  EXPECT_EQ(G(binder_state::kUserHooksAddress), 0u);
  EXPECT_EQ(CallR(addr::kSndBBinderHookAlloc, {0, 100}), 0u);
  Call(addr::kSndBBinderHookFree, {0, 0x3333});
  // The counts are those from before the half-installed hooks, so neither fake was reached.
  EXPECT_EQ(allocs.size(), 1u);
  EXPECT_EQ(frees.size(), 2u);
  // Removed: a data block is forgotten with a notice.
  ASSERT_EQ(CallR(addr::kSndBBinderSetMemoryHooks, {0, 0, 0}), 0u);
  const uint32_t m = Take(bind_node::kDirectory, 4);
  SetF(m, bind_node::kData1, 0x4444);
  ClearSeen();
  Call(addr::kSndBBindRelease, {m});
  EXPECT_TRUE(Saw("no release hook"));
  // The field is cleared even though nothing took the block back, so the reused node does not
  // carry it along.
  EXPECT_EQ(F(m, bind_node::kData1), 0u);
}

// Four threads look files up by name through the binder's walk and binds up by id while a fifth
// releases binds under the tree lock, as lookups and releases do in the program.
TEST_F(BinderNodesTest, LookupsBesideReleasesUnderTheTreeLock) {
  ASSERT_EQ(StartBinder(64), 64);
  const uint32_t binder = NewBinder();
  std::vector<uint32_t> binds, names;
  for (uint32_t i = 1; i <= 40; ++i) {
    const std::string name = "f" + std::to_string(i) + ".bin";
    // Bind i has id i and holds one file of size i, so a lookup result can be checked against
    // itself without knowing what has been released.
    binds.push_back(NewFileList(binder, i, {{name, i, 0}}));
    names.push_back(Text(name));
  }
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0}, lookups{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop goes on changing t; the rest is
    // shared by reference and outlives the joins.
    threads.push_back(OnHostThread([&, t](PPCContext& c) {
      // The result buffers live in a guest stack frame of the thread's own, so lookups do not
      // overwrite each other's answers.
      rex::GuestStackFrame frame(c, base(), 40);
      const uint32_t entry = frame.Local(), found = frame.Local(32);
      // At least 50 rounds run even if the releaser finishes first, which gives the 4 * 50 = 200
      // lookups checked at the end.
      for (uint32_t round = 0; !stop.load() || round < 50; ++round) {
        // 7 and 40 share no factor, so 40 rounds in a row visit all 40 binds, and the thread
        // number shifts the start: thread 1 asks for 1, 8, 15.
        const uint32_t k = (round * 7 + uint32_t(t)) % 40;
        const uint32_t node = uint32_t(rex::CallGuest(c, base(), addr::kSndBBindFindById, {k + 1}));
        // A bind may already be released, so 0 is a right answer; another bind's node is not.
        if (node != 0 && node != binds[k]) wrong.fetch_add(1);
        rex::CallGuest(c, base(), addr::kSndBBinderFindEntry, {binder, names[k], entry, found});
        if (rex::Load32(base(), found) != 0 &&
            (rex::Load32(base(), entry + bind_lookup::kEHolder) != k + 1 || rex::Load32(base(), entry + bind_lookup::kESize) != k + 1)) {
          wrong.fetch_add(1);
        }
        lookups.fetch_add(1);
      }
    }));
  }
  std::thread releaser = OnHostThread([&](PPCContext& c) {
    const uint32_t tree = Word(kState + binder_state::kTreeLock);
    // Even positions are released, which removes ids 1, 3 up to 39 and leaves 20 binds.
    for (uint32_t i = 0; i < 40; i += 2) {
      // The releasing thread takes the tree lock itself and holds it across the whole release.
      rex::CallGuest(c, base(), audio_b_base::addr::kSndBLockEnter, {tree});
      rex::CallGuest(c, base(), addr::kSndBBindRelease, {binds[i]});
      rex::CallGuest(c, base(), audio_b_base::addr::kSndBLockLeave, {tree});
    }
  });
  // The releaser is joined before stop is set, so the lookup threads keep running through all the
  // releases.
  releaser.join();
  stop = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GE(lookups.load(), 200);
  const uint32_t out = Alloc(8);
  Call(addr::kSndBBinderGetStatus, {binder, out});
  EXPECT_EQ(Word(out + 4), 20u);
  for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(CallR(addr::kSndBBindFindById, {i + 1}), i % 2 ? binds[i] : 0u);
}

}  // namespace
}  // namespace game::audio_b_files
