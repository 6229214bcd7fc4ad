#!/usr/bin/python3
"""Writes the faces a Windows machine has under the names Windows gives them: Debian's
metric-compatible Liberation faces renamed Arial, Times New Roman and Courier New, as Wine and
fontconfig alias them. The tests of the Windows build run in a font folder made of these.

Usage: scripts/windows-fonts.py LIBERATION_FOLDER TARGET_FOLDER
"""
import pathlib
import sys

from fontTools.ttLib import TTFont

FAMILIES = {
    "LiberationSans": ("Arial", "arial"),
    "LiberationSerif": ("Times New Roman", "times"),
    "LiberationMono": ("Courier New", "cour"),
}
# Windows' own file suffixes for the four styles.
STYLES = {"Regular": "", "Bold": "bd", "Italic": "i", "BoldItalic": "bi"}
STYLE_NAMES = {"Regular": "Regular", "Bold": "Bold", "Italic": "Italic", "BoldItalic": "Bold Italic"}

# name IDs: 1 family, 4 full name, 6 PostScript name, 16 typographic family
FAMILY_IDS = (1, 16)


def rename(source: pathlib.Path, target: pathlib.Path, family: str, style: str) -> None:
    font = TTFont(source)
    names = font["name"]
    full = family if style == "Regular" else f"{family} {STYLE_NAMES[style]}"
    postscript = family.replace(" ", "") + ("" if style == "Regular" else "-" + style)
    for record in names.names:
        if record.nameID in FAMILY_IDS:
            names.setName(family, record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 4:
            names.setName(full, 4, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 6:
            names.setName(postscript, 6, record.platformID, record.platEncID, record.langID)
    font.save(target)


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source, target = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    target.mkdir(parents=True, exist_ok=True)
    for stem, (family, file_stem) in FAMILIES.items():
        for style, suffix in STYLES.items():
            rename(source / f"{stem}-{style}.ttf", target / f"{file_stem}{suffix}.ttf", family, style)
    return 0


if __name__ == "__main__":
    sys.exit(main())
