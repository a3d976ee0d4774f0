#!/usr/bin/python3
"""Fonts cut down to what the game draws, for the web page's download.

  font_subset.py emoji FONT OUT ROOT...
      The colour emoji font with the emoji found in the sources and data files under ROOT (written
      as characters, as UTF-8 byte escapes, as \\U/\\u escapes or as 0x1F... code points), with the
      sequences they form.
  font_subset.py text FONT INDEX OUT STRINGS LANGUAGE
      Face INDEX of a font collection with printable ASCII and every other character of the texts in
      LANGUAGE (e.g. Japanese) of the strings table STRINGS, the game's keyed texts.
"""
import json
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


def save(font, out, options, unicodes, number=0):
    options.font_number = number  # the face of a collection (0 for a single font)
    f = subset.load_font(font, options)
    sub = subset.Subsetter(options)
    sub.populate(unicodes=sorted(unicodes))
    sub.subset(f)
    Path(out).parent.mkdir(parents=True, exist_ok=True)
    subset.save_font(f, out, options)


def text_subset(font, number, out, strings, language):
    table = json.loads(Path(strings).read_text('utf-8'))
    if language not in table['languages']:
        sys.exit(f'font_subset: {strings} has no language {language}')
    cps = set(range(0x20, 0x7F))
    for record in table['texts']:
        text = record.get(language)
        if isinstance(text, str):
            cps |= {ord(c) for c in text if ord(c) > 0x7F}
    options = subset.Options()
    options.name_IDs = ['*']
    options.notdef_outline = True
    save(font, out, options, cps, int(number))
    print(f'font_subset: {len(cps)} characters kept in {out}')


def main():
    if sys.argv[1] == 'text':
        text_subset(*sys.argv[2:7])
        return
    font, out, roots = sys.argv[2], sys.argv[3], sys.argv[4:]
    cps = set()
    for root in roots:
        for path in Path(root).rglob('*'):
            if path.is_file() and path.suffix in ('.cpp', '.h', '.json', '.txt'):
                cps |= found_in(path.read_text('utf-8', 'ignore'))
    if not cps:
        sys.exit('font_subset: no emoji found under ' + ' '.join(roots))
    options = subset.Options()
    options.layout_features = ['*']  # the sequences' ligatures
    options.name_IDs = ['*']
    options.notdef_outline = True
    save(font, out, options, cps | SEQUENCE_PARTS)
    print(f'font_subset: {len(cps)} emoji kept in {out}')


if __name__ == '__main__':
    main()
