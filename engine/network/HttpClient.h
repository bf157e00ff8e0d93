// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The HTTP client: POST with a body and a tag; the transfer runs on a worker thread (libcurl)
// and the response is delivered on the main thread in a later frame (through MainThread).
// Certificate checks stay on for https.
//
// One worker thread drives every transfer at once (curl's multi interface), so a slow server
// does not hold up the requests queued behind it. shutdown() (also run by the destructor at
// exit) aborts the transfers in flight at once instead of waiting out their time-outs; their
// callbacks are not called.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct HttpResponse {
    bool succeeded = false;          // transfer completed and status is 2xx
    long statusCode = 0;             // 0 when no response arrived
    std::vector<uint8_t> body;
    std::string error;               // curl's error text, or "HTTP <code>"
    std::string tag;                 // the request's tag
};

struct HttpRequest {
    std::string url;
    std::vector<uint8_t> body;
    std::string contentType = "application/octet-stream";
    std::string tag;
    std::vector<std::string> headers;  // extra "Name: value" lines sent with the request
    long connectTimeoutMs = 10000;   // 0: curl's default
    // The transfer's limit once connected; the whole request is bounded by connect + read
    // time-outs together. 0: no limit.
    long readTimeoutMs = 30000;
    std::function<void(const HttpResponse&)> callback;   // runs on the main thread
};

class HttpClient {
public:
    static HttpClient& instance();
    // A client of its own, with its own worker (tests, tools); the game uses instance().
    HttpClient();
    // Thread-safe. Queues the request for the worker. After shutdown() the request is not
    // sent; its callback still hears back, with an error.
    void post(HttpRequest request);
    // Blocks the caller until the worker has no queued or running request (tests, shutdown).
    // Responses are posted to the main thread by then, not yet delivered.
    void waitIdle();
    // Performs one request synchronously on the calling thread, without the main-thread hop
    // (the reporting worker and tools that already run off the main thread). The request's
    // callback is not used.
    static HttpResponse perform(const HttpRequest& request);
    // While set, synchronous transfers in flight end within moments with an error and new ones
    // fail at once, so a worker blocked in perform() can be joined at exit without waiting
    // out its time-outs. Any thread.
    static void abortPerforms(bool abort);
    // Sets up the transfer library for the process. Whoever must stop its own transfers
    // before the library's exit-time clean-up runs calls this before arranging that stop.
    static void initGlobal();
    // Stops the worker: transfers in flight are aborted, queued ones dropped. Idempotent.
    void shutdown();

    ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
