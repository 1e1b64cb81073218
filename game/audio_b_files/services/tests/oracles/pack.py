#!/usr/bin/env python3
"""Reference packer for the file layer's packed blobs, written from the format description.

    pack.py blob INPUT OUTPUT [literals]   expanded data (256 stored bytes + payload) -> packed blob
    pack.py tokens OUTPUT TOKEN...         a raw bit stream of the given tokens, for broken inputs
                                           (Lxx = literal byte xx in hex, Md,L = match d (0-8191), length L)

Blob: 8 header bytes, the payload size as 32-bit little-endian, 4 more bytes, the bit stream, the 256
stored bytes. Tokens are written most significant bit first in decoding order; the stream is then
reversed byte-wise, as the decoder takes bytes from the stream's end towards its start. Matches are
found on the reversed payload (the decoder writes the output backwards): distance D = d + 3 bytes.
"""
import struct
import sys


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        for i in range(n - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def stream(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        data = bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))
        return data[::-1]


def literal(out, byte):
    out.put(0, 1)
    out.put(byte, 8)


def match(out, d, length):
    out.put(1, 1)
    out.put(d, 13)
    e = length - 3
    assert e >= 0
    if e < 3:
        out.put(e, 2)
        return
    out.put(3, 2)
    e -= 3
    if e < 7:
        out.put(e, 3)
        return
    out.put(7, 3)
    e -= 7
    if e < 31:
        out.put(e, 5)
        return
    out.put(31, 5)
    e -= 31
    while e >= 255:
        out.put(255, 8)
        e -= 255
    out.put(e, 8)


def encode(payload, literals_only):
    r = payload[::-1]
    out = Bits()
    chains = {}
    i = 0
    while i < len(r):
        best_len, best_dist = 0, 0
        if not literals_only and i + 3 <= len(r):
            for j in reversed(chains.get(r[i:i + 3], [])[-16:]):
                dist = i - j
                if dist > 8194:
                    break
                if dist < 3:
                    continue
                n = 0
                while i + n < len(r) and r[i + n] == r[i + n - dist]:
                    n += 1
                if n > best_len:
                    best_len, best_dist = n, dist
        step = best_len if best_len >= 3 else 1
        if best_len >= 3:
            match(out, best_dist - 3, best_len)
        else:
            literal(out, r[i])
        for p in range(i, i + step):
            if p + 3 <= len(r):
                chains.setdefault(r[p:p + 3], []).append(p)
        i += step
    return out.stream()


def main():
    if sys.argv[1] == "blob":
        data = open(sys.argv[2], "rb").read()
        stored, payload = data[:256], data[256:]
        stream = encode(payload, len(sys.argv) > 4 and sys.argv[4] == "literals")
        blob = b"SNDBPACK" + struct.pack("<i", len(payload)) + b"\0\0\0\0" + stream + stored
        open(sys.argv[3], "wb").write(blob)
    else:
        out = Bits()
        for token in sys.argv[3:]:
            if token[0] == "L":
                literal(out, int(token[1:], 16))
            else:
                d, length = token[1:].split(",")
                match(out, int(d), int(length))
        open(sys.argv[2], "wb").write(out.stream())


main()
