// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/base/MainThread.h"
#include "engine/network/HttpClient.h"

namespace {

using eng::HttpClient;
using eng::HttpRequest;
using eng::HttpResponse;
using Clock = std::chrono::steady_clock;

// Runs an HTTP client against a real httplib server on a loopback port, started and stopped around
// each test on its own thread. Requests given to post() are answered through callbacks that run
// when the test thread drains the main-thread queue, so tests wait for the client first and pump
// second. perform() instead returns its response directly. A route that holds its answer until a
// flag is set under a mutex keeps a transfer in flight while a test times out, overtakes or aborts
// it.
std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

// A port nothing listens on: bound once, then closed.
int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind picks a free one and getsockname reads back which. ntohs then
    // turns it from network order into the number a URL needs.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test body runs on this same thread, so callbacks it pumps itself see isMainThread()
        // as true.
        eng::MainThread::markCurrent();
        eng::MainThread::runPending();   // nothing left over from earlier tests
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // Echoing both type and body lets one string comparison show that each arrived, as in
            // "got application/octet-stream sync".
            res.set_content("got " + req.get_header_value("Content-Type") + " " + req.body, "text/plain");
        });
        server_.Post("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("boom", "text/plain");
        });
        // Holds the answer until the test releases it (or a few seconds pass).
        server_.Post("/held", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock<std::mutex> lock(mutex_);
            ++heldArrived_;
            cv_.notify_all();
            // Waiting gives up the mutex, so release() can get in. The flag is checked before
            // sleeping, so a release that came earlier is not lost, and it stays set: later
            // requests in the same test are answered at once.
            cv_.wait_for(lock, std::chrono::seconds(5), [this] { return released_; });
            res.set_content("late", "text/plain");
        });
        // One request per connection: a kept-alive connection would hold stop() for seconds.
        server_.set_keep_alive_max_count(1);
        // Binding before the thread starts makes the port known to url() and lets a failed bind
        // end the set-up while there is nothing to join.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override {
        // Release comes first, as a handler still waiting could delay the join by up to five
        // seconds. stop() makes the listening call return, and the thread must be joined before
        // its destructor, which would otherwise terminate the process.
        release();
        server_.stop();
        thread_.join();
    }

    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }
    // Gives up after five seconds without failing the test. The count is not reset, so this waits
    // for the first arrival of a test only.
    void waitHeldArrived() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait_for(lock, std::chrono::seconds(5), [this] { return heldArrived_ > 0; });
    }

    // Posts and returns the response once delivered on the main thread.
    std::optional<HttpResponse> roundTrip(HttpClient& client, HttpRequest req) {
        std::optional<HttpResponse> got;
        // The callback writes to a local by reference, so it has to run before this method
        // returns: waitIdle lets the transfer finish, then runPending delivers. An empty result
        // means that no callback ran.
        req.callback = [&got](const HttpResponse& r) { got = r; };
        client.post(std::move(req));
        client.waitIdle();
        eng::MainThread::runPending();
        return got;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
    int heldArrived_ = 0;
};

TEST_F(HttpClientTest, SuccessIsDeliveredOnTheMainThreadOnlyWhenPendingTasksRun) {
    auto& client = HttpClient::instance();
    std::string payload(5000, 'p');   // large enough that curl would otherwise ask for 100-continue
    int calls = 0;
    bool onMain = false;
    HttpResponse got;
    HttpRequest req;
    req.url = url("/echo");
    req.body = bytes(payload);
    req.contentType = "application/x-report";
    req.tag = "1-a-b-c.ich&1-a-b-d.ich";
    req.callback = [&](const HttpResponse& r) {
        ++calls;
        onMain = eng::MainThread::isMainThread();
        got = r;
    };
    client.post(std::move(req));
    client.waitIdle();
    EXPECT_EQ(calls, 0) << "the response must wait for the main thread's turn";
    EXPECT_EQ(eng::MainThread::runPending(), 1);
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(got.succeeded);
    EXPECT_EQ(got.statusCode, 200);
    EXPECT_EQ(text(got.body), "got application/x-report " + payload);
    EXPECT_EQ(got.tag, "1-a-b-c.ich&1-a-b-d.ich");
    EXPECT_TRUE(got.error.empty());
}

TEST_F(HttpClientTest, FailuresCarryStatusErrorAndTag) {
    auto& client = HttpClient::instance();
    // Status 0 stands for no HTTP answer at all. An empty expected error accepts any non-empty
    // text; only the 500 has fixed wording.
    struct Case { std::string url; long status; std::string body; std::string error; } cases[] = {
        {url("/fail"), 500, "boom", "HTTP 500"},
        {"http://127.0.0.1:" + std::to_string(closedPort()) + "/", 0, "", ""},
        {"file:///etc/passwd", 0, "", ""},   // only http and https are spoken
    };
    for (const auto& c : cases) {
        HttpRequest req;
        req.url = c.url;
        req.tag = "t";
        req.connectTimeoutMs = 2000;
        auto got = roundTrip(client, std::move(req));
        ASSERT_TRUE(got) << c.url;
        EXPECT_FALSE(got->succeeded) << c.url;
        EXPECT_EQ(got->statusCode, c.status) << c.url;
        EXPECT_EQ(text(got->body), c.body) << c.url;
        EXPECT_FALSE(got->error.empty()) << c.url;
        if (!c.error.empty()) {
            EXPECT_EQ(got->error, c.error);
        }
        EXPECT_EQ(got->tag, "t");
    }
}

TEST_F(HttpClientTest, ReadTimeOutEndsASilentServer) {
    HttpRequest req;
    req.url = url("/held");
    req.connectTimeoutMs = 150;
    req.readTimeoutMs = 150;
    auto start = Clock::now();
    auto got = roundTrip(HttpClient::instance(), std::move(req));
    auto elapsed = Clock::now() - start;
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->succeeded);
    EXPECT_EQ(got->statusCode, 0);
    // Leaving out the first letter matches both "Timed out" and "timed out".
    EXPECT_NE(got->error.find("imed out"), std::string::npos) << got->error;
    // The bound lies well above the 150 ms limits and well below the five seconds after which the
    // route answers by itself.
    EXPECT_LT(elapsed, std::chrono::milliseconds(2000));
}

TEST_F(HttpClientTest, ASlowRequestDoesNotHoldUpLaterOnes) {
    auto& client = HttpClient::instance();
    // Needs no lock, since the callbacks run on this thread inside runPending. A "+" after the tag
    // marks success, a "-" failure.
    std::vector<std::string> order;
    auto request = [&](const char* path, const char* tag) {
        HttpRequest req;
        req.url = url(path);
        req.tag = tag;
        req.callback = [&order](const HttpResponse& r) { order.push_back(r.tag + (r.succeeded ? "+" : "-")); };
        client.post(std::move(req));
    };
    request("/held", "slow");
    // The slow request must be in flight before the fast one is posted, or overtaking it would
    // prove nothing.
    waitHeldArrived();
    request("/echo", "fast");
    auto deadline = Clock::now() + std::chrono::seconds(3);
    // waitIdle would wait for the held request as well, so this polls. The three seconds end
    // before the held route would answer unasked.
    while (order.empty() && Clock::now() < deadline) {
        eng::MainThread::runPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"fast+"}));
    release();
    client.waitIdle();
    eng::MainThread::runPending();
    EXPECT_EQ(order, (std::vector<std::string>{"fast+", "slow+"}));
}

TEST_F(HttpClientTest, PerformRunsOnTheCallingThreadWithoutTheMainThreadHop) {
    HttpResponse got;
    std::thread worker([&] {
        HttpRequest req;
        req.url = url("/echo");
        req.body = bytes("sync");
        req.tag = "sync";
        got = HttpClient::perform(req);
    });
    worker.join();
    // Zero tasks show that nothing was queued for the main thread. Reading the response here is in
    // order because join comes first.
    EXPECT_EQ(eng::MainThread::runPending(), 0);
    EXPECT_TRUE(got.succeeded);
    EXPECT_EQ(text(got.body), "got application/octet-stream sync");
    EXPECT_EQ(got.tag, "sync");
}

TEST_F(HttpClientTest, AbortEndsASynchronousTransferInFlightAndRefusesNewOnes) {
    HttpResponse got;
    std::thread worker([&] {
        HttpRequest req;
        req.url = url("/held");
        req.readTimeoutMs = 60000;
        got = HttpClient::perform(req);
    });
    // Without this wait the abort could come before the transfer starts and test only the refusal.
    waitHeldArrived();
    const auto start = Clock::now();
    HttpClient::abortPerforms(true);
    worker.join();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500)) << "not the 60 s time-out";
    EXPECT_FALSE(got.succeeded);
    EXPECT_FALSE(got.error.empty());

    HttpRequest again;
    again.url = url("/echo");
    EXPECT_FALSE(HttpClient::perform(again).succeeded) << "refused while aborting";
    // The switch is static and outlives this test, so leaving it on would make later perform()
    // calls fail.
    HttpClient::abortPerforms(false);
    EXPECT_TRUE(HttpClient::perform(again).succeeded) << "back to normal once lifted";
}

TEST_F(HttpClientTest, ShutdownAbortsTransfersInFlightAtOnce) {
    // A client of its own, because shutdown is final and the other tests share instance().
    auto client = std::make_unique<HttpClient>();
    bool called = false;
    HttpRequest req;
    req.url = url("/held");
    req.readTimeoutMs = 60000;
    req.callback = [&called](const HttpResponse&) { called = true; };
    client->post(std::move(req));
    waitHeldArrived();
    auto start = Clock::now();
    client->shutdown();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    client->waitIdle();   // returns at once after shutdown
    // Pumping gives a wrongly queued callback its chance to run before the check.
    eng::MainThread::runPending();
    EXPECT_FALSE(called);

    // Posting afterwards still answers, with an error, and sends nothing.
    std::optional<HttpResponse> late;
    HttpRequest after;
    after.url = url("/echo");
    after.tag = "late";
    after.callback = [&late](const HttpResponse& r) { late = r; };
    client->post(std::move(after));
    // No waitIdle here: the refusal must be deliverable as soon as post() returns.
    eng::MainThread::runPending();
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->succeeded);
    EXPECT_EQ(late->tag, "late");
    client.reset();   // destruction after shutdown is fine
}

}  // namespace
