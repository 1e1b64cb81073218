#!/usr/bin/env python3
"""Reference of the analog shaping and the steering filter in numpy float32, with the C library's pow
in double precision (math.pow) rounded to single.

Input (little-endian float32): the constants S, L, H, M, E, T, T2, C1, C2, K3, R0, R1, R2, LO, HI, then
records of six values: kind, a, b, c, d, e.
  kind 0, the filter: t, previous, p1, p2, unused -> r, 0, 0
  kind 1, a gamepad: stick x, right trigger, left trigger, dead zone, previous -> steering, p1, p2
Output: three float32 per record."""
import math
import sys

import numpy as np

f = np.float32
data = np.fromfile(sys.argv[1], dtype='<f4')
S, L, H, M, E, T, T2, C1, C2, K3, R0, R1, R2, LO, HI = (f(v) for v in data[:15])


def pw(x, y):
    return f(math.pow(float(x), float(y)))


def sign(x):
    return f(1.0) if x >= 0 else f(-1.0)


def shape(x, dz, sat):
    if abs(x) < dz:
        return f(0.0)
    if dz < sat:
        m = abs(x) if abs(x) < sat else sat
        return sign(x) * (f(m - dz) / f(sat - dz))
    return x


def clamp(v, lo, hi):
    if v < lo:
        v = lo
    if v > hi:
        v = hi
    return v


def pedal(t):
    if t < L:
        return f(0.0)
    m = t if t < H else H
    return pw(abs(f(f(m - L) * M)), float(E))


def steering_filter(t, prev, p1, p2):
    w = f(1.0) - f(f(f(1.0) - p2) * p1)
    e = C1 - f(w * C2)
    shaped = sign(t) * pw(abs(t), e)
    delta = f(shaped - prev)
    if abs(delta) <= T:
        return shaped
    v = f(K3 * delta)
    if f(shaped * prev) >= 0 and abs(shaped) > abs(prev):
        if abs(shaped) <= T2:
            return f(prev + v)
        m = f(R2 * f(R0 + f(w * R1)))
        return f(prev + clamp(v, -m, m))
    return f(prev + clamp(v, LO, HI))


out = []
rows = data[15:].reshape(-1, 6)
with np.errstate(all='ignore'):
    for kind, a, b, c, d, e in rows:
        if kind == 0:
            out += [steering_filter(a, b, c, d), 0.0, 0.0]
        else:
            x, t1, t2 = f(a * S), f(b * S), f(c * S)
            sf = shape(x, d, f(1.0))
            p1, p2 = pedal(t1), pedal(t2)
            out += [steering_filter(sf, e, p1, p2), p1, p2]
np.asarray(out, dtype='<f4').tofile(sys.argv[2])
