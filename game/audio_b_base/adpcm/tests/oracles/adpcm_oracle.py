"""Float32 model of the ADPCM decoder and a small encoder for it, written from their description.

Usage:
  adpcm_oracle.py decode FOLDER
    params.txt: "name value" lines (floats as their IEEE bit patterns): angle, root (64-bit pattern),
    coef1, coef2, coefToFloat, histToFloat, scaleToFloat, bias, nibble0..nibble15, cutoff, rate,
    channels, key, multiplier, increment, first0..first7, second0..second7, and "call wanted size
    room" lines, one per decode call; stream.bin: the input bytes.
    Writes results.txt ("result consumed" per call), out.f32 (per call, per channel, the `result`
    samples) and state.txt (the 24 vector and 16 history bit patterns, then the stored key).
  adpcm_oracle.py encode FOLDER
    tone.f32: samples in -1..1 (one channel); params.txt as above (without calls). Writes stream.bin:
    18-byte blocks chosen greedily against the decoder's own recursion, then the end marker.
"""
import math
import struct
import sys
from fractions import Fraction

import numpy as np

np.seterr(all="ignore")  # overflow and NaN are part of what random tables give
f32 = np.float32
TINY = np.finfo(np.float32).tiny


def bits_to_f32(b):
    return np.frombuffer(struct.pack("<I", b & 0xFFFFFFFF), dtype=np.float32)[0]


def f32_bits(x):
    return struct.unpack("<I", np.float32(x).tobytes())[0]


def flush(x):
    x = f32(x)
    return f32(math.copysign(0.0, x)) if abs(x) < TINY else x


def round_f32(q):
    """The exact rational q rounded once to float32 (to nearest, ties to even)."""
    if q == 0:
        return f32(0.0)
    sign = -1 if q < 0 else 1
    q = abs(q)
    e = q.numerator.bit_length() - q.denominator.bit_length()
    while Fraction(2) ** e > q:
        e -= 1
    while Fraction(2) ** (e + 1) <= q:
        e += 1
    e = max(e - 23, -149)
    m = q / Fraction(2) ** e
    n = m.numerator // m.denominator
    rest = m - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    value = float(n) * 2.0 ** e if n * 2.0 ** e < 3.5e38 else math.inf
    return f32(sign * value)


def fma(a, b, c):
    if not all(math.isfinite(float(v)) for v in (a, b, c)):
        return f32(float(a) * float(b) + float(c))
    return round_f32(Fraction(float(a)) * Fraction(float(b)) + Fraction(float(c)))


def trunc32(x):
    x = float(x)
    if math.isnan(x) or x < -2.0 ** 31:
        return -(2 ** 31)
    if x >= 2.0 ** 31:
        return 2 ** 31 - 1
    return int(x)


def low16(v):
    v &= 0xFFFF
    return v - 0x10000 if v & 0x8000 else v


def sqrt_f64(x):
    return math.sqrt(x) if x >= 0 else math.nan


def read_params(folder):
    p, calls = {}, []
    for line in open(folder + "/params.txt"):
        w = line.split()
        if not w:
            continue
        if w[0] == "call":
            calls.append(tuple(int(v) for v in w[1:]))
        else:
            p[w[0]] = int(w[1])
    k = {n: bits_to_f32(p[n]) for n in ("angle", "coef1", "coef2", "coefToFloat", "histToFloat", "scaleToFloat", "bias")}
    k["root"] = struct.unpack("<d", struct.pack("<Q", p["root"]))[0]
    k["nibble"] = [bits_to_f32(p["nibble%d" % i]) for i in range(16)]
    return p, k, calls


def coefficients(k, cutoff, rate):
    f, s = f32(cutoff & 0xFFFFFFFF), f32(rate & 0xFFFFFFFF)
    w = f32(f32(f * k["angle"]) / s)
    cs = f32(math.cos(float(w))) if math.isfinite(float(w)) else f32(math.nan)
    r = f32(sqrt_f64(k["root"]))
    b = f32(r - f32(1.0))
    a = f32(r - cs)
    c = f32(f32(a - f32(sqrt_f64(float(f32(f32(a - b) * f32(a + b)))))) / b)
    coef1 = low16(trunc32(f32(c * k["coef1"])))
    coef2 = low16(trunc32(f32(f32(c * c) * k["coef2"])))
    c1, c2 = f32(f32(coef1) * k["coefToFloat"]), f32(f32(coef2) * k["coefToFloat"])
    one, zero = f32(1.0), f32(0.0)
    vec = [[c1, fma(c1, c1, c2), None, None], [c2, f32(c2 * c1), None, None], [one, c1, None, None],
           [zero, one, None, None], [zero, zero, one, None], [zero, zero, zero, one]]
    for x in vec:
        for j in (2, 3):
            if x[j] is None:
                x[j] = fma(x[j - 2], c2, f32(c1 * x[j - 1]))
    return vec


class State:
    def __init__(self, p, k):
        self.k = k
        self.channels = p["channels"]
        self.vec = coefficients(k, p["cutoff"], p["rate"])
        self.hist = [[f32(f32(low16(p["first%d" % c])) * k["histToFloat"]),
                      f32(f32(low16(p["second%d" % c])) * k["histToFloat"])] for c in range(8)]
        self.key, self.mul, self.inc = low16(p["key"]), low16(p["multiplier"]), low16(p["increment"])

    def vectors(self, scale):
        """The flushed vectors, the block's S·C, S·D, S·E, S·F and the flushed code values."""
        k, v = self.k, [[flush(x) for x in row] for row in self.vec]
        s = flush(f32(f32(scale) * k["scaleToFloat"]))
        sv = [[flush(s * v[2 + i][j]) for j in range(4)] for i in range(4)]
        nib = [flush(x) for x in k["nibble"]]
        return v, sv, nib

    def decode(self, data, wanted, room):
        ch = self.channels
        outs = [[] for _ in range(ch)]
        frames = min(len(data) // (ch * 18), room >> 5, (wanted + 31) >> 5)
        key = self.key
        p = 0
        done = 0
        ended = False
        while done < frames and not ended:
            for c in range(ch):
                word = data[p] << 8 | data[p + 1]
                if word & 0x8000:
                    ended = True
                    break
                scale = ((word ^ key) & 0x1FFF) + 1
                key = (self.inc + self.mul * key) & 0x7FFFFFFF
                v, sv, nib = self.vectors(scale)
                y1, y2 = flush(self.hist[c][0]), flush(self.hist[c][1])
                o = None
                for g in range(8):
                    b0, b1 = data[p + 2 + 2 * g], data[p + 3 + 2 * g]
                    t = [nib[b0 >> 4], nib[b0 & 15], nib[b1 >> 4], nib[b1 & 15]]
                    o = []
                    for j in range(4):
                        acc = flush(flush(v[0][j] * y1) + flush(v[1][j] * y2))
                        for i in range(4):
                            acc = flush(acc + flush(sv[i][j] * t[i]))
                        o.append(acc)
                    outs[c].extend(o)
                    y1, y2 = o[3], o[2]
                self.hist[c] = [f32(o[3] + self.k["bias"]), f32(o[2] + self.k["bias"])]
                p += 18
            if not ended:
                done += 1
        if not ended:
            self.key = low16(key)
        return done * 32, ch * done * 18, [o[: done * 32] for o in outs]


def decode(folder):
    p, k, calls = read_params(folder)
    data = open(folder + "/stream.bin", "rb").read()
    st = State(p, k)
    at = 0
    out = []
    lines = []
    for wanted, size, room in calls:
        res, used, outs = st.decode(data[at:at + size], wanted, room)
        lines.append("%d %d" % (res, used))
        for o in outs:
            out.extend(o)
        at += used
    open(folder + "/results.txt", "w").write("\n".join(lines) + "\n")
    np.array(out, dtype=np.float32).tofile(folder + "/out.f32")
    words = [f32_bits(x) for row in st.vec for x in row] + [f32_bits(x) for h in st.hist for x in h]
    open(folder + "/state.txt", "w").write(" ".join(str(w) for w in words) + " %d\n" % (st.key & 0xFFFF))


def encode(folder):
    """Greedy encoder for one channel: per block, the scale that makes the best of 24 candidates,
    each code the table entry nearest to what the recursion needs."""
    p, k, _ = read_params(folder)
    p["channels"] = 1
    tone = np.fromfile(folder + "/tone.f32", dtype=np.float32)
    st = State(p, k)
    c1, c2 = float(st.vec[0][0]), float(st.vec[1][0])
    nib = [float(x) for x in k["nibble"]]
    ks = float(k["scaleToFloat"])
    out = bytearray()
    y1, y2 = float(st.hist[0][0]), float(st.hist[0][1])
    for b in range(len(tone) // 32):
        x = tone[32 * b: 32 * b + 32].astype(np.float64)
        best = None
        for scale in sorted({max(1, min(8192, int(round(2 ** (e / 2))))) for e in range(27)}):
            s = scale * ks
            a1, a2, codes, err = y1, y2, [], 0.0
            for n in range(32):
                pred = c1 * a1 + c2 * a2
                code = min(range(16), key=lambda q: abs(pred + s * nib[q] - x[n]))
                y = pred + s * nib[code]
                err += (y - x[n]) ** 2
                codes.append(code)
                a1, a2 = y, a1
            if best is None or err < best[0]:
                best = (err, scale, codes)
        _, scale, codes = best
        blk = bytearray(struct.pack(">H", scale - 1))
        for n in range(0, 32, 2):
            blk.append(codes[n] << 4 | codes[n + 1])
        # The decoder's own float32 arithmetic decides the history the next block starts from.
        sub = State(dict(p, key=0, multiplier=0, increment=0), k)
        sub.hist[0] = [f32(y1), f32(y2)]
        _, _, outs = sub.decode(bytes(blk), 32, 32)
        y1, y2 = float(sub.hist[0][0]), float(sub.hist[0][1])
        out += blk
    out += struct.pack(">HH", 0x8001, 0)
    open(folder + "/stream.bin", "wb").write(bytes(out))


if __name__ == "__main__":
    {"decode": decode, "encode": encode}[sys.argv[1]](sys.argv[2])
