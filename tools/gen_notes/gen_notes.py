#!/usr/bin/env python3
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
"""Renders the 88 piano note samples the game plays (res/music/<name>.mp3).

Each key of the piano is played once on the acoustic grand of the FluidR3 General MIDI
SoundFont with FluidSynth, trimmed so that its onset is the first frame, shortened to at most
two seconds with a short fade so it rings and decays inside that, and encoded with LAME as a
44100 Hz stereo MP3. One gain is applied to all 88 notes (the loudest peak lands just below
full scale) so that their relative loudness stays that of the instrument.

Usage: tools/gen_notes/gen_notes.py [--out assets/res/music] [--sf2 PATH] [--bitrate 96] [--jobs 6]
Needs: fluidsynth, lame, the fluid-soundfont-gm package. Standard library only.
"""

import argparse
import array
import concurrent.futures
import os
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44100
FIRST_MIDI_NOTE = 21            # table position 0 ("A-3") is the lowest key, A0
HOLD_SECONDS = 1.5              # key held down, then released so the damper stops the string
RENDER_SECONDS = 2.5            # what FluidSynth renders; the release tail is cut below
MAX_SECONDS = 2.0               # longest sample the game keeps
FADE_SECONDS = 0.25             # linear fade at the end so no cut is audible
ONSET_THRESHOLD = 16            # |sample| that counts as sound when trimming the lead-in
TARGET_PEAK = 29000             # loudest sample of the whole set after the common gain
VELOCITY = 100


def note_names():
    """The 88 names in table order: Helmholtz notation, sharps first, no flats."""
    letters = ["C", "#C", "D", "#D", "E", "F", "#F", "G", "#G", "A", "#A", "B"]
    names = ["A-3", "#A-3", "B-3"]
    for suffix in ["-2", "-1"]:
        names += [l + suffix for l in letters]
    lower = [l.lower() if not l.startswith("#") else "#" + l[1].lower() for l in letters]
    names += lower
    for octave in range(1, 5):
        names += [l + str(octave) for l in lower]
    names.append("c5")
    assert len(names) == 88 and names[39] == "c1"
    return names


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(out))


def midi_file(note):
    """A format-0 SMF: grand piano, one note held HOLD_SECONDS, ends at RENDER_SECONDS."""
    division = 480                      # ticks per quarter; 120 bpm default tempo -> 960 ticks/s
    per_second = division * 2
    hold = int(HOLD_SECONDS * per_second)
    tail = int(RENDER_SECONDS * per_second) - hold
    events = b"".join([
        vlq(0), bytes([0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20]),   # 500000 us per quarter
        vlq(0), bytes([0xC0, 0x00]),                           # program 0, acoustic grand
        vlq(0), bytes([0x90, note, VELOCITY]),
        vlq(hold), bytes([0x80, note, 0x40]),
        vlq(tail), bytes([0xFF, 0x2F, 0x00]),
    ])
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, division)
    return header + b"MTrk" + struct.pack(">I", len(events)) + events


def render(sf2, note, workdir):
    mid = os.path.join(workdir, "n%d.mid" % note)
    wav = os.path.join(workdir, "n%d.wav" % note)
    with open(mid, "wb") as f:
        f.write(midi_file(note))
    # No reverb or chorus: their tails would outlast the two seconds and differ per run.
    subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.6", "-r", str(RATE),
                    "-T", "wav", "-O", "s16", "-F", wav, sf2, mid],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with wave.open(wav, "rb") as w:
        if w.getframerate() != RATE or w.getnchannels() != 2 or w.getsampwidth() != 2:
            raise RuntimeError("unexpected render format for note %d" % note)
        samples = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def shape(samples, gain):
    """Trims the silent lead-in, keeps MAX_SECONDS, fades the end, applies the gain."""
    start = 0
    while start < len(samples) and abs(samples[start]) < ONSET_THRESHOLD:
        start += 1
    start -= start % 2                  # whole frames
    frames = min((len(samples) - start) // 2, int(MAX_SECONDS * RATE))
    fade = int(FADE_SECONDS * RATE)
    out = array.array("h", bytes(frames * 4))
    for i in range(frames):
        g = gain
        left_in_fade = frames - i
        if left_in_fade <= fade:
            g *= (left_in_fade - 1) / fade
        for c in range(2):
            v = int(round(samples[start + 2 * i + c] * g))
            out[2 * i + c] = max(-32768, min(32767, v))
    return out


def encode(samples, path, bitrate, workdir, name):
    wav = os.path.join(workdir, "final-%s.wav" % name.replace("#", "s"))
    data = array.array("h", samples)
    if sys.byteorder != "little":
        data.byteswap()
    with wave.open(wav, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data.tobytes())
    # CBR joint stereo at 44100 Hz; the LAME tag lets the decoder drop the encoder delay.
    subprocess.run(["lame", "--quiet", "-b", str(bitrate), "--cbr", "-m", "j", "--resample", "44.1",
                    "--noreplaygain", wav, path], check=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "assets", "res", "music"))
    parser.add_argument("--sf2", default="/usr/share/sounds/sf2/FluidR3_GM.sf2")
    parser.add_argument("--bitrate", type=int, default=96)
    parser.add_argument("--jobs", type=int, default=6)
    args = parser.parse_args()

    names = note_names()
    os.makedirs(args.out, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="gen_notes-") as workdir:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            raw = list(pool.map(lambda i: render(args.sf2, FIRST_MIDI_NOTE + i, workdir), range(88)))
        peak = max(max(abs(min(s)), abs(max(s))) for s in raw)
        gain = TARGET_PEAK / peak if peak else 1.0

        def finish(i):
            path = os.path.join(args.out, names[i] + ".mp3")
            encode(shape(raw[i], gain), path, args.bitrate, workdir, names[i])
            return path

        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            paths = list(pool.map(finish, range(88)))
    total = sum(os.path.getsize(p) for p in paths)
    print("wrote %d notes to %s (%.1f KiB, common gain %.3f)" % (len(paths), os.path.abspath(args.out),
                                                                 total / 1024.0, gain))


if __name__ == "__main__":
    main()
