#!/usr/bin/env python3
"""Model of a unit's instance counters and state rule, written from the rules alone.

`move FOLDER` writes FOLDER/moves.txt: one line per (start, old kind, new kind) with the counters
(kind 1, kinds 2-4, kind 8, kind 6), state and stop-requested word before and after the move.
"""
import itertools
import os
import sys


def counter_of(kind, leaving):
    if kind == 1:
        return 0
    if kind in (2, 3, 4):
        return 1
    if kind == 8:
        return 2
    if kind == 6 or (kind == 7 and leaving):
        return 3
    return None


def recompute(c, state, stop):
    if c[2] > 0:
        return 4, stop
    if c[0] > 0:
        return 1, stop
    if c[1] > 0:
        return 2, stop
    if c[3] > 0:
        return state, stop
    if state in (1, 2, 3):
        return (0, 0) if stop == 1 else (3, stop)
    return state, stop


def move(folder):
    starts = [(0, 0, 0, 0), (1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1), (1, 1, 1, 1)]
    lines = []
    for c0, state, stop in itertools.product(starts, range(5), (0, 1)):
        for old, new in itertools.product(range(10), range(10)):
            c = list(c0)
            k = counter_of(old, True)
            if k is not None:
                c[k] -= 1
            k = counter_of(new, False)
            if k is not None:
                c[k] += 1
            s, st = recompute(c, state, stop)
            lines.append(" ".join(str(v) for v in (*c0, state, stop, old, new, *c, s, st)))
    with open(os.path.join(folder, "moves.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    {"move": move}[sys.argv[1]](sys.argv[2])
