// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KTrackAudioWrapper.h"

#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "Base/CLog.h"
#include "Game/Core/music/AudioResampler.h"
#include "Game/Core/music/KMemoryBaseWrapper.h"

// Drives one track of an audio device and turns compressed note assets into PCM the mixer can use.
// createObject pairs the current device with a new track, set validates and binds the shared
// memory, and the transport calls then go straight to the track. Independently of any track,
// decodeMusic passes an asset through readRange, decodeMp3 and, when the rates differ,
// resampleMusic, ending in the caller's buffer. The static rate and frame-count queries ask
// whichever device is current at that moment, not the one an existing wrapper holds.
int KTrackAudioWrapper::initFunc(IMixPolicy* /*config*/) { return 0; }

std::unique_ptr<KTrackAudioWrapper> KTrackAudioWrapper::createObject() {
    std::shared_ptr<KAudioDevice> device = KAudioDevice::current();
    std::unique_ptr<KAudioTrack> track = device->createTrack();
    if (!track) return nullptr;
    // The wrapper shares ownership of the device, and since device_ is declared before track_, the
    // track is destroyed first.
    return std::unique_ptr<KTrackAudioWrapper>(new KTrackAudioWrapper(std::move(device), std::move(track)));
}

int KTrackAudioWrapper::set(int streamType, int sampleRate, int format, int channelMask, int frameCount, int flags,
                            void* callback, void* user, int notificationFrames, KMemoryBaseWrapper* sharedBuffer,
                            bool threadCanCallJava, int sessionId) {
    (void)streamType, (void)flags, (void)callback, (void)user, (void)notificationFrames, (void)threadCanCallJava,
        (void)sessionId;
    // A stereo 16-bit frame takes 4 bytes, so 1920 frames need at least 7680 bytes of shared
    // memory.
    if (format != kFormatPcm16 || channelMask != kChannelStereo || sharedBuffer == nullptr || frameCount <= 0 ||
        frameCount * 4 > sharedBuffer->getSize())
        return -EINVAL;
    return track_->set(sampleRate, sharedBuffer->getFrames(), frameCount);
}

void KTrackAudioWrapper::start() { track_->start(); }
void KTrackAudioWrapper::stop() { track_->stop(); }
void KTrackAudioWrapper::pause() { track_->pause(); }
void KTrackAudioWrapper::setLoop(uint32_t loopStart, uint32_t loopEnd, int loopCount) {
    track_->setLoop(loopStart, loopEnd, loopCount);
}
void KTrackAudioWrapper::setPosition(uint32_t position) { track_->setPosition(position); }
void KTrackAudioWrapper::getPosition(uint32_t* position) { *position = track_->getPosition(); }

int KTrackAudioWrapper::getFrameCount() { return KAudioDevice::current()->outputFrameCount(); }

int KTrackAudioWrapper::getOutpuSampleRate() {
    const int rate = KAudioDevice::current()->outputSampleRate();
    return rate > 0 ? rate : 44100;
}

namespace {

bool readRange(int fd, int64_t offset, int64_t length, std::vector<uint8_t>& out) {
    // The 1 GiB cap is applied before the resize, so a nonsensical length fails here instead of
    // asking for a huge allocation.
    if (length <= 0 || length > (int64_t{1} << 30)) return false;
    out.resize(static_cast<size_t>(length));
    int64_t done = 0;
    while (done < length) {
        // pread leaves the descriptor's own file position alone, so the asset can be read without
        // disturbing other users of fd. It may return fewer bytes than asked, hence the loop.
        const ssize_t got = pread(fd, out.data() + done, static_cast<size_t>(length - done), offset + done);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file ended inside the range; that is a failure, as the rest of out would
        // be zeros rather than asset data.
        if (got <= 0) return false;
        done += got;
    }
    return true;
}

struct Mpg123Handle {
    mpg123_handle* handle = nullptr;
    ~Mpg123Handle() {
        if (handle) mpg123_delete(handle);
    }
};

// Decodes a whole MP3 image to 16-bit PCM, keeping at most maxFrames frames.
bool decodeMp3(const std::vector<uint8_t>& data, int maxFrames, std::vector<int16_t>& pcm, long* rate, int* channels) {
    // The library is initialised once per process, even if several threads decode first at the
    // same time.
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    int error = 0;
    Mpg123Handle mh;
    mh.handle = mpg123_new(nullptr, &error);
    if (mh.handle == nullptr) return false;
    mpg123_param(mh.handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // All output formats are cleared, then only signed 16-bit is allowed again at each supported
    // rate, so the decoder cannot choose float or another width.
    mpg123_format_none(mh.handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh.handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(mh.handle) != MPG123_OK) return false;
    if (mpg123_feed(mh.handle, data.data(), data.size()) != MPG123_OK) return false;

    int encoding = 0;
    *rate = 0;
    *channels = 0;
    pcm.clear();
    std::vector<int16_t> chunk(8192);
    for (;;) {
        size_t got = 0;
        const int status =
            mpg123_read(mh.handle, reinterpret_cast<unsigned char*>(chunk.data()), chunk.size() * 2, &got);
        // The format is reported ahead of the samples it describes. Until then *channels is 0 and
        // the check below discards any output.
        if (status == MPG123_NEW_FORMAT) {
            mpg123_getformat(mh.handle, rate, channels, &encoding);
            continue;
        }
        if (got > 0 && *channels > 0) {
            const size_t samples = got / 2;
            // room counts samples, not frames. With maxFrames 10000 in stereo it is 20000: two
            // full chunks of 8192 fit and the third adds 3616. Decoding still runs to the end of
            // the data, dropping the rest.
            const size_t room = static_cast<size_t>(maxFrames) * static_cast<size_t>(*channels);
            if (pcm.size() < room) pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + std::min(samples, room - pcm.size()));
        }
        if (status == MPG123_OK) continue;
        // All data was fed at once, so running out of input is the end of the stream.
        break;
    }
    return *rate > 0 && encoding == MPG123_ENC_SIGNED_16;
}

}  // namespace

bool KTrackAudioWrapper::decodeMusic(int fd, int64_t offset, int64_t length, int wantedRate, int sourceFrameLimit,
                                     int16_t* destination, int destinationFrames, int outputRate, int* outFrames,
                                     int* outChannels, int* outFormat) {
    *outFrames = 0;
    std::vector<uint8_t> data;
    std::vector<int16_t> pcm;
    long rate = 0;
    int channels = 0;
    const bool decoded = readRange(fd, offset, length, data) && decodeMp3(data, sourceFrameLimit, pcm, &rate, &channels);
    *outChannels = channels;
    *outFormat = decoded ? kFormatPcm16 : 0;
    // A logged rate of 0 means no format was found at all, for instance because the read failed.
    if (!decoded || rate != wantedRate || channels != 2) {
        CLog::log("decode music error rate: %d, want rate: %d", static_cast<int>(rate), wantedRate);
        return false;
    }
    const int frames = static_cast<int>(pcm.size() / 2);
    if (outputRate == rate) {
        // A destination that is too small cuts the note short; it is not an error.
        const int n = std::min(frames, destinationFrames);
        std::memcpy(destination, pcm.data(), static_cast<size_t>(n) * 4);
        *outFrames = n;
        return true;
    }
    // Pad to whole 20 ms blocks, always at least one frame more, so the converter's one-frame
    // lag never cuts the note's tail.
    const int block = std::max(1, wantedRate / 100 * 2);
    const int padded = (frames / block + 1) * block;
    pcm.resize(static_cast<size_t>(padded) * 2, 0);
    // 1764 frames at 44100 Hz become 1920 at 48000 Hz. The product is taken in 64 bits because at
    // 48000 it would overflow 32 bits from about 44740 frames, roughly a second of sound.
    const int64_t converted = static_cast<int64_t>(outputRate) * padded / wantedRate;
    const int n = static_cast<int>(std::min<int64_t>(converted, destinationFrames));
    if (!resampleMusic(pcm.data(), wantedRate, padded, destination, outputRate, n)) return false;
    *outFrames = n;
    return true;
}

bool KTrackAudioWrapper::resampleMusic(const int16_t* source, int sourceRate, int sourceFrames, int16_t* destination,
                                       int outputRate, int outputFrames) {
    // Zero frames are accepted on either side; only negative counts and rates that are not
    // positive fail.
    if (sourceRate <= 0 || outputRate <= 0 || sourceFrames < 0 || outputFrames < 0) return false;
    std::unique_ptr<android::AudioResampler> resampler(
        android::AudioResampler::create(16, 2, outputRate, android::AudioResampler::DEFAULT_QUALITY));
    // 4096 is 1 << 12, the same 12 bits the shift at the end takes off, so the samples keep their
    // level. Change one only with the other.
    resampler->setVolume(4096, 4096);
    resampler->setSampleRate(sourceRate);
    // Starts at zero because the resampler adds to its output instead of overwriting it.
    std::vector<int32_t> accumulator(static_cast<size_t>(outputFrames) * 2, 0);
    android::AudioBufferProvider provider(source, static_cast<size_t>(sourceFrames) * 4);
    resampler->resample(accumulator.data(), static_cast<size_t>(outputFrames), &provider);
    for (size_t i = 0; i < accumulator.size(); ++i) destination[i] = static_cast<int16_t>(accumulator[i] >> 12);
    return true;
}
