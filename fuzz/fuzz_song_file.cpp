// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Song files are written by hand and read by the tool, test-play and the shelf: any bytes must
// give problems with places inside the file, or a song that builds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "FuzzScratch.h"
#include "Game/Core/music/CMusicDeduce.h"
#include "Game/Core/music/SongSource.h"
#include "engine/base/AutoreleasePool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::scratchDir() + "/song.csv";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    SongSource song;
    const bool playable = loadSongFile(path, song);
    int lines = 1;
    for (size_t i = 0; i < size; ++i) lines += data[i] == '\n' ? 1 : 0;
    for (const SongIssue& issue : song.issues) {
        if (issue.line < 0 || issue.line > lines || issue.column < 0 || issue.message.empty()) std::abort();
        if (issue.format().empty()) std::abort();
    }
    if (playable != (song.errorCount() == 0 && !song.sections.empty())) std::abort();
    if (playable) {
        std::unique_ptr<CMusicDeduce> built = buildSong(song, 100000);
        if (!built) std::abort();
    }
    eng::AutoreleasePool::current().drain();
    return 0;
}
