// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Small pieces the level select, the battle HUD and the result screens share: fitting a scene
// file laid out 1080 wide onto the screen, typed widget look-ups, the dimmed look of
// unearned stars, and the game-end report that the result screens' buttons send.
//
// Thread contract: main thread only.

#include <functional>
#include <string>

#include "Game/UI/UIBase.h"
#include "engine/base/Geometry.h"

class CLogic;
struct CLevelRecord;
struct SongDifficulty;

namespace uikit {

constexpr float kFileWidth = 1080.f;   // the width the screens' scene files are laid out for

// Multiplied into a picture that is shown but not earned (a star, a played level's marker).
inline constexpr eng::Color3B kDimColor{96, 90, 130};
inline constexpr eng::Color3B kBrightColor{255, 255, 255};

// Gives `root` the visible area in file units (visible size / scale), lays it out and scales it
// by `scale`, so the file's percent layout fills the screen once scaled down to design points.
void fitToScreen(eng::Node* root, float scale);

template <typename T>
T* find(eng::Node* root, const std::string& name) {
    return dynamic_cast<T*>(UIBase::seekNodeByName(root, name));
}

void setBright(eng::Node* node, bool bright);
bool isBright(const eng::Node* node);

// The battle scene beneath a result card stands still (its background loop would keep
// frames coming for a run that is over); the next state replaces it.
void stillBattleBeneath();

// The running game logic, or null (a screen shown without one does nothing on its buttons).
CLogic* logic();

// Report actions of the result screens' buttons (GameEndAction values).
enum GameEndAction : int { kEndShare = 1, kEndAgain = 2, kEndNext = 3, kEndRetry = 4 };

// Reports a result-screen choice with the record the screen was shown. The sink is the usage
// report by default; tests replace it (an empty function restores the default).
using GameEndSink = std::function<void(const CLevelRecord& record, int action)>;
void reportGameEnd(const CLevelRecord& record, int action);
void setGameEndSink(GameEndSink sink);

// "Stage X  name" for the last stage (999), otherwise "Stage N  name".
std::string stageText(const CLevelRecord& record);
// "Easy  2.4 tiles/s, busiest 3.2"; empty when the difficulty is unknown.
std::string difficultyText(const SongDifficulty& difficulty);
// "2 stars of 3".
std::string starsText(int stars);

// A result card whose result could not be written to disk says so, on a band across its
// foot: the player must not leave believing the run is kept. The band, or null when saved.
constexpr const char* kNotSavedText = "Not saved \u2014 the game cannot write to its home folder";
constexpr int kNotSavedTag = 4713;
eng::Node* attachNotSavedNotice(eng::Node* screen, const CLevelRecord& record);

// How much of the song the battle under the result card played, 0 to 1, as the HUD's bar
// last showed it (0 without a HUD).
float battleProgress();

// The result cards' summary, built into a card's panel (file units, the card centred on 0):
// a bar with "Song" and the percentage played, at height `y`; named "song_bar" (the track),
// "song_fill" (scaled in x by `progress`) and "song_percent" (the text).
void addSongBar(eng::Node* panel, float y, float progress, const eng::Color4B& fill);
// Puts a dark rounded plate behind a label (as its child, fading with it), so light text reads
// on any background.
void backWithPlate(eng::Node* label, float pad = 14.f);
inline constexpr const char* kPlatePicture = "res/UI/UIBattleMaster/pictures/plate.png";

// Puts the new-best ribbon just right of the score digits, inside the card.
void placeBestMark(eng::Node* mark, eng::Node* score);
// Three stars at height `y`, the first `stars` lit; named "star_row".
void addStarRow(eng::Node* panel, float y, int stars);
// "37 %": the percentage a progress of 0 to 1 shows (rounded down, so 100 % means all of it).
std::string percentText(float progress);

}  // namespace uikit
