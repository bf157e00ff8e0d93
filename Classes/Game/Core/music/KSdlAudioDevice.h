#pragma once
// The desktop's sound card through SDL2: opened on first use with a small period (a few
// milliseconds), it plays every track from its buffer in the audio callback and advances each
// track's position by the period it played.
//
// Thread contract: SDL's audio thread runs the callback; everything else may be called from any
// thread. The mix buffer is sized when the device opens; the callback allocates nothing.

#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Game/Core/music/KAudioDevice.h"

struct KAudioTrackRegistry;

class KSdlAudioDevice : public KAudioDevice {
public:
    // Sees every period handed to SDL, on the audio thread (benchmarks time the first audible
    // frame with it). Must not block or allocate.
    using PeriodObserver = std::function<void(const int16_t* frames, int count)>;

    // The period is rounded up to a power of two.
    explicit KSdlAudioDevice(int wantedRate = 48000, int wantedPeriod = 128);
    ~KSdlAudioDevice() override;

    int outputSampleRate() override;
    int outputFrameCount() override;
    std::unique_ptr<KAudioTrack> createTrack() override;

    void setPeriodObserver(PeriodObserver observer);

private:
    bool open();
    static void callback(void* self, Uint8* stream, int len);

    std::mutex openLock_;
    bool tried_ = false;
    SDL_AudioDeviceID id_ = 0;
    int wantedRate_;
    int wantedPeriod_;
    int rate_ = 0;
    int period_ = 0;
    std::shared_ptr<KAudioTrackRegistry> registry_;
    std::vector<int32_t> mix_;
    PeriodObserver observer_;
};
