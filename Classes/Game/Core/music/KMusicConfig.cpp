// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KMusicConfig.h"

#include <rapidjson/document.h>

#include "Base/CLog.h"
#include "Game/Core/music/KPhoneConfig.h"

// Reads the music version from a JSON asset and keeps it only if it can serve as a plain directory
// name. init fetches the text and hands it to load, which parses it and passes the string through
// IsSafeVersion before storing it. The name may have 1 to 64 characters.
bool KMusicConfig::IsSafeVersion(const std::string& version) {
    if (version.empty() || version.size() > 64 || version == "." || version == "..") return false;
    for (char c : version) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool KMusicConfig::init(eng::AssetManager* assetManager) {
    std::string text;
    switch (KReadConfigAsset(assetManager, kAssetName, text)) {
        case 0: break;
        case -2: CLog::log("musicsrc len = 0"); return false;
        default: return false;  // missing or short: the policy's own failure line says enough
    }
    if (!load(text)) {
        CLog::log("load musicsrc failed");
        return false;
    }
    return true;
}

bool KMusicConfig::load(const std::string& text) {
    // Cleared first, so a failed load leaves an empty version rather than the previous one.
    version_.clear();
    rapidjson::Document doc;
    if (!KParseConfigJson(text, doc) || !doc.IsObject()) return false;
    if (!doc.HasMember("src_vesion")) return false;
    const rapidjson::Value& value = doc["src_vesion"];
    if (!value.IsString()) return false;
    // Taking the explicit length keeps an embedded NUL in the string, where IsSafeVersion rejects
    // it instead of seeing a shortened name.
    std::string version(value.GetString(), value.GetStringLength());
    if (!IsSafeVersion(version)) {
        CLog::log("musicsrc: version is not a plain name");
        return false;
    }
    version_ = version;
    return true;
}
