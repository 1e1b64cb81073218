// The pose, the view matrix and its inverse against numpy redoing every single-precision step in
// the routines' order, bit for bit: the pose's double-precision arc tangents, the game's own sine
// and cosine (range reduction, then the two polynomials as four-wide dot products that flush
// subnormal values), the rotations and the translation with their fused steps, and the inverse by
// cofactors scaled by the rounded reciprocal of the determinant. Fused steps are exact in fractions
// and rounded once.
#include <sstream>
#include <string>

#include "game/models/addresses.h"
#include "game/models/camera_layout.h"
#include "game/models/testing/numpy_oracle.h"
#include "rex/testing/guest_test.h"
#include "view_case.h"

namespace game::models::testing {
namespace {

// Checks the guest camera routines against an independent Python calculation, comparing bit
// patterns with no tolerance. The script text holds only definitions; the test appends one view
// call per table case and runs the whole text once. Each call emits pitch, yaw, the sixteen view
// elements and the sixteen inverse elements, in that order, and the test relies on this layout to
// find its values. The guest side then runs case by case: the description is laid in guest memory,
// turned into a pose, and the pose into the two matrices. Both sides start from the same table, so
// its order must not differ between them.
constexpr const char* kViewPy = R"py(
PI, TWO_PI, INV_TWO_PI = f(math.pi), f(2 * math.pi), f(1 / (2 * math.pi))

# The game's coefficient tables: +-1/n! for the powers of the sine (odd) and the cosine (even),
# n! built up in double precision, each rounded to single precision.
def coefficients(odd):
    table, factorial, n = [], 1.0, 0
    for k in range(12):
        while n < 2 * k + odd:
            n += 1
            factorial *= n
        table.append(f((-1.0 if k % 2 else 1.0) / factorial))
    return table
SINE, COSINE = coefficients(1), coefficients(0)

def flush(v):
    return f(math.copysign(0.0, v)) if v != 0 and abs(v) < f(2.0 ** -126) else f(v)
def vmul(x, y):
    return flush(flush(x) * flush(y))
def vadd(x, y):
    return flush(flush(x) + flush(y))
def dot4(g, c):
    p = [vmul(g[k], c[k]) for k in range(4)]
    return vadd(vadd(p[3], p[2]), vadd(p[1], p[0]))

def sincos(angle):
    t = angle + PI
    a = abs(t)
    q = a * INV_TWO_PI
    n = f(float(int(q)))
    y = fma32(-n, TWO_PI, a) - PI
    if not t >= 0:
        y = -y
    y2 = y * y
    v = [f(1), y, y2, y2 * y]
    p = [vmul(e, e) for e in v]
    w = [vmul(e, y) for e in p]
    e8 = vmul(p[3], v[2])
    we = [vmul(e, e8) for e in w]
    wee = [vmul(e, e8) for e in we]
    pe = [vmul(e, e8) for e in p]
    pee = [vmul(e, e8) for e in pe]
    sine = (dot4(wee, SINE[8:]) + dot4(we, SINE[4:8])) + dot4(w, SINE[:4])
    cosine = (dot4(pee, COSINE[8:]) + dot4(pe, COSINE[4:8])) + dot4(p, COSINE[:4])
    return sine, cosine

# M := M.R, mixing columns u and w: the product with the sine rounded, the rest one fused step.
def rotate(m, angle, u, w, u_gains):
    s, c = sincos(angle)
    for i in range(4):
        eu, ew = m[4 * i + u], m[4 * i + w]
        sw, su = s * ew, s * eu
        m[4 * i + u] = fma32(c, eu, sw if u_gains else -sw)
        m[4 * i + w] = fma32(c, ew, -su if u_gains else su)

# Column 3 += x col 0 + y col 1 + z col 2: the y term rounded, then x and z fused, then the add.
def translate(m, x, y, z):
    for i in range(4):
        r = m[4 * i:4 * i + 4]
        m[4 * i + 3] = fma32(r[2], z, fma32(r[0], x, r[1] * y)) + r[3]

def inverse(m):
    s = lambda j, k: fma32(m[j], m[4 + k], -(m[k] * m[4 + j]))
    c = lambda j, k: fma32(m[8 + j], m[12 + k], -(m[8 + k] * m[12 + j]))
    det = fma32(s(0, 1), c(2, 3), -(s(0, 2) * c(1, 3)))
    det = fma32(s(0, 3), c(1, 2), det)
    det = fma32(s(1, 2), c(0, 3), det)
    det = fma32(-s(1, 3), c(0, 2), det)
    det = fma32(s(2, 3), c(0, 1), det)
    if det == 0:
        return list(m)
    def cofactor(row, col):
        rows = [k for k in range(4) if k != row]
        cols = [k for k in range(4) if k != col]
        e = lambda i, j: m[4 * rows[i] + cols[j]]
        minor = lambda i0, j0, i1, j1: e(i0, j0) * e(i1, j1) - e(i0, j1) * e(i1, j0)
        t = e(0, 0) * minor(1, 1, 2, 2)
        t = fma32(-e(0, 1), minor(1, 0, 2, 2), t)
        t = fma32(e(0, 2), minor(1, 0, 2, 1), t)
        return -t if (row + col) % 2 else t
    r = f(1) / det
    return [cofactor(j, i) * r for i in range(4) for j in range(4)]

# Pitch and yaw of the direction: z*z rounded to single, x*x + that fused in double and rounded to
# single, the square root and the arc tangents in double, each rounded to single.
def pose(eye, target, reverse):
    d = [float(e - t) if reverse else float(t - e) for e, t in zip(eye, target)]
    h = f(d[0] * d[0] + float(f(d[2] * d[2])))
    pitch = f(math.atan2(-d[1], float(f(math.sqrt(float(h))))))
    return pitch, f(math.atan2(d[0], d[2]))

def view(eye, target, roll, reverse):
    pitch, yaw = pose(eye, target, reverse)
    m = [f(0)] * 16
    m[0] = m[5] = m[10] = m[15] = f(1)
    rotate(m, -roll, 0, 1, True)
    rotate(m, -pitch, 1, 2, True)
    rotate(m, -yaw, 0, 2, False)
    translate(m, -eye[0], -eye[1], -eye[2])
    out([pitch, yaw] + m + inverse(m))
)py";

// The defaults, the reverse flag, rolls that take the reduction past whole turns either way, a roll
// small enough that the polynomials' high powers fall into the flushed range, zero angles, a yaw
// next to -pi and an eye on its target.
constexpr ViewCase kViewCases[] = {
    {{2, 2, 2}, {0, 0, 0}, 0.0f, 0},
    {{2, 2, 2}, {0, 0, 0}, 0.0f, 1},
    {{-3, 1.5f, 7}, {1, -2, 0.5f}, 0.3f, 0},
    {{10, -4, 0.25f}, {0, 3, -6}, -1.2f, 1},
    {{5, -1, -2}, {-7, 0.5f, 3}, 20.0f, 0},
    {{5, -1, -2}, {-7, 0.5f, 3}, -9.5f, 1},
    {{0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 5}, 0.01f, 0},
    {{0.001f, 0, 5}, {0, 0, 0}, 3.14159f, 0},
    {{1, 1, 1}, {1, 1, 1}, 0.75f, 0},
};

// Adds nothing to the base fixture, which supplies the guest memory, Alloc and Call used below;
// the name only groups the test.
class ViewReferenceTest : public rex::testing::GuestTest {};

// Comparing bits also tells the two zeros apart, which a float comparison would not. In the last
// case the eye is on its target, so the script takes atan2(-0.0, 0.0) and expects a pitch of -0.0;
// a guest result of +0.0 fails.
TEST_F(ViewReferenceTest, PoseViewAndInverseMatchNumpySingleStepsBitForBit) {
  std::ostringstream py;
  py << kViewPy;
  // Writes a vector as a Python list. The text has to carry each float exactly, since a rounded
  // digit would give the script another input than the one stored for the guest.
  auto vec = [](const std::array<float, 3>& v) {
    return "[" + PyFloat(v[0]) + ", " + PyFloat(v[1]) + ", " + PyFloat(v[2]) + "]";
  };
  for (const ViewCase& c : kViewCases) {
    // The cast matters: a uint8_t streams as a character, so a flag of 0 would put a NUL byte into
    // the script instead of the digit.
    py << "view(" << vec(c.eye) << ", " << vec(c.target) << ", " << PyFloat(c.roll) << ", " << int(c.reverse) << ")\n";
  }
  const auto reference = RunNumpy(py.str());
  // Leaves before any guest routine is called, and before the result is dereferenced below.
  if (!reference) GTEST_SKIP() << "numpy is not installed";
  constexpr size_t kValues = 2 + 16 + 16;
  // An assertion that ends the test, because the loop indexes the reference without further
  // checks: nine cases of 34 values need 306 floats.
  ASSERT_EQ(reference->size(), std::size(kViewCases) * kValues);

  // The three blocks are shared by all cases; LayViewCase rewrites every input it lays, so none of
  // those carries over to the next case.
  const uint32_t desc = Alloc(camera_desc::kSize), pose = Alloc(camera_pose::kSize), view = Alloc(camera_view::kSize);
  for (size_t i = 0; i < std::size(kViewCases); ++i) {
    const ViewCase& c = kViewCases[i];
    // The messages below name only the element, so the trace is what identifies the failing case.
    SCOPED_TRACE("case " + std::to_string(i));
    LayViewCase(base(), desc, c);
    Call(addr::kCameraPoseFromDesc, {pose, desc});
    // Must follow the pose call: it is given only the pose, so a wrong pose usually shows up in
    // the matrices too.
    Call(addr::kCameraViewBuild, {view, pose});

    // Start of this case's values, for example index 68 for case 2.
    const float* want = reference->data() + kValues * i;
    auto bits = [&](uint32_t at) { return std::bit_cast<uint32_t>(rex::LoadF32(base(), at)); };
    EXPECT_EQ(bits(pose + camera_pose::kPitch), std::bit_cast<uint32_t>(want[0])) << "pitch";
    EXPECT_EQ(bits(pose + camera_pose::kYaw), std::bit_cast<uint32_t>(want[1])) << "yaw";
    // Expectations let the loop go on, so one run reports every differing element. Elements are
    // row by row: k = 7 is row 1, column 3, part of the translation, read 28 bytes into the matrix
    // and compared with want[9].
    for (uint32_t k = 0; k < 16; ++k) {
      EXPECT_EQ(bits(view + camera_view::kView + 4 * k), std::bit_cast<uint32_t>(want[2 + k])) << "view element " << k;
      // The inverse starts at 18, after the two angles and the sixteen view elements.
      EXPECT_EQ(bits(view + camera_view::kInverse + 4 * k), std::bit_cast<uint32_t>(want[18 + k])) << "inverse element " << k;
    }
  }
}

}  // namespace
}  // namespace game::models::testing
