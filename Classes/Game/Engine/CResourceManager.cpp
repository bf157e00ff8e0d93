// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Engine/CResourceManager.h"

#include "engine/audio/SimpleAudio.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/SceneLoader.h"

#include <algorithm>
#include <functional>

// Runs one queue-draining worker per kind of resource and works out which pictures a scene file
// draws. AddRes appends a name under mutex_ and wakes the worker; runLoop takes the whole queue as
// a batch and hands each name to the derived loadRes, and run calls threadEnding once the loop
// returns. stop_ is never cleared, so a stopped worker loads nothing more. ScenePictures uses no
// worker: it returns names, and queuing them is up to the caller.
CResThread::CResThread() = default;

CResThread::~CResThread() {
    // A derived destructor has stopped the thread already; this covers a bare base.
    stop();
}

void CResThread::start() { thread_ = std::thread([this] { run(); }); }

void CResThread::requestStop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    // The lock is released first, so the woken worker does not run straight into a held mutex.
    wake_.notify_all();
}

void CResThread::stop() {
    requestStop();
    // Not joinable when never started or already joined, which lets the base destructor repeat a
    // derived destructor's stop.
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
}

void CResThread::AddRes(const std::string& name) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(CResContext{name});
    }
    wake_.notify_one();
}

size_t CResThread::batchCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return batches_;
}

void CResThread::run() {
    runLoop();
    threadEnding();
}

void CResThread::runLoop() {
    for (;;) {
        std::list<CResContext> batch;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The condition is tested before sleeping, so a name added or a stop requested before
            // the wait began is not missed.
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            // Leaves queue_ empty for AddRes while this batch loads: three names added during a
            // load come out as one batch, and batches_ grows by one.
            batch.swap(queue_);
            ++batches_;
        }
        for (const CResContext& item : batch) {
            // Checked between loads too, so shutting down does not wait for a long batch.
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_) return;
            }
            loadRes(item.name);
        }
    }
}

void CImageThread::loadRes(const std::string& name) {
    eng::logInfo("^^^^^^^^^^^^^^^^^^^^^^^^^LOAD IMAGE  %s", name.c_str());
    // The texture cache is the main thread's; its own worker does the decoding.
    eng::MainThread::post([name] {
        // The name is captured by copy, as the batch holding the original may be gone when the
        // main thread gets here.
        eng::TextureCache::instance().addImageAsync(name, [](eng::Texture*) { loadingCallBack(); });
    });
}

void CMusicThread::loadRes(const std::string& name) {
    eng::SimpleAudio& audio = eng::SimpleAudio::instance();
    audio.preloadEffect("res/music/" + name + ".mp3");
    audio.setEffectsVolume(0.5f);
}

void CMusicThread::threadEnding() { eng::SimpleAudio::releaseThreadState(); }

std::vector<std::string> CResourceManager::ScenePictures(const std::string& sceneFile) {
    return ScenePictures(std::vector<std::string>{sceneFile});
}

std::vector<std::string> CResourceManager::ScenePictures(const std::vector<std::string>& sceneFiles,
                                                         std::vector<std::string> pictures) {
    std::vector<std::string> files;   // nested files seen, so a cycle of files ends
    // Declared ahead of visitNode because the two call each other; it must be assigned before the
    // first visit.
    std::function<void(const std::string&)> visitFile;
    std::function<void(const eng::SceneNodeDesc&)> visitNode = [&](const eng::SceneNodeDesc& node) {
        if (!node.picturesAreFrames) {
            for (const std::string* picture : {&node.picture, &node.pressedPicture, &node.disabledPicture}) {
                if (!picture->empty() && std::find(pictures.begin(), pictures.end(), *picture) == pictures.end())
                    pictures.push_back(*picture);
            }
        }
        if (!node.file.empty()) visitFile(node.file);
        for (const eng::SceneNodeDesc& child : node.children) visitNode(child);
    };
    visitFile = [&](const std::string& file) {
        // The limit counts distinct files per starting file, including those that fail to load; a
        // 65th is skipped.
        if (std::find(files.begin(), files.end(), file) != files.end() || files.size() >= 64) return;
        files.push_back(file);
        if (std::shared_ptr<const eng::SceneDesc> desc = eng::SceneLoader::loadDesc(file)) visitNode(desc->root);
    };
    for (const std::string& file : sceneFiles) {
        files.clear();   // each file's nesting is followed as far as when it stands alone
        visitFile(file);
    }
    return pictures;
}

void CPlistThread::loadRes(const std::string& name) {
    eng::Image image;
    eng::loadImageFile(name, image);
}

CResourceManager::CResourceManager()
    : music_(new CMusicThread()), plist_(new CPlistThread()), image_(new CImageThread()) {}

CResourceManager::~CResourceManager() {
    // Each delete waits for that worker's current load, one worker after another.
    delete image_;
    delete plist_;
    delete music_;
}
