#!/usr/bin/env python3
"""Exact-rational reference for the coprocessor's quad commands.

Every single-precision step is computed exactly with fractions and rounded once to the nearest single
(ties to even); fl() then flushes a denormal result to +0.0. The order of steps is the commands' own.
Inputs and outputs are little-endian 32-bit words, one case after another; the centroid's input begins
with the arc tangent's eleven constants (P K E C D B A H Q M F).

  quad_reference.py MODE INPUT OUTPUT

MODE and the words of a case (in -> out):
  height    q0..q11 px pz                        -> a0 a1 nx ny nz height
  extents   v0..v8 px pz sine cosine             -> x0 x1 mx z1 z2 mz
  centroid  v0..v11 rx ry rz offset divisor      -> x y z heading
  circle    cu cv radius pu pv                   -> signed distance

The circle mode rounds each step of host doubles to single with struct instead (exact for one
operation on singles, the square root included).
"""
import math
import struct
import sys
from fractions import Fraction

from fused_reference import add, fused, mul, neg, round_single, value

ZERO, ONE, MINUS_ONE = 0x00000000, 0x3F800000, 0xBF800000
HALF, QUARTER = 0x3F000000, 0x3E800000
FLT_MAX = 0x7F7FFFFF
VERTICAL_HEIGHT = 0xBDCCCCCD  # -0.1, the data RAM's start-up value


def fl(bits):
    return 0 if (bits & 0x7F800000) == 0 and (bits & 0x7FFFFF) != 0 else bits


def sub(a, b):
    return add(a, neg(b))


def fl_add(a, b):
    return fl(add(a, b))


def fl_sub(a, b):
    return fl(sub(a, b))


def fl_mul(a, b):
    return fl(mul(a, b))


def div(a, b):
    (va, sa), (vb, sb) = value(a), value(b)
    q = va / vb
    return round_single(q) if q != 0 else (sa ^ sb) << 31


def safe_divide(n, d):
    vn, vd = value(n)[0], value(d)[0]
    if vd == 0:
        return FLT_MAX if vn > 0 else (FLT_MAX | 0x80000000) if vn < 0 else ZERO
    return div(n, d)


def ram_divide(n, d):
    return fl(safe_divide(n, d & 0xFFFFFC00))


def counts_as_zero(v):
    return fl_add(ZERO, v) == 0


def below_zero(bits):
    """bits < +0.0, ordered: a NaN is not below."""
    if (bits & 0x7F800000) == 0x7F800000:
        return (bits & 0x7FFFFF) == 0 and bits >> 31 == 1
    return value(bits)[0] < 0


def quad_height(q, px, pz):
    v0, v1, v2 = q[0:3], q[3:6], q[6:9]
    e1x, e1z = fl_sub(v1[0], v2[0]), fl_sub(v1[2], v2[2])
    e0x, e0z = fl_sub(v0[0], v2[0]), fl_sub(v0[2], v2[2])
    ppx, ppz = fl_sub(px, v2[0]), fl_sub(pz, v2[2])
    if counts_as_zero(e0z):
        a1 = ram_divide(ppz, e1z)
    else:
        det = fl_sub(fl_mul(e1x, e0z), fl_mul(e0x, e1z))
        a1 = ram_divide(fl_sub(fl_mul(e0z, ppx), fl_mul(e0x, ppz)), det)
    if counts_as_zero(e0x):
        a0 = ram_divide(fl_sub(fl_mul(e1x, ppz), fl_mul(e1z, ppx)), fl_mul(e0z, e1x))
    else:
        a0 = ram_divide(fl_sub(ppx, fl_mul(a1, e1x)), e0x)
    either = a0 | a1
    u = either if (either & 0x7F800000) == 0x7F800000 else fl_add(ZERO, either)
    if below_zero(u):
        v1, v2 = q[6:9], q[9:12]

    def component(p, r):
        a, b = fl_sub(v2[p], v0[p]), fl_sub(v1[r], v0[r])
        c, d = fl_sub(v2[r], v0[r]), fl_sub(v1[p], v0[p])
        return fl_sub(fl_mul(d, c), fl_mul(b, a))

    nx, ny, nz = component(1, 2), component(2, 0), component(0, 1)
    if counts_as_zero(ny):
        return [a0, a1, nx, ny, nz, VERTICAL_HEIGHT]
    s = fl_add(fl_mul(nz, pz), fl_mul(nx, px))
    for n, c in ((nx, v0[0]), (ny, v0[1]), (nz, v0[2])):
        s = fl_sub(s, fl_mul(n, c))
    return [a0, a1, nx, ny, nz, fl_mul(ram_divide(s, ny), MINUS_ONE)]


def extents(v, px, pz, sine, cosine):
    def coordinate(first, first_ref, f, second, second_ref, g):
        return fl_add(fl_mul(sub(first, first_ref), f), fl_mul(sub(second, second_ref), g))

    def scaled(a, b):
        return fl_mul(HALF, fl_mul(MINUS_ONE, fl_add(a, b)))

    x = [coordinate(v[3 * k + 2], pz, sine, v[3 * k], px, cosine) for k in (0, 1)]
    turned = mul(sine, MINUS_ONE)
    z = [coordinate(v[3 * k], px, turned, v[3 * k + 2], pz, cosine) for k in (1, 2)]
    return [x[0], x[1], scaled(x[0], x[1]), z[0], z[1], scaled(z[0], z[1])]


class ArcTangent:
    def __init__(self, words):
        (self.P, self.K, self.E, self.C, self.D, self.B, self.A, self.H, self.Q, self.M,
         self.F) = words

    def rational(self, t):
        u = mul(t, t)
        n = fused(u, fused(u, fused(u, self.A, self.B), self.C), self.K)
        d = fused(fused(u, add(u, self.D), self.E), u, self.K)
        return div(n, d)

    def radians(self, x, y):
        vx, vy = value(x)[0], value(y)[0]
        above, below = vx < vy, vx < -vy
        if not above and not below:
            if vx == 0:
                return ZERO
            t = div(y, x) & 0xFFFFFE00
            return mul(self.rational(t), t)
        if above != below:
            quarter = self.Q if above else self.M
            if vy == 0:
                return quarter
            t = div(x, y) & 0xFFFFFE00
            return neg(fused(self.rational(t), t, neg(quarter)))
        if vx == 0:
            return self.H
        t = div(y, x) & 0xFFFFFE00
        return fused(self.rational(t), t, neg(self.H) if vy <= 0 else self.H)

    def units(self, x, y):
        a = self.radians(x, y)
        while value(a)[0] < 0:
            a = add(a, self.P)
        if not value(a)[0] < value(self.P)[0]:
            a = sub(a, self.P)
            while not value(a)[0] < value(self.P)[0]:
                a = sub(a, self.P)
        v = value(mul(a, self.F))[0]
        n = int(v)  # toward zero
        n &= 0xFFFF
        return n - 0x10000 if n & 0x8000 else n


def sign_fill(w):
    return (w & 0x807FFFFF) | (0x7F800000 if w & 0x80000000 else 0)


def signed(w):
    return w - (1 << 32) if w & 0x80000000 else w


def single_of(n):
    return round_single(Fraction(n)) if n != 0 else ZERO


def truncate32(bits):
    """Toward zero, saturating; a NaN gives the most negative word."""
    if (bits & 0x7F800000) == 0x7F800000:
        return 0x7FFFFFFF if bits == 0x7F800000 else 0x80000000
    v = value(bits)[0]
    n = int(v)
    return max(-(1 << 31), min((1 << 31) - 1, n)) & 0xFFFFFFFF


def centroid(atan, v, ref, offset, divisor):
    divisor_f = single_of(signed(sign_fill(divisor)))
    offset_f = single_of(signed(sign_fill(offset)))
    reciprocal = safe_divide(ONE, divisor_f)
    out = []
    for k in range(3):
        s = v[k]
        for vertex in (1, 2, 3):
            s = fl_add(s, v[3 * vertex + k])
        out.append(fl_mul(fl_sub(fl_mul(s, QUARTER), ref[k]), reciprocal))
    dz, dx = fl_sub(v[5], v[2]), fl_sub(v[3], v[0])
    heading = single_of(atan.units(dx, dz))
    q = fl_mul(fl_sub(heading, offset_f), reciprocal)
    out.append(sign_fill(truncate32(q)))
    return out


def single(x):
    """x rounded to single with struct, then flushed; as bits."""
    try:
        bits = struct.unpack("<I", struct.pack("<f", x))[0]
    except OverflowError:
        bits = 0x7F800000 if x > 0 else 0xFF800000
    return fl(bits)


def as_float(bits):
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def circle(cu, cv, radius, pu, pv):
    f = as_float
    du = single(f(cu) - f(pu))
    dv = single(f(cv) - f(pv))
    s = single(f(single(f(du) * f(du))) + f(single(f(dv) * f(dv))))
    root = single(math.sqrt(f(s)))
    reciprocal = 0x7F7FFFFF if f(root) == 0 else struct.unpack("<I", struct.pack("<f", 1.0 / f(root)))[0]
    d = single(f(s) * f(reciprocal))
    return [single(f(single(0.0 + f(d))) - f(radius))]


def main():
    mode, source, target = sys.argv[1:4]
    with open(source, "rb") as f:
        data = f.read()
    words = list(struct.unpack("<%dI" % (len(data) // 4), data))
    out = []
    if mode == "height":
        for at in range(0, len(words), 14):
            c = words[at:at + 14]
            out.extend(quad_height(c[:12], c[12], c[13]))
    elif mode == "extents":
        for at in range(0, len(words), 13):
            c = words[at:at + 13]
            out.extend(extents(c[:9], *c[9:13]))
    elif mode == "centroid":
        atan = ArcTangent(words[:11])
        for at in range(11, len(words), 17):
            c = words[at:at + 17]
            out.extend(centroid(atan, c[:12], c[12:15], c[15], c[16]))
    elif mode == "circle":
        for at in range(0, len(words), 5):
            out.extend(circle(*words[at:at + 5]))
    else:
        raise SystemExit("unknown mode " + mode)
    with open(target, "wb") as f:
        f.write(struct.pack("<%dI" % len(out), *out))


if __name__ == "__main__":
    main()
