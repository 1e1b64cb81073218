#!/usr/bin/python3
"""Independent answers for the tests of audio library B's second processing part (numpy, scipy),
computed in float64. Files hold little-endian float32 unless named .txt.

  ramp DIR      cases.txt (start end n per line), x.f32 and y0.f32 (n values per case, cases in order)
                -> y.f32 = y0 + x * (start + j * (end - start) / n)
  scaled DIR    cases.txt (gain n per line), x.f32, y0.f32 -> y.f32 = y0 + x * gain
  envelope DIR  cases.txt (D A H Dc S R release_after_blocks block_count blocks...) with full level 1
                and silent level 0 -> gains.f32: each frame's gain on a constant 1.0 input (NaN for the
                frames of a block that carries nothing), cases in order; the segments are the
                piecewise-linear envelope's, with slope and offset held as float32
  interp DIR    xp.f32 fp.f32 x.f32 -> y.f32 = numpy.interp(x, xp, fp)
  biquad DIR    params.txt (b0 b1 b2 a1 a2 g), x.f32 -> columns.f32 (the four-sample kernel's 8 columns
                x 4 lanes in the order in3 in2 in1 in0 xp1 xp2 yp1 yp2: each column is the section's
                response over four samples to a unit in that input alone), y.f32 = g * scipy lfilter
  corner DIR    lo hi -> corner.txt, for x = 0, 0.5, 1 one line each: the ideal lo * (hi / lo) ** x, and
                the same through the library's single-precision steps (ln of each limit, their ratio r
                and the exponent 1 + (r - 1) x rounded to float32, the power in float64)
  peak DIR      y.f32 -> peak.txt: the frequency (cycles per sample) of the largest bin of the
                Hann-windowed spectrum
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
    elif command == "envelope":
        out = []
        for line in open(path("cases.txt")):
            out.extend(envelope_case([float(v) for v in line.split()]))
        np.array(out, dtype=np.float32).tofile(path("gains.f32"))
    elif command == "biquad":
        from scipy import signal
        b0, b1, b2, a1, a2, g = np.loadtxt(path("params.txt"))
        columns = []
        for var in ["in3", "in2", "in1", "in0", "xp1", "xp2", "yp1", "yp2"]:
            unit = {k: 0.0 for k in ["in0", "in1", "in2", "in3", "xp1", "xp2", "yp1", "yp2"]}
            unit[var] = 1.0
            xs = [unit["xp2"], unit["xp1"], unit["in0"], unit["in1"], unit["in2"], unit["in3"]]
            ys = [unit["yp2"], unit["yp1"]]
            for n in range(4):
                ys.append(b0 * xs[n + 2] + b1 * xs[n + 1] + b2 * xs[n] - a1 * ys[n + 1] - a2 * ys[n])
            columns.extend(ys[2:])
        np.array(columns, dtype=np.float32).tofile(path("columns.f32"))
        y = g * signal.lfilter([b0, b1, b2], [1.0, a1, a2], read("x.f32"))
        y.astype(np.float32).tofile(path("y.f32"))
    elif command == "corner":
        lo, hi = float(sys.argv[3]), float(sys.argv[4])
        with open(path("corner.txt"), "w") as out:
            a, b = np.float32(np.log(hi)), np.float32(np.log(lo))
            r = np.float32(a / b)
            for x in (0.0, 0.5, 1.0):
                e = np.float32((float(r) - 1.0) * x + 1.0)
                out.write(f"{lo * (hi / lo) ** x!r} {float(lo) ** float(e)!r}\n")
    elif command == "interp":
        np.interp(read("x.f32"), read("xp.f32"), read("fp.f32")).astype(np.float32).tofile(path("y.f32"))
    elif command == "peak":
        y = read("y.f32")
        spectrum = np.abs(np.fft.rfft(y * np.hanning(len(y))))
        with open(path("peak.txt"), "w") as out:
            out.write(repr(float(np.argmax(spectrum)) / len(y)) + "\n")
    else:
        sys.exit(f"unknown command {command}")


def f32(x):
    return float(np.float32(x))


def envelope_case(v):
    d, a, h, dc, s, r, release_after, count = int(v[0]), int(v[1]), int(v[2]), int(v[3]), f32(v[4]), int(v[5]), int(v[6]), int(v[7])
    blocks = [int(b) for b in v[8:8 + count]]
    full, silent = 1.0, 0.0
    sa = f32(full / a) if a else full
    drop = f32(full - s)
    sd = -f32(drop / dc) if dc else -drop
    ds = d + a + h
    # (slope, offset, end): the level at frame t is slope * t + offset while t < end.
    start = [(silent, silent, d), (sa, -f32(d * sa), d + a), (silent, full, d + a + h), (sd, f32(full - ds * sd), ds + dc)]
    table, final, t, i = start, s, 0, 0
    level, constant = silent, False
    gains = []
    for n, block in enumerate(blocks):
        if n == release_after:
            table = [(-f32(level / r) if r else -level, level, r)]
            final, t, i, constant = silent, 0, 0, False
        if constant:
            gains.extend([float("nan") if level == silent else level] * block)
            continue
        for _ in range(block):
            while i < len(table) and t >= table[i][2]:
                i += 1
            gains.append(f32(table[i][0] * t + table[i][1]) if i < len(table) else final)
            t += 1
        if i < len(table):
            level = f32(table[i][0] * t + table[i][1])
        else:
            level, constant = final, True
    return gains


if __name__ == "__main__":
    main()
