#!/usr/bin/env python3
"""Reference arithmetic of a slot sample: rates of a new sample, the extrapolation over late frames
and one step toward a replayed frame, in single precision (numpy float32), with fused steps rounded
once from the exact value (fractions) and glibc's sine and cosine (math).

usage: slot_sample.py IN OUT
IN holds one case per line; floats are given as single-precision bit patterns in hex:
  rates H GAP SPEED_AT PREV_RATE PREV_SPEED BLEND C_AT C_PREV_RATE C_PREV_AT V_AT V_PREV
      -> speed rate, triple C rate (hex bits), 16-bit rate (decimal)
  extrapolate T H SPEED RATE GAP_FACTOR HEADING HEADING_RATE X Z AGE
      -> age, speed, heading, x, z
  step F SPEED RATE GAP_FACTOR SMOOTHED AREA_HEADING OFFSET X Z PAYLOAD
      -> smoothed, smoothed less offset, speed, x, z, velocity x, velocity z
PAYLOAD is "-" for none. Headings are decimal 16-bit values. OUT gets one line per case.
"""
import math
import struct
import sys
from fractions import Fraction

import numpy as np

SCALE = 2 * math.pi / 65536.0  # the image's radians per angle unit, as the tests lay it


def f32(bits):
    return np.frombuffer(struct.pack('<I', int(bits, 16)), dtype=np.float32)[0]


def bits(v):
    return '%08x' % struct.unpack('<I', struct.pack('<f', float(v)))[0]


def round32(q):
    """The single-precision value nearest the exact rational q (ties to even)."""
    c = np.float32(float(q))
    best = None
    for cand in (np.nextafter(c, np.float32(-np.inf)), c, np.nextafter(c, np.float32(np.inf))):
        d = abs(Fraction(float(cand)) - q)
        if best is None or d < best[0] or (d == best[0] and (struct.unpack('<I', struct.pack('<f', float(cand)))[0] & 1) == 0):
            best = (d, cand)
    return np.float32(best[1])


def fma(a, b, c):
    return round32(Fraction(float(a)) * Fraction(float(b)) + Fraction(float(c)))


def s16(v):
    v &= 0xFFFF
    return v - 0x10000 if v & 0x8000 else v


def trunc32(v):
    v = float(v)
    if math.isnan(v):
        return -(1 << 31)
    if v >= 2.0 ** 31:
        return (1 << 31) - 1
    if v <= -(2.0 ** 31):
        return -(1 << 31)
    return math.trunc(v)


def angle(h):
    return float(np.float32(s16(h) * SCALE))


def sin16(h):
    return np.float32(math.sin(angle(h)))


def cos16(h):
    return np.float32(math.cos(angle(h)))


def rates(a):
    h, gap = int(a[0]), int(a[1])
    speed_at, prev_rate, prev_speed, blend, c_at, c_prev_rate, c_prev_at = (f32(x) for x in a[2:9])
    v_at, v_prev = int(a[9]), int(a[10])
    f = np.float32(np.float32(h) / np.float32(gap))
    toward = fma(np.float32(speed_at - prev_speed), f, -prev_rate)
    speed_rate = fma(blend, toward, prev_rate)
    c_rate = np.float32(fma(np.float32(c_at - c_prev_at), f, -c_prev_rate) + c_prev_rate)
    rate16 = s16(trunc32(np.float32(np.float32(s16(v_at - v_prev)) * f)))
    return [bits(speed_rate), bits(c_rate), str(rate16)]


def extrapolate(a):
    t, h = int(a[0]), int(a[1])
    speed, rate, gap = f32(a[2]), f32(a[3]), f32(a[4])
    heading, heading_rate = int(a[5]), int(a[6])
    x, z = f32(a[7]), f32(a[8])
    age = int(a[9])
    if 1 <= t <= 19:
        for _ in range(t):
            age = (age - h) & 0xFFFFFFFF
            speed = np.float32(speed + rate)
            heading = (heading + heading_rate) & 0xFFFF
            dist = np.float32(speed * gap)
            x = fma(-sin16(heading), dist, x)
            z = fma(cos16(heading), dist, z)
    return [str(age), bits(speed), str(heading), bits(x), bits(z)]


def step(a):
    f, speed, rate, gap = (f32(x) for x in a[0:4])
    smoothed, area, offset = int(a[4]), int(a[5]), int(a[6])
    x, z = f32(a[7]), f32(a[8])
    diff = s16(area - smoothed)
    if abs(diff) > 0x4000:
        diff = s16((diff ^ 0xFFFF8000) & 0xFFFF)
    p = trunc32(np.float32(np.float32(diff) * cos16(diff & 0xFFFF)))
    smoothed = (smoothed + (s16(p) >> 4)) & 0xFFFF
    if a[9] != '-':
        speed = f32(a[9])
    else:
        speed = fma(rate, f, speed)
    dist = np.float32(np.float32(gap * speed) * f)
    x = fma(-sin16(smoothed), dist, x)
    z = fma(cos16(smoothed), dist, z)
    vx = np.float32(-sin16(smoothed) * speed)
    vz = np.float32(cos16(smoothed) * speed)
    return [str(smoothed), str((smoothed - offset) & 0xFFFF), bits(speed), bits(x), bits(z), bits(vx), bits(vz)]


def main():
    ops = {'rates': rates, 'extrapolate': extrapolate, 'step': step}
    with open(sys.argv[1]) as src, open(sys.argv[2], 'w') as out:
        for line in src:
            words = line.split()
            if words:
                with np.errstate(all='ignore'):
                    out.write(' '.join(ops[words[0]](words[1:])) + '\n')


if __name__ == '__main__':
    main()
