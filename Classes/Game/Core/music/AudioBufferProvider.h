// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A source of 16-bit stereo frames over one memory buffer, handed out a piece at a time to a
// resampler.

#include <cstddef>
#include <cstdint>

namespace android {

class AudioBufferProvider {
public:
    struct Buffer {
        union {
            void* raw;
            int16_t* i16;
        };
        size_t frameCount;
    };
    static constexpr int kNoMoreData = -61;

    AudioBufferProvider(const void* buffer, size_t sizeBytes);
    virtual ~AudioBufferProvider() = default;

    // Hands out up to buffer->frameCount frames from the read offset; at the end a null
    // pointer, 0 frames and kNoMoreData. The presentation time is not used.
    virtual int getNextBuffer(Buffer* buffer, int64_t pts);
    // Consumes the frames of `buffer` and clears it.
    virtual void releaseBuffer(Buffer* buffer);

private:
    const uint8_t* start_;
    size_t size_;
    size_t offset_ = 0;
};

}  // namespace android
