// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// noteblitz-collector: receives the game's usage reports and keeps them in SQLite or
// PostgreSQL; also dumps a store and generates load against collectors.
//
// Exit status: 0 done (serve: stopped by SIGTERM or SIGINT), 1 a failure while running
// (unreadable files, a store that does not answer, a port that cannot be bound), 2 a usage
// error.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Report/KIniWrap.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"
#include "engine/platform/ResourceRoot.h"
#include "tools/collector/Collector.h"
#include "tools/collector/LoadGenerator.h"
#include "tools/collector/Service.h"

namespace {

constexpr std::chrono::seconds kStopLimit(5);
constexpr int kDefaultStoreWait = 60;
// Limits of the options that size what the collector or the load generator do.
constexpr long long kMaxLoadClients = 1000;   // threads of one load run
constexpr long long kMaxTimeoutMs = 600000;
constexpr long long kMaxIdleProbe = 20000;    // connections the idle probe opens

void usage(FILE* out) {
    std::fprintf(
        out,
        "usage: noteblitz-collector [serve] [--host H] [--port N] [--store STORE] [--format kfmt.dat]\n"
        "                           [--control kctrl.dat | --product N] [--mode MODE]\n"
        "                           [--log-level LEVEL] [--cors-origin ORIGIN]... [--store-wait S]\n"
        "       noteblitz-collector dump --store STORE\n"
        "       noteblitz-collector load --url URL[,URL...] [--clients N] [--records M] [--store STORE]\n"
        "                           [--first ID] [--timeout MS] [--idle N]\n"
        "       noteblitz-collector --help | --version\n\n"
        "An option takes its value after a space or an equals sign; -- ends the options.\n"
        "STORE is sqlite:FILE (the default, sqlite:collector.db), a plain FILE (SQLite), or a\n"
        "  PostgreSQL connection URI postgresql://[user[:password]@]host[:port]/dbname[?...]\n"
        "  (a password is better kept in ~/.pgpass or PGPASSWORD than on the command line).\n"
        "serve (default): takes report packets at http://H:N/c/ (default 127.0.0.1:8790),\n"
        "  checks and stores every record, once, one table per report table.\n"
        "  --port 0 picks a free port and prints it. MODE is how it answers:\n"
        "  ok (store, result=1), result0, 500, garbage, hang (the last four store nothing).\n"
        "  --progress prints the totals whenever they change.\n"
        "  --log-level LEVEL: error, warning, info (the default: start, stop, errors and one\n"
        "  line of counts a minute) or debug (a line per packet).\n"
        "  --cors-origin ORIGIN (repeatable): a web origin such as https://play.example.org\n"
        "  whose browsers may post reports; none by default.\n"
        "  --store-wait S: at start, how long to wait for the store to answer (default 60 s),\n"
        "  trying again with a growing pause, before giving up with exit status 1.\n"
        "  GET /healthz answers 200 while it serves; GET /readyz 200 when the store answers,\n"
        "  else 503. SIGTERM or SIGINT: stops taking connections, lets the requests in flight\n"
        "  finish (at most 5 s) and exits 0.\n"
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

// Splits "--opt=value" and ends the options at "--"; the collector takes no other arguments.
struct Args {
    std::vector<std::string> items;  // options and values, "--opt=value" split in two
    bool stray = false;               // a word that is neither an option nor a value
    std::string strayWord;
};

Args splitArgs(int argc, char** argv, int first) {
    Args out;
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        std::string a = argv[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded) {
            out.stray = true;
            out.strayWord = a;
            continue;
        }
        const size_t eq = a.find('=');
        if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
            out.items.push_back(a.substr(0, eq));
            out.items.push_back(a.substr(eq + 1));
            // A marker so that "--flag=x" on a flag is refused rather than read as two words.
            out.items.back().insert(0, 1, '\0');
        } else {
            out.items.push_back(a);
        }
    }
    return out;
}

bool parseInt(const std::string& text, long long lo, long long hi, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "noteblitz-collector: %s (see noteblitz-collector --help)\n", message.c_str());
    std::exit(2);
}

// Serves until a signal; 0 when stopped that way, 1 when it could not start.
int runServe(collector::Options& options, const std::string& control, bool productGiven, bool showProgress,
             const std::vector<std::string>& corsOrigins, int storeWaitSeconds) {
    collector::installJournalLog();
    if (!productGiven) {
        options.product = productFromControl(control);
        if (options.product == -2) {
            eng::logError("collector: cannot read %s (use --product)", control.c_str());
            return 1;
        }
    }
    // Before any thread starts: every later thread inherits the blocked signals.
    collector::Collector server;
    collector::StopOnSignal stopper(server, kStopLimit);
    std::string error;
    if (!collector::waitForStore(options.dbPath, std::chrono::seconds(storeWaitSeconds), error)) {
        eng::logError("collector: the store did not answer within %d s: %s", storeWaitSeconds, error.c_str());
        return 1;
    }
    if (!server.init(options, error)) {
        eng::logError("collector: %s", error.c_str());
        return 1;
    }
    collector::addHealthRoutes(server);
    collector::addCorsRoutes(server, corsOrigins);
    // The store spec may hold a password: say which kind of store, not its address.
    std::printf("noteblitz-collector: listening on http://%s:%d/c/ (%s store)\n", options.host.c_str(),
                server.port(), server.store().kind());
    std::fflush(stdout);
    eng::logInfo("collector: version %s started, %zu web origin(s) allowed", NB_VERSION_TEXT, corsOrigins.size());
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
    {
        collector::MinuteCounts counts(server);
        server.serve();
        stopper.served();
    }
    done.store(true);
    if (progress.joinable()) progress.join();
    std::printf("collector: stopped; %lld records stored, %lld duplicates refused, %d packets rejected\n",
                server.storedRecords(), server.duplicateRecords(), server.rejectedPackets());
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // libpq waits without end for a database host that takes the connection and never
    // answers; the wait for the store at start must stay bounded. An operator's own
    // PGCONNECT_TIMEOUT (or connect_timeout in the URI) wins.
    setenv("PGCONNECT_TIMEOUT", "10", 0);
    std::string command = "serve";
    int first = 1;
    if (argc > 1 && argv[1][0] != '-') {
        command = argv[1];
        first = 2;
        if (command != "serve" && command != "dump" && command != "load") usageError("unknown command " + command);
    }
    collector::Options options;
    // The format and control files of the installed game, of the collector's package, or of
    // the source tree.
    std::string assets, unused;
    std::string ktrakk;
    if (eng::locateResourceRoot(assets, unused))
        ktrakk = assets + "/res/ktrakk";
    else if (std::ifstream(std::string(NB_COLLECTOR_DATA_DIR) + "/kfmt.dat"))
        ktrakk = NB_COLLECTOR_DATA_DIR;
    else
        ktrakk = std::string(NB_DEFAULT_ASSETS_DIR) + "/res/ktrakk";
    options.formatPath = ktrakk + "/kfmt.dat";
    std::string control = ktrakk + "/kctrl.dat";
    bool productGiven = false;
    bool storeGiven = false;
    bool showProgress = false;
    std::vector<std::string> corsOrigins;
    long long storeWait = kDefaultStoreWait;
    eng::LogLevel logLevel = eng::LogLevel::Info;
    collector::LoadOptions load;
    const Args args = splitArgs(argc, argv, first);
    if (args.stray) usageError("unexpected argument " + args.strayWord);
    const std::vector<std::string>& items = args.items;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string& a = items[i];
        if (a.empty() || a[0] == '\0') usageError("unexpected argument " + a.substr(a.empty() ? 0 : 1));
        const bool attached = i + 1 < items.size() && !items[i + 1].empty() && items[i + 1][0] == '\0';
        auto value = [&]() -> std::string {
            if (i + 1 >= items.size()) usageError(a + " needs a value");
            std::string v = items[++i];
            if (!v.empty() && v[0] == '\0') v.erase(0, 1);
            return v;
        };
        auto number = [&](long long lo, long long hi) -> long long {
            const std::string v = value();
            long long n = 0;
            if (!parseInt(v, lo, hi, n)) usageError(a + " takes a whole number from " + std::to_string(lo) + " to " +
                                                    std::to_string(hi) + ", not \"" + v + "\"");
            return n;
        };
        auto flag = [&] {
            if (attached) usageError(a + " takes no value");
        };
        if (a == "--help" || a == "-h") {
            flag();
            usage(stdout);
            return 0;
        } else if (a == "--version") {
            flag();
            std::printf("noteblitz-collector %s\n", NB_VERSION_TEXT);
            return 0;
        } else if (a == "--host") {
            options.host = value();
            if (options.host.empty()) usageError("--host needs an address (127.0.0.1, ::1, 0.0.0.0)");
        } else if (a == "--port") {
            options.port = static_cast<int>(number(0, 65535));
        } else if (a == "--db" || a == "--store") {
            options.dbPath = value();
            storeGiven = true;
            // A blank setting in a service's environment must not become a temporary database.
            if (options.dbPath.empty()) usageError(a + " needs a store (FILE, sqlite:FILE or postgresql://...)");
            const size_t scheme = options.dbPath.find("://");
            if (scheme != std::string::npos && options.dbPath.rfind("postgresql://", 0) != 0 &&
                options.dbPath.rfind("postgres://", 0) != 0)
                usageError("unknown kind of store " + options.dbPath.substr(0, scheme + 3) +
                           " (FILE, sqlite:FILE or postgresql://...)");
        } else if (a == "--progress") {
            flag();
            showProgress = true;
        } else if (a == "--url") {
            load.urls = value();
        } else if (a == "--clients") {
            load.clients = static_cast<int>(number(1, kMaxLoadClients));
        } else if (a == "--records") {
            load.records = number(1, 1000000000000LL);
        } else if (a == "--first") {
            load.firstId = number(0, 1LL << 60);
        } else if (a == "--idle") {
            load.idle = static_cast<int>(number(1, kMaxIdleProbe));
        } else if (a == "--timeout") {
            load.timeoutMs = static_cast<long>(number(1, kMaxTimeoutMs));
        } else if (a == "--format") {
            options.formatPath = value();
        } else if (a == "--control") {
            control = value();
        } else if (a == "--product") {
            options.product = static_cast<int>(number(0, 255));
            productGiven = true;
        } else if (a == "--mode") {
            const std::string v = value();
            if (!collector::parseReplyMode(v, options.mode)) usageError("unknown mode " + v);
        } else if (a == "--log-level") {
            const std::string v = value();
            if (!eng::parseLogLevel(v, logLevel)) usageError("unknown log level " + v);
        } else if (a == "--cors-origin") {
            const std::string v = value();
            if (!collector::isCorsOrigin(v))
                usageError("--cors-origin takes scheme://host[:port] in lower case, not \"" + v + "\"");
            corsOrigins.push_back(v);
        } else if (a == "--store-wait") {
            storeWait = number(0, 24 * 3600);
        } else {
            usageError("unknown option " + a);
        }
    }
    eng::setLogLevel(logLevel);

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
    return runServe(options, control, productGiven, showProgress, corsOrigins, static_cast<int>(storeWait));
}
