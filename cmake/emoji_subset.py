#!/usr/bin/python3
"""The colour emoji font cut down to the pictures the game draws, for the web page's download.

Scans the game's sources and data files for emoji (written as characters, as UTF-8 byte escapes,
as \\U/\\u escapes or as 0x1F... code points) and keeps only those glyphs (with the sequences they
form) in a copy of the font.

  emoji_subset.py FONT OUT ROOT...
"""
import re
import sys
from pathlib import Path

from fontTools import subset


def is_emoji(cp):
    return (0x1F000 <= cp <= 0x1FAFF or 0x2600 <= cp <= 0x27BF or 0x2B00 <= cp <= 0x2BFF or
            0x2300 <= cp <= 0x23FF or 0x2190 <= cp <= 0x21FF or 0x25A0 <= cp <= 0x25FF or
            0x2900 <= cp <= 0x297F or cp in (0x00A9, 0x00AE, 0x203C, 0x2049, 0x2122, 0x2139, 0x24C2,
                                             0x3030, 0x303D, 0x3297, 0x3299))


# Joiners, presentation selectors, keycaps and skin tones: kept so that sequences still form.
SEQUENCE_PARTS = {0x200D, 0xFE0E, 0xFE0F, 0x20E3} | set(range(0x1F3FB, 0x1F400))


def found_in(text):
    cps = {ord(c) for c in text if is_emoji(ord(c))}
    for m in re.finditer(r'((?:\\x[0-9A-Fa-f]{2})+)', text):
        raw = bytes(int(h, 16) for h in re.findall(r'\\x([0-9A-Fa-f]{2})', m.group(1)))
        cps |= {ord(c) for c in raw.decode('utf-8', 'ignore') if is_emoji(ord(c))}
    for m in re.finditer(r'\\U([0-9A-Fa-f]{8})|\\u\{([0-9A-Fa-f]+)\}', text):
        cp = int(m.group(1) or m.group(2), 16)
        if is_emoji(cp):
            cps.add(cp)
    for m in re.finditer(r'\\u([dD][89abAB][0-9A-Fa-f]{2})\\u([dD][c-fC-F][0-9A-Fa-f]{2})', text):
        hi, lo = int(m.group(1), 16), int(m.group(2), 16)
        cps.add(0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00))
    for m in re.finditer(r'\b0x(1F[0-9A-Fa-f]{3}|2[0-9A-Fa-f]{3})\b', text):
        cp = int(m.group(1), 16)
        if is_emoji(cp):
            cps.add(cp)
    return cps


def main():
    font, out, roots = sys.argv[1], sys.argv[2], sys.argv[3:]
    cps = set()
    for root in roots:
        for path in Path(root).rglob('*'):
            if path.is_file() and path.suffix in ('.cpp', '.h', '.json', '.txt'):
                cps |= found_in(path.read_text('utf-8', 'ignore'))
    if not cps:
        sys.exit('emoji_subset: no emoji found under ' + ' '.join(roots))
    options = subset.Options()
    options.layout_features = ['*']  # the sequences' ligatures
    options.name_IDs = ['*']
    options.notdef_outline = True
    f = subset.load_font(font, options)
    sub = subset.Subsetter(options)
    sub.populate(unicodes=sorted(cps | SEQUENCE_PARTS))
    sub.subset(f)
    Path(out).parent.mkdir(parents=True, exist_ok=True)
    subset.save_font(f, out, options)
    print(f'emoji_subset: {len(cps)} emoji kept in {out}')


if __name__ == '__main__':
    main()
