// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Shared memory between the mixer and the audio output: one zeroed, frame-aligned region that
// the output plays from. On desktop the output lives in this process, so the region is plain
// memory; the heap and reference-counting interfaces the phone build resolves at start-up have
// nothing to resolve here and their initialisers succeed.

#include <cstdint>
#include <memory>
#include <string>

class IMixPolicy;

class KMemoryHeapWrapper {
public:
    static int initFunc(IMixPolicy* config);
};

class KRefBaseWrapper {
public:
    static int initFunc(IMixPolicy* config);
};

class KMemoryBaseWrapper {
public:
    static int initFunc(IMixPolicy* config);
    // A zeroed region of `size` bytes (rounded up to whole frames); null for a size below 4.
    static std::unique_ptr<KMemoryBaseWrapper> createObject(int size, int flags, const std::string& name);

    uint8_t* getBuffer() { return reinterpret_cast<uint8_t*>(frames_.get()); }
    uint32_t* getFrames() { return frames_.get(); }
    int getSize() const { return size_; }
    const std::string& getName() const { return name_; }

private:
    std::unique_ptr<uint32_t[]> frames_;
    int size_ = 0;
    std::string name_;
};
