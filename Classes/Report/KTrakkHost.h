// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// What the reporting library needs from the rest of the game, handed in rather than
// included so that the library depends only on the engine: the device values of the app's
// Java half, the game clock, the Java report channel, and an optional observer of cache
// writes and upload outcomes (the report tool and the tests watch it).
//
// Thread contract: set the hooks at start-up, before the first report call. The device hooks
// run on the thread that builds the first request. onCacheWritten runs on the thread of the
// report call (any caller's), onUpload on the reporting worker.

#include <functional>
#include <string>
#include <vector>

struct KTrakkUploadOutcome {
    std::string url;
    std::vector<std::string> files;  // cache file names the packet carried
    int records = 0;                 // records in the packet, the public record included
    bool transferred = false;        // an HTTP 2xx reply arrived
    long status = 0;                 // HTTP status, 0 without a reply
    bool confirmed = false;          // the reply parsed and said result=1
    std::string error;               // transport error or the reply body
};

struct KTrakkHost {
    // Device description for the public record; each yields "" when unset.
    std::function<std::string()> getUUID, getAndroidId, getVersionCode, getMcc, getMnc, getLanguageCode,
        getBrand, getModel;
    std::function<std::string()> getNetWork;      // decimal text of the network type
    std::function<unsigned()> getGameSecond;      // the game clock; time(nullptr) when unset
    std::function<std::string()> getPhoneNumber;  // the player profile's phone number text
    std::function<void(const std::string& table, const std::string& text, bool flag)>
        reportData;  // Java channel

    // The player's consent to usage reports. While it yields false, report calls write nothing
    // and the worker uploads nothing (cache files of an earlier run wait where they are).
    // Unset: allowed (the report tool and the library's tests drive the path directly).
    // Called from any reporting thread: it must be cheap and thread-safe.
    std::function<bool()> reportsAllowed;

    // Replaces every "server%d" address of kctrl.dat when not empty (the player's or the
    // system's configuration file). Set at start-up only.
    std::string serverOverride;

    std::function<void(const std::string& path)> onCacheWritten;
    std::function<void(const KTrakkUploadOutcome&)> onUpload;
};

KTrakkHost& KTrakkHostHooks();
// The reportsAllowed hook, true when it is not set.
bool KTrakkReportsAllowed();
// Calls a text hook, "" when it is not set.
std::string KTrakkHostText(const std::function<std::string()>& hook);
