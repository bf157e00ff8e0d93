// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/render/TextureCache.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cassert>
#include <memory>
#include <utility>

#include "engine/base/FrameTrace.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/platform/FileUtil.h"
#include "engine/render/Renderer.h"

namespace eng {

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

TextureCache::~TextureCache() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that a worker cannot test `stop_`, miss the notification and then
        // sleep for good.
        stop_ = true;
    }
    wake_.notify_all();
    // Each worker finishes the decode it has in hand before it exits; keys still queued are
    // abandoned.
    for (std::thread& worker : workers_) worker.join();
}

std::string TextureCache::keyFor(const std::string& name) const {
    std::string full = FileUtil::instance().fullPathForFilename(name);
    // A name that does not resolve serves as its own key, so later lookups of it agree.
    return full.empty() ? name : full;
}

Texture* TextureCache::addImage(const std::string& name) {
    if (name.empty()) return nullptr;
    const std::string key = keyFor(name);
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    // `inFlight_` belongs to the main thread and needs no lock. Its entry lasts until finishLoad,
    // so the key is then queued, being decoded, or waiting in `decoded_`.
    if (inFlight_.count(key)) {
        // Decoding it twice would cost the time and, for a while, the memory twice: a picture
        // still queued is taken back and decoded here, one being decoded is waited for.
        std::unique_lock<std::mutex> lock(mutex_);
        // Search and erase happen under one lock, so a worker cannot pop the key in between.
        if (auto queued = std::find(queue_.begin(), queue_.end(), key); queued != queue_.end()) {
            queue_.erase(queued);
            // Released before decoding so the workers can go on, and before finishLoad, whose
            // completions may call back into the cache and lock `mutex_` again.
            lock.unlock();
            frametrace::Scope t("decode on the main thread", key);
            Image image;
            const bool ok = loadImageFile(key, image);
            finishLoad(key, std::move(image), ok);
        } else {
            frametrace::Scope t("waited for the decoder", key);
            // The wait gives up the mutex while asleep, which lets the worker store its result. It
            // returns at once if the picture is already in `decoded_`.
            done_.wait(lock, [&] { return stop_ || decoded_.count(key) != 0; });
            lock.unlock();
            // Runs the waiting completions before addImage returns. The task the worker posts for
            // this key then finds nothing to take.
            takeDecoded(key);
        }
        // Looked up afresh, since the load may have failed or a completion may have removed the
        // texture.
        auto it = textures_.find(key);
        return it == textures_.end() ? nullptr : it->second.get();
    }
    frametrace::Scope t("decode on the main thread", key);
    Image image;
    if (!loadImageFile(key, image)) return nullptr;
    Texture* texture = Texture::create(std::move(image), key);
    textures_[key] = texture;
    return texture;
}

void TextureCache::addTexture(const std::string& key, Texture* texture) {
    // The key is used as given, without resolving it, and replaces an existing entry. Null is
    // ignored.
    if (texture) textures_[key] = texture;
}

void TextureCache::addImageAsync(const std::string& name, Completion completion) {
    const std::string key = keyFor(name);
    if (auto it = textures_.find(key); it != textures_.end()) {
        // The posted task holds its own reference, so the texture survives being removed from the
        // cache before the task runs.
        RefPtr<Texture> texture = it->second;
        MainThread::post([texture, completion] {
            if (completion) completion(texture.get());
        });
        return;
    }
    // An existing entry means the file is already on its way: the completion joins its list and
    // nothing more is queued.
    auto [entry, fresh] = inFlight_.try_emplace(key);
    entry->second.push_back(std::move(completion));
    if (!fresh) return;
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(key);
    // The threads start with the first request. They block on `mutex_` until this function returns
    // and then find the key in the queue.
    if (workers_.empty())
        for (int k = 0; k < kWorkers; ++k) workers_.emplace_back([this] { workerLoop(); });
    wake_.notify_one();
}

void TextureCache::workerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        std::string key = std::move(queue_.front());
        queue_.pop_front();
        // Raised under the same lock as the pop; otherwise waitForWorker could see an empty queue
        // and no busy worker while this picture is still undecoded.
        ++busy_;
        lock.unlock();

        Decoded result;
        // Decoded without the lock, so the main thread can queue more and the other worker can
        // take the next key.
        result.ok = loadImageFile(key, result.image);
        lock.lock();
        decoded_[key] = std::move(result);
        done_.notify_all();
        lock.unlock();
        MainThread::post([this, key] { takeDecoded(key); });

        lock.lock();
        // Lowered only after the hand-over is posted, so when waitForWorker returns, the tasks for
        // the decoded pictures are already with MainThread.
        --busy_;
        if (queue_.empty() && busy_ == 0) {
#ifdef __GLIBC__
            // The decode buffers of the batch, freed by now, would otherwise stay resident in
            // the decoders' malloc arenas for the rest of the run (some 10 MB at the peak).
            lock.unlock();
            // The lock is dropped meanwhile, so new keys may arrive. That is harmless to
            // waitForWorker, which tests its condition again on waking.
            malloc_trim(0);
            lock.lock();
#endif
            idle_.notify_all();
        }
    }
}

void TextureCache::takeDecoded(const std::string& key) {
    Decoded result;
    {
        // Held only while the result is moved out; finishLoad must run unlocked because a
        // completion may call addImageAsync, which takes this mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = decoded_.find(key);
        if (it == decoded_.end()) return;   // a synchronous load took it already
        result = std::move(it->second);
        decoded_.erase(it);
    }
    finishLoad(key, std::move(result.image), result.ok);
}

void TextureCache::finishLoad(const std::string& key, Image image, bool ok) {
    std::vector<Completion> waiting;
    if (auto it = inFlight_.find(key); it != inFlight_.end()) {
        // The list is taken out and its entry erased before any completion runs, so one that asks
        // for the same key again does not alter the list being walked.
        waiting = std::move(it->second);
        inFlight_.erase(it);
    }
    Texture* texture = nullptr;
    if (auto it = textures_.find(key); it != textures_.end()) {
        texture = it->second.get();   // a synchronous load got there first
    } else if (ok) {
        // The texture comes autoreleased; the cache entry below is what keeps it alive beyond
        // that.
        texture = Texture::create(std::move(image), key);
        textures_[key] = texture;
        if (Renderer* renderer = Renderer::current()) renderer->prepareSoon(texture);
    }
    RefPtr<Texture> hold(texture);   // a completion may remove it from the cache
    // After a failed load these receive null, in the order of their requests. An empty completion,
    // the default of addImageAsync, is skipped.
    for (auto& completion : waiting) {
        if (completion) completion(texture);
    }
}

void TextureCache::waitForWorker() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
}

Texture* TextureCache::getTextureForKey(const std::string& name) const {
    auto it = textures_.find(keyFor(name));
    return it == textures_.end() ? nullptr : it->second.get();
}

void TextureCache::removeTexture(Texture* texture) {
    for (auto it = textures_.begin(); it != textures_.end(); ++it) {
        // Removes the first match only; a texture cached under two keys stays under the other.
        // Holders elsewhere keep their references.
        if (it->second.get() == texture) {
            textures_.erase(it);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& name) { textures_.erase(keyFor(name)); }

void TextureCache::removeAllTextures() {
    // Loads in flight are not cancelled, so their textures still enter the cache when they finish.
    textures_.clear();
    kept_.clear();
}

void TextureCache::keep(const std::string& name) {
    if (!name.empty()) kept_.insert(keyFor(name));
}

bool TextureCache::isKept(const std::string& name) const { return kept_.count(keyFor(name)) != 0; }

size_t TextureCache::removeUnusedTextures() {
    frametrace::Scope t("unused pictures dropped");
    size_t dropped = 0;
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 is the cache's own reference, so nobody else is using the texture.
        if (it->second->referenceCount() == 1 && kept_.count(it->first) == 0) {
            it = textures_.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

}  // namespace eng
