#include "tools/collector/Collector.h"

#include <httplib.h>

#include <fstream>
#include <sstream>

#include "Report/KPacketReader.h"
#include "engine/base/Log.h"

namespace collector {

bool parseReplyMode(const std::string& text, ReplyMode& mode) {
    if (text == "ok")
        mode = ReplyMode::Ok;
    else if (text == "result0")
        mode = ReplyMode::Result0;
    else if (text == "500")
        mode = ReplyMode::Status500;
    else if (text == "garbage")
        mode = ReplyMode::Garbage;
    else if (text == "hang")
        mode = ReplyMode::Hang;
    else
        return false;
    return true;
}

bool loadFormatFile(const std::string& path, KDataFormat& format, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    if (!format.Parse(text.data(), text.size()) || format.GetTableCount() == 0) {
        error = "bad report format in " + path;
        return false;
    }
    return true;
}

Collector::Collector() : server_(std::make_unique<httplib::Server>()) {}

Collector::~Collector() {
    stop();
}

bool Collector::init(const Options& options, std::string& error) {
    options_ = options;
    mode_.store(options.mode);
    if (!loadFormatFile(options.formatPath, format_, error)) return false;
    if (!store_.open(options.dbPath, error)) return false;
    server_->set_payload_max_length(1 << 20);
    server_->Post("/c/", [this](const httplib::Request& req, httplib::Response& res) {
        ReplyMode mode = mode_.load();
        if (mode == ReplyMode::Hang) {
            // Polls rather than waits on a condition so that a signal handler can end it.
            for (int i = 0; i < 2400 && !stopping_.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            res.status = 503;
            return;
        }
        if (mode == ReplyMode::Status500) {
            res.status = 500;
            res.set_content("internal error", "text/plain");
            return;
        }
        if (mode == ReplyMode::Garbage) {
            res.set_content(std::string("\x01\xfe result=1 <html>", 18), "application/octet-stream");
            return;
        }
        if (mode == ReplyMode::Result0) {
            res.set_content("[common]\nresult=0\n", "text/plain");
            return;
        }
        std::string why;
        if (!handlePacket(req.body, why)) {
            eng::logError("collector: packet of %zu bytes rejected: %s", req.body.size(), why.c_str());
            res.status = 400;
            res.set_content("[common]\nresult=0\n", "text/plain");
            return;
        }
        res.set_content("[common]\nresult=1\n", "text/plain");
    });
    if (options.port == 0) {
        port_ = server_->bind_to_any_port(options.host);
        if (port_ <= 0) {
            error = "cannot bind " + options.host;
            return false;
        }
    } else {
        if (!server_->bind_to_port(options.host, options.port)) {
            error = "cannot bind " + options.host + ":" + std::to_string(options.port);
            return false;
        }
        port_ = options.port;
    }
    return true;
}

bool Collector::handlePacket(const std::string& body, std::string& error) {
    KPacketHead head;
    std::vector<KRecord> records;
    if (!KSplitPacket(format_, reinterpret_cast<const uint8_t*>(body.data()), body.size(), options_.product,
                      head, records, error) ||
        !store_.storePacket(records, error)) {
        rejected_.fetch_add(1);
        return false;
    }
    accepted_.fetch_add(1);
    eng::logInfo("collector: stored %zu records", records.size());
    return true;
}

void Collector::start() {
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running() && thread_.joinable())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Collector::serve() {
    server_->listen_after_bind();
}

void Collector::stop() {
    stopping_.store(true);
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace collector
