#!/usr/bin/python3
"""Independent answer for the longest-ratio query (numpy float32).

Reads cases from stdin, one per line: pairs "v t" (v the client value, t the player float given as
float32 hex bits), oldest first. Prints per case the words the query leaves: "A B", where t is the
float truncated toward zero into 64 bits (saturating, NaN the most negative) and taken as its low
32 bits; the ratio float32(v)/float32(t) must be strictly greater than the best so far (from 0.0).
"""
import struct
import sys

import numpy as np

np.seterr(all="ignore")


def trunc64(f):
    if np.isnan(f) or f <= -2.0**63:
        return -(2**63)
    if f >= 2.0**63:
        return 2**63 - 1
    return int(np.trunc(f))


for line in sys.stdin:
    words = line.split()
    best = np.float32(0.0)
    out = (0, 1)
    for i in range(0, len(words), 2):
        v = int(words[i])
        f = np.float32(struct.unpack(">f", bytes.fromhex(words[i + 1]))[0])
        t = trunc64(float(f)) & 0xFFFFFFFF
        r = np.float32(np.float32(v) / np.float32(t)) if t != 0 else (
            np.float32(np.inf) if v > 0 else np.float32(np.nan))
        if r > best:
            out = (v, t)
            best = r
    print(out[0], out[1])
