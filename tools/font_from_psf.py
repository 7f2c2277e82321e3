#!/usr/bin/env python3
"""Builds screen/font8x14.h, the program's 8 x 14 font in code page 437 order, from the
8 x 14 console fonts of Debian's console-setup-linux package.

Run once (the output is kept in the repository):
    python3 tools/font_from_psf.py > screen/font8x14.h

Each code page 437 position is looked up by its Unicode value in the font's own Unicode
table, so glyphs land where the code page puts them whatever order the font file has.
Glyph 0 (a solid block, used to paint a cell in the background colour) and the scale
markers 253, 254 and 255 are the program's own and are written here as they are.
"""
import argparse
import gzip
import struct
import sys

FONT_DIR = "/usr/share/consolefonts"
PRIMARY = "Uni2-VGA14.psf.gz"
# A few code page 437 symbols the VGA-style font lacks (the peseta sign, the reversed not
# sign, infinity, intersection, identical-to); the program never shows them, but every
# position gets a glyph from the same package.
FALLBACK = "Uni2-TerminusBoldVGA14.psf.gz"

HEIGHT = 14

# Code page 437 positions 0x01-0x1F and 0x7F show symbols, not control codes.
LOW_SYMBOLS = [
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]
# Other Unicode values that show the same shape, tried when the first is missing.
ALTERNATES = {0x25BA: [0x25B6], 0x25C4: [0x25C0], 0x00DF: [0x03B2], 0x00B5: [0x03BC]}

OWN_GLYPHS = {
    0: [0xFF] * 14,
    253: [0x00, 0x00, 0x00, 0x00, 0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xF0, 0xE0, 0xC0, 0x80, 0x80],
    254: [0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x7E, 0x7E, 0x3C, 0x3C, 0x18, 0x18, 0x10, 0x10],
    255: [0x00, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x0F, 0x07, 0x03, 0x01, 0x01],
}


def cp437_unicode(code):
    if code < 0x20:
        return LOW_SYMBOLS[code]
    if code == 0x7F:
        return 0x2302
    return ord(bytes([code]).decode("cp437"))


def load_psf(path):
    """Returns (glyph rows per glyph, {unicode: glyph index}) of a PSF1 or PSF2 font."""
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    table = {}
    if data[:2] == b"\x36\x04":
        mode, size = data[2], data[3]
        count = 512 if mode & 0x01 else 256
        glyphs = [data[4 + i * size:4 + (i + 1) * size] for i in range(count)]
        if mode & 0x02:
            pos, glyph, in_sequence = 4 + count * size, 0, False
            while glyph < count and pos + 1 < len(data):
                (value,) = struct.unpack_from("<H", data, pos)
                pos += 2
                if value == 0xFFFF:
                    glyph, in_sequence = glyph + 1, False
                elif value == 0xFFFE:
                    in_sequence = True
                elif not in_sequence:
                    table.setdefault(value, glyph)
        width = 8
    elif data[:4] == b"\x72\xb5\x4a\x86":
        _, header, flags, count, size, height, width = struct.unpack_from("<7I", data, 4)
        glyphs = [data[header + i * size:header + (i + 1) * size] for i in range(count)]
        if flags & 0x01:
            pos, glyph = header + count * size, 0
            while glyph < count and pos < len(data):
                end = pos
                while data[end] not in (0xFE, 0xFF):
                    end += 1
                for ch in data[pos:end].decode("utf-8"):
                    table.setdefault(ord(ch), glyph)
                while data[end] != 0xFF:
                    end += 1
                pos, glyph = end + 1, glyph + 1
        if height != HEIGHT:
            sys.exit(f"{path}: glyphs are {height} rows high, not {HEIGHT}")
    else:
        sys.exit(f"{path}: not a PSF font")
    if width != 8 or any(len(g) != HEIGHT for g in glyphs):
        sys.exit(f"{path}: glyphs are not 8 x {HEIGHT}")
    return glyphs, table


def find(fonts, code):
    wanted = cp437_unicode(code)
    for name, (glyphs, table) in fonts:
        for value in [wanted] + ALTERNATES.get(wanted, []):
            if value in table:
                return list(glyphs[table[value]]), name
    return None, None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dir", default=FONT_DIR)
    args = parser.parse_args()
    fonts = [(n, load_psf(f"{args.dir}/{n}")) for n in (PRIMARY, FALLBACK)]
    rows, origin = [], {}
    for code in range(256):
        if code in OWN_GLYPHS:
            glyph, name = OWN_GLYPHS[code], "own"
        else:
            glyph, name = find(fonts, code)
            if glyph is None:
                sys.exit(f"no glyph for code 0x{code:02X} (U+{cp437_unicode(code):04X})")
        origin.setdefault(name, []).append(code)
        rows.append(glyph)

    out = sys.stdout
    out.write("#pragma once\n")
    out.write("// The program's 8 x 14 font: 256 glyphs in code page 437 order, 14 rows each, top row\n")
    out.write("// first, bit 7 leftmost. Generated by tools/font_from_psf.py; do not edit by hand.\n")
    out.write("//\n")
    out.write(f"// Origin: {PRIMARY} of Debian's console-setup-linux package ({FONT_DIR}),\n")
    out.write("// placed by its Unicode table. Licence: console-setup's copyright file states that all\n")
    out.write("// its console fonts are in the public domain.\n")
    fallback = origin.get(FALLBACK, [])
    if fallback:
        codes = " ".join(f"{c:02X}" for c in fallback)
        out.write(f"// Codes {codes} come from {FALLBACK} of the same package\n")
        out.write("// (Terminus Font, SIL Open Font License 1.1), which the VGA-style font lacks.\n")
    out.write("// Glyph 0 (solid block) and 253-255 (scale markers) are the program's own.\n")
    out.write("#include <array>\n#include <cstdint>\n\nnamespace tvx {\n\n")
    out.write(f"inline constexpr std::array<uint8_t, {256 * HEIGHT}> kFont8x14 = {{\n")
    for code, glyph in enumerate(rows):
        body = ", ".join(f"0x{b:02X}" for b in glyph)
        out.write(f"    {body},  // {code:02X}\n")
    out.write("};\n\n}  // namespace tvx\n")


if __name__ == "__main__":
    main()
