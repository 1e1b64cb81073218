// The precompiled shader table and shader registration, with fixture containers and their hashes.

#include <cstring>

#include "kv_shader_dump/container_hash.h"
#include "kv_plume/testing/renderer_fixture.h"
#include "smolv/smolv.h"

namespace kv_plume::testing {
namespace {

// Pins the hash to a value worked out outside this code base, so a changed basis, prime or byte
// order shows up here even if the tool and the renderer still agree with each other.
TEST(ContainerHashTest, MatchesAnIndependentComputation) {
  // Computed with Python: FNV-1a from the basis 0x14650FB0739D0383 over these bytes.
  const char text[] = "corvane shader container";
  // The minus one drops the string's terminating zero, which the outside computation did not
  // include.
  EXPECT_EQ(kv_shader_dump::ContainerHash(reinterpret_cast<const uint8_t*>(text), sizeof text - 1),
            0x6f4dc6eedf2722e5ull);
  // With no bytes to fold in, the loop never runs and the basis comes back unchanged; the null
  // pointer is not read.
  EXPECT_EQ(kv_shader_dump::ContainerHash(nullptr, 0), kv_shader_dump::kContainerHashBasis);
}

// Checks the generated table against hand-written expectations and walks both byte pools from
// start to end. A regenerated table with other shaders fails here until the expected list is
// brought up to date.
TEST(ShaderBlobTableTest, GeneratedTableHasTheNineRecords) {
  const ShaderBlobTable& t = kv_shader_blobs::kTable;
  // Fatal on a mismatch, because the loop below indexes nine records.
  ASSERT_EQ(t.recordCount, 9u);
  struct Expected {
    uint64_t key;
    const char* name;
    uint8_t stage;
    uint32_t mask, variants;
    // Usage, usage index and instruction, in the order compared below: {5, 1, 7} is TEXCOORD1 at
    // instruction 7.
    std::vector<std::tuple<uint8_t, uint8_t, uint16_t>> inputs;
  } expected[] = {
      {0x009718ad72b2a5e1, "ps_009718ad72b2a5e1", 0, 2, 2, {}},
      {0x4a5273cf8fbd0839, "ps_4a5273cf8fbd0839", 0, 2, 2, {}},
      {0x4efe789579c5eb31, "ps_4efe789579c5eb31", 0, 2, 2, {}},
      {0x8a14b959b3267bce, "ps_8a14b959b3267bce", 0, 2, 2, {}},
      {0xe785a247caf76ef9, "ps_e785a247caf76ef9", 0, 2, 2, {}},
      {0x0f1a63ff9e54ebc8, "vs_0f1a63ff9e54ebc8", 1, 0, 1, {{0, 0, 3}, {10, 0, 4}, {12, 0, 5}, {5, 0, 6}, {5, 1, 7}}},
      {0x54cfa1bb69d12c22, "vs_54cfa1bb69d12c22", 1, 0, 1, {{0, 0, 3}, {10, 0, 4}, {5, 0, 5}, {5, 1, 6}}},
      {0xbbb789799b5582ef, "vs_bbb789799b5582ef", 1, 0, 1, {{0, 0, 3}, {10, 0, 4}, {5, 0, 5}}},
      {0xe73ecaec5e171ff2, "vs_e73ecaec5e171ff2", 1, 0, 1, {{0, 0, 3}, {10, 0, 4}}},
  };
  // Running ends of the two pools. Each module must start where the last one stopped, and the
  // totals must equal the pool sizes after the loop, so gaps, overlaps and trailing bytes all
  // fail.
  uint32_t spirvEnd = 0, dxilEnd = 0;
  for (size_t i = 0; i < 9; ++i) {
    const ShaderBlobRecord& r = t.records[i];
    const Expected& e = expected[i];
    EXPECT_EQ(r.key, e.key);
    EXPECT_STREQ(r.name, e.name);
    EXPECT_EQ(r.stage, e.stage);
    EXPECT_EQ(r.specMask, e.mask);
    ASSERT_EQ(r.variantCount, e.variants);
    for (uint32_t v = 0; v < r.variantCount; ++v) {
      // A pixel record has mask 2 and two variants, so v = 0 and 1 give keys 0 and 2, the two
      // values that bit can take. A vertex record has mask 0 and only v = 0, hence key 0.
      EXPECT_EQ(r.variants[v].key, v * 2) << "variant keys 0 and 2";
      EXPECT_EQ(r.variants[v].dxilOffset, dxilEnd) << "DXIL containers lie back to back";
      EXPECT_EQ(std::memcmp(t.dxilPool + r.variants[v].dxilOffset, "DXBC", 4), 0);
      // The DXBC header is 4 bytes of magic, a 16-byte digest and a 4-byte version, which puts the
      // total size at byte 24. It is copied out because the pool is plain bytes and the offset
      // need not be aligned for a uint32_t.
      uint32_t size;
      std::memcpy(&size, t.dxilPool + r.variants[v].dxilOffset + 24, 4);
      EXPECT_EQ(size, r.variants[v].dxilSize) << "a container's own size field";
      dxilEnd += r.variants[v].dxilSize;
    }
    // Fatal on a mismatch, since the loop below uses this count to index the expected inputs.
    ASSERT_EQ(r.vertexInputCount, e.inputs.size());
    EXPECT_EQ(r.vertexInputs == nullptr, e.inputs.empty());
    for (size_t k = 0; k < e.inputs.size(); ++k) {
      EXPECT_EQ(std::make_tuple(r.vertexInputs[k].usage, r.vertexInputs[k].usageIndex, r.vertexInputs[k].instruction),
                e.inputs[k]);
    }
    EXPECT_EQ(r.spirvOffset, spirvEnd) << "smol-v modules lie back to back";
    const size_t decoded = smolv::GetDecodedBufferSize(t.spirvPool + r.spirvOffset, r.spirvSize);
    // A decoded size of 0 means the smol-v header was rejected, so there would be nothing to
    // decode into.
    ASSERT_GT(decoded, 0u) << r.name;
    std::vector<uint8_t> spirv(decoded);
    EXPECT_TRUE(smolv::Decode(t.spirvPool + r.spirvOffset, r.spirvSize, spirv.data(), decoded, 0)) << r.name;
    spirvEnd += r.spirvSize;
  }
  EXPECT_EQ(spirvEnd, t.spirvPoolSize);
  EXPECT_EQ(dxilEnd, t.dxilPoolSize);
}

TEST(ShaderBlobTableTest, LookupsAndUsageNames) {
  // Compares addresses, not contents: the lookup must hand back the table's own record. The next
  // key tried differs by one and must find nothing, so there is no nearest match.
  EXPECT_EQ(FindShaderBlob(0xbbb789799b5582efull), &kv_shader_blobs::kTable.records[7]);
  EXPECT_EQ(FindShaderBlob(0xbbb789799b5582eeull), nullptr);
  const ShaderBlobRecord* ps = FindShaderBlob(0x009718ad72b2a5e1ull);
  struct Case {
    uint32_t constants, variantKey;
  } cases[] = {{0, 0}, {2, 2}, {3, 2}, {1, 0}, {0xFFFFFFFD, 0}};
  for (const Case& c : cases) {
    const ShaderBlobVariant* v = FindShaderVariant(ps, c.constants);
    ASSERT_TRUE(v) << c.constants;
    EXPECT_EQ(v->key, c.variantKey) << c.constants;
  }
  // The record's only variant has key 4. Constants 0 masked with 4 give key 0, which must yield
  // null instead of falling back to the one variant there is.
  const ShaderBlobVariant only{4, 0, 32};
  ShaderBlobRecord lonely{};
  lonely.specMask = 4;
  lonely.variants = &only;
  lonely.variantCount = 1;
  EXPECT_EQ(FindShaderVariant(&lonely, 0), nullptr) << "no variant for key 0";
  const std::pair<uint8_t, const char*> names[] = {{0, "POSITION"}, {1, "?"}, {3, "NORMAL"}, {5, "TEXCOORD"},
                                                   {6, "TANGENT"},  {10, "COLOR"}, {12, "DEPTH"}, {13, "?"}, {255, "?"}};
  for (auto [usage, name] : names) EXPECT_STREQ(DeclUsageName(usage), name) << int(usage);
}

// A table keyed by the hashes of fixture containers, with the real shaders' bytes and broken modules.
class RegistrationTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    setenv("KV_PLUME_WINDOW", "0", 1);
    const ShaderBlobTable& real = kv_shader_blobs::kTable;
    const ShaderBlobRecord& vs = real.records[5];  // POSITION0 COLOR0 DEPTH0 TEXCOORD0 TEXCOORD1
    const ShaderBlobRecord& ps = real.records[0];
    // The broken modules go behind a copy of the real pool, so the offsets in the copied records
    // stay valid.
    pool_.assign(real.spirvPool, real.spirvPool + real.spirvPoolSize);
    // A module whose header is unreadable, and one whose body is cut short.
    badHeaderOffset_ = uint32_t(pool_.size());
    pool_.insert(pool_.end(), 24, 0xAB);
    truncatedOffset_ = uint32_t(pool_.size());
    // Dropping the last 10 bytes leaves the header whole: the decoded size can still be read, and
    // the failure comes only in the decode itself.
    pool_.insert(pool_.end(), real.spirvPool + ps.spirvOffset, real.spirvPool + ps.spirvOffset + ps.spirvSize - 10);

    // Three copies of one pixel record, told apart below by key, name and module. Stage and mask
    // stay those of the real shaders.
    records_ = {vs, ps, ps, ps};
    records_[0].key = vsHash = Hash("vertex container");
    records_[0].name = "vs_fixture";
    records_[1].key = psHash = Hash("pixel container");
    records_[1].name = "ps_fixture";
    records_[2].key = badHeaderHash = Hash("bad header container");
    records_[2].name = "ps_bad_header";
    records_[2].spirvOffset = badHeaderOffset_;
    records_[2].spirvSize = 24;
    records_[3].key = truncatedHash = Hash("truncated container");
    records_[3].name = "ps_truncated";
    records_[3].spirvOffset = truncatedOffset_;
    records_[3].spirvSize = ps.spirvSize - 10;
    // The table only points into records_ and pool_, so neither may grow or be reassigned after
    // this line.
    table_ = {records_.data(), records_.size(), real.dxilPool, real.dxilPoolSize, pool_.data(), pool_.size()};
    SetShaderBlobTableForTest(&table_);
  }
  void TearDown() override {
    // The base teardown runs first, while the fixture's table is still installed, because shader
    // entries hold pointers into records_. Null then puts the generated table back for later
    // tests.
    RendererTest::TearDown();
    SetShaderBlobTableForTest(nullptr);
  }

  // A fixture container: the 12-byte header (virtual and physical sizes, big-endian) and a body.
  static uint64_t Hash(const std::string& body) {
    // Only the low byte of the last size is filled, so a body must stay under 256 bytes. "vertex
    // container" has 16 characters, giving a last header byte of 16 and 28 hashed bytes.
    std::vector<uint8_t> c = {0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, uint8_t(body.size())};
    c.insert(c.end(), body.begin(), body.end());
    return kv_shader_dump::ContainerHash(c.data(), c.size());
  }

  uint64_t vsHash = 0, psHash = 0, badHeaderHash = 0, truncatedHash = 0;
  uint32_t badHeaderOffset_ = 0, truncatedOffset_ = 0;
  std::vector<uint8_t> pool_;
  std::vector<ShaderBlobRecord> records_;
  ShaderBlobTable table_{};
};

TEST_F(RegistrationTest, CreationBringsUpTheRendererAndMakesEachShaderOnce) {
  OnShaderCreated(vsHash, true);
  EXPECT_TRUE(state().run.ready) << "the first shader brings the renderer up";
  // The size in the log is that of the decoded SPIR-V, not of the packed smol-v module in the
  // pool.
  const size_t decoded = state().shaders.decodedSpirv.at(vsHash).size();
  EXPECT_TRUE(Logged(fmt::format("plume: created VS vs_fixture ({} B) inputs: POSITION0 COLOR0 DEPTH0 TEXCOORD0 "
                                 "TEXCOORD1 ",
                                 decoded)));
  OnShaderCreated(psHash, false);
  EXPECT_TRUE(Logged(fmt::format("plume: created PS ps_fixture ({} B)", state().shaders.decodedSpirv.at(psHash).size())));
  ClearLog();
  // Creating a known hash again is silent and leaves the count at 2, one vertex and one pixel
  // shader.
  OnShaderCreated(vsHash, true);
  EXPECT_TRUE(LogTexts().empty());
  EXPECT_EQ(state().shaders.created, 2u);
  EXPECT_EQ(state().shaders.entries.at(vsHash).record, &records_[0]);
  EXPECT_TRUE(state().shaders.entries.at(vsHash).shader);
}

// Takes each way creation can fail in turn. A missing record counts as unresolved; a wrong stage
// or a module that won't decode counts as failed.
TEST_F(RegistrationTest, FailuresAreCountedAndLogged) {
  const uint64_t unknown = Hash("never seen");
  OnShaderCreated(unknown, true);
  // A miss is not remembered: the second call logs and counts again.
  OnShaderCreated(unknown, true);
  EXPECT_EQ(CountLogged(fmt::format("plume: NO PRECOMPILED SHADER for VS container hash {:016X} -- re-run "
                                    "gen_shader_blobs, the game created a shader we have never seen",
                                    unknown)),
            2u);
  EXPECT_EQ(state().shaders.unresolved, 2u);

  OnShaderCreated(psHash, true);
  EXPECT_TRUE(Logged("plume: STAGE MISMATCH for ps_fixture: table says PS, hook says VS"));
  OnShaderCreated(vsHash, false);
  EXPECT_TRUE(Logged("plume: STAGE MISMATCH for vs_fixture: table says VS, hook says PS"));

  OnShaderCreated(badHeaderHash, false);
  EXPECT_TRUE(Logged(fmt::format("plume: ps_bad_header smol-v header is not decodable (24 bytes at +{})", badHeaderOffset_)));
  EXPECT_FALSE(state().shaders.decodedSpirv.count(badHeaderHash));

  OnShaderCreated(truncatedHash, false);
  EXPECT_TRUE(Logged(fmt::format("plume: ps_truncated smol-v DECODE FAILED ({} -> {} bytes)", records_[3].spirvSize,
                                 smolv::GetDecodedBufferSize(pool_.data() + truncatedOffset_, records_[3].spirvSize))));
  EXPECT_FALSE(state().shaders.decodedSpirv.count(truncatedHash)) << "the cache entry is removed";
  // Two stage mismatches, one bad header and one truncated body; the two unknown hashes are not
  // among them.
  EXPECT_EQ(state().shaders.failed, 4u);
  EXPECT_TRUE(state().shaders.entries.empty());
}

TEST_F(RegistrationTest, RegistrationTiesGuestObjectsToEntries) {
  const uint8_t codeA[] = {1, 2, 3, 4}, codeB[] = {9, 9};
  RegisterShaderObject(0x40001000, vsHash, codeA, 4);
  EXPECT_FALSE(state().run.ready) << "registration does not bring the renderer up";
  EXPECT_EQ(state().shaders.objects.at(0x40001000), vsHash);

  OnShaderCreated(vsHash, true);
  RegisterShaderObject(0x40002000, vsHash, codeA, 4);
  RegisterShaderObject(0x40003000, vsHash, codeB, 2);
  const ShaderEntry& e = state().shaders.entries.at(vsHash);
  // The entry's object moves on with each registration, while its code does not: the two bytes of
  // codeB are ignored because codeA was there first.
  EXPECT_EQ(e.guestObject, 0x40003000u) << "the newest object takes over";
  EXPECT_EQ(e.guestCode, std::vector<uint8_t>(codeA, codeA + 4)) << "the first code is kept";

  // Address 0 is no object and must not enter the map.
  RegisterShaderObject(0, psHash, codeA, 4);
  EXPECT_FALSE(state().shaders.objects.count(0));
  // This address was tied to vsHash above. It is remapped even though the new hash has no entry
  // and comes with no code.
  RegisterShaderObject(0x40002000, badHeaderHash, nullptr, 0);
  EXPECT_EQ(state().shaders.objects.at(0x40002000), badHeaderHash) << "a reused address maps to the newest hash";
}

TEST_F(RegistrationTest, EveryGeneratedShaderBecomesAVulkanShader) {
  // Swaps the fixture's table for the generated one before any shader is created.
  SetShaderBlobTableForTest(nullptr);
  const ShaderBlobTable& t = kv_shader_blobs::kTable;
  // The stage flag comes from the record itself, since a wrong one would be refused as a mismatch.
  for (uint64_t i = 0; i < t.recordCount; ++i) OnShaderCreated(t.records[i].key, t.records[i].stage == 1);
  EXPECT_EQ(state().shaders.created, 9u);
  EXPECT_EQ(state().shaders.failed, 0u);
  EXPECT_EQ(CountLogged("plume: created VS vs_e73ecaec5e171ff2 ("), 1u);
}

}  // namespace
}  // namespace kv_plume::testing
