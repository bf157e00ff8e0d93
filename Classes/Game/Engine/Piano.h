// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// An empty layer that carries the hand-over from the start-up hook to the logic: it is
// installed as the scene content and, once shown, removes itself and starts the logic. The
// whole hand-over runs synchronously inside GameClient::StartGame.

#include "engine/scene/Scene.h"

class Piano : public eng::Layer {
public:
    static Piano* create();   // autoreleased
    void RunPiano();
    void onFinishCallBack();
};
