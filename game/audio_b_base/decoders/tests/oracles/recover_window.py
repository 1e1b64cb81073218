# Recovers the 512 synthesis window coefficients from a black-box decoder: a mono Layer II stream
# with known subband samples (read back by layer2_frames.py) is decoded to 32-bit float PCM, and since
# every output sample is linear in the window given the matrixed V history, each output position j
# (0..31) gives a least-squares system in its 16 taps D[32 i + j].
#   python3 recover_window.py [STREAM.mp2 PCM.f32]  -> 512 values, one a line, 9 decimals
# Without arguments it makes its own stream: 20 s of white noise by sox, encoded by twolame at
# 48 kHz 192 kbit/s, decoded by mpg123 -e f32.
import subprocess, sys, os, tempfile
import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
if len(sys.argv) == 3:
    stream, pcm_path = sys.argv[1], sys.argv[2]
else:
    work = tempfile.mkdtemp()
    wav, stream, pcm_path = (os.path.join(work, n) for n in ('noise.wav', 'noise.mp2', 'noise.f32'))
    subprocess.run(['sox', '-R', '-n', '-r', '48000', '-c', '1', '-b', '16', wav, 'synth', '20', 'whitenoise', 'gain', '-2'],
                   check=True)
    subprocess.run(['twolame', '-m', 'm', '-b', '192', wav, stream], check=True, capture_output=True)
    with open(pcm_path, 'wb') as out:
        subprocess.run(['mpg123', '-q', '-e', 'f32', '-s', stream], check=True, stdout=out)
text = subprocess.run([sys.executable, os.path.join(here, 'layer2_frames.py')], stdin=open(stream, 'rb'),
                      capture_output=True, text=True, check=True).stdout
rows = []
for line in text.splitlines():
    if line.startswith('Q '):
        rows.extend(np.array(line.split()[1:], dtype=np.float64).reshape(36, 32))
s = np.array(rows)                       # T x 32 subband samples in time order
pcm = np.fromfile(pcm_path, dtype='<f4').astype(np.float64)
T = min(len(s), len(pcm) // 32)
i = np.arange(64)[:, None]; k = np.arange(32)[None, :]
n = np.cos((16 + i) * (2 * k + 1) * np.pi / 64)
# U_t for every time step: the 16 segments of 32 the window reads from the V history.
v = np.zeros((T + 16, 64))
v[16:] = s[:T] @ n.T                     # v[16 + t] = V slot written at step t
u = np.zeros((T, 16, 32))
for seg in range(16):
    back, half = seg, seg % 2            # segment seg reads slot t - seg: its first half when seg is even, else its second
    u[:, seg, :] = v[16 - back:16 - back + T, 32 * half:32 * half + 32]
y = pcm[:T * 32].reshape(T, 32)
d = np.zeros(512)
worst = 0.0
for j in range(32):
    a = u[:, :, j]
    coef, *_ = np.linalg.lstsq(a, y[:, j], rcond=None)
    worst = max(worst, np.abs(a @ coef - y[:, j]).max())
    d[32 * np.arange(16) + j] = coef
# Taps that only ever meet V's always-zero element 16 (j = 16 in the even segments) leave no trace in
# any output; the rest are the data's. The window is odd about 256 (D[i] = -D[512 - i]) except at the
# multiples of 64, where it is even: every tap the data fixes is checked against that, and the
# traceless taps take their partner's value by it.
free = np.array([(x % 64) == 16 for x in range(512)])
sign = np.array([1.0 if x % 64 == 0 else -1.0 for x in range(512)])
for x in range(1, 512):
    y2 = 512 - x
    if not free[x] and not free[y2] and abs(d[x] - sign[x] * d[y2]) > 1e-6:
        sys.exit('window symmetry fails at %d: %.9f vs %.9f' % (x, d[x], d[y2]))
for x in range(1, 512):
    if free[x]:
        d[x] = sign[x] * d[512 - x]
# Every recovered tap lies within a small fraction of a step of the 2^-16 grid; snapped to it, the
# values are exact, then written to 9 decimals.
grid = d * 65536.0
off = np.abs(grid - np.round(grid)).max()
print('# steps %d, worst residual %.3g, worst distance from the 2^-16 grid %.3g steps' % (T, worst, off), file=sys.stderr)
if off > 0.05:
    sys.exit('recovered taps are not on the 2^-16 grid; refusing to snap')
for x in np.round(grid) / 65536.0:
    print('%.9f' % (x + 0.0))
