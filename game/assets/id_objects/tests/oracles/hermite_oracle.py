#!/usr/bin/env python3
"""Reference values of keyed Hermite curves, from scipy's cubic spline with given slopes.

Input (little-endian float32): for each curve n, then n keys, n values, n slopes, then m and m
times. Output: one float32 per time, the spline's value with the time held inside the keys."""
import sys

import numpy as np
from scipy.interpolate import CubicHermiteSpline

data = np.fromfile(sys.argv[1], dtype='<f4')
out = []
i = 0
while i < len(data):
    n = int(data[i]); i += 1
    x = data[i:i + n].astype(np.float64); i += n
    y = data[i:i + n].astype(np.float64); i += n
    d = data[i:i + n].astype(np.float64); i += n
    m = int(data[i]); i += 1
    ts = data[i:i + m].astype(np.float64); i += m
    spline = CubicHermiteSpline(x, y, d)
    out.extend(spline(np.clip(ts, x[0], x[-1])))
np.asarray(out, dtype='<f4').tofile(sys.argv[2])
