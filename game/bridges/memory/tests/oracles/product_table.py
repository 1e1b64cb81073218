#!/usr/bin/env python3
"""Reference product table: 32 rows of 64 entries from step A, base B and scale S.

usage: product_table.py A B S_BITS ONE_BITS OUT
S_BITS and ONE_BITS are the single-precision bit patterns of the scale and of the image's 1.0.
Writes the 2048 entries (row-major) as little-endian 16-bit values to OUT.
"""
import math
import struct
import sys

import numpy as np


def single(bits):
    return np.frombuffer(struct.pack('<I', bits), dtype=np.float32)[0]


def entry(t, b, s, one):
    if not s == one:  # a NaN scale compares unequal too
        with np.errstate(all='ignore'):
            p = float(np.float32(t) * s)  # single-precision product
        if math.isnan(p):
            q = -(1 << 63)
        elif p >= 2.0 ** 63:
            q = (1 << 63) - 1
        elif p < -(2.0 ** 63):
            q = -(1 << 63)
        else:
            q = math.trunc(p)
        t = q & 0xFFFFFFFF
    v = 0 if t == 0 else (t + b * 64) & 0xFFFFFFFF
    index = v >> 6
    return index if index < 256 else 0xFFFF


def main():
    a, b = int(sys.argv[1], 0), int(sys.argv[2], 0)
    s, one = single(int(sys.argv[3], 0)), single(int(sys.argv[4], 0))
    values = [entry((j * k * a) & 0xFFFFFFFF, b, s, one) for k in range(32) for j in range(64)]
    with open(sys.argv[5], 'wb') as out:
        out.write(struct.pack('<2048H', *values))


if __name__ == '__main__':
    main()
