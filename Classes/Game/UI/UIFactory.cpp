// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/UI/UIFactory.h"

#include "Game/Core/music/SimpleAudioMixEngine.h"
#include "Game/UI/UIBattleMaster.h"
#include "Game/UI/UIFailure.h"
#include "Game/UI/UIMaster.h"
#include "Game/UI/UIPause.h"
#include "Game/UI/UISettings.h"
#include "Game/UI/UIShelf.h"
#include "Game/UI/UIStartup.h"
#include "Game/UI/UISuccess.h"
#include "engine/base/Log.h"

// Maps a screen identifier to the create() of its class and passes the result on, null included
// when that class fails to build. Asking for either result card also tells the audio engine that
// its output is no longer wanted, before the card is built.
UIBase* SimpleFactory::createProduct(eUI id) {
    switch (id) {
    case UI_STARTUP:
        return UIStartup::create();
    case UI_MASTER:
        return UIMaster::create();
    case UI_BATTLE_MASTER:
        return UIBattleMaster::create();
    case UI_FAILURE:
        // A run that has ended sounds no more notes (the last one rings out first).
        SimpleAudioMixEngine::setOutputWanted(false);
        return UIFailure::create();
    case UI_SUCCESS:
        SimpleAudioMixEngine::setOutputWanted(false);
        return UISuccess::create();
    case UI_PAUSE:
        return UIPause::create();
    case UI_SETTINGS:
        return UISettings::create();
    case UI_SHELF:
        return UIShelf::create();
    default:
        // Callers may cast a plain int to eUI, so an unknown number ends here; UIManager::AddUI
        // skips the null.
        eng::logInfo("ui: no screen for id %d", static_cast<int>(id));
        return nullptr;
    }
}
