"""Text table files for the tests, packed with struct.

text_table.py make COUNT FOLDER        writes text.bin: COUNT offsets, the zero terminator, then the
                                       texts "entry <i>" in reverse order (so no offset is in order)
text_table.py relocate ADDRESS FOLDER  writes relocated.bin: text.bin with every offset before the
                                       terminator plus ADDRESS, as the installed table must hold it
"""
import os
import struct
import sys


def make(count, folder):
    texts = [("entry %d" % i).encode() + b"\0" for i in range(count)]
    start = 4 * (count + 1)
    offsets = [0] * count
    blob = b""
    for i in reversed(range(count)):
        offsets[i] = start + len(blob)
        blob += texts[i]
    data = struct.pack(">%dI" % (count + 1), *(offsets + [0])) + blob
    open(os.path.join(folder, "text.bin"), "wb").write(data)


def relocate(address, folder):
    data = open(os.path.join(folder, "text.bin"), "rb").read()
    words = []
    i = 0
    while True:
        (w,) = struct.unpack_from(">I", data, 4 * i)
        if w == 0:
            break
        words.append((w + address) & 0xFFFFFFFF)
        i += 1
    out = struct.pack(">%dI" % len(words), *words) + data[4 * len(words):]
    open(os.path.join(folder, "relocated.bin"), "wb").write(out)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(int(sys.argv[2]), sys.argv[3])
    else:
        relocate(int(sys.argv[2], 0), sys.argv[3])
