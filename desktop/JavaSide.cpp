// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "desktop/JavaSide.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "Game/Platform/NetWorkManager.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/platform/FileUtil.h"
#include "engine/platform/StaticMethods.h"
#include "engine/ui/Notice.h"

namespace host {
namespace javaside {

namespace fs = std::filesystem;

// The DMI files end in a newline, which would otherwise stay in the value. Only the tail loses
// line ends; the front loses just blanks and tabs.
static std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

static std::string readSmallFile(const std::string& path) {
    // user-dirs.dirs lives in the home: a FIFO or a link to /dev/zero there must not hang us.
    std::string text;
    eng::readRegularFile(path, eng::kSystemTextFileLimit, text);
    return text;
}

std::string readDmi(const char* field) { return trim(readSmallFile(std::string("/sys/class/dmi/id/") + field)); }

// Finds the first KEY=value line and strips one pair of matching quotes. The "=" is part of the
// comparison, so looking for VERSION does not stop at VERSION_ID=12. With key NAME, the line
// NAME="Some OS" gives Some OS. A missing key gives an empty string, the same as an empty value.
// picturesDirectory uses it too, since user-dirs.dirs has the same form.
std::string osReleaseValue(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
        std::string v = trim(line.substr(key.size() + 1));
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
        return v;
    }
    return {};
}

// Keeps what stands before the first separator: "pt_BR.UTF-8" and "pt-BR" both give "pt", and
// "C.UTF-8" is cut to "C" and so gives nothing. A capital letter or digit in that part also gives
// an empty result, as does an empty locale.
std::string languageFromLocale(const std::string& locale) {
    std::string code;
    for (char c : locale) {
        if (c == '_' || c == '.' || c == '@' || c == '-') break;
        code += c;
    }
    if (code == "C" || code == "POSIX") return {};
    for (char c : code)
        if (c < 'a' || c > 'z') return {};
    return code;
}

int networkTypeNow() {
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    int type = 0;
    for (auto* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr) continue;
        unsigned flags = a->ifa_flags;
        if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) {
            type = 1;
            break;
        }
    }
    // The break above, rather than a return, lets the list be freed on both paths.
    freeifaddrs(list);
    return type;
}

// Tries the environment variable, then the user-dirs file, then Pictures under the home, with /tmp
// standing in for a missing HOME. Whether the folder could be created is not reported, so a caller
// learns of a failure when it writes there.
std::string picturesDirectory() {
    std::string dir;
    if (const char* x = std::getenv("XDG_PICTURES_DIR"); x && *x) dir = x;
    if (dir.empty()) {
        const char* home = std::getenv("HOME");
        std::string base = home && *home ? home : "/tmp";
        // The user-dirs file names the pictures folder in the user's language.
        std::string cfg = readSmallFile(base + "/.config/user-dirs.dirs");
        std::string v = osReleaseValue(cfg, "XDG_PICTURES_DIR");
        if (!v.empty()) {
            // user-dirs.dirs writes paths as "$HOME/Bilder" and no shell expands them here. With
            // base /home/me, the five characters of $HOME are dropped and the result is
            // /home/me/Bilder.
            if (v.compare(0, 5, "$HOME") == 0) v = base + v.substr(5);
            dir = v;
        } else {
            dir = base + "/Pictures";
        }
    }
    eng::FileUtil::createDirectory(dir);
    return dir;
}

static std::string makeUuid() {
    std::random_device rd;
    unsigned char b[16];
    for (auto& x : b) x = static_cast<unsigned char>(rd());
    // The high four bits of byte 6 hold the version and the top two of byte 8 the variant: 0xff
    // becomes 0x4f in the first and 0xbf in the second. The rest stays random.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);   // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);   // RFC 4122 variant
    char out[37];
    std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}

static bool writeDurably(const std::string& path, const std::string& content) {
    std::string error;
    // Looked at only when the write returned false, since || stops at a success.
    eng::DurableWriteStep failed;
    // Once renamed the id is in place; a directory that cannot be synced does not undo that.
    return eng::writeFileDurably(path, content.data(), content.size(), error, 0644, &failed) ||
           failed == eng::DurableWriteStep::DirectorySync;
}

void moveNoteCache(const std::string& filesDir, const std::string& cacheDir) {
    // Earlier versions kept the decoded notes (tens of MB) under the files directory, which
    // is the player's data; a cache belongs in the cache directory. Moved once, by rename.
    const fs::path from = fs::path(filesDir) / "res";
    const fs::path to = fs::path(cacheDir) / "res";
    std::error_code ec;
    if (from == to || !fs::is_directory(fs::symlink_status(from, ec))) return;
    if (fs::exists(fs::symlink_status(to, ec))) {
        // Both: the new place is the one in use; the old copy is only stale.
        fs::remove_all(from, ec);
        return;
    }
    eng::FileUtil::createDirectory(cacheDir);
    fs::rename(from, to, ec);
    if (!ec) {
        eng::logInfo("note cache moved from %s to %s", from.c_str(), to.c_str());
        return;
    }
    // Another file system: the notes are decoded again into the new place, which costs
    // a few seconds once; keeping a cache nobody reads would cost the space for good.
    fs::remove_all(from, ec);
    eng::logInfo("note cache at %s removed (it is made again under %s)", from.c_str(), cacheDir.c_str());
}

static bool isUuidText(const std::string& text) {
    if (text.size() != 36) return false;
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        const bool dash = k == 8 || k == 13 || k == 18 || k == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The id in `file`, or "" (with `why`) when the file holds none.
static std::string readUuid(const std::string& file, std::string& why, bool& missing) {
    std::string text;
    const eng::FileReadStatus status = eng::readRegularFile(file, eng::kDeviceIdFileLimit, text, &why);
    missing = status == eng::FileReadStatus::Missing;
    if (status != eng::FileReadStatus::Ok) return {};
    std::string id = trim(text);
    if (isUuidText(id)) return id;
    why = file + (text.empty() ? " is empty" : " holds no device id");
    return {};
}

std::string loadOrCreateUuid(const std::string& file) {
    // The id is what the collector keys every record on: a new one for a home that had one
    // would store a record sent again (its reply lost) a second time. So a copy stands beside
    // it, and a damaged id is mended from that copy before a new one is made.
    const std::string backup = file + ".bak";
    std::string why, backupWhy;
    bool missing = false, backupMissing = false;
    std::string id = readUuid(file, why, missing);
    std::string copy = readUuid(backup, backupWhy, backupMissing);
    if (!id.empty()) {
        if (copy != id && !writeDurably(backup, id + "\n"))
            eng::log(eng::LogLevel::Error, "device id: cannot keep a copy in %s", backup.c_str());
        return id;
    }
    if (!missing) {
        const std::string aside = eng::moveFileAside(file);
        why += aside.empty() ? "; cannot be moved aside" : "; moved aside to " + aside;
    }
    if (!copy.empty()) {
        if (!missing) eng::log(eng::LogLevel::Error, "device id: %s; restored from %s", why.c_str(), backup.c_str());
        if (!writeDurably(file, copy + "\n"))
            eng::log(eng::LogLevel::Error, "cannot store the device id in %s", file.c_str());
        return copy;
    }
    id = makeUuid();
    if (!missing)
        eng::log(eng::LogLevel::Error, "device id: %s, and no copy of it is kept in %s; this home now reports as %s",
                 why.c_str(), backup.c_str(), id.c_str());
    if (!writeDurably(file, id + "\n")) eng::log(eng::LogLevel::Error, "cannot store the device id in %s", file.c_str());
    if (!writeDurably(backup, id + "\n"))
        eng::log(eng::LogLevel::Error, "device id: cannot keep a copy in %s", backup.c_str());
    return id;
}

}  // namespace javaside

namespace {

using eng::StaticArg;
using eng::StaticResult;

// What the poller thread and its owner share. The mutex guards stop, and wake ends the thread's
// wait early.
struct Poller {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
};
Poller* g_poller = nullptr;

std::string argText(const std::vector<StaticArg>& args, size_t i) {
    if (i < args.size())
        if (auto* s = std::get_if<std::string>(&args[i])) return *s;
    return {};
}

void startPoller(int intervalMs) {
    g_poller = new Poller();
    g_poller->thread = std::thread([intervalMs, p = g_poller] {
        // The state at start is the baseline, so listeners hear only of later changes.
        int last = javaside::networkTypeNow();
        std::unique_lock<std::mutex> lock(p->mutex);
        // wait_for returns the predicate's value: false when the interval ran out, which means
        // poll again, true once stop is set, which ends the thread. A spurious wake-up changes
        // nothing.
        while (!p->wake.wait_for(lock, std::chrono::milliseconds(intervalMs), [p] { return p->stop; })) {
            int now = javaside::networkTypeNow();
            if (now == last) continue;
            last = now;
            // Listeners are registered on the main thread, so the notification is delivered there.
            eng::MainThread::post([now] { Java_com_brelom_util_NativeUtil_notifyNetWorkChange(nullptr, nullptr, now); });
        }
    });
}

}  // namespace

void registerJavaSide(const JavaSideOptions& options) {
    auto& sm = eng::StaticMethods::instance();
    const std::string cls = "com/brelom/util/NativeUtil";
    const std::string str = "()Ljava/lang/String;";
    auto text = [&](const char* name, std::string value) {
        sm.registerMethod(cls, name, str, [value](const std::vector<StaticArg>&) -> StaticResult { return value; });
    };

    struct utsname un {};
    ::uname(&un);
    std::string osRelease = javaside::readSmallFile("/etc/os-release");
    std::string vendor = javaside::readDmi("sys_vendor");
    std::string product = javaside::readDmi("product_name");

    text("getModel", product);
    text("getBrand", vendor);
    text("getManufacturer", vendor);
    // The device name goes into the mix reports; a host name often carries the user's name, so
    // the desktop sends one fixed value that identifies no one.
    text("getDevice", "desktop");
    text("getHardware", un.machine);
    text("getBoard", javaside::readDmi("board_name"));
    text("getDisplay", javaside::osReleaseValue(osRelease, "PRETTY_NAME"));
    text("getProduct", javaside::readDmi("product_family").empty() ? product : javaside::readDmi("product_family"));
    text("getID", un.release);
    text("getCodeName", javaside::osReleaseValue(osRelease, "VERSION_CODENAME"));
    text("getVersionCode", std::to_string(NB_VERSION_CODE));
    const char* locale = std::getenv("LC_ALL");
    if (!locale || !*locale) locale = std::getenv("LC_MESSAGES");
    if (!locale || !*locale) locale = std::getenv("LANG");
    text("getLanguageCode", javaside::languageFromLocale(locale ? locale : ""));
    text("getMcc", "");
    text("getMnc", "");

    std::string writable = eng::FileUtil::instance().getWritablePath();
    // Made on first use, which is the first report upload: a player who never agreed to
    // reports gets no device id.
    struct DeviceId {
        std::mutex mutex;  // the reporting worker and the main thread may both ask
        std::string file, id;
    };
    auto state = std::make_shared<DeviceId>();
    state->file = writable + "device-uuid";
    auto deviceId = [state](const std::vector<StaticArg>&) -> StaticResult {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->id.empty()) state->id = javaside::loadOrCreateUuid(state->file);
        return state->id;
    };
    sm.registerMethod(cls, "getUUID", str, deviceId);
    sm.registerMethod(cls, "getAndroidId", str, deviceId);
    std::string filesDir = writable + "files";
    eng::FileUtil::createDirectory(filesDir);
    text("getFilesDir", filesDir);
    std::string cacheDir = eng::FileUtil::instance().getCachePath();
    if (cacheDir.size() > 1 && cacheDir.back() == '/') cacheDir.pop_back();
    javaside::moveNoteCache(filesDir, cacheDir);
    text("getCacheDir", cacheDir);

    sm.registerMethod(cls, "getNetWork", str, [](const std::vector<StaticArg>&) -> StaticResult {
        return std::to_string(javaside::networkTypeNow());
    });
    sm.registerMethod(cls, "getSdkVer", "()I", [](const std::vector<StaticArg>&) -> StaticResult { return 0; });
    // The asset manager is the engine's own; a non-zero handle says it is there.
    sm.registerMethod(cls, "getAssetManager", "()Landroid/content/res/AssetManager;",
                      [](const std::vector<StaticArg>&) -> StaticResult { return 1; });

    sm.registerMethod(cls, "socialShare", "(ILjava/lang/String;Ljava/lang/String;)V",
                      [](const std::vector<StaticArg>& args) -> StaticResult {
                          std::string from = argText(args, 2);
                          std::error_code ec;
                          std::string dir = javaside::picturesDirectory();
                          std::string to = dir + "/noteblitz-" + std::to_string(std::time(nullptr)) + ".png";
                          javaside::fs::copy_file(from, to, javaside::fs::copy_options::overwrite_existing, ec);
                          // Sharing on the desktop is saving into the pictures folder; the
                          // player is told where the picture went, or that it did not.
                          if (ec) {
                              eng::log(eng::LogLevel::Error, "share: cannot copy %s to %s: %s", from.c_str(), to.c_str(),
                                       ec.message().c_str());
                              eng::showNotice("Could not save the picture");
                              return {};
                          }
                          eng::showNotice("Saved to " + to);
                          eng::logInfo("share: %s (%s) saved to %s", argText(args, 1).c_str(),
                                           std::to_string(args.empty() || !std::holds_alternative<int>(args[0]) ? 0 : std::get<int>(args[0])).c_str(), to.c_str());
                          return {};
                      });
    auto box = options.messageBox;
    sm.registerMethod(cls, "showFeedback", "(Z)V", [box](const std::vector<StaticArg>&) -> StaticResult {
        const std::string title = "NoteBlitz";
        const std::string body = "Enjoying NoteBlitz? Tell us what you think.";
        if (box)
            box(title, body);
        else
            eng::logInfo("feedback: %s", body.c_str());
        return {};
    });
    sm.registerMethod(cls, "reportData", "(Ljava/lang/String;Ljava/lang/String;Z)V",
                      [](const std::vector<StaticArg>& args) -> StaticResult {
                          eng::logInfo("reportData %s %s", argText(args, 0).c_str(), argText(args, 1).c_str());
                          return {};
                      });

    if (options.networkPollMs > 0 && !g_poller) startPoller(options.networkPollMs);
}

// stop is set under the mutex so that the thread cannot check it, miss the change and then sleep
// through the notify. The lock must be released before join, because the thread has to retake it
// to leave its wait. Clearing the pointer makes a second call do nothing and lets a later
// registration start a new poller.
void unregisterJavaSide() {
    if (!g_poller) return;
    {
        std::lock_guard<std::mutex> lock(g_poller->mutex);
        g_poller->stop = true;
    }
    g_poller->wake.notify_all();
    g_poller->thread.join();
    delete g_poller;
    g_poller = nullptr;
}

}  // namespace host
