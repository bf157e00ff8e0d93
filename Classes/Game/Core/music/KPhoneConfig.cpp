// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KPhoneConfig.h"

#include <algorithm>

#include <rapidjson/error/en.h>

#include "Base/CLog.h"
#include "engine/platform/AssetManager.h"

namespace {

// Member lookup without comparing RapidJSON's member iterators in our code (C++20 finds its
// comparison operators ambiguous).
const rapidjson::Value* member(const rapidjson::Value& obj, const char* key) {
    // RapidJSON's operator[] asserts on a missing key, hence the HasMember check first. The result
    // points into the parsed document and is valid only as long as that is.
    return obj.HasMember(key) ? &obj[key] : nullptr;
}

// Each optional key: absent is fine, present with another type makes the rule untrustworthy.
bool readString(const rapidjson::Value& obj, const char* key, std::string& out, bool* present = nullptr) {
    const rapidjson::Value* v = member(obj, key);
    // Set before the type check, so a key of the wrong type counts as present. When the key is
    // absent `out` is left alone and keeps the caller's default.
    if (present) *present = v != nullptr;
    if (!v) return true;
    if (!v->IsString()) return false;
    out.assign(v->GetString(), v->GetStringLength());
    return true;
}

bool readInt(const rapidjson::Value& obj, const char* key, int& out, bool* present = nullptr) {
    const rapidjson::Value* v = member(obj, key);
    if (present) *present = v != nullptr;
    if (!v) return true;
    // IsInt also refuses 3.0 and numbers beyond 32 bits such as 3000000000, so such a value fails
    // the rule rather than being rounded or cut.
    if (!v->IsInt()) return false;
    out = v->GetInt();
    return true;
}

bool readBool(const rapidjson::Value& obj, const char* key, bool& out) {
    const rapidjson::Value* v = member(obj, key);
    if (!v) return true;
    if (!v->IsBool()) return false;
    out = v->GetBool();
    return true;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

int KReadConfigAsset(eng::AssetManager* assetManager, const char* name, std::string& out) {
    out.clear();
    if (!assetManager) return -1;
    std::unique_ptr<eng::Asset> asset = assetManager->open(name);
    if (!asset) return -1;
    int64_t length = asset->length();
    if (length <= 0) return -2;
    out.resize(static_cast<size_t>(length));
    size_t got = 0;
    // One read may deliver fewer bytes than asked for, so reading goes on until the buffer is full
    // or a call returns 0 or less.
    while (got < out.size()) {
        int n = asset->read(out.data() + got, out.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got != out.size()) {
        // A partial text is never handed out: after a short read the caller gets an empty string
        // along with the error code.
        out.clear();
        return -3;
    }
    return 0;
}

bool KParseConfigJson(const std::string& text, rapidjson::Document& doc) {
    // Iterative: a deeply nested file must not exhaust the stack of the thread that loads it.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (doc.HasParseError()) {
        CLog::log("GetParseError %s\n", rapidjson::GetParseError_En(doc.GetParseError()));
        return false;
    }
    return true;
}

// Appends to `out` without clearing it. "A;;B" gives "A", "" and "B"; an empty text gives nothing.
void KPhoneCfgItem::splitWith(std::vector<std::string>& out, const std::string& text) {
    size_t from = 0;
    for (size_t semi = text.find(';'); semi != std::string::npos; semi = text.find(';', from)) {
        out.push_back(text.substr(from, semi - from));
        from = semi + 1;
    }
    if (from < text.size()) out.push_back(text.substr(from));
}

// Expects a freshly made item, since the lists and the mask only grow. On failure the fields read
// so far stay set, so the item must be discarded.
bool KPhoneCfgItem::init(const rapidjson::Value& object) {
    if (!object.IsObject()) return false;
    bool hasName = false;
    if (!readString(object, "name", name_, &hasName) || !hasName) return false;

    bool present = false;
    std::string models;
    if (!readString(object, "id_model", models, &present)) return false;
    if (present) {
        splitWith(models_, models);
        // The bit follows the key's presence, not its content: an empty "id_model" sets it with an
        // empty list, and Match then refuses every phone.
        mask_ |= kModel;
    }
    if (!readInt(object, "id_android_ver", androidVer_, &present)) return false;
    if (present) mask_ |= kAndroidVer;
    std::string devices;
    if (!readString(object, "id_device", devices, &present)) return false;
    if (present) {
        splitWith(devices_, devices);
        mask_ |= kDevice;
    }
    if (!readString(object, "id_brand", brand_, &present)) return false;
    if (present) mask_ |= kBrand;

    if (!readBool(object, "enable", enabled_) || !readString(object, "base_cfg", baseCfg_) ||
        !readInt(object, "mix_gap", mixGap_) || !readInt(object, "mix_filllen", mixFillLen_) ||
        !readInt(object, "mix_offset", mixOffset_))
        return false;

    if (const rapidjson::Value* map = member(object, "func_map")) {
        if (!map->IsArray()) return false;
        for (const auto& entry : map->GetArray()) {
            if (!entry.IsObject()) return false;
            FuncMap f;
            bool hasId = false, hasPi = false;
            // Both numbers are required, and one bad entry fails the whole rule, not just that
            // entry.
            if (!readInt(entry, "id", f.id, &hasId) || !readInt(entry, "pi", f.pi, &hasPi) || !hasId || !hasPi)
                return false;
            funcMap_.push_back(f);
        }
    }
    return true;
}

int KPhoneCfgItem::Match(const std::string& model, const std::string& device, const std::string& brand,
                         int androidVer) const {
    // Only criteria named by the rule are tested. With model and brand the mask is 1 + 8 = 9: a
    // phone meeting both scores 9, one with the right brand but another model scores 0.
    if ((mask_ & kModel) && !contains(models_, model)) return 0;
    if ((mask_ & kAndroidVer) && androidVer != androidVer_) return 0;
    if ((mask_ & kDevice) && !contains(devices_, device)) return 0;
    if ((mask_ & kBrand) && brand != brand_) return 0;
    // A rule without criteria has mask 0, which reads the same as no match, so it cannot serve as
    // a catch-all.
    return mask_;
}

// With a single entry {id 3, pi 5}, 3 gives 5 and 4 gives 4.
int KPhoneCfgItem::FindPID(int id) const {
    for (const FuncMap& f : funcMap_)
        if (f.id == id) return f.pi;
    return id;
}

bool KPhoneConfig::init(eng::AssetManager* assetManager) {
    std::string text;
    switch (KReadConfigAsset(assetManager, kAssetName, text)) {
        case 0: break;
        case -1: CLog::log("load phonecfg failed: %s", kAssetName); return false;
        case -2: CLog::log("phonecfg len = 0"); return false;
        default: return false;
    }
    if (!load(text)) {
        CLog::log("load phonecfg failed");
        return false;
    }
    return true;
}

bool KPhoneConfig::load(const std::string& text) {
    // Cleared before parsing, so a failed load leaves no rules at all, and pointers obtained
    // earlier from FindCfg are invalid after this call.
    items_.clear();
    rapidjson::Document doc;
    if (!KParseConfigJson(text, doc)) return false;
    if (!doc.IsObject()) return false;
    const rapidjson::Value* list = member(doc, "phone_cfg");
    if (!list || !list->IsArray()) return false;
    size_t index = 0;
    for (const auto& element : list->GetArray()) {
        // Each rule has its own allocation, so its address holds while items_ grows. init copies
        // what it needs, which lets `doc` go at the end of this function.
        auto item = std::make_unique<KPhoneCfgItem>();
        if (item->init(element))
            items_.push_back(std::move(item));
        else
            CLog::log("phonecfg: rule %zu dropped", index);
        // Counts dropped rules too, so the logged number is the zero-based position in the file.
        ++index;
    }
    return true;
}

const KPhoneCfgItem* KPhoneConfig::FindCfg(const std::string& model, const std::string& device,
                                           const std::string& brand, int androidVer) const {
    const KPhoneCfgItem* best = nullptr;
    int bestScore = 0;
    for (const auto& item : items_) {
        int score = item->Match(model, device, brand, androidVer);
        // The strict comparison keeps the earlier rule on a tie and shuts out score 0: scores 8,
        // 9, 9 pick the second rule. The returned pointer remains owned by items_.
        if (score > bestScore) {
            best = item.get();
            bestScore = score;
        }
    }
    return best;
}
