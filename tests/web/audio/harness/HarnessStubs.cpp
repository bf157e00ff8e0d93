// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// What the harness leaves out of the game: the MP3 decoder (every call fails; the harness's
// notes come from the cache), the device policy (the harness sets its own) and the sound card
// as the default output (the harness always sets the worklet output, or none).
#include <mpg123.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "Game/Core/music/IMixPolicy.h"
#include "Game/Core/music/KAudioDevice.h"

int mpg123_init(void) { return -1; }
mpg123_handle* mpg123_new(const char*, int* error) {
    if (error) *error = -1;
    return nullptr;
}
void mpg123_delete(mpg123_handle*) {}
int mpg123_param(mpg123_handle*, int, long, double) { return -1; }
int mpg123_format_none(mpg123_handle*) { return -1; }
void mpg123_rates(const long** list, size_t* count) {
    *list = nullptr;
    *count = 0;
}
int mpg123_format(mpg123_handle*, long, int, int) { return -1; }
int mpg123_open_feed(mpg123_handle*) { return -1; }
int mpg123_feed(mpg123_handle*, const unsigned char*, size_t) { return -1; }
int mpg123_read(mpg123_handle*, unsigned char*, size_t, size_t* done) {
    *done = 0;
    return -1;
}
int mpg123_getformat(mpg123_handle*, long*, int*, int*) { return -1; }

namespace {
std::mutex gLock;
std::shared_ptr<KAudioDevice> gDevice;
}  // namespace

std::shared_ptr<KAudioDevice> KAudioDevice::current() {
    std::lock_guard<std::mutex> lock(gLock);
    return gDevice;
}

void KAudioDevice::setCurrent(std::shared_ptr<KAudioDevice> device) {
    std::lock_guard<std::mutex> lock(gLock);
    gDevice = std::move(device);
}

uint64_t KAudioDevice::waitForPeriod(uint64_t seen, int timeoutUs) {
    std::this_thread::sleep_for(std::chrono::microseconds(timeoutUs));
    return seen;
}

std::unique_ptr<IMixPolicy> KCreateMixPolicy() { return nullptr; }
