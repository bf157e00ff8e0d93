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
    // Start-up failure codes: 1 crash marker, 2 missing interface (detail: its code),
    // 3 track creation, 5 disabled by rule, 6 no usable gap.
    virtual void onError(int code, int detail) = 0;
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
