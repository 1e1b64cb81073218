"""References for the emulated CPU's arithmetic: Python's rational numbers for the exact cases,
numpy's float32 for the basic single-precision operations.

Usage: cpu_oracle.py IN OUT. Each input line is an operation name and unsigned 32-bit words (float
operands as their single-precision bit patterns); each output line is the result words in
hexadecimal, or "skip" where the reference has no finite answer.
  sdiv B A / srem B A / smod B A   signed division of B by A, truncating (A != 0)
  xdiv LO HI V                     (LO + 2^32 HI) divided by V: quotient and remainder, low words
  fadd A B / fsub / fmul / fdiv    B + A, B - A, B * A, B / A in float32
  fsqrt A                          the float32 square root of A
  frem A B                         B - t*A, t the float32 quotient B / A truncated toward zero; the
                                   exact value rounded to double, then to single
  u64f LO HI                       the largest double not above LO + 2^32 HI, rounded to single
"""
import math
import struct
import sys
from fractions import Fraction

M = 1 << 32


def signed(x):
    return x - M if x >= 1 << 31 else x


def trunc(f):
    return int(f)  # int() of a Fraction rounds toward zero


def single(bits):
    import numpy as np
    return np.array([bits], dtype=np.uint32).view(np.float32)[0]


def bits_of(value):
    import numpy as np
    return int(np.array([value], dtype=np.float32).view(np.uint32)[0])


def float_op(name, words):
    import numpy as np
    with np.errstate(all="ignore"):
        a = single(words[0])
        if name == "fsqrt":
            return bits_of(np.sqrt(a))
        b = single(words[1])
        if name == "fadd":
            return bits_of(b + a)
        if name == "fsub":
            return bits_of(b - a)
        if name == "fmul":
            return bits_of(b * a)
        if name == "fdiv":
            return bits_of(b / a)
        if name == "frem":
            q = b / a
            if not (np.isfinite(q) and np.isfinite(a) and np.isfinite(b)):
                return None
            t = Fraction(math.trunc(float(q)))
            exact = Fraction(float(b)) - t * Fraction(float(a))
            if exact == 0:  # the sign of a zero is that of the double difference
                return bits_of(np.float32(np.float64(b) - np.float64(t) * np.float64(a)))
            return bits_of(np.float32(float(exact)))
    raise ValueError(name)


def truncated_to_double(v):
    d = float(v)  # nearest
    if int(d) > v:
        d = math.nextafter(d, 0.0)
    return d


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
            elif name in ("fadd", "fsub", "fmul", "fdiv", "fsqrt", "frem"):
                r = float_op(name, words)
                out.append("skip" if r is None else f"{r:x}")
                continue
            elif name == "u64f":
                import numpy as np
                out.append(f"{bits_of(np.float32(truncated_to_double(words[0] + M * words[1]))):x}")
                continue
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
