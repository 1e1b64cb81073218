#!/usr/bin/python3
"""Independent answers for the audio tests, computed with numpy on files of little-endian float32.

  mix DIR          input.f32 (frames x S interleaved), matrix.f32 (D x S, destination-major)
                   -> numpy.f32 (frames x D interleaved)
  peak DIR RATE    signal.f32 -> peak.txt: the frequency of the strongest bin of its spectrum
  interleave DIR   channels.f32 (C x N, channel after channel), order.i32 (K indexes)
                   -> interleaved.f32 (N x K): position k of frame i is channel order[k] at i
"""
import sys

import numpy as np


def main():
    command, folder = sys.argv[1], sys.argv[2]
    read = lambda name, dtype=np.float32: np.fromfile(f"{folder}/{name}", dtype=dtype)
    if command == "mix":
        matrix = read("matrix.f32").astype(np.float64)
        samples = read("input.f32").astype(np.float64)
        destinations = int(sys.argv[3])
        sources = matrix.size // destinations
        out = samples.reshape(-1, sources) @ matrix.reshape(destinations, sources).T
        out.astype(np.float32).tofile(f"{folder}/numpy.f32")
    elif command == "peak":
        rate = float(sys.argv[3])
        signal = read("signal.f32").astype(np.float64)
        spectrum = np.abs(np.fft.rfft(signal * np.hanning(signal.size)))
        frequencies = np.fft.rfftfreq(signal.size, 1.0 / rate)
        with open(f"{folder}/peak.txt", "w") as f:
            f.write(f"{frequencies[int(np.argmax(spectrum))]:.6f}\n")
    elif command == "interleave":
        order = read("order.i32", np.int32)
        channels = read("channels.f32")
        frames = int(sys.argv[3])
        channels = channels.reshape(-1, frames)
        channels[order].T.astype(np.float32).tofile(f"{folder}/interleaved.f32")
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
