// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// An audio output whose clock runs at exactly the nominal rate, for SDL2_mixer: while it is
// switched on, the SDL audio-device calls made in this program (SDL2_mixer's included) are
// answered here instead of by SDL. The callback SDL2_mixer registers is then called by a thread
// of ours that sleeps until each period's deadline (start + k x period / rate), so neither a
// fast dummy clock nor a callback storm can flatter it. Switched off, every call goes to SDL.
//
// Only one device is emulated at a time. Thread contract: switch it on and off while no device
// is open.

namespace bench {

void setExactClockOutput(bool on);
// The deadline of the last period the exact clock called back for, in ms of the steady clock
// (bench::nowMs); 0 before the first.
double exactClockLastDeadlineMs();

}  // namespace bench
