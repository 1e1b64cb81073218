#!/usr/bin/python3
"""Independent answers for audio library B's kernel tests (numpy, scipy, Python's str.split).
Files hold little-endian float32 unless named .txt.

  bandpass DIR   cases.txt (fs fl fh per line), ours.txt (b0 b1 b2 a0 a1 a2 per line)
                 -> scipy.txt per case: k p0re p0im p1re p1im b0 b1 b2 a0 a1 a2, then the response of
                    our b, a in dB (scipy.signal.freqz) at the pre-warped centre, at fl and at fh
  biquad DIR     params.txt (b0 b1 b2 a1 a2 g), x.f32 -> columns.f32 (8 columns x 4 lanes, in the
                 order in3 in2 in1 in0 xp1 xp2 yp1 yp2), y.f32 = g * lfilter(b, [1, a1, a2], x)
  interp DIR     xp.f32 fp.f32 x.f32 -> y.f32 = numpy.interp(x, xp, fp)
  gain DIR G     src.f32 dst.f32 -> add.f32 (float32 src*G + dst with subnormals flushed on inputs
                 and results), copy.f32 (float32 src*G)
  text DIR       texts.txt (one hex-encoded text per line) -> lines.txt per text:
                 count, then each line (hex; "-" for empty); fields.txt per text: first second (hex; "-")
"""
import sys

import numpy as np


def hexed(s):
    return s.encode("latin-1").hex() or "-"


def main():
    command, folder = sys.argv[1], sys.argv[2]
    path = lambda name: f"{folder}/{name}"
    read = lambda name: np.fromfile(path(name), dtype=np.float32)
    if command == "bandpass":
        from scipy import signal
        cases = np.loadtxt(path("cases.txt"), ndmin=2)
        ours = np.loadtxt(path("ours.txt"), ndmin=2)
        with open(path("scipy.txt"), "w") as out:
            for (fs, fl, fh), mine in zip(cases, ours):
                z, p, k = signal.butter(1, [fl, fh], "bandpass", fs=fs, output="zpk")
                b, a = signal.butter(1, [fl, fh], "bandpass", fs=fs, output="ba")
                p = sorted(p, key=lambda c: (c.real, c.imag))
                w1, w2 = 2 * fs * np.tan(np.pi * fl / fs), 2 * fs * np.tan(np.pi * fh / fs)
                centre = fs / np.pi * np.arctan(np.sqrt(w1 * w2) / (2 * fs))
                _, h = signal.freqz(mine[:3], mine[3:], worN=[centre, fl, fh], fs=fs)
                db = 20 * np.log10(np.abs(h))
                row = [k, p[0].real, p[0].imag, p[1].real, p[1].imag, *b, *a, *db]
                out.write(" ".join(repr(float(v)) for v in row) + "\n")
    elif command == "biquad":
        from scipy import signal
        b0, b1, b2, a1, a2, g = np.loadtxt(path("params.txt"))
        columns = []
        for var in ["in3", "in2", "in1", "in0", "xp1", "xp2", "yp1", "yp2"]:
            x = {"in0": 0.0, "in1": 0.0, "in2": 0.0, "in3": 0.0}
            hist = {"xp1": 0.0, "xp2": 0.0, "yp1": 0.0, "yp2": 0.0}
            (x if var in x else hist)[var] = 1.0
            xs = [hist["xp2"], hist["xp1"], x["in0"], x["in1"], x["in2"], x["in3"]]
            ys = [hist["yp2"], hist["yp1"]]
            for n in range(4):
                ys.append(b0 * xs[n + 2] + b1 * xs[n + 1] + b2 * xs[n] - a1 * ys[n + 1] - a2 * ys[n])
            columns.extend(ys[2:])
        np.array(columns, dtype=np.float32).tofile(path("columns.f32"))
        x = read("x.f32").astype(np.float64)
        y = g * signal.lfilter([b0, b1, b2], [1.0, a1, a2], x)
        y.astype(np.float32).tofile(path("y.f32"))
    elif command == "interp":
        y = np.interp(read("x.f32").astype(np.float64), read("xp.f32").astype(np.float64),
                      read("fp.f32").astype(np.float64))
        y.astype(np.float32).tofile(path("y.f32"))
    elif command == "gain":
        g = np.float32(float(sys.argv[3]))
        src, dst = read("src.f32"), read("dst.f32")
        tiny = np.float32(np.finfo(np.float32).tiny)
        flush = lambda v: np.where(np.abs(v) < tiny, np.copysign(np.float32(0), v), v).astype(np.float32)
        with np.errstate(all="ignore"):
            product = flush(flush(src) * flush(np.array([g], dtype=np.float32))[0])
            flush(product + flush(dst)).tofile(path("add.f32"))
            (src * g).astype(np.float32).tofile(path("copy.f32"))
    elif command == "text":
        lines_out, fields_out = [], []
        for row in open(path("texts.txt")).read().split("\n"):
            if not row:
                continue
            text = bytes.fromhex("" if row == "-" else row).decode("latin-1")
            parts = text.split("\n")
            count = 0 if text == "" else len(parts) - (1 if text.endswith("\n") else 0)
            lines_out.append(" ".join([str(count)] + [hexed(p) for p in parts]))
            first_line = parts[0]
            fields = first_line.split(":")
            second = next((f for f in fields[1:] if f != ""), "")
            fields_out.append(f"{hexed(fields[0])} {hexed(second)}")
        open(path("lines.txt"), "w").write("\n".join(lines_out) + "\n")
        open(path("fields.txt"), "w").write("\n".join(fields_out) + "\n")
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
