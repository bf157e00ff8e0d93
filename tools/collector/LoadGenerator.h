// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The collector's load generator: N client threads, each one device, post real report packets
// (built by the report library as the game's reporter builds them, with idempotency headers)
// until every record is confirmed, moving to the next collector of the list after a failure
// as a load balancer would. With a store to look at, it then counts what was stored.

#include <string>

namespace collector {

struct LoadOptions {
    int clients = 8;
    long long records = 20000;  // in all, shared between the clients
    std::string urls;           // comma-separated collector addresses
    std::string formatPath;     // kfmt.dat
    int product = 66;
    std::string storeSpec;   // where to count the records afterwards; "" counts confirmations
    long long firstId = -1;  // the first record's id (its install time); < 0: derived from the clock
    long timeoutMs = 5000;   // per attempt
    long giveUpMs = 60000;   // per packet, then its records count as abandoned
    int idle = 0;            // > 0: the idle-connection probe instead of the load
};

// The idle-connection probe: opens `idle` connections to the first URL that send nothing,
// then times healthy packets sent beside them. Prints
// RESULT idle_connections open=<n> answer_ms=<slowest of 5> median_ms=<median>; 0 when every
// packet was confirmed.
int runIdleProbe(const LoadOptions& options);

// Prints the RESULT lines; 0 when every record was stored exactly once (or, with no store,
// confirmed), 3 when not, 1-2 for set-up errors.
int runLoad(const LoadOptions& options);

}  // namespace collector
