// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Engine/GameAppHooks.h"

#include "Game/Core/music/CMusicManager.h"
#include "Game/Core/music/SimpleAudioMixEngine.h"
#include "Game/Engine/GameClient.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace GameAppHooks {

namespace {
float g_narrowestFilled = 0.5625f;
}  // namespace

void setNarrowestFilledRatio(float ratio) { g_narrowestFilled = ratio; }

float designHeightFor(float width, float height) {
    const float ratio = height > 0.f ? width / height : 0.f;
    if (ratio < g_narrowestFilled) return kDesignWidth / g_narrowestFilled;
    if (ratio > 0.6666667f) return 960.f;
    return kDesignWidth / ratio;
}

bool onLaunched() {
    // The host has made the drawing surface (RGBA8, depth 24, stencil 8 on a window) and the
    // view before calling us; what is left is the design area.
    eng::Director* director = eng::Director::getInstance();
    const eng::Size frame = director->getFrameSize();
    const float height = designHeightFor(frame.width, frame.height);
    director->setDesignResolutionSize(kDesignWidth, height);
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60.0);
    eng::logNotice("design resolution %.0f x %.2f for a %.0f x %.0f frame", kDesignWidth, height, frame.width,
                 frame.height);
    CSingleton<GameClient>::GetInstance()->StartGame();
    return true;
}

void onEnterBackground() {
    eng::Director::getInstance()->stopAnimation();
    CSingleton<GameClient>::GetInstance()->SleepGame();
}

void onEnterForeground() {
    eng::Director::getInstance()->startAnimation();
    CSingleton<GameClient>::GetInstance()->AwakeGame();
}

void onExiting() {
    // One note's decoding at most; a preload still busy after that is left to the exit.
    if (!CMusicManager::StopPreload(5.0)) eng::logError("exit: the note preload did not stop in time");
    // A quit while the mixer was still measuring its device must not read as a crash at the
    // next start.
    SimpleAudioMixEngine::shutdown();
}

}  // namespace GameAppHooks
