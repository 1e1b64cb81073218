#!/usr/bin/python3
# Makes the seed corpus of the Layer II stream harness: short tones encoded by twolame and ffmpeg,
# wrapped in a version 6 mono stream header with their total and the end marker, followed by the
# harness's two option bytes (piece size, ring choice).
import os, subprocess, struct, tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, 'corpus', 'layer2_stream')
CASES = [
    ('tone44_128', 44100, 'sine 440', ['twolame', '-m', 'm', '-b', '128']),
    ('noise32_48', 32000, 'whitenoise gain -10', ['ffmpeg', '-nostdin', '-y', '-ac', '1', '-c:a', 'mp2', '-b:a', '48k']),
    ('tone24_64crc', 24000, 'square 300 gain -10', ['twolame', '-m', 'm', '-p', '-b', '64']),
]

os.makedirs(OUT, exist_ok=True)
with tempfile.TemporaryDirectory() as tmp:
    for name, rate, synth, enc in CASES:
        wav, mp2 = os.path.join(tmp, name + '.wav'), os.path.join(tmp, name + '.mp2')
        subprocess.run(['sox', '-R', '-n', '-r', str(rate), '-c', '1', '-b', '16', wav, 'synth', '0.1'] + synth.split(), check=True)
        if enc[0] == 'ffmpeg':
            subprocess.run(enc[:3] + ['-i', wav] + enc[3:] + [mp2], check=True, capture_output=True)
        else:
            subprocess.run(enc + [wav, mp2], check=True, capture_output=True)
        frames = open(mp2, 'rb').read()
        header = struct.pack('>HHBBBBII', 0x8000, 28, 1, 0, 16, 1, rate, int(rate * 0.1)) + bytes([0, 0, 6, 0]) + bytes(12)
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(header + frames + bytes([0x80, 0x01, 0x00, 0x0C]) + bytes([1, 60]))
