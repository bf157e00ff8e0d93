// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The browser's parts of the host: the canvas backend and the commit of saved files to
// IndexedDB. Main thread unless a function says otherwise.
#include <memory>
#include <string>

#include "desktop/HostOptions.h"

namespace host {

class HostBackend;
// The page's canvas; --headless still gets the headless backend (an off-screen run in a page).
std::unique_ptr<HostBackend> createWebBackend(const HostOptions& options);

// Where the page keeps the player's files: a directory the page mounts on IndexedDB and loads
// before the game starts (web/pre.js). Nothing else lives there: the resources are in memory.
constexpr const char* kPersistentHome = "/persist/noteblitz";

// The durable-write commit hook (eng::setDurableCommitHook) for files under the persistent home.
// On a worker thread (the settings writer, the report worker) it returns once IndexedDB has
// taken the files, or false after a failure or kCommitTimeoutMs. On the main thread, which
// must return to the browser for IndexedDB to run at all, it starts the commit and returns.
// Without storage (refused by the browser) there is nothing to commit to: it returns true, and
// the page has said that progress will not be kept.
bool commitToIndexedDb(const std::string& dir, std::string& error);
// Takes the page's word on whether IndexedDB was mounted (main thread, before the game starts).
void readStorageState();
constexpr int kCommitTimeoutMs = 15000;

}  // namespace host
