#!/usr/bin/env python3
"""Writes the seed inputs of the gesture package fuzz target: a few well-formed packages and
the usual ways a package goes wrong. Run from the repository's top folder."""
import os
import struct

out = "fuzz/corpus/fuzz_gesture_package"
os.makedirs(out, exist_ok=True)

ident = b"{0-0-0-00-000000}".ljust(38, b"\0")


def package(button, animation, sound, tag=None, ident_field=ident):
    data = bytes([len(ident_field)]) + ident_field
    for block in (button, animation, sound):
        data += struct.pack(">I", len(block)) + block
    if tag is not None:
        data += struct.pack(">H", len(tag)) + tag
    return data


seeds = {
    "full": package(b"BM" + b"\0" * 60, b"GIF89a" + b"\0" * 20, b"RIFF" + b"\0" * 40, b"hello"),
    "no-tagline": package(b"BM", b"GIF89a", b"RIFF"),
    "empty-blocks": package(b"", b"", b"", b""),
    "zero-in-tag": package(b"B", b"G", b"R", b"ab\0cd"),
    "long-identifier": package(b"B", b"G", b"R", b"x", b"i" * 255),
    "no-identifier": package(b"B", b"G", b"R", b"x", b""),
    "huge-length": bytes([38]) + ident + struct.pack(">I", 0xFFFFFFFF) + b"BM",
    "truncated-length": bytes([38]) + ident + b"\0\0",
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
