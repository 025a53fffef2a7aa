#!/usr/bin/env python3
"""Writes the gesture packages the end-to-end tests open, from the other fixtures: a picture as
the button image, an animated GIF, a WAV sound and a tag line. Run from the top folder."""
import os
import struct


def read(path):
    with open(path, "rb") as f:
        return f.read()


def package(button, animation, sound, tag):
    ident = b"{0-0-0-00-000000}".ljust(38, b"\0")
    data = bytes([38]) + ident
    for block in (button, animation, sound):
        data += struct.pack(">I", len(block)) + block
    return data + struct.pack(">H", len(tag)) + tag


os.makedirs("tests/data/packages", exist_ok=True)
with open("tests/data/packages/sample.zrb", "wb") as f:
    f.write(package(read("tests/data/pictures/bmp-24bit.bmp"),
                    read("tests/data/animations/offsets.gif"),
                    read("tests/data/sounds/pcm16-mono-22050.wav"),
                    b"Caf\xe9 gesture"))
