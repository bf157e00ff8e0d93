// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The collector as an operator runs it: health and readiness, browsers' preflights, a store
// that is not up yet, journal priorities, and the program's command line and stop.
#include <gtest/gtest.h>
#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ReportFixture.h"
#include "tools/collector/Collector.h"
#include "tools/collector/Service.h"

using reporttest::ReportFixture;

namespace {

// Runs a collector inside the test process, on a free port and with its own SQLite file, so that
// the HTTP routes can be asked over loopback. Tests that need no server use the plain
// CollectorService and CollectorProgram suites instead.
class CollectorServiceTest : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        install(reporttest::shippedFormat(), "[common]\nproduct=66\n");
    }
    void TearDown() override {
        // The collector keeps its database under dir_, so it goes before the base fixture cleans
        // up.
        server_.reset();
        ReportFixture::TearDown();
    }
    void start(const std::vector<std::string>& origins) {
        server_ = std::make_unique<collector::Collector>();
        collector::Options o;
        // Port 0 lets the system pick a free port, so parallel runs don't collide. client() asks
        // the collector for the real one.
        o.port = 0;
        o.dbPath = "sqlite:" + dir_ + "/c.db";
        o.formatPath = root_ + "/res/ktrakk/kfmt.dat";
        o.product = 66;
        std::string error;
        ASSERT_TRUE(server_->init(o, error)) << error;
        // Routes are added between init and start, so they are in place before the first request
        // can arrive.
        collector::addHealthRoutes(*server_);
        collector::addCorsRoutes(*server_, origins);
        server_->start();
    }
    httplib::Client client() { return httplib::Client("127.0.0.1", server_->port()); }
    std::unique_ptr<collector::Collector> server_;
};

TEST_F(CollectorServiceTest, HealthAndReadinessAnswer) {
    // No origins are listed here: health and readiness have to answer without any cross-origin
    // setup.
    start({});
    auto c = client();
    auto health = c.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok\n");
    auto ready = c.Get("/readyz");
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->status, 200) << ready->body;
}

TEST_F(CollectorServiceTest, PreflightsAreAnsweredOnlyForListedOrigins) {
    start({"https://play.example.org", "http://127.0.0.1:8080"});
    auto c = client();
    struct Case {
        const char* origin;
        const char* method;
        int status;
        bool allowed;
    } cases[] = {
        {"https://play.example.org", "POST", 204, true},
        {"http://127.0.0.1:8080", "POST", 204, true},
        {"https://evil.example.org", "POST", 403, false},
        {"https://play.example.org.evil.example", "POST", 403, false},  // not a prefix match
        {"https://play.example.org", "DELETE", 403, false},
        {"", "POST", 403, false},
    };
    // A preflight passes only when both origin and method fit. DELETE is refused even for a listed
    // origin, and a listed name that is merely the start of a longer host does not count.
    for (const Case& k : cases) {
        httplib::Headers h{{"Access-Control-Request-Method", k.method}};
        // An empty origin in the table stands for a request with no Origin header at all, not for
        // one with an empty value.
        if (*k.origin) {
            h.emplace("Origin", k.origin);
        }
        auto r = c.Options("/c/", h);
        ASSERT_TRUE(r) << k.origin;
        EXPECT_EQ(r->status, k.status) << k.origin << " " << k.method;
        // get_header_value returns an empty string for an absent header, so the refused cases
        // compare with "". An allowed origin must come back exactly as it was sent, not as a
        // wildcard.
        EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), k.allowed ? k.origin : "") << k.origin;
        if (k.allowed) {
            // A browser sends the post only if the preflight names its custom headers. The device
            // and records headers therefore both have to be listed, or uploads from a web page
            // would stop before they start.
            const std::string allowed = r->get_header_value("Access-Control-Allow-Headers");
            EXPECT_NE(allowed.find(kTrakkDeviceHeader), std::string::npos) << allowed;
            EXPECT_NE(allowed.find(kTrakkRecordsHeader), std::string::npos) << allowed;
        }
    }
    // The post itself: a listed origin may read the answer, another may not.
    auto listed = c.Post("/c/", {{"Origin", "https://play.example.org"}}, "x", "application/octet-stream");
    // The body "x" serves only to get an answer. Its status is left unchecked, since the test is
    // about the header on the reply.
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->get_header_value("Access-Control-Allow-Origin"), "https://play.example.org");
    auto other = c.Post("/c/", {{"Origin", "https://evil.example.org"}}, "x", "application/octet-stream");
    // A post from an unlisted origin still gets a reply. What is missing is the header without
    // which the browser keeps that reply from the page.
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin"));
}

TEST(CollectorService, OriginsAndJournalPrefixes) {
    struct {
        const char* text;
        bool ok;
    } origins[] = {{"https://play.example.org", true}, {"http://127.0.0.1:8080", true}, {"https://[::1]:9", true},
                   {"*", false}, {"https://play.example.org/", false}, {"https://Play.example.org", false},
                   {"ftp://example.org", false}, {"https://", false}, {"https://a@b", false}};
    // An origin is scheme, host and optional port, compared as text. That is why a trailing slash,
    // a capital letter, a user part or a bare scheme is refused: such an entry could never equal
    // what a browser sends.
    for (const auto& o : origins) EXPECT_EQ(collector::isCorsOrigin(o.text), o.ok) << o.text;
    EXPECT_STREQ(collector::journalPrefix("E collector: x"), "<3>");
    EXPECT_STREQ(collector::journalPrefix("W collector: x"), "<4>");
    EXPECT_STREQ(collector::journalPrefix("I collector: x"), "<6>");
    EXPECT_STREQ(collector::journalPrefix("D collector: x"), "<7>");
    // Not the journal: a test's stderr is no stream systemd connected.
    setenv("JOURNAL_STREAM", "1:1", 1);
    // JOURNAL_STREAM holds a device and an inode number. Having it set is not enough: the pair
    // must match stderr itself, which "1:1" does not.
    EXPECT_FALSE(collector::stderrIsJournal());
    unsetenv("JOURNAL_STREAM");
}

TEST(CollectorService, AStoreThatDoesNotAnswerIsWaitedForThenGivenUp) {
    // A port nothing listens on (bound, then closed): PostgreSQL "is not up yet" for the whole wait.
    int port = 0;
    {
        // The address is zeroed, so bind gets port 0 and the kernel picks a free one. getsockname
        // then reads back which port it was, before the socket is closed.
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
        port = ntohs(a.sin_port);
        close(s);
    }
    std::string error;
    // Uses the steady clock, so a change of the system time during the wait can't distort the
    // measured span.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(collector::waitForStore("postgresql://nobody@127.0.0.1:" + std::to_string(port) + "/none",
                                         std::chrono::milliseconds(900), error));
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, std::chrono::milliseconds(900)) << "gave up before its time";
    // The upper bound is far above the 900 ms asked for, because a last connection attempt or a
    // busy machine may add to it. It only has to show that the wait ends.
    EXPECT_LT(waited, std::chrono::seconds(30)) << "the wait is bounded";
    EXPECT_FALSE(error.empty());
    const std::string dir = ::testing::TempDir();
    // With a wait of 0 ms the store still gets its one try, and a SQLite file that can be opened
    // succeeds on it.
    EXPECT_TRUE(collector::waitForStore("sqlite:" + dir + "/nb_wait.db", std::chrono::milliseconds(0), error)) << error;
}

// --- the program -------------------------------------------------------------------------------

struct CliRun {
    // Starts at -1, which no exit status can be, since WEXITSTATUS yields 0 to 255.
    int status = -1;
    std::string out, err;
};

CliRun runCollector(const std::string& args) {
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's output files.
    const std::string base = ::testing::TempDir() + "/nb_collector_cli_" + std::to_string(getpid());
    const std::string cmd = std::string(NB_COLLECTOR_PATH) + " " + args + " >" + base + ".out 2>" + base + ".err";
    CliRun r;
    // system returns a wait status, not the exit code, so WEXITSTATUS has to take the code out of
    // it. The arguments pass through a shell, which is why the '*' in the cases is quoted.
    r.status = WEXITSTATUS(std::system(cmd.c_str()));
    auto slurp = [](const std::string& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    r.out = slurp(base + ".out");
    r.err = slurp(base + ".err");
    return r;
}

TEST(CollectorProgram, HelpVersionAndBadArguments) {
    struct Case {
        const char* args;
        int status;
        const char* out;  // expected on stdout ("" nothing)
        const char* err;  // expected on stderr
    } cases[] = {
        {"--help", 0, "usage: noteblitz-collector", ""},
        {"serve --help", 0, "--cors-origin", ""},
        {"--version", 0, "noteblitz-collector ", ""},
        {"serve --port=banana", 2, "", "--port takes a whole number"},
        {"serve --log-level=loud", 2, "", "unknown log level loud"},
        {"serve --cors-origin '*'", 2, "", "--cors-origin takes"},
        {"serve --bogus", 2, "", "unknown option --bogus"},
        {"serve -- stray", 2, "", "unexpected argument stray"},
        {"serve --progress=yes", 2, "", "--progress takes no value"},
        {"frobnicate", 2, "", "unknown command frobnicate"},
    };
    for (const Case& c : cases) {
        CliRun r = runCollector(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        // Asked-for text such as help goes to stdout. For a bad argument stdout has to stay empty,
        // so a script reading it never takes an error for output.
        if (*c.out) {
            EXPECT_NE(r.out.find(c.out), std::string::npos) << c.args << ": " << r.out;
        } else {
            EXPECT_EQ(r.out, "") << c.args;
        }
        if (*c.err) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
        }
    }
}

TEST(CollectorProgram, SigtermStopsItWithStatusZero) {
    const std::string dir = ::testing::TempDir() + "/nb_sigterm_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string out = dir + "/out";
    // Uses fork and exec instead of system, because the test needs the collector's own process id
    // to signal it and to read how it ended.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string store = "--store=sqlite:" + dir + "/c.db";
        // The child leaves with _exit, so it runs none of the test program's exit handlers and
        // flushes none of its buffers. 126 means a redirection failed and 127 that the program
        // could not be started.
        if (!freopen(out.c_str(), "w", stdout)) _exit(126);
        if (!freopen((dir + "/err").c_str(), "w", stderr)) _exit(126);
        execl(NB_COLLECTOR_PATH, NB_COLLECTOR_PATH, "serve", "--port=0", store.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Up once it says where it listens.
    std::string text;
    // Generous: a sanitizer build on a loaded machine starts slowly.
    for (int i = 0; i < 2400 && text.find("listening on") == std::string::npos; ++i) {
        // 2400 rounds of 25 ms allow up to 60 seconds. The whole file is read again each round,
        // and since stdout is a file here, the collector has to flush the line for it to show up.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream in(out);
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    ASSERT_NE(text.find("listening on"), std::string::npos) << text;
    // Sent only after the listening line was seen, so the signal meets a running server and not
    // one that is still starting.
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // WIFEXITED is true only if the program returned by itself. Without a handler SIGTERM would
    // kill it, and there would be no exit status to check.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    // The file is read afresh after waitpid, because the stop line is written after the last read
    // of the loop above.
    EXPECT_NE(ss.str().find("collector: stopped;"), std::string::npos) << ss.str();
    std::filesystem::remove_all(dir);
}

}  // namespace
