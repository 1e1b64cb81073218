"""Model of the block bitstream (side information, scale factors, intensity indices, resolutions,
gains, coefficient codes, intensity stereo), written from its description, with a bit writer that
makes a block and random tables for it.

Usage: bitstream_oracle.py FOLDER
Reads config.txt: "seed S", "channels N", "roles r0 r1 ...", "last L", "last2 L2", "bytes B".
Writes tables.bin (little-endian): code widths[16] i8, code values[128] f32, code lengths[128] i8,
delta codes[6] u32, resolutions[57] u8, intensity ratios[16] f32, pair sum f32, T[64] f32, U[16] f32,
ath[128] u8, then the block's B bytes. Writes expect.bin: levelCoarse, levelFine, position (u32), per
channel scale factors[128] u8, resolutions[128] u8, gains[128] f32, intensity[8] u8; then for each of
the eight subblocks the position (u32) and per channel the spectrum[128] f32.
Bytes past the block read as zeros; scale factors above 63 take T[63].
"""
import struct
import sys

import numpy as np

f32 = np.float32


class BitWriter:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        for k in range(n - 1, -1, -1):
            self.bits.append((value >> k) & 1)

    def bytes(self, size, rng):
        out = bytearray()
        for i in range(0, len(self.bits), 8):
            chunk = self.bits[i:i + 8] + [0] * (8 - len(self.bits[i:i + 8]))
            out.append(int("".join(map(str, chunk)), 2))
        while len(out) < size:
            out.append(int(rng.integers(256)))
        return bytes(out[:size])


class Bits:
    def __init__(self, block):
        self.block = block

    def byte(self, i):
        return self.block[i] if i < len(self.block) else 0

    def read(self, p, n):
        v = 0
        for k in range(n):
            q = p + k
            v = v << 1 | ((self.byte(q >> 3) >> (7 - (q & 7))) & 1)
        return v


def main(folder):
    cfg = {}
    for line in open(folder + "/config.txt"):
        w = line.split()
        cfg[w[0]] = [int(x) for x in w[1:]]
    rng = np.random.default_rng(cfg["seed"][0])
    channels, roles = cfg["channels"][0], cfg["roles"]
    last_of = lambda role: cfg["last2"][0] if role == 2 else cfg["last"][0]
    nbytes = cfg["bytes"][0]

    widths = [int(rng.integers(0, 5)) for _ in range(8)] + [int(rng.integers(1, 13)) for _ in range(8)]
    values = rng.uniform(-4, 4, 128).astype(f32)
    lengths = [int(rng.integers(0, widths[r] + 1)) for r in range(8) for _ in range(16)]
    delta = [int(rng.integers(0, 2))] + [int(rng.integers(0, 1 << v)) for v in range(1, 6)]
    restable = [int(rng.integers(0, 16)) for _ in range(57)]
    ratios = rng.uniform(0, 1, 16).astype(f32)
    pair_sum = f32(rng.uniform(0.5, 2))
    T = rng.uniform(-2, 2, 64).astype(f32)
    U = rng.uniform(-2, 2, 16).astype(f32)
    ath = [int(rng.integers(0, 40)) for _ in range(128)]

    # The block: sync, levels, then per channel a scale-factor field (every width code, escapes
    # included) and, for a second channel of a pair, intensity indices; random bits after that.
    w = BitWriter()
    w.put(0xFFFF, 16)
    w.put(int(rng.integers(0, 512)), 9)
    w.put(int(rng.integers(0, 128)), 7)
    for c in range(channels):
        last = last_of(roles[c])
        v = int(rng.integers(0, 8))
        w.put(v, 3)
        if v:
            w.put(int(rng.integers(0, 64)), 6)
            for _ in range(last):
                if v >= 6:
                    w.put(int(rng.integers(0, 64)), 6)
                elif rng.random() < 0.15:
                    w.put(delta[v], v)
                    w.put(int(rng.integers(0, 64)), 6)
                else:
                    x = int(rng.integers(0, 1 << v))
                    w.put(x, v)
                    if x == delta[v]:
                        w.put(int(rng.integers(0, 64)), 6)
        if roles[c] == 2:
            if rng.random() < 0.3:
                w.put(15, 4)  # looked at, not consumed: it starts what follows
            else:
                for _ in range(8):
                    w.put(int(rng.integers(0, 15)), 4)
    block = w.bytes(nbytes, rng)

    with open(folder + "/tables.bin", "wb") as f:
        f.write(struct.pack("<16b", *widths) + values.tobytes() + struct.pack("<128b", *lengths))
        f.write(struct.pack("<6I", *delta) + bytes(restable) + ratios.tobytes() + pair_sum.tobytes())
        f.write(T.tobytes() + U.tobytes() + bytes(ath) + block)

    bits = Bits(block)
    block_bits = 8 * nbytes
    out = bytearray()
    # Side information.
    p = 0
    coarse, fine = bits.read(p + 16, 9), bits.read(p + 25, 7)
    q = p + 32
    sf = [[0] * 128 for _ in range(channels)]
    intensity = [[0] * 8 for _ in range(channels)]
    for c in range(channels):
        last = last_of(roles[c])
        v = bits.read(q, 3)
        q += 3
        if v == 0:
            sf[c] = [0] * 128
        else:
            prev = bits.read(q, 6)
            q += 6
            sf[c][0] = prev
            for i in range(1, last + 1):
                if v >= 6:
                    prev = bits.read(q, 6)
                    q += 6
                else:
                    x = bits.read(q, v)
                    q += v
                    if x == delta[v]:
                        prev = bits.read(q, 6)
                        q += 6
                    else:
                        prev = (prev + x - delta[v - 1]) & 0xFF
                sf[c][i] = prev
        if roles[c] == 2:
            intensity[c][0] = bits.read(q, 4)
            if intensity[c][0] < 15:
                for k in range(1, 8):
                    intensity[c][k] = bits.read(q + 4 * k, 4)
                q += 32
    level = coarse * 256 - fine
    res = [[0] * 128 for _ in range(channels)]
    gains = [[f32(0)] * 128 for _ in range(channels)]
    for c in range(channels):
        last = last_of(roles[c])
        for i in range(last + 1):
            s = sf[c][i]
            if s:
                d = ((level + i) >> 8) - (5 * s) // 2 + ath[i]
                res[c][i] = 15 if d <= -2 else 1 if d >= 56 else restable[d + 1]
        for k in range(min((last + 8) >> 3, 16) * 8):
            gains[c][k] = f32(T[min(sf[c][k], 63)] * U[res[c][k]])
    position = q if q <= block_bits else p
    out += struct.pack("<3I", coarse, fine, position)
    for c in range(channels):
        out += bytes(sf[c]) + bytes(res[c]) + np.array(gains[c], dtype=f32).tobytes() + bytes(intensity[c])

    # Eight subblocks: codes, then intensity stereo.
    for k in range(8):
        p = position
        nxt = p // 8
        window = bits.byte(nxt) << 8 | bits.byte(nxt + 1)
        avail = 16 - p % 8
        nxt += 2
        spectrum = [[f32(0)] * 128 for _ in range(channels)]
        for c in range(channels):
            for i in range(last_of(roles[c]) + 1):
                if avail < 16:
                    window = (window << 16 | bits.byte(nxt) << 8 | bits.byte(nxt + 1)) & 0xFFFFFFFF
                    avail += 16
                    nxt += 2
                r = res[c][i]
                wd = widths[r]
                x = (window >> (avail - wd)) & ((1 << wd) - 1)
                if r < 8:
                    value, length = values[r * 16 + x], lengths[r * 16 + x]
                else:
                    m = x >> 1
                    value = f32(-m if x & 1 else m)
                    length = wd - 1 if m == 0 and wd > 0 else wd
                avail -= length
                spectrum[c][i] = f32(gains[c][i] * value)
        q = 8 * nxt - avail
        if q <= block_bits:
            position = q
        for c in range(channels - 1):
            if roles[c] != 1:
                continue
            ratio = ratios[intensity[c + 1][k] & 15]
            share = f32(pair_sum - ratio)
            for i in range(cfg["last2"][0] + 1, cfg["last"][0] + 1):
                x = spectrum[c][i]
                spectrum[c][i] = f32(x * ratio)
                spectrum[c + 1][i] = f32(x * share)
        out += struct.pack("<I", position)
        for c in range(channels):
            out += np.array(spectrum[c], dtype=f32).tobytes()
    open(folder + "/expect.bin", "wb").write(bytes(out))


if __name__ == "__main__":
    np.seterr(all="ignore")
    main(sys.argv[1])
