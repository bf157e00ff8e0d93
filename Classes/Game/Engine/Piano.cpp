// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Engine/Piano.h"

#include "Game/Engine/GameClient.h"

// Builds the autoreleased hand-over layer; running it detaches the layer first, which can drop its
// last reference, then starts the logic without touching a member.
Piano* Piano::create() {
    auto* piano = new Piano();
    if (!piano->init()) {
        delete piano;
        return nullptr;
    }
    piano->autorelease();
    return piano;
}

void Piano::RunPiano() { onFinishCallBack(); }

void Piano::onFinishCallBack() {
    removeFromParentAndCleanup(true);
    CSingleton<GameClient>::GetInstance()->startLogic();
}
