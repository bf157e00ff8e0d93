// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/network/HttpClient.h"

// The browser build talks through fetch instead (HttpClientFetch.cpp).
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"

namespace eng {
namespace {

// A server that keeps sending must not be able to exhaust our memory.
constexpr size_t kMaxResponseBytes = 32u << 20;

// Sends HTTP POST requests through libcurl in two ways. post() queues a Transfer under the mutex
// and wakes the worker, whose run() loop configures it, drives it in the multi handle, turns the
// outcome into an HttpResponse and hands the callback to the main thread. perform() goes through
// the same configure() and finish() but blocks the calling thread and returns the response
// directly. Apart from wake-ups, the multi handle belongs to the worker while it runs, so
// shutdown() has to join that thread before the destructor cleans the handle up.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Read only by perform() and its progress callback; transfers queued with post() are stopped by
// shutdown() instead.
std::atomic<bool> g_abortPerforms{false};

int abortCheck(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return g_abortPerforms.load(std::memory_order_relaxed) ? 1 : 0;   // non-zero aborts the transfer
}

struct Transfer {
    explicit Transfer(HttpRequest r) : request(std::move(r)) {}
    ~Transfer() {
        // The easy handle goes first because it still refers to the header list.
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
    // curl keeps raw pointers into this object (body, error buffer, write target), so it must stay
    // at one address until the handle is cleaned up.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    HttpRequest request;
    std::vector<uint8_t> received;
    char error[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    CURL* easy = nullptr;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // The limit is inclusive: a body of exactly 33554432 bytes passes, one more byte fails the
    // transfer.
    if (t->received.size() + n > kMaxResponseBytes) return 0;   // curl aborts with a write error
    t->received.insert(t->received.end(), data, data + n);
    return n;
}

bool configure(Transfer& t) {
    t.easy = curl_easy_init();
    if (!t.easy) return false;
    CURL* e = t.easy;
    const HttpRequest& r = t.request;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    // curl does not copy the body, so the request must outlive the transfer. An empty body passes
    // "" because a null pointer would make curl ask a read callback for the data.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.empty() ? "" : reinterpret_cast<const char*>(r.body.data()));
    t.headers = curl_slist_append(t.headers, ("Content-Type: " + r.contentType).c_str());
    // Without this curl waits up to a second for "100 Continue" before sending a larger body.
    t.headers = curl_slist_append(t.headers, "Expect:");
    for (const std::string& h : r.headers) t.headers = curl_slist_append(t.headers, h.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, r.connectTimeoutMs > 0 ? r.connectTimeoutMs : 0L);
    // curl's total limit includes connecting, so the two are added: the defaults give 10000 +
    // 30000 = 40000 ms. A read time-out of 0 leaves the total unlimited, whatever the connect
    // limit is.
    long total = r.readTimeoutMs > 0 ? r.readTimeoutMs + (r.connectTimeoutMs > 0 ? r.connectTimeoutMs : 0L) : 0L;
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, total);
    // Signals for time-outs are not safe with threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // A URL from a control file must not reach file://, ftp:// or the like.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
    return true;
}

// The body is handed over on failure too: a 404 keeps its page and gets the error "HTTP 404", and
// a transfer cut off midway keeps the bytes received so far. Redirects are not followed, so a 302
// also counts as an error.
HttpResponse finish(Transfer& t, CURLcode rc) {
    HttpResponse r;
    r.tag = t.request.tag;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.statusCode);
    r.body = std::move(t.received);
    if (rc != CURLE_OK)
        r.error = t.error[0] ? t.error : curl_easy_strerror(rc);
    else if (r.statusCode < 200 || r.statusCode > 299)
        r.error = "HTTP " + std::to_string(r.statusCode);
    else
        r.succeeded = true;
    return r;
}

HttpResponse setupFailure(const HttpRequest& request, const char* why) {
    HttpResponse r;
    r.tag = request.tag;
    r.error = why;
    return r;
}

void deliver(std::function<void(const HttpResponse&)> callback, HttpResponse response) {
    if (!callback) return;
    MainThread::post([cb = std::move(callback), resp = std::move(response)] { cb(resp); });
}

}  // namespace

struct HttpClient::Impl {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::unique_ptr<Transfer>> queued;   // guarded by mutex
    // Raised in post() under the same lock as the push, so waitIdle() cannot see a queued request
    // while this is 0.
    size_t busy = 0;                                // queued + running, guarded by mutex
    bool stopping = false;                          // guarded by mutex
    std::once_flag shutdownOnce;
    CURLM* multi = nullptr;                         // curl_multi_wakeup only under mutex
    std::thread worker;

    void finished() {
        std::lock_guard<std::mutex> lock(mutex);
        if (busy > 0 && --busy == 0) idle.notify_all();
    }

    void run() {
        // Keyed by easy handle because curl's completion messages identify a transfer only by
        // that. Local to the worker, so it needs no lock.
        std::map<CURL*, std::unique_ptr<Transfer>> running;
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> incoming;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) break;
                // Taking the whole queue in one swap keeps the lock short; post() is not held up
                // while the transfers are configured.
                incoming.swap(queued);
            }
            for (auto& t : incoming) {
                if (!configure(*t) || curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
                    logError("http: cannot start request to %s", t->request.url.c_str());
                    deliver(std::move(t->request.callback), setupFailure(t->request, "cannot start transfer"));
                    finished();
                    continue;
                }
                CURL* e = t->easy;
                running[e] = std::move(t);
            }
            int stillRunning = 0;
            curl_multi_perform(multi, &stillRunning);
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
                if (m->msg != CURLMSG_DONE) continue;
                CURL* e = m->easy_handle;
                CURLcode rc = m->data.result;   // read before the handle leaves the multi
                // The handle must leave the multi before running.erase() destroys the Transfer and
                // cleans the handle up.
                curl_multi_remove_handle(multi, e);
                auto it = running.find(e);
                if (it == running.end()) continue;
                HttpResponse response = finish(*it->second, rc);
                deliver(std::move(it->second->request.callback), std::move(response));
                running.erase(it);
                // Comes after deliver(), so a waitIdle() caller that wakes finds the response
                // already posted.
                finished();
            }
            // Returns early on socket activity, on curl's own time-outs and on a wake-up.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Same order as for a completed transfer: detach every handle, then let clear() free them.
        for (auto& entry : running) curl_multi_remove_handle(multi, entry.first);
        running.clear();
        std::lock_guard<std::mutex> lock(mutex);
        queued.clear();
        // The dropped transfers never reach finished(), so the count is zeroed here to release
        // threads blocked in waitIdle().
        busy = 0;
        idle.notify_all();
    }
};

HttpClient& HttpClient::instance() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
    initCurlOnce();
    impl_->multi = curl_multi_init();
    if (!impl_->multi) {
        logError("http: cannot create the transfer engine; requests will fail");
        // No worker is started in this state; setting the flag makes post() answer each request
        // with an error instead of queueing it.
        impl_->stopping = true;
        return;
    }
    impl_->worker = std::thread([this] { impl_->run(); });
}

HttpClient::~HttpClient() {
    shutdown();
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

void HttpClient::shutdown() {
    // The destructor calls this again after an explicit shutdown; the once flag keeps the join
    // single and makes concurrent callers wait until it is done.
    std::call_once(impl_->shutdownOnce, [this] {
        {
            std::lock_guard<std::mutex> lock(impl_->mutex);
            impl_->stopping = true;
            if (impl_->multi) curl_multi_wakeup(impl_->multi);
        }
        if (impl_->worker.joinable()) impl_->worker.join();
    });
}

void HttpClient::post(HttpRequest request) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (!impl_->stopping) {
            impl_->queued.push_back(std::make_unique<Transfer>(std::move(request)));
            ++impl_->busy;
            // A wake-up sent before the worker reaches its poll still ends that poll at once, so
            // the request does not wait out the 1000 ms.
            curl_multi_wakeup(impl_->multi);
            return;
        }
    }
    // The request is moved from only in the branch that returns, so it is still whole here.
    log(LogLevel::Warn, "http: client is shut down; request to %s not sent", request.url.c_str());
    HttpResponse r = setupFailure(request, "HTTP client is shut down");
    deliver(std::move(request.callback), std::move(r));
}

void HttpClient::waitIdle() {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->idle.wait(lock, [this] { return impl_->busy == 0; });
}

HttpResponse HttpClient::perform(const HttpRequest& request) {
    initCurlOnce();
    if (g_abortPerforms.load()) return setupFailure(request, "transfers are being aborted");
    Transfer t(request);
    // The copy's callback is cleared since the result goes back as the return value.
    t.request.callback = nullptr;
    if (!configure(t)) return setupFailure(request, "cannot start transfer");
    curl_easy_setopt(t.easy, CURLOPT_XFERINFOFUNCTION, abortCheck);
    // curl calls the progress function only when this is 0; without it abortPerforms() could not
    // interrupt a running transfer.
    curl_easy_setopt(t.easy, CURLOPT_NOPROGRESS, 0L);
    CURLcode rc = curl_easy_perform(t.easy);
    return finish(t, rc);
}

// The flag stays set until a call with false, and until then new perform() calls fail before
// touching the network.
void HttpClient::abortPerforms(bool abort) { g_abortPerforms.store(abort); }

void HttpClient::initGlobal() { initCurlOnce(); }

}  // namespace eng
#endif  // __EMSCRIPTEN__
