#pragma once
// The HTTP client: POST with a body and a tag; the transfer runs on a worker thread (libcurl)
// and the response is delivered on the main thread in a later frame (through MainThread).
// Certificate checks stay on for https.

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
    long connectTimeoutMs = 10000;
    long readTimeoutMs = 30000;      // whole-transfer limit after connecting
    std::function<void(const HttpResponse&)> callback;   // runs on the main thread
};

class HttpClient {
public:
    static HttpClient& instance();
    // Thread-safe. Queues the request for the worker.
    void post(HttpRequest request);
    // Blocks the caller until the worker has no queued or running request (tests, shutdown).
    void waitIdle();
    // Performs one request synchronously on the calling thread, without the main-thread hop
    // (the reporting worker and tools that already run off the main thread).
    static HttpResponse perform(const HttpRequest& request);

    ~HttpClient();

private:
    HttpClient();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
