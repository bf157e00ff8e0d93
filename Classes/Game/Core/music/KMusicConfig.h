// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The music asset version of "res/musicsrc.json" ({"src_vesion": "..."}): it names the
// folder of the decoded-note cache, so a new set of note samples never meets old decodings.
//
// Because the version becomes a directory name, only a plain name is accepted (letters,
// digits, '.', '_', '-'; not "." or ".."); anything else fails the load.
//
// Thread contract: loaded once by the policy's init; read-only afterwards.

#include <string>

namespace eng {
class AssetManager;
}

class KMusicConfig {
public:
    static constexpr const char* kAssetName = "res/musicsrc.json";

    KMusicConfig() = default;
    virtual ~KMusicConfig() = default;

    // False when the file is missing (silently), empty or malformed (logged).
    bool init(eng::AssetManager* assetManager);
    bool load(const std::string& text);
    const std::string& getVersion() const { return version_; }

    static bool IsSafeVersion(const std::string& version);

private:
    std::string version_;
};
