#pragma once
// Host forms of matrix routines for callers that make many of them in a row (the drawing transforms a
// vertex at a time). A caller runs a host form instead of calling the routine only while the routine
// still stands at its address (rex::OwnFunctionsStand over the list named beside the form), so a hook
// or a test's fake there still sees every call once it is installed.

#include <array>
#include <cstdint>

#include "game/core/addresses.h"
#include "rex/dispatcher.h"
#include "rex/ppc_context.h"

namespace game::core {

// The point transform's registered body: r3 = matrix, r4 = point, r5 = out.
void Mat4TransformPoint(PPCContext& ctx, uint8_t* base);
inline constexpr rex::OwnFunction kPointTransformRoutine[] = {{addr::kMat4TransformPoint, &Mat4TransformPoint}};

// `count` points of a strided array transformed in place, each as Mat4TransformPoint with the matrix
// at `matrix` makes it, bit for bit: point k's x and y are the words at first + k * stride (its z the
// next word, or 0.0 with `z_zero`), and the first `words` (2 or 3) words of its result replace them.
// The matrix is read once: the points must not overlap its top three rows (48 bytes), and the array
// lies in one block of guest memory.
void TransformPointsInPlace(uint8_t* base, uint32_t matrix, uint32_t first, uint32_t stride, uint32_t count,
                            bool z_zero, uint32_t words);

// `count` points held on the host, each transformed as Mat4TransformPoint makes it of the same three
// values, bit for bit: point k's three result words go to out + k * stride. The matrix is read once:
// the results must not overlap its top three rows, and they lie in one block of guest memory.
void TransformPointsTo(uint8_t* base, uint32_t matrix, const float (*points)[3], uint32_t count, uint32_t out,
                       uint32_t stride);

// A 4x4 matrix in host order (row-major, points as column vectors), as guest memory holds it.
using Mat4 = std::array<float, 16>;
Mat4 LoadMat4(const uint8_t* base, uint32_t m);
void StoreMat4(uint8_t* base, uint32_t m, const Mat4& v);

// The registered bodies of the routines that place a drawn item: the translation matrix, the
// rotations (each takes its sine and cosine from whatever stands at SinCos's address), the axis
// scaling, the translation step and the product.
void Mat4Translation(PPCContext& ctx, uint8_t* base);
void Mat4RotateX(PPCContext& ctx, uint8_t* base);
void Mat4RotateY(PPCContext& ctx, uint8_t* base);
void Mat4RotateZ(PPCContext& ctx, uint8_t* base);
void Mat4ScaleAxes(PPCContext& ctx, uint8_t* base);
void Mat4Translate(PPCContext& ctx, uint8_t* base);
void Mat4Multiply(PPCContext& ctx, uint8_t* base);
inline constexpr rex::OwnFunction kPlacementRoutines[] = {
    {addr::kMat4Translation, &Mat4Translation}, {addr::kMat4RotateX, &Mat4RotateX},
    {addr::kMat4RotateY, &Mat4RotateY},         {addr::kMat4RotateZ, &Mat4RotateZ},
    {addr::kMat4ScaleAxes, &Mat4ScaleAxes},     {addr::kMat4Translate, &Mat4Translate},
    {addr::kMat4Multiply, &Mat4Multiply}};

// Host forms of the steps without a sine: each runs the very code of its routine, so it makes the
// routine's result bit for bit given the values the routine would read (Mat4Translation's vector;
// Mat4ScaleAxes' and Mat4Translate's f1-f3; Mat4Multiply's a·b). A rotation is made by its body.
Mat4 TranslationOf(float x, float y, float z);
void ScaleAxesOf(Mat4& m, float sx, float sy, float sz);
void TranslateBy(Mat4& m, float x, float y, float z);
Mat4 Product(const Mat4& a, const Mat4& b);

// The sine and cosine routine's registered body (f1 = angle, r4 = sine out, r5 = cosine out) and its
// host form, which is its very code: the values it stores, bit for bit.
void SinCos(PPCContext& ctx, uint8_t* base);
inline constexpr rex::OwnFunction kSineCosineRoutine[] = {{addr::kSinCos, &SinCos}};
void SineCosineOf(float angle, float& sine, float& cosine);
// The rotation about x, y or z (axis 0, 1, 2) as Mat4RotateX/Y/Z make it of a matrix holding m with
// f1 = angle, while SinCos stands as well (kSineCosineRoutine): the routine's code with the host
// form's sine and cosine.
void RotateBy(Mat4& m, uint32_t axis, float angle);

}  // namespace game::core
