// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// A report server that fails the way real ones do, for the reporting campaigns. It listens on
// loopback only and, by mode:
//   refuse    nothing listens on the port it prints
//   hang      reads the request and never answers
//   slow      forwards to the real collector, then sends the reply one byte at a time
//   500       answers 500 without forwarding
//   garbage   answers bytes that are not HTTP, without forwarding
//   closemid  forwards, sends half the reply and closes
//   drop      forwards and closes without a reply
//   fakeok    answers result=1 without forwarding (a server that lies)
// The forwarding modes make the collector store a packet whose confirmation then never
// arrives: the sender must resend it and the collector must not store it twice.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string mode, upstreamHost, upstreamPath = "/c/";
int upstreamPort = 0;
long slowByteMs = 100;

bool readRequest(int fd, std::string& head, std::string& body) {
    std::string data;
    char buf[4096];
    size_t end = std::string::npos;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        data.append(buf, static_cast<size_t>(n));
        if (data.size() > 1 << 20) return false;
    }
    head = data.substr(0, end + 2);
    body = data.substr(end + 4);
    size_t length = 0;
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t cl = lower.find("content-length:");
    if (cl != std::string::npos) length = std::strtoul(head.c_str() + cl + 15, nullptr, 10);
    while (body.size() < length) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        body.append(buf, static_cast<size_t>(n));
    }
    return true;
}

std::string header(const std::string& head, const std::string& name) {
    std::string lower = head, key = name + ":";
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at = lower.find("\r\n" + key);
    if (at == std::string::npos) return "";
    size_t from = at + 2 + key.size(), to = head.find("\r\n", from);
    std::string v = head.substr(from, to - from);
    while (!v.empty() && v.front() == ' ') v.erase(0, 1);
    return v;
}

void sendAll(int fd, const std::string& s) {
    for (size_t off = 0; off < s.size();) {
        ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return;
        off += static_cast<size_t>(n);
    }
}

std::string reply(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
           "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The collector's real answer, or "" when it could not be reached.
std::string forward(const std::string& head, const std::string& body) {
    httplib::Client c(upstreamHost, upstreamPort);
    c.set_read_timeout(std::chrono::seconds(10));
    httplib::Headers h;
    for (const char* name : {"X-Report-Device", "X-Report-Records"}) {
        std::string v = header(head, name);
        if (!v.empty()) h.emplace(name, v);
    }
    auto res = c.Post(upstreamPath.c_str(), h, body, "application/octet-stream");
    if (!res) return "";
    return reply(res->status, res->body);
}

void serveConnection(int fd) {
    std::string head, body;
    if (readRequest(fd, head, body)) {
        if (mode == "hang") {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 120000);  // until the sender gives up and closes
        } else if (mode == "500") {
            sendAll(fd, reply(500, "internal error"));
        } else if (mode == "garbage") {
            sendAll(fd, std::string("\x01\xfe\x00garbage result=1\r\n\r\n", 24));
        } else if (mode == "fakeok") {
            sendAll(fd, reply(200, "[common]\nresult=1\n"));
        } else {
            std::string r = forward(head, body);
            if (mode == "slow") {
                for (char c : r) {
                    if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(slowByteMs));
                }
            } else if (mode == "closemid") {
                sendAll(fd, r.substr(0, r.size() / 2));
            }
            // drop: nothing at all
        }
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    std::string upstream;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string v = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--mode")
            mode = v, ++i;
        else if (a == "--upstream")
            upstream = v, ++i;
        else if (a == "--slow-byte-ms")
            slowByteMs = std::atol(v.c_str()), ++i;
    }
    static const char* modes[] = {"refuse", "hang", "slow", "500", "garbage", "closemid", "drop", "fakeok"};
    bool known = false;
    for (const char* m : modes) known = known || mode == m;
    // upstream: http://127.0.0.1:PORT/c/
    size_t colon = upstream.rfind(':');
    if (!known || upstream.rfind("http://", 0) != 0 || colon == std::string::npos || colon < 7) {
        std::fprintf(stderr, "usage: fault_server --mode MODE --upstream http://127.0.0.1:PORT/c/\n");
        return 2;
    }
    upstreamHost = upstream.substr(7, colon - 7);
    upstreamPort = std::atoi(upstream.c_str() + colon + 1);
    size_t slash = upstream.find('/', colon);
    if (slash != std::string::npos) upstreamPath = upstream.substr(slash);

    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::perror("fault_server: bind");
        return 1;
    }
    int port = ntohs(addr.sin_port);
    if (mode == "refuse") {
        ::close(listener);  // the port was free a moment ago and nothing listens on it now
        std::printf("listening %d\n", port);
        std::fflush(stdout);
        for (;;) ::pause();
    }
    if (::listen(listener, 64) != 0) {
        std::perror("fault_server: listen");
        return 1;
    }
    std::printf("listening %d\n", port);
    std::fflush(stdout);
    for (;;) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::thread(serveConnection, fd).detach();
    }
}
