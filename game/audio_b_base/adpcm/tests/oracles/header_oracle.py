"""Model of the ADPCM stream header parsers, written from their description, and a writer of random
headers for them (fixed seed).

Usage: header_oracle.py FOLDER SEED COUNT
Writes cases.txt, one line per header: the header's bytes in hex, then the stream parser's result, the
104-byte SndBAdpcmInfo it leaves (in hex; the record starts filled with 0xEE), the end-marker parser's
result and length word, and the version-and-flags parser's result.
Headers are outside input: nothing is read past the given bytes (a history or "AINF" that does not
fit is missing), more than eight channels are refused, samples per block take the bytes unsigned,
the end marker's length is length + 4 in 32 bits.
"""
import random
import sys


def u8(b, i):
    return b[i]


def u16(b, i):
    return b[i] << 8 | b[i + 1]


def u32(b, i):
    return u16(b, i) << 16 | u16(b, i + 2)


def s16(v):
    return v - 0x10000 if v & 0x8000 else v


def check(b):
    if len(b) < 20:
        return -1
    if u16(b, 0) != 0x8000:
        return -2
    if s16(u16(b, 2)) < 16:
        return -1
    return 0


def loop_block(b):
    return 20 if b[18] != 4 else 24 + 4 * max(b[7], 2)


def parse_stream(b):
    info = bytearray([0xEE] * 104)

    def put(at, v, n):
        info[at:at + n] = (v & ((1 << (8 * n)) - 1)).to_bytes(n, "big")

    if check(b) != 0:
        return 0, info
    put(0, b[18], 1)
    put(1, b[19], 1)
    put(2, b[4], 1)
    put(3, b[6], 1)
    put(4, b[5], 1)
    put(5, b[7], 1)
    put(8, u32(b, 8), 4)
    put(12, u32(b, 12), 4)
    bits, block = b[6], b[5]
    put(16, 0 if bits == 0 else max(block * 8 - 16, 0) // bits, 4)
    if b[7] > 8:
        return 0, info
    size = u16(b, 2) + 4
    if len(b) < size:
        return 0, info
    # History.
    hdr = s16(u16(b, 2))
    if b[18] < 4:
        for c in range(2):
            put(22 + 2 * c, 0, 2)
            put(38 + 2 * c, 0, 2)
    elif hdr >= 28:
        stored = max(b[7], 2)
        if 24 + 4 * stored <= len(b):
            for c in range(stored):
                put(22 + 2 * c, u16(b, 24 + 4 * c), 2)
                put(38 + 2 * c, u16(b, 26 + 4 * c), 2)
    # Loop block.
    u = loop_block(b)
    put(60, 0, 2)
    if len(b) >= u + 28 and u16(b, 2) >= u + 24:
        flag = u16(b, u + 2)
        put(56, s16(u16(b, u)), 4)
        put(60, flag, 2)
        if flag == 1:
            put(62, u16(b, u + 6), 2)
            for k in range(4):
                put(64 + 4 * k, u32(b, u + 8 + 4 * k), 4)
    # "AINF".
    if len(b) >= u + 40 and u16(b, 2) >= u + 36:
        chunk = u + 24 if u16(b, u + 2) != 0 else u + 4
        if chunk + 32 <= len(b) and u32(b, chunk) == 0x41494E46:
            info[80:96] = b[chunk + 8:chunk + 24]
            put(96, u16(b, chunk + 24), 2)
            put(98, u16(b, chunk + 28), 2)
            put(100, u16(b, chunk + 30), 2)
    put(20, u16(b, 16), 2)
    return size, info


def end_marker(b):
    if len(b) < 16:
        return -1, 0
    if u16(b, 0) != 0x8001:
        return -2, 0
    return 0, u16(b, 2) + 4


def random_header(rng):
    version = rng.choice([0, 3, 4, 4, 5, 6])
    channels = rng.choice([0, 1, 2, 2, 3, 6, 8, 9])
    u = 20 if version != 4 else 24 + 4 * max(channels, 2)
    flag = rng.choice([0, 1, 1, 2])
    chunk = u + 24 if flag else u + 4
    full = max(chunk + 32, u + 40)
    size = rng.choice([rng.randrange(10, 40), rng.randrange(full - 12, full + 12), full + rng.randrange(0, 30)])
    b = bytearray(rng.randrange(256) for _ in range(max(size, 0)))
    if len(b) < 20:
        b += bytes(20 - len(b))
    signature = 0x8001 if rng.random() < 0.1 else 0x8000
    hdr = rng.choice([rng.randrange(0, 16), rng.randrange(16, 28), max(size - 4, 16), rng.randrange(0x8000, 0x10000),
                      u + 24 + rng.randrange(0, 16)])
    b[0:2] = signature.to_bytes(2, "big")
    b[2:4] = hdr.to_bytes(2, "big")
    b[7] = channels
    b[18] = version
    if len(b) >= u + 4:
        b[u + 2:u + 4] = flag.to_bytes(2, "big")
    if rng.random() < 0.8 and len(b) >= chunk + 4:
        b[chunk:chunk + 4] = b"AINF"
    return bytes(b[:size])


def main(folder, seed, count):
    rng = random.Random(seed)
    lines = []
    for _ in range(count):
        b = random_header(rng)
        result, info = parse_stream(b)
        em, length = end_marker(b)
        vf = check(b)
        lines.append("%s %d %s %d %d %d" % (b.hex() or "-", result, bytes(info).hex(), em, length, vf))
    open(folder + "/cases.txt", "w").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]))
