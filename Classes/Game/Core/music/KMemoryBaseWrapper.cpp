// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KMemoryBaseWrapper.h"

// Hands out blocks of four-byte frames, and answers 0 from three initialisers that ignore their
// argument.
int KMemoryHeapWrapper::initFunc(IMixPolicy* /*config*/) { return 0; }

int KRefBaseWrapper::initFunc(IMixPolicy* /*config*/) { return 0; }

int KMemoryBaseWrapper::initFunc(IMixPolicy* /*config*/) { return 0; }

std::unique_ptr<KMemoryBaseWrapper> KMemoryBaseWrapper::createObject(int size, int /*flags*/, const std::string& name) {
    if (size < 4) return nullptr;
    auto memory = std::unique_ptr<KMemoryBaseWrapper>(new KMemoryBaseWrapper());
    // Rounds up by adding 3 before dividing: 10 bytes give 13 / 4 = 3 frames, so size_ becomes 12.
    const int frames = (size + 3) / 4;
    memory->frames_.reset(new uint32_t[static_cast<size_t>(frames)]());
    memory->size_ = frames * 4;
    memory->name_ = name;
    return memory;
}
