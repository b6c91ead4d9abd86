#!/usr/bin/python3
"""Makes the equal-width-digit faces of Plus Jakarta Sans.

Qt 6.4 cannot switch on the OpenType "tnum" feature, so counters and scores
use copies of the faces whose digits are the tabular ones: each digit's
character is mapped to the glyph the "tnum" feature would substitute, and the
family is renamed "Plus Jakarta Sans Tabular". Same licence as the originals
(SIL OFL 1.1, no reserved font name).

Run from this folder with Debian's python3-fonttools; the output is committed.
"""

from fontTools.ttLib import TTFont

WEIGHTS = ["Regular", "Medium", "SemiBold", "Bold", "ExtraBold"]
# Family, unique, full, PostScript, typographic family and WWS family names;
# the copyright and licence records stay as they are.
RENAMED_NAME_IDS = {1, 3, 4, 6, 16, 21}


def tnum_mapping(font):
    gsub = font["GSUB"].table
    mapping = {}
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag != "tnum":
            continue
        for index in record.Feature.LookupListIndex:
            lookup = gsub.LookupList.Lookup[index]
            for subtable in lookup.SubTable:
                if lookup.LookupType == 7:  # extension
                    subtable = subtable.ExtSubTable
                mapping.update(getattr(subtable, "mapping", {}) or {})
    return mapping


def make(weight):
    font = TTFont(f"PlusJakartaSans-{weight}.ttf")
    mapping = tnum_mapping(font)
    for table in font["cmap"].tables:
        for code in range(ord("0"), ord("9") + 1):
            glyph = table.cmap.get(code)
            if glyph in mapping:
                table.cmap[code] = mapping[glyph]
    for record in font["name"].names:
        if record.nameID not in RENAMED_NAME_IDS:
            continue
        text = record.toUnicode()
        text = text.replace("Plus Jakarta Sans", "Plus Jakarta Sans Tabular")
        text = text.replace("PlusJakartaSans", "PlusJakartaSansTabular")
        record.string = text
    font.save(f"PlusJakartaSansTabular-{weight}.ttf")


if __name__ == "__main__":
    for weight in WEIGHTS:
        make(weight)
