// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The HTTP client in a browser page: the browser's fetch does the transfer (its own TLS and
// certificate checks, and the page's origin rules: the server must allow the page's origin).
// A synchronous fetch is only allowed off the browser's main thread, so perform() refuses
// there; post() hands its requests to one worker thread that performs them in order and
// posts each response to the main thread. The body, the content type and every extra header
// (the idempotency key among them) go out exactly as the desktop's client sends them.
#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>
#include <emscripten/threading.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/network/HttpClient.h"

namespace eng {
namespace {

constexpr size_t kMaxResponseBytes = 32u << 20;
std::atomic<bool> g_abortPerforms{false};

HttpResponse failure(const HttpRequest& request, const std::string& why) {
    HttpResponse r;
    r.tag = request.tag;
    r.error = why;
    return r;
}

}  // namespace

struct HttpClient::Impl {
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<HttpRequest> queued;   // guarded by mutex
    bool busy = false;
    bool stop = false;
    std::thread worker;

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || !queued.empty(); });
            if (stop) break;
            HttpRequest request = std::move(queued.front());
            queued.pop_front();
            busy = true;
            lock.unlock();
            HttpResponse response = HttpClient::perform(request);
            if (request.callback)
                MainThread::post([cb = std::move(request.callback), r = std::move(response)] { cb(r); });
            lock.lock();
            busy = false;
            if (queued.empty()) idle.notify_all();
        }
        busy = false;
        idle.notify_all();
    }
};

HttpClient& HttpClient::instance() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
    impl_->worker = std::thread([this] { impl_->run(); });
}

HttpClient::~HttpClient() { shutdown(); }

void HttpClient::shutdown() {
    std::deque<HttpRequest> dropped;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stop = true;
        dropped.swap(impl_->queued);
    }
    impl_->wake.notify_all();
    if (impl_->worker.joinable()) impl_->worker.join();
    for (HttpRequest& r : dropped)
        if (r.callback) MainThread::post([cb = std::move(r.callback), resp = failure(r, "the client was shut down")] { cb(resp); });
}

void HttpClient::post(HttpRequest request) {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    if (impl_->stop) {
        lock.unlock();
        if (request.callback)
            MainThread::post([cb = std::move(request.callback), r = failure(request, "the client was shut down")] { cb(r); });
        return;
    }
    impl_->queued.push_back(std::move(request));
    impl_->wake.notify_one();
}

void HttpClient::waitIdle() {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->idle.wait(lock, [&] { return impl_->queued.empty() && !impl_->busy; });
}

HttpResponse HttpClient::perform(const HttpRequest& request) {
    if (g_abortPerforms.load()) return failure(request, "aborted");
    if (emscripten_is_main_browser_thread())
        return failure(request, "a synchronous transfer cannot run on the browser's main thread");
    // Header names and values as the fetch API takes them: pairs, then a null.
    std::vector<std::string> parts{"Content-Type", request.contentType};
    for (const std::string& line : request.headers) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        parts.push_back(line.substr(0, colon));
        parts.push_back(line.substr(v));
    }
    std::vector<const char*> headers;
    for (const std::string& p : parts) headers.push_back(p.c_str());
    headers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "POST");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS | EMSCRIPTEN_FETCH_REPLACE;
    attr.requestHeaders = headers.data();
    attr.requestData = reinterpret_cast<const char*>(request.body.data());
    attr.requestDataSize = request.body.size();
    const long total = request.readTimeoutMs > 0 ? request.connectTimeoutMs + request.readTimeoutMs : 0;
    attr.timeoutMSecs = static_cast<unsigned long>(total);
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, request.url.c_str());
    HttpResponse r;
    r.tag = request.tag;
    if (!fetch) return failure(request, "the browser refused the request");
    r.statusCode = fetch->status;
    if (fetch->numBytes > kMaxResponseBytes) {
        r.error = "response larger than " + std::to_string(kMaxResponseBytes) + " bytes";
    } else if (fetch->status == 0) {
        // No answer: a network error, a time-out, or the server's CORS rules refused the page.
        r.error = "no response (" + std::string(fetch->statusText[0] ? fetch->statusText : "network error") + ")";
    } else {
        if (fetch->data && fetch->numBytes > 0)
            r.body.assign(reinterpret_cast<const uint8_t*>(fetch->data),
                          reinterpret_cast<const uint8_t*>(fetch->data) + fetch->numBytes);
        r.succeeded = fetch->status >= 200 && fetch->status < 300;
        if (!r.succeeded) r.error = "HTTP " + std::to_string(fetch->status);
    }
    emscripten_fetch_close(fetch);
    return r;
}

void HttpClient::abortPerforms(bool abort) { g_abortPerforms.store(abort); }

void HttpClient::initGlobal() {}

}  // namespace eng
#endif  // __EMSCRIPTEN__
