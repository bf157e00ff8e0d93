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

// A signal handler receives no context of its own, so the running server is reached through this
// pointer. It does not own the server, which lives in main, and is set only around serve().
collector::Collector* gRunning = nullptr;

void onSignal(int) {
    if (gRunning) gRunning->stop();
}

// An option error is one line on stderr and exit status 2, whatever the option.
[[noreturn]] void optionError(const std::string& message) {
    std::fprintf(stderr, "noteblitz-collector: %s\n", message.c_str());
    std::exit(2);
}

// A whole decimal number in [lo, hi]; atoi's "abc" as 0 (a random port) or 99999 printed as
// the port while another was bound are option errors.
long long numberOption(const std::string& name, const std::string& text, long long lo, long long hi) {
    const bool digits = !text.empty() && text.size() <= 18 &&
                        text.find_first_not_of("0123456789", text[0] == '-' ? 1 : 0) == std::string::npos &&
                        text != "-";
    const long long v = digits ? std::strtoll(text.c_str(), nullptr, 10) : 0;
    if (!digits || v < lo || v > hi)
        optionError(name + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                    ", not \"" + text + "\"");
    return v;
}

// Limits of the options that size what the collector or the load generator do.
constexpr long long kMaxLoadClients = 1000;   // threads of one load run
constexpr long long kMaxTimeoutMs = 600000;
constexpr long long kMaxIdleProbe = 20000;    // connections the idle probe opens

void usage(FILE* out) {
    std::fprintf(
        out,
        "usage: noteblitz-collector [serve] [--host H] [--port N] [--store STORE] [--format kfmt.dat]\n"
        "                           [--control kctrl.dat | --product N] [--mode MODE]\n"
        "       noteblitz-collector dump --store STORE\n"
        "       noteblitz-collector load --url URL[,URL...] [--clients N] [--records M] [--store STORE]\n"
        "                           [--first ID] [--timeout MS] [--idle N]\n\n"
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
        "  Prints RESULT load clients=.. records=.. stored=.. duplicates=.. seconds=.. rate=..\n"
        "  --idle N: instead, opens N connections that send nothing and times healthy packets\n"
        "  beside them: RESULT idle_connections open=N answer_ms=.. median_ms=.. confirmed=..\n");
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
            if (options.host.empty()) optionError("--host needs an address (127.0.0.1, ::1, 0.0.0.0)");
        } else if (a == "--port") {
            options.port = static_cast<int>(numberOption(a, value(), 0, 65535));
        } else if (a == "--db" || a == "--store") {
            options.dbPath = value();
            storeGiven = true;
            // A blank setting in a service's environment must not become a temporary database.
            if (options.dbPath.empty()) optionError(a + " needs a store (FILE, sqlite:FILE or postgresql://...)");
            const size_t scheme = options.dbPath.find("://");
            if (scheme != std::string::npos && options.dbPath.rfind("postgresql://", 0) != 0 &&
                options.dbPath.rfind("postgres://", 0) != 0)
                optionError("unknown kind of store " + options.dbPath.substr(0, scheme + 3) +
                            " (FILE, sqlite:FILE or postgresql://...)");
        } else if (a == "--progress") {
            showProgress = true;
        } else if (a == "--url") {
            load.urls = value();
        } else if (a == "--clients") {
            load.clients = static_cast<int>(numberOption(a, value(), 1, kMaxLoadClients));
        } else if (a == "--records") {
            load.records = numberOption(a, value(), 1, 1000000000000LL);
        } else if (a == "--first") {
            load.firstId = numberOption(a, value(), 0, 1LL << 60);
        } else if (a == "--idle") {
            load.idle = static_cast<int>(numberOption(a, value(), 1, kMaxIdleProbe));
        } else if (a == "--timeout") {
            load.timeoutMs = static_cast<long>(numberOption(a, value(), 1, kMaxTimeoutMs));
        } else if (a == "--format") {
            options.formatPath = value();
        } else if (a == "--control") {
            control = value();
        } else if (a == "--product") {
            // The packet head holds the product in one byte.
            options.product = static_cast<int>(numberOption(a, value(), 0, 255));
            productGiven = true;
        } else if (a == "--mode") {
            const std::string mode = value();
            if (!collector::parseReplyMode(mode, options.mode))
                optionError("unknown mode \"" + mode + "\" (ok, result0, 500, garbage, hang)");
        } else {
            optionError("unknown option " + a + " (see --help)");
        }
    }

    if (command == "dump") {
        std::string error;
        std::unique_ptr<collector::Store> store = collector::openStore(options.dbPath, error, true);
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
        return load.idle > 0 ? collector::runIdleProbe(load) : collector::runLoad(load);
    }
    if (command != "serve") optionError("unknown command " + command + " (serve, dump, load; see --help)");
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
