// noteblitz-collector: receives the game's usage reports and keeps them in SQLite or
// PostgreSQL; also dumps a store and generates load against collectors.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "Report/KIniWrap.h"
#include "engine/platform/FileUtil.h"
#include "engine/platform/ResourceRoot.h"
#include "tools/collector/Collector.h"
#include "tools/collector/LoadGenerator.h"

namespace {

collector::Collector* gRunning = nullptr;

void onSignal(int) {
    if (gRunning) gRunning->stop();
}

void usage(FILE* out) {
    std::fprintf(
        out,
        "usage: noteblitz-collector [serve] [--host H] [--port N] [--store STORE] [--format kfmt.dat]\n"
        "                           [--control kctrl.dat | --product N] [--mode MODE]\n"
        "       noteblitz-collector dump --store STORE\n"
        "       noteblitz-collector load --url URL[,URL...] [--clients N] [--records M] [--store STORE]\n"
        "                           [--first ID] [--timeout MS]\n\n"
        "STORE is sqlite:FILE (the default, sqlite:collector.db), a plain FILE (SQLite), or a\n"
        "  PostgreSQL connection URI postgresql://[user[:password]@]host[:port]/dbname[?...]\n"
        "  (a password is better kept in ~/.pgpass or PGPASSWORD than on the command line).\n"
        "serve (default): takes report packets at http://H:N/c/ (default 127.0.0.1:8790),\n"
        "  checks and stores every record, once, one table per report table.\n"
        "  --port 0 picks a free port and prints it. MODE is how it answers:\n"
        "  ok (store, result=1), result0, 500, garbage, hang (the last four store nothing).\n"
        "  --progress prints the totals whenever they change.\n"
        "dump: prints every stored row as a JSON line {\"table\": ..., \"fields\": {...}}.\n"
        "load: N clients (default 8) post M records in all (default 20000) as report packets,\n"
        "  each retried on the next URL until confirmed; with --store, counts what was stored.\n"
        "  Prints RESULT load clients=.. records=.. stored=.. duplicates=.. seconds=.. rate=..\n");
}

int productFromControl(const std::string& path) {
    std::string text;
    if (eng::readRegularFile(path, eng::kReportFileLimit, text) != eng::FileReadStatus::Ok) return -2;
    KIniWrap ini;
    ini.Parse(text.c_str());
    return ini.Read("common", "product", 0);
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = "serve";
    int first = 1;
    if (argc > 1 && argv[1][0] != '-') {
        command = argv[1];
        first = 2;
    }
    collector::Options options;
    // The format and control files of the installed game (or of the source tree).
    std::string assets, unused;
    if (!eng::locateResourceRoot(assets, unused)) assets = NB_DEFAULT_ASSETS_DIR;
    options.formatPath = assets + "/res/ktrakk/kfmt.dat";
    std::string control = assets + "/res/ktrakk/kctrl.dat";
    bool productGiven = false;
    bool storeGiven = false;
    bool showProgress = false;
    collector::LoadOptions load;
    for (int i = first; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "noteblitz-collector: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--host") {
            options.host = value();
        } else if (a == "--port") {
            options.port = std::atoi(value().c_str());
        } else if (a == "--db" || a == "--store") {
            options.dbPath = value();
            storeGiven = true;
        } else if (a == "--progress") {
            showProgress = true;
        } else if (a == "--url") {
            load.urls = value();
        } else if (a == "--clients") {
            load.clients = std::atoi(value().c_str());
        } else if (a == "--records") {
            load.records = std::atoll(value().c_str());
        } else if (a == "--first") {
            load.firstId = std::atoll(value().c_str());
        } else if (a == "--timeout") {
            load.timeoutMs = std::atol(value().c_str());
        } else if (a == "--format") {
            options.formatPath = value();
        } else if (a == "--control") {
            control = value();
        } else if (a == "--product") {
            options.product = std::atoi(value().c_str());
            productGiven = true;
        } else if (a == "--mode") {
            if (!collector::parseReplyMode(value(), options.mode)) {
                std::fprintf(stderr, "noteblitz-collector: unknown mode\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "noteblitz-collector: unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }

    if (command == "dump") {
        std::string error;
        std::unique_ptr<collector::Store> store = collector::openStore(options.dbPath, error);
        if (!store || !store->dump(std::cout, error)) {
            std::fprintf(stderr, "noteblitz-collector: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (command == "load") {
        load.formatPath = options.formatPath;
        if (productGiven) load.product = options.product;
        if (storeGiven) load.storeSpec = options.dbPath;
        return collector::runLoad(load);
    }
    if (command != "serve") {
        usage(stderr);
        return 2;
    }
    if (!productGiven) {
        options.product = productFromControl(control);
        if (options.product == -2) {
            std::fprintf(stderr, "noteblitz-collector: cannot read %s (use --product)\n", control.c_str());
            return 1;
        }
    }
    collector::Collector server;
    std::string error;
    if (!server.init(options, error)) {
        std::fprintf(stderr, "noteblitz-collector: %s\n", error.c_str());
        return 1;
    }
    // The store spec may hold a password: say which kind of store, not its address.
    std::printf("noteblitz-collector: listening on http://%s:%d/c/ (%s store)\n", options.host.c_str(),
                server.port(), server.store().kind());
    std::fflush(stdout);
    gRunning = &server;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::thread progress;
    std::atomic<bool> done{false};
    if (showProgress) {
        // A line each time the totals move, for scripts that watch a collector under load.
        progress = std::thread([&] {
            long long last = -1;
            while (!done.load()) {
                long long now = server.storedRecords();
                if (now != last) {
                    std::printf("collector: stored %lld records, %lld duplicates refused\n", now,
                                server.duplicateRecords());
                    std::fflush(stdout);
                    last = now;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    server.serve();
    done.store(true);
    if (progress.joinable()) progress.join();
    gRunning = nullptr;
    std::printf("collector: stopped; %lld records stored, %lld duplicates refused, %d packets rejected\n",
                server.storedRecords(), server.duplicateRecords(), server.rejectedPackets());
    return 0;
}
