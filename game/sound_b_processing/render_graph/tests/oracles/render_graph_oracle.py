#!/usr/bin/python3
"""Independent answers for audio library B's render-graph tests (numpy, scipy).
Files hold little-endian float32 unless named .txt.

  fold DIR      x.f32 (8 channels x n samples, channel after channel), routes.txt (route[ch][0]
                route[ch][1] gain[ch] per channel, 8 lines), case.txt (mode, then the 8 presence bytes)
                -> y.f32 (8 channels x n) and presence.txt: channels visited in order, the first one
                routed into an empty destination copied as float32(x * g), every later one added as
                float32(float32(x * g) + y); modes 4-6 copy channel 0 onto channel 1
  bus DIR       x.f32 (16 input channels x n), case.txt (16 presence bytes, send switch, attached, out
                buffer count) -> y.f32 (8 channels x n) and presence.txt of the mix bus's output with an
                effect that returns float32(0.5 * x) of every sent channel: direct channels of presence
                exactly 1, plus the return of channel 8 + i (any presence), copied or added in float32
  design DIR FS FL FH
                -> params.txt: b0 b1 b2 a1 a2 k of the first-order Butterworth band-pass
                   (scipy.signal.butter), b = [1, 0, -1] and k the gain
  lowpass DIR FS FC K
                -> params.txt: b0 b1 b2 a1 a2 K of the second-order Butterworth low-pass
                   (scipy.signal.butter; every coefficient non-zero) with an output factor K
  lfe DIR       params.txt, x.f32 -> y.f32 = k * lfilter(b, a, x) over the whole signal
                (state carried from sample to sample)
  spectrum DIR  params.txt, x.f32 (noise), y.f32 (our output) -> spectrum.txt: per FFT bin
                frequency/fs, |H| estimated from numpy FFTs (Hann-windowed segments of 1024,
                cross-spectrum over power spectrum), |k * freqz(b, a)|
  tones DIR FS F...
                y.f32 (8 channels x n, channel after channel) -> tones.txt: per channel the amplitude
                of each frequency F (numpy rfft of the whole channel, 2|X|/n at the nearest bin)
"""
import sys

import numpy as np


def fold(folder):
    x = np.fromfile(f"{folder}/x.f32", dtype=np.float32).reshape(8, -1)
    routes = np.loadtxt(f"{folder}/routes.txt", ndmin=2)
    case = [int(v) for v in open(f"{folder}/case.txt").read().split()]
    mode, present = case[0], case[1:9]
    y = x.copy()
    for ch in range(8):
        d0, d1, g = int(routes[ch][0]), int(routes[ch][1]), np.float32(routes[ch][2])
        if not present[ch] or d0 < 0:
            continue
        if ch == 5 and mode in (3, 6, 9):
            continue
        if g == 0:
            present[ch] = 0
            continue
        for d in (d0, d1):
            if d < 0:
                break
            term = (y[ch] * g).astype(np.float32)
            if d == ch and g == 1:
                pass
            elif present[d] and d != ch:
                y[d] = (term + y[d]).astype(np.float32)
            else:
                y[d] = term
            present[d] = 1
            if d != ch:
                present[ch] = 0
    if mode in (4, 5, 6):
        if present[0] == 1:
            y[1] = y[0]
            present[1] = 1
        else:
            present[1] = 0
    y.astype(np.float32).tofile(f"{folder}/y.f32")
    open(f"{folder}/presence.txt", "w").write(" ".join(str(p) for p in present) + "\n")


def bus(folder):
    x = np.fromfile(f"{folder}/x.f32", dtype=np.float32).reshape(16, -1)
    case = [int(v) for v in open(f"{folder}/case.txt").read().split()]
    present, sending, attached, buffers = case[:16], case[16] != 0, case[17] != 0, case[18]
    y = np.zeros((8, x.shape[1]), dtype=np.float32)
    out = [0] * 8
    for i in range(min(8, buffers)):
        direct = present[i] == 1
        ret = sending and attached and present[8 + i] != 0
        back = (np.float32(0.5) * x[8 + i]).astype(np.float32)
        if direct and ret:
            y[i] = (x[i] + back).astype(np.float32)
        elif direct:
            y[i] = x[i]
        elif ret:
            y[i] = back
        out[i] = 1 if direct or ret else 0
    y.tofile(f"{folder}/y.f32")
    open(f"{folder}/presence.txt", "w").write(" ".join(str(p) for p in out) + "\n")


def params(folder):
    b0, b1, b2, a1, a2, k = np.loadtxt(f"{folder}/params.txt")
    return [b0, b1, b2], [1.0, a1, a2], k


def main():
    command, folder = sys.argv[1], sys.argv[2]
    if command == "fold":
        fold(folder)
    elif command == "bus":
        bus(folder)
    elif command == "design":
        from scipy import signal
        fs, fl, fh = (float(v) for v in sys.argv[3:6])
        b, a = signal.butter(1, [fl, fh], "bandpass", fs=fs)
        k = b[0]
        values = [1.0, 0.0, -1.0, a[1], a[2], k]
        open(f"{folder}/params.txt", "w").write(" ".join(repr(float(np.float32(v))) for v in values) + "\n")
    elif command == "lowpass":
        from scipy import signal
        fs, fc, k = (float(v) for v in sys.argv[3:6])
        b, a = signal.butter(2, fc, fs=fs)
        values = [b[0], b[1], b[2], a[1], a[2], k]
        open(f"{folder}/params.txt", "w").write(" ".join(repr(float(np.float32(v))) for v in values) + "\n")
    elif command == "lfe":
        from scipy import signal
        b, a, k = params(folder)
        x = np.fromfile(f"{folder}/x.f32", dtype=np.float32).astype(np.float64)
        (k * signal.lfilter(b, a, x)).astype(np.float32).tofile(f"{folder}/y.f32")
    elif command == "spectrum":
        from scipy import signal
        b, a, k = params(folder)
        x = np.fromfile(f"{folder}/x.f32", dtype=np.float32).astype(np.float64)
        y = np.fromfile(f"{folder}/y.f32", dtype=np.float32).astype(np.float64)
        n = 1024
        window = np.hanning(n)
        sxx = np.zeros(n // 2 + 1)
        sxy = np.zeros(n // 2 + 1, dtype=complex)
        for start in range(0, len(x) - n + 1, n // 2):
            fx = np.fft.rfft(window * x[start:start + n])
            fy = np.fft.rfft(window * y[start:start + n])
            sxx += np.abs(fx) ** 2
            sxy += fy * np.conj(fx)
        measured = np.abs(sxy / sxx)
        freqs = np.fft.rfftfreq(n)
        _, h = signal.freqz(b, a, worN=freqs * 2 * np.pi)
        with open(f"{folder}/spectrum.txt", "w") as out:
            for f, m, r in zip(freqs, measured, np.abs(k * h)):
                out.write(f"{f!r} {m!r} {r!r}\n")
    elif command == "tones":
        fs = float(sys.argv[3])
        freqs = [float(v) for v in sys.argv[4:]]
        y = np.fromfile(f"{folder}/y.f32", dtype=np.float32).astype(np.float64).reshape(8, -1)
        n = y.shape[1]
        with open(f"{folder}/tones.txt", "w") as out:
            for channel in y:
                spectrum = np.abs(np.fft.rfft(channel)) * 2 / n
                out.write(" ".join(repr(float(spectrum[int(round(f * n / fs))])) for f in freqs) + "\n")
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
