# An independent block ADPCM encoder and decoder for the audio tests, written from the format's
# description: 18-byte blocks (a big-endian header word with the scrambled scale, then 16 code bytes,
# high nibble first), a two-tap predictor over the channel's last two samples, one channel or
# alternating left/right blocks kept apart or mixed 7(l + r)/10 into both outputs.
#
# Reads one line per case on standard input:
#   mode seed c1 c2 state mul inc l_h1 l_h2 r_h1 r_h2 blocks source
# mode: mono, stereo or mixed; source: tone, random or end (random blocks, one end-marked header
# somewhere). Writes one line per case:
#   result state l_h1 l_h2 r_h1 r_h2 input-hex left-hex right-hex
#
# With the argument "file" it writes whole block-format sound files instead, one per line:
#   channels rate cutoff c1 c2 seed blocks-per-channel loop-start-block loop-end-block level pos0 pos1
# (a loop-end block of -1 for a sound without a loop block): a version 3 header (scale words
# unscrambled, history 0) with its loop block and info chunk, the tone's blocks, and a 16-byte end
# block. Writes one line per file: header-bytes file-hex left-hex right-hex (every block decoded).
import struct
import sys

import numpy as np


def wrap32(v):
    return ((v + (1 << 31)) % (1 << 32)) - (1 << 31)


def s16(v):
    return ((v + 0x8000) & 0xFFFF) - 0x8000


def clamp(v):
    return max(-32768, min(32767, v))


NIBBLE = [n if n < 8 else n - 16 for n in range(16)]


class Channel:
    def __init__(self, h1, h2):
        self.h1, self.h2 = h1, h2


def predict(c1, c2, a, b):
    return wrap32(c1 * a + c2 * b) >> 12


def decode_byte(code, scale, ch, c1, c2):
    b = code - 256 if code >= 128 else code
    s1 = clamp((b >> 4) * scale + predict(c1, c2, ch.h1, ch.h2))
    s2 = clamp(NIBBLE[code & 15] * scale + predict(c1, c2, s1, ch.h1))
    ch.h2, ch.h1 = s1, s2
    return s1, s2


class Scrambler:
    def __init__(self, state, mul, inc):
        self.state, self.mul, self.inc = state, mul, inc

    def scale(self, header):
        scale = ((self.state ^ header) & 0x1FFF) + 1
        self.state = wrap32(s16(self.state) * s16(self.mul) + s16(self.inc)) & 0x7FFF
        return scale

    def header_for(self, scale, rng):
        # Bits 13 and 14 carry nothing: fill them at random.
        return ((scale - 1) ^ self.state) & 0x1FFF | int(rng.integers(0, 4)) << 13


def encode_block(samples, ch, c1, c2, scr, rng):
    # A greedy encoder: the scale covers the block's largest step from the prediction.
    peak = max(abs(int(samples[i]) - predict(c1, c2, ch.h1, ch.h2)) for i in range(2))
    peak = max(peak, int(np.max(np.abs(np.diff(samples.astype(np.int64))))) if len(samples) > 1 else peak)
    scale = max(1, min(8192, (peak + 6) // 7))
    header = scr.header_for(scale, rng)
    scr.scale(header)
    codes = []
    for j in range(16):
        nibbles = []
        for k in range(2):
            target = int(samples[2 * j + k])
            p = predict(c1, c2, ch.h1, ch.h2) if k == 0 else predict(c1, c2, pending, ch.h1)
            n = max(-8, min(7, int(round((target - p) / scale))))
            value = clamp(n * scale + p)
            if k == 0:
                pending = value
            else:
                ch.h2, ch.h1 = pending, value
            nibbles.append(n & 15)
        codes.append(nibbles[0] << 4 | nibbles[1])
    return bytes([header >> 8, header & 255] + codes)


def tone(n, freq, amp, phase):
    t = np.arange(n)
    return np.clip(np.round(amp * np.sin(2 * np.pi * freq * t + phase)), -32768, 32767).astype(np.int64)


def random_block(rng, end=False):
    header = int(rng.integers(0, 0x8000)) | (0x8000 if end else 0)
    return bytes([header >> 8, header & 255]) + rng.integers(0, 256, 16, dtype=np.uint8).tobytes()


def run(line):
    f = line.split()
    mode, seed = f[0], int(f[1])
    c1, c2, state, mul, inc, lh1, lh2, rh1, rh2, blocks = map(int, f[2:12])
    source = f[12]
    rng = np.random.default_rng(seed)
    channels = 1 if mode == "mono" else 2
    # The input.
    if source == "tone":
        enc = [Channel(lh1, lh2), Channel(rh1, rh2)]
        scr = Scrambler(state, mul, inc)
        per_channel = (blocks + channels - 1) // channels
        signals = [tone(32 * per_channel, 0.01 + 0.02 * c, 20000 - 9000 * c, c) for c in range(channels)]
        data = b""
        for k in range(blocks):
            c = k % channels
            i = k // channels
            data += encode_block(signals[c][32 * i:32 * i + 32], enc[c], c1, c2, scr, rng)
    else:
        data = b"".join(random_block(rng) for _ in range(blocks))
        if source == "end" and blocks > 0:
            at = int(rng.integers(0, blocks))
            data = data[:18 * at] + random_block(rng, True) + data[18 * at + 18:]
    # The decoding.
    scr = Scrambler(state, mul, inc)
    chs = [Channel(lh1, lh2), Channel(rh1, rh2)]
    left, right = [], []
    ended = False
    if mode == "mono":
        result = blocks
        for k in range(max(blocks, 0)):
            block = data[18 * k:18 * k + 18]
            header = block[0] << 8 | block[1]
            if header & 0x8000:
                result, ended = k, True
                break
            scale = scr.scale(header)
            for code in block[2:]:
                left.extend(decode_byte(code, scale, chs[0], c1, c2))
    else:
        pairs = blocks // 2 if blocks > 0 else 0
        result = blocks if blocks <= 0 else 2 * pairs
        for p in range(pairs):
            lb, rb = data[36 * p:36 * p + 18], data[36 * p + 18:36 * p + 36]
            lhdr, rhdr = lb[0] << 8 | lb[1], rb[0] << 8 | rb[1]
            if lhdr & 0x8000:
                result, ended = 2 * p, True
                break
            ls = scr.scale(lhdr)
            if rhdr & 0x8000:
                result, ended = 2 * p, True
                break
            rs = scr.scale(rhdr)
            for j in range(16):
                l1, l2 = decode_byte(lb[2 + j], ls, chs[0], c1, c2)
                r1, r2 = decode_byte(rb[2 + j], rs, chs[1], c1, c2)
                if mode == "mixed":
                    def mix(l, r):
                        v = (l + r) * 7
                        q = abs(v) // 10
                        return clamp(q if v >= 0 else -q)
                    m = [mix(l1, r1), mix(l2, r2)]
                    left.extend(m)
                    right.extend(m)
                else:
                    left.extend([l1, l2])
                    right.extend([r1, r2])
    hist = [lh1, lh2, rh1, rh2] if ended else [chs[0].h1, chs[0].h2, chs[1].h1, chs[1].h2]
    if mode == "mono" and not ended:
        hist[2:] = [rh1, rh2]
    def hexs(values):
        return np.array(values, dtype=">i2").tobytes().hex() or "-"
    print(result, scr.state, *hist, data.hex() or "-", hexs(left), hexs(right))


def sound_file(line):
    f = list(map(int, line.split()))
    channels, rate, cutoff, c1, c2, seed, per_channel, loop_start, loop_end, level, pos0, pos1 = f
    rng = np.random.default_rng(seed)
    looped = loop_end >= 0
    header_bytes = 76 if looped else 56
    samples = 32 * per_channel
    header = struct.pack(">HHBBBBIIHBB", 0x8000, header_bytes - 4, 3, 18, 4, channels, rate, samples, cutoff, 3, 0)
    if looped:
        block_bytes = 18 * channels
        header += struct.pack(">hHHHIIII", 0, 1, 0, 0, 32 * loop_start, header_bytes + block_bytes * loop_start,
                              32 * loop_end, header_bytes + block_bytes * loop_end)
    else:
        header += struct.pack(">hH", 0, 0)
    header += b"AINF" + struct.pack(">I", 24) + bytes(range(16)) + struct.pack(">HHHH", level, 0, pos0, pos1)
    assert len(header) == header_bytes
    enc = [Channel(0, 0), Channel(0, 0)]
    scr = Scrambler(0, 0, 0)
    signals = [tone(samples, 0.003 + 0.011 * c + 0.001 * seed, 15000 - 6000 * c, c) for c in range(channels)]
    data = b""
    for i in range(per_channel):
        for c in range(channels):
            data += encode_block(signals[c][32 * i:32 * i + 32], enc[c], c1, c2, scr, rng)
    end = struct.pack(">HH", 0x8001, 12) + bytes(12)
    # The decoding of every block, channel by channel.
    dec = [Channel(0, 0), Channel(0, 0)]
    scr = Scrambler(0, 0, 0)
    out = [[], []]
    for k in range(per_channel * channels):
        block = data[18 * k:18 * k + 18]
        scale = scr.scale(block[0] << 8 | block[1])
        for code in block[2:]:
            out[k % channels].extend(decode_byte(code, scale, dec[k % channels], c1, c2))

    def hexs(values):
        return np.array(values, dtype=">i2").tobytes().hex() or "-"
    print(header_bytes, (header + data + end).hex(), hexs(out[0]), hexs(out[1]))


for line in sys.stdin:
    if line.strip():
        sound_file(line) if sys.argv[1:] == ["file"] else run(line)
