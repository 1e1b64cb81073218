#!/usr/bin/env python3
"""Writes a sound file that a file region stream reads: a region table ("@UTF", a data column and a
loop column) whose data pool holds the sound's bytes, three regions with unused bytes between them.
Usage: region_file.py BANK_ORACLE_DIR FILE EXPECTED. Writes the file and, to EXPECTED, the bytes the
regions give in order (what a reader of the regions must receive)."""
import random
import sys

sys.path.insert(0, sys.argv[1])
from bank_oracle import BLOCK, U8, table  # noqa: E402  (the table writer of the bank tests)

rng = random.Random(92)
sizes = [70001, 4097, 123457]
gaps = [24, 333, 1000, 17]
data = bytearray()
regions = []
for gap, size in zip(gaps, sizes):
    data += bytes(rng.getrandbits(8) for _ in range(gap))
    regions.append((len(data), size))
    data += bytes(rng.getrandbits(8) for _ in range(size))
data += bytes(rng.getrandbits(8) for _ in range(gaps[-1]))
image = table(b"regions", [(b"data", BLOCK), (b"loop", U8)], [[r, 0] for r in regions], bytes(data))
with open(sys.argv[2], "wb") as f:
    f.write(image)
with open(sys.argv[3], "wb") as f:
    f.write(b"".join(bytes(data[o:o + n]) for o, n in regions))
