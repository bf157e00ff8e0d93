// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// What the mixer asks of the device audio policy. KMixPolicy (the device rules, the crash
// marker and the start-up reports) implements it; the mixer only ever talks to this interface,
// so tests can start a mixer with a policy of their own.
//
// Thread contract: the mixer calls init, supportDetect, detectLastCrash,
// startDetectCrashThisTime and getInterfaceProto from the thread that runs KWaveMixEngine::Init;
// onNoCrash, onError and onSuccess also from the mixing thread (once, after the gap measurement);
// getFilesDir, getCacheDir and getMusicVersion from the preload and save threads. After init the policy's
// facts do not change, so those reads need no lock.

#include <functional>
#include <memory>
#include <string>

namespace eng {
class AssetManager;
}

// Why the mixer did not start, as the start-up report's "error" field carries it (the numbers
// are the report's: servers and stored reports know them; 4 was never sent).
enum class MixStartError : int {
    kLastCrash = 1,           // the crash marker of an unfinished start-up was on disk
    kMissingInterface = 2,    // a platform interface is missing; the detail is its code
    kTrackCreate = 3,         // an output track could not be made
    kDisabledByRule = 5,      // the device rule that matched switches the mixer off
    kNoUsableGap = 6,         // the measured play-position step was below 1 (or too long)
};

class IMixPolicy {
public:
    virtual ~IMixPolicy() = default;

    // Loads the device and music configuration, reads the device identity, matches a rule and
    // checks the crash marker. False keeps the mixer off.
    virtual bool init(eng::AssetManager* assetManager) = 0;
    // False when the rule that matched this device switches the mixer off.
    virtual bool supportDetect() = 0;
    // True when the previous native start-up did not finish.
    virtual bool detectLastCrash() = 0;
    virtual void startDetectCrashThisTime() = 0;
    virtual void onNoCrash() = 0;
    // `code` is a MixStartError; the detail is 0 except for kMissingInterface.
    virtual void onError(int code, int detail) = 0;
    void onError(MixStartError code, int detail) { onError(static_cast<int>(code), detail); }
    virtual void onSuccess(int gap, int fillGap, int outputSampleRate, int posAhead) = 0;
    // The prototype number the matched rule chooses for an interface id; the id itself otherwise.
    virtual int getInterfaceProto(int id) = 0;
    // The app's files directory (the decoded-note cache lives below it).
    virtual std::string getFilesDir() = 0;
    // Where the decoded-note cache lives: a cache, so apart from the files a player keeps
    // where the platform has such a place; the files directory where it has none.
    virtual std::string getCacheDir() { return getFilesDir(); }
    // The music asset version that names the cache folder.
    virtual std::string getMusicVersion() = 0;
};

// Makes the policy the mixer uses in the product. Defined next to KMixPolicy.
std::unique_ptr<IMixPolicy> KCreateMixPolicy();
