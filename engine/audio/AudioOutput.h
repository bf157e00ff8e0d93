// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Whether this machine can play sound at all: SDL's audio subsystem starts and its default
// output device opens. Asked once at start-up so a machine without a sound card is told so once,
// instead of every note failing on its own. The device is opened and closed again at once; the
// mixer and the sound facility open their own later.
//
// Thread contract: main thread, before the audio starts (the answer is kept).

namespace eng {

bool hasAudioOutput();

}  // namespace eng
