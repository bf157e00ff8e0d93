#!/usr/bin/env python3
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
"""The page's fonts: the shipped fonts cut down to the characters the game can show.

usage: subset_fonts.py --out DIR --scan DIR [--scan DIR...] [--rename FONT=FAMILY...] FONT...

The text font is most of a megabyte because it covers Greek, Cyrillic and much more; the game
draws English texts, song titles and numbers. Each FONT is written to DIR under its own file
name, keeping:

  - the characters of KEPT_RANGES: Latin-1 and Latin Extended-A (song titles of the player's
    own, in any Western language), punctuation, the euro and trade marks, arrows and minus;
  - every other character that appears in a source or data file under a --scan folder (the
    texts in the code, the tables and the scene files) and that the font has, so a new text
    with a new character keeps it without anyone editing this list.

Everything that decides how a kept character is drawn stays as it was: the outline, its hinting
instructions and the font's hinting programs, the advance, the legacy 'kern' pairs (the page's
SDL_ttf is built without HarfBuzz and kerns from that table alone), the metrics and the .notdef
box a missing character shows. GSUB and GPOS go: nothing in the page reads them. After writing,
each font is compared with its original character by character, and a difference is an error.

The OFL lets a Reserved Font Name be used only by the original font, and a subset is a modified
version: a font whose copyright notice reserves a name must be given --rename FONT=FAMILY, and
its family, full, unique and PostScript names say FAMILY instead (the copyright notice and the
licence stay as they were).
"""
import argparse
import logging
import os
import re
import sys

from fontTools import subset
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.ttLib import TTFont

KEPT_RANGES = [
    (0x0020, 0x007E),  # Basic Latin
    (0x00A0, 0x017F),  # Latin-1 Supplement, Latin Extended-A
    (0x2010, 0x2027),  # dashes, quotes, bullets, ellipsis
    (0x2030, 0x203A),  # per mille, primes, single guillemets
    (0x20AC, 0x20AC),  # euro
    (0x2122, 0x2122),  # trade mark
    (0x2190, 0x2193),  # arrows (the arrow keys)
    (0x2212, 0x2212),  # minus
]
SCANNED = re.compile(r'\.(cpp|h|csv|csb|json|plist)$')
NAME_IDS_RENAMED = (1, 3, 4, 6, 16, 17, 18, 21, 22)


def scanned_characters(folders):
    chars = set()
    for top in folders:
        for folder, _, files in os.walk(top):
            for name in files:
                if not SCANNED.search(name):
                    continue
                path = os.path.join(folder, name)
                with open(path, 'rb') as f:
                    data = f.read()
                try:
                    chars.update(ord(c) for c in data.decode('utf-8'))
                except UnicodeDecodeError:
                    print(f'subset_fonts: {path} is not UTF-8; its characters are not kept', file=sys.stderr)
    return chars


def reserved_names(font):
    names = set()
    for record in font['name'].names:
        if record.nameID == 0:
            for group in re.findall(r'Reserved Font Names? ((?:"[^"]+"(?:,? (?:and )?)?)+)', record.toUnicode()):
                names.update(re.findall(r'"([^"]+)"', group))
    return names


def rename(font, reserved, family):
    for record in font['name'].names:
        if record.nameID not in NAME_IDS_RENAMED:
            continue
        text = record.toUnicode()
        for rfn in reserved:
            text = text.replace(rfn, family.replace(' ', '') if record.nameID == 6 else family)
        record.string = text


def glyph_of(font, code):
    return font.getBestCmap().get(code)


def compare(original, cut, codes):
    """Every way a kept character could be drawn differently; empty when none."""
    problems = []
    for table in ('fpgm', 'prep', 'cvt ', 'gasp'):
        if (table in original) != (table in cut) or (table in original and original[table].compile(original) != cut[table].compile(cut)):
            problems.append(f'table {table.strip()} differs')
    checks = [('head', ('unitsPerEm', 'flags', 'macStyle', 'lowestRecPPEM')),
              ('hhea', ('ascent', 'descent', 'lineGap')),
              ('OS/2', ('sTypoAscender', 'sTypoDescender', 'sTypoLineGap', 'usWinAscent', 'usWinDescent', 'fsSelection')),
              ('maxp', ('maxZones', 'maxTwilightPoints', 'maxStorage', 'maxFunctionDefs', 'maxInstructionDefs', 'maxStackElements'))]
    for table, fields in checks:
        for field in fields:
            a = getattr(original[table], field, None)
            b = getattr(cut[table], field, None)
            if a != b:
                problems.append(f'{table}.{field}: {a} -> {b}')
    set_a, set_b = original.getGlyphSet(), cut.getGlyphSet()
    glyf_a = original['glyf'] if 'glyf' in original else None
    glyf_b = cut['glyf'] if 'glyf' in cut else None
    names = {}
    for code in sorted(codes):
        a, b = glyph_of(original, code), glyph_of(cut, code)
        if a is None:
            continue
        if b is None:
            problems.append(f'U+{code:04X} is missing')
            continue
        names[a] = b
        pen_a, pen_b = DecomposingRecordingPen(set_a), DecomposingRecordingPen(set_b)
        set_a[a].draw(pen_a)
        set_b[b].draw(pen_b)
        if pen_a.value != pen_b.value:
            problems.append(f'U+{code:04X}: the outline differs')
        if original['hmtx'][a] != cut['hmtx'][b]:
            problems.append(f'U+{code:04X}: metrics {original["hmtx"][a]} -> {cut["hmtx"][b]}')
        if glyf_a is not None:
            program = lambda glyf, g: glyf[g].program.getBytecode() if hasattr(glyf[g], 'program') else b''
            if program(glyf_a, a) != program(glyf_b, b):
                problems.append(f'U+{code:04X}: the hinting instructions differ')
    if 'kern' in original:
        if 'kern' not in cut:
            problems.append('the kern table is gone')
        else:
            pairs_b = {}
            for sub in cut['kern'].kernTables:
                pairs_b.update(sub.kernTable)
            for sub in original['kern'].kernTables:
                for (left, right), value in sub.kernTable.items():
                    if left in names and right in names and pairs_b.get((names[left], names[right])) != value:
                        problems.append(f'kerning {left} {right}: {value} -> {pairs_b.get((names[left], names[right]))}')
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--out', required=True)
    parser.add_argument('--scan', action='append', default=[])
    parser.add_argument('--rename', action='append', default=[], metavar='FONT=FAMILY')
    parser.add_argument('fonts', nargs='+')
    args = parser.parse_args()
    # fontTools warns about fonts whose creation date is 0; nothing of it matters here.
    logging.getLogger('fontTools').setLevel(logging.ERROR)
    renames = dict(r.split('=', 1) for r in args.rename)
    wanted = scanned_characters(args.scan)
    for low, high in KEPT_RANGES:
        wanted.update(range(low, high + 1))

    os.makedirs(args.out, exist_ok=True)
    failed = False
    for path in args.fonts:
        name = os.path.basename(path)
        original = TTFont(path, recalcTimestamp=False)
        codes = wanted & set(original.getBestCmap())
        options = subset.Options()
        options.layout_features = []
        options.drop_tables += ['GSUB', 'GPOS', 'GDEF']
        options.legacy_kern = True
        options.name_IDs = ['*']
        options.name_languages = ['*']
        options.name_legacy = True
        options.notdef_outline = True
        options.notdef_glyph = True
        options.glyph_names = False
        options.hinting = True
        cut = TTFont(path, recalcTimestamp=False)
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=codes)
        subsetter.subset(cut)
        reserved = reserved_names(original)
        if reserved:
            if name not in renames:
                print(f'subset_fonts: {name} reserves the name(s) {", ".join(sorted(reserved))}: '
                      f'a subset must be renamed (--rename {name}=FAMILY)', file=sys.stderr)
                return 2
            rename(cut, reserved, renames[name])
        target = os.path.join(args.out, name)
        cut.save(target + '.tmp')
        os.replace(target + '.tmp', target)
        problems = compare(original, TTFont(target), codes)
        if problems:
            failed = True
            print(f'subset_fonts: {name}: the subset draws differently:\n  ' + '\n  '.join(problems[:20]), file=sys.stderr)
            os.remove(target)
            continue
        print(f'subset_fonts: {name}: {len(codes)} of {len(original.getBestCmap())} characters, '
              f'{os.path.getsize(path)} -> {os.path.getsize(target)} bytes')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
