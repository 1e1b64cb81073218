"""Model of the block-audio stream header parser and its range checks, written from their description,
and a writer of random headers for it (fixed seed).

Usage: header_oracle.py FOLDER SEED COUNT
Writes cases.txt, one line per header: its bytes in hex, the parser's result, the 76-byte record it
leaves (hex) and the range check's code on that record.
The bytes are outside input: nothing is read past them; a declared header size below the 36 bytes of
the fixed chunks, with the bytes ending there, is bad (2); an optional chunk whose tag lies past the
bytes is absent, one whose tag is there but whose fields are not asks for more bytes (1).
"""
import random
import struct
import sys

MASK = 0x7F7F7F7F
TAGS = {"HCA": 0x48434100, "fmt": 0x666D7400, "dec": 0x64656300, "ath": 0x61746800, "loop": 0x6C6F6F70,
        "ciph": 0x63697068}
# Record words.
SIZE, RATE, BLOCKS, LEAD, TRAIL, BSIZE, CH, HIGH, LOW, LAST, LAST2, GROUP, PAIR, LSTART, LV1, LEND, LV2, CIPH, ATH = range(19)


def s32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def check(w):
    def within(v, top):
        return s32(v) > 0 and (v & 0xFFFFFFFF) <= top

    f = [s32(x) for x in w]
    if not within(w[CH], 16):
        return 2
    if not within(w[RATE], 0x7FFFFF):
        return 3
    if not within(w[BSIZE], 0xFFFF):
        return 7
    if f[LOW] < 0 or f[HIGH] > 31 or f[HIGH] < f[LOW]:
        return 8
    if f[BLOCKS] < 0:
        return 4
    if f[LSTART] < 0 or f[LEND] < 0 or f[LSTART] > f[LEND]:
        return 5
    if f[BLOCKS] > 0 and (w[LEND] & 0xFFFFFFFF) >= (w[BLOCKS] & 0xFFFFFFFF):
        return 5
    if f[CIPH] not in (0, 1, 56):
        return 6
    return 0


def parse(b):
    w = [0] * 19
    w[LV2] = 1024
    n = len(b)
    u8 = lambda i: b[i]
    u16 = lambda i: b[i] << 8 | b[i + 1]
    u32 = lambda i: u16(i) << 16 | u16(i + 2)
    tag = lambda i, name: (u32(i) & MASK) == TAGS[name]
    if n < 8:
        return 1, w
    if not tag(0, "HCA"):
        return 2, w
    if u16(4) > 0x0103:
        return 3, w
    w[SIZE] = u16(6)
    if n < w[SIZE]:
        return 1, w
    if n < 36:
        return 2, w
    if not tag(8, "fmt"):
        return 2, w
    w[CH], w[RATE], w[BLOCKS], w[LEAD], w[TRAIL] = u8(12), u8(13) << 16 | u16(14), u32(16), u16(20), u16(22)
    if not tag(24, "dec"):
        return 2, w
    w[BSIZE], w[LOW], w[HIGH], w[LAST], w[LAST2], w[GROUP], w[PAIR] = u16(28), u8(30), u8(31), u8(32), u8(33), u8(34), u8(35)
    at = 36

    def chunk(name, length):
        if at + 4 > n or not tag(at, name):
            return 0
        return 1 if at + length <= n else -1

    found = chunk("ath", 6)
    if found < 0:
        return 1, w
    if found:
        w[ATH] = u16(at + 4)
        at += 6
    else:
        w[ATH] = 1
    found = chunk("loop", 16)
    if found < 0:
        return 1, w
    if found:
        w[LSTART], w[LEND], w[LV1], w[LV2] = u32(at + 4), u32(at + 8), u16(at + 12), u16(at + 14)
        at += 16
    found = chunk("ciph", 6)
    if found < 0:
        return 1, w
    if found:
        w[CIPH] = u16(at + 4)
    return (0 if check(w) == 0 else 2), w


def random_header(rng):
    def tag(name):
        v = TAGS[name]
        if rng.random() < 0.2:
            v |= rng.choice([0x80000000, 0x00800000, 0x80808080])
        if rng.random() < 0.03:
            v ^= 1 << rng.randrange(31)
        return struct.pack(">I", v)

    pick = lambda *options: rng.choice(options)
    mostly = lambda good, *bad: good if rng.random() < 0.85 else rng.choice(bad)
    b = bytearray(tag("HCA"))
    b += struct.pack(">HH", mostly(pick(0x0100, 0x0102, 0x0103, 0), 0x0104, 0x0200), 0)
    b += tag("fmt") + bytes([mostly(pick(1, 2, 6, 16), 0, 17, 255)])
    b += mostly(pick(48000, 44100, 0x7FFFFF), 0, 0xFFFFFF).to_bytes(3, "big")
    blocks = mostly(pick(0, 1, 100, 0x7FFFFFFF), 0x80000000)
    b += struct.pack(">IHH", blocks, rng.randrange(0x10000), rng.randrange(0x10000))
    b += tag("dec") + struct.pack(">H", mostly(pick(0x200, 0xFFFF, 1), 0))
    low = mostly(pick(0, 1, 5), 200)
    b += bytes([low, mostly(pick(15, 31, low), 32, 200, 0), rng.randrange(256), rng.randrange(256), rng.randrange(256),
                pick(0, 1)])
    if rng.random() < 0.5:
        b += tag("ath") + struct.pack(">H", pick(0, 1, 7))
    if rng.random() < 0.5:
        start = mostly(pick(0, 3), 0x80000000, 60)
        end = mostly(pick(50, 99) if blocks != 1 else 0, 100, 0x80000000, 0)
        b += tag("loop") + struct.pack(">IIHH", start, end, rng.randrange(0x10000), rng.randrange(0x10000))
    if rng.random() < 0.5:
        b += tag("ciph") + struct.pack(">H", mostly(pick(0, 1, 56), 2))
    declared = mostly(len(b), len(b) + rng.randrange(1, 20), rng.randrange(0, 36), rng.randrange(0, 0x10000))
    b[6:8] = struct.pack(">H", declared & 0xFFFF)
    cut = mostly(len(b), rng.randrange(0, len(b) + 1), len(b) - rng.randrange(1, 6))
    return bytes(b[:max(cut, 0)])


def main(folder, seed, count):
    rng = random.Random(seed)
    lines = []
    for _ in range(count):
        b = random_header(rng)
        result, w = parse(b)
        record = b"".join(struct.pack(">I", x & 0xFFFFFFFF) for x in w)
        lines.append("%s %d %s %d" % (b.hex() or "-", result, record.hex(), check(w)))
    open(folder + "/cases.txt", "w").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]))
