"""Pillow as a reference image decoder.

Usage: image_oracle.py IN OUT. Reads the image file IN (any format Pillow opens, block-compressed DDS
among them) and writes its pixels to OUT as RGBA bytes, rows top first. Exits non-zero when Pillow is
missing or cannot read the file.
"""
import sys

from PIL import Image


def main():
    source, target = sys.argv[1], sys.argv[2]
    with Image.open(source) as image:
        pixels = image.convert("RGBA").tobytes()
    with open(target, "wb") as out:
        out.write(pixels)


if __name__ == "__main__":
    main()
