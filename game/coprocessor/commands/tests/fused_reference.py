#!/usr/bin/env python3
"""Exact-rational reference for the coprocessor's matrix commands.

Every single-precision product, sum and fused multiply-add is computed exactly with fractions and
rounded once to the nearest single (ties to even), signed zeros by the IEEE rules. Inputs and outputs
are little-endian 32-bit words, one case after another.

  fused_reference.py MODE INPUT OUTPUT

MODE and the words of a case (in -> out):
  translate  m0..m11 tx ty tz     -> m0..m11
  scale      m0..m11 sx sy sz     -> m0..m11
  rotx/roty/rotz  m0..m11 s k     -> m0..m11   (s, k: the angle table's sine and cosine entries)
  transform  m0..m11 px py pz     -> x y z
"""
import struct
import sys
from fractions import Fraction

SIGN = 0x80000000


def value(bits):
    """(exact value, sign bit) of a finite single."""
    sign = bits >> 31
    exponent = (bits >> 23) & 0xFF
    mantissa = bits & 0x7FFFFF
    if exponent == 0xFF:
        raise ValueError("the reference takes finite values only")
    if exponent == 0:
        magnitude = Fraction(mantissa, 1 << 149)
    else:
        magnitude = Fraction((1 << 23) | mantissa) * Fraction(2) ** (exponent - 150)
    return (-magnitude if sign else magnitude), sign


def round_single(q):
    """The single nearest to the non-zero rational q, ties to even; overflow gives infinity."""
    sign = 0
    if q < 0:
        sign, q = 1, -q
    e = q.numerator.bit_length() - q.denominator.bit_length()
    if Fraction(2) ** e > q:
        e -= 1
    e = max(e, -126)
    scaled = q * Fraction(2) ** (23 - e)
    n, rest = divmod(scaled.numerator, scaled.denominator)
    twice = 2 * rest
    if twice > scaled.denominator or (twice == scaled.denominator and n % 2 == 1):
        n += 1
    if n == 1 << 24:
        n, e = 1 << 23, e + 1
    if e > 127:
        return (sign << 31) | 0x7F800000
    if n < (1 << 23):
        return (sign << 31) | n
    return (sign << 31) | ((e + 127) << 23) | (n - (1 << 23))


def fused(a, b, c):
    """a * b + c rounded once."""
    (va, sa), (vb, sb), (vc, sc) = value(a), value(b), value(c)
    product = va * vb
    total = product + vc
    if total != 0:
        return round_single(total)
    product_sign = sa ^ sb
    if product == 0 and vc == 0 and product_sign == sc:
        return sc << 31
    return 0


def mul(a, b):
    (va, sa), (vb, sb) = value(a), value(b)
    p = va * vb
    return round_single(p) if p != 0 else (sa ^ sb) << 31


def add(a, b):
    return fused(0x3F800000, a, b)


def neg(a):
    return a ^ SIGN


def fms(a, b, c):
    return fused(a, b, neg(c))


def translate(m, t):
    tx, ty, tz = t
    x = fused(tx, m[0], fused(ty, m[3], mul(tz, m[6])))
    y = fused(tz, m[7], fused(tx, m[1], mul(m[4], ty)))
    z = fused(tz, m[8], fused(tx, m[2], mul(ty, m[5])))
    out = list(m)
    out[9], out[10], out[11] = add(x, m[9]), add(y, m[10]), add(z, m[11])
    return out


def scale(m, f):
    return [mul(m[k], f[k // 3]) for k in range(9)] + list(m[9:])


def rotate(m, s, k, p, q, fuse_p_s):
    out = list(m)
    for i in range(3):
        pi, qi = m[p + i], m[q + i]
        out[p + i] = fms(pi, k, mul(qi, s))
        out[q + i] = fused(pi, s, mul(k, qi)) if fuse_p_s else fused(qi, k, mul(s, pi))
    return out


def transform(m, pt):
    px, py, pz = pt
    x = fused(px, m[0], fused(pz, m[6], mul(py, m[3])))
    y = fused(px, m[1], fused(pz, m[7], mul(py, m[4])))
    z = fused(px, m[2], fused(pz, m[8], mul(m[5], py)))
    return [add(x, m[9]), add(y, m[10]), add(z, m[11])]


MODES = {
    "translate": (3, lambda m, a: translate(m, a)),
    "scale": (3, lambda m, a: scale(m, a)),
    "rotx": (2, lambda m, a: rotate(m, a[0], a[1], 3, 6, False)),
    "roty": (2, lambda m, a: rotate(m, a[0], a[1], 6, 0, True)),
    "rotz": (2, lambda m, a: rotate(m, a[0], a[1], 0, 3, False)),
    "transform": (3, lambda m, a: transform(m, a)),
}


def main():
    mode, source, target = sys.argv[1:4]
    extra, compute = MODES[mode]
    with open(source, "rb") as f:
        data = f.read()
    words = struct.unpack("<%dI" % (len(data) // 4), data)
    size = 12 + extra
    out = []
    for at in range(0, len(words), size):
        case = words[at:at + size]
        out.extend(compute(case[:12], case[12:]))
    with open(target, "wb") as f:
        f.write(struct.pack("<%dI" % len(out), *out))


if __name__ == "__main__":
    main()
