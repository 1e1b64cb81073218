#!/usr/bin/env python3
"""Writes the sound data's embedded tables with the bank writer's "@UTF" table writer and answers, from
the values it wrote, what reading them must give. Usage: sound_tables.py CASE, CASE one of:
  curves      a curve-set table of four curves (the last without points) with their point tables in
              its data pool
  empty       a curve-set table without rows
  broken-N    three curves whose N-th point table (0-based) is not a table
  regions     a sound's region table: three regions of its sample bytes
  regions-loop  the same with the second region looping
Output, one item per line:
  K <bits>                          the code scale laid for the reader (single 1/65535)
  TABLE <hex>                       the table image
  CURVE <i> <kind> <count>          curve i's target kind and point count
  POINT <i> <j> <x bits> <y bits>   point j of curve i: single(single(max - min) * single(single(code) * k) + min),
                                    the last step rounded once (exact rational arithmetic)
  REGION <offset> <size> <loop>     a region's offset from the table image's start and its size
"""
import os
import sys
from fractions import Fraction

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "audio_b_modules", "data",
                                "tests", "oracles"))
from bank_oracle import BLOCK, F32, U8, U16, bits, table  # noqa: E402

K = np.float32(1.0) / np.float32(65535.0)


def round_single(q):
    """The single nearest to the rational q (ties to even)."""
    f = np.float32(float(q))
    best = f
    for c in (np.nextafter(f, np.float32(-np.inf)), np.nextafter(f, np.float32(np.inf))):
        d, e = abs(Fraction(float(c)) - q), abs(Fraction(float(best)) - q)
        if d < e or (d == e and bits(c) % 2 == 0):
            best = c
    return best


def coordinate(code, hi, lo):
    span = np.float32(hi) - np.float32(lo)
    scaled = np.float32(np.float32(code) * K)
    return round_single(Fraction(float(span)) * Fraction(float(scaled)) + Fraction(float(np.float32(lo))))


def points_table(codes):
    return table(b"points", [(b"x", U16), (b"y", U16)], [[a, b] for a, b in codes])


CURVES = [
    # kind, x max, x min, y max, y min, codes
    (3, 2.0, -1.0, 10.0, 4.0, [(0, 0), (1, 12345), (32768, 65535), (65534, 1), (65535, 13107)]),
    (200, -1.0, 1.0, 0.1, -0.3, [(0, 65535), (21845, 43690), (65535, 0)]),
    (26, 1000.0, 20.0, 1.0, 0.0, [(7, 7), (65535, 65535)]),
    (1, 1.0, 0.0, 1.0, 0.0, []),
]


def curve_set(curves, broken=None):
    data = bytearray()
    rows = []
    for i, (kind, xmax, xmin, ymax, ymin, codes) in enumerate(curves):
        image = points_table(codes)
        if i == broken:
            image = b"@utf" + image[4:]
        while len(data) % 8:
            data.append(0)
        rows.append([kind, xmax, xmin, ymax, ymin, (len(data), len(image))])
        data += image
    columns = [(b"kind", U8), (b"xmax", F32), (b"xmin", F32), (b"ymax", F32), (b"ymin", F32), (b"points", BLOCK)]
    return table(b"curves", columns, rows, bytes(data))


def regions(loop):
    samples = bytes((i * 37) & 0xFF for i in range(0x600))
    sizes = [0x200, 0x300, 0x100]
    rows, at = [], 0
    for i, size in enumerate(sizes):
        rows.append([(at, size), 1 if loop and i == 1 else 0])
        at += size
    image = table(b"regions", [(b"data", BLOCK), (b"loop", U8)], rows, samples)
    data_start = len(image) - len(samples)
    print("TABLE", image.hex())
    for (at, size), loop in rows:
        print("REGION", data_start + at, size, loop)


def main():
    case = sys.argv[1]
    print("K", bits(K))
    if case == "curves":
        print("TABLE", curve_set(CURVES).hex())
        for i, (kind, xmax, xmin, ymax, ymin, codes) in enumerate(CURVES):
            print("CURVE", i, kind, len(codes))
            for j, (a, b) in enumerate(codes):
                print("POINT", i, j, bits(coordinate(a, xmax, xmin)), bits(coordinate(b, ymax, ymin)))
    elif case == "empty":
        print("TABLE", curve_set([]).hex())
    elif case.startswith("broken-"):
        print("TABLE", curve_set(CURVES, broken=int(case.split("-")[1])).hex())
    elif case in ("regions", "regions-loop"):
        regions(case == "regions-loop")


if __name__ == "__main__":
    main()
