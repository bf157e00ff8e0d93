// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KMixPolicy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "Base/CLog.h"
#include "Report/KSingleton.h"
#include "Report/KTrakkWarper.h"
#include "Report/ReporterBase.h"
#include "engine/platform/FileUtil.h"
#include "engine/platform/StaticMethods.h"

namespace {

// Gathers the device's identity, picks the rule that matches it and turns start-up outcomes into
// report rows. init has to run first: it loads both configurations, reads the identity, matches a
// rule and looks for the crash marker, and later calls answer from what it stored.
// startDetectCrashThisTime and onNoCrash then bracket the start-up by writing and removing that
// marker. onError and onSuccess build rows of ten texts, which go to the installed sink or, when
// none is set, to the report library.
KMixPolicy::ReportSink& reportSink() {
    static KMixPolicy::ReportSink sink;
    return sink;
}

void sendThroughReportLibrary(const KMixPolicy::ReportRow& row) {
    noteblitz2_mixerror table;
    table.setData(row);
    KTrakkWarper* warper = KSingleton<KTrakkWarper>::Instance();
    if (warper) warper->reportData(table.getTableName().c_str(), table.getData().c_str(), true);
}

std::string javaText(const char* method) {
    return eng::StaticMethods::instance().callString(KMixPolicy::kJavaClass, method, "()Ljava/lang/String;");
}

}  // namespace

std::unique_ptr<IMixPolicy> KCreateMixPolicy() { return std::make_unique<KMixPolicy>(); }

void KMixPolicy::SetReportSink(ReportSink sink) { reportSink() = std::move(sink); }

void KMixPolicy::getDeviceInfo() {
    filesDir_ = javaText("getFilesDir");
    // The crash marker's path is built on this directory, so an empty answer is replaced before
    // anything uses it.
    if (filesDir_.empty()) filesDir_ = eng::FileUtil::instance().getWritablePath();
    cacheDir_ = javaText("getCacheDir");
    model_ = javaText("getModel");
    device_ = javaText("getDevice");
    display_ = javaText("getDisplay");
    product_ = javaText("getProduct");
    codeName_ = javaText("getCodeName");
    brand_ = javaText("getBrand");
    board_ = javaText("getBoard");
    manufacturer_ = javaText("getManufacturer");
    hardware_ = javaText("getHardware");
    buildId_ = javaText("getID");
    sdkVer_ = eng::StaticMethods::instance().callInt(kJavaClass, "getSdkVer", "()I");
}

bool KMixPolicy::init(eng::AssetManager* assetManager) {
    if (!phoneConfig_.init(assetManager)) return false;
    if (!musicConfig_.init(assetManager)) return false;

    getDeviceInfo();
    CLog::log("device info: model: %s, sdk_ver:%d device:%s display:%s codename: %s, product: %s brand: %s "
              "board: %s, manufacturer: %s",
              model_.c_str(), sdkVer_, device_.c_str(), display_.c_str(), codeName_.c_str(), product_.c_str(),
              brand_.c_str(), board_.c_str(), manufacturer_.c_str());

    // Needs the identity getDeviceInfo has just read. A null result is a normal outcome that the
    // later calls handle.
    matched_ = phoneConfig_.FindCfg(model_, device_, brand_, sdkVer_);
    if (matched_) CLog::log("matched cfg: %s", matched_->getName().c_str());

    struct stat st {};
    // Sampled here, before startDetectCrashThisTime can write this run's own marker. A directory
    // of the same name does not count.
    lastCrash_ = ::stat(getCrashFile().c_str(), &st) == 0 && S_ISREG(st.st_mode);
    return true;
}

// A device that no rule matches may run the mixer.
bool KMixPolicy::supportDetect() { return matched_ ? matched_->Enable() : true; }

std::string KMixPolicy::getCrashFile() const {
    // Avoids a doubled slash: "/a/" and "/a" both give "/a/crash.tst".
    if (!filesDir_.empty() && filesDir_.back() == '/') return filesDir_ + kCrashFileName;
    return filesDir_ + "/" + kCrashFileName;
}

void KMixPolicy::startDetectCrashThisTime() {
    if (lastCrash_) return;
    eng::FileUtil::createDirectory(filesDir_);
    std::string path = getCrashFile();
    // The marker must outlive a crash of the start-up that follows, so it reaches the disk
    // before any private interface is touched.
    std::string error;
    if (!eng::writeFileDurably(path, "1\n", 2, error)) CLog::log("crash marker not written: %s", error.c_str());
}

void KMixPolicy::onNoCrash() { ::unlink(getCrashFile().c_str()); }

std::string KMixPolicy::matchedName(const char* none) const { return matched_ ? matched_->getName() : none; }

void KMixPolicy::onError(int code, int detail) {
    CLog::log("find init error: %d, detail: %d", code, detail);
    report({std::to_string(code), std::to_string(detail), device_, display_, product_, matchedName(""), "0", "0",
            "0", "0"});
}

void KMixPolicy::onSuccess(int gap, int fillGap, int outputSampleRate, int posAhead) {
    CLog::log("report success");
    // exchange returns the old value, so of two threads arriving together just one reads false and
    // goes on to report.
    if (successReported_.exchange(true)) return;
    report({"0", "0", device_, display_, product_, matchedName("1"), std::to_string(gap), std::to_string(fillGap),
            std::to_string(outputSampleRate), std::to_string(posAhead)});
}

// Without a matched rule the id maps to itself.
int KMixPolicy::getInterfaceProto(int id) { return matched_ ? matched_->FindPID(id) : id; }

void KMixPolicy::report(const ReportRow& row) {
    const ReportSink& sink = reportSink();
    if (sink)
        sink(row);
    else
        sendThroughReportLibrary(row);
}
