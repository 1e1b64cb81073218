"""Float32 model of the block-audio frame kernels, written from their description.

Usage: kernels_oracle.py FOLDER
Reads (little-endian float32 unless noted) tables.f32 = T[64] U[16] W[128] S[7*64] C[7*64],
spectra.f32 = frames of 128 coefficients, sf.u8 / res.u8 = 128 bytes each, last.txt = dequantize's last.
Writes out.f32 = each frame's 128 samples, then the final overlap, output Y and spectrum work buffer of
the last frame; gains.f32 = the 128 gains (NaN where not written).
"""
import sys
import numpy as np

f32 = np.float32
TINY = np.finfo(np.float32).tiny


def flush(v):
    v = np.asarray(v, dtype=f32)
    return np.where(np.abs(v) < TINY, np.copysign(f32(0), v), v).astype(f32)


def mul(a, b):
    return flush(flush(a) * flush(b))


def add(a, b):
    return flush(flush(a) + flush(b))


def sub(a, b):
    return flush(flush(a) - flush(b))


def pass1(x):
    cur = x.copy()
    for s in range(7):
        h = 64 >> s
        out = np.zeros(128, f32)
        for g in range(0, 128, 2 * h):
            for k in range(h):
                a, b = cur[g + 2 * k], cur[g + 2 * k + 1]
                out[g + k] = add(a, b)
                out[g + h + k] = sub(a, b)
        cur = out
    return cur


def pass2(r, S, C):
    cur = r.copy()
    for s in range(7):
        h = 1 << s
        blk = 6 - s
        out = np.zeros(128, f32)
        for g in range(64 // h):
            for j in range(h):
                a, b = cur[2 * h * g + j], cur[2 * h * g + h + j]
                sv, cv = S[blk * 64 + h * g + j], C[blk * 64 + h * g + j]
                out[2 * h * g + j] = sub(mul(cv, a), mul(sv, b))
                out[2 * h * g + 2 * h - 1 - j] = add(mul(sv, a), mul(cv, b))
        cur = out
    return cur


def main():
    folder = sys.argv[1]
    t = np.fromfile(folder + "/tables.f32", dtype="<f4").astype(f32)
    T, U, W = t[0:64], t[64:80], t[80:208]
    S, C = t[208:208 + 448], t[656:656 + 448]
    spectra = np.fromfile(folder + "/spectra.f32", dtype="<f4").astype(f32).reshape(-1, 128)
    H = np.zeros(128, f32)
    outs = []
    Y = np.zeros(128, f32)
    for x in spectra:
        Y = pass2(pass1(x), S, C)
        out = np.zeros(128, f32)
        for m in range(64):
            out[m] = add(mul(W[m], Y[64 + m]), H[m])
            out[64 + m] = add(mul(W[64 + m], Y[127 - m]), H[64 + m])
        newH = np.zeros(128, f32)
        for m in range(64):
            newH[m] = mul(W[127 - m], Y[63 - m])
            newH[64 + m] = -mul(W[63 - m], Y[m])
        H = newH
        outs.append(out)
    np.concatenate(outs + [H, Y, Y]).astype("<f4").tofile(folder + "/out.f32")

    sf = np.fromfile(folder + "/sf.u8", dtype=np.uint8)
    res = np.fromfile(folder + "/res.u8", dtype=np.uint8)
    last = int(open(folder + "/last.txt").read())
    gains = np.full(128, np.nan, f32)
    if last >= 0:
        for k in range(8 * ((last + 8) >> 3)):
            gains[k] = T[sf[k]] * U[res[k]]  # scalar unit: no flush
    gains.astype("<f4").tofile(folder + "/gains.f32")


main()
