// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Textures by file, loaded once and shared. Pictures can be loaded synchronously or decoded on
// worker threads, in the order they were asked for; in the latter case the texture is made, cached and handed to the completion on
// the main thread (through MainThread::post, so during a later frame's pending-task run). A
// synchronous load of a picture the worker has in hand waits for it rather than decoding it
// again.
//
// Thread contract: every method is main-thread only; the worker touches nothing but the file
// utility and its own queue.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/Texture.h"

namespace eng {

class TextureCache {
public:
    using Completion = std::function<void(Texture* texture)>;   // null when loading failed

    static TextureCache& instance();
    ~TextureCache();

    // The cached texture for `name`, loading it now when needed; null (logged) on failure.
    Texture* addImage(const std::string& name);
    // Caches an already-made texture under `key` (labels, render targets, tests).
    void addTexture(const std::string& key, Texture* texture);
    // Starts loading `name` in the background. The completion runs on the main thread, also
    // when the texture is already cached. Requests for a file already in flight share its load
    // and complete in the order they were made; different files complete as their decodes end.
    void addImageAsync(const std::string& name, Completion completion = {});

    Texture* getTextureForKey(const std::string& name) const;   // no loading
    void removeTexture(Texture* texture);
    void removeTextureForKey(const std::string& name);
    void removeAllTextures();
    // Drops the textures nothing but the cache holds (the pictures of screens that are gone),
    // except those kept. Returns how many were dropped.
    size_t removeUnusedTextures();
    // Keeps `name` through removeUnusedTextures: a picture decoded ahead for a screen that is
    // still to come would otherwise be dropped as unused by every state change before it.
    // It may be kept before it is loaded. removeAllTextures forgets what is kept.
    void keep(const std::string& name);
    bool isKept(const std::string& name) const;
    size_t size() const { return textures_.size(); }

    // Blocks until the worker has decoded every queued picture (their completions are posted
    // but have not run). For tests and orderly shutdown.
    void waitForWorker();

private:
    TextureCache() = default;
    std::string keyFor(const std::string& name) const;
    void workerLoop();
    void takeDecoded(const std::string& key);   // main thread: hands a decoded picture over
    void finishLoad(const std::string& key, Image image, bool ok);

    struct Decoded {
        Image image;
        bool ok = false;
    };

    std::map<std::string, RefPtr<Texture>> textures_;
    std::map<std::string, std::vector<Completion>> inFlight_;   // key -> waiting completions
    std::set<std::string> kept_;                                // keys removeUnusedTextures spares

    // Worker state, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::condition_variable done_;                 // a picture joined decoded_
    std::map<std::string, Decoded> decoded_;       // decoded, not yet handed over
    std::deque<std::string> queue_;   // keys (full paths) to decode
    int busy_ = 0;                    // workers decoding now
    bool stop_ = false;
    // Two decoders: the battle's first loop, queued as a level is chosen, is decoded beside
    // whatever was queued before it rather than behind it.
    static constexpr int kWorkers = 2;
    std::vector<std::thread> workers_;
};

}  // namespace eng
