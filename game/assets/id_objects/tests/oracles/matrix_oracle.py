#!/usr/bin/env python3
"""Products of 4x4 matrices in float32, as numpy forms them, for the identifier objects' geometry.

Input: one case per line, a list of operations applied from the left to the right, each multiplying
the matrix on the right: "I" identity; "T x y z" translation; "RX a", "RY a", "RZ a" right-handed
rotations (radians); "S x y z" scale; "P x y z" (last) transforms the point by the product.
Output: per case the 16 row-major elements, then the three point coordinates when asked for."""
import sys

import numpy as np

f32 = np.float32


def rotation(axis, a):
    c, s = f32(np.cos(f32(a))), f32(np.sin(f32(a)))
    m = np.eye(4, dtype=f32)
    i, j = {"RX": (1, 2), "RY": (2, 0), "RZ": (0, 1)}[axis]
    m[i, i], m[i, j], m[j, i], m[j, j] = c, -s, s, c
    return m


out = []
for line in open(sys.argv[1]):
    tokens = line.split()
    m = np.eye(4, dtype=f32)
    point = None
    k = 0
    while k < len(tokens):
        op = tokens[k]
        if op == "I":
            k += 1
            continue
        if op in ("RX", "RY", "RZ"):
            m = (m @ rotation(op, float(tokens[k + 1]))).astype(f32)
            k += 2
            continue
        x, y, z = (f32(float(v)) for v in tokens[k + 1:k + 4])
        k += 4
        if op == "T":
            t = np.eye(4, dtype=f32)
            t[0, 3], t[1, 3], t[2, 3] = x, y, z
            m = (m @ t).astype(f32)
        elif op == "S":
            m = (m @ np.diag(np.array([x, y, z, 1], dtype=f32))).astype(f32)
        elif op == "P":
            point = (m @ np.array([x, y, z, 1], dtype=f32)).astype(f32)[:3]
    out.extend(m.reshape(-1))
    if point is not None:
        out.extend(point)
np.asarray(out, dtype='<f4').tofile(sys.argv[2])
