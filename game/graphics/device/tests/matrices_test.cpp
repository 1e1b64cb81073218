// The matrix stacks: modes, loads, translations and projections, against the numbers the layer's
// description gives and against numpy's double-precision results rounded to single precision.

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "game/graphics/testing/device_fixture.h"
#include "game/graphics/matrix_layout.h"
#include "game/graphics/texture_layout.h"

namespace game::graphics::testing {
namespace {

using Mat = std::array<float, 16>;
// Sixteen floats in column-major order, where row r of column c is element 4 * c + r; a
// translation therefore sits in elements 12 to 14.
constexpr Mat kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Tests the matrix routines on guest memory. Reads go from the state record to the current stack
// and from there to its current matrix, both stored as guest addresses, so the helpers follow a
// mode change without being told. Matrices are compared with float equality, where minus zero
// equals zero.
class MatricesTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Only the stacks are initialised here, not the whole layer, so a test that needs an active
    // texture unit has to store it itself.
    Call(addr::kGlMatrixStacksInit, {addr::kGlMatrixState});
  }
  uint32_t Stack(uint32_t offset) { return addr::kGlMatrixState + offset; }
  uint32_t CurrentStack() { return rex::Load32(base(), Stack(matrix_state::kCurrentStack)); }
  uint32_t CurrentMatrix() { return rex::Load32(base(), CurrentStack() + matrix_stack::kCurrent); }
  // The mark is one byte per stack, set when a routine alters that stack's matrix. Nothing in this
  // fixture clears it, so a 0 late in a test covers the calls made before it.
  uint8_t Changed(uint32_t s) { return rex::Load8(base(), s + matrix_stack::kChanged); }
  Mat Read(uint32_t m) {
    Mat out;
    for (uint32_t k = 0; k < 16; ++k) out[k] = rex::LoadF32(base(), m + 4 * k);
    return out;
  }
  Mat Current() { return Read(CurrentMatrix()); }
  // Writes past the layer's own routines, so this store does not touch the changed mark or depend
  // on how a load orders its elements.
  void SetCurrent(const Mat& m) {
    for (uint32_t k = 0; k < 16; ++k) rex::StoreF32(base(), CurrentMatrix() + 4 * k, m[k]);
  }
  void CallFloats(uint32_t routine, std::initializer_list<float> values) {
    unsigned i = 1;
    // Floating-point arguments travel in registers from f1 upward, independently of the integer
    // ones. Widening a float to the register's double is exact, so the routine receives the value
    // as given.
    for (float v : values) ctx.fpr(i++) = v;
    Call(routine);
  }
  // Stores the word without a range check, which lets tests hand over units that do not exist.
  void SetActiveUnit(uint32_t unit) {
    rex::Store32(base(), addr::kGlTextureManager + texture_manager::kActiveUnit, unit);
  }
};

TEST_F(MatricesTest, StacksStartAsIdentitiesFromTheLayersAllocator) {
  struct Expect {
    uint32_t offset, capacity;
  };
  // Twenty-six stacks in all: two of 32 matrices, sixteen texture stacks of 10 and eight program
  // stacks of 4.
  std::vector<Expect> stacks = {{matrix_state::kModelview, 32}, {matrix_state::kProjection, 32}};
  for (uint32_t u = 0; u < 16; ++u) stacks.push_back({matrix_state::TextureStack(u), 10});
  for (uint32_t p = 0; p < 8; ++p) stacks.push_back({matrix_state::ProgramStack(p), 4});
  for (const Expect& e : stacks) {
    const uint32_t s = Stack(e.offset), storage = rex::Load32(base(), s + matrix_stack::kStorage);
    EXPECT_EQ(rex::Load32(base(), s + matrix_stack::kCapacity), e.capacity);
    EXPECT_EQ(rex::Load32(base(), s + matrix_stack::kCurrent), storage);
    // A matrix takes 64 bytes, so the blocks are 2048, 640 and 256 bytes. Looking the address up
    // with at() also fails if the storage pointer is not the start of a live block.
    EXPECT_EQ(heap->live_blocks().at(storage), e.capacity * 64);
    // Looks at the last matrix of the stack, which shows that the whole storage was filled and not
    // just the current entry.
    EXPECT_EQ(Read(storage + (e.capacity - 1) * 64), kIdentity);
    EXPECT_EQ(Changed(s), 0);
  }
  EXPECT_EQ(rex::Load32(base(), Stack(matrix_state::kMode)), 0x1700u);
  EXPECT_EQ(CurrentStack(), Stack(matrix_state::kModelview));
}

TEST_F(MatricesTest, MatrixModeSelectsTheStack) {
  SetActiveUnit(2);
  constexpr uint32_t kNone = ~0u;  // the mode changes nothing
  // The order matters: the two refused modes follow the projection mode, so a wrong fallback to
  // the modelview stack would show. 0x88C8 is the first value past the eight program stacks,
  // 0x88C0 to 0x88C7.
  struct Case {
    uint32_t mode, stack_offset;
  } cases[] = {{0x1701, matrix_state::kProjection}, {0x1703, kNone}, {0x88C8, kNone}, {0x88C3, matrix_state::ProgramStack(3)},
               {0x1702, matrix_state::TextureStack(2)}, {0x88C0, matrix_state::ProgramStack(0)}, {0x1700, matrix_state::kModelview}};
  for (const Case& c : cases) {
    const uint32_t before = CurrentStack(), mode_before = rex::Load32(base(), Stack(matrix_state::kMode));
    Call(addr::kGlMatrixMode, {c.mode});
    // A refused mode must leave both the stack and the mode word alone; changing only one would
    // leave the two disagreeing.
    const bool selects = c.stack_offset != kNone;
    EXPECT_EQ(CurrentStack(), selects ? Stack(c.stack_offset) : before) << std::hex << c.mode;
    EXPECT_EQ(rex::Load32(base(), Stack(matrix_state::kMode)), selects ? c.mode : mode_before);
  }
  // Loading the identity in texture mode changes only the active unit's stack.
  Call(addr::kGlMatrixMode, {0x1702});
  Call(addr::kGlLoadIdentity);
  // No load has run before this one, so the marks are still those of initialisation, and a 1 can
  // only come from the identity load.
  EXPECT_EQ(Changed(Stack(matrix_state::TextureStack(2))), 1);
  EXPECT_EQ(Changed(Stack(matrix_state::kModelview)), 0);
  // A unit past the sixteen texture stacks selects none.
  Call(addr::kGlMatrixMode, {0x1700});
  // 16 is the first unit out of range, and 0xFFFFFFFF would pass a check that compared as signed.
  for (uint32_t unit : {16u, 0xFFFFFFFFu}) {
    SetActiveUnit(unit);
    Call(addr::kGlMatrixMode, {0x1702});
    EXPECT_EQ(CurrentStack(), Stack(matrix_state::kModelview));
    EXPECT_EQ(rex::Load32(base(), Stack(matrix_state::kMode)), 0x1700u);
  }
}

TEST_F(MatricesTest, TheDescriptionsNumbers) {
  const uint32_t mv = Stack(matrix_state::kModelview);
  // A Mat4 translation by (1, 2, 3) lands in elements 12-14.
  const uint32_t m = Alloc(64);
  // The load transposes its input: element 4 * r + c of the source goes to 4 * c + r, which moves
  // 3, 7 and 11 to 12, 13 and 14.
  const Mat row_major = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
  for (uint32_t k = 0; k < 16; ++k) rex::StoreF32(base(), m + 4 * k, row_major[k]);
  Call(addr::kGlLoadMatrixf, {m});
  EXPECT_EQ(Current(), (Mat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
  EXPECT_EQ(Changed(mv), 1);

  Call(addr::kGlLoadIdentity);
  CallFloats(addr::kGlTranslatef, {1, 2, 3});
  // A second translation multiplies onto the current matrix and does not replace it: (1, 2, 3)
  // followed by (1, 0, 0) gives (2, 2, 3).
  CallFloats(addr::kGlTranslatef, {1, 0, 0});
  EXPECT_EQ(Current(), (Mat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 2, 3, 1}));

  Call(addr::kGlLoadIdentity);
  // With near 1 and far 3, element 10 is -3 / (3 - 1) = -1.5 and element 14 is -(1 * 3) / (3 - 1)
  // = -1.5. Depth thus runs from 0 to 1: z = -1 gives (1.5 - 1.5) / 1 = 0 and z = -3 gives (4.5 -
  // 1.5) / 3 = 1.
  CallFloats(addr::kGlFrustum, {-1, 1, -1, 1, 1, 3});
  EXPECT_EQ(Current(), (Mat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.5f, -1, 0, 0, -1.5f, 0}));

  Call(addr::kGlLoadIdentity);
  // Bottom 480 and top 0 turn the y axis over: the scale is 2 / (0 - 480) = -1/240 and the offset
  // 480 / 480 = 1. The depth terms -1 and 0 are those of near 0 and far 1.
  CallFloats(addr::kGlOrtho2D, {0, 640, 480, 0});
  EXPECT_EQ(Current(), (Mat{1.0f / 320, 0, 0, 0, 0, -1.0f / 240, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1}));

  Call(addr::kGlLoadIdentity);
  // Looking from z = 5 towards the origin with y up needs no rotation, so only the -5 translation
  // is left.
  CallFloats(addr::kGlLookAt, {0, 0, 5, 0, 0, 0, 0, 1, 0});
  EXPECT_EQ(Current(), (Mat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}));
}

TEST_F(MatricesTest, DegenerateProjectionsAndNullMatricesChangeNothing) {
  const uint32_t mv = Stack(matrix_state::kModelview);
  // In order: a zero near plane, a negative far plane, equal left and right, equal bottom and top,
  // equal near and far, a NaN, and two empty orthographic ranges. The equal pairs would divide by
  // zero, and the NaN would spread through the matrix.
  struct Case {
    uint32_t routine;
    std::array<float, 6> args;
  } cases[] = {{addr::kGlFrustum, {-1, 1, -1, 1, 0, 3}},   {addr::kGlFrustum, {-1, 1, -1, 1, 1, -1}},
               {addr::kGlFrustum, {2, 2, -1, 1, 1, 3}},    {addr::kGlFrustum, {-1, 1, 4, 4, 1, 3}},
               {addr::kGlFrustum, {-1, 1, -1, 1, 2, 2}},   {addr::kGlFrustum, {-1, 1, -1, 1, NAN, 3}},
               {addr::kGlOrtho, {0, 1, 0, 1, 2, 2}},       {addr::kGlOrtho, {3, 3, 0, 1, 0, 1}}};
  for (const Case& c : cases) {
    CallFloats(c.routine, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5]});
    EXPECT_EQ(Current(), kIdentity);
  }
  Call(addr::kGlLoadMatrixf, {0});
  Call(addr::kGlMultMatrixf, {0});
  // Covers the refused projections above as well as the null loads, since the mark stays set once
  // any call sets it.
  EXPECT_EQ(Changed(mv), 0);
  // An orthographic near plane of -1 is valid, so the frustum's demand for positive planes must
  // not be applied here. The call also proves that the mark can still be set.
  CallFloats(addr::kGlOrtho, {0, 1, 0, 1, -1, 1});
  EXPECT_EQ(Changed(mv), 1) << "negative near and far are accepted";
}

TEST_F(MatricesTest, FailedStorageStopsStartUp) {
  // SetUp has already built the stacks with the working allocator, so this second initialisation
  // is the one that fails. Its first request is 32 matrices of 64 bytes, the 2048 in the message.
  FakeAt(kTestAlloc).Returns(0);
  EXPECT_THROW(Call(addr::kGlMatrixStacksInit, {addr::kGlMatrixState}), std::runtime_error);
  EXPECT_TRUE(Logged("GL-style layer: no memory for the matrix stacks (2048 bytes for one stack); start-up cannot "
                     "go on"));
}

// numpy's results of the cases, in double precision and rounded to single at the end; nullopt when
// numpy is not installed. Each case is the operation applied to the column-major start matrix.
struct RefCase {
  std::string op;  // "frustum", "ortho", "lookat", "translate", "mult"
  std::vector<double> args;
  Mat start;
};
// Writes a Python script holding the cases, runs it and reads one line of sixteen hexadecimal
// words per case. If the script stops early the result is shorter than the input, which the caller
// detects by comparing sizes.
std::optional<std::vector<Mat>> NumpyReference(const std::vector<RefCase>& cases) {
  if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) return std::nullopt;
  std::ostringstream py;
  // Seventeen significant digits are enough for a double to survive the trip through decimal text
  // unchanged.
  py.precision(17);
  py << "import numpy as np, struct\n"
        "def G(a): return np.array(a, dtype=np.float64).reshape(4, 4).T\n"
        "def unit(v):\n  n = np.sqrt(np.dot(v, v))\n  return v / n if n != 0 else v\n"
        "def frustum(l, r, b, t, n, f):\n  P = np.zeros((4, 4)); P[0,0] = 2*n/(r-l); P[1,1] = 2*n/(t-b)\n"
        "  P[0,2] = (r+l)/(r-l); P[1,2] = (t+b)/(t-b); P[2,2] = -f/(f-n); P[3,2] = -1; P[2,3] = -(n*f)/(f-n)\n"
        "  return P\n"
        "def ortho(l, r, b, t, n, f):\n  P = np.zeros((4, 4)); P[0,0] = 2/(r-l); P[1,1] = 2/(t-b); P[2,2] = -1/(f-n)\n"
        "  P[0,3] = -(l+r)/(r-l); P[1,3] = -(b+t)/(t-b); P[2,3] = -n/(f-n); P[3,3] = 1\n  return P\n"
        "def translate(x, y, z):\n  T = np.identity(4); T[0:3,3] = [x, y, z]\n  return T\n"
        "def lookat(ex, ey, ez, cx, cy, cz, ux, uy, uz):\n  e = np.array([ex, ey, ez])\n"
        "  f = unit(np.array([cx, cy, cz]) - e); s = unit(np.cross(f, [ux, uy, uz])); u = np.cross(s, f)\n"
        "  M = np.identity(4); M[0,0:3] = s; M[1,0:3] = u; M[2,0:3] = -f\n"
        "  return M @ translate(-ex, -ey, -ez)\n"
        "def mult(*a): return G(a)\n"
        "cases = [\n";
  for (const RefCase& c : cases) {
    py << "  (" << c.op << ", [";
    for (double a : c.args) py << a << ",";
    py << "], [";
    for (float m : c.start) py << double(m) << ",";
    py << "]),\n";
  }
  // The operation multiplies from the right, as GL does, and the transpose before reshape returns
  // to column-major order. Printing the float's bits in hexadecimal avoids a second rounding
  // through decimal text.
  py << "]\nfor op, args, start in cases:\n  R = (G(start) @ op(*args)).T.reshape(16).astype(np.float32)\n"
        "  print(' '.join('%08x' % struct.unpack('<I', struct.pack('<f', v))[0] for v in R))\n";
  // The process id in the name keeps test processes running at the same time from overwriting each
  // other's script.
  const std::string path = ::testing::TempDir() + "gl_matrix_reference_" + std::to_string(getpid()) + ".py";
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fputs(py.str().c_str(), f);
    std::fclose(f);
  }
  FILE* pipe = popen(("/usr/bin/python3 " + path).c_str(), "r");
  if (!pipe) return std::nullopt;
  std::vector<Mat> out;
  unsigned bits[16];
  // Stops at the end of the output or at the first group that does not yield sixteen words, so a
  // partial matrix is never added.
  while (std::fscanf(pipe, "%x %x %x %x %x %x %x %x %x %x %x %x %x %x %x %x", &bits[0], &bits[1], &bits[2], &bits[3],
                     &bits[4], &bits[5], &bits[6], &bits[7], &bits[8], &bits[9], &bits[10], &bits[11], &bits[12],
                     &bits[13], &bits[14], &bits[15]) == 16) {
    Mat m;
    for (int k = 0; k < 16; ++k) m[k] = std::bit_cast<float>(uint32_t(bits[k]));
    out.push_back(m);
  }
  pclose(pipe);
  return out;
}

TEST_F(MatricesTest, TransformsAgreeWithNumpyInDoublePrecisionRoundedToSingle) {
  // A start matrix with rotation, scale and translation in it.
  const Mat start = {0.8f, 0.6f, 0.0f, 0, -0.3f, 0.4f, 1.25f, 0, 0.36f, -0.48f, 0.5f, 0, 4.0f, -2.5f, 7.0f, 1};
  const Mat mult = {0.5f, -1.5f, 2.0f, 0.25f, 3.0f, 0.125f, -0.75f, 0, 1.0f, 1.0f, 1.0f, 0.5f, -6.0f, 2.0f, 9.5f, 1};
  std::vector<RefCase> cases = {
      {"frustum", {-1.5, 2.0, -0.75, 1.25, 0.5, 100.0}, start},
      {"frustum", {-0.1, 0.1, -0.075, 0.075, 0.1, 5000.0}, kIdentity},
      {"ortho", {-3.0, 5.0, -2.0, 7.0, -1.0, 10.0}, start},
      {"ortho", {0.0, 1280.0, 720.0, 0.0, 0.0, 1.0}, kIdentity},
      {"translate", {1.5, -2.0, 3.25}, start},
      {"lookat", {1, 2, 3, 4, -2, 0.5, 0, 1, 0}, kIdentity},
      {"lookat", {-10, 4, 25, 0.5, 0, -1, 0.1, 0.9, 0.2}, start},
      {"lookat", {2, 2, 2, 2, 2, 2, 0, 1, 0}, start},  // the eye on the centre: a zero direction
      {"mult", {mult.begin(), mult.end()}, start},
  };
  const auto reference = NumpyReference(cases);
  if (!reference) GTEST_SKIP() << "numpy is not installed";
  // Must come before the loop, which indexes the reference by case number.
  ASSERT_EQ(reference->size(), cases.size());
  const uint32_t m = Alloc(64);
  for (size_t i = 0; i < cases.size(); ++i) {
    const RefCase& c = cases[i];
    SCOPED_TRACE(c.op + " case " + std::to_string(i));
    // Each case begins from its own start matrix, so an error in one does not carry into the next.
    SetCurrent(c.start);
    // The layer takes single precision, so an argument such as 0.1 is already rounded here while
    // the reference uses the double. The tolerance has to absorb that difference too.
    std::vector<float> a(c.args.begin(), c.args.end());
    if (c.op == "frustum") CallFloats(addr::kGlFrustum, {a[0], a[1], a[2], a[3], a[4], a[5]});
    if (c.op == "ortho") CallFloats(addr::kGlOrtho, {a[0], a[1], a[2], a[3], a[4], a[5]});
    if (c.op == "translate") CallFloats(addr::kGlTranslatef, {a[0], a[1], a[2]});
    if (c.op == "lookat") CallFloats(addr::kGlLookAt, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]});
    if (c.op == "mult") {
      // The operand is stored untransposed because the reference reads it as column-major. This
      // differs from the matrix load, which takes its source by rows.
      for (uint32_t k = 0; k < 16; ++k) rex::StoreF32(base(), m + 4 * k, a[k]);
      Call(addr::kGlMultMatrixf, {m});
    }
    const Mat got = Current(), want = (*reference)[i];
    // Single-precision steps against one rounding at the end: a few units of the row's magnitude.
    for (int row = 0; row < 4; ++row) {
      // Multiplying from the right mixes the elements of one row, so rounding errors grow with the
      // largest element of that row. The floor of 1 keeps the tolerance usable for rows near zero:
      // 8 * 2^-24 is about 4.8e-7, and a row reaching 100 is allowed about 4.8e-5.
      float scale = 1.0f;
      for (int col = 0; col < 4; ++col) scale = std::max(scale, std::fabs(want[4 * col + row]));
      for (int col = 0; col < 4; ++col) {
        EXPECT_NEAR(got[4 * col + row], want[4 * col + row], 8 * scale * 0x1p-24f) << "element " << 4 * col + row;
      }
    }
  }
}

}  // namespace
}  // namespace game::graphics::testing
