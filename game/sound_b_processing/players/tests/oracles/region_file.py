#!/usr/bin/env python3
"""Writes a sound file that a file region stream reads: a region table ("@UTF", a data column and a
loop column) whose data pool holds the sound's bytes, three regions with unused bytes between them.
Usage: region_file.py BANK_ORACLE_DIR FILE EXPECTED [LOOP]. Writes the file and, to EXPECTED, the
bytes the regions give in order (what a reader of the regions must receive). With LOOP, the region of
that row repeats: EXPECTED then holds the regions up to it, and the looping region once more."""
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
loop = int(sys.argv[4]) if len(sys.argv) > 4 else -1
rows = [[r, 1 if i == loop else 0] for i, r in enumerate(regions)]
image = table(b"regions", [(b"data", BLOCK), (b"loop", U8)], rows, bytes(data))
if loop >= 0:
    regions = regions[:loop + 1] + [regions[loop]]
with open(sys.argv[2], "wb") as f:
    f.write(image)
with open(sys.argv[3], "wb") as f:
    f.write(b"".join(bytes(data[o:o + n]) for o, n in regions))
