#!/bin/sh
# Makes the readers' fixture files in folder $1 from one reference signal with sox (and python3 for
# the paged format's header), and each file's decoding to big-endian 16-bit samples by sox and by
# ffmpeg. The reference: every 16-bit value in order (so every byte value in both halves of a
# sample) on the left channel, the same ramp falling on the right.
set -e
d=$1
cd "$d"
/usr/bin/python3 - <<'PY'
import numpy as np
up = np.arange(-32768, 32768, dtype=np.int64)
np.stack([up]).T.astype('<i2').tofile('ref1.raw')
np.stack([up, up[::-1]]).T.astype('<i2').tofile('ref2.raw')
PY
for c in 1 2; do
  raw="-t raw -r 22050 -e signed-integer -b 16 -c $c -L ref$c.raw"
  sox -V1 -D $raw -b 16 aiff16_$c.aiff
  sox -V1 -D $raw -b 8 aiff8_$c.aiff
  sox -V1 -D $raw -e mu-law -b 8 mulaw_$c.au
  sox -V1 -D $raw -e signed-integer -b 8 s8_$c.au
  sox -V1 -D $raw -e signed-integer -b 16 s16_$c.au
  sox -V1 -D $raw -e unsigned-integer -b 8 u8_$c.wav
  sox -V1 -D $raw -e signed-integer -b 16 s16_$c.wav
  # The paged format: three pages of header made by python3, then sox's big-endian samples.
  sox -V1 -D $raw -t raw -e signed-integer -b 16 -B payload_$c.raw
  /usr/bin/python3 - "$c" <<'PY'
import os, struct, sys
c = int(sys.argv[1])
payload = open(f'payload_{c}.raw', 'rb').read()
header = bytearray(48)
header[0:4] = b'PAGE'
header[7] = 3
header[8] = 0
header[9] = c - 1
header[12:16] = struct.pack('>I', len(payload))
header[42:44] = struct.pack('>H', 22050)
open(f'paged_{c}.pgd', 'wb').write(bytes(header) + payload)
PY
done
for f in *.aiff *.au *.wav; do
  sox -V1 "$f" -t raw -e signed-integer -b 16 -B "$f.sox"
  ffmpeg -v error -y -i "$f" -f s16be -acodec pcm_s16be "$f.ffmpeg"
  soxi -r "$f" > "$f.rate"
  soxi -c "$f" > "$f.channels"
  soxi -s "$f" > "$f.frames"
  soxi -b "$f" > "$f.bits"
done
