// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "desktop/GameWiring.h"

#include <SDL.h>

#include <memory>

#include "Game/Core/music/KAudioDevice.h"
#include "Game/Core/music/KVirtualAudioDevice.h"
#include "Game/Core/view/BattleMainLayer.h"
#include "Game/Engine/GameAppHooks.h"
#include "Game/Logic/PlayerPrefs.h"
#include "Game/Logic/ReportConsent.h"
#include "Game/Engine/GameEngine.h"
#include "Game/Engine/GameScreen.h"
#include "Game/UI/FrameRateLabel.h"
#include "Game/UI/UIManager.h"
#include "Game/UI/SoundNotice.h"
#include "Game/UI/UIPause.h"
#include "desktop/FatalMessage.h"
#include "desktop/Host.h"
#include "desktop/JavaSide.h"
#include "desktop/ReportServerConfig.h"
#include "desktop/RequiredResources.h"
#include "desktop/TestPlay.h"
#include "engine/audio/AudioOutput.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"

namespace host {

void installGameHooks(const HostOptions& options) {
    if (appHooks().launched) return;
    const bool headless = options.headless;
    // The title asks a player in a window; a headless or autoplay run never answers for one.
    const bool askOnTitle = !headless && options.autoplay == HostOptions::Autoplay::Off;
    const int reports = options.reports;
    AppHooks hooks;
    hooks.launched = [headless, askOnTitle, reports, options] {
        // A damaged shipped file ends the game here, named, rather than as an empty screen.
        if (std::string error; !checkRequiredResources(error)) {
            showFatalMessage(headless, error);
            return false;
        }
        JavaSideOptions java;
        if (!headless) {
            java.messageBox = [](const std::string& title, const std::string& text) {
                if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr) != 0)
                    eng::logInfo("%s: %s", title.c_str(), text.c_str());
            };
        }
        registerJavaSide(java);
        // Before the game starts: its first report is made during start-up.
        ReportConsent::configure(reports, askOnTitle);
        loadReportServerOverride();
        if (headless) {
            // Headless runs are repeatable: the same options and script give the same rows.
            eng::seedRandom(1);
            // A headless run may have only SDL's dummy audio driver, which opens one device: the
            // engine's sound facility would then fight our mixer for it. The mixer plays into a
            // device of its own instead, clocked in real time like a sound card; it must be in
            // place before the music manager brings the mixer up.
            KVirtualAudioDevice::Options audio;
            audio.clock = KVirtualAudioDevice::Clock::RealTime;
            KAudioDevice::setCurrent(std::make_shared<KVirtualAudioDevice>(audio));
        }
        // Asked before the mixer and the sound facility try the device: one line and a notice
        // on the screens instead of a failure per note.
        if (!headless && !eng::hasAudioOutput()) {
            SoundNotice::setNoSoundDevice(true);
            eng::logWarn("%s", SoundNotice::kText);
        }
        installScreens();
        installBattleScene();
        const bool started = GameAppHooks::onLaunched();
        if (std::string error; started && !checkPlayableLevel(error)) {
            showFatalMessage(headless, error);
            return false;
        }
        // After the start-up hook, which switches the statistics display off.
        PlayerPrefs::apply();
        if (eng::Node* screen = CSingleton<GameEngine>::GetInstance()->GetScreen()) {
            screen->addChild(FrameRateLabel::create(), 10000);
        }
        if (started && !options.playPath.empty()) return beginTestPlay(options);
        return started;
    };
    // Leaving the window pauses a battle: coming back then waits for Resume.
    hooks.enterBackground = [] {
        GameAppHooks::onEnterBackground();
        UIPause::PauseBattle();
    };
    hooks.enterForeground = [] {
        GameAppHooks::onEnterForeground();
        UIPause::KeepQuietWhileShown();
    };
    hooks.exiting = [] {
        endTestPlay();
        GameAppHooks::onExiting();
    };
    setAppHooks(std::move(hooks));
}

void uninstallGameHooks() { unregisterJavaSide(); }

}  // namespace host
