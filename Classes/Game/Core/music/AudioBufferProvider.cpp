// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/AudioBufferProvider.h"

#include <algorithm>

namespace android {

// Lends out 16-bit stereo audio as pointers straight into the caller's memory, which must outlive
// the provider; the read position moves only on release.
AudioBufferProvider::AudioBufferProvider(const void* buffer, size_t sizeBytes)
    : start_(static_cast<const uint8_t*>(buffer)), size_(sizeBytes) {}

int AudioBufferProvider::getNextBuffer(Buffer* buffer, int64_t /*pts*/) {
    // A frame is four bytes and an incomplete last one is dropped: 10 bytes give 2 frames.
    const size_t remaining = offset_ < size_ ? (size_ - offset_) / 4 : 0;
    if (remaining == 0) {
        buffer->raw = nullptr;
        buffer->frameCount = 0;
        return kNoMoreData;
    }
    buffer->raw = const_cast<uint8_t*>(start_ + offset_);
    buffer->frameCount = std::min(buffer->frameCount, remaining);
    return 0;
}

void AudioBufferProvider::releaseBuffer(Buffer* buffer) {
    // Uses the count getNextBuffer stored, so it must run before the clearing below.
    offset_ += buffer->frameCount * 4;
    buffer->raw = nullptr;
    buffer->frameCount = 0;
}

}  // namespace android
