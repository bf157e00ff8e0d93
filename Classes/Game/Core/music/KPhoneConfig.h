// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The device rules of "res/phonecfg.json": which phones may run the note mixer and which
// variants of the private audio interfaces they need.
//
// File shape: {"phone_cfg": [rule, ...]}; a rule names itself ("name") and lists criteria
// ("id_model", "id_device" as ";" lists, "id_brand", "id_android_ver"), whether the mixer is
// allowed ("enable", false when absent) and interface variants ("func_map": [{"id", "pi"}]).
// A rule's score is the sum of its criterion bits when the phone meets every criterion, so a
// brand (8) outweighs device (4), platform version (2) and model (1) together.
//
// Thread contract: loaded once by the policy's init; read-only afterwards.

#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace eng {
class AssetManager;
}

class KPhoneCfgItem {
public:
    enum Criteria { kModel = 1, kAndroidVer = 2, kDevice = 4, kBrand = 8 };

    struct FuncMap {
        int id = 0;
        int pi = 0;
    };

    // False for a rule that cannot be trusted (missing name, a key of the wrong type, a
    // "func_map" that is not a list of {"id", "pi"} numbers); the caller drops it. Dropping
    // is the safe reading: ignoring a malformed criterion would widen the rule to more phones.
    bool init(const rapidjson::Value& object);

    // The criteria mask when the phone meets every criterion of the rule, otherwise 0.
    int Match(const std::string& model, const std::string& device, const std::string& brand, int androidVer) const;
    // The prototype number of the first entry for `id`, or `id` itself when the rule has none.
    int FindPID(int id) const;

    const std::string& getName() const { return name_; }
    bool Enable() const { return enabled_; }
    int getMask() const { return mask_; }
    const std::vector<std::string>& getModels() const { return models_; }
    const std::vector<std::string>& getDevices() const { return devices_; }

    // Splits at every ';'. A piece between two ';' stays even when empty; the text after the
    // last ';' is added only when it is not empty, so "A;" is just "A".
    static void splitWith(std::vector<std::string>& out, const std::string& text);

private:
    std::string name_;
    std::vector<std::string> models_;
    std::vector<std::string> devices_;
    std::string brand_;
    int androidVer_ = 0;
    int mask_ = 0;
    bool enabled_ = false;
    std::string baseCfg_;  // kept from the file; nothing uses it
    int mixGap_ = 0;       // kept from the file; the gap is always measured
    int mixFillLen_ = 0;
    int mixOffset_ = 0;
    std::vector<FuncMap> funcMap_;
};

class KPhoneConfig {
public:
    static constexpr const char* kAssetName = "res/phonecfg.json";

    KPhoneConfig() = default;
    virtual ~KPhoneConfig() = default;

    // Reads and parses the shipped file. False (logged) when it is missing, empty or malformed.
    bool init(eng::AssetManager* assetManager);
    // Parses a whole document. Bad rules are dropped; the document itself must be an object
    // with a "phone_cfg" array.
    bool load(const std::string& text);

    // The best rule for this phone: the highest score above 0, the first in file order among
    // equals. Null when none matches.
    const KPhoneCfgItem* FindCfg(const std::string& model, const std::string& device, const std::string& brand,
                                 int androidVer) const;
    const std::vector<std::unique_ptr<KPhoneCfgItem>>& getItems() const { return items_; }

private:
    std::vector<std::unique_ptr<KPhoneCfgItem>> items_;
};

// Reads a whole asset into `out`. 0 on success, -1 when it cannot be opened, -2 when it is
// empty, -3 on a short read. Shared by the two configuration files.
int KReadConfigAsset(eng::AssetManager* assetManager, const char* name, std::string& out);
// Parses JSON text into `doc`, logging "GetParseError %s\n" on failure.
bool KParseConfigJson(const std::string& text, rapidjson::Document& doc);
