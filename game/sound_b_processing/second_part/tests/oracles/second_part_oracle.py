#!/usr/bin/python3
"""Independent answers for the tests of audio library B's second processing part (numpy, scipy),
computed in float64. Files hold little-endian float32 unless named .txt.

  ramp DIR      cases.txt (start end n per line), x.f32 and y0.f32 (n values per case, cases in order)
                -> y.f32 = y0 + x * (start + j * (end - start) / n)
  scaled DIR    cases.txt (gain n per line), x.f32, y0.f32 -> y.f32 = y0 + x * gain
"""
import sys

import numpy as np


def main():
    command, folder = sys.argv[1], sys.argv[2]
    path = lambda name: f"{folder}/{name}"
    read = lambda name: np.fromfile(path(name), dtype=np.float32).astype(np.float64)
    if command in ("ramp", "scaled"):
        cases = np.loadtxt(path("cases.txt"), ndmin=2)
        x, y0 = read("x.f32"), read("y0.f32")
        out, at = [], 0
        for case in cases:
            n = int(case[-1])
            j = np.arange(n, dtype=np.float64)
            if command == "ramp":
                start, end = case[0], case[1]
                gain = start + j * (end - start) / n
            else:
                gain = np.full(n, case[0])
            out.append(y0[at:at + n] + x[at:at + n] * gain)
            at += n
        np.concatenate(out).astype(np.float32).tofile(path("y.f32"))
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
