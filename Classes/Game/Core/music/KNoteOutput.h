// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// What note playback talks to: the scheduler that runs the stepped play styles, the mixer
// facade every note tries first, and the engine's sound facility that takes over when the mixer
// cannot start or refuses a note. The base class is the product's wiring; tests and tools derive
// from it and install their own with setCurrent.
//
// Thread contract:
//  - scheduler and mixerPlay: main thread (cells are advanced there).
//  - mixerPreload, mixerPreloadFinished, enginePreload: the note-preload thread.
//  - enginePlay: the fallback player thread.
//  The engine's sound facility is a main-thread object, yet the preload thread and the fallback
//  thread both need it; the base class serialises every call it makes into it with one lock of
//  its own (the "engine sound lock"), so those two never meet inside it.
//  setCurrent and setScheduler are for set-up, before playback starts.

#include <string>

namespace eng {
class Scheduler;
}

class KNoteOutput {
public:
    virtual ~KNoteOutput() = default;

    // SimpleAudioMixEngine::playEffect(path, 1.0, 0.3): gain 0.3 for 1.2 s, no fade.
    virtual bool mixerPlay(const std::string& path);
    virtual bool mixerPreload(const std::string& path);
    virtual void mixerPreloadFinished();
    // The engine's sound facility: no loop, pitch 1, pan 0, the given gain.
    virtual bool enginePreload(const std::string& path);
    virtual void enginePlay(const std::string& path, float gain);

    // The installed output, or the product's when none is.
    static KNoteOutput* current();
    static void setCurrent(KNoteOutput* output);  // null restores the product's; not owned

    // The player's note volume (0..1), multiplied into every note's gain; any thread.
    static void setNoteVolume(float volume);
    static float noteVolume();

    // The scheduler of the stepped play styles: the one set here, else the director's.
    static eng::Scheduler* scheduler();
    static void setScheduler(eng::Scheduler* scheduler);  // null restores the director's
};
