# A Layer II frame reader written from the MPEG-1 audio standard (mono frames only): for every frame
# it prints the allocations, the scale-factor indices and the 12 x 3 x 32 requantised, scaled
# subband samples, one frame per line group:
#   A <32 allocations>
#   S <3 x 32 indices>
#   Q <1152 samples>
import sys

BITRATES = [0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384]
RATES = {1: [44100, 48000, 32000], 0: [22050, 24000, 16000]}

def run(first, last, nbal, levels):
    return [(nbal, levels)] * (last - first + 1)

L4A = [3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535]
L4B = [3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 65535]
L3A = [3, 5, 7, 9, 15, 31, 65535]
L2A = [3, 5, 65535]
L4C = [3, 5, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767]
L3C = [3, 5, 9, 15, 31, 63, 127]
L4L = [3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383]
L2L = [3, 5, 9]
TABLE_A = run(0, 2, 4, L4A) + run(3, 10, 4, L4B) + run(11, 22, 3, L3A) + run(23, 26, 2, L2A)
TABLE_B = TABLE_A + run(27, 29, 2, L2A)
TABLE_C = run(0, 1, 4, L4C) + run(2, 7, 3, L3C)
TABLE_D = run(0, 1, 4, L4C) + run(2, 11, 3, L3C)
TABLE_L = run(0, 3, 4, L4L) + run(4, 10, 3, L3C) + run(11, 29, 2, L2L)

def table(id_, fs, br):
    if id_ == 0:
        return TABLE_L
    kbps = BITRATES[br]
    if br != 0 and kbps <= 48:
        return TABLE_D if fs == 2 else TABLE_C
    if br != 0 and kbps <= 80:
        return TABLE_A
    return TABLE_A if fs == 1 else TABLE_B

class Bits:
    def __init__(self, data, pos):
        self.data, self.pos = data, pos * 8
    def read(self, n):
        v = 0
        for _ in range(n):
            byte = self.data[self.pos >> 3] if (self.pos >> 3) < len(self.data) else 0
            v = (v << 1) | ((byte >> (7 - (self.pos & 7))) & 1)
            self.pos += 1
        return v

def code_bits(levels):
    return {3: 5, 5: 7, 9: 10}.get(levels, (levels).bit_length())

def requantise(q, levels):
    # The standard: the code with its first bit inverted as a fraction, plus D, times C.
    b = (levels - 1).bit_length()
    c = (1 << b) / levels
    d = 1 - (levels - 1) / (1 << b)
    frac = q / (1 << (b - 1)) - 1.0
    return c * (frac + d)

data = sys.stdin.buffer.read()
p = 0
while p + 4 <= len(data):
    if data[p] != 0xFF or (data[p + 1] & 0xF0) != 0xF0:
        p += 1
        continue
    bits = Bits(data, p)
    bits.read(12)
    id_, layer, prot, br, fs, pad = bits.read(1), bits.read(2), bits.read(1), bits.read(4), bits.read(2), bits.read(1)
    bits.read(1); mode = bits.read(2); bits.read(2); bits.read(4)
    if prot == 0:
        bits.read(16)
    tab = table(id_, fs, br)
    limit = len(tab)
    alloc = [bits.read(tab[sb][0]) for sb in range(limit)] + [0] * (32 - limit)
    scfsi = [bits.read(2) if alloc[sb] else 0 for sb in range(limit)]
    sf = [[63] * 32 for _ in range(3)]
    for sb in range(limit):
        if not alloc[sb]:
            continue
        s = scfsi[sb]
        if s == 0: v = [bits.read(6), bits.read(6), bits.read(6)]
        elif s == 1: a = bits.read(6); v = [a, a, bits.read(6)]
        elif s == 2: a = bits.read(6); v = [a, a, a]
        else: a = bits.read(6); b2 = bits.read(6); v = [a, b2, b2]
        for part in range(3): sf[part][sb] = v[part]
    samples = []
    for gr in range(12):
        rows = [[0.0] * 32 for _ in range(3)]
        for sb in range(limit):
            if not alloc[sb]:
                continue
            levels = tab[sb][1][alloc[sb] - 1]
            nb = code_bits(levels)
            if levels in (3, 5, 9):
                g = bits.read(nb); q = []
                for _ in range(3): g, r = divmod(g, levels); q.append(r)
            else:
                q = [bits.read(nb) for _ in range(3)]
            scale = 2.0 * 2.0 ** (-sf[gr // 4][sb] / 3.0)
            for row in range(3): rows[row][sb] = requantise(q[row], levels) * scale
        for row in rows: samples.extend(row)
    print('A', ' '.join(map(str, alloc)))
    print('S', ' '.join(str(x) for part in sf for x in part))
    print('Q', ' '.join('%.9g' % x for x in samples))
    kbps = BITRATES[br] if id_ == 1 else [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160][br]
    size = 144000 * kbps // RATES[id_][fs]
    p += size + pad if size else 1
