// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The device audio policy: decides, before the mixer touches the platform's private audio
// interfaces, whether this device may run the mixer, and keeps what the mixer needs to know
// about the device.
//
//  - Rules: "res/phonecfg.json" (KPhoneConfig) matched against the device identity read from
//    the app's Java side; the best rule may switch the mixer off or pick interface variants.
//  - Music asset version: "res/musicsrc.json" (KMusicConfig), which keys the note cache.
//  - Crash detector: the marker "crash.tst" in the app's files directory is written before the
//    native start-up and deleted once it has come through (or failed in a way it could report).
//    A marker found at the next start means that start-up crashed the app; the mixer then stays
//    off on this device for good and the engine's sound facility plays the notes.
//  - Reports: every start-up failure and the first success go to the mix report table as one
//    row of ten texts (see ReportRow).
//
// Thread contract: see IMixPolicy. The identity and configuration are fixed by init; onError
// and onSuccess may come from the mixing thread, and the success flag is atomic so a success is
// reported once whichever thread gets there.

#include <array>
#include <atomic>
#include <functional>
#include <string>

#include "Game/Core/music/IMixPolicy.h"
#include "Game/Core/music/KMusicConfig.h"
#include "Game/Core/music/KPhoneConfig.h"

class KMixPolicy : public IMixPolicy {
public:
    static constexpr const char* kJavaClass = "com/brelom/util/NativeUtil";
    static constexpr const char* kCrashFileName = "crash.tst";

    // The mix report row in field order: error, errdetail, device, display, product, matchcfg,
    // mixgap, mixrate (the fill gap), mixfill (the sample rate), mixahead.
    using ReportRow = std::array<std::string, 10>;
    using ReportSink = std::function<void(const ReportRow&)>;
    // Where rows go. The default sends them through the report library's wrapper; tests and
    // tools install their own. An empty function restores the default. Set before any mixer
    // starts (it is read from the mixer's threads without a lock).
    static void SetReportSink(ReportSink sink);

    KMixPolicy() = default;
    ~KMixPolicy() override = default;

    bool init(eng::AssetManager* assetManager) override;
    bool supportDetect() override;
    bool detectLastCrash() override { return lastCrash_; }
    void startDetectCrashThisTime() override;
    void onNoCrash() override;
    using IMixPolicy::onError;
    void onError(int code, int detail) override;
    void onSuccess(int gap, int fillGap, int outputSampleRate, int posAhead) override;
    int getInterfaceProto(int id) override;
    std::string getFilesDir() override { return filesDir_; }
    std::string getCacheDir() override { return cacheDir_.empty() ? filesDir_ : cacheDir_; }
    std::string getMusicVersion() override { return musicConfig_.getVersion(); }

    const KMusicConfig& getMusicCfg() const { return musicConfig_; }
    const KPhoneCfgItem* getMatchedCfg() const { return matched_; }
    // Reads the identity and the files directory from the Java side. A missing method leaves
    // its field empty (0); a missing "getFilesDir" falls back to the writable directory.
    void getDeviceInfo();
    std::string getCrashFile() const;

    const std::string& getModel() const { return model_; }
    const std::string& getDevice() const { return device_; }
    const std::string& getBrand() const { return brand_; }
    int getSdkVer() const { return sdkVer_; }

private:
    void report(const ReportRow& row);
    std::string matchedName(const char* none) const;

    KPhoneConfig phoneConfig_;
    KMusicConfig musicConfig_;
    const KPhoneCfgItem* matched_ = nullptr;  // owned by phoneConfig_
    std::string filesDir_;
    std::string cacheDir_;   // "getCacheDir"; empty: the cache stays in the files directory
    std::string model_;
    std::string device_;
    std::string display_;
    std::string product_;
    std::string codeName_;
    std::string brand_;
    std::string board_;
    std::string manufacturer_;
    std::string hardware_;
    std::string buildId_;
    int sdkVer_ = 0;
    bool lastCrash_ = false;  // the marker existed when init ran
    std::atomic<bool> successReported_{false};
};
