// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Background loops and section bridges of the battle: scene files named by rows of
// Animation.csv, played on a layer of the battle scene.
//
// Every scene file is drawn for a 270 x 480 portrait screen and stretched to the window, so
// one file fits every aspect ratio. A looping animation is kept under its id until it is
// stopped or replaced by the next loop of the same id; a one-shot animation is not kept and
// takes itself off its parent once its timeline has shown the last frame, so bridges do not
// pile up on the transition layer.
//
// Thread contract: main thread only (it builds nodes and reads the tables).

#include <map>
#include <memory>
#include <string>

#include "Base/CSingleton.h"
#include "engine/base/Ref.h"
#include "engine/scene/Node.h"

class CAnimation_Row;

// One animation row as the battle reads it; built once per id and kept.
class AniEffectInfo {
public:
    AniEffectInfo() = default;
    explicit AniEffectInfo(const CAnimation_Row& row);

    const std::string& GetAni() const { return m_animation; }
    float GetTime() const { return m_time; }  // the timeline's length in seconds

    int getId() const { return m_id; }
    float getLength() const { return m_length; }  // how long a one-shot play covers the scene
    int getLevel() const { return m_level; }
    float getLevelMin() const { return m_levelMin; }
    float getLevelMax() const { return m_levelMax; }
    float getUpgradeTime() const { return m_upgradeTime; }
    int getUpgradeLevel() const { return m_upgradeLevel; }
    int getColorR() const { return m_colorR; }
    int getColorG() const { return m_colorG; }
    int getColorB() const { return m_colorB; }

private:
    int m_id = 0;
    std::string m_animation;
    float m_time = 0;
    float m_length = 0;
    int m_level = 0;
    float m_levelMin = 0;
    float m_levelMax = 0;
    float m_upgradeTime = 0;
    int m_upgradeLevel = 1;
    int m_colorR = 255;
    int m_colorG = 255;
    int m_colorB = 255;
};

class CAnimationManager : public CSingleton<CAnimationManager> {
public:
    CAnimationManager();
    ~CAnimationManager() override;

    // The row with this id, built on first use; null when the table has no such row.
    AniEffectInfo* GetAnimation(int id);
    // Builds the animation, centres and stretches it over the window, adds it to `parent` and
    // starts its timeline. Null when `parent` is null, the id has no row or the file does not
    // load.
    eng::Node* PlayerAnimation(eng::Node* parent, int id, bool loop);
    // Removes the looping animation kept under `id`; nothing for ids not playing in a loop.
    void StopAnimation(int id);

    // The looping animation kept under `id`, or null (the battle scene and tests look).
    eng::Node* GetPlaying(int id) const;

private:
    std::map<int, std::unique_ptr<AniEffectInfo>> m_cache;
    // Retained: the battle may tear down the layer that holds a loop before stopping it.
    std::map<int, eng::RefPtr<eng::Node>> m_playing;
};
