#!/usr/bin/env python3
"""Writes the sample disc's stock materials, data/sample_disc/materials/stock/*.mtb.

The game cannot start without its five stock materials. Each is a ".mtb" file of version 25 with
an empty asset dependency list, no textures (the sample disc has no art to cache), the default
parameters, the ready word set and a reset texture transform: what stockMaterialFiles() of
tests/support/material_writer.* writes. Run it from the repository root; the
output is checked in.
"""
import os
import struct

NAMES = ["white_diffuse", "white_self_illuminated", "black", "heinous", "texture_diffuse"]

def word(v):
    return struct.pack("<i", v)

def flt(v):
    return struct.pack("<f", v)

def name_field(text):
    return text.encode("ascii").ljust(64, b"\0")

def transform():
    # version, flags, six controllers (version, type, bias, amplitude, frequency, phase),
    # frame counts and no keys; the defaults of a reset transform.
    controllers = [(0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 0, 1), (0, 0, 1), (0, 0, 1)]
    out = word(1) + word(0)
    for bias, amplitude, frequency in controllers:
        out += word(1) + word(0) + flt(bias) + flt(amplitude) + flt(frequency) + flt(0)
    return out + word(1) + word(1) + word(0)

def material():
    out = word(25)
    out += b"\0" * 16 + b"\0" * 4  # dependency list: header, empty name, padding
    out += name_field("") * 10
    out += word(0) + word(0) + word(0)  # transparency, clamp mode, flags
    out += flt(128.0) + flt(4.0) + word(0x29500) + word(1)
    return out + transform()

def main():
    folder = os.path.join("data", "sample_disc", "materials", "stock")
    os.makedirs(folder, exist_ok=True)
    for name in NAMES:
        with open(os.path.join(folder, name + ".mtb"), "wb") as f:
            f.write(material())

if __name__ == "__main__":
    main()
