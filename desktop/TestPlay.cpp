// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "desktop/TestPlay.h"

#include <filesystem>
#include <system_error>

#include "Game/Core/model/BattleField.h"
#include "Game/Core/music/AuthorSongs.h"
#include "Game/Core/music/CMusicDeduce.h"
#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameClient.h"
#include "Game/Engine/GameState.h"
#include "Game/Engine/GameStateController.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace host {

namespace {

// Runs a song file as a level of its own and, when asked to watch it, reloads the file and
// restarts the battle after a change on disk. beginTestPlay registers the song with AuthorSongs,
// records level, file and stamp in g_state and schedules poll on the director's scheduler. poll
// compares a new stamp with the stored one and, if the reload succeeds, calls startBattle.
// endTestPlay stops the timer and resets g_state, the state these functions share.
constexpr float kWatchInterval = 0.25f;
const char* const kWatchKey = "testplay.watch";

// A file's state as far as poll can tell without reading it. Comparing the size as well catches a
// save that leaves the time unchanged but alters the length.
struct Stamp {
    std::filesystem::file_time_type time{};
    std::uintmax_t size = 0;
    bool exists = false;
    bool operator!=(const Stamp& o) const { return time != o.time || size != o.size || exists != o.exists; }
};

Stamp stampOf(const std::string& path) {
    Stamp s;
    std::error_code ec;
    s.time = std::filesystem::last_write_time(path, ec);
    // A file that stays missing gives the same stamp each time, so poll reacts once to its
    // disappearance and not at every tick.
    if (ec) return s;
    s.size = std::filesystem::file_size(path, ec);
    s.exists = !ec;
    return s;
}

// The scheduler's timers need a target that lives as long as the watch.
class Watcher : public eng::Ref {};

struct State {
    int level = 0;
    std::string file;
    Stamp stamp;
    // Null unless the file is watched; endTestPlay gives up the reference made by `new`.
    Watcher* watcher = nullptr;
};
State g_state;

void startBattle() {
    CLogic* game = CSingleton<GameClient>::GetInstance()->GetGameLogic();
    if (game) game->TouchLevel(g_state.level);
}

// The section (1-based, of the file) a running battle of the test-play is in, or 0.
int sectionInPlay() {
    auto* battle = dynamic_cast<CGameBattleState*>(GameStateController::shared()->GetCurState());
    // Another game state, or a battle of a different level, has no position in this song.
    if (!battle || battle->GetLevel() != g_state.level) return 0;
    const AuthorSongs::Song* song = AuthorSongs::instance().song(g_state.level);
    if (!song || !song->music) return 0;
    const int sections = static_cast<int>(song->music->GetMusicBuilders().size());
    if (sections == 0) return 0;
    // The modulo folds a builder index past the last section back to the start of the song. With
    // firstSection 3, 4 sections and index 5 the result is 3 + 5 % 4 = 4.
    return song->firstSection + BattleField::getInstance()->getBuilderIndex() % sections;
}

void poll() {
    const Stamp now = stampOf(g_state.file);
    if (!(now != g_state.stamp)) return;
    // Stored before the reload is tried, so a file with errors is reported once per change and not
    // four times a second.
    g_state.stamp = now;
    if (!now.exists) return;   // an editor may remove the file before it writes the new one
    // Read before the reload, while the song's sections still match the battle that is running.
    const int section = sectionInPlay();
    AuthorSongs& songs = AuthorSongs::instance();
    const AuthorSongs::Song* song = songs.song(g_state.level);
    const bool hadMusic = song && song->music;
    // With no such battle running the section is 0, and the earlier starting section stays in
    // force.
    if (section > 0) songs.setFirstSection(g_state.level, section);
    if (!songs.reload(g_state.level)) {
        eng::logWarn("test-play: %s has errors; %s", g_state.file.c_str(),
                     hadMusic ? "the last good version plays on" : "waiting for a fix");
        return;
    }
    eng::logNotice("test-play: %s read again; playing from section %d", g_state.file.c_str(),
                   songs.song(g_state.level)->firstSection);
    startBattle();
}

}  // namespace

bool beginTestPlay(const HostOptions& options) {
    AuthorSongs& songs = AuthorSongs::instance();
    g_state.level = songs.setTestPlay(options.playPath, options.playSection, options.playSpeed);
    const AuthorSongs::Song* song = songs.song(g_state.level);
    g_state.file = song->source.file;
    g_state.stamp = stampOf(g_state.file);
    if (song->music) {
        eng::logNotice("test-play: %s (%s) from section %d at speed %.2f", song->source.name.c_str(),
                       g_state.file.c_str(), song->firstSection, song->speed);
        startBattle();
    } else if (!options.playWatch) {
        // Without a watch no later save could be picked up, so a song with errors ends the attempt
        // here; with one, the function still returns true and poll starts the battle later.
        eng::logError("test-play: %s cannot be played: %d error(s)", g_state.file.c_str(), song->source.errorCount());
        return false;
    } else {
        eng::logWarn("test-play: %s has errors; waiting for a fix", g_state.file.c_str());
    }
    if (options.playWatch) {
        g_state.watcher = new Watcher();
        eng::Director::getInstance()->getScheduler()->schedule([](float) { poll(); }, g_state.watcher, kWatchKey,
                                                               kWatchInterval, false);
    }
    return true;
}

int testPlayLevel() { return g_state.level; }

void endTestPlay() {
    if (g_state.watcher) {
        // The timer goes before the reference is released, so the scheduler is not left with a
        // target that may be gone.
        eng::Director::getInstance()->getScheduler()->unscheduleAllForTarget(g_state.watcher);
        g_state.watcher->release();
    }
    // Clears the watcher pointer too, so a second call finds nothing to release, and testPlayLevel
    // returns 0 again.
    g_state = State();
}

}  // namespace host
