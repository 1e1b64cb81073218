"""Exact references for the emulated CPU's arithmetic, from Python's rational numbers.

Usage: cpu_oracle.py IN OUT. Each input line is an operation name and unsigned 32-bit words; each
output line is the result words in hexadecimal.
  sdiv B A / srem B A / smod B A   signed division of B by A, truncating (A != 0)
  xdiv LO HI V                     (LO + 2^32 HI) divided by V: quotient and remainder, low words
"""
import sys
from fractions import Fraction

M = 1 << 32


def signed(x):
    return x - M if x >= 1 << 31 else x


def trunc(f):
    return int(f)  # int() of a Fraction rounds toward zero


def main():
    out = []
    with open(sys.argv[1]) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            name, words = parts[0], [int(p, 16) for p in parts[1:]]
            if name in ("sdiv", "srem", "smod"):
                b, a = signed(words[0]), signed(words[1])
                q = trunc(Fraction(b, a))
                r = b - a * q
                if name == "sdiv":
                    out.append(q % M)
                elif name == "srem":
                    out.append(r % M)
                else:
                    out.append((r + a if (a < 0) != (b < 0) else r) % M)
            elif name == "xdiv":
                n = words[0] + M * words[1]
                v = words[2]
                q = trunc(Fraction(n, v)) if v else 0
                out.append(f"{q % M:x} {(n - q * v) % M:x}")
                continue
            out[-1] = f"{out[-1]:x}"
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


main()
