// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Note playback of a cell: when it is due, and how its symbols sound in each play style.
//
// Stepped styles (legato, arpeggio, echo, appoggiaturas) and the alternation sound their first
// step at once and the rest from a repeating timer on the engine scheduler, targeted at the
// cell; the scheduler retains the cell while the timer runs, so a released cell keeps stepping
// until it is done. Main thread only.

#include <algorithm>
#include <cmath>

#include "Game/Core/music/KMusicCell.h"
#include "Game/Core/music/KNoteOutput.h"
#include "Game/Core/music/PlayerThread.h"
#include "engine/scene/Scheduler.h"

namespace {

constexpr const char* kStepTimer = "KMusicCell.step";
// The elapsed time is summed in float from frame times; a frame sum that lands a hair short of
// a tick boundary (30 frames of 1/60 s) must still count as reaching it.
constexpr double kTickEpsilon = 1e-3;
constexpr float kWavInterval = 0.08f;  // one alternation every 80 ms

}  // namespace

bool KMusicCell::Play(float seconds, int bpm) {
    bpm_ = bpm;
    elapsed_ += seconds;
    if (!done_) {
        double ticks = static_cast<double>(bpm) / 60.0 * static_cast<double>(elapsed_) * 32.0;
        int pastDue = static_cast<int>(ticks + kTickEpsilon) - startTime_ - delayFromParent_;
        if (pastDue >= 0) done_ = doPlay(pastDue);
    }
    // The accompaniment advances whether or not this cell is due: it carries this cell's start
    // time and is due its own offset later.
    bool accompanied = true;
    for (KMusicCell* cell : sccompanys_) {
        if (!cell->Play(seconds, bpm)) accompanied = false;
    }
    return done_ && accompanied;
}

bool KMusicCell::doPlay(int ticksPastDue) {
    switch (playFlag_) {
        case PLAY_REST: return true;
        case PLAY_SINGLE:
        case PLAY_CHORD:
        case PLAY_MARKED: return playSimple(ticksPastDue);
        case PLAY_LEGATO: return playLegato(ticksPastDue);
        case PLAY_ARPEGGIO: return playArpeggio(ticksPastDue);
        case PLAY_ECHO: return playEcho(ticksPastDue);
        case PLAY_WAV:
        case PLAY_WAV2: return playWav(ticksPastDue);
        case PLAY_LONG_APPOGGIATURA: return playLAppoggiatura(ticksPastDue);
        case PLAY_SHORT_APPOGGIATURA: return playSAppoggiatura(ticksPastDue);
        default: return false;  // never parsed: stays in the player, silent
    }
}

namespace {

// Seconds of `ticks` at `bpm`.
float durationSeconds(int ticks, int bpm) {
    if (bpm <= 0) return 0.0f;
    return 60.0f / static_cast<float>(bpm) * static_cast<float>(ticks) / 32.0f;
}

// Starts (or restarts from scratch) the step timer of `cell`: `count` firings, one every
// `interval` seconds, the first one interval from now.
template <typename Step>
void startSteps(KMusicCell* cell, unsigned count, float interval, Step step) {
    eng::Scheduler* scheduler = KNoteOutput::scheduler();
    // A tile tapped again while its steps still run: the old timer must not lend the new one
    // its accumulated time, so it goes first.
    scheduler->unschedule(kStepTimer, cell);
    if (count == 0) return;
    scheduler->schedule([cell, step](float dt) { (cell->*step)(dt); }, cell, kStepTimer,
                        std::max(0.0f, interval), count - 1, 0.0f, false);
}

}  // namespace

bool KMusicCell::playSimple(int) {
    for (const auto& symbol : symbols_) symbol->SimplePlay(0.0f, 0.0f, gain_);
    return true;
}

// Legato, arpeggio and echo step through the symbols once per separator of their own kind,
// spread evenly over the cell.
static bool playStepped(KMusicCell* cell, int link, int& stepIndex, const std::vector<int>& links, float seconds) {
    unsigned n = static_cast<unsigned>(std::count(links.begin(), links.end(), link));
    stepIndex = 0;
    cell->playingAppoggiatura(0.0f);
    startSteps(cell, n, seconds / static_cast<float>(n + 1), &KMusicCell::playingAppoggiatura);
    return true;
}

bool KMusicCell::playLegato(int) {
    return playStepped(this, LINK_LEGATO, stepIndex_, links_, durationSeconds(time_, bpm_));
}

bool KMusicCell::playArpeggio(int) {
    return playStepped(this, LINK_ARPEGGIO, stepIndex_, links_, durationSeconds(time_, bpm_));
}

bool KMusicCell::playEcho(int) {
    return playStepped(this, LINK_ECHO, stepIndex_, links_, durationSeconds(time_, bpm_));
}

// Grace notes crowd into the front of the cell: the steps share `share` of its duration.
static bool playGrace(KMusicCell* cell, int& stepIndex, size_t symbols, float seconds, float share) {
    stepIndex = 0;
    cell->playingAppoggiatura(0.0f);
    // A lone symbol has nothing to lead into (and the spacing would divide by zero).
    if (symbols < 2) return true;
    unsigned s = static_cast<unsigned>(symbols);
    startSteps(cell, s, share * seconds / static_cast<float>(s - 1), &KMusicCell::playingAppoggiatura);
    return true;
}

bool KMusicCell::playLAppoggiatura(int) {
    return playGrace(this, stepIndex_, symbols_.size(), durationSeconds(time_, bpm_), 0.3f);
}

bool KMusicCell::playSAppoggiatura(int) {
    return playGrace(this, stepIndex_, symbols_.size(), durationSeconds(time_, bpm_), 0.15f);
}

bool KMusicCell::playWav(int) {
    stepIndex_ = 0;
    playingWav(0.0f);
    // One alternation every 80 ms for the cell's duration; a cell shorter than one interval
    // still alternates once (the count is never negative).
    float d = durationSeconds(time_, bpm_);
    float more = std::max(0.0f, 12.5f * d - 1.0f);
    startSteps(this, static_cast<unsigned>(more) + 1, kWavInterval, &KMusicCell::playingWav);
    return true;
}

void KMusicCell::playingAppoggiatura(float) {
    size_t count = symbols_.size();
    if (stepIndex_ < 0 || static_cast<size_t>(stepIndex_) >= count) return;
    // A step sounds one symbol and every symbol chained to it by a chord "." link.
    for (;;) {
        size_t i = static_cast<size_t>(stepIndex_);
        symbols_[i]->SimplePlay(0.0f, 0.0f, gain_);
        ++stepIndex_;
        if (i >= links_.size() || links_[i] != LINK_CHORD || static_cast<size_t>(stepIndex_) >= count) break;
    }
}

void KMusicCell::playingWav(float) {
    if (symbols_.size() != 2) return;
    symbols_[static_cast<size_t>(stepIndex_ % 2)]->SimplePlay(0.0f, 0.0f, gain_);
    ++stepIndex_;
}

bool KMusicSymbol::SimplePlay(float, float, float gain) {
    if (isRest_) return true;
    if (!KNoteOutput::current()->mixerPlay(path_)) PlayerThread::instance().add_playlist(path_, gain);
    return true;
}

bool KMusicSymbol::SimplePlay() { return SimplePlay(0.0f, 0.0f, 1.0f); }
