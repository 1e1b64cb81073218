#!/usr/bin/env python3
"""Oracles of the output path's tests, on raw little-endian float32 files in a scratch folder.

tone FOLDER N       -> FOLDER/tone.f32: N samples of a 1 kHz sine at 48 kHz, float32.
comb FOLDER         -> FOLDER/y.f32 from FOLDER/case.txt "delay feedback n" and x.f32: the feedback
                       comb y[n] = line[n-D], line[n] = x[n] + g*y[n], in float32.
sums FOLDER         -> FOLDER/y.f32 = a.f32 + b.f32 in float32.
biquad FOLDER       -> FOLDER/y.f32 from coef.f32 (b0 b1 b2 a1 a2 gain) and x.f32 with lfilter.
"""
import sys
import numpy as np


def main():
    cmd, folder = sys.argv[1], sys.argv[2]
    if cmd == "tone":
        n = int(sys.argv[3])
        y = np.sin(2.0 * np.pi * 1000.0 * np.arange(n, dtype=np.float64) / 48000.0).astype(np.float32)
    elif cmd == "comb":
        d, g, n = open(folder + "/case.txt").read().split()
        d, g, n = int(d), np.float32(g), int(n)
        x = np.fromfile(folder + "/x.f32", dtype="<f4")
        cap = 1
        while cap < d + 1:
            cap *= 2
        line = np.zeros(cap, dtype=np.float32)
        pos = 0
        y = np.zeros(n, dtype=np.float32)
        for i in range(n):
            r = (pos - d + 1) % cap
            p = (pos + 1) % cap
            out = line[r]
            pos = p
            line[p] = np.float32(np.float64(x[i]) + np.float64(g) * np.float64(out))
            y[i] = out
    elif cmd == "sums":
        a = np.fromfile(folder + "/a.f32", dtype="<f4")
        b = np.fromfile(folder + "/b.f32", dtype="<f4")
        y = (a + b).astype(np.float32)
    elif cmd == "biquad":
        from scipy.signal import lfilter
        c = np.fromfile(folder + "/coef.f32", dtype="<f4").astype(np.float64)
        x = np.fromfile(folder + "/x.f32", dtype="<f4").astype(np.float64)
        y = (lfilter([c[0], c[1], c[2]], [1.0, c[3], c[4]], x) * c[5]).astype(np.float32)
    else:
        raise SystemExit("unknown command " + cmd)
    y.astype("<f4").tofile(folder + "/y.f32")


if __name__ == "__main__":
    main()
