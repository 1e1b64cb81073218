#!/usr/bin/python3
"""Exact answers for the parameter merge: rational arithmetic on the float32 inputs, rounded once to
float32 (round to nearest, ties to even) where the merge rounds.

  pairs DIR   in.f32: cases of eight floats (W.o, W.s, B.o, B.s, W.v, W.vs, B.v, B.vs)
              -> out.f32: four floats per case: the composed pair (W.o + W.s * B.o, W.s * B.s), each
              rounded once, and the complement pair (1 - (r(1 - W.v) + W.vs * r(1 - B.v)), W.vs * B.vs)
              with the inner sum rounded once and the final difference rounded once
"""
import struct
import sys
from fractions import Fraction


def single(x):
    """The float32 nearest to the rational x (ties to even), as a Fraction."""
    if x == 0:
        return Fraction(0)
    sign = -1 if x < 0 else 1
    a = abs(x)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    if Fraction(2) ** (e + 1) <= a:
        e += 1
    shift = 23 - e if e >= -126 else 149
    scaled = a * Fraction(2) ** shift
    n, rest = divmod(scaled.numerator, scaled.denominator)
    twice = 2 * rest
    if twice > scaled.denominator or (twice == scaled.denominator and n % 2 == 1):
        n += 1
    return sign * Fraction(n) / Fraction(2) ** shift


def main():
    command, folder = sys.argv[1], sys.argv[2]
    if command != "pairs":
        sys.exit(2)
    data = open(f"{folder}/in.f32", "rb").read()
    values = [Fraction(v) for v in struct.unpack(f"<{len(data) // 4}f", data)]
    out = []
    one = Fraction(1)
    for i in range(0, len(values), 8):
        wo, ws, bo, bs, wv, wvs, bv, bvs = values[i:i + 8]
        out += [single(wo + ws * bo), single(ws * bs)]
        inner = single(single(one - wv) + wvs * single(one - bv))
        out += [single(one - inner), single(wvs * bvs)]
    with open(f"{folder}/out.f32", "wb") as f:
        f.write(struct.pack(f"<{len(out)}f", *[float(v) for v in out]))


main()
