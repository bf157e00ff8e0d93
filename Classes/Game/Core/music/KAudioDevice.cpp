// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KAudioDevice.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "Game/Core/music/KSdlAudioDevice.h"

namespace {
std::mutex gDeviceLock;
std::shared_ptr<KAudioDevice> gDevice;
}  // namespace

std::shared_ptr<KAudioDevice> KAudioDevice::current() {
    std::lock_guard<std::mutex> lock(gDeviceLock);
    // Made under the lock, so two first callers share one device; after setCurrent(nullptr) the
    // next call makes a new sound card device.
    if (!gDevice) gDevice = std::make_shared<KSdlAudioDevice>();
    return gDevice;
}

void KAudioDevice::setCurrent(std::shared_ptr<KAudioDevice> device) {
    std::lock_guard<std::mutex> lock(gDeviceLock);
    // Holders of the old device keep it alive; only later current() calls see the new one.
    gDevice = std::move(device);
}

uint64_t KAudioDevice::waitForPeriod(uint64_t seen, int timeoutUs) {
    std::this_thread::sleep_for(std::chrono::microseconds(timeoutUs));
    // The unchanged count tells the caller that no period was seen, only time passing.
    return seen;
}
