#!/usr/bin/python3
"""Derives a face whose digits are the font's own tabular figures.

Qt 6.4 cannot switch on an OpenType feature, so the face is made once at build time: every
character that the font's `tnum` feature substitutes is mapped straight to its tabular glyph,
and the face gets a family name of its own so it sits beside the original.

Usage: derive_tabular_face.py <input.ttf> <output.ttf> <family>
"""
import sys

from fontTools.ttLib import TTFont


def tabular_substitutions(font):
    """The single substitutions of the font's `tnum` feature, glyph name to glyph name."""
    gsub = font["GSUB"].table
    mapping = {}
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag != "tnum":
            continue
        for index in record.Feature.LookupListIndex:
            lookup = gsub.LookupList.Lookup[index]
            for table in lookup.SubTable:
                # Extension lookups (type 7) wrap the real subtable.
                table = getattr(table, "ExtSubTable", table)
                mapping.update(getattr(table, "mapping", {}) or {})
    return mapping


def rename(font, original, family):
    postscript = family.replace(" ", "")
    for record in font["name"].names:
        text = record.toUnicode()
        if record.nameID in (1, 4, 16):
            record.string = text.replace(original, family, 1)
        elif record.nameID in (3, 6):
            record.string = text.replace(original + "-", postscript + "-", 1)


def main(source, target, family):
    # The same input gives the same bytes, so the embedding resource compiles only on change.
    font = TTFont(source, recalcTimestamp=False)
    original = font["name"].getDebugName(16) or font["name"].getDebugName(1).split(" ")[0]
    mapping = tabular_substitutions(font)
    if not mapping:
        sys.exit(f"{source}: the font has no tnum substitutions")
    for table in font["cmap"].tables:
        for code, glyph in list(table.cmap.items()):
            if glyph in mapping:
                table.cmap[code] = mapping[glyph]
    rename(font, original, family)
    font.save(target)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
