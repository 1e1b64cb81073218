// The camera and its builders: the perspective, the projection record and the pose against numpy's
// float32 steps (bit for bit) and exact double arithmetic (a few ulp); the view and its inverse and
// the screen projections through the layer's real matrix stack against numpy in double precision;
// and the camera's life without a camera, before and across frames.
#include <array>
#include <cmath>
#include <sstream>

#include "game/graphics/matrix_layout.h"
#include "game/graphics/testing/device_fixture.h"
#include "game/models/addresses.h"
#include "game/models/camera_layout.h"
#include "game/models/testing/numpy_oracle.h"
#include "guest/allocation.h"
#include "view_case.h"

namespace game::models::testing {
namespace {

using Mat = std::array<float, 16>;

struct Params {
  float width, height, fov, n, f;
  uint8_t handed;
};

class CameraTest : public graphics::testing::DeviceTest {
 protected:
  static constexpr Params kDefaults = {1280.0f, 720.0f, 1.0f, 0.5f, 1000.0f, 0};
  static constexpr float kMinimumTangent = 0.01f, kZ0 = 5.0f, kRatio = 0.75f, kScreenFar = 5000.0f;
  static constexpr double kPhi = 0.4;

  void SetUp() override {
    DeviceTest::SetUp();
    Call(gfx::kGlMatrixStacksInit, {gfx::kGlMatrixState});
    template_ = Alloc(64);
    rex::Store32(base(), addr::kProjectionTemplatePointer, template_);
    LayParams(addr::kProjectionDefaults, kDefaults);
    rex::StoreF32(base(), addr::kMinimumTangent, kMinimumTangent);
    rex::StoreF32(base(), addr::kCameraZ0, kZ0);
    rex::StoreF32(base(), addr::kCameraRatio, kRatio);
    rex::StoreF64(base(), addr::kCameraPhi, kPhi);
    rex::StoreF32(base(), addr::kScreenFarDistance, kScreenFar);
    mode_ = Alloc(24);
    SetDisplay(1280, 720);
    display = &FakeAt(gfx::kCoordSpacePrimary).Returns(mode_);
    // The query as the layer answers it: the current projection matrix, transposed into Mat4 order.
    FakeAt(gfx::kGlGetFloatv).Does([](PPCContext& c, uint8_t* b) {
      if (uint32_t(c.r3) != 0x84E4) return;
      const uint32_t m = rex::Load32(b, gfx::kGlMatrixState + graphics::matrix_state::kProjection);
      for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t j = 0; j < 4; ++j) rex::Store32(b, uint32_t(c.r4) + 4 * (4 * i + j), rex::Load32(b, m + 4 * (4 * j + i)));
    });
  }
  void SetDisplay(int32_t w, int32_t h) {
    rex::Store32(base(), mode_ + 4, uint32_t(w));
    rex::Store32(base(), mode_ + 8, uint32_t(h));
  }
  void LayParams(uint32_t at, const Params& p) {
    const float v[5] = {p.width, p.height, p.fov, p.n, p.f};
    for (uint32_t k = 0; k < 5; ++k) rex::StoreF32(base(), at + 4 * k, v[k]);
    rex::Store8(base(), at + projection_params::kHandedness, p.handed);
  }
  uint32_t NewParams(const Params& p) {
    const uint32_t at = Alloc(projection_params::kSize);
    LayParams(at, p);
    return at;
  }
  Mat Read(uint32_t m) {
    Mat out;
    for (uint32_t k = 0; k < 16; ++k) out[k] = rex::LoadF32(base(), m + 4 * k);
    return out;
  }
  float F(uint32_t at) { return rex::LoadF32(base(), at); }
  uint32_t Camera() { return rex::Load32(base(), addr::kCameraPointer); }
  Mat Query(uint32_t routine, uint64_t flag = 0) {
    const uint32_t out = Alloc(64);
    rex::FillGuest(base(), out, 0x7F, 64);
    Call(routine, {out, flag});
    return Read(out);
  }
  // Row-major matrix times (x, y, z, 1), divided by w: normalised device coordinates.
  static std::array<double, 3> Project(const Mat& m, double x, double y, double z) {
    double r[4];
    for (int i = 0; i < 4; ++i) r[i] = m[4 * i] * x + m[4 * i + 1] * y + m[4 * i + 2] * z + m[4 * i + 3];
    return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
  }
  static std::string Py(const Params& p) {
    std::ostringstream s;
    s.precision(9);
    s << "(f(" << p.width << "), f(" << p.height << "), f(" << p.fov << "), f(" << p.n << "), f(" << p.f << "), "
      << int(p.handed) << ")";
    return s.str();
  }

  uint32_t template_ = 0, mode_ = 0;
  rex::testing::Fake* display = nullptr;
};

constexpr Mat kZero{};

std::array<double, 3> Sub3(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return {double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]};
}
double Dot3(const std::array<double, 3>& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// numpy's float32 steps of the perspective and the projection record, in the routines' order.
constexpr const char* kProjectionPy =
    "def persp(p):\n"
    "    w, h, a, n, fr, handed = p\n"
    "    c = f(1) / f(math.tan(np.float64(f(0.5) * a)))\n"
    "    m = [f(0)] * 16\n"
    "    m[14] = f(-1); m[5] = c; m[10] = (n + fr) / (n - fr); m[0] = c * (h / w)\n"
    "    m[11] = ((f(2) * n) * fr) / (n - fr)\n"
    "    if not handed:\n"
    "        m[2], m[6], m[10], m[14] = -m[2], -m[6], -m[10], f(1)\n"
    "    return m\n"
    "def record(p, minimum):\n"
    "    w, h, a, n, fr, handed = p\n"
    "    t = f(math.tan(np.float64(f(0.5) * a)))\n"
    "    d = (h / (minimum if t < minimum else t)) * f(0.5)\n"
    "    x, y = f(0.5) * w, f(0.5) * h\n"
    "    normals = []\n"
    "    for v in ([d, f(0), -x], [-d, f(0), -x], [f(0), d, -y], [f(0), -d, -y]):\n"
    "        length = np.sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2])\n"
    "        if length != 0:\n"
    "            inv = f(1) / length\n"
    "            v = [e * inv for e in v]\n"
    "        normals += v\n"
    "    return [t, d] + normals\n";

TEST_F(CameraTest, PerspectiveAndRecordMatchNumpyBitForBitAndDoubleToAFewUlp) {
  const Params cases[] = {{1280, 720, 1.0f, 0.5f, 1000, 0}, {1280, 720, 1.0f, 0.5f, 1000, 1},
                          {640, 480, 0.25f, 2.0f, 50, 1},   {100, 300, 2.5f, 0.125f, 7, 0},
                          {1280, 720, 0.001f, 1.0f, 10, 0}};  // the last one's tangent is clamped
  std::ostringstream py;
  py << kProjectionPy;
  for (const Params& p : cases) py << "out(persp(" << Py(p) << ") + record(" << Py(p) << ", f(0.01)))\n";
  const auto reference = RunNumpy(py.str());
  if (!reference) GTEST_SKIP() << "numpy is not installed";
  ASSERT_EQ(reference->size(), std::size(cases) * 30);
  const uint32_t m = Alloc(64), r = Alloc(projection_record::kSize);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Params& p = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    const float* want = reference->data() + 30 * i;
    const uint32_t params = NewParams(p);
    Call(addr::kPerspectiveFromParams, {m, params});
    const Mat got = Read(m);
    int non_zero = 0;
    for (int k = 0; k < 16; ++k) {
      EXPECT_EQ(std::bit_cast<uint32_t>(got[k]), std::bit_cast<uint32_t>(want[k])) << "element " << k;
      non_zero += got[k] != 0.0f;
    }
    EXPECT_EQ(non_zero, 5);
    EXPECT_EQ(got[14], p.handed ? -1.0f : 1.0f);
    // The exact perspective in double precision.
    const double c = 1.0 / std::tan(0.5 * p.fov), sign = p.handed ? 1.0 : -1.0;
    EXPECT_TRUE(WithinUlps(got[0], c * p.height / p.width, 4, 0));
    EXPECT_TRUE(WithinUlps(got[5], c, 4, 0));
    EXPECT_TRUE(WithinUlps(got[10], sign * (p.n + p.f) / (p.n - p.f), 4, 0));
    EXPECT_TRUE(WithinUlps(got[11], 2.0 * p.n * p.f / (p.n - p.f), 4, 0));

    Call(addr::kProjectionRecordBuild, {r, params});
    EXPECT_EQ(Result(), r);
    EXPECT_EQ(Read(r), got);
    EXPECT_EQ(rex::LoadF64(base(), r + projection_record::kAspect), double(p.width) / double(p.height));
    EXPECT_EQ(rex::Load8(base(), r + projection_record::kFlag), p.handed);
    EXPECT_EQ(F(r + projection_record::kParams + projection_params::kFar), p.f);
    EXPECT_EQ(F(r + projection_record::kHalfTangent), want[16]);
    EXPECT_EQ(F(r + projection_record::kImagePlane), want[17]);
    for (uint32_t k = 0; k < 12; ++k) EXPECT_EQ(F(r + projection_record::kLeftNormal + 4 * k), want[18 + k]) << "normal value " << k;
    const double t = std::max(std::tan(0.5 * p.fov), double(kMinimumTangent)), d = 0.5 * p.height / t;
    EXPECT_TRUE(WithinUlps(F(r + projection_record::kImagePlane), d, 4, 0));
    const double len = std::hypot(d, 0.5 * p.width);
    EXPECT_TRUE(WithinUlps(F(r + projection_record::kLeftNormal), d / len, 4));
    EXPECT_TRUE(WithinUlps(F(r + projection_record::kLeftNormal + 8), -0.5 * p.width / len, 4));
  }
  // The clamped case keeps the unclamped tangent in its field.
  EXPECT_LT(F(r + projection_record::kHalfTangent), kMinimumTangent);
}

TEST_F(CameraTest, TemplateElementsThePerspectiveDoesNotWriteKeepTheirValues) {
  for (uint32_t k = 0; k < 16; ++k) rex::StoreF32(base(), template_ + 4 * k, 100.0f + k);
  const uint32_t m = Alloc(64);
  Call(addr::kPerspectiveFromParams, {m, NewParams(kDefaults)});
  const Mat got = Read(m);
  for (int k : {1, 3, 4, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(got[k], 100.0f + k) << k;
  EXPECT_EQ(got[2], -102.0f);  // negated with the handedness flag clear
  EXPECT_EQ(got[6], -106.0f);
}

TEST_F(CameraTest, NanTangentPassesTheClamp) {
  const uint32_t r = Alloc(projection_record::kSize);
  Call(addr::kProjectionRecordBuild, {r, NewParams({1280, 720, NAN, 0.5f, 100, 0})});
  EXPECT_TRUE(std::isnan(F(r + projection_record::kHalfTangent)));
  EXPECT_TRUE(std::isnan(F(r + projection_record::kImagePlane)));
}

TEST_F(CameraTest, PoseAndBlockBFieldOfViewMatchNumpy) {
  std::ostringstream py;
  py.precision(17);
  py << "def angles(dx, dy, dz):\n"
        "    s = f(dz * dz)\n"
        "    h = f(np.float64(dx) * np.float64(dx) + np.float64(s))\n"
        "    return [f(math.atan2(-np.float64(dy), np.float64(f(math.sqrt(h))))), f(math.atan2(np.float64(dx), np.float64(dz)))]\n"
        "out(angles(f(-2), f(-2), f(-2)) + angles(f(2), f(2), f(2)))\n"
        "out([f(2) * f(math.atan(np.float64(f(" << double(kRatio) << ") * f(math.tan(" << kPhi << ")))))])\n";
  const auto reference = RunNumpy(py.str());
  if (!reference) GTEST_SKIP() << "numpy is not installed";
  ASSERT_EQ(reference->size(), 5u);

  Call(addr::kCameraCreate);
  const uint32_t c = Camera();
  ASSERT_NE(c, 0u);
  const uint32_t pose = Alloc(camera_pose::kSize), desc = c + camera::kDesc;
  for (uint8_t reverse : {0, 1}) {
    rex::Store8(base(), desc + camera_desc::kReverse, reverse);
    Call(addr::kCameraPoseFromDesc, {pose, desc});
    const float* want = reference->data() + 2 * reverse;
    EXPECT_EQ(F(pose + camera_pose::kPitch), want[0]);
    EXPECT_EQ(F(pose + camera_pose::kYaw), want[1]);
    EXPECT_EQ(rex::Load8(base(), pose + camera_pose::kReverse), reverse);
  }
  rex::Store8(base(), desc + camera_desc::kReverse, 0);
  Call(addr::kCameraPoseFromDesc, {pose, desc});
  EXPECT_NEAR(F(pose + camera_pose::kYaw), -2.35619, 1e-5);
  EXPECT_NEAR(F(pose + camera_pose::kPitch), 0.61548, 1e-5);
  EXPECT_TRUE(WithinUlps(F(pose + camera_pose::kYaw), std::atan2(-2.0, -2.0), 2));
  EXPECT_TRUE(WithinUlps(F(pose + camera_pose::kPitch), std::atan2(2.0, std::sqrt(8.0)), 2));

  const float fov = F(desc + camera_desc::kBlockB + projection_params::kFieldOfView);
  EXPECT_EQ(fov, (*reference)[4]);
  EXPECT_TRUE(WithinUlps(fov, 2.0 * std::atan(kRatio * std::tan(kPhi)), 4));
  EXPECT_EQ(F(desc + camera_desc::kBlockB + projection_params::kFar), kScreenFar);
  EXPECT_EQ(F(desc + camera_desc::kBlockA + projection_params::kFar), kDefaults.f);
  EXPECT_EQ(F(desc + camera_desc::kBlockA + projection_params::kWidth), 1280.0f);
  for (uint32_t k = 0; k < projection_params::kSize; ++k) {
    EXPECT_EQ(rex::Load8(base(), desc + camera_desc::kBlockC + k), rex::Load8(base(), desc + camera_desc::kBlockB + k)) << k;
  }
  // The spare descriptions hold the defaults: eye (0, 1, Z0).
  EXPECT_EQ(F(c + camera::kSpareDescs + camera_desc::kEye + 8), kZ0);
  EXPECT_EQ(F(c + camera::kSpareDescs + camera_desc::kSize + camera_desc::kTarget + 4), 1.0f);
}

TEST_F(CameraTest, ViewAndInverseAgreeWithDoubleRotationsAndLookAlongPositiveZ) {
  const ViewCase cases[] = {{{2, 2, 2}, {0, 0, 0}, 0.0f, 0},
                            {{2, 2, 2}, {0, 0, 0}, 0.0f, 1},
                            {{-3, 1.5f, 7}, {1, -2, 0.5f}, 0.3f, 0},
                            {{10, -4, 0.25f}, {0, 3, -6}, -1.2f, 1}};
  const uint32_t desc = Alloc(camera_desc::kSize), pose = Alloc(camera_pose::kSize), view = Alloc(camera_view::kSize);
  for (const ViewCase& c : cases) {
    SCOPED_TRACE("eye " + std::to_string(c.eye[0]) + " reverse " + std::to_string(c.reverse));
    LayViewCase(base(), desc, c);
    Call(addr::kCameraPoseFromDesc, {pose, desc});
    Call(addr::kCameraViewBuild, {view, pose});
    const double pitch = F(pose + camera_pose::kPitch), yaw = F(pose + camera_pose::kYaw);
    EXPECT_EQ(F(view + camera_view::kYaw), float(yaw));
    EXPECT_EQ(rex::Load8(base(), view + camera_view::kReverseCopy), c.reverse);
    // Rz(-roll)·Rx(-pitch)·Ry(-yaw)·T(-eye) in double precision.
    auto mul = [](const std::array<double, 16>& a, const std::array<double, 16>& b) {
      std::array<double, 16> r{};
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
          for (int k = 0; k < 4; ++k) r[4 * i + j] += a[4 * i + k] * b[4 * k + j];
      return r;
    };
    const double cz = std::cos(-double(c.roll)), sz = std::sin(-double(c.roll));
    const double cx = std::cos(-pitch), sx = std::sin(-pitch), cy = std::cos(-yaw), sy = std::sin(-yaw);
    const std::array<double, 16> rz = {cz, -sz, 0, 0, sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::array<double, 16> rx = {1, 0, 0, 0, 0, cx, -sx, 0, 0, sx, cx, 0, 0, 0, 0, 1};
    const std::array<double, 16> ry = {cy, 0, sy, 0, 0, 1, 0, 0, -sy, 0, cy, 0, 0, 0, 0, 1};
    const std::array<double, 16> t = {1, 0, 0, -c.eye[0], 0, 1, 0, -c.eye[1], 0, 0, 1, -c.eye[2], 0, 0, 0, 1};
    const std::array<double, 16> want = mul(mul(mul(rz, rx), ry), t);
    const Mat got = Read(view + camera_view::kView), inverse = Read(view + camera_view::kInverse);
    for (int k = 0; k < 16; ++k) EXPECT_TRUE(WithinUlps(got[k], want[k], 16, 8)) << "element " << k;
    // The inverse undoes the view.
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += double(got[4 * i + k]) * inverse[4 * k + j];
        EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-5) << i << "," << j;
      }
    }
    // The target lies on the view's z axis: positive z ahead, negative with the reverse flag.
    const std::array<double, 3> v = Project(got, c.target[0], c.target[1], c.target[2]);
    const double distance = std::sqrt(double(Dot3(Sub3(c.target, c.eye))));
    EXPECT_NEAR(v[0], 0.0, 1e-5 * distance);
    EXPECT_NEAR(v[1], 0.0, 1e-5 * distance);
    EXPECT_NEAR(v[2], c.reverse ? -distance : distance, 1e-5 * distance);
  }
}

TEST_F(CameraTest, TransformPointMayWorkInPlace) {
  const uint32_t m = Alloc(64), p = Alloc(12), q = Alloc(12);
  const Mat rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1};
  for (uint32_t k = 0; k < 16; ++k) rex::StoreF32(base(), m + 4 * k, rows[k]);
  for (uint32_t k = 0; k < 3; ++k) rex::StoreF32(base(), p + 4 * k, 0.5f + k);
  Call(addr::kTransformPoint, {m, p, q});
  Call(addr::kTransformPoint, {m, p, p});
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(F(p + 4 * k), F(q + 4 * k));
  EXPECT_EQ(F(q), 1 * 0.5f + 2 * 1.5f + 3 * 2.5f + 4);
}

// numpy's frustum (the layer's: depth mapped to 0..1) times look-at, in double precision.
constexpr const char* kScreenPy =
    "def unit(v):\n"
    "    n = np.sqrt(np.dot(v, v))\n"
    "    return v / n if n != 0 else v\n"
    "def frustum(l, r, b, t, n, fr):\n"
    "    P = np.zeros((4, 4)); P[0,0] = 2*n/(r-l); P[1,1] = 2*n/(t-b)\n"
    "    P[0,2] = (r+l)/(r-l); P[1,2] = (t+b)/(t-b); P[2,2] = -fr/(fr-n); P[3,2] = -1; P[2,3] = -(n*fr)/(fr-n)\n"
    "    return P\n"
    "def lookat(e, c, up):\n"
    "    e, c = np.array(e, dtype=np.float64), np.array(c, dtype=np.float64)\n"
    "    fw = unit(c - e); s = unit(np.cross(fw, up)); u = np.cross(s, fw)\n"
    "    M = np.identity(4); M[0,0:3] = s; M[1,0:3] = u; M[2,0:3] = -fw\n"
    "    T = np.identity(4); T[0:3,3] = -e\n"
    "    return M @ T\n"
    "def screen(W, H, n, fr, d, hx):\n"
    "    hy = n / d * 0.5 * H\n"
    "    out((frustum(-hx, hx, hy, -hy, n, fr) @ lookat([W/2, H/2, d], [W/2, H/2, 0], [0, 1, 0])).reshape(16))\n";

TEST_F(CameraTest, ScreenProjectionsPutThePlaneZeroOnThePixelGrid) {
  struct Case {
    int32_t w, h;
    Params p;
    bool by_aspect;
  };
  const Case cases[] = {{1280, 720, {1280, 720, 0.8f, 0.5f, 5000, 0}, false},
                        {1280, 720, {1280, 720, 0.2f, 10.0f, 900, 0}, false},
                        {640, 480, {1280, 720, 1.4f, 0.25f, 100, 0}, false},
                        {1280, 720, {1280, 720, 0.8f, 0.5f, 5000, 0}, true},
                        {640, 480, {640, 480, 2.0f, 1.0f, 300, 0}, true},
                        {1280, 720, {640, 480, 0.8f, 0.5f, 5000, 0}, true}};  // aspect 4:3 on a 16:9 display
  const uint32_t r = Alloc(projection_record::kSize);
  std::vector<Mat> got;
  std::ostringstream py;
  py.precision(17);
  py << kScreenPy;
  for (const Case& c : cases) {
    SetDisplay(c.w, c.h);
    Call(c.by_aspect ? addr::kScreenProjectionByAspect : addr::kScreenProjectionByWidth, {r, NewParams(c.p)});
    EXPECT_EQ(Result(), r);
    got.push_back(Read(r));
    const double d = F(r + projection_record::kImagePlane), n = c.p.n;
    const double aspect = rex::LoadF64(base(), r + projection_record::kAspect);
    const double hx = n / d * 0.5 * (c.by_aspect ? c.h * aspect : c.w);
    py << "screen(" << c.w << ", " << c.h << ", " << n << ", " << double(c.p.f) << ", " << d << ", " << hx << ")\n";
    // The layer is left in projection mode with this projection current.
    EXPECT_EQ(rex::Load32(base(), gfx::kGlMatrixState + graphics::matrix_state::kMode), 0x1701u);
  }
  const auto reference = RunNumpy(py.str());
  if (!reference) GTEST_SKIP() << "numpy is not installed";
  ASSERT_EQ(reference->size(), 16 * std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    for (int k = 0; k < 16; ++k) {
      float scale = 1.0f;
      for (int j = 0; j < 4; ++j) scale = std::max(scale, std::fabs((*reference)[16 * i + 4 * (k / 4) + j]));
      EXPECT_NEAR(got[i][k], (*reference)[16 * i + k], 16 * scale * 0x1p-24f) << "element " << k;
    }
    // The corners of the display, on the plane z = 0.
    const double scale = c.by_aspect ? double(c.w) / (c.h * (double(c.p.width) / c.p.height)) : 1.0;
    const auto top_left = Project(got[i], 0, 0, 0), bottom_right = Project(got[i], c.w, c.h, 0);
    const auto centre = Project(got[i], c.w / 2.0, c.h / 2.0, 0);
    EXPECT_NEAR(top_left[0], -scale, 1e-5);
    EXPECT_NEAR(top_left[1], 1.0, 1e-5);
    EXPECT_NEAR(bottom_right[0], scale, 1e-5);
    EXPECT_NEAR(bottom_right[1], -1.0, 1e-5);
    EXPECT_NEAR(centre[0], 0.0, 1e-6);
    EXPECT_NEAR(centre[1], 0.0, 1e-6);
  }
}

TEST_F(CameraTest, WithoutACameraQueriesGiveZeroAndTheFrameTouchesNothing) {
  EXPECT_EQ(Camera(), 0u);
  const uint32_t mode = rex::Load32(base(), gfx::kGlMatrixState + graphics::matrix_state::kMode);
  const uint32_t projection = rex::Load32(base(), gfx::kGlMatrixState + graphics::matrix_state::kProjection);
  const Mat before = Read(projection);
  Call(addr::kCameraFrame);
  EXPECT_EQ(display->count(), 0u);
  EXPECT_EQ(rex::Load32(base(), gfx::kGlMatrixState + graphics::matrix_state::kMode), mode);
  EXPECT_EQ(Read(projection), before);
  EXPECT_EQ(Query(addr::kCameraGetProjection), kZero);
  EXPECT_EQ(Query(addr::kCameraGetMatrix, 0), kZero);
  EXPECT_EQ(Query(addr::kCameraGetMatrix, 1), kZero);
  EXPECT_EQ(Query(addr::kCameraGetView), kZero);
}

TEST_F(CameraTest, CameraLifeFromCreationAcrossFramesToDestruction) {
  const size_t live = guest::DefaultHeapLiveBlocks();
  Call(addr::kCameraCreate);
  const uint32_t c = Camera();
  ASSERT_NE(c, 0u);
  for (uint32_t routine : {addr::kCameraGetProjection, addr::kCameraGetView}) EXPECT_EQ(Query(routine), kZero);
  EXPECT_EQ(Query(addr::kCameraGetMatrix, 1), kZero);

  rex::Store8(base(), c + camera::kPending, 1);
  Call(addr::kCameraFrame);
  EXPECT_EQ(rex::Load8(base(), c + camera::kCurrent), 1);
  EXPECT_EQ(rex::Load8(base(), c + camera::kPending), 0);
  const Mat view = Query(addr::kCameraGetView), projection = Query(addr::kCameraGetProjection);
  EXPECT_EQ(view, Read(c + camera::kView + camera_view::kView));
  EXPECT_EQ(projection, Read(c + camera::Projection(0)));
  EXPECT_EQ(projection[14], 1.0f);  // the defaults' mirrored-depth form
  // Blocks B and C are equal and fit the display: the two screen projections agree.
  const Mat screen1 = Query(addr::kCameraGetMatrix, 0), screen2 = Query(addr::kCameraGetMatrix, 0x100);
  EXPECT_EQ(screen2, Query(addr::kCameraGetMatrix, 0));  // only the flag's low byte counts
  const Mat flagged = Query(addr::kCameraGetMatrix, 1);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(flagged[k], screen1[k], 1e-6 * std::max(1.0f, std::fabs(screen1[k])));
  // After the frame the layer holds projection 2 as its current projection matrix.
  const uint32_t current = rex::Load32(base(), gfx::kGlMatrixState + graphics::matrix_state::kProjection);
  const Mat stacked = Read(current);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(stacked[4 * j + i], flagged[4 * i + j]);

  Call(addr::kCameraFrame);
  EXPECT_EQ(rex::Load8(base(), c + camera::kCurrent), 0);  // the pending flag lasted one frame

  // A display change keeps the blocks' sizes; the screen projection follows the new display.
  SetDisplay(640, 480);
  Call(addr::kCameraFrame);
  EXPECT_EQ(F(c + camera::kDesc + camera_desc::kBlockB + projection_params::kWidth), 1280.0f);
  EXPECT_EQ(F(c + camera::kDesc + camera_desc::kBlockB + projection_params::kHeight), 720.0f);
  const Mat moved = Query(addr::kCameraGetMatrix, 0);
  const auto corner = Project(moved, 640, 480, 0);
  EXPECT_NEAR(corner[0], 1.0, 1e-5);
  EXPECT_NEAR(corner[1], -1.0, 1e-5);

  Call(addr::kCameraDestroy);
  EXPECT_EQ(Camera(), 0u);
  EXPECT_EQ(guest::DefaultHeapLiveBlocks(), live);
  EXPECT_EQ(Query(addr::kCameraGetView), kZero);
}

}  // namespace
}  // namespace game::models::testing
