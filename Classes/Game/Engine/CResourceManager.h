// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Background preloading: one worker thread per kind of resource (sound effects, pictures
// decoded once to warm the file cache, textures), each fed a queue of file names, so the
// frame loop never waits for a load.
//
// Thread contract: AddRes / Preload*Async from any thread (normally the main thread). Each
// worker takes its whole queue under the queue mutex and loads without holding it. The
// destructor stops and joins the worker; queued names it has not taken are dropped.

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Base/CSingleton.h"

class CResThread {
public:
    struct CResContext {
        std::string name;
    };

    CResThread();
    virtual ~CResThread();
    CResThread(const CResThread&) = delete;
    CResThread& operator=(const CResThread&) = delete;

    void AddRes(const std::string& name);
    // Number of names taken so far and the size of each batch (tests, diagnostics).
    size_t batchCount() const;

protected:
    virtual void loadRes(const std::string& name) { (void)name; }
    // Runs on the worker thread just before it ends.
    virtual void threadEnding() {}
    // Derived workers call this at the end of their constructor: the loop must not call
    // loadRes before the derived part exists.
    void start();
    // Derived destructors call this first, for the same reason the other way round.
    void stop();
    // The first half of stop: sets the stop flag and wakes the worker, without waiting for it.
    // A load already running finishes; nothing after it is loaded.
    void requestStop();

private:
    void run();
    void runLoop();

    std::thread thread_;
    std::condition_variable wake_;
    mutable std::mutex mutex_;   // guards queue_, stop_, batches_
    bool stop_ = false;
    std::list<CResContext> queue_;
    size_t batches_ = 0;
};

// Hands each picture to the engine's asynchronous texture loader; the texture stays cached.
class CImageThread : public CResThread {
public:
    CImageThread() { start(); }
    ~CImageThread() override { stop(); }

protected:
    void loadRes(const std::string& name) override;
    static void loadingCallBack() {}
};

// Preloads "res/music/<name>.mp3" into the engine's sound facility, on this worker: the
// facility takes calls from any thread, and decoding is what the worker is for.
class CMusicThread : public CResThread {
public:
    CMusicThread() { start(); }
    ~CMusicThread() override { stop(); }

protected:
    void loadRes(const std::string& name) override;
    void threadEnding() override;
};

// Decodes the picture once (warming the file system cache); nothing keeps the result.
class CPlistThread : public CResThread {
public:
    CPlistThread() { start(); }
    ~CPlistThread() override { stop(); }

protected:
    void loadRes(const std::string& name) override;
};

class CResourceManager : public CSingleton<CResourceManager> {
public:
    CResourceManager();
    ~CResourceManager() override;

    void PreloadImageAsync(const std::string& name) { image_->AddRes(name); }
    void PreloadMusicAsync(const std::string& name) { music_->AddRes(name); }
    void PreloadPlistAsync(const std::string& name) { plist_->AddRes(name); }

    // The picture files a scene file and the scene files nested in it draw (not those of its
    // sprite sheets), each once, in the order they appear. Empty when the file does not load.
    static std::vector<std::string> ScenePictures(const std::string& sceneFile);
    // The same for several scene files, after `pictures` (kept first, each once).
    static std::vector<std::string> ScenePictures(const std::vector<std::string>& sceneFiles,
                                                  std::vector<std::string> pictures = {});

private:
    CMusicThread* music_;
    CPlistThread* plist_;
    CImageThread* image_;
};
